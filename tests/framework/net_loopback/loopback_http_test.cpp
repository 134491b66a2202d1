#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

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

// The module runs only the listed requests ("b /path" buffered, "s /path" streamed), with the
// given lines added to the launcher's section of its configuration.
k7q::test::LaunchResult RunListed(const LoopbackHttpServer& server, const std::string& launcherLines,
                                  const std::string& requests) {
    fs::path folder = fs::temp_directory_path() / ("ostrel_loopback_listed_" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    std::ofstream(folder / "k7q.ekv") << "[K7Q]\ngameExecutable = \"" << OSTREL_TEST_HTTP_MODULE << "\"\n"
                                      << launcherLines << "[HttpTest]\nport = \"" << server.port()
                                      << "\"\nrequests = \"" << requests << "\"\n";
    k7q::test::LaunchResult run = k7q::test::RunLauncher(folder);
    fs::remove_all(folder);
    return run;
}

uint32_t FillerSum(size_t n) {
    uint32_t sum = 0;
    for (size_t i = 0; i < n; ++i) sum = sum * 31 + static_cast<unsigned char>(LoopbackHttpServer::FillerByte(i));
    return sum;
}

Reply Filled(size_t n) { return Reply{{"HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(n) + "\r\n\r\n"}, 0, true, n}; }

struct ListedCase {
    const char* request;
    std::string line;
};

// Every line that the run must print, its exit code 0 (no exception escaped the module) and
// the end of its queue.
void ExpectListed(const k7q::test::LaunchResult& run, const std::vector<ListedCase>& cases) {
    for (const ListedCase& c : cases) EXPECT_TRUE(run.Has("result " + c.line)) << c.request << ": " << c.line;
    EXPECT_TRUE(run.Has("http client: " + std::to_string(cases.size()) + " of " + std::to_string(cases.size()) +
                        " done, queue empty"))
        << run.output.substr(run.output.size() > 4000 ? run.output.size() - 4000 : 0);
    EXPECT_EQ(run.exitCode, 0) << run.output.substr(run.output.size() > 4000 ? run.output.size() - 4000 : 0);
}

std::string Requests(const std::vector<ListedCase>& cases) {
    std::string requests;
    for (const ListedCase& c : cases) requests += std::string(requests.empty() ? "" : ",") + c.request;
    return requests;
}

constexpr size_t k8MiB = 8u << 20;
constexpr size_t k100MB = 100000000;

// Replies that cannot be parsed or that end early, and bodies larger than the module's heap,
// each fail their own request in the real launcher at its default heap of 3 MiB; the game
// module goes on, and the requests queued behind them run. The errors are the requests' own:
// in the mode where any error report ends the launcher (exit 1), none sounds the heap's alarm.
TEST(LoopbackHttp, BadRepliesAndBodiesTooLargeForTheHeapFailAsRequests) {
    LoopbackHttpServer server({
        {"/plain", Reply{{"HTTP/1.1 200 OK\r\nContent-Length: 11\r\n\r\nhello plain"}}},
        {"/code-abc", Reply{{"HTTP/1.1 abc OK\r\nContent-Length: 4\r\n\r\nbody"}}},
        {"/no-space", Reply{{"HTTP/1.1\r\nContent-Length: 4\r\n\r\nbody"}}},
        {"/code-too-big", Reply{{"HTTP/1.1 99999999999 OK\r\nContent-Length: 4\r\n\r\nbody"}}},
        {"/cut-length", Reply{{"HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n" + std::string(500, 'c')}}},
        {"/cut-chunked", Reply{{"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n8\r\n chun"}}},
        {"/length-negative", Reply{{"HTTP/1.1 200 OK\r\nContent-Length: -5\r\n\r\n1234567"}}},
        {"/length-huge", Reply{{"HTTP/1.1 200 OK\r\nContent-Length: 99999999999999999999999\r\n\r\n1234567"}}},
        {"/8mib", Filled(k8MiB)},
        {"/100mb", Filled(k100MB)},
    });
    ASSERT_NE(server.port(), 0);
    const std::string eight = std::to_string(k8MiB) + " bytes, sum " + std::to_string(FillerSum(k8MiB));
    const std::string hundred = std::to_string(k100MB) + " bytes, sum " + std::to_string(FillerSum(k100MB));
    const std::vector<ListedCase> cases = {
        {"b /code-abc", "/code-abc: (null)"},
        {"b /no-space", "/no-space: (null)"},
        {"b /code-too-big", "/code-too-big: (null)"},
        {"s /code-abc", "/code-abc: status 0"},
        {"b /cut-length", "/cut-length: (null)"},
        {"s /cut-length", "/cut-length: status 0, 500 bytes"},
        {"b /cut-chunked", "/cut-chunked: (null)"},
        {"s /cut-chunked", "/cut-chunked: status 0, 10 bytes"},
        {"b /length-negative", "/length-negative: (null)"},
        {"s /length-negative", "/length-negative: status 0, 0 bytes"},
        {"b /length-huge", "/length-huge: (null)"},
        {"s /length-huge", "/length-huge: status 0, 0 bytes"},
        {"b /8mib", "/8mib: (null)"},
        {"s /8mib", "/8mib: status 2, " + eight + ", several frames"},
        {"b /100mb", "/100mb: (null)"},
        // Streamed, a body never has to fit.
        {"s /100mb", "/100mb: status 2, " + hundred + ", several frames"},
        {"b /plain", "/plain: hello plain"},
    };
    const k7q::test::LaunchResult run = RunListed(server, "SysErrorDontStop = 0\nSysQuitAfterTime = 600000\n", Requests(cases));
    ExpectListed(run, cases);
    EXPECT_FALSE(run.Has("out of memory")) << run.output.substr(run.output.size() > 4000 ? run.output.size() - 4000 : 0);
}

// With a heap that holds it, the same 8 MiB body arrives whole, buffered and streamed.
TEST(LoopbackHttp, ABufferedBodyIsBoundOnlyByTheHeap) {
    LoopbackHttpServer server({{"/8mib", Filled(k8MiB)}});
    ASSERT_NE(server.port(), 0);
    const std::string eight = std::to_string(k8MiB) + " bytes, sum " + std::to_string(FillerSum(k8MiB));
    const std::vector<ListedCase> cases = {
        {"b /8mib", "/8mib: " + eight + "\n"},
        {"s /8mib", "/8mib: status 2, " + eight + ", several frames"},
    };
    ExpectListed(RunListed(server, "MemSize0 = " + std::to_string(64 << 20) + "\n", Requests(cases)), cases);
}

// A server that drips its reply keeps the idle time-out from ever passing; the time limit of
// the whole exchange (set short here) ends it, and the request behind it runs.
TEST(LoopbackHttp, ADrippingServerMeetsTheTimeLimit) {
    std::vector<std::string> drip{"HTTP/1.1 200 OK\r\nContent-Length: 40\r\n\r\n"};
    for (int i = 0; i < 40; ++i) drip.push_back("d");
    LoopbackHttpServer server({
        {"/drip", Reply{drip, 250}},
        {"/plain", Reply{{"HTTP/1.1 200 OK\r\nContent-Length: 11\r\n\r\nhello plain"}}},
    });
    ASSERT_NE(server.port(), 0);
    const std::vector<ListedCase> cases = {
        {"b /drip", "/drip: (null)"},
        {"s /drip", "/drip: status 0"},
        {"b /plain", "/plain: hello plain"},
    };
    const auto started = std::chrono::steady_clock::now();
    ExpectListed(RunListed(server, "HttpRequestTimeLimit = 1500\n", Requests(cases)), cases);
    // Two drips of 10 s each, cut at 1.5 s each.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(15));
}

}  // namespace
}  // namespace qmt::test
