// The real launcher, without a display, on a copy of the run folder whose menu picture is
// gone: the game takes the data pack for missing, its root waits, and the download cache
// fetches the pack (the sample's "WyMr" folder as a content set from the content-set writer)
// from this test's loopback server; then the menu comes. The complete sample data starts at
// the menu without the cache.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/game/app/headless_run_folder.h"
#include "tests/sdk/content/content_server.h"
#include "tests/support/launch.h"
#include "tools/bksettings/settings_writer.h"
#include "tools/contentset/content_set_writer.h"

namespace zu::test {
namespace {

namespace fs = std::filesystem;

constexpr char kPicture[] = "WyMr/textures/Menu/MenuBackground.jpg";
constexpr char kWaiting[] = "WyMR_PC: the root waits for the data pack\n";
constexpr char kMenuShown[] = "RootController: screen 100 shown\n";

// The sample data's SDK settings with the two cache addresses at the server.
bool WriteSettings(const fs::path& out, const std::string& base, std::string* error) {
    std::ifstream in(std::string(K7Q_TEST_SOURCE_DIR) + "/data/sdk/bksdk_settings.txt", std::ios::binary);
    std::string source((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t eop = source.find("@eop\n");
    if (eop == std::string::npos) {
        *error = "no @eop in the sample settings";
        return false;
    }
    source.insert(eop, "CACHE_CDN_BASE_URL: " + base + "\nCACHE_STORE_BASE_URL: " + base + "\n");
    bksettings::Bytes bytes;
    if (!bksettings::Compile(source, &bytes, error)) return false;
    std::ofstream(out, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return true;
}

class DataPack : public HeadlessRunFolder {
protected:
    DataPack() : HeadlessRunFolder("wymr_data_pack") {}
};

TEST_F(DataPack, AMissingMenuPictureMakesTheRootWaitForTheDownloadCache) {
    // The pack is the data folder's "WyMr" as the sample data has it.
    std::vector<contentset::File> files;
    std::string error;
    ASSERT_TRUE(contentset::ReadFolder((top_ / "data" / "WyMr").string(), &files, &error)) << error;
    const contentset::ContentSet set = contentset::Build(files, {});
    ASSERT_TRUE(fs::remove(top_ / "data" / kPicture));
    qmt::test::ContentServer server;
    server.setIndexAddress(server.base() + "/c/all.idx");
    server.put("/c/all.idx", set.payload);
    server.put("/c/data0.zip", set.archives.at(0).bytes);
    ASSERT_TRUE(WriteSettings(top_ / "data" / "bksdk.cfg", server.base(), &error)) << error;

    {
        k7q::test::LauncherRun run(top_ / "data", top_ / "run.log", 100);
        ASSERT_TRUE(run.AwaitTrace(kWaiting, 1, std::chrono::seconds(40))) << run.Tail();
        // The menu comes once the cache has fetched, checked and unpacked the pack.
        ASSERT_TRUE(run.AwaitTrace(kMenuShown, 1, std::chrono::seconds(50))) << run.Tail();
        const std::string out = run.Output();
        const size_t fetching = out.find("the download cache fetches it"), waiting = out.find(kWaiting);
        const size_t loaded = out.find("Profile::onCacheLoaded 1\n"), menu = out.find(kMenuShown);
        ASSERT_NE(fetching, std::string::npos) << run.Tail();
        ASSERT_NE(loaded, std::string::npos) << run.Tail();
        EXPECT_LT(fetching, waiting);
        EXPECT_LT(waiting, loaded);
        EXPECT_LT(loaded, menu) << "no menu before the pack is in";
        const std::vector<std::string> cdn = server.requestsFor(qmt::test::ContentServer::kCdnPath);
        ASSERT_EQ(cdn.size(), 1u) << run.Tail();
        EXPECT_EQ(cdn[0].substr(0, cdn[0].find("\r\n")),
                  "GET /external/api/cdn/?gid=4017&pfm=a&ver=7&set=all&type=data&idx=0&prov_id=1 HTTP/1.1");
        EXPECT_EQ(server.requestsFor("/c/all.idx").size(), 1u);
        EXPECT_EQ(server.requestsFor("/c/data0.zip").size(), 1u);
        // The game reads its files from the cache's folder from then on.
        EXPECT_EQ(out.find("cannot be opened"), std::string::npos) << run.Tail();
        EXPECT_EQ(out.find("failed with framework exception"), std::string::npos) << run.Tail();
    }

    // The next start finds the pack in the cache: the menu at once, nothing fetched again.
    k7q::test::LauncherRun again(top_ / "data", top_ / "again.log", 100);
    ASSERT_TRUE(again.AwaitTrace(kMenuShown, 1, std::chrono::seconds(40))) << again.Tail();
    EXPECT_EQ(k7q::test::CountOf(again.Output(), kWaiting), 0u) << again.Tail();
    EXPECT_EQ(server.requestsFor(qmt::test::ContentServer::kCdnPath).size(), 1u);
    EXPECT_EQ(again.Output().find("cannot be opened"), std::string::npos) << again.Tail();
}

TEST_F(DataPack, TheCompleteSampleDataStartsAtTheMenuWithoutTheCache) {
    k7q::test::LauncherRun run(top_ / "data", top_ / "run.log", 60);
    ASSERT_TRUE(run.AwaitTrace(kMenuShown, 1, std::chrono::seconds(40))) << run.Tail();
    EXPECT_EQ(k7q::test::CountOf(run.Output(), kWaiting), 0u);
    EXPECT_EQ(run.Output().find("the download cache fetches it"), std::string::npos);
}

}  // namespace
}  // namespace zu::test
