// A fake player service on the loopback HTTP server: it keeps every request (head and form
// body), answers each with the next scripted reply (a body with status 200 by default, any
// status, a head that promises more than it sends before closing, or a reply made from the
// request), and builds reply bodies the way the service writes them: big-endian numbers and
// length-prefixed UTF texts.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "tests/framework/net_loopback/http_server.h"

namespace qmt::test {

// A reply body: a result code, the payload, then the optional "k:v;..." tail.
class ReplyBuilder {
public:
    ReplyBuilder& int32(int32_t v) { return be(static_cast<uint64_t>(static_cast<uint32_t>(v)), 4); }
    ReplyBuilder& int64(int64_t v) { return be(static_cast<uint64_t>(v), 8); }
    // Two bytes of length, then the bytes (the tests keep to ASCII).
    ReplyBuilder& utf(const std::string& s) {
        be(s.size(), 2);
        return raw(s);
    }
    ReplyBuilder& raw(const std::string& s) {
        bytes_ += s;
        return *this;
    }
    ReplyBuilder& tail(const std::string& s) { return utf(s); }
    const std::string& str() const { return bytes_; }

private:
    ReplyBuilder& be(uint64_t v, int n) {
        for (int i = n - 1; i >= 0; --i) bytes_.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
        return *this;
    }
    std::string bytes_;
};

class FakePlayerService {
public:
    using Reply = LoopbackHttpServer::Reply;

    struct Request {
        std::string head;
        std::string body;
        // The value of a header, or "<none>".
        std::string header(const std::string& name) const {
            const std::string key = "\r\n" + name + ": ";
            const size_t at = head.find(key);
            if (at == std::string::npos) return "<none>";
            const size_t from = at + key.size();
            return head.substr(from, head.find("\r\n", from) - from);
        }
        std::string requestLine() const { return head.substr(0, head.find("\r\n")); }
        // A form field's raw value, or "<none>".
        std::string field(const std::string& name) const {
            const std::string text = "&" + body;
            const size_t at = text.find("&" + name + "=");
            if (at == std::string::npos) return "<none>";
            const size_t from = at + name.size() + 2;
            return text.substr(from, text.find('&', from) - from);
        }
    };

    // A reply made from the request it answers (on the server's thread).
    using Answer = std::function<Reply(const Request&)>;

    FakePlayerService()
        : server_([this](const std::string&, const std::string& request) {
              Answer next;
              {
                  std::lock_guard<std::mutex> guard(lock_);
                  if (script_.empty()) return ok("");
                  next = script_.front();
                  script_.pop_front();
              }
              return next(split(request));
          }) {}

    std::string url(const std::string& path = "/qc") const {
        return "http://127.0.0.1:" + std::to_string(server_.port()) + path;
    }
    static Reply ok(const std::string& body) {
        return Reply{{"HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body}};
    }
    static Reply status(int code) {
        return Reply{{"HTTP/1.1 " + std::to_string(code) + " Scripted\r\nContent-Length: 0\r\n\r\n"}};
    }
    // The head promises `promised` bytes; the connection closes after `sent`.
    static Reply earlyClose(const std::string& sent, size_t promised) {
        return Reply{{"HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(promised) + "\r\n\r\n" + sent}};
    }
    void then(const Reply& r) {
        then([r](const Request&) { return r; });
    }
    void then(Answer answer) {
        std::lock_guard<std::mutex> guard(lock_);
        script_.push_back(std::move(answer));
    }
    void then(const ReplyBuilder& b) { then(ok(b.str())); }

    std::vector<Request> requests() const {
        std::vector<Request> out;
        for (const std::string& r : server_.requests()) out.push_back(split(r));
        return out;
    }

private:
    static Request split(const std::string& r) {
        const size_t end = r.find("\r\n\r\n");
        return {r.substr(0, end + 2), r.substr(end + 4)};
    }

    std::mutex lock_;
    std::deque<Answer> script_;
    LoopbackHttpServer server_;
};

}  // namespace qmt::test
