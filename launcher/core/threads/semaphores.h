// Semaphores of the k7qThread extension (ids 6000-10095, maximum count 2147483647) and the
// OS semaphore primitives of the launcher.
#pragma once

#include <cstdint>

namespace k7q {

namespace host {
class Semaphore;
}

// OS semaphores. Wait: 0 signalled, 1 not (time-out, or the semaphore was closed).
host::Semaphore* ThreadSemCreate(int32_t initialCount);
void ThreadSemClose(host::Semaphore* sem);
int ThreadSemWait(host::Semaphore* sem, int32_t timeoutMs);
int ThreadSemPost(host::Semaphore* sem);
int32_t ThreadSemGetCount(host::Semaphore* sem);

int32_t k7qThreadSemCreate(int32_t initialCount);
int32_t k7qThreadSemDestroy(int32_t sem);
int32_t k7qThreadSemWait(int32_t sem, int32_t timeoutMs);
int32_t k7qThreadSemPost(int32_t sem);
int32_t k7qThreadSemGetValue(int32_t sem, int32_t* value);

// Posts count to a semaphore by id from any thread (the UI thread's 0x8401 message); 0 or 1.
int SemPostById(int32_t sem, int32_t count);
// The UI thread's wait on a semaphore by id while serving OS-thread calls: 0 taken, 1 not.
int ThreadSemWaitUi(int32_t sem, int32_t timeoutMs);

// Thread-core start and stop.
void SemTableStart();
void SemTableStop();  // destroys every semaphore still in the table

}  // namespace k7q
