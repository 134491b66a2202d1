/*
 * Turns a processor fault into a line of text, a log file and the end of the process. The work is
 * split by context: CrashReportPrepare runs normally and stores the log folder and system
 * information in static buffers, while OnCrash runs in the signal handler, formats the text and
 * writes it with what was stored. Preparation therefore has to come before the handler is
 * installed, and AppRun repeats it before each run.
 */
#include "launcher/core/loader/crash_report.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>


#include "launcher/core/loader/app_module.h"
#include "launcher/core/debug/debug.h"
#include "launcher/core/device/device_api.h"
#include "launcher/core/errors/errors.h"
#include "launcher/core/files/drives.h"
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

// These values are also the exit status of the process: an access fault ends it with 1.
enum CrashType { kCrashOther = 0, kCrashAccess = 1, kCrashFloat = 2, kCrashIllegal = 3 };

CrashType TypeOf(int signal) {
    switch (signal) {
        case SIGSEGV: case SIGBUS: return kCrashAccess;
        case SIGFPE: return kCrashFloat;
        case SIGILL: return kCrashIllegal;
        default: return kCrashOther;
    }
}

// SIGBUS is shown under the number of SIGSEGV, 11, since both count as access faults; signals of
// the last kind keep their own number.
int SignalNumberOf(CrashType type, int signal) {
    switch (type) {
        case kCrashAccess: return 11;
        case kCrashFloat: return 8;
        case kCrashIllegal: return 4;
        default: return signal;
    }
}

// Filled outside the handler by CrashReportPrepare.
char g_logFolder[512];   // with its trailing '/', or empty for the working folder
// An empty text means that nothing has been prepared yet; CrashHandlingInstall tests for that.
char g_systemInfo[1024];
char g_crashText[2048];

// write may take only part of the text, so the loop goes on from where it stopped. An error or a
// zero result drops the rest.
void WriteAll(int fd, const char* text, size_t length) {
    while (length > 0) {
        ssize_t n = write(fd, text, length);
        if (n <= 0) return;
        text += n;
        length -= static_cast<size_t>(n);
    }
}

// The debug output of the handler: standard error, a line feed added.
void WriteLine(const char* text) {
    size_t n = LibStrLength(text);
    WriteAll(STDERR_FILENO, text, n);
    if (n == 0 || text[n - 1] != '\n') WriteAll(STDERR_FILENO, "\n", 1);
}

void OnCrash(int signal, void* faultAddress) {
    const DebugSettings& settings = DebugSettingsGet();
    CrashType type = TypeOf(signal);
    // Formatted before the decision below, so the text reaches standard error even when the fault
    // is not handled here.
    CrashTextFormat(g_crashText, sizeof(g_crashText), signal, faultAddress, host::CrashInstructionPointer());
    WriteLine(g_crashText);
    if (k7qDebugIsDebuggerPresent() || !settings.handleCpuExceptions) {
        WriteLine("K7Q runtime is not handling this exception");
        return;  // the default action ends the process
    }
    // Written before the dialog, so the log does not depend on the dialog returning.
    CrashLogWrite(g_crashText);
    // The fault may have come inside malloc, stdio or a lock that the application's stack
    // holds and never lets go: the launcher may not call into them again, nor free the
    // module's memory or unload it. So the process ends here, its log and report written.
    if (DeviceCore().applicationRunning && settings.quitAfterMs < 0 && settings.errorMode == kErrorModeShow)
        ErrorDialogShowAtCrash(g_crashText);
    // Unlike exit, this runs no exit handlers and flushes no stdio buffers, which could wait on a
    // lock held by the faulting code.
    _exit(type);
}

}  // namespace

void CrashTextFormat(char* out, unsigned long size, int signal, const void* faultAddress, const void* ip) {
    CrashType type = TypeOf(signal);
    int number = SignalNumberOf(type, signal);
    int n;
    if (type == kCrashAccess) {
        const char* overflowed = StackGuardOwnerName(faultAddress);
        // Guarded blocks are searched only when no stack's guard page matches the address.
        const GuardedBlockRecord* guarded = overflowed ? nullptr : GuardedBlockFind(faultAddress);
        if (overflowed)
            n = LibSnprintf(out, size, "Memory exception (%d) attempting to access %p: stack overflow of %s (its guard page)",
                            number, faultAddress, overflowed);
        else if (guarded)
            n = LibSnprintf(out, size, "Memory exception (%d) attempting to access %p which in or around guarded region '%s'",
                            number, faultAddress, guarded->name);
        else
            n = LibSnprintf(out, size, "Memory exception (%d) attempting to access: %p", number, faultAddress);
    } else {
        const char* kind = type == kCrashFloat ? "a floating point exception"
                         : type == kCrashIllegal ? "an llegal instruction exception" : "an exception";
        // AppRun sets the entry only around the application's run, so a null one puts the fault
        // down to the runtime.
        const void* entry = AppEntryAddress();
        if (entry) {
            ThreadRecord* r = ThreadRecordGet();
            // The distance is taken from the entry function and cut to 32 bits: an address 16
            // bytes past it gives 0x10, one 16 bytes before it 0xfffffff0. A thread without a
            // record shows a null current function.
            n = LibSnprintf(out, size,
                            "App caused %s (%d) at %p which is %#x bytes from its load address %p (current k7q function address is %p)",
                            kind, number, ip, static_cast<unsigned>(reinterpret_cast<uintptr_t>(ip) - reinterpret_cast<uintptr_t>(entry)),
                            entry, r ? r->errors.currentApi : nullptr);
        } else {
            n = LibSnprintf(out, size, "Runtime caused %s (%d)", kind, number);
        }
    }
    // Added only if the first text fitted: with a larger n, the write would start past the buffer
    // and the remaining size would wrap.
    if (n >= 0 && static_cast<unsigned long>(n) < size) LibSnprintf(out + n, size - n, " [ip=%p]", ip);
}

void CrashReportPrepare() {
    char native[512];
    InternalCallBegin();
    // The name is only a probe to learn where a log would be written. From
    // "/data/logs/crashlog-0.txt" the folder "/data/logs/" is kept; if nothing resolves, the
    // folder stays empty.
    bool resolved = FileResolveHostPath(native, "crashlog-0.txt", K7Q_FILE_MODE_WRITE, sizeof(native), K7Q_DEVICE_DEBUG);
    g_logFolder[0] = '\0';
    if (resolved) {
        if (char* slash = const_cast<char*>(LibStrRChr(native, '/'))) {
            slash[1] = '\0';
            LibStrLCopy(g_logFolder, native, sizeof(g_logFolder));
        }
    }
    // The major number is in the upper 16 bits: 0x0006000A is shown as 6.10.
    int32_t version = k7qDeviceGetInt(K7Q_DEVICE_OS_VERSION);
    char* out = g_systemInfo;
    size_t room = sizeof(g_systemInfo);
    auto line = [&](const char* format, auto... args) {
        char text[128];
        int n = LibSnprintf(text, sizeof(text), format, args...);
        if (n < 0) return;
        size_t copied = LibStrLCopy(out, text, room);
        // When a line does not fit, out stops on the terminator and room falls to 1, so later
        // lines add nothing and the text stays terminated.
        if (copied >= room) copied = room - 1;
        out += copied;
        room -= copied;
    };
    g_systemInfo[0] = '\0';
    line("K7Q runtime Crashlog\n");
    line("--------------------\n\n");
    line("System Information:\n\n");
    line("   SDK Version    : 8.8.0 [487222q] (K7Q ABI v4.40.0)\n");
    line("   OS             : %s (%d)\n", k7qDeviceGetString(K7Q_DEVICE_TEXT_OS_NAME), k7qDeviceGetInt(K7Q_DEVICE_OS_ID));
    line("   OS Version     : %s (%d.%d)\n", k7qDeviceGetString(K7Q_DEVICE_TEXT_OS_VERSION), version >> 16, version & 0xFFFF);
    line("   Device ID      : %s (%d)\n", k7qDeviceGetString(K7Q_DEVICE_TEXT_MODEL), k7qDeviceGetInt(K7Q_DEVICE_ID));
    line("   Device Class   : %s (%d)\n", k7qDeviceGetString(K7Q_DEVICE_TEXT_CLASS), k7qDeviceGetInt(K7Q_DEVICE_CLASS_ID));
    // Must stay the last line, since CrashLogWrite puts the crash text directly after it.
    line("\nCrash Information:\n\n");
    InternalCallEnd();
}

void CrashLogWrite(const char* crashText) {
    // The 64 extra bytes hold the name, a number of up to 20 characters and the terminator, even
    // with the longest folder.
    char path[sizeof(g_logFolder) + 64];
    LibSnprintf(path, sizeof(path), "%scrashlog-%lld.txt", g_logFolder, static_cast<long long>(k7qTimerGetMs()));
    int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    // Nothing is reported here; OnCrash has already sent the text to standard error.
    if (fd < 0) return;
    WriteAll(fd, g_systemInfo, LibStrLength(g_systemInfo));
    WriteAll(fd, crashText, LibStrLength(crashText));
    WriteAll(fd, "\n", 1);
    close(fd);
}

void CrashHandlingInstall() {
    if (!g_systemInfo[0]) CrashReportPrepare();
    // The handler needs a stack of its own, because after a stack overflow the thread's normal one
    // has no room left to run it.
    host::SignalStackInstall();
    host::CrashHandlerInstall(OnCrash);
}

}  // namespace k7q
