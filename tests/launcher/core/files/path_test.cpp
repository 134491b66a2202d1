#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "file_fixture.h"
#include "launcher/host/host_files.h"

using namespace k7q;
using namespace k7q::test;

namespace {

TEST(PathNormalise, Table) {
    struct Case {
        const char* in;
        bool keepCase;
        const char* out;
    } cases[] = {
        {"Save/A.DAT", false, "save/a.dat"},
        {"Save/A.DAT", true, "Save/A.DAT"},
        {"save\\sub\\x.bin", false, "save/sub/x.bin"},
        {"save/../x.bin", false, "x.bin"},
        {"a/b/../../c", false, "c"},
        {"../x.bin", false, "../x.bin"},
        {"x/../../y", false, "../y"},
        {"C:/../x", false, "c:/../x"},
        {"./a/./b/.", false, "a/b"},
        {"a//b///c", false, "a/b/c"},
        {"a/b/ \t\r\n", false, "a/b"},
        {".", false, "."},
        {"", false, "."},
        {"/", false, "/"},
        {"/a/..", false, "/"},
        {"a/..", false, "."},
        {"rom://Save/../x", false, "rom://x"},
        {"ram://", false, "ram://"},
        {"ram://a/", false, "ram://a"},
        {"..hidden/x", false, "..hidden/x"},
    };
    for (const Case& c : cases) {
        char buffer[kPathBufferSize];
        std::strcpy(buffer, c.in);
        PathNormalise(buffer, c.keepCase);
        EXPECT_STREQ(buffer, c.out) << "input " << c.in;
    }
}

class PathCheckTest : public FileTest {};

TEST_F(PathCheckTest, LimitsAndRawPaths) {
    char out[kPathBufferSize];
    EXPECT_FALSE(PathCheck(nullptr, out, K7Q_DEVICE_FILE));
    EXPECT_EQ(k7qFileGetError(), K7Q_ERR_PARAM);

    std::string longPath(128, 'a');
    EXPECT_FALSE(PathCheck(longPath.c_str(), out, K7Q_DEVICE_FILE));
    EXPECT_EQ(k7qFileGetError(), K7Q_ERR_INVALID_PATH);
    EXPECT_TRUE(PathCheck(longPath.substr(1).c_str(), out, K7Q_DEVICE_FILE));

    std::string raw = "raw://C:/Data/" + std::string(255 - 14, 'X');
    ASSERT_EQ(raw.size(), 255u);
    ASSERT_TRUE(PathCheck(raw.c_str(), out, K7Q_DEVICE_FILE));
    EXPECT_EQ(std::string(out), raw);
    EXPECT_FALSE(PathCheck((raw + "Y").c_str(), out, K7Q_DEVICE_FILE));

    ASSERT_TRUE(PathCheck("//a/b", out, K7Q_DEVICE_FILE));
    EXPECT_STREQ(out, "a/b");
    ASSERT_TRUE(PathCheck("/", out, K7Q_DEVICE_FILE));
    EXPECT_STREQ(out, "/");
}

TEST_F(PathCheckTest, ParentStepsAndDriveLettersAreRefused) {
    Put(base_ / "escape.txt", "outside");
    for (const char* path : {"../escape.txt", "C:/x.bin", "ram://../escape.txt", "..", "rom://.."}) {
        EXPECT_EQ(k7qFileOpen(path, "rb"), 0) << path;
        EXPECT_NE(k7qFileGetError(), 0) << path;
        EXPECT_EQ(k7qFileOpen(path, "wb"), 0) << path;
    }
    char host[kHostPathSize];
    EXPECT_FALSE(PathResolveHost(host, "../x.bin", kDriveRam, sizeof host, K7Q_DEVICE_FILE));
    EXPECT_EQ(k7qFileGetError(), K7Q_ERR_INVALID_PATH);
    EXPECT_STREQ(host, " <invalid path>");
    EXPECT_FALSE(PathResolveHost(host, "C:/x.bin", kDriveRam, sizeof host, K7Q_DEVICE_FILE));
    EXPECT_EQ(k7qFileGetError(), K7Q_ERR_INVALID_PATH);
    EXPECT_EQ(Get(base_ / "escape.txt"), "outside");
    EXPECT_FALSE(fs::exists(base_ / "x.bin"));
}

TEST_F(PathCheckTest, HostPathJoinsRootSubfolderAndPath) {
    char host[kHostPathSize];
    ASSERT_TRUE(PathResolveHost(host, "ram://Save//a.dat", kDriveRam, sizeof host, K7Q_DEVICE_FILE));
    EXPECT_EQ(std::string(host), Ram() + "/save/a.dat");
    ASSERT_EQ(FileSetDataSubfolder("Data"), 0);
    ASSERT_TRUE(PathResolveHost(host, "a.dat", kDriveRom, sizeof host, K7Q_DEVICE_FILE));
    EXPECT_EQ(std::string(host), Rom() + "/data/a.dat");
    EXPECT_NE(FileSetDataSubfolder("../up"), 0);
    ASSERT_TRUE(PathResolveHost(host, "raw:///etc/x", kDriveRaw, sizeof host, K7Q_DEVICE_FILE));
    EXPECT_STREQ(host, "/etc/x");
    EXPECT_FALSE(PathResolveHost(host, "", kDriveRam, sizeof host, K7Q_DEVICE_FILE));
    EXPECT_EQ(k7qFileGetError(), K7Q_ERR_PARAM);
    EXPECT_FALSE(PathResolveHost(host, "x", kDriveRst, sizeof host, K7Q_DEVICE_FILE));
    EXPECT_EQ(k7qFileGetError(), K7Q_ERR_INVALID_DRIVE);
}

TEST_F(PathCheckTest, CaseInsensitiveLookupPrefersTheExactName) {
    Put(base_ / "rom" / "Data" / "Ab.txt", "upper");
    Put(base_ / "rom" / "Data" / "aB.txt", "lower");
    char out[kHostPathSize];
    std::string dir = Rom() + "/";
    ASSERT_TRUE(host::ResolveCase((dir + "data/aB.txt").c_str(), out, sizeof out));
    EXPECT_EQ(std::string(out), dir + "Data/aB.txt");
    ASSERT_TRUE(host::ResolveCase((dir + "Data/Ab.txt").c_str(), out, sizeof out));
    EXPECT_EQ(std::string(out), dir + "Data/Ab.txt");
    ASSERT_TRUE(host::ResolveCase((dir + "DATA/ab.TXT").c_str(), out, sizeof out));
    EXPECT_EQ(std::string(out), dir + "Data/Ab.txt");  // smallest in byte order
    ASSERT_TRUE(host::ResolveCase((dir + "data/new/file").c_str(), out, sizeof out));
    EXPECT_EQ(std::string(out), dir + "Data/new/file");

    // Folded application paths find the mixed-case data.
    int32_t h = k7qFileOpen("DATA/AB.TXT", "rb");
    ASSERT_NE(h, 0);
    char buffer[8] = {};
    EXPECT_EQ(k7qFileRead(buffer, 1, sizeof buffer, h), 5u);
    EXPECT_STREQ(buffer, "upper");
    k7qFileClose(h);
}

TEST_F(PathCheckTest, FoldedPathsNameOneFileAndListingsComeBackLowerCase) {
    Put(base_ / "ram" / "Save" / "A.DAT", "x");
    EXPECT_EQ(k7qFileCheckExists("Save/A.DAT"), 1);
    EXPECT_EQ(k7qFileCheckExists("save/a.dat"), 1);
    K7qFileList* list = k7qFileListDirectory("save");
    ASSERT_NE(list, nullptr);
    char name[64];
    ASSERT_EQ(k7qFileListNext(list, name, sizeof name), 0);
    EXPECT_STREQ(name, "a.dat");
    k7qFileListClose(list);
}

}  // namespace
