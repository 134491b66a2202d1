/*
 * Posts one form body over HTTP, lets the task scheduler poll the transfer and hands the collected
 * reply, or null, to a weakly held delegate. run() opens the connection, starts the buffered
 * request and schedules its poll task; onHttpDone() ends the polling, wraps the body in a data
 * stream and passes it to complete(), which calls the delegate and then finish(). A framework
 * exception in run() takes the same way out with null. cancel() only tears the transfer down and
 * reaches neither complete() nor finish().
 */
#include "sdk/quillcrest/quillcrest_request.h"

#include "framework/ostrel/src/common/lang/exception.h"
#include "framework/ostrel/src/common/lang/number.h"
#include "framework/ostrel/src/common/util/task_scheduler.h"

namespace com::brightkeel::sdk::quillcrest {

namespace io = qmt::microedition::io;
using lang::DStringPtr;

QuillcrestRequest::QuillcrestRequest(const DStringPtr& u, const DStringPtr& b, const ReplyDelegate& reply)
    : url(u), body(b), replyDelegate(reply) {}

QuillcrestRequest::~QuillcrestRequest() {
    stopPolling();
    connection = nullptr;
    bufferedRequest = nullptr;
    body = nullptr;
    url = nullptr;
}

void QuillcrestRequest::stopPolling() {
    // A set target marks a registered task. Clearing pollTask afterwards makes a second call do
    // nothing, as when the destructor runs after onHttpDone().
    if (!pollTask.target) return;
    if (qmt::util::DTaskScheduler* scheduler = qmt::util::DTaskScheduler::getInstance()) scheduler->removeTask(pollTask);
    pollTask = {};
}

void QuillcrestRequest::run() {
    // Holds a reference until run() returns, because complete() may lead others to drop theirs.
    const lang::DObjectPtr self(this);
    try {
        // Only "http://" gives an HTTP connection; anything else is a request without reply.
        const io::DConnectionPtr opened = url ? io::DConnection::open(url, 3, true) : io::DConnectionPtr();
        // A null url leaves no connection and ends here too. The type check is what makes the cast
        // on the next line valid.
        if (!opened || !opened->instanceOf("DHttpConnection")) lang::throwException(lang::DIOException);
        connection = static_cast<io::DHttpConnection*>(opened.raw());
        connection->setRequestMethod(io::DHttpConnection::POST());
        connection->setRequestProperty(DStringPtr(u"User-Agent"), DStringPtr(u"Mozilla/5.0"));
        connection->setRequestProperty(DStringPtr(u"Accept-Charset"), DStringPtr(u"utf-8; q=0.8"));
        connection->setRequestProperty(DStringPtr(u"Accept"), DStringPtr(u"*/*"));
        connection->setRequestProperty(DStringPtr(u"Connection"), DStringPtr(u"Close"));
        if (body) {
            // One byte per unit, its low 8 bits: the body is form-encoded ASCII already.
            const lang::DbyteArrayPtr bytes = body->getBytes(false);
            // An empty body opens no output stream but still announces a length of 0; a null body
            // sets no length at all.
            if (bytes->length() > 0) connection->openOutputStream()->write(bytes, 0, bytes->length());
            connection->setRequestProperty(DStringPtr(u"Content-Length"), lang::DInteger::toString(bytes->length()));
        }
        connection->setRequestProperty(DStringPtr(u"Content-Type"), DStringPtr(u"application/x-www-form-urlencoded"));
        bufferedRequest = new io::DHttpBufferedRequest;
        bufferedRequest->start(connection, io::HttpEventDelegate::bind<&QuillcrestRequest::onHttpDone>(this));
        qmt::util::DTaskScheduler* scheduler = qmt::util::DTaskScheduler::getInstance();
        if (!scheduler) lang::throwNullPointerException("DTaskScheduler");
        // The copy kept here lets stopPolling() remove the same task after bufferedRequest has
        // been cleared, the order cancel() uses.
        pollTask = bufferedRequest->task();
        // Kept running while paused, so that a reply arriving then is still collected.
        scheduler->addTask(pollTask, 1, false, true);
    } catch (const lang::DExceptionBase& e) {
        if (!e.isFramework()) throw;
        // No connection, or none that takes the request: the action hears of no reply.
        bufferedRequest = nullptr;
        connection = nullptr;
        complete(nullptr);
    }
}

void QuillcrestRequest::cancel(int32_t) {
    bufferedRequest = nullptr;
    connection = nullptr;
    stopPolling();
}

void QuillcrestRequest::onHttpDone(io::DHttpRequest* request, int32_t status, int32_t) {
    const lang::DObjectPtr self(this);
    // The request is the one calling, so it must outlive the clearing of bufferedRequest below.
    const lang::DObjectPtr keep(request);
    stopPolling();
    qmt::io::DDataInputStreamPtr reply;
    if (status == io::DHttpRequest::kFinished) {
        try {
            reply = new qmt::io::DDataInputStream(qmt::io::DInputStreamPtr(
                new qmt::io::DByteArrayInputStream(static_cast<io::DHttpBufferedRequest*>(request)->getBody())));
        } catch (const lang::DExceptionBase& e) {
            // A body that cannot be wrapped counts as no reply; other exceptions pass through.
            if (!e.isFramework()) throw;
            reply = nullptr;
        }
    } else if (status == io::DHttpRequest::kFailed) {
        connection = nullptr;
    }
    bufferedRequest = nullptr;
    complete(reply);
}

void QuillcrestRequest::complete(const qmt::io::DDataInputStreamPtr& reply) {
    const lang::DObjectPtr self(this);
    try {
        if (replyDelegate.isSet()) replyDelegate.invoke(reply);
    } catch (const lang::DExceptionBase& e) {
        // The action went away: its reply is dropped.
        if (!e.is(lang::DNullWeakPointerException)) {
            finish();
            throw;
        }
    } catch (...) {
        finish();
        throw;
    }
    // Outside the try block, so that an exception from finish() itself cannot lead to a second
    // finish(). The rethrowing paths above have already called it.
    finish();
}

}  // namespace com::brightkeel::sdk::quillcrest
