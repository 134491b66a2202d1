// The extension registry: named function tables handed out by the folded hash of the name,
// the launcher's built-in extensions and the extension modules of the "extensions" folder.
// Calls the callbacks, threads, memory, files and error areas for the kit, and launcher/host's library loading.
#pragma once

#include <cstddef>
#include <cstdint>

#include "launcher/core/errors/errors.h"

namespace k7q {

constexpr int kExtensionMax = 64;
constexpr uint32_t kExtensionFlagPassedOn = 0x10;
constexpr uint32_t kExtensionFlagLockFree = 0x40;

using ExtensionInitFn = int (*)();  // 1 for failure
using ExtensionTerminateFn = void (*)();

// Tables count one pointer per function; flags one 32-bit word per function.
int ExtensionRegister(const char* name, const void* functions, uint32_t byteSize, const uint32_t* flags,
                      ExtensionInitFn init, ExtensionTerminateFn terminate, uint32_t globalsSize);
int ExtensionLookup(const char* name, uint32_t hash, void* target, uint32_t size);

// Also exported by the launcher file, under its plain C name.
extern "C" int k7qExtGet(const char* name, void* target, uint32_t size);
int k7qExtGetHash(uint32_t hash, void* target, uint32_t size);
int32_t k7qExtGetError();
const char* k7qExtGetErrorString();

bool ExtensionIsInitialised(uint32_t hash);
void* ExtensionGlobals(uint32_t hash);
int ExtensionCount();

// Loads every library of the folder "extensions" beside the launcher.
void ExtensionDllsLoad();
// Tests load from their own folder; null returns to the launcher's folder.
void ExtensionsFolderOverride(const char* folder);

// The temporary system API table handed to each module's _ZuMain.
struct ExtensionApiTableHooks {
    void* (*build)();
    void (*release)(void* table);
};
void ExtensionsSetApiTableHooks(const ExtensionApiTableHooks& hooks);

// The registry's device: stop terminates initialised extensions, last first.
int ExtensionsDeviceStart();
void ExtensionsDeviceStop();

// The built-in extensions, in registration order; installed by the registry's first use.
struct BuiltinExtension {
    const char* name;
    const void* functions;
    uint32_t byteSize;
    const uint32_t* flags;
    ExtensionInitFn init;
    ExtensionTerminateFn terminate;
    uint32_t globalsSize;
};
// The list is filled by the launcher's wiring; rows with no table are skipped.
void ExtensionsSetBuiltins(const BuiltinExtension* list, int count);
// What the wiring's built-in tables hold beyond a stop (the debug heap) is released by this,
// run at the end of every stop of the registry.
void ExtensionsSetStopRelease(void (*release)());

// Library functions of the extension kit (also the built-in "k7qLibrary").
void* k7qEdkLibraryOpen(const char* path);
int k7qEdkLibraryClose(void* handle);
void* k7qEdkLibraryGetSymbol(void* handle, const char* name);
const char* k7qEdkLibraryError();

}  // namespace k7q
