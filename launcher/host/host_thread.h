// Threads, mutexes, semaphores and thread-local slots over POSIX threads. Timed waits use
// condition variables on the monotonic clock, so that a change of the wall clock never
// stretches or cuts a wait.
#pragma once

#include <pthread.h>

#include <atomic>
#include <climits>
#include <cstddef>
#include <cstdint>

namespace k7q::host {

// The kernel's id of the calling thread, asked of the kernel once per thread. Inline: every
// lock and unlock compares it.
[[gnu::tls_model("initial-exec")]] inline thread_local uint32_t t_osThreadId = 0;
uint32_t OsThreadIdFetch();
inline uint32_t OsThreadId() {
    const uint32_t id = t_osThreadId;
    return __builtin_expect(id != 0, 1) ? id : OsThreadIdFetch();
}

// A small internal lock for short critical sections (never held across a wait).
class PlainLock {
public:
    PlainLock() { pthread_mutex_init(&mutex_, nullptr); }
    ~PlainLock() { pthread_mutex_destroy(&mutex_); }
    PlainLock(const PlainLock&) = delete;
    PlainLock& operator=(const PlainLock&) = delete;
    void Lock() { pthread_mutex_lock(&mutex_); }
    void Unlock() { pthread_mutex_unlock(&mutex_); }

private:
    pthread_mutex_t mutex_;
};

class PlainGuard {
public:
    explicit PlainGuard(PlainLock& lock) : lock_(lock) { lock_.Lock(); }
    ~PlainGuard() { lock_.Unlock(); }
    PlainGuard(const PlainGuard&) = delete;
    PlainGuard& operator=(const PlainGuard&) = delete;

private:
    PlainLock& lock_;
};

// Shared by tables whose entries may be destroyed while another thread still waits on them:
// the table holds one reference, every waiter holds one while it waits, and the last
// reference frees the object.
class RefCounted {
public:
    void Retain() { refs_.fetch_add(1, std::memory_order_relaxed); }
    void Release() {
        if (refs_.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
    }

protected:
    RefCounted() = default;
    virtual ~RefCounted() = default;

private:
    std::atomic<int32_t> refs_{1};
};

// Waits: 0 tries once, a negative time-out waits without limit.
enum class WaitResult { kTaken, kTimedOut, kClosed };

// A mutex owned by one OS thread, re-entrant for its owner, with timed acquisition. The
// uncontended paths are one atomic operation, inline; waiters sleep on a condition variable.
class Mutex {
public:
    Mutex();
    ~Mutex();
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;
    WaitResult Lock(int32_t timeoutMs) {
        const WaitResult r = TryLock();
        return r == WaitResult::kTimedOut && timeoutMs != 0 ? LockWaiting(timeoutMs) : r;
    }
    // One try: kTimedOut when another thread holds it.
    WaitResult TryLock() {
        if (closed_.load(std::memory_order_acquire)) return WaitResult::kClosed;
        const uint32_t self = OsThreadId();
        uint32_t expected = owner_.load(std::memory_order_relaxed);
        if (expected == self) {
            ++depth_;
            return WaitResult::kTaken;
        }
        if (expected != 0) return WaitResult::kTimedOut;
        if (!owner_.compare_exchange_strong(expected, self, std::memory_order_acquire)) return WaitResult::kTimedOut;
        depth_ = 1;
        return WaitResult::kTaken;
    }
    // Fails when the calling thread does not own the mutex.
    bool Unlock() {
        if (owner_.load(std::memory_order_relaxed) != OsThreadId()) return false;
        if (--depth_ > 0) return true;
        owner_.store(0, std::memory_order_seq_cst);
        if (waiters_.load(std::memory_order_seq_cst) > 0) WakeWaiter();
        return true;
    }
    bool OwnedByCaller() const { return owner_.load(std::memory_order_relaxed) == OsThreadId(); }
    // Whether some thread holds it (a hint for any other thread).
    bool Held() const { return owner_.load(std::memory_order_relaxed) != 0; }
    // Wakes every waiter with kClosed; later locks fail until Reopen.
    void Close();
    // Free and open again (a closed mutex taken into use anew).
    void Reopen();

private:
    WaitResult LockWaiting(int32_t timeoutMs);
    void WakeWaiter();
    std::atomic<uint32_t> owner_{0};
    int32_t depth_ = 0;  // touched by the owner only
    std::atomic<int32_t> waiters_{0};
    std::atomic<bool> closed_{false};
    pthread_mutex_t mutex_;
    pthread_cond_t wake_;
};

// A counting semaphore with a maximum count of 2147483647. Uncontended posts and takes are one
// atomic operation on the count, inline; waiters sleep on a condition variable.
class Semaphore : public RefCounted {
public:
    explicit Semaphore(int32_t count);
    WaitResult Wait(int32_t timeoutMs) {
        if (closed_.load(std::memory_order_acquire)) return WaitResult::kClosed;
        if (TryTake()) return WaitResult::kTaken;
        return timeoutMs == 0 ? WaitResult::kTimedOut : WaitBlocking(timeoutMs);
    }
    // Fails when the count would pass the maximum or the semaphore is closed.
    bool Post(int32_t count = 1) {
        if (count <= 0 || closed_.load(std::memory_order_acquire)) return false;
        int64_t old = count_.load(std::memory_order_relaxed);
        do {
            if (old + count > INT32_MAX) return false;
        } while (!count_.compare_exchange_weak(old, old + count, std::memory_order_seq_cst, std::memory_order_relaxed));
        if (waiters_.load(std::memory_order_seq_cst) > 0) WakeWaiters(count);
        return true;
    }
    int32_t Count() const;
    // Takes every count; answers how many were taken.
    int32_t Drain();
    void Close();
    bool Closed() const { return closed_.load(std::memory_order_acquire); }
    // Opens a closed semaphore again with a new count. Threads that waited before wake with
    // kClosed all the same.
    void Reopen(int32_t count);

private:
    ~Semaphore() override;
    bool TryTake() {
        int64_t count = count_.load(std::memory_order_relaxed);
        while (count > 0)
            if (count_.compare_exchange_weak(count, count - 1, std::memory_order_seq_cst, std::memory_order_relaxed))
                return true;
        return false;
    }
    WaitResult WaitBlocking(int32_t timeoutMs);
    void WakeWaiters(int32_t count);
    uint32_t epoch_ = 0;  // under mutex_: changes at every reopening
    pthread_mutex_t mutex_;
    pthread_cond_t wake_;
    std::atomic<int64_t> count_;
    std::atomic<int32_t> waiters_{0};
    std::atomic<bool> closed_{false};
};

// OS threads.
struct ThreadHandle {
    pthread_t thread{};
    bool valid = false;
};
using ThreadRoutine = void (*)(void* parameter);
// stackSize 0: the OS default. Sizes are raised to the OS minimum and to whole pages.
bool ThreadStart(ThreadHandle* handle, ThreadRoutine routine, void* parameter, size_t stackSize);
// Waits without limit for the thread to end; false when it cannot be joined.
bool ThreadJoin(ThreadHandle* handle);
// Lets the thread's resources go when it ends; nobody joins it.
void ThreadForget(ThreadHandle* handle);
ThreadHandle ThreadSelf();
[[noreturn]] void ThreadEndCurrent();
// Hands the processor to another runnable thread.
void ThreadYieldProcessor();

// Thread-local slots.
using TlsSlot = pthread_key_t;
bool TlsAlloc(TlsSlot* slot);
void TlsFree(TlsSlot slot);
bool TlsSet(TlsSlot slot, void* value);
void* TlsGet(TlsSlot slot);

// Milliseconds of the host's own monotonic clock (never the injectable one), for waits.
int64_t WaitClockMs();

}  // namespace k7q::host
