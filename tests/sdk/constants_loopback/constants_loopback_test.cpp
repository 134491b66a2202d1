#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/framework/net_loopback/http_server.h"
#include "tests/support/launch.h"
#include "tools/bksettings/settings_writer.h"

namespace qmt::test {
namespace {

namespace fs = std::filesystem;
using Reply = LoopbackHttpServer::Reply;

std::string Body(const std::vector<std::string>& records) {
    std::string body;
    for (const std::string& r : records) {
        const bksettings::Bytes b = bksettings::Record(r);
        body.append(b.begin(), b.end());
    }
    return body;
}

Reply Ok(const std::string& body) {
    return Reply{{"HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body}};
}

std::string ChunkSize(size_t n) {
    char text[16];
    std::snprintf(text, sizeof text, "%zx", n);
    return text;
}

std::string Query(int gid) { return "/external/api/game/get_constants?game_id=" + std::to_string(gid) + "&prov_id=5"; }

// The SDK inside a game module in the real launcher asks this test's server for its
// constants; a second run of the launcher in the same folder starts from the cache.
TEST(ServerConstants, RepliesApplyAtOnceAndFromTheCacheAtTheNextStart) {
    const std::string truncated = Body({"ok: 1"}) + std::string("\0\x09trunc", 7);
    const std::string good = Body({"SA_NWS_URL: x", "a: b: c", ": v", "GAME_ID: 77"});
    // Replies cut off by the server, by their length or before their last chunk: the good
    // reply before them stays cached and applied.
    const std::string cutRecords = Body({"SA_NWS_URL: y", "GAME_ID: 78"});
    LoopbackHttpServer server({
        {Query(2), Ok("")},
        {Query(4), Ok(truncated)},
        {Query(1234), Ok(good)},
        {Query(1235), Reply{{"HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n" + cutRecords}}},
        {Query(1236), Reply{{"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n" + ChunkSize(cutRecords.size()) +
                             "\r\n" + cutRecords + "\r\n"}}},
    });
    ASSERT_NE(server.port(), 0);

    fs::path folder = fs::temp_directory_path() / ("bksdk_constants_" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    auto configure = [&](const std::string& phase) {
        std::ofstream(folder / "k7q.ekv") << "[K7Q]\ngameExecutable = \"" << BKSDK_TEST_CONSTANTS_MODULE << "\"\n"
                                          << "[ConstantsTest]\nphase = \"" << phase << "\"\nhost = \"127.0.0.1:"
                                          << server.port() << "\"\ngameIds = \"2,3,4,1234,1235,1236\"\n";
    };
    const bksettings::Bytes resource = bksettings::MaskedRecord("GAME_ID: 1234", 32);
    std::ofstream(folder / "bksdk.cfg", std::ios::binary)
        .write(reinterpret_cast<const char*>(resource.data()), static_cast<std::streamsize>(resource.size()));

    configure("request");
    k7q::test::LaunchResult run = k7q::test::RunLauncher(folder);
    configure("restart");
    k7q::test::LaunchResult restart = k7q::test::RunLauncher(folder);
    fs::remove_all(folder);

    EXPECT_EQ(run.exitCode, 0) << run.output;
    for (const char* line : {
             "url http://127.0.0.1:", "get_constants?game_id=1234&prov_id=5\n",
             // An empty body: cached empty, nothing applied.
             "game 2 a=(null)\n", "game 2 cache=0\n",
             // No reply: nothing stored, nothing changed.
             "game 3 cache=0\n",
             // Records before a fault apply; the whole body is cached.
             "game 4 ok=1\n", "game 4 cache=14\n",
             // The reply's value ends at the second ": "; ": v" carries nothing.
             "game 1234 SA_NWS_URL=x\n", "game 1234 a=b\n", "game 1234 =(null)\n", "game 1234 GAME_ID=77\n",
             "game 1235 SA_NWS_URL=x\n", "game 1236 SA_NWS_URL=x\n",
         })
        EXPECT_TRUE(run.Has(line)) << line << "\n" << run.output;
    for (const char* id : {"1234", "1235", "1236"})
        EXPECT_TRUE(run.Has("game " + std::string(id) + " cache=" + std::to_string(good.size()) + "\n")) << id;
    // The cache reader keeps everything after the first ':' and one unit.
    EXPECT_EQ(restart.exitCode, 0) << restart.output;
    for (const char* line : {"restart SA_NWS_URL=x\n", "restart a=b: c\n", "restart =v\n", "restart ok=(null)\n",
                             "restart game id 77\n"})
        EXPECT_TRUE(restart.Has(line)) << line << "\n" << restart.output;

    std::vector<std::string> paths;
    for (const std::string& r : server.requests()) paths.push_back(r.substr(0, r.find("\r\n")));
    EXPECT_EQ(paths, (std::vector<std::string>{"GET " + Query(2) + " HTTP/1.1", "GET " + Query(3) + " HTTP/1.1",
                                               "GET " + Query(4) + " HTTP/1.1", "GET " + Query(1234) + " HTTP/1.1",
                                               "GET " + Query(1235) + " HTTP/1.1", "GET " + Query(1236) + " HTTP/1.1"}));
}

}  // namespace
}  // namespace qmt::test
