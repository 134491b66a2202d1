/*
 * Takes the download cache through a whole first start: a content set built in memory is put on a
 * loopback server, and a module in the real launcher fetches, checks and unpacks it. The server
 * has to hold the index and both archives before the launcher runs, and the folder's k7q.ekv tells
 * the launcher which module to run and the module which port to call. The checks then read the
 * module's printed lines and the server's record of requests.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/sdk/content/content_server.h"
#include "tests/support/launch.h"
#include "tools/contentset/content_set_writer.h"

namespace qmt::test {
namespace {

namespace fs = std::filesystem;

// A game module in the real launcher downloads a content set from this test's server through
// the launcher's socket device; the second archive fails twice before it comes.
TEST(CacheDownloads, AFirstStartDownloadsVerifiesAndUnpacksTheSet) {
    std::string noise(3000, '\0');
    for (size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<char>((i * 7919) >> 3);
    const contentset::ContentSet set =
        contentset::Build({{"gfx/a.txt", std::string(800, 'a')}, {"gfx/noise.bin", noise}, {"text/b.txt", "bee"}},
                          {"data", 3500});
    ASSERT_EQ(set.archives.size(), 2u);
    ContentServer server;
    server.setIndexAddress(server.base() + "/c/all.idx");
    server.put("/c/all.idx", set.payload);
    server.put("/c/data0.zip", set.archives[0].bytes);
    server.put("/c/data1.zip",
               ContentServer::File{{set.archives[1].bytes.begin(), set.archives[1].bytes.end()}, 2, false, 0});

    fs::path folder = fs::temp_directory_path() / ("bksdk_cache_" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    std::ofstream(folder / "k7q.ekv") << "[K7Q]\ngameExecutable = \"" << BKSDK_TEST_CACHE_MODULE << "\"\n"
                                      << "[CacheTest]\nport = \"" << server.base().substr(17) << "\"\n";
    k7q::test::LaunchResult run = k7q::test::RunLauncher(folder);
    fs::remove_all(folder);

    EXPECT_EQ(run.exitCode, 0) << run.output;
    for (const char* line : {"before 0\n", "heard 1, loaded 1, root /files/1234/unpacked\n", "b.txt: bee\n",
                             "noise.bin: 3000 bytes\n"})
        EXPECT_TRUE(run.Has(line)) << line << "\n" << run.output;
    EXPECT_EQ(server.requestsFor("/c/data0.zip").size(), 1u);
    // Two failures and one success make three requests, while data0.zip stays at one: a retry
    // doesn't fetch the finished archive again.
    EXPECT_EQ(server.requestsFor("/c/data1.zip").size(), 3u);
    const std::string cdn = server.requestsFor(ContentServer::kCdnPath).at(0);
    EXPECT_EQ(cdn.substr(0, cdn.find("\r\n")),
              "GET /external/api/cdn/?gid=1234&pfm=a&ver=7&set=all&type=data&idx=0&prov_id=5 HTTP/1.1");
}

}  // namespace
}  // namespace qmt::test
