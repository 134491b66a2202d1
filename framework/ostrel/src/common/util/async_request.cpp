/*
 * Runs requests one at a time: the one at element 0 is running, and its finish makes the queue
 * remove it and start the next. A request points to its queue only weakly. add starts a request
 * itself only when it finds the queue empty.
 */
#include "framework/ostrel/src/common/util/async_request.h"

namespace qmt::util {

using lang::throwException;

void AsyncRequest::start() {
    if (started_) return;
    // Set before run, because a run that finishes at once would otherwise be turned away by the
    // check in finish.
    started_ = true;
    run();
}

void AsyncRequest::finish() {
    if (!started_) return;
    // The queue drops its reference to us on the way.
    lang::DObjectPtr self(this);
    if (lang::DObjectPtr queue = queue_.get()) static_cast<AsyncRequestQueue*>(queue.get())->requestFinished(this);
    started_ = false;
}

void AsyncRequestQueue::add(const AsyncRequestPtr& request) {
    if (!request) throwException(lang::DNullPointerException);
    if (request->queue_.get()) throwException(lang::DIllegalArgumentException);
    if (!requests_) requests_ = new DVector(4);
    const int n = requests_->size();
    requests_->addElement(lang::DObjectPtr(request.raw()));
    // Must be set before start: a request that finishes inside run reaches the queue only through
    // this pointer.
    request->queue_ = weakPointer();
    if (n == 0) request->start();
    if (added_.isSet()) added_.invoke(this, request.raw());
}

void AsyncRequestQueue::requestFinished(AsyncRequest* request) {
    if (!requests_) throwException(lang::DIllegalStateException);
    if (!request) throwException(lang::DNullPointerException);
    if (requests_->isEmpty()) throwException(lang::DArrayIndexOutOfBoundsException);
    if (request->queue_.id() != weakId() || !requests_->elementAt(0)->equals(request))
        throwException(lang::DIllegalArgumentException);
    lang::DObjectPtr hold(request);
    lang::DObjectPtr self(this);
    requests_->removeElementAt(0);
    request->queue_ = lang::DWeakPointer();
    // Read before the delegate runs: if the queue is empty here and the delegate adds a request,
    // add starts that one.
    AsyncRequestPtr next = requests_->isEmpty() ? nullptr : static_cast<AsyncRequest*>(requests_->elementAt(0));
    if (finished_.isSet()) finished_.invoke(this, request);
    if (next) next->start();
}

void AsyncRequestQueue::cancelAll(int32_t code, bool notify) {
    if (!requests_) return;
    lang::DObjectPtr self(this);
    // Going from the back leaves the running request for last, so if its cancel calls finish, no
    // waiting request is left to start.
    while (!requests_->isEmpty()) {
        AsyncRequestPtr request(static_cast<AsyncRequest*>(requests_->lastElement().raw()));
        request->cancel(code);
        request->queue_ = lang::DWeakPointer();
        // A cancel that finished the running request has removed it already.
        const int at = requests_->indexOf(lang::DObjectPtr(request.raw()));
        if (at >= 0) requests_->removeElementAt(at);
        if (notify && finished_.isSet()) finished_.invoke(this, request.raw());
    }
}

}  // namespace qmt::util
