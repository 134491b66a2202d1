// A socket on 127.0.0.1 with an OS-chosen port and the thread that serves it, under the tests'
// loopback peers. The owner's destructor calls Stop() first, so that no turn sees its state go.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <thread>

namespace k7q::test {

class LoopbackListener {
public:
    LoopbackListener(const LoopbackListener&) = delete;
    LoopbackListener& operator=(const LoopbackListener&) = delete;

    uint16_t port() const { return port_; }

    // A loopback port where nothing listens (bound once, then closed).
    static uint16_t UnusedPort() {
        int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a = Loopback();
        socklen_t n = sizeof(a);
        uint16_t port = 0;
        if (::bind(fd, reinterpret_cast<sockaddr*>(&a), n) == 0 &&
            ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n) == 0)
            port = ntohs(a.sin_port);
        ::close(fd);
        return port;
    }

protected:
    // A stream socket listens with the backlog; a datagram one is only bound. On failure fd()
    // is -1 and no thread starts.
    LoopbackListener(int type, int backlog) {
        fd_ = ::socket(AF_INET, type, 0);
        sockaddr_in a = Loopback();
        socklen_t n = sizeof(a);
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&a), n) != 0 ||
            (type == SOCK_STREAM && ::listen(fd_, backlog) != 0) ||
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &n) != 0) {
            ::close(fd_);
            fd_ = -1;
            return;
        }
        port_ = ntohs(a.sin_port);
    }
    ~LoopbackListener() {
        Stop();
        if (fd_ >= 0) ::close(fd_);
    }

    // Runs turn on the listener's thread until Stop(); each turn waits a bounded time.
    template <class Turn>
    void Start(Turn turn) {
        if (fd_ < 0) return;
        thread_ = std::thread([this, turn] {
            while (!stop_) turn();
        });
    }
    void Stop() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
    }
    int fd() const { return fd_; }

private:
    static sockaddr_in Loopback() {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return a;
    }

    int fd_ = -1;
    uint16_t port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

}  // namespace k7q::test
