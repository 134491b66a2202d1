// A fake content server over the loopback HTTP server: the content-delivery request answers
// the index address it was given, every other path a file of the test, honouring
// "Range: bytes=N-" with 206 unless the file ignores it. A file can fail a number of times
// (500) or send its first bytes and then hold the rest back.
#pragma once

#include <algorithm>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "tests/framework/net_loopback/http_server.h"

namespace qmt::test {

class ContentServer {
public:
    using Reply = LoopbackHttpServer::Reply;
    static constexpr const char* kCdnPath = "/external/api/cdn/";

    struct File {
        std::string bytes;
        int failures = 0;
        bool ignoresRange = false;
        // Bytes sent before the rest is held back for a minute (0: none), once.
        size_t holdAfter = 0;
    };

    ContentServer() : server_([this](const std::string& path, const std::string& request) { return reply(path, request); }) {}

    std::string base() const { return "http://127.0.0.1:" + std::to_string(server_.port()); }
    void setIndexAddress(const std::string& body) {
        std::lock_guard<std::mutex> guard(lock_);
        indexAddress_ = body;
    }
    void put(const std::string& path, const File& file) {
        std::lock_guard<std::mutex> guard(lock_);
        files_[path] = file;
    }
    void put(const std::string& path, const std::vector<uint8_t>& bytes) { put(path, File{{bytes.begin(), bytes.end()}}); }
    // The requests for a path (the content-delivery request by its prefix), in order.
    std::vector<std::string> requestsFor(const std::string& path) const {
        std::vector<std::string> out;
        for (const std::string& r : server_.requests()) {
            const std::string target = r.substr(4, r.find(' ', 4) - 4);
            if (target == path || (path == kCdnPath && target.rfind(kCdnPath, 0) == 0)) out.push_back(r);
        }
        return out;
    }
    std::vector<std::string> targets() const {
        std::vector<std::string> out;
        for (const std::string& r : server_.requests()) out.push_back(r.substr(4, r.find(' ', 4) - 4));
        return out;
    }
    // The body bytes sent for a path so far.
    size_t served(const std::string& path) const {
        std::lock_guard<std::mutex> guard(lock_);
        auto it = served_.find(path);
        return it == served_.end() ? 0 : it->second;
    }

private:
    static Reply ok(const std::string& body) {
        return Reply{{"HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body}};
    }

    Reply reply(const std::string& path, const std::string& request) {
        std::lock_guard<std::mutex> guard(lock_);
        if (path.rfind(kCdnPath, 0) == 0) return ok(indexAddress_);
        auto it = files_.find(path);
        if (it == files_.end()) return Reply{{"HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n"}};
        File& f = it->second;
        if (f.failures > 0) {
            --f.failures;
            return Reply{{"HTTP/1.1 500 Server Error\r\nContent-Length: 0\r\n\r\n"}};
        }
        size_t from = 0;
        const size_t range = request.find("Range: bytes=");
        if (range != std::string::npos && !f.ignoresRange) from = std::min(f.bytes.size(), std::stoul(request.substr(range + 13)));
        const std::string body = f.bytes.substr(from);
        std::string head = from > 0 ? "HTTP/1.1 206 Partial Content\r\nContent-Range: bytes " + std::to_string(from) + "-" +
                                          std::to_string(f.bytes.size() - 1) + "/" + std::to_string(f.bytes.size()) + "\r\n"
                                    : "HTTP/1.1 200 OK\r\n";
        head += "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n";
        Reply r;
        if (f.holdAfter > 0 && f.holdAfter < body.size()) {
            r.pieces = {head + body.substr(0, f.holdAfter), body.substr(f.holdAfter)};
            r.pauseMs = 60000;
            served_[path] += f.holdAfter;
            f.holdAfter = 0;
            return r;
        }
        // Several data events per archive.
        r.pieces.push_back(head);
        for (size_t at = 0; at < body.size(); at += 1500) r.pieces.push_back(body.substr(at, 1500));
        served_[path] += body.size();
        return r;
    }

    mutable std::mutex lock_;
    std::string indexAddress_;
    std::map<std::string, File> files_;
    std::map<std::string, size_t> served_;
    // Last: its thread stops first and starts once the rest is made.
    LoopbackHttpServer server_;
};

}  // namespace qmt::test
