// One player-service request: the form body posted to the endpoint, the whole reply collected
// by the framework's buffered request while the game runs, then handed as a data stream to the
// action's reply delegate. Always run through a platform's request queue, so one request of a
// platform is on the wire at a time. Game fibre only.
#pragma once

#include <cstdint>

#include "framework/ostrel/src/common/io/streams.h"
#include "framework/ostrel/src/common/microedition/io/http_request.h"
#include "framework/ostrel/src/common/util/async_request.h"

namespace com::brightkeel::sdk::quillcrest {

namespace lang = qmt::lang;

class QuillcrestRequest final : public qmt::util::AsyncRequest {
public:
    // Called once with the reply, or with null when there is none; held weakly.
    using ReplyDelegate = lang::WeakDelegateOf<void(const qmt::io::DDataInputStreamPtr&)>;

    QuillcrestRequest(const lang::DStringPtr& url, const lang::DStringPtr& body, const ReplyDelegate& reply);
    ~QuillcrestRequest() override;
    QMT_CLASS_NAME(QuillcrestRequest)

    // The buffered request's end: 2 with the whole body, 0 failed.
    void onHttpDone(qmt::microedition::io::DHttpRequest* request, int32_t status, int32_t detail);

protected:
    void run() override;
    // Stops the transfer; the delegate is not called.
    void cancel(int32_t code) override;

private:
    void stopPolling();
    // Hands the reply (or none) to the delegate, then lets the queue go on, whatever happens.
    void complete(const qmt::io::DDataInputStreamPtr& reply);

    lang::DStringPtr url;
    lang::DStringPtr body;
    qmt::microedition::io::DHttpBufferedRequestPtr bufferedRequest;
    qmt::microedition::io::DHttpConnectionPtr connection;
    ReplyDelegate replyDelegate;
    lang::WeakDelegate pollTask;
};
using QuillcrestRequestPtr = lang::DPtr<QuillcrestRequest>;

}  // namespace com::brightkeel::sdk::quillcrest
