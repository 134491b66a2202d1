/*
 * Drives TimerTask, WeakDelegate and the CacheManager facade under controlled conditions. The
 * timer tests set fakeClockMs by hand and call run() on the shared scheduler once per frame; a due
 * task then calls the Listener through a weak delegate, and the Listener notes the time and the
 * argument. Tasks fire only inside run(), so the noted times are frame times, not exact due times.
 * A started task keeps itself alive until stop(), so each timer test ends its tasks. The cache
 * test walks the facade from before init() to after release().
 */
#include <vector>

#include "framework/ostrel/src/common/util/task_scheduler.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/cache_manager.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/strings.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/timer_task.h"
#include "tests/sdk/core/sdk_fixture.h"

namespace qmt::test {
namespace {

using lang::DObjectPtr;

// Records each firing at the fake clock's time; may stop the task from inside.
class Listener : public lang::DObject {
public:
    void fired(const DObjectPtr& task, int32_t argument) {
        times.push_back(fakeClockMs);
        arguments.push_back(argument);
        // The cast holds only when the sender is a TimerTask. WeakDelegateTest passes a null task,
        // which works because stopInside is false there.
        if (stopInside) static_cast<bk::TimerTask*>(task.raw())->stop();
    }
    // The delegate does not keep the listener alive, so a test must hold its own pointer for as
    // long as it expects firings.
    static bk::WeakDelegate::WithArgument delegateOf(Listener* l) {
        return bk::WeakDelegate::WithArgument::bind<&Listener::fired>(l);
    }
    std::vector<int64_t> times;
    std::vector<int32_t> arguments;
    bool stopInside = false;
};

// Counts destructions, to see a task that holds itself die when it lets go.
class CountedTask : public bk::TimerTask {
public:
    using TimerTask::TimerTask;
    ~CountedTask() override { ++destroyed; }
    // Static, so the count carries over between tests; set it to zero before use.
    static inline int destroyed = 0;
};

class TimerTaskTest : public SdkTest {
protected:
    void SetUp() override {
        SdkTest::SetUp();
        // A fixed start makes every expected time read as 1000 plus the elapsed milliseconds.
        fakeClockMs = 1000;
        scheduler = util::DTaskScheduler::getInstance();
        ASSERT_NE(scheduler, nullptr);
    }
    void TearDown() override {
        fakeClockMs = -1;
        SdkTest::TearDown();
    }
    // Frames of `step` ms until `until` ms after the start.
    void frames(int64_t step, int64_t until) {
        // Time is counted from the fixed start, not from the current clock, so a second call on
        // the same test moves the clock back to 1000 + step.
        for (int64_t t = step; t <= until; t += step) {
            fakeClockMs = 1000 + t;
            scheduler->run();
        }
    }
    util::DTaskScheduler* scheduler = nullptr;
};

TEST_F(TimerTaskTest, FiresAtFirstFrameAfterEachIntervalWithoutCatchUp) {
    lang::DPtr<Listener> l(new Listener());
    bk::TimerTaskPtr task(new bk::TimerTask(Listener::delegateOf(l.raw()), 2500, 7));
    EXPECT_TRUE(task->start());
    // Starting a running task is refused and does not register it twice, as the single entries in
    // times show.
    EXPECT_FALSE(task->start());
    // The next interval runs from the frame that fired, not from the ideal time: 2520 + 2500 =
    // 5020, and the next multiple of 40 is 5040.
    frames(40, 5200);
    // 2520 is the first frame at or after 2500; then the first at or after 5020.
    EXPECT_EQ(l->times, (std::vector<int64_t>{1000 + 2520, 1000 + 5040}));
    EXPECT_EQ(l->arguments, (std::vector<int32_t>{7, 7}));
    // A long stall fires once, not once per missed interval.
    fakeClockMs = 1000 + 20000;
    scheduler->run();
    // The clock has not moved since the last firing, so this run adds nothing.
    scheduler->run();
    EXPECT_EQ(l->times.size(), 3u);
    task->stop();
    frames(40, 30000);
    EXPECT_EQ(l->times.size(), 3u);
}

TEST_F(TimerTaskTest, ShortIntervalsBehaveAsTenMilliseconds) {
    for (int64_t interval : {0, 5, 10}) {
        lang::DPtr<Listener> l(new Listener());
        bk::TimerTaskPtr task(new bk::TimerTask(Listener::delegateOf(l.raw()), interval, 0));
        EXPECT_EQ(task->interval(), 10) << interval;
        // The previous round leaves the clock at 1025. Starting there would make the first frame,
        // 1001, a backward jump, which fires at once.
        fakeClockMs = 1000;
        task->start();
        frames(1, 25);
        EXPECT_EQ(l->times, (std::vector<int64_t>{1010, 1020})) << interval;
        task->stop();
    }
}

TEST_F(TimerTaskTest, BackwardClockJumpCountsAsElapsed) {
    lang::DPtr<Listener> l(new Listener());
    bk::TimerTaskPtr task(new bk::TimerTask(Listener::delegateOf(l.raw()), 100, 0));
    task->start();
    scheduler->run();  // takes the new task in
    // Plain subtraction would give -200 and keep the task waiting until 1100; instead it fires at
    // the next run.
    fakeClockMs = 800;
    scheduler->run();
    EXPECT_EQ(l->times, (std::vector<int64_t>{800}));
    task->stop();
}

TEST_F(TimerTaskTest, StartedTaskHoldsItselfAndStopInsideFreesIt) {
    lang::DPtr<Listener> l(new Listener());
    l->stopInside = true;
    CountedTask::destroyed = 0;
    {
        // The block drops the only outside pointer, so the task survives it only through the
        // reference it took in start().
        bk::TimerTaskPtr task(new CountedTask(Listener::delegateOf(l.raw()), 50, 0));
        task->start();
    }
    EXPECT_EQ(CountedTask::destroyed, 0);
    // The task fires at 1050, stops itself and dies; the frames up to 1200 show that nothing fires
    // again.
    frames(10, 200);
    EXPECT_EQ(l->times, (std::vector<int64_t>{1050}));
    EXPECT_EQ(CountedTask::destroyed, 1);
}

TEST_F(TimerTaskTest, DeadWeakTargetIsSwallowedAndTaskKeepsRunning) {
    auto* l = new Listener();
    // The delegate is bound while the listener still lives, then the temporary pointer below
    // destroys the listener.
    bk::WeakDelegate::WithArgument d = Listener::delegateOf(l);
    { lang::DPtr<Listener> last(l); }  // dies here
    bk::TimerTaskPtr task(new bk::TimerTask(d, 10, 0));
    task->start();
    // The task comes due in these frames with its target gone; no exception leaves run(), and the
    // task is not stopped by it.
    frames(10, 30);
    EXPECT_TRUE(task->started());
    task->stop();
    EXPECT_FALSE(task->started());
}

TEST_F(TimerTaskTest, PausedSchedulerSkipsTheTask) {
    lang::DPtr<Listener> l(new Listener());
    bk::TimerTaskPtr task(new bk::TimerTask(Listener::delegateOf(l.raw()), 100, 0));
    task->start();
    scheduler->setPaused(true);
    frames(40, 400);
    EXPECT_TRUE(l->times.empty());
    scheduler->setPaused(false);
    // Four intervals went by during the pause, yet the first run afterwards, at 1440, fires once.
    fakeClockMs += 40;
    scheduler->run();
    EXPECT_EQ(l->times.size(), 1u);
    task->stop();
}

TEST(WeakDelegateTest, InvokeWithArgumentPassesBothAndRefusesADeadTarget) {
    lang::DPtr<Listener> l(new Listener());
    bk::WeakDelegate::invokeWithArgument(Listener::delegateOf(l.raw()), nullptr, 42);
    EXPECT_EQ(l->arguments, (std::vector<int32_t>{42}));
    auto d = Listener::delegateOf(l.raw());
    l = nullptr;
    // Called directly, a dead target raises; only the timer hides this from its caller.
    EXPECT_EQ(raised([&] { bk::WeakDelegate::invokeWithArgument(d, nullptr, 1); }), lang::DNullWeakPointerException);
}

// The implementation reads its settings (an empty table) and the cache folder.
class CacheManagerTest : public SdkTest {
protected:
    void SetUp() override {
        SdkTest::SetUp();
        bk::Strings::init();
    }
    void TearDown() override {
        bk::Strings::release();
        SdkTest::TearDown();
    }
};

TEST_F(CacheManagerTest, FacadeStates) {
    using bk::CacheManager;
    auto all = str("all"), data = str("data");
    // No instance exists yet, so the calls raise whatever their arguments are.
    EXPECT_EQ(raised([] { CacheManager::pause(); }), lang::DIllegalStateException);
    EXPECT_EQ(raised([&] { CacheManager::isReady(7, all, data); }), lang::DIllegalStateException);
    EXPECT_EQ(raised([] { CacheManager::getCacheDir(); }), lang::DIllegalStateException);
    EXPECT_EQ(raised([&] { CacheManager::request(7, all, data, 0, 0, 0, 0); }), lang::DIllegalStateException);
    CacheManager::init();
    EXPECT_TRUE(CacheManager::exists());
    // A second init() is accepted and does not raise.
    CacheManager::init();
    EXPECT_FALSE(CacheManager::isReady(7, all, data));
    // Three calls share one lambda; a result of 0 means none of them threw.
    EXPECT_EQ(raised([&] {
                  CacheManager::pause();
                  CacheManager::resume();
                  CacheManager::request(7, all, data, 0, 0, 0, 0);
              }),
              0u);
    CacheManager::release();
    EXPECT_EQ(raised([] { CacheManager::pause(); }), lang::DIllegalStateException);
    // Releasing twice raises a null pointer exception, unlike the other calls without an instance,
    // which raise an illegal state.
    EXPECT_EQ(raised([] { CacheManager::release(); }), lang::DNullPointerException);
}

}  // namespace
}  // namespace qmt::test
