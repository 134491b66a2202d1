/*
 * Gives applications numbered locks, each a slot in a fixed table backed by a reference-counted
 * host mutex. The plain lock g_table guards the slots and is held briefly, not during a wait.
 * Acquire and release go through Lookup, which takes an extra reference so that the mutex outlives
 * a destroy in another thread. Who holds a lock is decided by the mutex itself, while the record
 * adds the recursion count and the held flag.
 */
#include "launcher/core/locks.h"

#include <atomic>
#include <new>

#include "launcher/core/errors.h"
#include "launcher/core/threads.h"
#include "launcher/host/host_thread.h"

namespace k7q {
namespace {

// The owner is a note of the application thread and may be null for a thread without a record. The
// count changes only in the hands of the thread that holds the mutex.
struct ThreadLockRecord {
    host::Mutex* mutex;
    std::atomic<AppThreadRecord*> owner;
    std::atomic<bool> held;  // the application-level hold (any OS thread)
    bool recursive;
    int32_t count;
};

host::PlainLock g_table;
ThreadLockRecord g_locks[K7Q_THREAD_LOCK_MAX];
bool g_inUse[K7Q_THREAD_LOCK_MAX];
// Where the next search for a free slot begins.
int32_t g_rotate = 0;

void DescriptorError(int32_t id) {
    ErrorSetDetail("Invalid k7qThreadLock descriptor %#lx", static_cast<unsigned long>(id));
    ErrorSet(kThreadErrorDevice, K7Q_THREAD_ERR_PARAM, 2);
}

// The record of a valid id with a reference on its mutex, or null (error recorded).
ThreadLockRecord* Lookup(int32_t id, host::Mutex** mutex) {
    const int32_t slot = id - K7Q_THREAD_LOCK_ID_FIRST;
    if (slot >= 0 && slot < K7Q_THREAD_LOCK_MAX) {
        host::PlainGuard guard(g_table);
        if (g_inUse[slot]) {
            *mutex = g_locks[slot].mutex;
            (*mutex)->Retain();
            // The pointer leads into the static table, so it stays readable after a destroy but
            // may by then describe another lock. The caller must release the mutex reference.
            return &g_locks[slot];
        }
    }
    DescriptorError(id);
    return nullptr;
}

// The caller holds g_table. This gives up the table's own reference; a waiting thread still has
// the one from Lookup.
void ClearSlotLocked(int32_t slot) {
    ThreadLockRecord& r = g_locks[slot];
    if (r.mutex) ThreadMutexDestroy(r.mutex);
    r.mutex = nullptr;
    r.owner = nullptr;
    r.held = false;
    r.recursive = false;
    r.count = 0;
    g_inUse[slot] = false;
}

// Returns 0 when there is no memory or no free slot. The mutex is made before g_table is taken, to
// keep the allocation outside the lock.
int32_t Create(bool recursive) {
    host::Mutex* mutex = ThreadMutexCreate();
    if (!mutex) return 0;
    host::PlainGuard guard(g_table);
    for (int32_t i = 0; i < K7Q_THREAD_LOCK_MAX; ++i) {
        const int32_t slot = (g_rotate + i) % K7Q_THREAD_LOCK_MAX;
        if (g_inUse[slot]) continue;
        // Moving the start on delays the reuse of ids: after slot 0 is created and destroyed, the
        // next search begins at slot 1, so the old id stays invalid for longer.
        g_rotate = (g_rotate + 1) % K7Q_THREAD_LOCK_MAX;
        g_inUse[slot] = true;
        ThreadLockRecord& r = g_locks[slot];
        r.mutex = mutex;
        r.owner = nullptr;
        r.held = false;
        r.recursive = recursive;
        r.count = 0;
        return K7Q_THREAD_LOCK_ID_FIRST + slot;
    }
    ThreadMutexDestroy(mutex);
    return 0;
}

}  // namespace

host::Mutex* ThreadMutexCreate() { return new (std::nothrow) host::Mutex(); }

void ThreadMutexDestroy(host::Mutex* mutex) {
    if (!mutex) return;
    mutex->Close();
    mutex->Release();
}

// Returns 0 only when the mutex was taken. A timeout records an error just for threads that have
// an application record.
int ThreadMutexLock(host::Mutex* mutex, int32_t timeoutMs) {
    if (!mutex) return 1;
    const host::WaitResult r = mutex->Lock(timeoutMs);
    if (r == host::WaitResult::kTaken) return 0;
    if (r == host::WaitResult::kTimedOut && AppThreadCurrent()) {
        ErrorSetDetail("K7Q_THREAD_ERR_TIMEOUT");
        ErrorSet(kThreadErrorDevice, K7Q_THREAD_ERR_TIMEOUT, 0);
    }
    return 1;
}

int ThreadMutexUnlock(host::Mutex* mutex) { return mutex && mutex->Unlock() ? 0 : 1; }

int32_t k7qThreadLockCreate() { return Create(false); }
int32_t k7qThreadLockCreateRecursive() { return Create(true); }

int32_t k7qThreadLockDestroy(int32_t id) {
    const int32_t slot = id - K7Q_THREAD_LOCK_ID_FIRST;
    // The check and the clearing share one guard, so two threads destroying the same id cannot
    // both clear the slot.
    host::PlainGuard guard(g_table);
    if (slot < 0 || slot >= K7Q_THREAD_LOCK_MAX || !g_inUse[slot]) {
        DescriptorError(id);
        return 1;
    }
    ClearSlotLocked(slot);
    return 0;
}

int32_t k7qThreadLockAcquire(int32_t id, int32_t timeoutMs) {
    host::Mutex* mutex = nullptr;
    ThreadLockRecord* r = Lookup(id, &mutex);
    if (!r) return 1;
    int32_t result = 1;
    // An application thread is one OS thread, so the OS owner decides who holds it; that
    // also covers threads without an application record.
    if (r->held && mutex->OwnedByCaller()) {
        if (r->recursive) {
            ++r->count;
            result = 0;
        } else {
            // A lock that is not recursive fails at once here; waiting would block the thread on
            // itself.
            ErrorSetDetail("Attempt to acquire a lock already owned by the current thread");
            ErrorSet(kThreadErrorDevice, K7Q_THREAD_ERR_OWNER, 1);
        }
    } else {
        ThreadSetSuspended();
        const int rc = ThreadMutexLock(mutex, timeoutMs);
        ThreadSetResumed();
        // Taken only after the wait: the holder needs g_table in Lookup to release, so waiting
        // with it held would block both threads.
        host::PlainGuard guard(g_table);
        // The reference from Lookup keeps the old mutex allocated, so a new lock in this slot has
        // a different address and the comparison is reliable.
        if (r->mutex != mutex) {
            // Destroyed while waiting.
            if (rc == 0) ThreadMutexUnlock(mutex);
            DescriptorError(id);
        } else if (rc == 0) {
            r->owner = AppThreadCurrent();
            r->count = 1;
            r->held = true;
            result = 0;
        }
    }
    mutex->Release();
    return result;
}

int32_t k7qThreadLockRelease(int32_t id) {
    host::Mutex* mutex = nullptr;
    ThreadLockRecord* r = Lookup(id, &mutex);
    if (!r) return 1;
    int32_t result = 1;
    if (!r->held) {
        ErrorSetDetail("Attempt to release a lock handle (%p) which is not currently locked",
                       static_cast<void*>(r));
        ErrorSet(kThreadErrorDevice, K7Q_THREAD_ERR_OWNER, 1);
    } else if (!mutex->OwnedByCaller()) {
        ErrorSetDetail("Attempt to release a lock handle (%p) not owned by the current thread",
                       static_cast<void*>(r));
        ErrorSet(kThreadErrorDevice, K7Q_THREAD_ERR_OWNER, 1);
    } else if (r->recursive && r->count > 1) {
        // An inner release, such as from 3 to 2, leaves the mutex locked.
        --r->count;
        result = 0;
    } else {
        // The record is emptied before the unlock, since another thread may take the mutex right
        // after it and its fresh values would be wiped.
        AppThreadRecord* owner = r->owner.exchange(nullptr);
        const int32_t count = r->count;
        r->count = 0;
        r->held = false;
        if (ThreadMutexUnlock(mutex) == 0) {
            result = 0;
        } else {
            // The unlock failed, so the record is put back as it was.
            r->owner = owner;
            r->count = count;
            r->held = true;
        }
    }
    mutex->Release();
    return result;
}

void LockTableStart() {
    host::PlainGuard guard(g_table);
    g_rotate = 0;
}

// Destroys the locks still in use, held or not, so that the next start finds an empty table.
void LockTableStop() {
    host::PlainGuard guard(g_table);
    for (int32_t i = 0; i < K7Q_THREAD_LOCK_MAX; ++i)
        if (g_inUse[i]) ClearSlotLocked(i);
    g_rotate = 0;
}

}  // namespace k7q
