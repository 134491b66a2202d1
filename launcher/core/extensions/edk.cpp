/*
 * Gives extension code its entry points into the launcher. Most functions forward at once and only
 * turn int flags into bool or reorder arguments. Those with logic of their own pick the
 * application thread that a callback belongs to, format an error detail, or put the calling thread
 * to sleep without holding up a pause. The application's version is stored by EdkSetAppVersion and
 * read back through two atomics.
 */
#include "launcher/core/extensions/edk.h"

#include <atomic>

#include "launcher/core/errors/errors.h"
#include "launcher/core/loader/loader.h"
#include "launcher/core/memory/heap.h"
#include "launcher/core/text/lib.h"
#include "launcher/core/threads/system_lock.h"
#include "launcher/core/threads/thread_record.h"
#include "launcher/core/threads/threads.h"
#include "launcher/core/timers/timers.h"

namespace k7q {
namespace {

std::atomic<int32_t> g_appVersionMajor{0};
std::atomic<int32_t> g_appVersionMinor{0};

// On the UI thread serving a call, registrations (and their removal) belong to the thread that
// made it.
AppThreadRecord* RegisteringThread() {
    AppThreadRecord* thread = AppThreadCurrent();
    return thread ? thread : OsCallCaller();
}

}  // namespace

int k7qEdkRegister(const char* name, const void* functions, uint32_t byteSize, const uint32_t* flags,
                   ExtensionInitFn init, ExtensionTerminateFn terminate, uint32_t globalsSize) {
    return ExtensionRegister(name, functions, byteSize, flags, init, terminate, globalsSize);
}

void k7qEdkErrorSet(int32_t device, int32_t code, int32_t priority) { ErrorSet(device, code, priority); }

void k7qEdkErrorSetStringV(const char* format, va_list args) {
    if (!format) {
        ErrorSetDetail(nullptr);
        return;
    }
    // Formatted here because ErrorSetDetail takes variadic arguments, not a va_list. The finished
    // text goes through "%s", so that a percent sign in it is not parsed a second time.
    char text[kErrorTextSize];
    LibVsnprintf(text, sizeof(text), format, args);
    ErrorSetDetail("%s", text);
}

void k7qEdkErrorSetString(const char* format, ...) {
    va_list args;
    va_start(args, format);
    k7qEdkErrorSetStringV(format, args);
    va_end(args);
}

int32_t k7qEdkErrorGet(int32_t device) { return ErrorTake(device); }
const char* k7qEdkErrorGetString(int32_t device) { return ErrorGetText(device); }

int k7qEdkIsInitialised(uint32_t hash) { return ExtensionIsInitialised(hash) ? 1 : 0; }
void* k7qEdkGlobalsGet(uint32_t hash) { return ExtensionGlobals(hash); }

// The sense is turned round: quiet 0 passes true, which asks for the out-of-memory report.
void* k7qEdkMallocOS(size_t size, int quiet) { return OsMallocChecked(size, quiet == 0); }
void* k7qEdkReallocOS(void* block, size_t size, int quiet) { return OsReallocChecked(block, size, quiet == 0); }
void k7qEdkFreeOS(void* block) { OsFree(block); }

int k7qEdkCallbacksEnqueue(int32_t device, int32_t id, const void* data, uint32_t size, uintptr_t instance,
                           int oneShot, CallbackCompletion completion, void* completionData) {
    return CallbackEnqueueData(device, id, data, size, instance, oneShot != 0, completion, completionData);
}

// The same as k7qEdkCallbacksRegisterSpecific with instance 0. Both take maximumId before id,
// whereas CallbackRegister takes it after; as both are int32_t, the compiler won't notice a swap.
int k7qEdkCallbacksRegister(int32_t device, int32_t maximumId, int32_t id, const void* function,
                            void* userData, int single) {
    return CallbackRegister(function, device, id, maximumId, userData, single != 0, 0, false,
                            RegisteringThread());
}

int k7qEdkCallbacksRegisterSpecific(int32_t device, int32_t maximumId, int32_t id, const void* function,
                                    void* userData, int single, uintptr_t instance) {
    return CallbackRegister(function, device, id, maximumId, userData, single != 0, instance, false,
                            RegisteringThread());
}

int k7qEdkCallbacksRegisterInternal(int32_t device, int32_t maximumId, int32_t id, const void* function,
                                    void* userData, int single) {
    // The null owner and the true flag set this apart from the other two registrations.
    // RegisteringThread is not asked, so the calling thread makes no difference.
    return CallbackRegister(function, device, id, maximumId, userData, single != 0, 0, true, nullptr);
}

int k7qEdkCallbacksUnRegister(int32_t device, int32_t maximumId, int32_t id, const void* function,
                              uintptr_t instance) {
    return CallbackUnregisterFor(RegisteringThread(), device, maximumId, id, function, instance);
}

int k7qEdkCallbacksUnRegisterDevice(int32_t device, uintptr_t instance) {
    // Id -1 takes every id of the device; no upper bound applies.
    return CallbackUnregisterFor(RegisteringThread(), device, INT32_MAX, -1, nullptr, instance);
}

int k7qEdkCallbacksIsRegistered(int32_t device, int32_t id, uintptr_t instance) {
    return CallbackIsRegistered(device, id, instance, nullptr) ? 1 : 0;
}

uintptr_t k7qEdkThreadRunOnOSV(OsCallFunction function, int count, va_list args) {
    return ThreadRunOnOSV(function, false, count, args);
}

uintptr_t k7qEdkThreadRunOnOSAsyncV(OsCallFunction function, int count, va_list args) {
    return ThreadRunOnOSV(function, true, count, args);
}

uintptr_t k7qEdkThreadRunOnOS(OsCallFunction function, int count, ...) {
    va_list args;
    va_start(args, count);
    uintptr_t result = ThreadRunOnOSV(function, false, count, args);
    va_end(args);
    return result;
}

void k7qEdkThreadSetSuspended() { ThreadSetSuspended(); }
void k7qEdkThreadSetResumed() { ThreadSetResumed(); }

int k7qEdkThreadSleep(int32_t ms) {
    ThreadRecord* record = ThreadRecordGet();
    if (!AppThreadCurrent() || !record || !record->semaphore) return 1;
    // The system lock is given up for the wait, so that other threads can take it meanwhile, and
    // is taken back only if the caller held it on entry.
    const bool held = SystemLockHeldByCaller();
    if (held) SystemLockRelease();
    // Suspended, the thread counts as stopped for a pause; coming back it parks until resumed.
    ThreadSetSuspended();
    // The end is fixed once, so a wake-up doesn't lengthen the sleep: woken after 30 of 100 ms,
    // the loop waits for the remaining 70. A negative ms counts as 0 and skips the wait, but the
    // thread still passes through suspend and resume.
    const int64_t end = PerfCounterMs() + (ms > 0 ? ms : 0);
    for (int64_t now = PerfCounterMs(); now < end; now = PerfCounterMs()) {
        // A post is a wake-up meant for the next yield: keep it for that yield.
        if (ThreadRecordWait(record, static_cast<int32_t>(end - now)) == 0) record->wake = true;
    }
    // Must come before the lock is taken back: the thread may park here until a pause ends, and
    // parked with the lock it would block the threads that need it.
    ThreadSetResumed();
    if (held) SystemLockAcquire();
    return 0;
}

void EdkSetAppVersion(int32_t major, int32_t minor) {
    // Relaxed order is enough to read each number whole, but it neither ties the two together nor
    // publishes other data.
    g_appVersionMajor.store(major, std::memory_order_relaxed);
    g_appVersionMinor.store(minor, std::memory_order_relaxed);
}

int32_t k7qEdkGetAppVersionMajor() { return g_appVersionMajor.load(std::memory_order_relaxed); }
int32_t k7qEdkGetAppVersionMinor() { return g_appVersionMinor.load(std::memory_order_relaxed); }

// No GL window and no full-screen request yet.
void* k7qEdkGetGLHwnd() {
    const LoaderSurfaceHooks& hooks = LoaderSurfaceHooksGet();
    // A hook that isn't installed means no window, so callers must expect null.
    return hooks.glWindow ? hooks.glWindow() : nullptr;
}
int k7qEdkWindowCheckSetFullScreen() {
    const LoaderSurfaceHooks& hooks = LoaderSurfaceHooksGet();
    return hooks.checkFullScreen ? hooks.checkFullScreen() : 0;
}

}  // namespace k7q
