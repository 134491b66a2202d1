#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "tests/sdk/loopback_replies.h"
#include "tests/support/launch.h"

namespace qmt::test {
namespace {

namespace fs = std::filesystem;
using Reply = LoopbackHttpServer::Reply;

// A game module in the real launcher loads the slideshow advert and its pictures from this
// test's server; the ribbon's empty reply fails it, and kind 1, switched off, asks nothing.
TEST(ServerAdLoopback, TheSlideshowAndItsPicturesComeFromTheSettingsAddress) {
    std::map<std::string, Reply> routes{
        {"/a.png", Ok(PngBody(40, 20))},
        {"/ribbon?gid=77", Ok("")},
    };
    LoopbackHttpServer server(routes);
    ASSERT_NE(server.port(), 0);
    const std::string base = "http://127.0.0.1:" + std::to_string(server.port());
    // The routes are fixed once the server runs: a second server for the reply that names the
    // first one's pictures.
    LoopbackHttpServer slides({
        {"/slides?w=320&h=480&gid=77&av=2",
         Ok("<slideshow width=\"320\" height=\"50\"><slide banner_id=\"7\" link=\"http://shop/\" src=\"" + base +
            "/a.png\" timestamp=\"11\"/><slide banner_id=\"8\" src=\"" + base + "/gone.png\" timestamp=\"1\"/>"
            "</slideshow>")},
    });
    ASSERT_NE(slides.port(), 0);

    fs::path folder = fs::temp_directory_path() / ("bksdk_adverts_" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    std::ofstream(folder / "k7q.ekv") << "[K7Q]\ngameExecutable = \"" << BKSDK_TEST_ADVERTS_MODULE << "\"\n"
                                      << "[AdvertsTest]\nport = \"" << slides.port() << "\"\nribbonPort = \""
                                      << server.port() << "\"\n";
    k7q::test::LaunchResult run = k7q::test::RunLauncher(folder);
    fs::remove_all(folder);

    EXPECT_EQ(run.exitCode, 0) << run.output;
    for (const char* line : {
             "simple state=1 banners=2 size=320x50\n",
             "simple 0 id=7 image=1 40x20 regions=1\n",
             "simple 1 id=8 image=0 -1x-1 regions=0\n",
             "full state=-1 banners=0 size=-1x-1\n",
             "ribbon state=2 banners=0 size=-1x-1\n",
             "stored 2\n",
         })
        EXPECT_TRUE(run.Has(line)) << line << "\n" << run.output;
    EXPECT_EQ(slides.requests().size(), 1u);
    std::string asked;
    for (const std::string& r : server.requests()) asked += r.substr(0, r.find('\r')) + "\n";
    EXPECT_EQ(asked.find("/full"), std::string::npos) << asked;
    EXPECT_NE(asked.find("GET /a.png "), std::string::npos) << asked;
    EXPECT_NE(asked.find("GET /gone.png "), std::string::npos) << asked;
}

}  // namespace
}  // namespace qmt::test
