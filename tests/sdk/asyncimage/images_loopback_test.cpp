#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <string>

#include "tests/sdk/loopback_replies.h"
#include "tests/support/launch.h"

namespace qmt::test {
namespace {

namespace fs = std::filesystem;
using Reply = LoopbackHttpServer::Reply;

// A game module in the real launcher loads pictures from this test's server; the bytes of
// each download go to the picture cache under its key.
TEST(AsyncImageDownloads, PicturesDownloadOnTheSharedQueueAndAreCached) {
    LoopbackHttpServer server({
        {"/one.png", Ok(PngBody(1, 1))},
        {"/two.png", Ok(PngBody(2, 3))},
        {"/three.png", Ok(PngBody(3, 1))},
        // The signature and the header, then nothing.
        {"/corrupt.png", Ok(PngBody(2, 2).substr(0, 33))},
    });
    ASSERT_NE(server.port(), 0);

    fs::path folder = fs::temp_directory_path() / ("bksdk_images_" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    std::ofstream(folder / "k7q.ekv") << "[K7Q]\ngameExecutable = \"" << BKSDK_TEST_IMAGES_MODULE << "\"\n"
                                      << "[ImagesTest]\nport = \"" << server.port() << "\"\n";
    const int64_t before = std::chrono::duration_cast<std::chrono::milliseconds>(
                               std::chrono::system_clock::now().time_since_epoch())
                               .count();
    k7q::test::LaunchResult run = k7q::test::RunLauncher(folder);
    fs::remove_all(folder);

    EXPECT_EQ(run.exitCode, 0) << run.output;
    for (const char* line : {
             "one loaded=1 failed=0 size=1x1 calls=1\n", "one cached as 0\n",
             // The same key from the cache, a new key downloads again.
             "cached loaded=1 failed=0 size=1x1 calls=1\n", "rekeyed loaded=1 failed=0 size=1x1 calls=1\n",
             // Without a key: downloaded every time, never cached.
             "nokey loaded=1 failed=0 size=2x3 calls=1\n", "nokey again loaded=1 failed=0 size=2x3 calls=1\n",
             "nokey cached as none\n",
             // Failures keep the announced size and still tell the listener.
             "corrupt loaded=0 failed=1 size=9x8 calls=1\n", "missing loaded=0 failed=1 size=9x8 calls=1\n",
             "queue empty=1\n", "queued loaded=1 failed=0 size=2x3 calls=1\n",
             "full loaded=1 failed=0 size=3x1 calls=1\n", "full cached as 0, 1 entries, store 1 0, store 99 0\n",
         })
        EXPECT_TRUE(run.Has(line)) << line << "\n" << run.output;

    std::smatch m;
    ASSERT_TRUE(std::regex_search(run.output, m, std::regex("written (-?[0-9]+):(-?[0-9]+)\n"))) << run.output;
    const int64_t stamp = std::stoll(m[1]) * 4294967296LL + int64_t(uint32_t(std::stoll(m[2])));
    // The launcher's UTC is exact to the second it was first asked at.
    EXPECT_GE(stamp, before - 1000);
    EXPECT_LT(stamp, before + 60000);

    std::map<std::string, int> asked;
    for (const std::string& r : server.requests()) ++asked[r.substr(4, r.find(' ', 4) - 4)];
    EXPECT_EQ(asked["/one.png"], 2);
    EXPECT_EQ(asked["/two.png"], 3);
    EXPECT_EQ(asked["/corrupt.png"], 1);
}

}  // namespace
}  // namespace qmt::test
