// The `k7qThread` extension: application threads, locks and semaphores with small integer
// ids, shared by the launcher (which provides it) and the game module (which calls it).
#pragma once

#include <cstddef>
#include <cstdint>

// Id ranges: thread ids 4000 + slot, lock ids 5000 + slot, semaphore ids 6000 + slot.
constexpr int32_t K7Q_THREAD_ID_FIRST = 4000;
constexpr int32_t K7Q_THREAD_MAX = 128;
constexpr int32_t K7Q_THREAD_LOCK_ID_FIRST = 5000;
constexpr int32_t K7Q_THREAD_LOCK_MAX = 4096;
constexpr int32_t K7Q_THREAD_SEM_ID_FIRST = 6000;
constexpr int32_t K7Q_THREAD_SEM_MAX = 4096;
constexpr int32_t K7Q_THREAD_SEM_COUNT_MAX = 2147483647;

// Error codes of the extension's own error slot.
enum K7qThreadErrorCode : int32_t {
    K7Q_THREAD_ERR_NONE = 0,
    K7Q_THREAD_ERR_PARAM = 1,       // bad argument or id
    K7Q_THREAD_ERR_CANCELLED = 3,   // thread already cancelled
    K7Q_THREAD_ERR_JOIN = 9,        // join failed
    K7Q_THREAD_ERR_TIMEOUT = 1000,  // lock wait timed out
    K7Q_THREAD_ERR_OWNER = 1001,    // lock ownership violated
};

// Thread function: its result is the thread's exit value.
using K7qThreadFunc = int32_t (*)(void* argument);
// Run on the application's stack when the thread finishes; receives the thread's argument.
using K7qThreadFinishFunc = void (*)(void* argument);
// A callback queued to a thread with k7qThreadEnqueueCallback: (argument, user data null).
using K7qThreadCallbackFunc = void (*)(void* argument, void* userData);

// Slots of the extension's function table.
enum K7qThreadSlot : int32_t {
    K7Q_THREAD_SLOT_GET_ERROR_STRING = 0,
    K7Q_THREAD_SLOT_GET_ERROR = 1,
    K7Q_THREAD_SLOT_GET_COUNT = 2,
    K7Q_THREAD_SLOT_CREATE = 3,
    K7Q_THREAD_SLOT_GET_CURRENT = 4,
    K7Q_THREAD_SLOT_EXIT = 5,
    K7Q_THREAD_SLOT_DETACH = 6,
    K7Q_THREAD_SLOT_JOIN = 7,
    K7Q_THREAD_SLOT_CANCEL = 8,
    K7Q_THREAD_SLOT_LOCK_CREATE = 9,
    K7Q_THREAD_SLOT_LOCK_CREATE_RECURSIVE = 10,
    K7Q_THREAD_SLOT_LOCK_DESTROY = 11,
    K7Q_THREAD_SLOT_LOCK_ACQUIRE = 12,
    K7Q_THREAD_SLOT_LOCK_RELEASE = 13,
    K7Q_THREAD_SLOT_SEM_CREATE = 14,
    K7Q_THREAD_SLOT_SEM_DESTROY = 15,
    K7Q_THREAD_SLOT_SEM_WAIT = 16,
    K7Q_THREAD_SLOT_SEM_POST = 17,
    K7Q_THREAD_SLOT_SEM_GET_VALUE = 18,
    K7Q_THREAD_SLOT_ENQUEUE_CALLBACK = 19,
    K7Q_THREAD_SLOT_COUNT = 20,
};

// Signatures of the table's entries.
using K7qThreadGetErrorStringFn = const char* (*)();
using K7qThreadGetErrorFn = int32_t (*)();
using K7qThreadGetCountFn = int32_t (*)();
using K7qThreadCreateFn = int32_t (*)(K7qThreadFunc function, void* argument,
                                      K7qThreadFinishFunc finish, int32_t stackSize,
                                      int32_t stackOption);
using K7qThreadGetCurrentFn = int32_t (*)();
using K7qThreadExitFn = void (*)(int32_t exitValue);
using K7qThreadDetachFn = int32_t (*)(int32_t thread);
using K7qThreadJoinFn = int32_t (*)(int32_t thread, int32_t* exitValue);
using K7qThreadCancelFn = int32_t (*)(int32_t thread);
using K7qThreadLockCreateFn = int32_t (*)();
using K7qThreadLockDestroyFn = int32_t (*)(int32_t lock);
using K7qThreadLockAcquireFn = int32_t (*)(int32_t lock, int32_t timeoutMs);
using K7qThreadLockReleaseFn = int32_t (*)(int32_t lock);
using K7qThreadSemCreateFn = int32_t (*)(int32_t initialCount);
using K7qThreadSemDestroyFn = int32_t (*)(int32_t sem);
using K7qThreadSemWaitFn = int32_t (*)(int32_t sem, int32_t timeoutMs);
using K7qThreadSemPostFn = int32_t (*)(int32_t sem);
using K7qThreadSemGetValueFn = int32_t (*)(int32_t sem, int32_t* value);
using K7qThreadEnqueueCallbackFn = int32_t (*)(int32_t thread, K7qThreadCallbackFunc function,
                                               void* argument);
