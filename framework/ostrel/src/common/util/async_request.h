// Long-running jobs that start once and report their own end, and the queue that runs them
// one after the other in adding order. Game thread only.
#pragma once

#include <cstdint>

#include "framework/ostrel/src/common/lang/object.h"
#include "framework/ostrel/src/common/util/vector.h"

namespace qmt::util {

class AsyncRequestQueue;

class AsyncRequest : public lang::DObject {
public:
    QMT_CLASS_NAME(AsyncRequest)
    // Runs the request unless it was started before.
    void start();
    // The work is over: the queue (while it lives) drops the request and starts the next.
    void finish();
    bool isStarted() const { return started_; }
    bool isQueued() const { return queue_.get() != nullptr; }

protected:
    virtual void run() = 0;
    virtual void cancel(int32_t code) = 0;

private:
    friend class AsyncRequestQueue;
    lang::DWeakPointer queue_;
    bool started_ = false;
};
using AsyncRequestPtr = lang::DPtr<AsyncRequest>;

class AsyncRequestQueue final : public lang::DObject {
public:
    using Delegate = lang::WeakDelegateOf<void(AsyncRequestQueue*, AsyncRequest*)>;
    QMT_CLASS_NAME(AsyncRequestQueue)

    // Appends the request and starts it when the queue was empty. A request belongs to at
    // most one living queue at a time (DIllegalArgumentException).
    void add(const AsyncRequestPtr& request);
    // Called through AsyncRequest::finish for the running request (element 0).
    void requestFinished(AsyncRequest* request);
    // Cancels every request, the last added first; notify calls the finished delegate for each.
    void cancelAll(int32_t code, bool notify);
    bool isEmpty() const { return !requests_ || requests_->isEmpty(); }
    int size() const { return requests_ ? requests_->size() : 0; }

    void setAddedDelegate(const Delegate& d) { added_ = d; }
    void setFinishedDelegate(const Delegate& d) { finished_ = d; }

private:
    DVectorPtr requests_;
    Delegate added_;
    Delegate finished_;
};
using AsyncRequestQueuePtr = lang::DPtr<AsyncRequestQueue>;

}  // namespace qmt::util
