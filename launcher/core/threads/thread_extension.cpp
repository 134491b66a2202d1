#include "launcher/core/threads/thread_extension.h"

#include "api/k7q_thread.h"
#include "launcher/core/config/config.h"
#include "launcher/core/threads/locks.h"
#include "launcher/core/threads/semaphores.h"
#include "launcher/core/threads/system_lock.h"
#include "launcher/core/threads/threads.h"

namespace k7q {
namespace {

constexpr uint32_t kLockFree = 0x40;  // the entry runs without the global system lock

template <typename Fn>
const void* Entry(Fn fn) {
    return reinterpret_cast<const void*>(fn);
}

// Each entry checked against its signature in api/k7q_thread.h.
const void* const kTable[K7Q_THREAD_SLOT_COUNT] = {
    Entry<K7qThreadGetErrorStringFn>(&k7qThreadGetErrorString),
    Entry<K7qThreadGetErrorFn>(&k7qThreadGetError),
    Entry<K7qThreadGetCountFn>(&k7qThreadGetCount),
    Entry<K7qThreadCreateFn>(&k7qThreadCreate),
    Entry<K7qThreadGetCurrentFn>(&k7qThreadGetCurrent),
    Entry<K7qThreadExitFn>(&k7qThreadExit),
    Entry<K7qThreadDetachFn>(&k7qThreadDetach),
    Entry<K7qThreadJoinFn>(&k7qThreadJoin),
    Entry<K7qThreadCancelFn>(&k7qThreadCancel),
    Entry<K7qThreadLockCreateFn>(&k7qThreadLockCreate),
    Entry<K7qThreadLockCreateFn>(&k7qThreadLockCreateRecursive),
    Entry<K7qThreadLockDestroyFn>(&k7qThreadLockDestroy),
    Entry<K7qThreadLockAcquireFn>(&k7qThreadLockAcquire),
    Entry<K7qThreadLockReleaseFn>(&k7qThreadLockRelease),
    Entry<K7qThreadSemCreateFn>(&k7qThreadSemCreate),
    Entry<K7qThreadSemDestroyFn>(&k7qThreadSemDestroy),
    Entry<K7qThreadSemWaitFn>(&k7qThreadSemWait),
    Entry<K7qThreadSemPostFn>(&k7qThreadSemPost),
    Entry<K7qThreadSemGetValueFn>(&k7qThreadSemGetValue),
    Entry<K7qThreadEnqueueCallbackFn>(&k7qThreadEnqueueCallback),
};

// Lock-free: the thread count, the current id, lock acquire and release, semaphore wait,
// post and value, so that a thread blocked in one of them holds up nobody's system calls.
constexpr uint32_t kFlags[K7Q_THREAD_SLOT_COUNT] = {
    0, 0, kLockFree, 0, kLockFree, 0, 0, 0, 0, 0,
    0, 0, kLockFree, kLockFree, 0, 0, kLockFree, kLockFree, kLockFree, 0,
};

}  // namespace

const void* const* ThreadExtensionTable(size_t* slots) {
    if (slots) *slots = K7Q_THREAD_SLOT_COUNT;
    return kTable;
}

const uint32_t* ThreadExtensionFlags() { return kFlags; }

int ThreadExtensionInit() {
    if (SystemLockThunksOff() || !ThreadsAvailable()) return 1;
    return 0;
}

}  // namespace k7q
