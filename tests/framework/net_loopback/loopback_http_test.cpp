#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/framework/net_loopback/http_server.h"
#include "tests/support/launch.h"

namespace qmt::test {
namespace {

namespace fs = std::filesystem;
using Reply = LoopbackHttpServer::Reply;

std::string StreamBody() {
    std::string body(200000, '\0');
    for (size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>('a' + (i * 7) % 26);
    return body;
}

uint32_t Sum(const std::string& s) {
    uint32_t sum = 0;
    for (unsigned char c : s) sum = sum * 31 + c;
    return sum;
}

// Framework requests from inside a game module run by the real launcher reach this test's
// loopback server through the module's C library sockets and the launcher's socket device.
TEST(LoopbackHttp, FrameworkRequestsFromTheGameModuleReachALoopbackServer) {
    const std::string body = StreamBody();
    std::vector<std::string> streamPieces;
    for (size_t at = 0; at < body.size(); at += 16384) streamPieces.push_back(body.substr(at, 16384));
    streamPieces.insert(streamPieces.begin(), "HTTP/1.1 200 OK\r\nContent-Length: 200000\r\n\r\n");
    LoopbackHttpServer server({
        {"/plain", Reply{{"HTTP/1.1 200 OK\r\nContent-Length: 11\r\n\r\nhello plain"}}},
        // Kept open after the last chunk: the chunk framing ends the body.
        {"/chunked", Reply{{"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n8\r\n chunked\r\n0\r\n\r\n"},
                           0, false}},
        {"/slow", Reply{{"HTTP/1.1 200 OK\r\n", "Content-Type: text/plain\r\n\r\n", "sl", "ow"}, 150}},
        {"/big-header",
         Reply{{"HTTP/1.1 200 OK\r\n" + std::string(100000, 'X') + ": y\r\n\r\nnever"}}},
        {"/malformed", Reply{{"HTTP/1.1 200\r\n\r\nbody"}}},
        {"/echo", Reply{{"HTTP/1.1 200 OK\r\n\r\nposted"}}},
        {"/stream", Reply{streamPieces, 20}},
    });
    ASSERT_NE(server.port(), 0);
    const uint16_t refused = LoopbackHttpServer::UnusedPort();

    fs::path folder = fs::temp_directory_path() / ("ostrel_loopback_http_" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    std::ofstream(folder / "k7q.ekv") << "[K7Q]\ngameExecutable = \"" << OSTREL_TEST_HTTP_MODULE << "\"\n"
                                      << "[HttpTest]\nport = \"" << server.port() << "\"\nrefusedPort = \""
                                      << refused << "\"\n";
    k7q::test::LaunchResult run = k7q::test::RunLauncher(folder);
    fs::remove_all(folder);

    for (const char* line : {"result /plain: hello plain", "result /chunked: hello chunked", "result /slow: slow",
                             "result /big-header: (null)", "result /malformed: (null)", "result /missing: (null)",
                             "result /refused: (null)", "result /echo: posted", "lookup: 127.0.0.1",
                             "lookup: cancelled none", "http client: 9 of 9 done, 2 lookups, queue empty"})
        EXPECT_TRUE(run.Has(line)) << line << "\n" << run.output;
    EXPECT_TRUE(run.Has("result /stream: status 2, 200000 bytes, sum " + std::to_string(Sum(body)) +
                        ", several frames"))
        << run.output;
    EXPECT_EQ(run.exitCode, 0) << run.output;

    // One request at a time, in adding order; exact bytes.
    const std::vector<std::string> requests = server.requests();
    std::vector<std::string> paths;
    for (const std::string& r : requests) paths.push_back(r.substr(0, r.find("\r\n")));
    EXPECT_EQ(paths, (std::vector<std::string>{"GET /plain HTTP/1.1", "GET /chunked HTTP/1.1", "GET /slow HTTP/1.1",
                                               "GET /big-header HTTP/1.1", "GET /malformed HTTP/1.1",
                                               "GET /missing HTTP/1.1", "POST /echo HTTP/1.1", "GET /stream HTTP/1.1"}));
    ASSERT_EQ(requests.size(), 8u);
    const std::string plainA = "GET /plain HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
    const std::string plainB = "GET /plain HTTP/1.1\r\nConnection: close\r\nHost: 127.0.0.1\r\n\r\n";
    EXPECT_TRUE(requests[0] == plainA || requests[0] == plainB) << requests[0];
    EXPECT_NE(requests[1].find("\r\nHost: localhost\r\n"), std::string::npos) << "no port in Host: " << requests[1];
    EXPECT_EQ(requests[6].substr(requests[6].size() - 13), "\r\n\r\nname=Orm&");
    EXPECT_EQ(requests[6].find("Connection:"), std::string::npos) << "a prepared connection keeps its own headers";
}

}  // namespace
}  // namespace qmt::test
