// A loopback HTTP server for the tests. Each path has a scripted reply: pieces sent with a
// pause between them, then as many filler bytes as it asks for (FillerByte, in runs as fast
// as the client takes them), then the connection closed or kept open. It keeps every request
// it read, in arrival order. A handler may make the reply for each request instead (on the
// server's thread).
#pragma once

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "tests/support/loopback_listener.h"

namespace qmt::test {

class LoopbackHttpServer : public k7q::test::LoopbackListener {
public:
    struct Reply {
        std::vector<std::string> pieces;
        int pauseMs = 0;
        bool close = true;
        size_t filler = 0;
    };
    // Byte i of the filler.
    static char FillerByte(size_t i) { return static_cast<char>('a' + (i * 7) % 26); }

    // (path, the whole request) -> the reply.
    using Handler = std::function<Reply(const std::string& path, const std::string& request)>;

    explicit LoopbackHttpServer(std::map<std::string, Reply> routes)
        : LoopbackListener(SOCK_STREAM, 16), routes_(std::move(routes)) {
        Start([this] { Turn(); });
    }
    explicit LoopbackHttpServer(Handler handler) : LoopbackListener(SOCK_STREAM, 16), handler_(std::move(handler)) {
        Start([this] { Turn(); });
    }
    ~LoopbackHttpServer() {
        Stop();
        for (Client& c : clients_) ::close(c.fd);
    }

    std::vector<std::string> requests() const {
        std::lock_guard<std::mutex> guard(lock_);
        return requests_;
    }

private:
    using Clock = std::chrono::steady_clock;
    struct Client {
        int fd = -1;
        std::string request;
        const Reply* reply = nullptr;
        size_t next = 0;
        size_t fillerSent = 0;
        Clock::time_point due{};
        bool done = false;
        bool Filling() const { return reply && !done && next >= reply->pieces.size() && fillerSent < reply->filler; }
        // A piece is due now: the turn sends it without waiting for the poll's time-out.
        bool PieceDue(Clock::time_point now) const { return reply && !done && next < reply->pieces.size() && due <= now; }
    };

    void Turn() {
        std::vector<pollfd> fds{{fd(), POLLIN, 0}};
        bool sending = false;
        const Clock::time_point now = Clock::now();
        for (Client& c : clients_) {
            fds.push_back({c.fd, static_cast<short>(c.reply ? 0 : POLLIN), 0});
            sending |= c.Filling() || c.PieceDue(now);
        }
        ::poll(fds.data(), fds.size(), sending ? 0 : 10);
        if (fds[0].revents & POLLIN) {
            int c = ::accept(fd(), nullptr, nullptr);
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
        if (handler_) {
            made_.push_back(handler_(path, c.request));
            c.reply = &made_.back();
        } else {
            auto route = routes_.find(path);
            c.reply = route != routes_.end() ? &route->second : &notFound_;
        }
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
        if (c.Filling()) {
            std::string run(std::min<size_t>(c.reply->filler - c.fillerSent, 1 << 20), '\0');
            for (size_t i = 0; i < run.size(); ++i) run[i] = FillerByte(c.fillerSent + i);
            // Waits while the client's buffers are full; fails once it has hung up.
            const ssize_t sent = ::send(c.fd, run.data(), run.size(), MSG_NOSIGNAL);
            if (sent <= 0) c.done = true;
            else c.fillerSent += static_cast<size_t>(sent);
            return;
        }
        if (c.reply->close) c.done = true;
    }

    std::map<std::string, Reply> routes_;
    Handler handler_;
    // The handler's replies, kept in place while clients point at them.
    std::deque<Reply> made_;
    Reply notFound_{{"HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\n\r\nnot found"}};
    std::vector<Client> clients_;
    mutable std::mutex lock_;
    std::vector<std::string> requests_;
};

}  // namespace qmt::test
