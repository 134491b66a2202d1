/*
 * Calls a delegate repeatedly by polling the clock. The scheduler entry leads to tick, which does
 * nothing until the interval has passed since the last firing and then hands the task and its
 * argument to run. start takes a reference to the task itself before registering the entry, and
 * stop removes the entry before dropping it, so that reference is both the started flag and what
 * keeps the task alive.
 */
#include "sdk/core/bksdk/src/com/brightkeel/sdk/timer_task.h"

#include <algorithm>

#include "framework/ostrel/src/common/lang/exception.h"
#include "framework/ostrel/src/common/util/task_scheduler.h"
#include "framework/ostrel/src/common/lang/system.h"

namespace com::brightkeel::sdk {

void WeakDelegate::invokeWithArgument(const WithArgument& delegate, lang::DObjectPtr object, int32_t argument) {
    delegate.invoke(object, argument);
}

TimerTask::TimerTask(const WeakDelegate::WithArgument& callback, int64_t intervalMs, int32_t userArgument)
    : callback_(callback), interval_(std::max(intervalMs, kMinimumInterval)), userArgument_(userArgument) {}

TimerTask::~TimerTask() = default;

bool TimerTask::start() {
    if (selfReference_) return false;
    selfReference_ = TimerTaskPtr(this);
    lastFire_ = lang::DSystem::currentTimeMillis(false);
    schedulerEntry_ = {this, &TimerTask::onSchedulerRun, weakPointer().id()};
    qmt::util::DTaskScheduler* scheduler = qmt::util::DTaskScheduler::getInstance();
    // Without a scheduler the start is undone, so started() stays false and start can be tried
    // again.
    if (!scheduler) {
        schedulerEntry_ = {};
        selfReference_ = nullptr;
        lang::throwNullPointerException("TimerTask");
    }
    scheduler->addTask(schedulerEntry_, 1, false, false);
    return true;
}

void TimerTask::stop() {
    if (!selfReference_) return;
    if (qmt::util::DTaskScheduler* scheduler = qmt::util::DTaskScheduler::getInstance())
        scheduler->removeTask(schedulerEntry_);
    schedulerEntry_ = {};
    // Keeps the task alive until stop returns, as the field may hold the last reference.
    TimerTaskPtr self = selfReference_;
    selfReference_ = nullptr;
}

void TimerTask::run(const TimerTaskPtr& task, int32_t argument) {
    if (callback_.isSet()) WeakDelegate::invokeWithArgument(callback_, lang::DObjectPtr(task), argument);
}

void TimerTask::onSchedulerRun(lang::DObject* task) { static_cast<TimerTask*>(task)->tick(); }

int32_t TimerTask::tick() {
    if (!selfReference_) return 0;
    int64_t now = lang::DSystem::currentTimeMillis(false);
    // The absolute difference lets a clock set back by an hour fire at once instead of stalling
    // the timer for that hour.
    int64_t elapsed = now >= lastFire_ ? now - lastFire_ : lastFire_ - now;
    if (elapsed < interval_) return 0;
    lastFire_ = now;
    // Held for the call: the callback may stop the task and drop the last reference.
    TimerTaskPtr hold(this);
    try {
        run(hold, userArgument_);
    } catch (const lang::DExceptionBase& e) {
        if (!e.isFramework()) throw;
    }
    return 0;
}

}  // namespace com::brightkeel::sdk
