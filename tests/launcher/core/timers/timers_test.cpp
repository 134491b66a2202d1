/*
 * Drives the timer functions from a fake host clock, so no test has to sleep: a test moves the
 * clock forward and then runs the due timers itself. SetUp installs the clock, creates the
 * thread's record and starts the timer device, and TearDown undoes these in reverse. The callbacks
 * append their user data to g_ran, whose order the tests compare. A timer is identified by its
 * callback and user data pointer together, so the tests keep names in separate arrays to get
 * distinct timers.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

#include "launcher/core/errors/errors.h"
#include "launcher/core/threads/thread_record.h"
#include "launcher/core/timers/timers.h"
#include "launcher/host/host_clock.h"
#include "tests/support/fake_host_clock.h"

using namespace k7q;
using k7q::test::FakeHostClock;

namespace {

std::vector<std::string> g_ran;

// User data must be a terminated string that is still alive when the timer runs; its text is
// copied here, so g_ran stays valid after the test's local arrays are gone.
void Record(void* systemData, void* userData) {
    EXPECT_EQ(systemData, nullptr);
    g_ran.emplace_back(static_cast<const char*>(userData));
}

class TimersTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A quarter second into a second of the wall clock.
        FakeHostClock::Install(5000LL * 1000000, 1700000000LL * 1000000000 + 250000000);
        ThreadRecordCreate();
        ErrorRecordingRaise();
        g_ran.clear();
        ASSERT_EQ(TimerDeviceStart(), 0);
    }
    void TearDown() override {
        TimerDeviceStop();
        ThreadRecordRelease();
        host::ClockSetSource(nullptr);
    }
    static void RunDue() { TimerRunDue(k7qTimerGetMs()); }
};

TEST_F(TimersTest, ClockCountsMillisecondsOfTheMonotonicCounter) {
    const int64_t start = k7qTimerGetMs();
    FakeHostClock::Advance(1234);
    EXPECT_EQ(k7qTimerGetMs() - start, 1234);
    EXPECT_EQ(k7qTimerGetUST(), k7qTimerGetMs());
    EXPECT_EQ(HighResTimerNs(), FakeHostClock::monoNs.load());
}

TEST_F(TimersTest, UtcIsFixedAtTheFirstQueryAndRunsWithTheCounter) {
    const int64_t first = k7qTimerGetUTC();
    // The start was 1700000000.25 s, so the 250 ms are dropped from the first answer and stay
    // dropped in later ones.
    EXPECT_EQ(first, 1700000000000LL);  // accurate to the second
    FakeHostClock::Advance(1500);
    // Reading the wall clock again would add 3600000 ms to the answer below instead of the
    // counter's 1500.
    FakeHostClock::realNs += 3600LL * 1000000000;  // the wall clock jumps; UTC does not follow
    EXPECT_EQ(k7qTimerGetUTC(), first + 1500);
}

TEST_F(TimersTest, TimersRunInDueOrderAndEqualTimesInSettingOrder) {
    char c[] = "c", a[] = "a", b1[] = "b1", b2[] = "b2";
    ASSERT_EQ(k7qTimerSetTimer(30, Record, c), 0);
    ASSERT_EQ(k7qTimerSetTimer(10, Record, a), 0);
    ASSERT_EQ(k7qTimerSetTimer(20, Record, b1), 0);
    ASSERT_EQ(k7qTimerSetTimer(20, Record, b2), 0);
    // At 19 ms only the timer of 10 is due; those of 20 are still one millisecond away.
    FakeHostClock::Advance(19);
    RunDue();
    EXPECT_EQ(g_ran, (std::vector<std::string>{"a"}));
    // The clock now stands at 39 ms, past 20 and 30, so one pass has to run three timers in order
    // of due time, not of setting.
    FakeHostClock::Advance(20);
    RunDue();
    EXPECT_EQ(g_ran, (std::vector<std::string>{"a", "b1", "b2", "c"}));
}

TEST_F(TimersTest, SettingTheSameTimerAgainReplacesIt) {
    char x[] = "x";
    ASSERT_EQ(k7qTimerSetTimer(10, Record, x), 0);
    // Callback and pointer are the same as before, so the due time moves from 10 to 50 ms and no
    // second entry is made.
    ASSERT_EQ(k7qTimerSetTimer(50, Record, x), 0);
    FakeHostClock::Advance(10);
    RunDue();
    EXPECT_TRUE(g_ran.empty());
    FakeHostClock::Advance(40);
    RunDue();
    // The second pass shows that a timer runs once and is then gone from the list.
    RunDue();
    EXPECT_EQ(g_ran, (std::vector<std::string>{"x"}));
}

TEST_F(TimersTest, The33rdTimerOfAThreadIsRefused) {
    // Four bytes hold two digits and the terminator. The last name is never filled: its timer is
    // refused, so only its address is used.
    char names[33][4];
    for (int i = 0; i < 32; ++i) {
        std::snprintf(names[i], sizeof(names[i]), "%d", i);
        ASSERT_EQ(k7qTimerSetTimer(100, Record, names[i]), 0) << i;
    }
    EXPECT_EQ(k7qTimerSetTimer(100, Record, names[32]), 1);
    EXPECT_EQ(k7qTimerGetError(), K7Q_TIMER_ERR_TOO_MANY);
    EXPECT_NE(std::string(k7qTimerGetErrorString()).find("Maximum number of active timers reached (32)"),
              std::string::npos);

    // Another thread has a list of its own.
    int accepted = 0;
    // The limit is counted per thread. This thread has to create and free its own list, and the
    // join makes the plain counter readable afterwards.
    std::thread other([&] {
        TimerListCreate();
        for (int i = 0; i < 32; ++i) accepted += k7qTimerSetTimer(100, Record, names[i]) == 0;
        TimerListFree();
    });
    other.join();
    EXPECT_EQ(accepted, 32);
}

char g_zero[] = "zero";
void SetZeroTimer(void*, void* userData) {
    g_ran.emplace_back(static_cast<const char*>(userData));
    k7qTimerSetTimer(0, Record, g_zero);
}

TEST_F(TimersTest, AZeroTimerSetByACallbackRunsInTheSamePass) {
    char first[] = "first";
    ASSERT_EQ(k7qTimerSetTimer(5, SetZeroTimer, first), 0);
    FakeHostClock::Advance(5);
    // The new timer is due at the time already passed to this pass, so the pass must look at the
    // list again after each callback.
    RunDue();
    EXPECT_EQ(g_ran, (std::vector<std::string>{"first", "zero"}));
}

TEST_F(TimersTest, CancelRemovesOnlyTheMatchingTimer) {
    char a[] = "a", b[] = "b";
    ASSERT_EQ(k7qTimerSetTimer(10, Record, a), 0);
    // Both timers share callback and due time; only the user data pointer tells them apart.
    ASSERT_EQ(k7qTimerSetTimer(10, Record, b), 0);
    EXPECT_EQ(k7qTimerCancelTimer(Record, a), 0);
    FakeHostClock::Advance(10);
    RunDue();
    EXPECT_EQ(g_ran, (std::vector<std::string>{"b"}));
    // Already ran: nothing to cancel.
    EXPECT_EQ(k7qTimerCancelTimer(Record, b), 1);
    EXPECT_EQ(k7qTimerGetError(), K7Q_TIMER_ERR_NOT_FOUND);
}

TEST_F(TimersTest, NullCallbacksAreRefused) {
    EXPECT_EQ(k7qTimerSetTimer(10, nullptr, nullptr), 1);
    EXPECT_EQ(k7qTimerGetError(), K7Q_TIMER_ERR_PARAM);
    EXPECT_NE(std::string(k7qTimerGetErrorString()).find("Null function ptr"), std::string::npos);
    EXPECT_EQ(k7qTimerCancelTimer(nullptr, nullptr), 1);
    EXPECT_EQ(k7qTimerGetError(), K7Q_TIMER_ERR_PARAM);
}

TEST_F(TimersTest, TimeToNextTimer) {
    const int64_t now = k7qTimerGetMs();
    // With no timer set the answer is the largest 32-bit signed value, not an error.
    EXPECT_EQ(TimerTimeToNext(now), 2147483647);
    char a[] = "a";
    k7qTimerSetTimer(100, Record, a);
    EXPECT_EQ(TimerTimeToNext(now), 100);
    // A timer 50 ms overdue answers 0, not -50, so a negative answer is left to mean failure.
    EXPECT_EQ(TimerTimeToNext(now + 150), 0);
}

TEST_F(TimersTest, GetIntAnswersPropertyZeroOnly) {
    EXPECT_EQ(k7qTimerGetInt(0), 1);
    EXPECT_EQ(k7qTimerGetError(), 0);
    EXPECT_EQ(k7qTimerGetInt(1), -1);
    EXPECT_EQ(k7qTimerGetError(), K7Q_TIMER_ERR_PARAM);
}

TEST_F(TimersTest, StoppedDeviceAnswersUnavailable) {
    TimerDeviceStop();
    char a[] = "a";
    EXPECT_EQ(k7qTimerSetTimer(10, Record, a), 1);
    EXPECT_EQ(k7qTimerGetError(), K7Q_TIMER_ERR_UNAVAIL);
    EXPECT_EQ(k7qTimerCancelTimer(Record, a), 1);
    EXPECT_EQ(k7qTimerGetError(), K7Q_TIMER_ERR_UNAVAIL);
    EXPECT_EQ(TimerTimeToNext(0), -1);
    EXPECT_EQ(k7qTimerGetError(), K7Q_TIMER_ERR_UNAVAIL);
    // Started again because TearDown stops the device.
    ASSERT_EQ(TimerDeviceStart(), 0);
}

TEST_F(TimersTest, RestartKeepsTheStartReference) {
    const int64_t before = k7qTimerGetMs();
    TimerDeviceStop();
    ASSERT_EQ(TimerDeviceStart(), 0);
    // The fake clock does not move between the two readings, so a difference could only come from
    // the restart.
    EXPECT_EQ(k7qTimerGetMs(), before);
}

TEST_F(TimersTest, LocalTimeOffsetFollowsTheTimeZone) {
    const char* saved = std::getenv("TZ");
    // Copied because setenv may invalidate the pointer that getenv returned.
    const std::string savedTz = saved ? saved : "";
    // The rule is written out in full, five hours behind UTC with daylight time from March to
    // November, so no zone database is needed.
    setenv("TZ", "EST5EDT,M3.2.0,M11.1.0", 1);
    tzset();
    const int64_t january = 1704110400000LL;  // 2024-01-01 12:00 UTC
    const int64_t july = 1719835200000LL;     // 2024-07-01 12:00 UTC
    TimerSetAppLoaderVersion(4, 33);
    EXPECT_EQ(k7qTimerGetLocaltimeOffset(&january), -5 * 3600000LL);
    EXPECT_EQ(k7qTimerGetLocaltimeOffset(&july), -4 * 3600000LL);
    // Older applications get the offset of now, whatever time they give.
    TimerSetAppLoaderVersion(4, 32);
    // The clock now says July, so the January time also gets -4 hours, -14400000 ms, where version
    // 4.33 answered -5.
    FakeHostClock::realNs = july * 1000000;
    EXPECT_EQ(k7qTimerGetLocaltimeOffset(&january), -4 * 3600000LL);
    if (saved)
        setenv("TZ", savedTz.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

}  // namespace
