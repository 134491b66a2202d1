/*
 * Picks the GL ES and EGL library files from the settings, opens them and fills the stubs' slot
 * table. A load first closes what the previous one opened, then computes the paths, opens the
 * libraries and resolves the entries, in that order. Choices and handles live in g_loader, and the
 * path queries rewrite its paths and angle flag as well. Settings are read afresh at each use, so
 * a changed one can show in the queries before the next load.
 */
#include "launcher/graphics/gl/gles_library.h"

#include "launcher/core/config/config.h"
#include "launcher/core/errors/errors.h"
#include "launcher/core/fibres/stack_switch.h"
#include "launcher/core/loader/module_path.h"
#include "launcher/core/text/lib.h"
#include "launcher/host/gl/gles_stubs.h"
#include "launcher/host/host_library.h"

namespace k7q {
namespace {

constexpr size_t kFolderNameSize = 128;
constexpr int kLibraryCount = 3;

struct Loader {
    void* handles[kLibraryCount];
    char paths[kLibraryCount][kGlesPathSize];
    char scratch[kGlesPathSize];
    uint32_t attempts;
    bool angleNames;
};
Loader g_loader;

// File names: the plain ones are also the system's own libraries, which serve when the
// folder lacks a file.
constexpr const char* kGles1File = "libGLESv1_CM.so.1";
constexpr const char* kGles2File = "libGLESv2.so.2";
constexpr const char* kEglFile = "libEGL.so.1";
constexpr const char* kGles2AngleFile = "libGLESv2Velkaro.so";
constexpr const char* kEglAngleFile = "libEGLVelkaro.so";

int32_t Version() { return ConfigGetK7qIntOr("SysGlesVersion", 2); }

// Steps 1 to 4 of the folder choice: the folder name, and the angle-names flag.
void FolderName(char* name) {
    int32_t version = Version();
    LibStrLCopy(name, version == 1 ? "pvr" : version == 2 ? "angle" : "pvr3", kFolderNameSize);
    char setting[kConfigValueBufferSize];
    if (ConfigGetK7qString("SysGlesDirectory", setting) == 0) LibStrLCopy(name, setting, kFolderNameSize);
    // Tested on the final name: a SysGlesDirectory of "angle" selects the angle file names under
    // version 3 as well.
    g_loader.angleNames = LibStrCompare(name, "angle") == 0;
}

// The launcher's folder (trailing slashes dropped) joined with the folder name.
void FolderPath(char* path) {
    char folder[kFolderNameSize];
    FolderName(folder);
    char module[kLauncherModulePathSize];
    path[0] = '\0';
    size_t end = 0;
    if (LauncherModulePath(module) == 0) {
        // Cuts the file name, then the slashes: "/opt/k7q//launcher" leaves "/opt/k7q", and with
        // folder "angle" the result is "/opt/k7q/angle". When the module path can't be had, "."
        // stands in.
        end = LibStrLength(module);
        while (end > 0 && module[end - 1] != '/') --end;
        while (end > 0 && module[end - 1] == '/') --end;
        module[end] = '\0';
    }
    LibSnprintf(path, kGlesPathSize, "%s/%s", end ? module : ".", folder);
}

struct Files {
    const char* name[kLibraryCount];  // null: no library
    const char* system[kLibraryCount];
};

// The system column keeps the plain names even with the angle flag set: version 2 with folder
// "angle" tries libGLESv2Velkaro.so there, then libGLESv2.so.2.
Files FileNames() {
    bool angle = g_loader.angleNames;
    const char* egl = angle ? kEglAngleFile : kEglFile;
    const char* gles2 = angle ? kGles2AngleFile : kGles2File;
    if (Version() > 1) return {{gles2, egl, nullptr}, {kGles2File, kEglFile, nullptr}};
    return {{kGles1File, egl, gles2}, {kGles1File, kEglFile, kGles2File}};
}

constexpr const char* kOverrideKeys[kLibraryCount] = {"SimulGles1Lib1", "SimulGles1Lib2", "SimulGles1Lib3"};

void ComputePaths(bool overridden[kLibraryCount]) {
    char folder[kGlesPathSize];
    // Must come before FileNames: it sets the angleNames flag that FileNames reads.
    FolderPath(folder);
    Files files = FileNames();
    for (int i = 0; i < kLibraryCount; ++i) {
        // An empty path means no library at this index, unless its override key supplies one.
        g_loader.paths[i][0] = '\0';
        if (files.name[i]) LibSnprintf(g_loader.paths[i], kGlesPathSize, "%s/%s", folder, files.name[i]);
        char setting[kConfigValueBufferSize];
        overridden[i] = ConfigGetK7qString(kOverrideKeys[i], setting) == 0;
        if (overridden[i]) LibStrLCopy(g_loader.paths[i], setting, kGlesPathSize);
    }
}

void* Open(const char* path) {
    return reinterpret_cast<void*>(
        host::GlesGuardedCall(reinterpret_cast<const void*>(&host::LibraryOpen), reinterpret_cast<uintptr_t>(path)));
}

// The chosen path, then (unless a setting named the path) the system's library.
void* OpenLibrary(int index, bool overridden) {
    void* handle = Open(g_loader.paths[index]);
    // A path from a setting has no fallback, so a wrong one gives null instead of quietly opening
    // another library.
    if (handle || overridden) return handle;
    const char* system = FileNames().system[index];
    return system ? Open(system) : nullptr;
}

void Release() {
    for (int i = 0; i < kLibraryCount; ++i) {
        // One release per open: releasing more would unmap a library that others still use.
        if (g_loader.handles[i]) host::LibraryClose(g_loader.handles[i]);
        g_loader.handles[i] = nullptr;
        g_loader.paths[i][0] = '\0';
    }
    g_loader.scratch[0] = '\0';
}

int LoadFailed(int index) {
    // Only attempt 1 reports, so repeated failing loads don't repeat the message;
    // GlesLoadAttemptsReset starts the count again.
    if (g_loader.attempts == 1) {
        ErrorReport("Couldn't load GL dll %s. Please place this dll next to the k7q executable", g_loader.paths[index]);
        DebugBreakIfAttached();
    }
    return 1;
}

void GuardBusy() {
    ErrorReport("egl cdecl->stdcall wrapping has gone wrong - multithreaded calls to egl?");
    DebugBreakIfAttached();
}

}  // namespace

int GlesLibraryLoad() {
    ++g_loader.attempts;
    // Release empties the paths, so it must run before ComputePaths.
    Release();
    bool overridden[kLibraryCount];
    ComputePaths(overridden);
    host::GlesPrivateStackUse(!StackSwitchEnabled());
    for (int i = 0; i < 2; ++i) {
        g_loader.handles[i] = OpenLibrary(i, overridden[i]);
        // Both are required. This load has set no slot yet, and a library it already opened stays
        // in handles until the next load's Release.
        if (!g_loader.handles[i]) return LoadFailed(i);
    }
    // Optional: a failure leaves a null handle and the load goes on.
    if (g_loader.paths[2][0]) g_loader.handles[2] = OpenLibrary(2, overridden[2]);
    for (size_t i = 0; i < host::kGlesEntryCount; ++i) {
        const host::GlesEntry& entry = host::kGlesEntries[i];
        // An entry outside the version is bound to ReturnZero, so calling it still reaches a
        // function.
        host::GlesSlotSet(i, GlesEntryAvailable(entry.mask)
                                 ? GlesSymbolLookup(g_loader.handles[0], g_loader.handles[1], entry.name)
                                 : reinterpret_cast<void*>(&host::ReturnZero));
    }
    return 0;
}

int GlesLazyLoad() {
    InternalCallBegin();
    int result = GlesLibraryLoad();
    InternalCallEnd();
    return result;
}

int32_t GlesBackendKind() {
    char folder[kFolderNameSize];
    // Called for its side effect: it refreshes angleNames for case 2. The name itself isn't used.
    FolderName(folder);
    switch (Version()) {
        case 1: return 1;
        case 2: return g_loader.angleNames ? 3 : 2;
        case 3: return 4;
        case 31: return 5;
        default: return 0;
    }
}

const char* GlesLibraryPath(int index) {
    if (index < 0 || index >= kLibraryCount) return "";
    bool overridden[kLibraryCount];
    ComputePaths(overridden);
    // Points into g_loader, so the next path computation or load overwrites it. It is the chosen
    // path, even when the system's library was opened in its place.
    return g_loader.paths[index];
}

bool GlesEntryAvailable(uint8_t mask) {
    // Bits 3, 4 and 5 admit an entry from version 2, 3 and 31 upwards: mask 0x10 fits 3 and 31 but
    // not 2.
    switch (Version()) {
        case 31: return (mask & 0x38) != 0;
        case 3: return (mask & 0x18) != 0;
        case 2: return (mask & 0x08) != 0;
        default: {
            // The low three bits are a number, not flags: 1 to 4 pass, so mask 0x0D (number 5)
            // fails here though it passes under version 2.
            uint8_t gles1 = mask & 7;
            return gles1 >= 1 && gles1 <= 4;
        }
    }
}

void* GlesSymbolLookup(void* library1, void* library2, const char* name) {
    void* libraries[2] = {library1, library2};
    for (void* library : libraries)
        if (void* address = library ? host::LibrarySymbol(library, name) : nullptr) return address;
    char decorated[kGlesPathSize];
    // Stdcall names end in the size of the arguments in bytes: glClear, with one 4-byte argument,
    // would match as "_glClear@4" on the second round.
    for (int n = 0; n <= 44; n += 4) {
        LibSnprintf(decorated, sizeof decorated, "_%s@%d", name, n);
        for (void* library : libraries)
            if (void* address = library ? host::LibrarySymbol(library, decorated) : nullptr) return address;
    }
    return nullptr;
}

uint32_t GlesLoadAttempts() { return g_loader.attempts; }
void GlesLoadAttemptsReset() { g_loader.attempts = 0; }
bool GlesAngleNames() { return g_loader.angleNames; }

void GlesStubsInstall() { host::GlesStubsSetHooks(GlesLazyLoad, GuardBusy); }

}  // namespace k7q
