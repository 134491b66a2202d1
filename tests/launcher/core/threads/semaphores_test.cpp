/*
 * Checks counting semaphores: their ids, counts, time-outs and limits, and what becomes of a
 * waiter when its semaphore is destroyed. Tests read the count back with k7qThreadSemGetValue or
 * drain it with waits of zero length. Thread functions here receive the semaphore's id packed into
 * the argument pointer itself, so no shared struct has to outlive them. A wait answers 0 when it
 * took a count and 1 when it did not, and only the error state tells a time-out from a bad id.
 */
#include <gtest/gtest.h>

#include "thread_fixture.h"

using namespace k7q;
using namespace k7q::test;

namespace {

using SemaphoresTest = ThreadCoreTest;

TEST_F(SemaphoresTest, GetValueReportsTheCountAndLeavesIt) {
    const int32_t sem = k7qThreadSemCreate(3);
    EXPECT_GE(sem, 6000);
    EXPECT_LE(sem, 10095);
    int32_t value = -1;
    ASSERT_EQ(k7qThreadSemGetValue(sem, &value), 0);
    EXPECT_EQ(value, 3);
    ASSERT_EQ(k7qThreadSemGetValue(sem, &value), 0);
    EXPECT_EQ(value, 3);
    // A null result pointer is refused with 1 rather than written through.
    EXPECT_EQ(k7qThreadSemGetValue(sem, nullptr), 1);
}

TEST_F(SemaphoresTest, CountsAndTimeOuts) {
    const int32_t sem = k7qThreadSemCreate(1);
    EXPECT_EQ(k7qThreadSemWait(sem, 0), 0);
    // The only count is gone, so a zero timeout fails at once and the 30 ms wait below has to run
    // its full length.
    EXPECT_EQ(k7qThreadSemWait(sem, 0), 1);
    const int64_t before = host::WaitClockMs();
    EXPECT_EQ(k7qThreadSemWait(sem, 30), 1);
    EXPECT_GE(host::WaitClockMs() - before, 29);
    // A time-out is no error.
    EXPECT_EQ(k7qThreadGetError(), 0);
    EXPECT_EQ(k7qThreadSemPost(sem), 0);
    EXPECT_EQ(k7qThreadSemPost(sem), 0);
    EXPECT_EQ(k7qThreadSemWait(sem, -1), 0);
    EXPECT_EQ(k7qThreadSemWait(sem, 5000), 0);
}

TEST_F(SemaphoresTest, PostPastTheMaximumCountFails) {
    const int32_t sem = k7qThreadSemCreate(K7Q_THREAD_SEM_COUNT_MAX);
    // The semaphore starts at the highest count allowed, so the very first post goes past it.
    EXPECT_EQ(k7qThreadSemPost(sem), 1);
    // A negative start count yields 0, which lies outside the id range and so marks the failure.
    EXPECT_EQ(k7qThreadSemCreate(-1), 0);
}

TEST_F(SemaphoresTest, BadAndDestroyedIdsRecordTheDescriptorError) {
    const int32_t sem = k7qThreadSemCreate(0);
    ASSERT_EQ(k7qThreadSemDestroy(sem), 0);
    int32_t value;
    // Covers a destroyed id and the two neighbours of the valid range 6000 to 10095.
    for (int32_t id : {sem, 5999, 10096}) {
        EXPECT_EQ(k7qThreadSemWait(id, 0), 1) << id;
        EXPECT_EQ(k7qThreadGetError(), K7Q_THREAD_ERR_PARAM);
        EXPECT_EQ(k7qThreadSemPost(id), 1);
        EXPECT_EQ(k7qThreadSemGetValue(id, &value), 1);
        EXPECT_EQ(k7qThreadSemDestroy(id), 1);
    }
    EXPECT_NE(ErrorText().find("Invalid k7qThreadSem descriptor"), std::string::npos);
}

// Waits without a limit, so only a post or the destruction of the semaphore can end this thread.
int32_t WaitLong(void* argument) {
    return k7qThreadSemWait(static_cast<int32_t>(reinterpret_cast<intptr_t>(argument)), -1);
}

// The waiter of a destroyed semaphore ends without a count, also when the id comes back
// (once every other slot was used) as a new semaphore, which starts from its own count.
TEST_F(SemaphoresTest, DestroyingASemaphoreEndsItsWaitWithoutACountAndItsIdIsReused) {
    const int32_t sem = k7qThreadSemCreate(0);
    const int32_t waiter =
        k7qThreadCreate(WaitLong, reinterpret_cast<void*>(static_cast<intptr_t>(sem)), nullptr, 0, 0);
    ASSERT_TRUE(WaitFor([waiter] {
        AppThreadRecord* t = AppThreadForId(waiter);
        return t && t->suspended;
    }));
    ASSERT_EQ(k7qThreadSemDestroy(sem), 0);
    int32_t again = 0;
    // Slots are handed out in rotation, so the freed one returns only after the others had their
    // turn. Each semaphore made on the way is destroyed again, and the loop is bounded by the
    // number of slots.
    for (int32_t i = 0; i < K7Q_THREAD_SEM_MAX && again != sem; ++i) {
        again = k7qThreadSemCreate(1);
        ASSERT_NE(again, 0);
        if (again != sem) {
            ASSERT_EQ(k7qThreadSemDestroy(again), 0);
        }
    }
    ASSERT_EQ(again, sem);
    int32_t value = -1;
    ASSERT_EQ(k7qThreadSemGetValue(sem, &value), 0);
    // The new semaphore still has its one count, so the old waiter did not take it although the id
    // is the same.
    EXPECT_EQ(value, 1);
    int32_t waited = -1;
    ASSERT_EQ(k7qThreadJoin(waiter, &waited), 0);
    // The old wait ended as a failure, without a count.
    EXPECT_EQ(waited, 1);
    EXPECT_EQ(k7qThreadSemWait(sem, 0), 0);
    EXPECT_EQ(k7qThreadSemWait(sem, 0), 1);
}

constexpr int32_t kTakesPerWaiter = 2000;

// Returns how many counts were taken before the first failed wait, so a lost post shows up as a
// number below 2000.
int32_t TakeMany(void* argument) {
    const auto sem = static_cast<int32_t>(reinterpret_cast<intptr_t>(argument));
    for (int32_t i = 0; i < kTakesPerWaiter; ++i)
        if (k7qThreadSemWait(sem, 10000) != 0) return i;
    return kTakesPerWaiter;
}

TEST_F(SemaphoresTest, EveryPostFromAnotherThreadIsTakenExactlyOnce) {
    const int32_t sem = k7qThreadSemCreate(0);
    void* argument = reinterpret_cast<void*>(static_cast<intptr_t>(sem));
    const int32_t waiters[2] = {k7qThreadCreate(TakeMany, argument, nullptr, 0, 0),
                                k7qThreadCreate(TakeMany, argument, nullptr, 0, 0)};
    // Posts 4000 times, exactly what two waiters with 2000 takes each need. Nothing may be missing
    // at their join or left in the count afterwards.
    for (int32_t i = 0; i < 2 * kTakesPerWaiter; ++i) ASSERT_EQ(k7qThreadSemPost(sem), 0);
    for (const int32_t waiter : waiters) {
        int32_t taken = -1;
        ASSERT_EQ(k7qThreadJoin(waiter, &taken), 0);
        EXPECT_EQ(taken, kTakesPerWaiter);
    }
    int32_t value = -1;
    ASSERT_EQ(k7qThreadSemGetValue(sem, &value), 0);
    EXPECT_EQ(value, 0);
}

TEST_F(SemaphoresTest, PostByIdAddsTheGivenCount) {
    const int32_t sem = k7qThreadSemCreate(0);
    EXPECT_EQ(SemPostById(sem, 3), 0);
    int32_t value = 0;
    k7qThreadSemGetValue(sem, &value);
    EXPECT_EQ(value, 3);
    // The neighbouring id belongs to no semaphore, so the post is refused.
    EXPECT_EQ(SemPostById(sem + 1, 1), 1);
}

}  // namespace
