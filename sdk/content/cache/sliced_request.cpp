/*
 * Drives a request through a scheduler task: run adds it, each pass calls slice, and end or cancel
 * removes it.
 */
#include "sdk/content/cache/sliced_request.h"

#include "framework/ostrel/src/common/lang/exception.h"
#include "framework/ostrel/src/common/util/task_scheduler.h"

namespace com::brightkeel::sdk {

void SlicedRequest::run() {
    // The weak id ties the task to this object without keeping it alive.
    stepTask_ = {this, &onSlice, weakPointer().id()};
    qmt::util::DTaskScheduler* scheduler = qmt::util::DTaskScheduler::getInstance();
    if (!scheduler) lang::throwNullPointerException("SlicedRequest");
    scheduler->addTask(stepTask_, 1, false, true);
}

void SlicedRequest::cancel(int32_t) { stopSlices(); }

void SlicedRequest::stopSlices() {
    if (qmt::util::DTaskScheduler* scheduler = qmt::util::DTaskScheduler::getInstance())
        scheduler->removeTask(stepTask_);
}

void SlicedRequest::end() {
    // The task goes first, so nothing that finish sets off meets another slice.
    stopSlices();
    finish();
}

}  // namespace com::brightkeel::sdk
