/*
 * Loads the application as a shared library, compares its version with the loader's and runs it.
 * ModuleLoad opens and checks the library, and AppRun looks up the entry and uses it twice: a
 * direct call that passes the API table, then the run through AppFibreRun. The version numbers and
 * the entry address are kept in atomics for other parts of the launcher to read. A module must
 * stay loaded until AppRun has returned.
 */
#include "launcher/core/loader/app_module.h"
#include "launcher/core/loader/loader.h"
#include "launcher/core/loader/crash_report.h"

#include <sys/stat.h>

#include <atomic>

#include "launcher/core/config/config.h"
#include "launcher/core/debug/debug.h"
#include "launcher/core/device/device_api.h"
#include "launcher/core/device/device_identity.h"
#include "launcher/core/extensions/edk.h"
#include "launcher/core/errors/errors.h"
#include "launcher/core/extensions/extensions.h"
#include "launcher/core/files/file_api.h"
#include "launcher/core/memory/heap.h"
#include "launcher/core/text/lib.h"
#include "launcher/core/fibres/stack_switch.h"
#include "launcher/core/subsystems/subsystems.h"
#include "launcher/core/apitable/system_api_table.h"
#include "launcher/core/threads/system_lock.h"
#include "launcher/core/threads/threads.h"
#include "launcher/core/timers/timers.h"

namespace k7q {
namespace {

constexpr int32_t kLoaderMajor = 4;
constexpr int32_t kLoaderMinor = 40;
constexpr int32_t kModuleArchitecture = 9;

std::atomic<int32_t> g_major{0}, g_minor{0};
std::atomic<const void*> g_entry{nullptr};

// A folder of that name does not count as the file.
bool HostFileExists(const char* path) {
    struct stat st{};
    return stat(path, &st) == 0 && S_ISREG(st.st_mode);
}

void VersionReport(const char* reason) {
    ErrorReport("Game K7Q version %d.%d.%d is incompatible with loader K7Q version %d.%d.%d\n(%s)\nThere may be unexpected behaviour\n",
                static_cast<int>(g_major), static_cast<int>(g_minor), 0, kLoaderMajor, kLoaderMinor, 0, reason);
}

// Mismatches are only reported; the load goes on in every case.
void VersionCheck(void* handle) {
    // The symbol is a byte of data in the library, so its address is looked up and the value read
    // through it.
    if (auto* major = static_cast<const uint8_t*>(k7qEdkLibraryGetSymbol(handle, "_ZuAppVersionMajor"))) g_major = *major;
    if (auto* minor = static_cast<const uint8_t*>(k7qEdkLibraryGetSymbol(handle, "_ZuAppVersionMinor"))) g_minor = *minor;
    TimerSetAppLoaderVersion(g_major, g_minor);
    EdkSetAppVersion(g_major, g_minor);

    InternalCallBegin();
    bool ignore = k7qFileCheckExists("ignore_version_mismatch") != 0;
    InternalCallEnd();
    // The marker file, the setting or a major version of 1 silences both version reports.
    // Otherwise 4.39 passes, 4.41 is reported for its minor number and 5.0 for its major one. The
    // architecture check below is not affected.
    if (!ignore && !ConfigGetK7qBoolOr("SysAppVersionPermitNewer", 0) && g_major != 1) {
        if (g_major != kLoaderMajor) VersionReport("Major versions are different");
        else if (g_minor > kLoaderMinor) VersionReport("Game minor version number is greater");
    }
    int32_t device = k7qDeviceGetInt(K7Q_DEVICE_ARCHITECTURE);
    if (device != kModuleArchitecture || device == -1)
        ErrorReport("Architecture (%s) used by this application is not compatible with the architecture (%s) of this device.  This application may crash.\n",
                    ArchitectureName(kModuleArchitecture), ArchitectureName(device));
}

}  // namespace

int32_t ModuleVersionMajor() { return g_major; }
int32_t ModuleVersionMinor() { return g_minor; }
const void* AppEntryAddress() { return g_entry; }

AppModule* ModuleLoad(const char* name) {
    char path[256];
    LibStrLCopy(path, name ? name : "", sizeof(path));
    if (!HostFileExists(path)) {
        // "game.k7q" becomes "game.q86": both endings have four characters, so the new one and its
        // terminator fit in place. If the file is missing under that name too, the open below
        // fails and reports it.
        if (char* marker = const_cast<char*>(LibStrStr(path, ".k7q"))) LibStrLCopy(marker, ".q86", 5);
    }
    void* handle = k7qEdkLibraryOpen(path);
    if (!handle) {
        const char* why = k7qEdkLibraryError();
        ErrorReport("Couldn't load .q86 file: %s. Error %s", path, why ? why : "");
        DebugBreakIfAttached();
        return nullptr;
    }
    VersionCheck(handle);
    if (LoaderSplashHooksGet().update) LoaderSplashHooksGet().update();
    auto* module = static_cast<AppModule*>(LoaderHeapAlloc(sizeof(AppModule)));
    if (!module) {
        // No record will hold the handle, so it is closed here.
        k7qEdkLibraryClose(handle);
        return nullptr;
    }
    module->handle = handle;
    LibStrLCopy(module->name, path, sizeof(module->name));
    return module;
}

void ModuleUnload(AppModule* module) {
    if (!module) return;
    // The library is closed first because its handle is kept in the record freed next.
    if (module->handle) k7qEdkLibraryClose(module->handle);
    LoaderHeapFree(module);
}

void* ModuleEntry(AppModule* module) {
    if (!module) return nullptr;
    void* entry = k7qEdkLibraryGetSymbol(module->handle, "_ZuAppEntry");
    if (!entry) {
        ErrorReport("Entry point (%s) in Velkaro APP DLL not found\nPlease check your build environment for this application\n",
                    "_ZuAppEntry");
        DebugBreakIfAttached();
    }
    return entry;
}

int AppRun(AppModule* module) {
    auto entry = reinterpret_cast<AppEntryFunction>(ModuleEntry(module));
    if (!entry) return 1;
    // Published before the entry is first called, so that a crash inside that call is already
    // reported relative to it.
    g_entry = reinterpret_cast<const void*>(entry);
    if (LoaderSurfaceHooksGet().clear) LoaderSurfaceHooksGet().clear();
    k7qDeviceYield(1);

    // This first call hands over the API table and has to come before the run; a text it returns
    // is shown as a warning.
    if (const char* warning = entry(&SystemApiTableMain())) k7qDebugErrorShow(0, warning);

    int32_t stack = ConfigGetK7qIntOr("SysStackSize", 0x80000);
    if (stack <= 0) stack = 0x80000;
    // Rounds up to a multiple of 4096: 500000 becomes 503808, while the default 0x80000 stays as
    // it is.
    size_t stackSize = (static_cast<size_t>(stack) + 4095) & ~size_t{4095};

    int32_t quitAfter = DebugSettingsGet().quitAfterMs;
    DeviceTimedQuitArm(k7qTimerGetMs(), quitAfter > 0 ? quitAfter : 0);

    ErrorRecordingRaise();
    // Gathers the log folder and system text afresh, even if CrashHandlingInstall did so earlier.
    CrashReportPrepare();
    DeviceCore().applicationRunning = true;
    // The caller enters with the system lock held. It is let go for the whole run and taken back
    // before the wait for the threads, so the caller still holds it on return.
    SystemLockRelease();
    AppFibreRun(entry, stackSize);
    SystemLockAcquire();
    ThreadsWaitAllAtExit();
    DeviceCore().applicationRunning = false;
    ErrorRecordingLower();
    g_entry = nullptr;
    return 0;
}

}  // namespace k7q
