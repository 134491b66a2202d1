#include "launcher/core/threads/locks.h"

#include <atomic>
#include <new>

#include "launcher/core/errors/errors.h"
#include "launcher/core/threads/threads.h"
#include "launcher/host/host_thread.h"

namespace k7q {
namespace {

// Lock objects are made on a slot's first use and kept until the table stops, so that an id
// looked up without the table lock never leads to freed memory, even when another thread
// destroys the lock meanwhile.
// The mutex is the whole hold: its owner is the holding OS thread and its depth the
// recursion count, so that an uncontended acquire or release is the mutex's one atomic
// operation and a few plain reads of this record.
struct ThreadLockRecord {
    host::Mutex mutex;
    std::atomic<bool> inUse{false};
    std::atomic<uint32_t> generation{0};  // changes at every create and destroy
    bool recursive = false;
};

host::PlainLock g_table;  // guards create, destroy and stop
std::atomic<ThreadLockRecord*> g_locks[K7Q_THREAD_LOCK_MAX];
int32_t g_rotate = 0;

// Error paths stay out of line, so that the lookups around them inline.
[[gnu::cold, gnu::noinline]] void DescriptorError(int32_t id) {
    ErrorSetDetail("Invalid k7qThreadLock descriptor %#lx", static_cast<unsigned long>(id));
    ErrorSet(kThreadErrorDevice, K7Q_THREAD_ERR_PARAM, 2);
}

[[gnu::cold, gnu::noinline]] void TimeoutError() {
    if (!AppThreadCurrent()) return;
    ErrorSetDetail("K7Q_THREAD_ERR_TIMEOUT");
    ErrorSet(kThreadErrorDevice, K7Q_THREAD_ERR_TIMEOUT, 0);
}

inline ThreadLockRecord* Lookup(int32_t id) {
    const int32_t slot = id - K7Q_THREAD_LOCK_ID_FIRST;
    if (slot >= 0 && slot < K7Q_THREAD_LOCK_MAX) {
        ThreadLockRecord* r = g_locks[slot].load(std::memory_order_acquire);
        if (r && r->inUse.load(std::memory_order_acquire)) return r;
    }
    DescriptorError(id);
    return nullptr;
}

int32_t Create(bool recursive) {
    host::PlainGuard guard(g_table);
    for (int32_t i = 0; i < K7Q_THREAD_LOCK_MAX; ++i) {
        const int32_t slot = (g_rotate + i) % K7Q_THREAD_LOCK_MAX;
        ThreadLockRecord* r = g_locks[slot].load(std::memory_order_relaxed);
        if (r && r->inUse) continue;
        if (!r) {
            r = new (std::nothrow) ThreadLockRecord();
            if (!r) return 0;
            g_locks[slot].store(r, std::memory_order_release);
        } else {
            r->mutex.Reopen();
        }
        g_rotate = (g_rotate + 1) % K7Q_THREAD_LOCK_MAX;
        r->recursive = recursive;
        r->generation.fetch_add(1);
        r->inUse.store(true, std::memory_order_release);
        return K7Q_THREAD_LOCK_ID_FIRST + slot;
    }
    return 0;
}

// The caller holds the mutex: the hold stands, unless the lock was destroyed meanwhile.
int32_t TakeHold(ThreadLockRecord* r, uint32_t generation, int32_t id) {
    if (r->generation.load(std::memory_order_relaxed) != generation) {
        r->mutex.Unlock();
        DescriptorError(id);
        return 1;
    }
    return 0;
}

}  // namespace

host::Mutex* ThreadMutexCreate() { return new (std::nothrow) host::Mutex(); }

void ThreadMutexDestroy(host::Mutex* mutex) {
    if (!mutex) return;
    mutex->Close();
    delete mutex;
}

int ThreadMutexLock(host::Mutex* mutex, int32_t timeoutMs) {
    if (!mutex) return 1;
    const host::WaitResult r = mutex->Lock(timeoutMs);
    if (r == host::WaitResult::kTaken) return 0;
    if (r == host::WaitResult::kTimedOut) TimeoutError();
    return 1;
}

int ThreadMutexUnlock(host::Mutex* mutex) { return mutex && mutex->Unlock() ? 0 : 1; }

int32_t k7qThreadLockCreate() { return Create(false); }
int32_t k7qThreadLockCreateRecursive() { return Create(true); }

int32_t k7qThreadLockDestroy(int32_t id) {
    const int32_t slot = id - K7Q_THREAD_LOCK_ID_FIRST;
    host::PlainGuard guard(g_table);
    ThreadLockRecord* r =
        slot >= 0 && slot < K7Q_THREAD_LOCK_MAX ? g_locks[slot].load() : nullptr;
    if (!r || !r->inUse) {
        DescriptorError(id);
        return 1;
    }
    r->inUse = false;
    r->generation.fetch_add(1);
    r->mutex.Close();  // waiters give up
    return 0;
}

int32_t k7qThreadLockAcquire(int32_t id, int32_t timeoutMs) {
    ThreadLockRecord* r = Lookup(id);
    if (!r) return 1;
    const uint32_t generation = r->generation.load(std::memory_order_relaxed);
    // An application thread is one OS thread, so the OS owner decides who holds it; that
    // also covers threads without an application record.
    if (r->mutex.OwnedByCaller()) {
        if (r->recursive) return r->mutex.TryLock() == host::WaitResult::kTaken ? 0 : 1;
        ErrorSetDetail("Attempt to acquire a lock already owned by the current thread");
        ErrorSet(kThreadErrorDevice, K7Q_THREAD_ERR_OWNER, 1);
        return 1;
    }
    // A free lock is taken at once; only a wait is a blocking OS wait.
    if (!ThreadsStopPending()) {
        const host::WaitResult r0 = r->mutex.TryLock();
        if (r0 == host::WaitResult::kTaken) return TakeHold(r, generation, id);
        if (r0 == host::WaitResult::kClosed) {
            DescriptorError(id);
            return 1;
        }
        if (timeoutMs == 0) {
            TimeoutError();
            return 1;
        }
    }
    ThreadSetSuspended();
    const host::WaitResult rc = r->mutex.Lock(timeoutMs);
    ThreadSetResumed();
    if (rc == host::WaitResult::kTaken) return TakeHold(r, generation, id);
    if (rc == host::WaitResult::kClosed || r->generation.load() != generation)
        DescriptorError(id);  // destroyed while waiting
    else
        TimeoutError();
    return 1;
}

int32_t k7qThreadLockRelease(int32_t id) {
    ThreadLockRecord* r = Lookup(id);
    if (!r) return 1;
    if (!r->mutex.Held()) {
        ErrorSetDetail("Attempt to release a lock handle (%p) which is not currently locked",
                       static_cast<void*>(r));
        ErrorSet(kThreadErrorDevice, K7Q_THREAD_ERR_OWNER, 1);
        return 1;
    }
    if (!r->mutex.Unlock()) {
        ErrorSetDetail("Attempt to release a lock handle (%p) not owned by the current thread",
                       static_cast<void*>(r));
        ErrorSet(kThreadErrorDevice, K7Q_THREAD_ERR_OWNER, 1);
        return 1;
    }
    return 0;
}

void LockTableStart() {
    host::PlainGuard guard(g_table);
    g_rotate = 0;
}

void LockTableStop() {
    host::PlainGuard guard(g_table);
    for (auto& slot : g_locks) {
        ThreadLockRecord* r = slot.exchange(nullptr);
        if (!r) continue;
        r->mutex.Close();
        delete r;
    }
    g_rotate = 0;
}

}  // namespace k7q
