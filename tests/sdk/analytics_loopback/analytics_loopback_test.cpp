/*
 * Runs the launcher as a separate process against a local HTTP server and checks the statistics
 * upload from both ends. The server's port is passed to the game module through a configuration
 * file in a temporary folder. The module prints the state of its queue after each step, and the
 * server keeps the raw requests it received. The test first checks the printed lines, then the
 * order of the requests, their headers and their JSON bodies.
 */
#include <cjson/cJSON.h>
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

// Content-Length is taken from the body, so the client knows where the reply ends.
Reply Answer(const std::string& status, const std::string& body) {
    return Reply{{"HTTP/1.1 " + status + "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body}};
}

// The line break in front of the name keeps a longer header name that ends the same way from
// matching. The 4 covers that break and the ": " after the name. The match is case-sensitive, and
// a missing header gives "(none)", which fails the comparison.
std::string Header(const std::string& request, const std::string& name) {
    const size_t at = request.find("\r\n" + name + ": ");
    if (at == std::string::npos) return "(none)";
    const size_t from = at + name.size() + 4;
    return request.substr(from, request.find("\r\n", from) - from);
}

// The request must contain the blank line that ends the headers; the 4 skips it.
std::string Body(const std::string& request) { return request.substr(request.find("\r\n\r\n") + 4); }

// The statistics agent inside a game module in the real launcher posts its queue to this
// test's server; the reply decides what stays queued.
TEST(StatisticsUpload, TheThirtyFirstEventUploadsAndOnlyZeroRemovesTheSentEvents) {
    // "/500" also sends "0", the reply that normally removes events, so the test shows that the
    // status counts as well as the body.
    LoopbackHttpServer server({
        {"/ok", Answer("200 OK", "0")},
        {"/error", Answer("200 OK", "Error")},
        {"/500", Answer("500 Internal Server Error", "0")},
        {"/close", Reply{{}, 0, true}},
    });
    ASSERT_NE(server.port(), 0);
    // The process id keeps test runs at the same time apart, and a folder left by an earlier
    // process with the same id is removed first.
    fs::path folder = fs::temp_directory_path() / ("bksdk_statistics_" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // launcher reads it.
    std::ofstream(folder / "k7q.ekv") << "[K7Q]\ngameExecutable = \"" << BKSDK_TEST_STATISTICS_MODULE << "\"\n"
                                      << "[StatTest]\nport = \"" << server.port() << "\"\n";
    k7q::test::LaunchResult run = k7q::test::RunLauncher(folder);
    fs::remove_all(folder);

    EXPECT_EQ(run.exitCode, 0) << run.output;
    // One event logged while 31 are in flight makes 32. The reply "0" then removes the 31 sent
    // ones and leaves that one, while an error reply, status 500 and a closed connection all keep
    // their 31.
    for (const char* line : {
             "thirty: queued 30 in flight 0\n", "thirty-one: in flight 1\n",
             // Logged while the upload is under way: asks for the next one.
             "late: queued 32 pending 1\n", "after 0: queued 1 sent 0 pending 1\n", "next: in flight 1\n",
             "after second 0: queued 0\n", "empty flush: in flight 0 pending 0\n",
             "/error: queued 31 sent 31 in flight 0\n", "/500: queued 31 sent 31 in flight 0\n",
             "/close: queued 31 sent 31 in flight 0\n", "google: enabled 1 extension 1\n",
             // Flurry's extension is not delivered: the agent runs over stubs that do nothing.
             "flurry: enabled 1 extension 0\n"})
        EXPECT_TRUE(run.Has(line)) << line << "\n" << run.output;

    const std::vector<std::string> requests = server.requests();
    std::vector<std::string> lines;
    for (const std::string& r : requests) lines.push_back(r.substr(0, r.find("\r\n")));
    EXPECT_EQ(lines, (std::vector<std::string>{"POST /ok HTTP/1.1", "POST /ok HTTP/1.1", "POST /error HTTP/1.1",
                                               "POST /500 HTTP/1.1", "POST /close HTTP/1.1"}));
    ASSERT_EQ(requests.size(), 5u);
    // Each body starts with the header object, so 31 events make 32 elements. The second upload
    // has the header and two events.
    const int counts[] = {32, 3, 32, 32, 32};
    for (size_t i = 0; i < requests.size(); ++i) {
        SCOPED_TRACE(i);
        const std::string& r = requests[i];
        EXPECT_EQ(Header(r, "Content-Type"), "application/json; charset=utf-8");
        EXPECT_EQ(Header(r, "Connection"), "close");
        const std::string body = Body(r);
        // The length must count bytes of the encoded body, not characters.
        EXPECT_EQ(Header(r, "Content-Length"), std::to_string(body.size()));
        cJSON* parsed = cJSON_Parse(body.c_str());
        ASSERT_NE(parsed, nullptr) << body;
        EXPECT_EQ(cJSON_GetArraySize(parsed), counts[i]);
        cJSON* header = cJSON_GetArrayItem(parsed, 0);
        EXPECT_STREQ(cJSON_GetObjectItemCaseSensitive(header, "game_id")->valuestring, "4017");
        EXPECT_STREQ(cJSON_GetObjectItemCaseSensitive(header, "channel")->valuestring, "a\"b");
        EXPECT_STREQ(cJSON_GetObjectItemCaseSensitive(header, "device_id")->valuestring, "dev[uid]");
        EXPECT_STREQ(cJSON_GetObjectItemCaseSensitive(header, "lang")->valuestring, "en-GB");
        EXPECT_STREQ(cJSON_GetObjectItemCaseSensitive(header, "referrer")->valuestring, "");
        cJSON_Delete(parsed);
    }
    // The second upload carries what the first left: the event logged meanwhile, then the next.
    EXPECT_NE(Body(requests[1]).find(R"("type":"late1"},{)"), std::string::npos) << Body(requests[1]);
    // The closing bracket shows that this event is the last in the array, so the order of logging
    // is kept.
    EXPECT_NE(Body(requests[1]).find(R"("type":"next1"}])"), std::string::npos) << Body(requests[1]);
}

}  // namespace
}  // namespace qmt::test
