// The HTTP/1.1 client over the framework's socket connections: nothing blocks; the request
// driver sends once the socket is connected and polls until the reply's headers are in.
#pragma once

#include <cstdint>

#include "framework/ostrel/src/common/io/streams.h"
#include "framework/ostrel/src/common/microedition/io/socket_connection.h"
#include "framework/ostrel/src/common/util/cyclic_buf.h"
#include "framework/ostrel/src/common/util/hashtable.h"

namespace qmt::microedition::io {

class DHttpInputStream;
class DChunkedInputStream;

class DHttpConnection final : public DConnection {
public:
    QMT_CLASS_NAME(DHttpConnection)
    DHttpConnection(const lang::DStringPtr& url, int32_t mode, bool timeouts);
    ~DHttpConnection() override;

    enum State : int32_t { kSetUp = 0, kSent = 1, kHeaders = 2, kDone = 3, kFailed = 4 };
    static constexpr int64_t kIdleTimeoutMs = 15000;
    static constexpr int32_t kMaxHeaderBytes = 64 * 1024;

    int32_t getState() override;
    void close() override {}
    qmt::io::DInputStream* openInputStream();
    qmt::io::DDataInputStream* openDataInputStream();
    qmt::io::DByteArrayOutputStream* openOutputStream();
    lang::DStringPtr getEncoding();
    int64_t getLength();
    lang::DStringPtr getType();
    int32_t getResponseCode();
    void sendRequest();
    bool pollResponse();
    bool isTimedOut();

    void setRequestMethod(const lang::DStringPtr& method);
    void setRequestProperty(const lang::DStringPtr& key, const lang::DStringPtr& value);
    lang::DStringPtr getHeaderField(const lang::DStringPtr& name);
    static lang::DStringPtr GET();
    static lang::DStringPtr POST();

    // The body has provably arrived whole: a chunked body's last chunk, or Content-Length
    // bytes of a plain one. A server that keeps the connection open then ends nothing.
    bool isBodyComplete();
    // Asked once the socket has closed: the body ended before its last chunk or before the
    // length its header announced. A plain body without a length ends where the socket does.
    bool isBodyCut();
    // A chunked body that broke off in its framing.
    bool isBodyMalformed() const;
    // A plain reply whose Content-Length is negative or no number: its body has no known end,
    // and a reply framed that way is no reply (a chunked one goes by its chunks instead).
    bool isLengthBad();

    int32_t phase() const { return state_; }
    const lang::DStringPtr& host() const { return host_; }
    int32_t port() const { return port_; }
    const lang::DStringPtr& path() const { return path_; }
    const lang::DStringPtr& responseMessage() const { return message_; }
    void noteActivity();

private:
    void checkResponseState();
    // The reply's Content-Length; -1 without one (or one that is no number).
    int64_t announcedLength();
    lang::DStringPtr lookup(const char16_t* name);
    bool readIntoBuffer();
    // The next line up to LF without it; null when the buffer ran dry.
    lang::DStringPtr takeLine();
    bool failed() { state_ = kFailed; return true; }
    // An unfinished line can never end once the socket closed and its bytes are all read.
    bool endsUnfinished() {
        return getState() == DSocketConnection::kClosed && socketIn_->available() <= 0 && failed();
    }

    util::DHashtablePtr responseHeaders_;
    int32_t code_ = -1;
    lang::DStringPtr message_;
    lang::DStringPtr method_;
    lang::DStringPtr url_, host_, path_;
    int32_t port_ = 80;
    util::DHashtablePtr requestHeaders_;
    [[maybe_unused]] int32_t mode_;
    [[maybe_unused]] bool timeouts_;
    qmt::io::DByteArrayOutputStreamPtr body_;
    DSocketConnectionPtr socket_;
    lang::DPtr<qmt::io::DInputStream> socketIn_;
    util::DCyclicBufPtr buffer_;
    lang::DPtr<qmt::io::DInputStream> reply_;
    // The two kinds of reply_ (owned through it).
    DHttpInputStream* plainReply_ = nullptr;
    DChunkedInputStream* chunkedReply_ = nullptr;
    int32_t state_ = kSetUp;
    int32_t headerBytes_ = 0;
    int64_t lastActivity_ = -1;
};
using DHttpConnectionPtr = lang::DPtr<DHttpConnection>;

// The reply body: bytes the header reader already buffered, then the socket.
class DHttpInputStream final : public qmt::io::DInputStream {
public:
    QMT_CLASS_NAME(DHttpInputStream)
    DHttpInputStream(DHttpConnection* owner, qmt::io::DInputStream* in, util::DCyclicBuf* buffer,
                     const lang::DStringPtr& name);
    using qmt::io::DInputStream::read;
    int32_t available() override;
    int32_t read(void* buffer, int32_t length) override;
    int32_t read(const lang::DbyteArrayPtr& array, int32_t offset, int32_t length) override;
    int32_t read() override;
    void close() override;
    void reset() override {}
    int64_t skip(int64_t) override { return 0; }
    int64_t getPosition() override { return -1; }
    lang::DStringPtr getName() override { return name_; }
    int64_t delivered() const { return delivered_; }

private:
    // Every read restarts the connection's idle clock, so a slow body does not time out.
    void noteActivity();

    lang::DPtr<qmt::io::DInputStream> in_;
    int64_t delivered_ = 0;
    util::DCyclicBufPtr buffer_;
    lang::DStringPtr name_;
    lang::DWeakPointer owner_;
};

// Chunked transfer coding over the reply body.
class DChunkedInputStream final : public qmt::io::DInputStream {
public:
    QMT_CLASS_NAME(DChunkedInputStream)
    static constexpr int32_t kMaxSizeLine = 33;
    static constexpr int32_t kMaxExtensionLine = 4096;
    explicit DChunkedInputStream(qmt::io::DInputStream* inner) : inner_(inner) {}
    using qmt::io::DInputStream::read;
    int32_t available() override;
    int32_t read(void* buffer, int32_t length) override;
    int32_t read(const lang::DbyteArrayPtr& array, int32_t offset, int32_t length) override;
    int32_t read() override;
    void close() override { inner_ = nullptr; }
    void reset() override {}
    int64_t skip(int64_t) override { return 0; }
    int64_t getPosition() override { return -1; }
    lang::DStringPtr getName() override { return inner_ ? inner_->getName() : nullptr; }
    bool hasError() const { return error_; }
    bool atEnd() const { return lastChunk_ && remaining_ == 0; }

private:
    bool readChunkSize();
    bool skipChunkEnd();

    lang::DPtr<qmt::io::DInputStream> inner_;
    int32_t remaining_ = -1;
    char16_t line_[kMaxSizeLine];
    int32_t lineLength_ = 0;
    bool inExtension_ = false;
    int32_t extensionLength_ = 0;
    bool error_ = false;
    bool lastChunk_ = false;
    int32_t lineEnds_ = 0;
};

}  // namespace qmt::microedition::io
