/*
 * Backs the inline fast paths of the locks with their sleeping halves, and wraps thread start,
 * joining and thread-local keys. A lock or take that fails inline comes here, counts itself in
 * waiters_, retries under mutex_ and sleeps on wake_; the inline unlock or post reads that count
 * and calls the waking method only when somebody waits. Closing sets closed_ under the same mutex,
 * so a thread about to sleep cannot miss it. The deadline is fixed once per call, so wakings in
 * between do not lengthen a wait.
 */
#include "launcher/host/host_thread.h"

#include <sched.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <climits>
#include <new>

namespace k7q::host {
namespace {

// A condition variable measures deadlines on the wall clock by default; this ties it to the clock
// that DeadlineAfter reads, without which a timed wait would compare two unrelated times.
void InitMonotonicCond(pthread_cond_t* cond) {
    pthread_condattr_t attr;
    pthread_condattr_init(&attr);
    pthread_condattr_setclock(&attr, CLOCK_MONOTONIC);
    pthread_cond_init(cond, &attr);
    pthread_condattr_destroy(&attr);
}

// An absolute time whose nanoseconds stay below one second, as a timed wait demands. At 10.7 s,
// 1500 ms gives 11 s and 1200000000 ns, carried to 12 s and 200000000 ns.
timespec DeadlineAfter(int32_t timeoutMs) {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    ts.tv_sec += timeoutMs / 1000;
    ts.tv_nsec += static_cast<long>(timeoutMs % 1000) * 1000000L;
    if (ts.tv_nsec >= 1000000000L) {
        ts.tv_sec += 1;
        ts.tv_nsec -= 1000000000L;
    }
    return ts;
}

// Waits on cond until woken or the deadline passes; false at the deadline.
bool WaitUntil(pthread_cond_t* cond, pthread_mutex_t* mutex, int32_t timeoutMs,
               const timespec& deadline) {
    if (timeoutMs < 0) {
        pthread_cond_wait(cond, mutex);
        return true;
    }
    return pthread_cond_timedwait(cond, mutex, &deadline) == 0;
}

}  // namespace

uint32_t OsThreadIdFetch() {
    // Zero marks an id not fetched yet and, in Mutex, a free lock; the kernel gives no thread that
    // id.
    t_osThreadId = static_cast<uint32_t>(syscall(SYS_gettid));
    return t_osThreadId;
}

int64_t WaitClockMs() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

Mutex::Mutex() {
    pthread_mutex_init(&mutex_, nullptr);
    InitMonotonicCond(&wake_);
}

Mutex::~Mutex() {
    pthread_cond_destroy(&wake_);
    pthread_mutex_destroy(&mutex_);
}

// A first try has failed and the caller waits.
WaitResult Mutex::LockWaiting(int32_t timeoutMs) {
    const uint32_t self = OsThreadId();
    // A negative time-out leaves the deadline at zero, which WaitUntil then does not read.
    const timespec deadline = timeoutMs > 0 ? DeadlineAfter(timeoutMs) : timespec{};
    WaitResult result = WaitResult::kTimedOut;
    uint32_t expected = 0;
    pthread_mutex_lock(&mutex_);
    // Counted before the retry: an unlock after a failed retry then sees the waiter and
    // signals under the mutex, which it can take only once this thread waits.
    waiters_.fetch_add(1, std::memory_order_seq_cst);
    for (;;) {
        if (closed_.load(std::memory_order_acquire)) {
            result = WaitResult::kClosed;
            break;
        }
        expected = 0;
        // Ownership is not handed over: a thread on the inline path may take the mutex before a
        // woken one, which then sleeps again until the same deadline.
        if (owner_.compare_exchange_strong(expected, self, std::memory_order_seq_cst)) {
            depth_ = 1;
            result = WaitResult::kTaken;
            break;
        }
        if (!WaitUntil(&wake_, &mutex_, timeoutMs, deadline)) {
            // One last look: the owner may have let go just as the time ran out.
            expected = 0;
            if (!closed_.load() && owner_.compare_exchange_strong(expected, self)) {
                depth_ = 1;
                result = WaitResult::kTaken;
            } else if (closed_.load()) {
                result = WaitResult::kClosed;
            }
            break;
        }
    }
    waiters_.fetch_sub(1, std::memory_order_seq_cst);
    pthread_mutex_unlock(&mutex_);
    return result;
}

// One signal is enough, since only one waiter can become the owner.
void Mutex::WakeWaiter() {
    pthread_mutex_lock(&mutex_);
    pthread_cond_signal(&wake_);
    pthread_mutex_unlock(&mutex_);
}

// owner_ stays as it is, so the thread that holds the mutex can still unlock it after the close.
void Mutex::Close() {
    pthread_mutex_lock(&mutex_);
    closed_.store(true, std::memory_order_release);
    pthread_cond_broadcast(&wake_);
    pthread_mutex_unlock(&mutex_);
}

void Mutex::Reopen() {
    pthread_mutex_lock(&mutex_);
    depth_ = 0;
    owner_.store(0);
    closed_.store(false, std::memory_order_release);
    pthread_mutex_unlock(&mutex_);
}

Semaphore::Semaphore(int32_t count) : count_(count < 0 ? 0 : count) {
    pthread_mutex_init(&mutex_, nullptr);
    InitMonotonicCond(&wake_);
}

Semaphore::~Semaphore() {
    pthread_cond_destroy(&wake_);
    pthread_mutex_destroy(&mutex_);
}

// The count was not there at once and the caller waits.
WaitResult Semaphore::WaitBlocking(int32_t timeoutMs) {
    const timespec deadline = timeoutMs > 0 ? DeadlineAfter(timeoutMs) : timespec{};
    WaitResult result = WaitResult::kTaken;
    pthread_mutex_lock(&mutex_);
    // Tells a reopened semaphore from one that stayed open. A waiter that noted 3 and wakes after
    // Close and Reopen(5) finds closed_ false but the epoch at 4, so it answers kClosed and takes
    // nothing from the new 5.
    const uint32_t epoch = epoch_;
    auto closed = [&] { return closed_.load(std::memory_order_acquire) || epoch_ != epoch; };
    // Counted before the retry: a post after a failed retry then sees the waiter and signals
    // under the mutex, which it can take only once this thread waits.
    waiters_.fetch_add(1, std::memory_order_seq_cst);
    for (;;) {
        if (closed()) {
            result = WaitResult::kClosed;
            break;
        }
        if (TryTake()) break;
        if (!WaitUntil(&wake_, &mutex_, timeoutMs, deadline)) {
            if (closed())
                result = WaitResult::kClosed;
            else if (!TryTake())
                result = WaitResult::kTimedOut;
            break;
        }
    }
    waiters_.fetch_sub(1, std::memory_order_relaxed);
    pthread_mutex_unlock(&mutex_);
    return result;
}

// A post of several wakes everybody; those who find the count used up go back to sleep until their
// own deadline.
void Semaphore::WakeWaiters(int32_t count) {
    pthread_mutex_lock(&mutex_);
    if (count == 1)
        pthread_cond_signal(&wake_);
    else
        pthread_cond_broadcast(&wake_);
    pthread_mutex_unlock(&mutex_);
}

int32_t Semaphore::Count() const { return static_cast<int32_t>(count_.load(std::memory_order_acquire)); }

// The exchange is atomic, so a concurrent post is either in the answer or still in the count,
// never lost.
int32_t Semaphore::Drain() { return static_cast<int32_t>(count_.exchange(0, std::memory_order_acq_rel)); }

void Semaphore::Close() {
    pthread_mutex_lock(&mutex_);
    closed_.store(true, std::memory_order_release);
    pthread_cond_broadcast(&wake_);
    pthread_mutex_unlock(&mutex_);
}

void Semaphore::Reopen(int32_t count) {
    pthread_mutex_lock(&mutex_);
    ++epoch_;
    count_.store(count < 0 ? 0 : count, std::memory_order_relaxed);
    closed_.store(false, std::memory_order_release);
    pthread_mutex_unlock(&mutex_);
}

namespace {
struct StartPack {
    ThreadRoutine routine;
    void* parameter;
};

void* StartTrampoline(void* raw) {
    StartPack pack = *static_cast<StartPack*>(raw);
    // Freed before the routine runs, because a routine that ends through ThreadEndCurrent does not
    // return here.
    delete static_cast<StartPack*>(raw);
    pack.routine(pack.parameter);
    return nullptr;
}
}  // namespace

bool ThreadStart(ThreadHandle* handle, ThreadRoutine routine, void* parameter, size_t stackSize) {
    auto* pack = new (std::nothrow) StartPack{routine, parameter};
    if (!pack) return false;
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    if (stackSize) {
        const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
        const size_t minimum = static_cast<size_t>(PTHREAD_STACK_MIN);
        size_t size = stackSize < minimum ? minimum : stackSize;
        // Rounds up to whole pages: with pages of 4096, a size of 20000 becomes 5 pages, 20480.
        size = (size + page - 1) / page * page;
        pthread_attr_setstacksize(&attr, size);
    }
    pthread_t thread;
    const int rc = pthread_create(&thread, &attr, StartTrampoline, pack);
    pthread_attr_destroy(&attr);
    if (rc != 0) {
        // The trampoline did not run, so the pack is still ours to free.
        delete pack;
        return false;
    }
    handle->thread = thread;
    handle->valid = true;
    return true;
}

bool ThreadJoin(ThreadHandle* handle) {
    // A thread that joined itself would wait for its own end.
    if (!handle->valid || pthread_equal(handle->thread, pthread_self())) return false;
    if (pthread_join(handle->thread, nullptr) != 0) return false;
    handle->valid = false;
    return true;
}

void ThreadForget(ThreadHandle* handle) {
    if (handle->valid) pthread_detach(handle->thread);
    handle->valid = false;
}

ThreadHandle ThreadSelf() {
    ThreadHandle handle;
    handle.thread = pthread_self();
    handle.valid = true;
    return handle;
}

void ThreadEndCurrent() { pthread_exit(nullptr); }

void ThreadYieldProcessor() { sched_yield(); }

// No destructor is registered, so a value left in a slot is not freed when its thread ends.
bool TlsAlloc(TlsSlot* slot) { return pthread_key_create(slot, nullptr) == 0; }
void TlsFree(TlsSlot slot) { pthread_key_delete(slot); }
bool TlsSet(TlsSlot slot, void* value) { return pthread_setspecific(slot, value) == 0; }
void* TlsGet(TlsSlot slot) { return pthread_getspecific(slot); }

}  // namespace k7q::host
