#include "framework/ostrel/src/common/microedition/io/http_request.h"

#include <cstring>

#include "framework/ostrel/src/common/lang/exception.h"

namespace qmt::microedition::io {

using lang::throwException;

void DHttpRequest::start(const DHttpConnectionPtr& connection, const HttpEventDelegate& onEvent) {
    if (started_) throwException(lang::DIllegalStateException);
    if (!connection) throwException(lang::DIllegalArgumentException);
    connection_ = connection;
    onEvent_ = onEvent;
    started_ = true;
    requestSent_ = false;
    connectStart_ = -1;
}

void DHttpRequest::cancel() {
    connection_ = nullptr;
    reply_ = nullptr;
    started_ = false;
    requestSent_ = false;
}

void DHttpRequest::notify(int32_t error, int32_t event) {
    if (!onEvent_.isSet()) return;
    try {
        onEvent_.invoke(this, event, error);
    } catch (const lang::DExceptionBase& e) {
        if (!e.is(lang::DNullWeakPointerException)) throw;
    }
}

void DHttpRequest::poll() {
    if (!connection_) throwException(lang::DIllegalStateException);
    // An event may drop the owner's last reference to us.
    lang::DObjectPtr self(this);
    DHttpConnectionPtr c = connection_;
    if (!requestSent_) {
        const int32_t s = c->getState();
        if (s == DSocketConnection::kConnected) {
            requestSent_ = true;
            c->sendRequest();
        } else if (s == DSocketConnection::kClosed) {
            fail(kNotConnected);
        } else {
            if (connectStart_ < 0) connectStart_ = nowMs();
            if (nowMs() - connectStart_ > kConnectTimeoutMs) fail(kTimedOut);
        }
        return;
    }
    const bool answered = c->pollResponse();
    if (answered && !reply_) {
        int32_t code = -1;
        try {
            code = c->getResponseCode();
            if (code == 200 || code == 206) reply_ = c->openDataInputStream();
        } catch (const lang::DExceptionBase& e) {
            if (!e.isFramework()) throw;
            if (c->isTimedOut()) return fail(kTimedOut);
            code = -1;
        }
        if ((code != 200 && code != 206) || !reply_) return fail(kBadReply);
    }
    if (!answered && !reply_) return;
    if (reply_->available() >= 1) return notify(kNoError, kBytes);
    // A chunked body whose framing broke is no success, whenever the socket ends.
    if (c->isBodyMalformed()) return fail(kBadReply);
    if (c->getState() == DSocketConnection::kClosed || c->isBodyComplete()) {
        cancel();
        return notify(kNoError, kFinished);
    }
    if (c->isTimedOut()) fail(kTimedOut);
}

DHttpBufferedRequest::DHttpBufferedRequest()
    : body_(new qmt::io::DByteArrayOutputStream), readBuffer_(new lang::DbyteArray(kReadChunk)) {}

void DHttpBufferedRequest::start(const DHttpConnectionPtr& connection, const HttpEventDelegate& onEvent) {
    caller_ = onEvent;
    DHttpRequest::start(connection, HttpEventDelegate::bind<&DHttpBufferedRequest::onEvent>(this));
}

void DHttpBufferedRequest::onEvent(DHttpRequest* request, int32_t event, int32_t error) {
    if (event == kBytes) {
        qmt::io::DDataInputStreamPtr in = request->replyStream();
        int32_t n = in ? in->available() : 0;
        if (n > kMaxBodyBytes - body_->size()) n = kMaxBodyBytes - body_->size() + 1;
        // The body grows once per event, not once per read: its stream copies itself on
        // every growth.
        lang::DbyteArrayPtr arrived(new lang::DbyteArray(n > 0 ? n : 0));
        int32_t taken = 0;
        bool failed = false;
        while (taken < n) {
            const int32_t want = n - taken < kReadChunk ? n - taken : kReadChunk;
            const int32_t got = in->read(readBuffer_, 0, want);
            if (got < 0) {
                failed = true;
                break;
            }
            if (got == 0) break;
            std::memcpy(arrived->data() + taken, readBuffer_->data(), static_cast<size_t>(got));
            taken += got;
        }
        if (failed || body_->size() + taken > kMaxBodyBytes) {
            // Ended here, the request would be stepped without a connection: the caller
            // hears of it as of any bad reply.
            request->cancel();
            event = kFailed;
            error = kBadReply;
        } else {
            if (taken > 0) body_->write(arrived, 0, taken);
            return;
        }
    }
    if (!caller_.isSet()) return;
    try {
        caller_.invoke(request, event, error);
    } catch (const lang::DExceptionBase& e) {
        if (!e.is(lang::DNullWeakPointerException)) throw;
    }
}

}  // namespace qmt::microedition::io
