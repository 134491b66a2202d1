// Queued HTTP requests: each runs when its queue's turn comes, opens (or takes) a
// connection, starts a request driver stepped by the task scheduler once per frame, and
// finishes once the transfer has ended, so that the queue starts the next. Game thread only.
#pragma once

#include <cstdint>

#include "framework/ostrel/src/common/microedition/io/http_request.h"
#include "framework/ostrel/src/common/util/async_request.h"
#include "framework/ostrel/src/common/util/hashtable.h"

namespace qmt::microedition::io {

class DAsyncHttpRequestBase : public util::AsyncRequest {
public:
    QMT_CLASS_NAME(DAsyncHttpRequestBase)
    enum Status : int32_t { kCompleted = 0, kFailed = 2 };

    // Either a URL to GET (the request opens the connection) or a connection the owner
    // prepared (method, headers, body).
    DAsyncHttpRequestBase(const lang::DStringPtr& url, const DHttpConnectionPtr& connection)
        : connection_(connection), url_(url) {}
    ~DAsyncHttpRequestBase() override;

    // Status 0 or 2 ends the transfer and calls onCompleted or onFailed; any other status
    // raises DIllegalArgumentException. The request finishes in every case.
    virtual void onFinished(lang::DObject* result, int32_t status, int32_t extra);
    // The driver's end events: 2 completes, 0 fails.
    void onRequestEvent(DHttpRequest* request, int32_t event, int32_t error);

    const lang::DStringPtr& getUrl() const { return url_; }
    // Extra request headers, copied into the connection when the request runs.
    void setRequestHeaders(const util::DHashtablePtr& headers) { headers_ = headers; }
    const DHttpRequestPtr& httpRequest() const { return httpRequest_; }
    const DHttpConnectionPtr& connection() const { return connection_; }

    void run() override;
    void cancel(int32_t code) override;

protected:
    // The driver, started on the connection and bound back to this request.
    virtual DHttpRequestPtr createRequest(const DHttpConnectionPtr& connection) = 0;
    virtual void onCompleted(lang::DObject* result, int32_t extra) = 0;
    virtual void onFailed(lang::DObject* result) = 0;

private:
    void stopStepping();

    DHttpRequestPtr httpRequest_;
    DHttpConnectionPtr connection_;
    lang::WeakDelegate stepTask_;
    lang::DStringPtr url_;
    util::DHashtablePtr headers_;
};

// Hands the whole body to its caller at the end: (body, user data), or (null, user data)
// on any failure.
class DAsyncHttpBufferedRequest final : public DAsyncHttpRequestBase {
public:
    QMT_CLASS_NAME(DAsyncHttpBufferedRequest)
    using Callback = lang::WeakDelegateOf<void(const lang::DbyteArrayPtr&, const lang::DObjectPtr&)>;
    DAsyncHttpBufferedRequest(const lang::DStringPtr& url, const Callback& caller, const lang::DObjectPtr& userData,
                              const DHttpConnectionPtr& connection)
        : DAsyncHttpRequestBase(url, connection), caller_(caller), userData_(userData) {}

protected:
    DHttpRequestPtr createRequest(const DHttpConnectionPtr& connection) override;
    void onCompleted(lang::DObject* result, int32_t extra) override;
    void onFailed(lang::DObject* result) override;

private:
    void relayEvent(DHttpRequest* request, int32_t event, int32_t error) { onRequestEvent(request, event, error); }

    Callback caller_;
    lang::DObjectPtr userData_;
};

// Hands the reply stream to its caller whenever bytes are available: (stream, 1, user data)
// each such frame, then (null, 2, user data); (null, 0, user data) on failure.
class DAsyncHttpRequest final : public DAsyncHttpRequestBase {
public:
    QMT_CLASS_NAME(DAsyncHttpRequest)
    using Callback =
        lang::WeakDelegateOf<void(const qmt::io::DDataInputStreamPtr&, int32_t, const lang::DObjectPtr&)>;
    DAsyncHttpRequest(const lang::DStringPtr& url, const Callback& caller, const lang::DObjectPtr& userData,
                      const DHttpConnectionPtr& connection)
        : DAsyncHttpRequestBase(url, connection), caller_(caller), userData_(userData) {}

protected:
    DHttpRequestPtr createRequest(const DHttpConnectionPtr& connection) override;
    void onCompleted(lang::DObject* result, int32_t extra) override;
    void onFailed(lang::DObject* result) override;

private:
    void onEvent(DHttpRequest* request, int32_t event, int32_t error);

    Callback caller_;
    lang::DObjectPtr userData_;
};

}  // namespace qmt::microedition::io
