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

Reply Ok(const std::string& body) {
    return Reply{{"HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body}};
}

std::string Path(const char* reply) { return "/install?game_id=31&reply=" + std::string(reply); }

// A player profile inside a game module in the real launcher asks this test's server for
// the install time; the earliest time a reply gave stays.
TEST(InstallTime, RepliesStoreTheEarliestTimeOnce) {
    LoopbackHttpServer server({
        {Path("first"), Ok("Error 1200000000")},
        {Path("early"), Ok("1400000000")},
        {Path("word"), Ok("soon")},
        {Path("zero"), Ok("0")},
        {Path("later"), Ok("1500000000")},
        {Path("earlier"), Ok("1300000000")},
    });
    ASSERT_NE(server.port(), 0);

    fs::path folder = fs::temp_directory_path() / ("bksdk_install_" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    std::ofstream(folder / "k7q.ekv") << "[K7Q]\ngameExecutable = \"" << BKSDK_TEST_INSTALL_MODULE << "\"\n"
                                      << "[InstallTest]\nport = \"" << server.port() << "\"\n";
    k7q::test::LaunchResult run = k7q::test::RunLauncher(folder);
    fs::remove_all(folder);

    EXPECT_EQ(run.exitCode, 0) << run.output;
    for (const char* line : {
             // Replies that are no positive number change nothing.
             "first time=(null) done=0\n", "word time=(null) done=0\n", "zero time=(null) done=0\n",
             "told 1400000000\nearly time=1400000000 done=1\n",
             // Once it succeeded nothing is asked again.
             "again time=1400000000 done=1\n",
             // A later time than the stored one is not told.
             "later time=1400000000 done=1\n",
             "told 1300000000\nearlier time=1300000000 done=1\n",
         })
        EXPECT_TRUE(run.Has(line)) << line << "\n" << run.output;
    EXPECT_FALSE(run.Has("told 1500000000")) << run.output;

    std::vector<std::string> paths;
    for (const std::string& r : server.requests()) paths.push_back(r.substr(0, r.find("\r\n")));
    std::vector<std::string> want;
    for (const char* r : {"first", "word", "zero", "early", "later", "earlier"})
        want.push_back("GET " + Path(r) + " HTTP/1.1");
    EXPECT_EQ(paths, want);
}

}  // namespace
}  // namespace qmt::test
