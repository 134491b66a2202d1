// The framework's network code over a scripted platform: a settable clock, a host-name
// lookup that answers when the test says so, and one scripted socket below the module's C
// library layer whose readiness callbacks fire during yields. The HTTP client's tests use a
// scripted socket connection instead (FakeSocket).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "api/k7q_socket.h"
#include "framework/ostrel/src/common/microedition/io/http_connection.h"
#include "framework/ostrel/src/common/util/task_scheduler.h"
#include "tests/framework/bounded_heap.h"
#include "tests/framework/framework_fixture.h"

namespace qmt::test {

struct NetPlatform {
    static inline int64_t now = 1000;

    // Lookups: each call is kept until the test answers it.
    struct Lookup {
        std::string host;
        K7qInetAddress* record;
        k7qInetLookupCallback callback;
        void* user;
        int32_t type, most;
    };
    static inline std::vector<Lookup> lookups;
    static inline int32_t lookupAnswer = 0;
    static inline int cancels = 0;

    // The socket: bytes the peer sends, whether it closed, what it took, and how many bytes
    // it takes before a send would block.
    static inline int created = 0;
    static inline std::string incoming;
    static inline bool peerClosed = false;
    static inline std::string sent;
    static inline int32_t sendRoom = 1 << 30;
    static inline int32_t connectAnswer = 0;  // 0 at once, 1 in progress (until connectDone)
    static inline bool connectPosted = false;
    static inline K7qInetAddress connectedTo{};
    static inline k7qSocketCallback connectCallback = nullptr, readable = nullptr, writable = nullptr;
    static inline void* connectUser = nullptr;
    static inline void* readableUser = nullptr;
    static inline void* writableUser = nullptr;
    static inline int32_t error = 0;
    static inline int yields = 0;

    // The SMS extension: present or missing, and the calls it saw.
    static inline bool smsPresent = false;
    static inline std::string smsCalls;
    static inline int32_t (*smsReceive)(const void* record, void* user) = nullptr;
    static inline void* smsUser = nullptr;

    static void reset();

    // The platform answers the lookup i with an IPv4 address, or with none.
    static void answerLookup(size_t i, const uint8_t* ipv4);
    static void connectDone(bool ok) {
        uint32_t result = ok ? 0 : 1;
        connectCallback(created + 2999, &result, connectUser);
    }
};

// A framework exception's code, or 0.
template <class F>
uint32_t raised(F&& f) {
    try {
        f();
    } catch (const lang::DExceptionBase& e) {
        return e.code();
    }
    return 0;
}

inline lang::DStringPtr S(const char* t) { return lang::DStringPtr(new lang::DString(t)); }
inline std::string text(const lang::DStringPtr& s) {
    std::string r;
    for (int i = 0; s && i < s->length(); ++i) r.push_back(static_cast<char>(s->charAt(i)));
    return r;
}
inline std::string bytes(const lang::DbyteArrayPtr& a) {
    return a ? std::string(reinterpret_cast<const char*>(a->data()), static_cast<size_t>(a->length())) : "(null)";
}

// One frame: the scheduler's tasks run once.
inline void frame() { util::DTaskScheduler::getInstance()->run(); }
// Frames until the condition holds; false after n.
template <class F>
bool framesUntil(F&& done, int n = 20) {
    for (int i = 0; i < n && !done(); ++i) frame();
    return done();
}

// Socket input that hands out a script.
class ScriptedIn final : public qmt::io::DInputStream {
public:
    std::string data;
    size_t pos = 0;
    int32_t available() override { return static_cast<int32_t>(data.size() - pos); }
    using qmt::io::DInputStream::read;
    int32_t read(void* dst, int32_t n) override {
        const int32_t got = std::min<int32_t>(n, available());
        if (got == 0) return closed ? -1 : 0;
        memcpy(dst, data.data() + pos, got);
        pos += got;
        return got;
    }
    int32_t read(const lang::DbyteArrayPtr& a, int32_t off, int32_t n) override { return read(a->data() + off, n); }
    int32_t read() override { return pos < data.size() ? static_cast<unsigned char>(data[pos++]) : -1; }
    void close() override {}
    void reset() override {}
    int64_t skip(int64_t) override { return 0; }
    int64_t getPosition() override { return -1; }
    bool closed = true;
};

class SentOut final : public qmt::io::DOutputStream {
public:
    std::string bytes;
    using qmt::io::DOutputStream::write;
    void write(const lang::DbyteArrayPtr& a, int32_t off, int32_t n) override {
        bytes.append(reinterpret_cast<const char*>(a->data()) + off, n);
    }
    void write(int32_t b) override { bytes.push_back(static_cast<char>(b)); }
    void flush() override {}
    void close() override {}
};

// A scripted socket connection for the HTTP client: state, input and output set by the test.
struct FakeSocket final : microedition::io::DSocketConnection {
    static inline FakeSocket* last = nullptr;
    static inline std::string lastUrl;
    lang::DPtr<ScriptedIn> in{new ScriptedIn};
    lang::DPtr<SentOut> out{new SentOut};
    int32_t state = 2;
    FakeSocket() : DSocketConnection(0, false) {}
    ~FakeSocket() override {
        if (last == this) last = nullptr;
    }
    int32_t getState() override { return state; }
    void close() override { state = 0; }
    qmt::io::DInputStream* openInputStream() override { return in.get(); }
    qmt::io::DOutputStream* openOutputStream() override { return out.get(); }
    static lang::DPtr<DSocketConnection> open(const lang::DStringPtr& url, int32_t, bool) {
        lastUrl = text(url);
        return lang::DPtr<DSocketConnection>(last = new FakeSocket);
    }
};

// HTTP connections over FakeSocket while it lives.
class ScriptedSockets {
public:
    ScriptedSockets() { microedition::io::DSocketConnection::setOpener(&FakeSocket::open); }
    ~ScriptedSockets() { microedition::io::DSocketConnection::setOpener(nullptr); }
};

inline microedition::io::DHttpConnectionPtr openHttp(const char* url) {
    ScriptedSockets scripted;
    microedition::io::DConnectionPtr c = microedition::io::DConnection::open(S(url), 3, true);
    return microedition::io::DHttpConnectionPtr(static_cast<microedition::io::DHttpConnection*>(c.raw()));
}

class NetTest : public ::testing::Test {
protected:
    void SetUp() override { NetPlatform::reset(); }
};

}  // namespace qmt::test
