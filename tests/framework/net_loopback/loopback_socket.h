// The framework's HTTP client over plain sockets to a loopback server of the test, in the
// test's own process: "socket://127.0.0.1:port" connects at once and never blocks a read;
// any other host is refused. Installed for the lifetime of a LoopbackSockets. RunFrames runs
// the task scheduler until the test's condition holds.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <functional>
#include <string>

#include "framework/ostrel/src/common/lang/exception.h"
#include "framework/ostrel/src/common/microedition/io/socket_connection.h"
#include "framework/ostrel/src/common/util/task_scheduler.h"

namespace qmt::test {

// Owns one connected descriptor and hands out streams that call back into it. fd_ is -1 once
// closed, and the methods test it before touching the descriptor. peerClosed_ is only learned by
// reading, so getState() stays connected until pending() or receive() has seen the end of the
// stream.
class LoopbackSocket final : public microedition::io::DSocketConnection {
public:
    QMT_CLASS_NAME(LoopbackSocket)
    explicit LoopbackSocket(int fd) : DSocketConnection(0, false), fd_(fd) {}
    ~LoopbackSocket() override { close(); }

    int32_t getState() override { return fd_ >= 0 && !peerClosed_ ? kConnected : kClosed; }
    // Setting fd_ to -1 makes a second call harmless: the destructor runs this again after an
    // explicit close and must not close a number the system may have reused.
    void close() override {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }
    io::DInputStream* openInputStream() override { return new In(this); }
    io::DOutputStream* openOutputStream() override { return new Out(this); }

    // The checks below rely on throwException not returning. A name such as "localhost" fails the
    // prefix test too, since only the literal address matches.
    static lang::DPtr<DSocketConnection> open(const lang::DStringPtr& url, int32_t, bool) {
        std::string u;
        for (int i = 0; i < url->length(); ++i) u.push_back(static_cast<char>(url->charAt(i)));
        const std::string prefix = "socket://127.0.0.1:";
        if (u.compare(0, prefix.size(), prefix) != 0) lang::throwException(lang::DIOException);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<uint16_t>(std::stoi(u.substr(prefix.size()))));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        // The descriptor is still blocking here, so connect has finished or failed before
        // O_NONBLOCK is set. On failure no LoopbackSocket owns the descriptor yet, so it is closed
        // by hand before the throw.
        if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a)) != 0) {
            if (fd >= 0) ::close(fd);
            lang::throwException(lang::DIOException);
        }
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
        return lang::DPtr<DSocketConnection>(new LoopbackSocket(fd));
    }

private:
    int32_t pending() {
        if (fd_ < 0) return 0;
        int n = 0;
        if (::ioctl(fd_, FIONREAD, &n) != 0) return 0;
        // Zero waiting bytes can mean "nothing yet" or "peer finished"; a peek tells them apart
        // without consuming a byte. While unread bytes remain the peek is skipped, so a reply
        // already buffered can be read before the state turns to closed.
        if (n == 0) {
            char b;
            if (::recv(fd_, &b, 1, MSG_PEEK | MSG_DONTWAIT) == 0) peerClosed_ = true;
        }
        return n;
    }
    // A positive result is the count read, 0 means nothing has arrived yet, and -1 means the end,
    // an error or a closed socket.
    int32_t receive(void* to, int32_t n) {
        if (fd_ < 0) return -1;
        const ssize_t got = ::recv(fd_, to, static_cast<size_t>(n), MSG_DONTWAIT);
        if (got > 0) return static_cast<int32_t>(got);
        if (got == 0) {
            peerClosed_ = true;
            return -1;
        }
        return errno == EAGAIN || errno == EWOULDBLOCK ? 0 : -1;
    }
    void send(const void* from, int32_t n) {
        const char* p = static_cast<const char*>(from);
        while (fd_ >= 0 && n > 0) {
            // The kernel may accept only part: of 10 bytes with 4 taken, p moves on by 4 and 6
            // remain. MSG_NOSIGNAL turns a vanished peer into an error return, hence an exception,
            // instead of a SIGPIPE that would end the test process.
            const ssize_t sent = ::send(fd_, p, static_cast<size_t>(n), MSG_NOSIGNAL);
            if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) continue;
            if (sent <= 0) lang::throwException(lang::DIOException);
            p += sent;
            n -= static_cast<int32_t>(sent);
        }
    }

    struct In final : io::DInputStream {
        explicit In(LoopbackSocket* s) : s(s) {}
        using io::DInputStream::read;
        int32_t available() override { return s->pending(); }
        int32_t read(void* to, int32_t n) override { return s->receive(to, n); }
        int32_t read(const lang::DbyteArrayPtr& a, int32_t off, int32_t n) override { return s->receive(a->data() + off, n); }
        // Gives -1 both at the end and when no byte is waiting, so available() is what separates
        // the two.
        int32_t read() override {
            unsigned char b;
            return s->receive(&b, 1) == 1 ? b : -1;
        }
        // Closing a stream leaves the socket open, because the other direction shares the same
        // descriptor.
        void close() override {}
        void reset() override {}
        int64_t skip(int64_t) override { return 0; }
        int64_t getPosition() override { return 0; }
        lang::DPtr<LoopbackSocket> s;
    };
    struct Out final : io::DOutputStream {
        explicit Out(LoopbackSocket* s) : s(s) {}
        using io::DOutputStream::write;
        void write(const lang::DbyteArrayPtr& a, int32_t off, int32_t n) override { s->send(a->data() + off, n); }
        void write(int32_t b) override {
            const char c = static_cast<char>(b);
            s->send(&c, 1);
        }
        void flush() override {}
        void close() override {}
        lang::DPtr<LoopbackSocket> s;
    };

    int fd_;
    bool peerClosed_ = false;
};

// The opener is one global setting and the destructor clears it rather than restoring an earlier
// one, so lifetimes of two of these must not overlap.
class LoopbackSockets {
public:
    LoopbackSockets() { microedition::io::DSocketConnection::setOpener(&LoopbackSocket::open); }
    ~LoopbackSockets() { microedition::io::DSocketConnection::setOpener(nullptr); }
};

// Scheduler passes until done holds, at most 10 s of real time.
inline bool RunFrames(util::DTaskScheduler* scheduler, const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done() && std::chrono::steady_clock::now() < deadline) {
        scheduler->run();
        ::poll(nullptr, 0, 1);
    }
    // The condition is evaluated again here, so it must tolerate repeated calls; the result is
    // false if time ran out with it still unmet.
    return done();
}

}  // namespace qmt::test
