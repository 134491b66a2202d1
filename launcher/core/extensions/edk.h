// The extension kit: the functions with which extension code uses the launcher's errors,
// callbacks, OS memory, threads, libraries and window. Device ids are the launcher's device
// numbers or an extension's folded name hash.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>

#include "launcher/core/callbacks/callbacks.h"
#include "launcher/core/extensions/extensions.h"
#include "launcher/core/threads/os_thread_call.h"

namespace k7q {

int k7qEdkRegister(const char* name, const void* functions, uint32_t byteSize, const uint32_t* flags,
                   ExtensionInitFn init, ExtensionTerminateFn terminate, uint32_t globalsSize);

void k7qEdkErrorSet(int32_t device, int32_t code, int32_t priority);
// The detail of the next error on this thread, at most 127 characters.
void k7qEdkErrorSetStringV(const char* format, va_list args);
void k7qEdkErrorSetString(const char* format, ...);
int32_t k7qEdkErrorGet(int32_t device);
const char* k7qEdkErrorGetString(int32_t device);

int k7qEdkIsInitialised(uint32_t hash);
void* k7qEdkGlobalsGet(uint32_t hash);

// quiet: no out-of-memory report.
void* k7qEdkMallocOS(size_t size, int quiet);
void* k7qEdkReallocOS(void* block, size_t size, int quiet);
void k7qEdkFreeOS(void* block);

int k7qEdkCallbacksEnqueue(int32_t device, int32_t id, const void* data, uint32_t size, uintptr_t instance,
                           int oneShot, CallbackCompletion completion, void* completionData);
// For the calling application thread, or, on the UI thread while it serves a call, for the
// application thread that made the call.
int k7qEdkCallbacksRegister(int32_t device, int32_t maximumId, int32_t id, const void* function,
                            void* userData, int single);
int k7qEdkCallbacksRegisterSpecific(int32_t device, int32_t maximumId, int32_t id, const void* function,
                                    void* userData, int single, uintptr_t instance);
// Belongs to no thread.
int k7qEdkCallbacksRegisterInternal(int32_t device, int32_t maximumId, int32_t id, const void* function,
                                    void* userData, int single);
int k7qEdkCallbacksUnRegister(int32_t device, int32_t maximumId, int32_t id, const void* function,
                              uintptr_t instance);
int k7qEdkCallbacksUnRegisterDevice(int32_t device, uintptr_t instance);
int k7qEdkCallbacksIsRegistered(int32_t device, int32_t id, uintptr_t instance);

// Pass every variadic argument as uintptr_t.
uintptr_t k7qEdkThreadRunOnOSV(OsCallFunction function, int count, va_list args);
uintptr_t k7qEdkThreadRunOnOSAsyncV(OsCallFunction function, int count, va_list args);
uintptr_t k7qEdkThreadRunOnOS(OsCallFunction function, int count, ...);
void k7qEdkThreadSetSuspended();
void k7qEdkThreadSetResumed();
// 0 after ms on an application thread (no callbacks delivered); 1 at once on any other.
int k7qEdkThreadSleep(int32_t ms);

// The running module's version, set by the loader.
void EdkSetAppVersion(int32_t major, int32_t minor);
int32_t k7qEdkGetAppVersionMajor();
int32_t k7qEdkGetAppVersionMinor();

// GL window and the window extension's full-screen request: the answers of a launcher
// without GL and without the window extension (the main window's entries are in
// launcher/graphics/surface/surface.h).
void* k7qEdkGetGLHwnd();
int k7qEdkWindowCheckSetFullScreen();

}  // namespace k7q
