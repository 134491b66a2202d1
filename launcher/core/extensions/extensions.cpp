/*
 * Keeps a fixed table of extensions and hands out copies of their function tables. Records come
 * from the built-in list, taken in by a lookup that finds the table empty, or from modules in the
 * extensions folder. ExtensionLookup finds a record by name hash, runs its init on first use,
 * wraps its functions once the application calls, and copies as many bytes as were asked for.
 * ExtensionsDeviceStop terminates in reverse order and empties the table. The library functions at
 * the end keep their last error text per thread.
 */
#include "launcher/core/extensions/extensions.h"

#include <dirent.h>

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <string>
#include <vector>

#include "api/k7q_hash.h"
#include "launcher/core/debug/debug.h"
#include "launcher/core/files/drives.h"
#include "launcher/core/memory/heap.h"
#include "launcher/core/text/lib.h"
#include "launcher/core/subsystems/subsystems.h"
#include "launcher/core/fibres/thunks.h"
#include "launcher/host/host_library.h"

namespace k7q {
namespace {

struct ExtensionRecord {
    uint32_t hash;
    bool initialised;
    bool initialising;  // its init runs: a lookup from inside takes the table only
    bool initFailed;
    const char* name;
    ExtensionInitFn init;
    ExtensionTerminateFn terminate;
    void** functions;      // private copy, one pointer per function
    uint32_t* flags;       // one word per function, or null
    uint32_t size;         // bytes
    bool wrapped;
    ErrorSlot errorSlot;
    void* globals;
    uint32_t globalsSize;
    void* module;
};

ExtensionRecord g_extensions[kExtensionMax];
int g_extensionCount = 0;
const BuiltinExtension* g_builtins = nullptr;
int g_builtinCount = 0;
void (*g_stopRelease)() = nullptr;
bool g_registeringBuiltins = false;
char g_folderOverride[512];

// Returns the first match. Registration doesn't refuse a duplicate name, so the earlier record
// wins and the later one is not reached by lookups.
ExtensionRecord* Find(uint32_t hash) {
    for (int i = 0; i < g_extensionCount; ++i)
        if (g_extensions[i].hash == hash) return &g_extensions[i];
    return nullptr;
}

ErrorSlot* ExtensionErrorSlot(uint32_t hash) {
    ExtensionRecord* r = Find(hash);
    return r ? &r->errorSlot : nullptr;
}

void RegisterBuiltins() {
    if (g_registeringBuiltins) return;
    g_registeringBuiltins = true;
    for (int i = 0; i < g_builtinCount; ++i) {
        const BuiltinExtension& b = g_builtins[i];
        // An entry without a function table is left out, so looking it up reports that the
        // extension can't be found.
        if (!b.functions || b.byteSize == 0) continue;
        ExtensionRegister(b.name, b.functions, b.byteSize, b.flags, b.init, b.terminate, b.globalsSize);
    }
    g_registeringBuiltins = false;
}

void Fail(int32_t code, const char* format, ...) {
    va_list args;
    va_start(args, format);
    ErrorRecordV(K7Q_DEVICE_EXT, code, 1, format, args);
    va_end(args);
}

// Replaces the pointers of the private copy with thunks; null entries stay null. It must run once
// per record, as a second pass would wrap the thunks themselves. A 40-byte table with 8-byte
// pointers has 5 slots.
void Wrap(ExtensionRecord& r) {
    uint32_t slots = r.size / sizeof(void*);
    for (uint32_t i = 0; i < slots; ++i) {
        bool lockFree = r.flags && (r.flags[i] & kExtensionFlagLockFree);
        if (r.functions[i]) r.functions[i] = DynamicThunkGet(r.functions[i], 8, lockFree);
    }
    r.wrapped = true;
}

void ReleaseRecord(ExtensionRecord& r) {
    LoaderHeapFree(r.functions);
    LoaderHeapFree(r.flags);
    OsFree(r.globals);
    // The blank record drops the freed pointers. The module handle is not closed here; the caller
    // has to do that first.
    r = ExtensionRecord{};
}

thread_local char t_libraryError[300];

void SetLibraryError() {
    const char* text = host::LibraryLastError();
    LibStrLCopy(t_libraryError, text ? text : "", sizeof(t_libraryError));
}

}  // namespace

void ExtensionsSetBuiltins(const BuiltinExtension* list, int count) {
    g_builtins = list;
    g_builtinCount = count;
}

void ExtensionsSetStopRelease(void (*release)()) { g_stopRelease = release; }

int ExtensionRegister(const char* name, const void* functions, uint32_t byteSize, const uint32_t* flags,
                      ExtensionInitFn init, ExtensionTerminateFn terminate, uint32_t globalsSize) {
    // A full table or a missing name gives 0 without recording an error.
    if (!name || g_extensionCount >= kExtensionMax) return 0;
    ExtensionRecord r{};
    r.hash = Djb2Folded(name);
    // Only the pointer is kept, so the name must outlive the record.
    r.name = name;
    r.init = init;
    r.terminate = terminate;
    r.size = byteSize;
    r.globalsSize = globalsSize;
    if (byteSize) {
        r.functions = static_cast<void**>(LoaderHeapAlloc(byteSize));
        if (!r.functions) return 0;
        if (functions) LibMemCopy(r.functions, functions, byteSize);
        if (flags) {
            // One word per function slot, whatever the pointer size.
            size_t flagBytes = byteSize / sizeof(void*) * sizeof(uint32_t);
            // Three 8-byte pointers (24 bytes) need 12 bytes of flags. A table smaller than one
            // pointer has no slots; asking for 1 byte then keeps a null result meaning failure.
            r.flags = static_cast<uint32_t*>(LoaderHeapAlloc(flagBytes ? flagBytes : 1));
            if (!r.flags) {
                LoaderHeapFree(r.functions);
                return 0;
            }
            LibMemCopy(r.flags, flags, flagBytes);
        }
    }
    // Appended only after the allocations have succeeded, so a failed registration leaves the
    // table as it was.
    g_extensions[g_extensionCount++] = r;
    ErrorSetExtensionSlotLookup(ExtensionErrorSlot);
    return 1;
}

int ExtensionLookup(const char* name, uint32_t hash, void* target, uint32_t size) {
    if (g_extensionCount == 0) RegisterBuiltins();
    // Size 0 with a null target is allowed: it starts the extension without copying anything.
    if (size == 0 && target) {
        Fail(K7Q_ERR_PARAM, "size is zero but target is non-null.");
        return 1;
    }
    ExtensionRecord* r = Find(hash);
    if (!r) {
        if (name) Fail(K7Q_ERR_NOT_FOUND, "can't find extension: %s", name);
        else Fail(K7Q_ERR_NOT_FOUND, "can't find extension: %#x", hash);
        return 1;
    }
    // A failed start is remembered: init is not tried again, and this return records no new error.
    if (r->initFailed) return 1;
    if (!r->initialised && !r->initialising) {
        // The globals exist and are zeroed before init runs, so that init can already reach them
        // through ExtensionGlobals.
        if (r->globalsSize) {
            r->globals = OsMallocChecked(r->globalsSize, true);
            if (!r->globals) {
                r->initFailed = true;
                return 1;
            }
            std::memset(r->globals, 0, r->globalsSize);
        }
        r->initialising = true;
        // Only a result of 1 counts as failure; a missing init or any other value is success.
        const bool failed = r->init && r->init() == 1;
        r->initialising = false;
        if (failed) {
            OsFree(r->globals);
            r->globals = nullptr;
            r->initFailed = true;
            return 1;
        }
        r->initialised = true;
    }
    // Wrapping waits for a lookup made by the running application itself. Until then callers get
    // the plain pointers; afterwards the table holds thunks, and internal callers get those too.
    if (!r->wrapped && DeviceCore().applicationRunning && !InInternalCall()) Wrap(*r);
    // Asking for less is fine and gives the leading functions: 24 bytes of a 40-byte table are the
    // first three 8-byte pointers. The check comes after init, so a request that is too large has
    // still started the extension.
    if (size > r->size) {
        Fail(K7Q_ERR_PARAM, "Requested extension size (%u) for %s is too large, maximum is %d", size,
             name ? name : r->name, static_cast<int>(r->size));
        return 1;
    }
    if (target && size) LibMemCopy(target, r->functions, size);
    return 0;
}

int k7qExtGet(const char* name, void* target, uint32_t size) {
    if (!name) {
        Fail(K7Q_ERR_PARAM, nullptr);
        return 1;
    }
    return ExtensionLookup(name, Djb2Folded(name), target, size);
}

int k7qExtGetHash(uint32_t hash, void* target, uint32_t size) { return ExtensionLookup(nullptr, hash, target, size); }
int32_t k7qExtGetError() { return ErrorTake(K7Q_DEVICE_EXT); }
const char* k7qExtGetErrorString() { return ErrorGetText(K7Q_DEVICE_EXT); }

bool ExtensionIsInitialised(uint32_t hash) {
    ExtensionRecord* r = Find(hash);
    return r && r->initialised;
}

// Null until a lookup has started the extension, after a failed start, and for extensions that
// asked for no globals.
void* ExtensionGlobals(uint32_t hash) {
    ExtensionRecord* r = Find(hash);
    return r ? r->globals : nullptr;
}

int ExtensionCount() { return g_extensionCount; }

void ExtensionsFolderOverride(const char* folder) {
    LibStrLCopy(g_folderOverride, folder ? folder : "", sizeof(g_folderOverride));
}

namespace {
using ZuMainFn = const char* (*)(const void* table);
using RegisterExtFn = int (*)();
ExtensionApiTableHooks g_tableHooks{};
}  // namespace

void ExtensionsSetApiTableHooks(const ExtensionApiTableHooks& hooks) { g_tableHooks = hooks; }

void ExtensionDllsLoad() {
    char folder[512];
    if (g_folderOverride[0]) {
        LibStrLCopy(folder, g_folderOverride, sizeof(folder));
    } else {
        if (!host::ProgramFolder(folder, sizeof(folder))) return;
        LibStrLCat(folder, "/extensions", sizeof(folder));
    }
    DIR* dir = opendir(folder);
    if (!dir) return;
    std::vector<std::string> names;
    while (dirent* e = readdir(dir))
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names.emplace_back(e->d_name);
    closedir(dir);
    // readdir gives no fixed order; sorting makes the modules register in the same order for the
    // same folder.
    std::sort(names.begin(), names.end());

    for (const std::string& entry : names) {
        char path[1024];
        LibSnprintf(path, sizeof(path), "%s/%s", folder, entry.c_str());
        void* library = host::LibraryOpen(path);
        // The folder is not filtered by file type: whatever doesn't open as a library is passed
        // over here.
        if (!library) continue;
        auto zuMain = reinterpret_cast<ZuMainFn>(host::LibrarySymbol(library, "_ZuMain"));
        auto registerExt = reinterpret_cast<RegisterExtFn>(host::LibrarySymbol(library, "RegisterExt"));
        if (zuMain) {
            // Inside the bracket, lookups made by _ZuMain don't wrap any table, and the errors it
            // causes stay out of the application's state.
            InternalCallBegin();
            void* table = g_tableHooks.build ? g_tableHooks.build() : nullptr;
            const char* warning = zuMain(table);
            if (g_tableHooks.release) g_tableHooks.release(table);
            InternalCallEnd();
            if (warning) {
                k7qDebugErrorShow(0, warning);
                continue;  // stays loaded, not registered
            }
        }
        if (!zuMain || !registerExt) {
            host::LibraryClose(library);
            continue;
        }
        // The result of RegisterExt is not used; a grown count shows that a record was added.
        int before = g_extensionCount;
        registerExt();
        // Only a record the module itself added belongs to it.
        if (g_extensionCount > before) g_extensions[g_extensionCount - 1].module = library;
    }
}

int ExtensionsDeviceStart() {
    ErrorSetExtensionSlotLookup(ExtensionErrorSlot);
    return 0;
}

void ExtensionsDeviceStop() {
    // Backwards, so that an extension is terminated before the ones registered ahead of it.
    for (int i = g_extensionCount - 1; i >= 0; --i) {
        ExtensionRecord& r = g_extensions[i];
        // An extension that was never looked up, or whose init failed, gets no terminate call. The
        // library is closed only after terminate has returned, since that code lives in it.
        if (r.initialised && r.terminate) {
            r.terminate();
            if (r.module) host::LibraryClose(r.module);
        }
        // Comes after terminate, which can still reach its globals by hash.
        ReleaseRecord(r);
    }
    g_extensionCount = 0;
    if (g_stopRelease) g_stopRelease();
}

void* k7qEdkLibraryOpen(const char* path) {
    if (!path) return nullptr;
    void* handle = host::LibraryOpen(path);
    if (!handle) {
        char native[256];
        // The path is tried as given first, then as a launcher path. The bracket keeps a failed
        // resolve from showing up as an extension error of the application.
        InternalCallBegin();
        bool resolved = FileResolveHostPath(native, path, K7Q_FILE_MODE_READ, sizeof(native), K7Q_DEVICE_EXT);
        InternalCallEnd();
        if (resolved) handle = host::LibraryOpen(native);
    }
    SetLibraryError();
    return handle;
}

int k7qEdkLibraryClose(void* handle) {
    bool ok = host::LibraryClose(handle);
    SetLibraryError();
    return ok ? 0 : 1;
}

void* k7qEdkLibraryGetSymbol(void* handle, const char* name) {
    void* address = host::LibrarySymbol(handle, name);
    SetLibraryError();
    return address;
}

// Reading doesn't clear the text. The pointer leads to the calling thread's buffer, which its next
// library call overwrites.
const char* k7qEdkLibraryError() { return t_libraryError[0] ? t_libraryError : nullptr; }

}  // namespace k7q
