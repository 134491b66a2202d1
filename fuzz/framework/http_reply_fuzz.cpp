// HTTP replies from a server: the status line, the header block and the body's framing (a
// length, chunks, or the close), arriving in pieces of a size that the first byte picks. The
// same reply goes to a buffered request and to a streamed one; each must end as a request
// (finished or failed) once the socket has closed, with no more body than the reply held.
// The connection's header queries may raise the framework's exceptions and nothing else.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "framework/ostrel/src/common/lang/exception.h"
#include "framework/ostrel/src/common/microedition/io/http_request.h"
#include "framework/ostrel/src/common/microedition/io/socket_connection.h"
#include "fuzz/framework/fuzz_heap.h"

namespace {

using namespace qmt;
using microedition::io::DHttpBufferedRequest;
using microedition::io::DHttpConnection;
using microedition::io::DHttpConnectionPtr;
using microedition::io::DHttpRequest;
using microedition::io::DSocketConnection;

// The reply as far as it has arrived.
class ReplyIn final : public io::DInputStream {
public:
    std::string data;
    size_t arrived = 0, pos = 0;
    int32_t available() override { return static_cast<int32_t>(arrived - pos); }
    using io::DInputStream::read;
    int32_t read(void* dst, int32_t n) override {
        const int32_t got = std::min<int32_t>(n, available());
        if (got <= 0) return arrived == data.size() ? -1 : 0;
        std::memcpy(dst, data.data() + pos, size_t(got));
        pos += size_t(got);
        return got;
    }
    int32_t read(const lang::DbyteArrayPtr& a, int32_t off, int32_t n) override { return read(a->data() + off, n); }
    int32_t read() override { return pos < arrived ? static_cast<unsigned char>(data[pos++]) : -1; }
    void close() override {}
    void reset() override {}
    int64_t skip(int64_t) override { return 0; }
    int64_t getPosition() override { return -1; }
};

class Discard final : public io::DOutputStream {
public:
    using io::DOutputStream::write;
    void write(const lang::DbyteArrayPtr&, int32_t, int32_t) override {}
    void write(int32_t) override {}
    void flush() override {}
    void close() override {}
};

// A connected socket whose input is the reply; it closes once the whole reply has arrived.
struct ReplySocket final : DSocketConnection {
    static inline ReplySocket* last = nullptr;
    lang::DPtr<ReplyIn> in{new ReplyIn};
    lang::DPtr<Discard> out{new Discard};
    ReplySocket() : DSocketConnection(0, false) {}
    ~ReplySocket() override {
        if (last == this) last = nullptr;
    }
    int32_t getState() override { return in->arrived == in->data.size() ? kClosed : kConnected; }
    void close() override {}
    io::DInputStream* openInputStream() override { return in.get(); }
    io::DOutputStream* openOutputStream() override { return out.get(); }
    static lang::DPtr<DSocketConnection> open(const lang::DStringPtr&, int32_t, bool) {
        return lang::DPtr<DSocketConnection>(last = new ReplySocket);
    }
};

class Events final : public lang::DObject {
public:
    void onEvent(DHttpRequest* request, int32_t event, int32_t) {
        if (event == DHttpRequest::kFailed || event == DHttpRequest::kFinished) ended = true;
        // A streamed caller takes what arrived.
        if (event == DHttpRequest::kBytes && !buffered) {
            lang::DbyteArrayPtr chunk(new lang::DbyteArray(512));
            for (int32_t n; (n = request->replyStream()->available()) > 0;) {
                const int32_t got = request->replyStream()->read(chunk, 0, std::min(n, 512));
                if (got <= 0) break;
                streamed += size_t(got);
            }
        }
    }
    bool buffered = false, ended = false;
    size_t streamed = 0;
};

template <class F>
void Guarded(F f) {
    try {
        f();
    } catch (const lang::DExceptionBase& e) {
        if (!e.isFramework()) std::abort();
    }
}

void Run(const std::string& reply, size_t piece, bool buffered) {
    DSocketConnection::setOpener(&ReplySocket::open);
    DHttpConnectionPtr connection;
    Guarded([&] {
        connection = static_cast<DHttpConnection*>(
            microedition::io::DConnection::open(lang::DStringPtr(u"http://h/"), 3, true).raw());
    });
    DSocketConnection::setOpener(nullptr);
    ReplySocket* socket = ReplySocket::last;
    if (!connection || !socket) std::abort();
    socket->in->data = reply;
    lang::DPtr<Events> events(new Events);
    events->buffered = buffered;
    lang::DPtr<DHttpBufferedRequest> whole(buffered ? new DHttpBufferedRequest : nullptr);
    microedition::io::DHttpRequestPtr request(buffered ? whole.raw() : new DHttpRequest);
    request->start(connection, microedition::io::HttpEventDelegate::bind<&Events::onEvent>(events.raw()));
    // Every piece gets its poll, and a closed socket ends the request within a few more.
    const size_t polls = reply.size() / piece + 20;
    for (size_t i = 0; i < polls && !events->ended; ++i) {
        socket->in->arrived = std::min(reply.size(), socket->in->arrived + piece);
        request->poll();
    }
    if (!events->ended) std::abort();
    if (events->streamed > reply.size()) std::abort();
    if (whole && size_t(whole->getBody()->length()) > reply.size()) std::abort();
    Guarded([&] { connection->getResponseCode(); });
    Guarded([&] { connection->getLength(); });
    Guarded([&] { connection->getType(); });
    Guarded([&] { connection->getHeaderField(lang::DStringPtr(u"transfer-encoding")); });
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::BindFrameworkHeap();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 1 << 16) return 0;
    const size_t piece = size_t(data[0]) * 4 + 1;
    const std::string reply(reinterpret_cast<const char*>(data + 1), size - 1);
    Run(reply, piece, true);
    Run(reply, piece, false);
    return 0;
}
