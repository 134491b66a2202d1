/*
 * Checks the k7qThreadLock calls, plain and recursive, and the host mutex wrappers against a
 * thread core that the fixture starts afresh for each test, with the test's own thread as the main
 * application thread. Where another application thread is needed, a helper runs as its thread
 * function, gets a pointer to a struct on the test's stack and hands its result back as the exit
 * value, so the test has to join it before that struct goes away. A semaphore or a poll of the
 * thread's record brings the other thread into a known state first. Lock calls answer 0 or 1, and
 * the cause of a 1 is read afterwards from the error state.
 */
#include <gtest/gtest.h>

#include <thread>

#include "thread_fixture.h"

using namespace k7q;
using namespace k7q::test;

namespace {

using LocksTest = ThreadCoreTest;

// Takes a lock, says so, and holds it until told to let go.
struct Holder {
    int32_t lock;
    int32_t ready;
    int32_t release;
};

// The post to ready tells the test that the lock is really held, so a failed acquire there cannot
// be a matter of timing. The wait on release ends after 5000 ms at the latest, which keeps a test
// that gave up early from leaving this thread blocked.
int32_t HoldLock(void* argument) {
    auto* h = static_cast<Holder*>(argument);
    if (k7qThreadLockAcquire(h->lock, -1) != 0) return 1;
    k7qThreadSemPost(h->ready);
    k7qThreadSemWait(h->release, 5000);
    return k7qThreadLockRelease(h->lock);
}

struct TryArgs {
    int32_t lock;
    int32_t timeoutMs;
};

// Gives the lock back at once when it was granted, so a probe leaves the lock as it found it. The
// exit value is the result of the acquire, not of the release.
int32_t TryLock(void* argument) {
    auto* t = static_cast<TryArgs*>(argument);
    const int32_t rc = k7qThreadLockAcquire(t->lock, t->timeoutMs);
    if (rc == 0) k7qThreadLockRelease(t->lock);
    return rc;
}

// Tries the lock from a fresh thread, because an owner's own attempt would test ownership rather
// than availability. The join comes before the return, since the thread reads args from this stack
// frame. A result of 0 means the lock was free, 1 that it was refused.
int32_t TryFrom(int32_t lock, int32_t timeoutMs) {
    TryArgs args{lock, timeoutMs};
    const int32_t id = k7qThreadCreate(TryLock, &args, nullptr, 0, 0);
    int32_t value = -1;
    EXPECT_EQ(k7qThreadJoin(id, &value), 0);
    return value;
}

TEST_F(LocksTest, IdsComeFromTheLockRange) {
    const int32_t a = k7qThreadLockCreate();
    const int32_t b = k7qThreadLockCreateRecursive();
    EXPECT_GE(a, 5000);
    EXPECT_LE(a, 9095);
    // Plain and recursive locks draw their ids from one sequence, so the second lock gets the next
    // number.
    EXPECT_EQ(b, a + 1);
    EXPECT_EQ(k7qThreadLockDestroy(a), 0);
    EXPECT_EQ(k7qThreadLockDestroy(b), 0);
}

TEST_F(LocksTest, PlainLockTakenTwiceOnOneThreadFails) {
    const int32_t lock = k7qThreadLockCreate();
    ASSERT_EQ(k7qThreadLockAcquire(lock, -1), 0);
    EXPECT_EQ(k7qThreadLockAcquire(lock, -1), 1);
    EXPECT_EQ(k7qThreadGetError(), K7Q_THREAD_ERR_OWNER);
    EXPECT_NE(ErrorText().find("Attempt to acquire a lock already owned by the current thread"),
              std::string::npos);
    // The refused second acquire must not have counted: one release is enough to let another
    // thread in.
    EXPECT_EQ(k7qThreadLockRelease(lock), 0);
    EXPECT_EQ(TryFrom(lock, 0), 0);
}

TEST_F(LocksTest, RecursiveLockNeedsAsManyReleasesAsAcquires) {
    const int32_t lock = k7qThreadLockCreateRecursive();
    ASSERT_EQ(k7qThreadLockAcquire(lock, -1), 0);
    ASSERT_EQ(k7qThreadLockAcquire(lock, 0), 0);
    EXPECT_EQ(k7qThreadLockRelease(lock), 0);
    EXPECT_EQ(TryFrom(lock, 0), 1);  // still held once
    EXPECT_EQ(k7qThreadLockRelease(lock), 0);
    EXPECT_EQ(TryFrom(lock, 0), 0);
    // Two acquires were matched by two releases, so a third release finds the lock free and is
    // refused.
    EXPECT_EQ(k7qThreadLockRelease(lock), 1);
}

TEST_F(LocksTest, TryAndTimedAcquireOfALockHeldElsewhereTimeOut) {
    Holder h{k7qThreadLockCreate(), k7qThreadSemCreate(0), k7qThreadSemCreate(0)};
    const int32_t holder = k7qThreadCreate(HoldLock, &h, nullptr, 0, 0);
    // Without this wait the test could take the lock before the holder does.
    ASSERT_EQ(k7qThreadSemWait(h.ready, 5000), 0);

    EXPECT_EQ(k7qThreadLockAcquire(h.lock, 0), 1);
    EXPECT_EQ(k7qThreadGetError(), K7Q_THREAD_ERR_TIMEOUT);
    EXPECT_NE(ErrorText().find("K7Q_THREAD_ERR_TIMEOUT"), std::string::npos);

    const int64_t before = host::WaitClockMs();
    EXPECT_EQ(k7qThreadLockAcquire(h.lock, 40), 1);
    // The bound is one below the 40 ms asked for, which leaves room for a clock that counts whole
    // milliseconds.
    EXPECT_GE(host::WaitClockMs() - before, 39);
    EXPECT_EQ(k7qThreadGetError(), K7Q_THREAD_ERR_TIMEOUT);

    // Releasing a lock that another thread holds is refused.
    EXPECT_EQ(k7qThreadLockRelease(h.lock), 1);
    EXPECT_NE(ErrorText().find("not owned by the current thread"), std::string::npos);

    k7qThreadSemPost(h.release);
    EXPECT_EQ(k7qThreadLockAcquire(h.lock, 5000), 0);  // granted when the holder lets go
    EXPECT_EQ(k7qThreadLockRelease(h.lock), 0);
    int32_t value = -1;
    ASSERT_EQ(k7qThreadJoin(holder, &value), 0);
    EXPECT_EQ(value, 0);
}

TEST_F(LocksTest, ReleasingAFreeLockIsRefused) {
    const int32_t lock = k7qThreadLockCreate();
    EXPECT_EQ(k7qThreadLockRelease(lock), 1);
    EXPECT_EQ(k7qThreadGetError(), K7Q_THREAD_ERR_OWNER);
    EXPECT_NE(ErrorText().find("which is not currently locked"), std::string::npos);
}

TEST_F(LocksTest, BadAndDestroyedIdsRecordTheDescriptorError) {
    const int32_t lock = k7qThreadLockCreate();
    ASSERT_EQ(k7qThreadLockDestroy(lock), 0);
    // The ids are one already destroyed, the two neighbours of the valid range 5000 to 9095, and
    // zero.
    for (int32_t id : {lock, 4999, 9096, 0}) {
        EXPECT_EQ(k7qThreadLockAcquire(id, 0), 1) << id;
        EXPECT_EQ(k7qThreadGetError(), K7Q_THREAD_ERR_PARAM);
        EXPECT_EQ(k7qThreadLockRelease(id), 1);
        EXPECT_EQ(k7qThreadLockDestroy(id), 1);
    }
    EXPECT_NE(ErrorText().find("Invalid k7qThreadLock descriptor"), std::string::npos);
}

TEST_F(LocksTest, DestroyingALockWakesItsWaiterWithAFailure) {
    Holder h{k7qThreadLockCreate(), k7qThreadSemCreate(0), k7qThreadSemCreate(0)};
    ASSERT_EQ(k7qThreadLockAcquire(h.lock, -1), 0);
    TryArgs args{h.lock, -1};
    const int32_t waiter = k7qThreadCreate(TryLock, &args, nullptr, 0, 0);
    // The lock may only be destroyed once the other thread is blocked in its acquire; otherwise
    // the test would merely repeat the case of a destroyed id.
    ASSERT_TRUE(WaitFor([waiter] {
        AppThreadRecord* t = AppThreadForId(waiter);
        return t && t->suspended;
    }));
    ASSERT_EQ(k7qThreadLockDestroy(h.lock), 0);
    int32_t value = -1;
    ASSERT_EQ(k7qThreadJoin(waiter, &value), 0);
    EXPECT_EQ(value, 1);
}

TEST_F(LocksTest, ThreadWithoutAppRecordCanTakeAndReleaseALock) {
    const int32_t lock = k7qThreadLockCreate();
    // Both start at -1, so a 0 afterwards can only come from the calls.
    int32_t acquired = -1, released = -1;
    std::thread other([&] {
        acquired = k7qThreadLockAcquire(lock, 5000);
        released = k7qThreadLockRelease(lock);
    });
    other.join();
    EXPECT_EQ(acquired, 0);
    EXPECT_EQ(released, 0);
    EXPECT_EQ(k7qThreadLockAcquire(lock, 0), 0);  // not left held
    EXPECT_EQ(k7qThreadLockRelease(lock), 0);
}

// Threads that take turns on one lock: every waiter is woken in turn and no two hold it at once.
struct Counter {
    int32_t lock;
    int64_t sum;
};
constexpr int32_t kAddsPerThread = 20000;

int32_t AddUnderLock(void* argument) {
    auto* c = static_cast<Counter*>(argument);
    for (int32_t i = 0; i < kAddsPerThread; ++i) {
        if (k7qThreadLockAcquire(c->lock, -1) != 0) return 1;
        // The sum is a plain integer, so the lock alone keeps two threads from reading the same
        // old value and losing an addition.
        c->sum += 1;
        if (k7qThreadLockRelease(c->lock) != 0) return 1;
    }
    return 0;
}

TEST_F(LocksTest, ThreadsTakingTurnsLoseNoUpdate) {
    Counter counter{k7qThreadLockCreate(), 0};
    int32_t threads[4];
    for (int32_t& t : threads) t = k7qThreadCreate(AddUnderLock, &counter, nullptr, 0, 0);
    for (const int32_t t : threads) {
        int32_t value = -1;
        ASSERT_EQ(k7qThreadJoin(t, &value), 0);
        EXPECT_EQ(value, 0);
    }
    // Four threads with 20000 additions each must give exactly 80000.
    EXPECT_EQ(counter.sum, 4 * kAddsPerThread);
}

TEST_F(LocksTest, OsMutexIsReentrantForItsOwnerOnly) {
    host::Mutex* mutex = ThreadMutexCreate();
    ASSERT_EQ(ThreadMutexLock(mutex, -1), 0);
    ASSERT_EQ(ThreadMutexLock(mutex, 0), 0);
    EXPECT_EQ(ThreadMutexUnlock(mutex), 0);
    EXPECT_EQ(ThreadMutexUnlock(mutex), 0);
    // Both nested locks have been undone by now, so one more unlock is refused.
    EXPECT_EQ(ThreadMutexUnlock(mutex), 1);
    ThreadMutexDestroy(mutex);
}

}  // namespace
