/*
 * Brings the devices up, picks the application module and runs queued modules one after another
 * until none is left. LoaderMain initialises through LoaderInit, takes a name from FindModule,
 * queues it with ExecPush and hands over to ExecRunLoop. The queue is g_stack with its newest
 * entry at index 0: InitialisationBody reads that entry's configuration texts, the run loop its
 * path and data folder. A running application can queue a successor, for which the devices are
 * shut down and initialised again. The loader heap outlives these rounds and is freed at the end
 * of LoaderMain.
 */
#include "launcher/core/loader/loader.h"

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "launcher/core/loader/app_module.h"
#include "launcher/core/loader/installed_layout.h"
#include "launcher/core/callbacks/callbacks.h"
#include "launcher/core/config/config.h"
#include "launcher/core/debug/debug.h"
#include "launcher/core/device/device_api.h"
#include "launcher/core/files/drives.h"
#include "launcher/core/errors/errors.h"
#include "launcher/core/extensions/extensions.h"
#include "launcher/core/files/file_api.h"
#include "launcher/core/memory/heap.h"
#include "launcher/core/text/lib.h"
#include "launcher/core/fibres/stack_switch.h"
#include "launcher/core/fibres/stack_switch_hooks.h"
#include "launcher/core/subsystems/subsystems.h"
#include "launcher/core/apitable/system_api_table.h"
#include "launcher/core/threads/threads.h"

namespace k7q {
namespace {

// One queued run. The path is the host path ExecPush resolved, an empty dataDir sets no data
// subfolder, and the two texts are copies the entry owns, or null.
struct ExecEntry {
    char path[512];
    char dataDir[256];
    char* appendText;
    char* prependText;
};

// Entries 0 to g_execCount - 1 are live and index 0 runs next. Entries move by plain assignment,
// so the ownership of their texts moves with them.
ExecEntry g_stack[kExecStackMax];
int g_execCount = 0;
// Set from just before AppRun until the module is unloaded; ExecPush with a null name queues this
// module again.
AppModule* g_current = nullptr;
bool g_loaderActive = false;

constexpr const char* kLowMemory =
    "Insufficient memory to start application. Not enough memory to begin loading k7q file.";

// Null gives null, and so does a failed allocation, which also sets the out-of-memory flag. The
// copy must go back through OsFree.
char* CopyText(const char* text) {
    if (!text) return nullptr;
    size_t n = LibStrLength(text) + 1;
    auto* copy = static_cast<char*>(OsMallocChecked(n, true));
    if (copy) LibMemCopy(copy, text, n);
    return copy;
}

void PopEntry() {
    if (g_execCount == 0) return;
    // The texts go first, because the shift below overwrites the slot that holds their pointers.
    OsFree(g_stack[0].appendText);
    OsFree(g_stack[0].prependText);
    for (int i = 0; i + 1 < g_execCount; ++i) g_stack[i] = g_stack[i + 1];
    --g_execCount;
    // The vacated slot still holds pointers that were freed or moved down, so it is cleared to
    // leave each text with one owner.
    g_stack[g_execCount] = ExecEntry{};
}

void LowMemoryMessage() {
    char text[kConfigValueBufferSize];
    InternalCallBegin();
    bool custom = ConfigGetK7qString("MemTooSmallToLoadApp", text) == 0;
    InternalCallEnd();
    // The configured text is passed as an argument and not as the format, so a percent sign in it
    // prints as it stands.
    ErrorReport("%s", custom ? text : kLowMemory);
}

bool FreeMemoryCheck() {
    int32_t freeKb = k7qDeviceGetInt(K7Q_DEVICE_FREE_MEMORY_KB);
    k7qDeviceGetError();  // the property is not reported here; that is not an error
    // Without a figure from the device there is nothing to compare, so the start goes on.
    if (freeKb == -1) return true;
    // The setting is in bytes and the device answers in kilobytes: the default 65536 becomes 64,
    // so 64 KB free passes and 63 KB does not.
    int32_t requiredKb = ConfigGetK7qIntOr("MemRequiredToRunApp", 65536) / 1024;
    if (ConfigGetK7qBoolOr("MemTooSmallSkipCheck", 0) || freeKb >= requiredKb) return true;
    LowMemoryMessage();
    return false;
}

// tmp:// goes to the host's temporary folder when it can be written, else to "__temp__" in
// the data folder.
void TempDriveSetUp() {
    const char* base = std::getenv("TMPDIR");
    if (!base || !*base) base = "/tmp";
    char probe[512];
    // The process id keeps two launchers running at once off each other's probe file.
    LibSnprintf(probe, sizeof(probe), "%s/_velk_temp_test_%d", base, static_cast<int>(getpid()));
    bool usable = false;
    if (std::FILE* f = std::fopen(probe, "wb")) {
        usable = std::fputc('x', f) == 'x';
        // The byte may wait in the stdio buffer until the close, so a full disk can show up only
        // here. fclose stands first in the expression so that the file is closed even after a
        // failed write.
        usable = std::fclose(f) == 0 && usable;
        usable = usable && access(probe, F_OK) == 0;
        std::remove(probe);
    }
    char folder[512];
    if (usable) {
        LibStrLCopy(folder, base, sizeof(folder));
    } else {
        InternalCallBegin();
        k7qFileMakeDirectory("__temp__");
        bool resolved = FileResolveHostPath(folder, "__temp__", K7Q_FILE_MODE_READ, sizeof(folder), K7Q_DEVICE_FILE);
        InternalCallEnd();
        if (!resolved) return;
    }
    DriveSetRoot("tmp://", folder);
}

// Answers 0 or 1. The drives are set before the configuration is loaded, and the configuration
// before the steps that read settings from it, so these calls cannot be reordered freely.
int InitialisationBody(const char* dataFolder) {
    MemoryFirstStageInit();
    if (SubsystemsStart(kSubsystemsFirstStage) != 0) return 1;
    // The window extension and its globals exist before any module can ask for them.
    if (LoaderSurfaceHooksGet().windowExtensionInit) {
        InternalCallBegin();
        LoaderSurfaceHooksGet().windowExtensionInit();
        InternalCallEnd();
    }
    if (const InstalledFolders* installed = InstalledLayoutFolders()) {
        DriveSetRoot("rom://", installed->data);
        DriveSetRoot("ram://", installed->writable);
    } else if (char cwd[256]; getcwd(cwd, sizeof(cwd))) {
        DriveSetRoot("ram://", cwd);
    }
    if (dataFolder && *dataFolder) FileSetDataSubfolder(dataFolder);
    // The texts belong to the entry about to run; at the first start nothing is queued yet and
    // both are null. Only a result of 2 ends the start.
    if (ConfigLoad(g_execCount > 0 ? g_stack[0].prependText : nullptr,
                   g_execCount > 0 ? g_stack[0].appendText : nullptr, ConfigHostFiles()) == 2)
        return 1;
    if (!FreeMemoryCheck()) return 1;
    TempDriveSetUp();
    DebugSettingsRead();
    FileSystemMountAtStart();
    if (LoaderSurfaceHooksGet().start) LoaderSurfaceHooksGet().start();  // its answer does not stop the start
    // The hooks have to be in place before ExtensionDllsLoad, which is when extension modules need
    // their tables.
    ExtensionsSetApiTableHooks({BuildExtensionTable, ReleaseExtensionTable});
    ExtensionDllsLoad();
    ThreadAppStateReset();
    StackSwitchSettingsRead();
    StackSwitchInstallThreadHooks();
    // Starts everything but the memory subsystem, which ExecRunLoop starts once the module has
    // loaded and the splash screens have run.
    if (SubsystemsStart(0xFFFFFFFFu & ~kSubsystemMemory) != 0) return 1;
    if (LoaderSplashHooksGet().prepare) LoaderSplashHooksGet().prepare();
    DebugSettingsRead();
    return 0;
}

// True when some dot has a character after it: "game.q86" passes, "game" and "game." do not.
bool HasExtension(const char* value) {
    for (const char* dot = LibStrChr(value, '.'); dot; dot = LibStrChr(dot + 1, '.'))
        if (dot[1]) return true;
    return false;
}

// A native absolute path names a host file: read it through the raw drive.
void NativeToDrivePath(char* name, size_t size) {
    if (name[0] != '/') return;
    char copy[512];
    LibSnprintf(copy, sizeof(copy), "raw://%s", name);
    LibStrLCopy(name, copy, size);
}

}  // namespace

// The table lives on the loader heap; null when either the allocation or the wrapping fails.
// ReleaseExtensionTable undoes both steps.
void* BuildExtensionTable() {
    auto* table = static_cast<SystemApiTable*>(LoaderHeapAlloc(sizeof(SystemApiTable)));
    if (table && !SystemApiTableWrap(table)) {
        LoaderHeapFree(table);
        return nullptr;
    }
    return table;
}

void ReleaseExtensionTable(void* table) {
    SystemApiTableFree(static_cast<SystemApiTable*>(table));
    LoaderHeapFree(table);
}

int ExecStackCount() { return g_execCount; }

namespace {
LoaderSurfaceHooks g_surfaceHooks{};
LoaderSplashHooks g_splashHooks{};
}  // namespace

// The whole set is copied, so the caller's struct may go away, and a later call replaces every
// member, null ones included.
void LoaderSetSurfaceHooks(const LoaderSurfaceHooks& hooks) { g_surfaceHooks = hooks; }
const LoaderSurfaceHooks& LoaderSurfaceHooksGet() { return g_surfaceHooks; }
void LoaderSetSplashHooks(const LoaderSplashHooks& hooks) { g_splashHooks = hooks; }
const LoaderSplashHooks& LoaderSplashHooksGet() { return g_splashHooks; }

// The configuration is asked first, gameExecutablex86 before gameExecutable; when neither names an
// existing file, the working folder is searched for .q86 files. LoaderInit must have loaded the
// configuration before.
int FindModule(char* name, size_t size) {
    const char* sections[] = {"K7Q", "Loader", nullptr};
    const char* x86[] = {"gameExecutablex86", nullptr};
    const char* plain[] = {"gameExecutable", nullptr};
    char value[kConfigValueBufferSize];
    InternalCallBegin();
    bool found = ConfigGetFirstString(sections, x86, value) == 0;
    bool fromPlain = false;
    if (!found) found = fromPlain = ConfigGetFirstString(sections, plain, value) == 0;
    InternalCallEnd();
    if (found) {
        if (fromPlain)
            if (char* k7q = const_cast<char*>(LibStrStr(value, ".k7q"))) *k7q = '\0';
        // A gameExecutable of "game.k7q" has been cut to "game" above and becomes "game.q86" here;
        // a value that keeps an extension of its own is left alone.
        if (!HasExtension(value)) LibStrLCat(value, ".q86", sizeof(value));
        NativeToDrivePath(value, sizeof(value));
        InternalCallBegin();
        bool exists = k7qFileCheckExists(value) != 0;
        InternalCallEnd();
        if (exists) {
            LibStrLCopy(name, value, size);
            return 0;
        }
        ErrorReport("The executable specified in the EKV (%s) could not be found.  Searching data folder for executable.",
                    value);
    }
    // Only the modules' names are kept and ordered: a data folder may hold many other files.
    std::vector<std::string> entries;
    // This is the process's working folder, which InstalledLayoutApply has moved to the data
    // folder for an installed launcher.
    if (DIR* dir = opendir(".")) {
        while (dirent* e = readdir(dir)) {
            // The lower bound rules out a file named just ".q86", which has no name before its
            // extension.
            const size_t length = std::strlen(e->d_name);
            if (length <= 127 && length > 4 && std::strcmp(e->d_name + length - 4, ".q86") == 0)
                entries.emplace_back(e->d_name, length);
        }
        closedir(dir);
    }
    // readdir promises no order, so sorting makes the same module win on every start. The order is
    // by bytes: "B.q86" comes before "a.q86".
    std::sort(entries.begin(), entries.end());
    bool taken = false;
    for (const std::string& entry : entries) {
        if (!taken) {
            LibStrLCopy(name, entry.c_str(), size);
            taken = true;
        } else {
            // Several modules do not fail the search: the first stays chosen, and the break keeps
            // this to one report.
            ErrorReport("Multiple executable files found.\nPlease use EKV file setting [K7Q] GameExecutable=x in app.ekv to specify which to load");
            break;
        }
    }
    if (taken) return 0;
    ErrorReport("No executable to load. Place an executable (%s) file in your data directory or use the EKV file setting [K7Q] GameExecutable=x",
                ".q86");
    return 1;
}

namespace {
// Where a name's last component starts: after its last '/', or failing that its last '\\'.
const char* LastSeparator(const char* name) {
    const char* slash = LibStrRChr(name, '/');
    return slash ? slash : LibStrRChr(name, '\\');
}

// The module that was found but does not resolve: a name the data folder lists with no file
// behind it, such as a link whose file is gone.
void ModuleMissingReport(const char* name) {
    char target[256];
    // readlink writes no terminator, hence the byte kept back, and it returns -1 for anything that
    // is not a symbolic link.
    const ssize_t n = readlink(name, target, sizeof target - 1);
    if (n > 0) {
        target[n] = '\0';
        ErrorReport("The executable %s could not be loaded: it links to %s, which does not exist.", name, target);
    } else {
        ErrorReport("The executable %s could not be loaded: the file does not exist.", name);
    }
}

}  // namespace

// Puts a run at the front of the queue, ahead of those already waiting. Returns 1 with the queue
// unchanged when the name does not resolve or the queue is full.
int ExecPush(const char* name, const char* dataFolder, const char* appendText, const char* prependText) {
    char buffer[512];
    if (name) {
        LibStrLCopy(buffer, name, 256);
        const char* slash = LastSeparator(buffer);
        const char* last = slash ? slash + 1 : buffer;
        // At most 251 characters plus the four of ".q86" and the terminator fill exactly 256
        // bytes.
        if (!LibStrChr(last, '.') && LibStrLength(buffer) < 252) LibStrLCat(buffer, ".q86", 256);
    } else {
        // A null name means the running module, so this fails when no application is running.
        if (!g_current) return 1;
        if (LibStrNCompare(g_current->name, "raw://", 6) == 0) LibStrLCopy(buffer, g_current->name, sizeof(buffer));
        else LibSnprintf(buffer, sizeof(buffer), "raw://%s", g_current->name);
    }
    NativeToDrivePath(buffer, sizeof(buffer));
    char native[256];
    InternalCallBegin();
    bool resolved = FileResolveHostPath(native, buffer, K7Q_FILE_MODE_READ, sizeof(native), K7Q_DEVICE_DEVICE);
    InternalCallEnd();
    if (!resolved) return 1;

    char folder[256] = "";
    if (dataFolder) {
        LibStrLCopy(folder, dataFolder, sizeof(folder));
    } else if (name && LibStrNCompare(buffer, "raw://", 6) != 0) {
        const char* slash = LastSeparator(buffer);
        if (slash) {
            size_t n = static_cast<size_t>(slash - buffer);
            if (n < sizeof(folder)) {
                LibMemCopy(folder, buffer, n);
                folder[n] = '\0';
            }
        }
    }
    if (LibStrLength(native) >= 512 || g_execCount >= kExecStackMax) {
        ErrorSetDetail("Exec Stack is Full.");
        ErrorSet(K7Q_DEVICE_DEVICE, K7Q_ERR_TOO_MANY, 1);
        return 1;
    }
    // Runs from the far end so that no entry is overwritten before it has moved.
    for (int i = g_execCount; i > 0; --i) g_stack[i] = g_stack[i - 1];
    ExecEntry& e = g_stack[0];
    // The old pointers of slot 0 now belong to slot 1, so they are overwritten here without being
    // freed.
    e = ExecEntry{};
    LibStrLCopy(e.path, native, sizeof(e.path));
    LibStrLCopy(e.dataDir, folder, sizeof(e.dataDir));
    e.appendText = CopyText(appendText);
    e.prependText = CopyText(prependText);
    ++g_execCount;
    return 0;
}

void ShutDownDevices() {
    // Set before anything stops, so that code running during the shutdown finds the quitting
    // state.
    DeviceCore().deviceState = kDeviceStateQuitting;
    FileApiCloseAll();
    if (AppThreadRecord* t = AppThreadCurrent()) CallbackThreadDetach(t);
    SubsystemsStop(0xFFFFFFFFu);
    SystemApiTableFree(&SystemApiTableMain());
}

int LoaderInit(const char* dataFolder) {
    g_loaderActive = true;
    int result = InitialisationBody(dataFolder);
    if (result != 0 && OutOfMemoryFlag()) {
        LowMemoryMessage();
        // Cleared once reported, so that a later failure with another cause is not put down to
        // memory.
        OutOfMemoryFlagSet(false);
    }
    SystemApiTableFree(&SystemApiTableMain());
    SystemApiTableWrap(&SystemApiTableMain());
    DeviceCore().deviceState = kDeviceStateRunning;
    return result;
}

// Expects the caller to have initialised the devices for the first entry. Returns the exit code of
// the last application that ran; a module that fails to load does not change it.
int ExecRunLoop() {
    if (g_execCount == 0) {
        ShutDownDevices();
        return 0;
    }
    int32_t lastExit = 0;
    bool first = true;
    int32_t previousCode = 0, previousBits = 0;
    while (g_execCount > 0) {
        // Every later entry starts from a fresh initialisation with its own data folder, since the
        // round before ended in ShutDownDevices.
        if (!first && LoaderInit(g_stack[0].dataDir) != 0) return 0;
        first = false;
        if (g_splashHooks.build) g_splashHooks.build();
        AppModule* module = ModuleLoad(g_stack[0].path);
        if (!module) {
            ShutDownDevices();
            // Dropping the failed entry is what lets the loop reach the next one or end.
            PopEntry();
            continue;
        }
        if (g_splashHooks.run) g_splashHooks.run();
        if (LoaderSurfaceHooksGet().resetBlit) LoaderSurfaceHooksGet().resetBlit();
        if (SubsystemsStart(kSubsystemMemory) != 0) {
            if (OutOfMemoryFlag()) {
                LowMemoryMessage();
                OutOfMemoryFlagSet(false);
            }
            ModuleUnload(module);
            ShutDownDevices();
            PopEntry();
            continue;
        }
        DevicePublishPreviousExit(previousCode, previousBits);
        g_current = module;
        // The entry leaves before the application runs, so anything the application pushes lands
        // in front and runs next. If it pushes A and then B, B runs first.
        PopEntry();
        DeviceCore().exitValue = 0;
        AppRun(module);
        DeviceAppEnded();
        int32_t value = DeviceExitValue();
        // The low byte is taken as signed and bits 16 to 23 are kept apart: 0x000200FF gives the
        // code -1 and the bits 2.
        previousCode = static_cast<int8_t>(value & 0xFF);
        previousBits = (value >> 16) & 0xFF;
        lastExit = previousCode;
        ModuleUnload(module);
        g_current = nullptr;
        ShutDownDevices();
    }
    return lastExit;
}

namespace {
bool g_ranNothing = false;
}  // namespace

bool LoaderRanNothing() { return g_ranNothing; }

int LoaderMain() {
    // Assumed until a module has been queued, so the early returns below leave it true.
    g_ranNothing = true;
    MemoryFirstStageInit();
    InstalledLayoutApply();
    if (LoaderInit(nullptr) != 0) {
        ShutDownDevices();
        LoaderHeapShutdown();
        return 1;
    }
    char name[256];
    if (FindModule(name, sizeof(name)) != 0) {
        ShutDownDevices();
        LoaderHeapShutdown();
        return 1;
    }
    if (ExecPush(name, nullptr, nullptr, nullptr) != 0) {
        ModuleMissingReport(name);
        ShutDownDevices();
        LoaderHeapShutdown();
        return 1;
    }
    g_ranNothing = false;
    int result = ExecRunLoop();
    g_loaderActive = false;
    StaticsClearAll();
    // Comes last because it frees every loader heap block at once.
    LoaderHeapShutdown();
    return result;
}

}  // namespace k7q
