#include "framework/ostrel/src/common/microedition/io/http_request.h"

#include <new>

#include "engine/core/api.h"
#include "framework/ostrel/src/common/lang/exception.h"
#include "framework/ostrel/src/common/lang/pool.h"

namespace qmt::microedition::io {

using lang::throwException;

namespace {

int64_t timeLimitMs() {
    int32_t ms = DHttpRequest::kDefaultTimeLimitMs;
    if (zu::api::k7qConfigGetInt("K7Q", "HttpRequestTimeLimit", &ms) != 0 || ms <= 0)
        ms = DHttpRequest::kDefaultTimeLimitMs;
    return ms;
}

}  // namespace

void DHttpRequest::start(const DHttpConnectionPtr& connection, const HttpEventDelegate& onEvent) {
    if (started_) throwException(lang::DIllegalStateException);
    if (!connection) throwException(lang::DIllegalArgumentException);
    connection_ = connection;
    onEvent_ = onEvent;
    started_ = true;
    requestSent_ = false;
    connectStart_ = -1;
    deadline_ = nowMs() + timeLimitMs();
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
    try {
        step();
    } catch (const std::bad_alloc&) {
        // Out of memory while the request still runs (a header, a caller's share of the
        // body): it fails, and letting its connection go gives the memory back. Once it has
        // ended, the caller's handler ran out of memory on its own.
        if (!connection_) throw;
        fail(kBadReply);
    }
}

void DHttpRequest::step() {
    DHttpConnectionPtr c = connection_;
    if (nowMs() > deadline_) return fail(kTimedOut);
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
    bool answered = false;
    try {
        answered = c->pollResponse();
    } catch (const lang::DExceptionBase& e) {
        // A status line without a space, or a code that is no number: the connection has
        // no reply to give.
        if (!e.isFramework()) throw;
        return fail(kBadReply);
    }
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
        if ((code != 200 && code != 206) || !reply_ || c->isLengthBad()) return fail(kBadReply);
    }
    if (!answered && !reply_) return;
    if (reply_->available() >= 1) return notify(kNoError, kBytes);
    // A chunked body whose framing broke is no success, whenever the socket ends.
    if (c->isBodyMalformed()) return fail(kBadReply);
    const bool closed = c->getState() == DSocketConnection::kClosed;
    if (c->isBodyComplete() || (closed && !c->isBodyCut())) {
        cancel();
        return notify(kNoError, kFinished);
    }
    // The server hung up before the length it announced, or before the last chunk.
    if (closed) return fail(kTimedOut);
    if (c->isTimedOut()) fail(kTimedOut);
}

DHttpBufferedRequest::DHttpBufferedRequest()
    : body_(new qmt::io::DByteArrayOutputStream), readBuffer_(new lang::DbyteArray(kReadChunk)) {}

void DHttpBufferedRequest::start(const DHttpConnectionPtr& connection, const HttpEventDelegate& onEvent) {
    caller_ = onEvent;
    DHttpRequest::start(connection, HttpEventDelegate::bind<&DHttpBufferedRequest::onEvent>(this));
}

bool DHttpBufferedRequest::collect(DHttpRequest* request) {
    qmt::io::DDataInputStreamPtr in = request->replyStream();
    try {
        for (int32_t n = in ? in->available() : 0; n > 0;) {
            const int32_t got = in->read(readBuffer_, 0, n < kReadChunk ? n : kReadChunk);
            if (got < 0) return false;
            if (got == 0) break;
            // The body's stream at least doubles as it grows, so chunk by chunk stays linear.
            // A body the heap cannot hold fails here, before a block it cannot give is asked
            // for: that would sound the heap's alarm over one server's reply.
            const int32_t grown = body_->lengthFor(got);
            if (grown != body_->bufferLength() && !lang::heapHasRoom(static_cast<size_t>(grown))) return false;
            body_->write(readBuffer_, 0, got);
            n -= got;
        }
    } catch (const std::bad_alloc&) {
        return false;
    } catch (const lang::DExceptionBase& e) {
        // A body beyond what one array can hold.
        if (!e.isFramework()) throw;
        return false;
    }
    return true;
}

bool DHttpBufferedRequest::seal() {
    if (!lang::heapHasRoom(static_cast<size_t>(body_->size()))) return false;
    try {
        whole_ = body_->toByteArray();
    } catch (const std::bad_alloc&) {
        return false;
    }
    dropBody();
    return true;
}

void DHttpBufferedRequest::dropBody() {
    body_ = nullptr;
    body_ = new qmt::io::DByteArrayOutputStream;
}

void DHttpBufferedRequest::onEvent(DHttpRequest* request, int32_t event, int32_t error) {
    if (event == kBytes) {
        if (collect(request)) return;
        // Ended here, the request would be stepped without a connection: the caller hears
        // of it as of any bad reply.
        request->cancel();
        dropBody();
        event = kFailed;
        error = kBadReply;
    } else if (event == kFinished && !seal()) {
        dropBody();
        event = kFailed;
        error = kBadReply;
    }
    if (!caller_.isSet()) return;
    try {
        caller_.invoke(request, event, error);
    } catch (const lang::DExceptionBase& e) {
        if (!e.is(lang::DNullWeakPointerException)) throw;
    }
}

}  // namespace qmt::microedition::io
