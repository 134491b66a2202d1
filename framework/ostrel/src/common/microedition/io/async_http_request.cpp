/*
 * Runs queued HTTP requests from opening the connection to telling the caller. run() prepares the
 * connection, lets the subclass create and start a driver, and registers the driver's step with
 * the task scheduler. The driver's events come back through onRequestEvent to onFinished, which
 * stops the stepping, lets go of driver and connection, calls the subclass's onCompleted or
 * onFailed, and then calls finish() so the queue can go on.
 */
#include "framework/ostrel/src/common/microedition/io/async_http_request.h"

#include "framework/ostrel/src/common/lang/exception.h"
#include "framework/ostrel/src/common/util/task_scheduler.h"

namespace qmt::microedition::io {

using lang::DString;
using lang::DStringPtr;
using lang::throwException;

DAsyncHttpRequestBase::~DAsyncHttpRequestBase() { stopStepping(); }

void DAsyncHttpRequestBase::stopStepping() {
    // A null target means no step is registered, so calling this twice, or from the destructor
    // after a normal end, does nothing.
    if (!stepTask_.target) return;
    if (util::DTaskScheduler* scheduler = util::DTaskScheduler::getInstance()) scheduler->removeTask(stepTask_);
    stepTask_ = {};
}

void DAsyncHttpRequestBase::run() {
    // Holds a reference for the whole call, since finish() below may lead to the last other one
    // being dropped.
    lang::DObjectPtr self(this);
    try {
        if (!connection_) {
            if (!url_ || url_->length() == 0) throwException(lang::DIllegalStateException);
            DConnectionPtr opened = DConnection::open(url_, 1, true);
            if (!opened || !opened->instanceOf("DHttpConnection")) throwException(lang::DIllegalArgumentException);
            connection_ = static_cast<DHttpConnection*>(opened.raw());
            connection_->setRequestMethod(DHttpConnection::GET());
            // Asks the server to close the connection after its reply.
            connection_->setRequestProperty(DStringPtr(new DString(u"Connection")), DStringPtr(new DString(u"close")));
        }
        // Applies to a connection the owner prepared as well. It must precede createRequest, which
        // starts the driver on the connection.
        if (headers_) {
            for (util::DEnumerationPtr keys = headers_->keys(); keys->hasMoreElements();) {
                DStringPtr key(static_cast<DString*>(keys->nextElement()));
                connection_->setRequestProperty(key, DStringPtr(static_cast<DString*>(headers_->get(key))));
            }
        }
        httpRequest_ = createRequest(connection_);
        util::DTaskScheduler* scheduler = util::DTaskScheduler::getInstance();
        if (!scheduler) throwException(lang::DNullPointerException);
        stepTask_ = httpRequest_->task();
        scheduler->addTask(stepTask_, 1, false, false);
    } catch (const lang::DExceptionBase& e) {
        // Left running, the request would hold up its queue for good.
        if (!e.isFramework()) throw;
        httpRequest_ = nullptr;
        connection_ = nullptr;
        stepTask_ = {};
        finish();
        throw;
    }
}

// Doesn't call finish() itself: onEvent does so right after calling this.
void DAsyncHttpRequestBase::cancel(int32_t) {
    httpRequest_ = nullptr;
    connection_ = nullptr;
    stopStepping();
}

void DAsyncHttpRequestBase::onFinished(lang::DObject* result, int32_t status, int32_t extra) {
    lang::DObjectPtr self(this);
    // result is the driver, and clearing httpRequest_ below may drop its last other reference
    // while onCompleted still has to read the reply from it.
    lang::DObjectPtr keep(result);
    try {
        if (status != kCompleted && status != kFailed) throwException(lang::DIllegalArgumentException);
        // Stepping stops and the members are cleared before the caller's callback runs, so the
        // callback already sees a request without driver or connection.
        stopStepping();
        httpRequest_ = nullptr;
        connection_ = nullptr;
        if (status == kCompleted) onCompleted(result, extra);
        else onFailed(result);
    } catch (...) {
        // An exception from the callback, or from the status check, still ends the request before
        // it travels on.
        finish();
        throw;
    }
    finish();
}

void DAsyncHttpRequestBase::onRequestEvent(DHttpRequest* request, int32_t event, int32_t error) {
    if (event == DHttpRequest::kFinished) onFinished(request, kCompleted, error);
    else if (event == DHttpRequest::kFailed) onFinished(request, kFailed, error);
}

DHttpRequestPtr DAsyncHttpBufferedRequest::createRequest(const DHttpConnectionPtr& connection) {
    DHttpBufferedRequestPtr request(new DHttpBufferedRequest);
    request->start(connection, HttpEventDelegate::bind<&DAsyncHttpBufferedRequest::relayEvent>(this));
    return DHttpRequestPtr(request.raw());
}

void DAsyncHttpBufferedRequest::onCompleted(lang::DObject* result, int32_t) {
    // The cast holds because createRequest of this class makes a DHttpBufferedRequest, and
    // relayEvent passes that same object on as the result.
    if (caller_.isSet()) caller_.invoke(static_cast<DHttpBufferedRequest*>(result)->getBody(), userData_);
}

void DAsyncHttpBufferedRequest::onFailed(lang::DObject*) {
    if (caller_.isSet()) caller_.invoke(nullptr, userData_);
}

DHttpRequestPtr DAsyncHttpRequest::createRequest(const DHttpConnectionPtr& connection) {
    DHttpRequestPtr request(new DHttpRequest);
    request->start(connection, HttpEventDelegate::bind<&DAsyncHttpRequest::onEvent>(this));
    return request;
}

void DAsyncHttpRequest::onEvent(DHttpRequest* request, int32_t event, int32_t error) {
    // Only byte events are handled here; the end events take the common path through
    // onRequestEvent.
    if (event != DHttpRequest::kBytes) return onRequestEvent(request, event, error);
    if (!caller_.isSet()) return;
    // The callback may drop the last outside reference to this request, and the catch block still
    // uses it.
    lang::DObjectPtr self(this);
    try {
        caller_.invoke(request->replyStream(), 1, userData_);
    } catch (const lang::DExceptionBase& e) {
        if (!e.isFramework()) throw;
        // The caller gave up: the transfer stops with it, and the queue moves on.
        cancel(0);
        finish();
    }
}

void DAsyncHttpRequest::onCompleted(lang::DObject* result, int32_t) {
    if (caller_.isSet()) caller_.invoke(static_cast<DHttpRequest*>(result)->replyStream(), 2, userData_);
}

void DAsyncHttpRequest::onFailed(lang::DObject*) {
    if (caller_.isSet()) caller_.invoke(nullptr, 0, userData_);
}

}  // namespace qmt::microedition::io
