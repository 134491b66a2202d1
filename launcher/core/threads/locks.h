// Locks of the k7qThread extension (ids 5000-9095, plain or recursive, timed) and the OS
// mutex primitives that the rest of the launcher uses.
#pragma once

#include <cstdint>

namespace k7q {

namespace host {
class Mutex;
}

// OS mutexes: re-entrant for the owning OS thread. Lock: 0 acquired, 1 not (0 tries once,
// negative waits without limit); a failure on an application thread records the time-out
// on the extension. Unlock: 0, or 1 when the caller does not own the mutex.
host::Mutex* ThreadMutexCreate();
void ThreadMutexDestroy(host::Mutex* mutex);
int ThreadMutexLock(host::Mutex* mutex, int32_t timeoutMs);
int ThreadMutexUnlock(host::Mutex* mutex);

int32_t k7qThreadLockCreate();
int32_t k7qThreadLockCreateRecursive();
int32_t k7qThreadLockDestroy(int32_t lock);
int32_t k7qThreadLockAcquire(int32_t lock, int32_t timeoutMs);
int32_t k7qThreadLockRelease(int32_t lock);

// Thread-core start and stop.
void LockTableStart();
void LockTableStop();  // destroys every lock still in the table

}  // namespace k7q
