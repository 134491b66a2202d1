#include "launcher/core/loader/crash_report.h"

#include <signal.h>
#include <unistd.h>

#include "launcher/core/loader/app_module.h"
#include "launcher/core/debug/debug.h"
#include "launcher/core/device/device_api.h"
#include "launcher/core/errors/errors.h"
#include "launcher/core/files/file_api.h"
#include "launcher/core/memory/heap.h"
#include "launcher/core/text/lib.h"
#include "launcher/core/fibres/stack_switch.h"
#include "launcher/core/subsystems/subsystems.h"
#include "launcher/core/threads/thread_record.h"
#include "launcher/core/timers/timers.h"
#include "launcher/host/host_signal_stack.h"

namespace k7q {
namespace {

enum CrashType { kCrashOther = 0, kCrashAccess = 1, kCrashFloat = 2, kCrashIllegal = 3 };

CrashType TypeOf(int signal) {
    switch (signal) {
        case SIGSEGV: case SIGBUS: return kCrashAccess;
        case SIGFPE: return kCrashFloat;
        case SIGILL: return kCrashIllegal;
        default: return kCrashOther;
    }
}

int SignalNumberOf(CrashType type, int signal) {
    switch (type) {
        case kCrashAccess: return 11;
        case kCrashFloat: return 8;
        case kCrashIllegal: return 4;
        default: return signal;
    }
}

void OnCrash(int signal, void* faultAddress) {
    const DebugSettings& settings = DebugSettingsGet();
    CrashType type = TypeOf(signal);
    char text[2048];
    CrashTextFormat(text, sizeof(text), signal, faultAddress, host::CrashInstructionPointer());
    DebugOutputWrite(text);
    bool debugger = k7qDebugIsDebuggerPresent();
    if (debugger || !settings.handleCpuExceptions) {
        DebugOutputWrite("K7Q runtime is not handling this exception");
        return;  // the default action ends the process
    }
    CrashLogWrite(text);
    if (settings.quitAfterMs < 0) ErrorReport("%s", text);
    if (!DeviceCore().applicationRunning) _exit(type);
    DeviceCore().exitValue = type | (SignalNumberOf(type, signal) << 16);
    // Leave the application's fibre for the loader: the fault's signal must not stay blocked.
    sigset_t unblock;
    sigemptyset(&unblock);
    sigaddset(&unblock, signal);
    pthread_sigmask(SIG_UNBLOCK, &unblock, nullptr);
    AppFibreLeave();
    _exit(type);  // no application fibre on this thread
}

}  // namespace

void CrashTextFormat(char* out, unsigned long size, int signal, const void* faultAddress, const void* ip) {
    CrashType type = TypeOf(signal);
    int number = SignalNumberOf(type, signal);
    int n;
    if (type == kCrashAccess) {
        const GuardedBlockRecord* guarded = GuardedBlockFind(faultAddress);
        if (guarded)
            n = LibSnprintf(out, size, "Memory exception (%d) attempting to access %p which in or around guarded region '%s'",
                            number, faultAddress, guarded->name);
        else
            n = LibSnprintf(out, size, "Memory exception (%d) attempting to access: %p", number, faultAddress);
    } else {
        const char* kind = type == kCrashFloat ? "a floating point exception"
                         : type == kCrashIllegal ? "an llegal instruction exception" : "an exception";
        const void* entry = AppEntryAddress();
        if (entry) {
            ThreadRecord* r = ThreadRecordGet();
            n = LibSnprintf(out, size,
                            "App caused %s (%d) at %p which is %#x bytes from its load address %p (current k7q function address is %p)",
                            kind, number, ip, static_cast<unsigned>(reinterpret_cast<uintptr_t>(ip) - reinterpret_cast<uintptr_t>(entry)),
                            entry, r ? r->errors.currentApi : nullptr);
        } else {
            n = LibSnprintf(out, size, "Runtime caused %s (%d)", kind, number);
        }
    }
    if (n >= 0 && static_cast<unsigned long>(n) < size) LibSnprintf(out + n, size - n, " [ip=%p]", ip);
}

void CrashLogWrite(const char* crashText) {
    char name[64];
    LibSnprintf(name, sizeof(name), "crashlog-%lld.txt", static_cast<long long>(k7qTimerGetMs()));
    InternalCallBegin();
    int32_t file = k7qFileOpen(name, "wU");
    if (file > 0) {
        auto line = [file](const char* format, auto... args) {
            char text[128];
            int n = LibSnprintf(text, sizeof(text), format, args...);
            k7qFileWrite(text, 1, static_cast<size_t>(n), file);
        };
        int32_t version = k7qDeviceGetInt(13);
        line("K7Q runtime Crashlog\n");
        line("--------------------\n\n");
        line("System Information:\n\n");
        line("   SDK Version    : 8.8.0 [487222q] (K7Q ABI v4.40.0)\n");
        line("   OS             : %s (%d)\n", k7qDeviceGetString(0), k7qDeviceGetInt(0));
        line("   OS Version     : %s (%d.%d)\n", k7qDeviceGetString(13), version >> 16, version & 0xFFFF);
        line("   Device ID      : %s (%d)\n", k7qDeviceGetString(2), k7qDeviceGetInt(2));
        line("   Device Class   : %s (%d)\n", k7qDeviceGetString(1), k7qDeviceGetInt(1));
        line("\nCrash Information:\n\n");
        k7qFileWrite(crashText, 1, LibStrLength(crashText), file);
        line("\n");
        k7qFileClose(file);
    }
    InternalCallEnd();
}

void CrashHandlingInstall() {
    host::SignalStackInstall();
    host::CrashHandlerInstall(OnCrash);
}

}  // namespace k7q
