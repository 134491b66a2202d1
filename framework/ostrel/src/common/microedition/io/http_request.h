// The HTTP request driver: a scheduler task that advances one DHttpConnection per frame
// (connect, send, status and headers, body) and reports through one event delegate; and the
// buffered request, which collects the body in memory. Game thread only.
#pragma once

#include <cstdint>

#include "framework/ostrel/src/common/microedition/io/http_connection.h"

namespace qmt::microedition::io {

class DHttpRequest;
// (request, event, error): event 1 bytes available, 2 finished, 0 failed with error 1 bad
// reply, 2 time-out, 3 closed before connecting.
using HttpEventDelegate = lang::WeakDelegateOf<void(DHttpRequest*, int32_t, int32_t)>;

class DHttpRequest : public lang::DObject {
public:
    QMT_CLASS_NAME(DHttpRequest)
    enum Event : int32_t { kFailed = 0, kBytes = 1, kFinished = 2 };
    enum Error : int32_t { kNoError = 0, kBadReply = 1, kTimedOut = 2, kNotConnected = 3 };
    static constexpr int64_t kConnectTimeoutMs = 10000;

    // DIllegalStateException when started, DIllegalArgumentException without a connection.
    virtual void start(const DHttpConnectionPtr& connection, const HttpEventDelegate& onEvent);
    // Drops the connection and the reply stream; sends no event.
    virtual void cancel();
    // The scheduler task: one step of the exchange.
    void poll();
    // The task delegate for the scheduler.
    lang::WeakDelegate task() { return lang::WeakDelegate::bind<&DHttpRequest::poll>(this); }

    const qmt::io::DDataInputStreamPtr& replyStream() const { return reply_; }
    bool isStarted() const { return started_; }
    bool isRequestSent() const { return requestSent_; }

protected:
    void notify(int32_t error, int32_t event);

private:
    void fail(int32_t error) {
        cancel();
        notify(error, kFailed);
    }

    DHttpConnectionPtr connection_;
    qmt::io::DDataInputStreamPtr reply_;
    bool started_ = false;
    HttpEventDelegate onEvent_;
    bool requestSent_ = false;
    int64_t connectStart_ = -1;
};
using DHttpRequestPtr = lang::DPtr<DHttpRequest>;

class DHttpBufferedRequest final : public DHttpRequest {
public:
    QMT_CLASS_NAME(DHttpBufferedRequest)
    static constexpr int32_t kReadChunk = 1024;
    // A body past this ends the request as a bad reply instead of growing without end.
    static constexpr int32_t kMaxBodyBytes = 4 * 1024 * 1024;

    DHttpBufferedRequest();
    // The caller gets the events 0 and 2.
    void start(const DHttpConnectionPtr& connection, const HttpEventDelegate& onEvent) override;
    // The body so far; still there after the end.
    lang::DbyteArrayPtr getBody() const { return body_->toByteArray(); }

private:
    void onEvent(DHttpRequest* request, int32_t event, int32_t error);

    HttpEventDelegate caller_;
    qmt::io::DByteArrayOutputStreamPtr body_;
    lang::DbyteArrayPtr readBuffer_;
};
using DHttpBufferedRequestPtr = lang::DPtr<DHttpBufferedRequest>;

}  // namespace qmt::microedition::io
