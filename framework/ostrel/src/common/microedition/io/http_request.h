// The HTTP request driver: a scheduler task that advances one DHttpConnection per frame
// (connect, send, status and headers, body) and reports through one event delegate; and the
// buffered request, which collects the body in memory. Game thread only.
//
// Whatever the server sends, the request ends as a request: a reply the connection cannot
// parse (or whose Content-Length is negative or no number), a body cut short of its length or last chunk, an exchange that outlasts the time
// limit, and a body larger than the memory the module can get all fail it, and its caller
// hears of that as of any failed request.
#pragma once

#include <cstdint>

#include "framework/ostrel/src/common/microedition/io/http_connection.h"

namespace qmt::microedition::io {

class DHttpRequest;
// (request, event, error): event 1 bytes available, 2 finished, 0 failed with error 1 bad
// reply (or one too large to hold), 2 time-out or a body cut short, 3 closed before
// connecting.
using HttpEventDelegate = lang::WeakDelegateOf<void(DHttpRequest*, int32_t, int32_t)>;

class DHttpRequest : public lang::DObject {
public:
    QMT_CLASS_NAME(DHttpRequest)
    enum Event : int32_t { kFailed = 0, kBytes = 1, kFinished = 2 };
    enum Error : int32_t { kNoError = 0, kBadReply = 1, kTimedOut = 2, kNotConnected = 3 };
    static constexpr int64_t kConnectTimeoutMs = 10000;
    // The whole exchange, from start to the body's end: setting [K7Q] HttpRequestTimeLimit
    // (milliseconds), this when it is not set or not above 0. A server that drips its reply
    // byte by byte never lets the idle time-out pass, and the queue behind it waits.
    static constexpr int32_t kDefaultTimeLimitMs = 60000;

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
    void step();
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
    int64_t deadline_ = 0;
};
using DHttpRequestPtr = lang::DPtr<DHttpRequest>;

class DHttpBufferedRequest final : public DHttpRequest {
public:
    QMT_CLASS_NAME(DHttpBufferedRequest)
    static constexpr int32_t kReadChunk = 1024;

    DHttpBufferedRequest();
    // The caller gets the events 0 and 2.
    void start(const DHttpConnectionPtr& connection, const HttpEventDelegate& onEvent) override;
    // The body so far; after the end, the whole body (the same array each time).
    lang::DbyteArrayPtr getBody() const { return whole_ ? whole_ : body_->toByteArray(); }

private:
    void onEvent(DHttpRequest* request, int32_t event, int32_t error);
    // Appends what the reply stream holds to the body; false when it cannot be read or held.
    bool collect(DHttpRequest* request);
    // Makes the whole body once; false when there is no memory for it.
    bool seal();
    // Lets the collected bytes go (first, then a new empty stream), so that the caller hears
    // of the end with memory to spare.
    void dropBody();

    HttpEventDelegate caller_;
    qmt::io::DByteArrayOutputStreamPtr body_;
    lang::DbyteArrayPtr whole_;
    lang::DbyteArrayPtr readBuffer_;
};
using DHttpBufferedRequestPtr = lang::DPtr<DHttpBufferedRequest>;

}  // namespace qmt::microedition::io
