// Loopback peers for the socket tests, each on its own thread on 127.0.0.1 with an OS-chosen
// port: a TCP echo, a TCP peer that closes every connection at once, and a UDP echo. Every
// wait is bounded, and the destructor stops the thread.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace k7q::test {

class LoopbackPeer {
public:
    enum class Kind { kTcpEcho, kTcpCloseAtOnce, kUdpEcho };

    explicit LoopbackPeer(Kind kind) : kind_(kind) {
        bool udp = kind == Kind::kUdpEcho;
        fd_ = ::socket(AF_INET, udp ? SOCK_DGRAM : SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t n = sizeof(a);
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&a), n) != 0 || (!udp && ::listen(fd_, 8) != 0) ||
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &n) != 0) {
            ::close(fd_);
            fd_ = -1;
            return;
        }
        port_ = ntohs(a.sin_port);
        thread_ = std::thread([this] { Run(); });
    }
    ~LoopbackPeer() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        for (int c : clients_) ::close(c);
        if (fd_ >= 0) ::close(fd_);
    }

    uint16_t port() const { return port_; }
    // The port in network order, as the address record holds it.
    uint16_t networkPort() const { return htons(port_); }
    int accepted() const { return accepted_; }
    std::string received() const {
        std::lock_guard<std::mutex> guard(lock_);
        return received_;
    }

private:
    void Run() {
        while (!stop_) {
            std::vector<pollfd> fds{{fd_, POLLIN, 0}};
            for (int c : clients_) fds.push_back({c, POLLIN, 0});
            if (::poll(fds.data(), fds.size(), 20) <= 0) continue;
            if (fds[0].revents) Serve();
            for (size_t i = 1; i < fds.size(); ++i) {
                if (!fds[i].revents) continue;
                char buffer[4096];
                ssize_t n = ::recv(fds[i].fd, buffer, sizeof(buffer), 0);
                if (n <= 0) {
                    Drop(fds[i].fd);
                    continue;
                }
                Keep(buffer, n);
                (void)::send(fds[i].fd, buffer, static_cast<size_t>(n), MSG_NOSIGNAL);
            }
        }
    }
    void Serve() {
        if (kind_ == Kind::kUdpEcho) {
            char buffer[2048];
            sockaddr_in from{};
            socklen_t n = sizeof(from);
            ssize_t got = ::recvfrom(fd_, buffer, sizeof(buffer), 0, reinterpret_cast<sockaddr*>(&from), &n);
            if (got < 0) return;
            Keep(buffer, got);
            (void)::sendto(fd_, buffer, static_cast<size_t>(got), 0, reinterpret_cast<sockaddr*>(&from), n);
            return;
        }
        int c = ::accept(fd_, nullptr, nullptr);
        if (c < 0) return;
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
    int fd_ = -1;
    uint16_t port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<int> accepted_{0};
    std::vector<int> clients_;
    mutable std::mutex lock_;
    std::string received_;
    std::thread thread_;
};

}  // namespace k7q::test
