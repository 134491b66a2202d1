// A loopback HTTP server for the tests, on its own thread on 127.0.0.1 with an OS-chosen
// port. Each path has a scripted reply: pieces sent with a pause between them, then the
// connection closed or kept open. It keeps every request it read, in arrival order. Every
// wait is bounded, and the destructor stops the thread.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace qmt::test {

class LoopbackHttpServer {
public:
    struct Reply {
        std::vector<std::string> pieces;
        int pauseMs = 0;
        bool close = true;
    };

    explicit LoopbackHttpServer(std::map<std::string, Reply> routes) : routes_(std::move(routes)) {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t n = sizeof(a);
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&a), n) != 0 || ::listen(fd_, 16) != 0 ||
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &n) != 0) {
            ::close(fd_);
            fd_ = -1;
            return;
        }
        port_ = ntohs(a.sin_port);
        thread_ = std::thread([this] { Run(); });
    }
    ~LoopbackHttpServer() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        for (Client& c : clients_) ::close(c.fd);
        if (fd_ >= 0) ::close(fd_);
    }

    uint16_t port() const { return port_; }
    std::vector<std::string> requests() const {
        std::lock_guard<std::mutex> guard(lock_);
        return requests_;
    }

    // A loopback port where nothing listens (bound once, then closed).
    static uint16_t UnusedPort() {
        int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t n = sizeof(a);
        uint16_t port = 0;
        if (::bind(fd, reinterpret_cast<sockaddr*>(&a), n) == 0 &&
            ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n) == 0)
            port = ntohs(a.sin_port);
        ::close(fd);
        return port;
    }

private:
    using Clock = std::chrono::steady_clock;
    struct Client {
        int fd = -1;
        std::string request;
        const Reply* reply = nullptr;
        size_t next = 0;
        Clock::time_point due{};
        bool done = false;
    };

    void Run() {
        while (!stop_) {
            std::vector<pollfd> fds{{fd_, POLLIN, 0}};
            for (Client& c : clients_) fds.push_back({c.fd, static_cast<short>(c.reply ? 0 : POLLIN), 0});
            ::poll(fds.data(), fds.size(), 10);
            if (fds[0].revents & POLLIN) {
                int c = ::accept(fd_, nullptr, nullptr);
                if (c >= 0) {
                    Client client;
                    client.fd = c;
                    clients_.push_back(client);
                }
            }
            for (size_t i = 1; i < fds.size(); ++i)
                if (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) Read(clients_[i - 1]);
            for (Client& c : clients_) Send(c);
            std::erase_if(clients_, [](const Client& c) {
                if (c.done) ::close(c.fd);
                return c.done;
            });
        }
    }

    // Reads until the header block (and a body of Content-Length bytes) is in.
    void Read(Client& c) {
        char buffer[4096];
        ssize_t n = ::recv(c.fd, buffer, sizeof(buffer), 0);
        if (n <= 0) {
            c.done = true;
            return;
        }
        c.request.append(buffer, static_cast<size_t>(n));
        size_t end = c.request.find("\r\n\r\n");
        if (end == std::string::npos) return;
        size_t length = 0;
        size_t at = c.request.find("Content-Length: ");
        if (at != std::string::npos && at < end) length = std::stoul(c.request.substr(at + 16));
        if (c.request.size() < end + 4 + length) return;
        const size_t sp = c.request.find(' ');
        const std::string path = c.request.substr(sp + 1, c.request.find(' ', sp + 1) - sp - 1);
        {
            std::lock_guard<std::mutex> guard(lock_);
            requests_.push_back(c.request);
        }
        auto route = routes_.find(path);
        c.reply = route != routes_.end() ? &route->second : &notFound_;
        c.due = Clock::now();
    }

    void Send(Client& c) {
        if (!c.reply || c.done || Clock::now() < c.due) return;
        if (c.next < c.reply->pieces.size()) {
            const std::string& piece = c.reply->pieces[c.next++];
            (void)::send(c.fd, piece.data(), piece.size(), MSG_NOSIGNAL);
            c.due = Clock::now() + std::chrono::milliseconds(c.reply->pauseMs);
            return;
        }
        if (c.reply->close) c.done = true;
    }

    std::map<std::string, Reply> routes_;
    Reply notFound_{{"HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\n\r\nnot found"}};
    int fd_ = -1;
    uint16_t port_ = 0;
    std::atomic<bool> stop_{false};
    std::vector<Client> clients_;
    mutable std::mutex lock_;
    std::vector<std::string> requests_;
    std::thread thread_;
};

}  // namespace qmt::test
