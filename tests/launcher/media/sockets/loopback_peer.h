// Loopback peers for the socket tests: a TCP echo, a TCP peer that closes every connection
// at once, and a UDP echo.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "tests/support/loopback_listener.h"

namespace k7q::test {

// The counters and received bytes are shared with the test and so are atomic or locked. The client
// list has no lock: only Turn, the methods it calls and the destructor touch it.
class LoopbackPeer : public LoopbackListener {
public:
    enum class Kind { kTcpEcho, kTcpCloseAtOnce, kUdpEcho };

    explicit LoopbackPeer(Kind kind)
        : LoopbackListener(kind == Kind::kUdpEcho ? SOCK_DGRAM : SOCK_STREAM, 8), kind_(kind) {
        // Started in the constructor's body, when all the members that Turn uses are already
        // built.
        Start([this] { Turn(); });
    }
    ~LoopbackPeer() {
        // Has to come first: Turn uses the client sockets and members that go away after this
        // point.
        Stop();
        for (int c : clients_) ::close(c);
    }

    // The port in network order, as the address record holds it.
    uint16_t networkPort() const { return htons(port()); }
    int accepted() const { return accepted_; }
    std::string received() const {
        std::lock_guard<std::mutex> guard(lock_);
        return received_;
    }

private:
    void Turn() {
        // Entry 0 is the listening socket and the clients follow from 1. The list is a snapshot,
        // so Serve and Drop may change clients_ during the loop; a new client is polled from the
        // next turn.
        std::vector<pollfd> fds{{fd(), POLLIN, 0}};
        for (int c : clients_) fds.push_back({c, POLLIN, 0});
        // Waits 20 ms at most, so a turn ends even without traffic.
        if (::poll(fds.data(), fds.size(), 20) <= 0) return;
        if (fds[0].revents) Serve();
        for (size_t i = 1; i < fds.size(); ++i) {
            if (!fds[i].revents) continue;
            char buffer[4096];
            ssize_t n = ::recv(fds[i].fd, buffer, sizeof(buffer), 0);
            // Zero means that the client closed the connection, a negative value an error; both
            // end it here.
            if (n <= 0) {
                Drop(fds[i].fd);
                continue;
            }
            // Kept before the echo is sent, so a test that has the echo also finds the bytes in
            // received().
            Keep(buffer, n);
            (void)::send(fds[i].fd, buffer, static_cast<size_t>(n), MSG_NOSIGNAL);
        }
    }
    void Serve() {
        if (kind_ == Kind::kUdpEcho) {
            char buffer[2048];
            sockaddr_in from{};
            socklen_t n = sizeof(from);
            ssize_t got = ::recvfrom(fd(), buffer, sizeof(buffer), 0, reinterpret_cast<sockaddr*>(&from), &n);
            if (got < 0) return;
            Keep(buffer, got);
            (void)::sendto(fd(), buffer, static_cast<size_t>(got), 0, reinterpret_cast<sockaddr*>(&from), n);
            return;
        }
        int c = ::accept(fd(), nullptr, nullptr);
        if (c < 0) return;
        // Counted before the close, so a client that notices the close finds itself in accepted().
        ++accepted_;
        if (kind_ == Kind::kTcpCloseAtOnce) ::close(c);
        else clients_.push_back(c);
    }
    void Keep(const char* data, ssize_t n) {
        std::lock_guard<std::mutex> guard(lock_);
        received_.append(data, static_cast<size_t>(n));
    }
    void Drop(int c) {
        ::close(c);
        std::erase(clients_, c);
    }

    Kind kind_;
    std::atomic<int> accepted_{0};
    std::vector<int> clients_;
    mutable std::mutex lock_;
    std::string received_;
};

}  // namespace k7q::test
