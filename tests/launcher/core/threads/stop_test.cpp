/*
 * Checks how one thread stops the others and lets them go on. A thread blocked in a wait already
 * counts as stopped and parks if it wakes during the stop, while one that keeps running makes the
 * stop time out. Tests therefore poll until a worker is suspended, or has started, before they
 * call ThreadsStopOthers. Each stop is paired with a resume, and the worker is joined only after
 * the last one, as a parked thread cannot end.
 */
#include <gtest/gtest.h>

#include <atomic>

#include "thread_fixture.h"

using namespace k7q;
using namespace k7q::test;

namespace {

using StopTest = ThreadCoreTest;

// Lives on the test's stack and is shared with the worker thread, so the join has to come before
// the test returns. The flags are atomic because both threads touch them.
struct Worker {
    int32_t sem;
    std::atomic<bool> passed{false};
    std::atomic<bool> quit{false};
    std::atomic<bool> started{false};
};

// The mark is set only after the wait has returned, so a false value during a stop shows that the
// thread has not left the wait call.
int32_t WaitThenMark(void* argument) {
    auto* w = static_cast<Worker*>(argument);
    k7qThreadSemWait(w->sem, 5000);
    w->passed = true;
    return 0;
}

// Never blocks in OS code, so a stop cannot catch it.
int32_t Spin(void* argument) {
    auto* w = static_cast<Worker*>(argument);
    w->started = true;
    while (!w->quit) host::ThreadYieldProcessor();
    return 0;
}

// Answers false for an id without a record, so a thread that has not blocked yet and one that is
// gone look the same to a poll.
bool Suspended(int32_t id) {
    AppThreadRecord* t = AppThreadForId(id);
    return t && t->suspended;
}

TEST_F(StopTest, BlockedThreadsCountAsStoppedAndParkUntilResumed) {
    Worker w;
    w.sem = k7qThreadSemCreate(0);
    const int32_t id = k7qThreadCreate(WaitThenMark, &w, nullptr, 0, 0);
    ASSERT_TRUE(WaitFor([id] { return Suspended(id); }));
    EXPECT_TRUE(ThreadsStopOthers(5000));
    // Woken during the stop, the thread parks instead of going on.
    k7qThreadSemPost(w.sem);
    // The count falling to 0 proves that the worker woke and took the post, so the checks below
    // see a parked thread and not one still asleep.
    ASSERT_TRUE(WaitFor([&] {
        int32_t v = 1;
        k7qThreadSemGetValue(w.sem, &v);
        return v == 0;
    }));
    EXPECT_TRUE(Suspended(id));
    EXPECT_FALSE(w.passed);
    ThreadsResumeOthers();
    ASSERT_EQ(k7qThreadJoin(id, nullptr), 0);
    EXPECT_TRUE(w.passed);
}

TEST_F(StopTest, RunningThreadMakesTheStopTimeOut) {
    Worker w;
    const int32_t id = k7qThreadCreate(Spin, &w, nullptr, 0, 0);
    ASSERT_TRUE(WaitFor([&] { return w.started.load(); }));
    const int64_t before = host::WaitClockMs();
    EXPECT_FALSE(ThreadsStopOthers(50));
    EXPECT_GE(host::WaitClockMs() - before, 49);
    // The stop is taken back even though it timed out, before the worker is told to quit.
    ThreadsResumeOthers();
    w.quit = true;
    ASSERT_EQ(k7qThreadJoin(id, nullptr), 0);
}

TEST_F(StopTest, TheStoppingThreadItselfNeverParks) {
    // No other application thread exists here, so even a wait without limit returns at once.
    EXPECT_TRUE(ThreadsStopOthers(-1));
    const int32_t sem = k7qThreadSemCreate(1);
    EXPECT_EQ(k7qThreadSemWait(sem, 5000), 0);  // its own waits go on during the stop
    ThreadsResumeOthers();
}

TEST_F(StopTest, NestedStopsNeedAMatchingResumeEach) {
    Worker w;
    w.sem = k7qThreadSemCreate(0);
    const int32_t id = k7qThreadCreate(WaitThenMark, &w, nullptr, 0, 0);
    ASSERT_TRUE(WaitFor([id] { return Suspended(id); }));
    EXPECT_TRUE(ThreadsStopOthers(5000));
    EXPECT_TRUE(ThreadsStopOthers(5000));
    k7qThreadSemPost(w.sem);
    ThreadsResumeOthers();
    EXPECT_FALSE(w.passed);  // one stop still pending
    ThreadsResumeOthers();
    ASSERT_EQ(k7qThreadJoin(id, nullptr), 0);
    EXPECT_TRUE(w.passed);
}

}  // namespace

namespace {

int32_t ParkOnce(void*) {
    ThreadParkUntilResumed(false);
    return 5;
}

// No stop is pending here: the thread parks of its own accord, and a resume alone sets it going
// again.
TEST_F(StopTest, ParkedThreadGoesOnAtTheNextResume) {
    const int32_t id = k7qThreadCreate(ParkOnce, nullptr, nullptr, 0, 0);
    ASSERT_TRUE(WaitFor([id] { return Suspended(id); }));
    ThreadsResumeOthers();
    int32_t value = 0;
    ASSERT_EQ(k7qThreadJoin(id, &value), 0);
    EXPECT_EQ(value, 5);
}

// Says yes for whichever thread it is asked about, so a thread missing from the count was left out
// because it is suspended.
bool AllHavePauseCallbacks(AppThreadRecord*) { return true; }

TEST_F(StopTest, PauseCallbackCountSkipsSuspendedThreads) {
    ThreadCoreHooks hooks{};
    hooks.hasPauseCallbacks = AllHavePauseCallbacks;
    ThreadCoreSetHooks(hooks);
    Worker w;
    w.sem = k7qThreadSemCreate(0);
    const int32_t id = k7qThreadCreate(WaitThenMark, &w, nullptr, 0, 0);
    ASSERT_TRUE(WaitFor([id] { return Suspended(id); }));
    EXPECT_EQ(ThreadsWithPauseCallbacks(), 1);  // the main thread only
    k7qThreadSemPost(w.sem);
    ASSERT_EQ(k7qThreadJoin(id, nullptr), 0);
}

}  // namespace
