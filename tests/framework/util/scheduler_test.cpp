/*
 * Tests the task scheduler, the timer list and array copying on top of a fake timer service. Tasks
 * note their tag in a log when they are called, so the log shows both which tasks ran and in what
 * order. Timers armed by the framework wait in FakeTimers until a test fires them, which keeps
 * real time out of the tests. The fake table is bound once for the process, while the armed timers
 * and the log start empty for each test.
 */
#include <cstdlib>
#include <vector>

#include "framework/ostrel/src/common/lang/system.h"
#include "framework/ostrel/src/common/util/task_scheduler.h"
#include "tests/engine/core/fake_api.h"
#include "tests/framework/framework_fixture.h"
#include "tests/framework/util/fake_platform.h"

namespace qmt::util {
namespace {

// A fake platform timer service: armed timers are held until the test fires them.
struct FakeTimers {
    struct Armed {
        K7qTimerCallback callback;
        void* user;
        uint32_t ms;
    };
    static inline std::vector<Armed> armed;
    static inline bool refuseArm = false;
    // A refusal returns -1 and holds nothing, so a test can let arming fail.
    static int32_t Set(uint32_t ms, K7qTimerCallback c, void* u) {
        if (refuseArm) return -1;
        armed.push_back({c, u, ms});
        return 0;
    }
    // A timer is known by its callback and user data together; the first match goes, and -1 means
    // there was none.
    static int32_t Cancel(K7qTimerCallback c, void* u) {
        for (size_t i = 0; i < armed.size(); ++i)
            if (armed[i].callback == c && armed[i].user == u) {
                armed.erase(armed.begin() + static_cast<long>(i));
                return 0;
            }
        return -1;
    }
    static void FireAll() {
        // The list is emptied before the callbacks run, because a callback may arm itself again.
        // Such a timer waits for the next FireAll, and the vector being walked does not change.
        std::vector<Armed> now;
        now.swap(armed);
        for (const Armed& a : now) a.callback(nullptr, a.user);
    }
};

class Task : public lang::DObject {
public:
    // The log is borrowed and must outlive the task.
    Task(std::vector<int>* log, int tag) : log_(log), tag_(tag) {}
    void step() {
        log_->push_back(tag_);
        // Runs after the tag is logged, so a task that removes itself still leaves its entry.
        if (onStep) onStep(this);
    }
    void (*onStep)(Task*) = nullptr;

private:
    std::vector<int>* log_;
    int tag_;
};

void* Malloc(size_t n) { return std::malloc(n); }
void* Realloc(void* p, size_t n) { return std::realloc(p, n); }
void Free(void* p) { std::free(p); }

// One binding for the whole program: the framework's pools live as long as the process.
class TimerEnvironment : public testing::Environment {
public:
    // All entries are set before Bind, which ends the chain on the same api_ object.
    void SetUp() override {
        api_.Set("k7qTimerSetTimer", &FakeTimers::Set).Set("k7qTimerCancelTimer", &FakeTimers::Cancel);
        api_.Set("k7qMallocBase", &Malloc).Set("k7qReallocBase", &Realloc).Set("k7qFreeBase", &Free);
        test::FakePlatform::install(api_).Bind();
    }

private:
    zu::test::FakeApi api_;
};
// Runs before main, so the environment is registered before the tests start; the test library then
// owns it and deletes it. The variable exists only for this effect.
[[maybe_unused]] testing::Environment* const g_environment = testing::AddGlobalTestEnvironment(new TimerEnvironment);

class SchedulerTest : public testing::Test {
protected:
    void SetUp() override {
        FakeTimers::armed.clear();
        FakeTimers::refuseArm = false;
    }
    // A member of the fixture, so it outlives the tasks a test body creates.
    std::vector<int> log_;
};

// Makes a new delegate on each call. Two of them for the same task count as equal, which is what
// lets a second add or a remove find the first one.
lang::WeakDelegate bindStep(Task* t) { return lang::WeakDelegate::bind<&Task::step>(t); }

TEST_F(SchedulerTest, RunsByOrderKeyAppliesPendingNextRunAndDropsRunOnce) {
    lang::DPtr<DTaskScheduler> s(new DTaskScheduler());
    lang::DPtr<Task> a(new Task(&log_, 1)), b(new Task(&log_, 2)), c(new Task(&log_, 3));
    // After the delegate come the order key, the run-once flag and the keep-running flag. The keys
    // 5, 1 and 3 for the tags 1, 2 and 3 give the order 1, 3, 2.
    s->addTask(bindStep(a.raw()), 5, false, false);
    s->addTask(bindStep(b.raw()), 1, false, false);
    s->addTask(bindStep(c.raw()), 3, true, false);
    s->run();  // applies pending only
    EXPECT_TRUE(log_.empty());
    EXPECT_EQ(s->taskCount(), 3);
    s->run();  // highest key first
    EXPECT_EQ(log_, (std::vector<int>{1, 3, 2}));
    log_.clear();
    s->run();
    EXPECT_EQ(log_, (std::vector<int>{1, 2}));
    EXPECT_EQ(s->taskCount(), 2);
}

// Equal keys: the binary search stops at the first equal key it probes and inserts before
// it, at (length - 1) / 2, so tasks added one run apart run 1, 2, 4, 3.
TEST_F(SchedulerTest, EqualKeysGoInWhereTheSearchFirstMeetsOne) {
    lang::DPtr<DTaskScheduler> s(new DTaskScheduler());
    std::vector<lang::DPtr<Task>> tasks;
    for (int n = 1; n <= 4; ++n) {
        tasks.emplace_back(new Task(&log_, n));
        s->addTask(bindStep(tasks.back().raw()), 1, false, false);
        // Applies the pending task at once, so each search works on a list that already holds the
        // earlier ones. The list grows as [1], [2,1], [3,2,1], [3,4,2,1] and is run from its end.
        s->run();
    }
    log_.clear();
    s->run();
    EXPECT_EQ(log_, (std::vector<int>{1, 2, 4, 3}));
}

TEST_F(SchedulerTest, SecondAddBeforeRunReplacesFlagsAndRemoveDuringOwnCall) {
    lang::DPtr<DTaskScheduler> s(new DTaskScheduler());
    lang::DPtr<Task> a(new Task(&log_, 1));
    s->addTask(bindStep(a.raw()), 1, true, false);
    s->addTask(bindStep(a.raw()), 1, false, false);
    EXPECT_EQ(s->pendingCount(), 1);
    s->run();
    s->run();
    s->run();
    // The first run only takes over the pending task; the other two each call it.
    EXPECT_EQ(log_.size(), 2u);  // not run once any more
    // Static, because onStep is a plain function pointer and its lambda cannot capture the
    // scheduler.
    static DTaskScheduler* current;
    current = s.raw();
    a->onStep = [](Task* t) { EXPECT_TRUE(current->removeTask(bindStep(t))); };
    log_.clear();
    s->run();
    s->run();
    EXPECT_EQ(log_.size(), 1u);
    EXPECT_EQ(s->taskCount(), 0);
}

TEST_F(SchedulerTest, DeadWeakTargetIsDroppedAloneWithoutCall) {
    lang::DPtr<DTaskScheduler> s(new DTaskScheduler());
    lang::DPtr<Task> a(new Task(&log_, 1)), b(new Task(&log_, 2));
    s->addTask(bindStep(a.raw()), 1, true, false);
    s->addTask(bindStep(b.raw()), 1, false, false);
    s->run();
    // Drops the last reference. The scheduler holds the target weakly, so it neither keeps the
    // task alive nor calls it afterwards.
    a = nullptr;
    s->run();
    EXPECT_EQ(log_, (std::vector<int>{2}));
    EXPECT_EQ(s->taskCount(), 1);
}

TEST_F(SchedulerTest, PausedRunsOnlyKeepRunningTasksFromThePauseTimer) {
    lang::DPtr<DTaskScheduler> s(new DTaskScheduler());
    lang::DPtr<Task> a(new Task(&log_, 1)), keep(new Task(&log_, 2));
    s->addTask(bindStep(a.raw()), 1, false, false);
    s->addTask(bindStep(keep.raw()), 1, false, true);
    s->run();
    s->setPaused(true);
    ASSERT_GE(s->pauseTimerId(), 0);
    ASSERT_EQ(FakeTimers::armed.size(), 1u);
    EXPECT_EQ(FakeTimers::armed[0].ms, 250u);
    // A run by hand while paused calls only the keep-running task, and the timer's run below does
    // the same; hence two entries of tag 2.
    s->run();
    FakeTimers::FireAll();  // re-arms, then runs the scheduler
    EXPECT_EQ(log_, (std::vector<int>{2, 2}));
    EXPECT_EQ(FakeTimers::armed.size(), 1u);
    s->setPaused(false);
    EXPECT_EQ(s->pauseTimerId(), -1);
    EXPECT_TRUE(FakeTimers::armed.empty());
    log_.clear();
    // Both tasks are called again, so the pause had skipped the first one without removing it.
    s->run();
    EXPECT_EQ(log_.size(), 2u);
}

void noop(int32_t, void*) {}

TEST_F(SchedulerTest, TimerIdsReuseTheLastAndTheListStopsAllOnDestruction) {
    lang::DPtr<lang::DTimerList> list(new lang::DTimerList());
    EXPECT_EQ(list->addTimer(&noop, nullptr, 10, true), 1);
    EXPECT_EQ(list->addTimer(&noop, nullptr, 10, true), 2);
    // Removing the highest id frees it, so the next timer gets 2 again and the one after it 3.
    list->removeTimer(2);
    EXPECT_EQ(list->addTimer(&noop, nullptr, 10, true), 2);
    EXPECT_EQ(list->addTimer(&noop, nullptr, 10, true), 3);
    EXPECT_EQ(FakeTimers::armed.size(), 3u);
    FakeTimers::refuseArm = true;
    // With false the timer is added without being armed, so the refusal shows in startTimer.
    EXPECT_FALSE(list->startTimer(list->addTimer(&noop, nullptr, 10, false)));
    list = nullptr;
    EXPECT_TRUE(FakeTimers::armed.empty());
}

TEST_F(SchedulerTest, ArraycopyCutsToDestinationRaisesOnShortSourceAndHandlesOverlap) {
    lang::DbyteArrayPtr src(new lang::DbyteArray(10)), dst(new lang::DbyteArray(4));
    for (int i = 0; i < 10; ++i) src->data()[i] = static_cast<signed char>(i);
    lang::DSystem::arraycopy(src, 0, dst, 0, 10);
    EXPECT_EQ(dst->data()[3], 3);
    // Only 2 bytes are left in the source after offset 2 while 5 are wanted and would fit. A start
    // beyond the source's end, 11 of 10, raises a different code below.
    EXPECT_EQ(test::raisedCode([&] { lang::DSystem::arraycopy(dst, 2, src, 0, 5); }),
              lang::DArrayIndexOutOfBoundsException);
    EXPECT_EQ(test::raisedCode([&] { lang::DSystem::arraycopy(src, 11, dst, 0, 1); }),
              lang::DIndexOutOfBoundsException);
    EXPECT_EQ(test::raisedCode([&] { lang::DSystem::arraycopy(nullptr, 0, dst, 0, 1); }),
              lang::DNullPointerException);
    // Source and target overlap. A plain copy from front to back would read bytes it had already
    // overwritten and leave 1 in slot 7 instead of 5.
    lang::DSystem::arraycopy(src, 0, src, 2, 6);
    EXPECT_EQ(src->data()[7], 5);
    EXPECT_EQ(src->data()[2], 0);
}

}  // namespace
}  // namespace qmt::util
