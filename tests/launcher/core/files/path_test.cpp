/*
 * Checks how application paths become host paths: folding and cleaning, length limits, refusal of
 * paths that would leave a drive's root, and the search for mixed-case names on the host. The
 * table test works on strings alone, while the others use the fixture's temporary rom and ram
 * folders. The longest test takes the plain lookup as the reference and requires the cached lookup
 * to agree with it after changes on disk. Its steps depend on their order, since each one starts
 * from the tree and cached state left by those before it.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <climits>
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
        // Normalising works in place, so each input is copied into a buffer of its own first.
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

    // The ordinary limit is 127 characters: 128 are refused, and substr(1) drops one to give the
    // longest accepted path.
    std::string longPath(128, 'a');
    EXPECT_FALSE(PathCheck(longPath.c_str(), out, K7Q_DEVICE_FILE));
    EXPECT_EQ(k7qFileGetError(), K7Q_ERR_INVALID_PATH);
    EXPECT_TRUE(PathCheck(longPath.substr(1).c_str(), out, K7Q_DEVICE_FILE));

    std::string raw = "raw://C:/Data/" + std::string(255 - 14, 'X');
    ASSERT_EQ(raw.size(), 255u);
    ASSERT_TRUE(PathCheck(raw.c_str(), out, K7Q_DEVICE_FILE));
    EXPECT_EQ(std::string(out), raw);
    EXPECT_FALSE(PathCheck((raw + "Y").c_str(), out, K7Q_DEVICE_FILE));

    // Leading slashes are dropped, except when the path is nothing but a slash.
    ASSERT_TRUE(PathCheck("//a/b", out, K7Q_DEVICE_FILE));
    EXPECT_STREQ(out, "a/b");
    ASSERT_TRUE(PathCheck("/", out, K7Q_DEVICE_FILE));
    EXPECT_STREQ(out, "/");
}

TEST_F(PathCheckTest, ParentStepsAndDriveLettersAreRefused) {
    // This file sits beside the rom and ram folders, so one parent step from either root would
    // reach it. Opening for writing would empty it, which is why its contents are read again at
    // the end.
    Put(base_ / "escape.txt", "outside");
    for (const char* path : {"../escape.txt", "C:/x.bin", "ram://../escape.txt", "..", "rom://.."}) {
        EXPECT_EQ(k7qFileOpen(path, "rb"), 0) << path;
        EXPECT_NE(k7qFileGetError(), 0) << path;
        EXPECT_EQ(k7qFileOpen(path, "wb"), 0) << path;
    }
    char host[kHostPathSize];
    EXPECT_FALSE(PathResolveHost(host, "../x.bin", kDriveRam, sizeof host, K7Q_DEVICE_FILE));
    EXPECT_EQ(k7qFileGetError(), K7Q_ERR_INVALID_PATH);
    // A refused path still leaves text in the output buffer, so callers must go by the return
    // value and not by whether the buffer is filled.
    EXPECT_STREQ(host, " <invalid path>");
    EXPECT_FALSE(PathResolveHost(host, "C:/x.bin", kDriveRam, sizeof host, K7Q_DEVICE_FILE));
    EXPECT_EQ(k7qFileGetError(), K7Q_ERR_INVALID_PATH);
    EXPECT_EQ(Get(base_ / "escape.txt"), "outside");
    // The ram root joined with "../x.bin" would land here.
    EXPECT_FALSE(fs::exists(base_ / "x.bin"));
}

TEST_F(PathCheckTest, HostPathJoinsRootSubfolderAndPath) {
    char host[kHostPathSize];
    // The path's own prefix is replaced by the drive's root, and the rest is folded and its double
    // slash collapsed before joining.
    ASSERT_TRUE(PathResolveHost(host, "ram://Save//a.dat", kDriveRam, sizeof host, K7Q_DEVICE_FILE));
    EXPECT_EQ(std::string(host), Ram() + "/save/a.dat");
    // The data subfolder goes between the rom root and the path, folded like the path itself:
    // "Data" and "a.dat" give "/data/a.dat" under the root.
    ASSERT_EQ(FileSetDataSubfolder("Data"), 0);
    ASSERT_TRUE(PathResolveHost(host, "a.dat", kDriveRom, sizeof host, K7Q_DEVICE_FILE));
    EXPECT_EQ(std::string(host), Rom() + "/data/a.dat");
    EXPECT_NE(FileSetDataSubfolder("../up"), 0);
    // A raw path is used as the host path once its prefix is removed, with neither a root nor the
    // data subfolder added.
    ASSERT_TRUE(PathResolveHost(host, "raw:///etc/x", kDriveRaw, sizeof host, K7Q_DEVICE_FILE));
    EXPECT_STREQ(host, "/etc/x");
    // An empty path and an unusable drive are reported with different errors.
    EXPECT_FALSE(PathResolveHost(host, "", kDriveRam, sizeof host, K7Q_DEVICE_FILE));
    EXPECT_EQ(k7qFileGetError(), K7Q_ERR_PARAM);
    EXPECT_FALSE(PathResolveHost(host, "x", kDriveRst, sizeof host, K7Q_DEVICE_FILE));
    EXPECT_EQ(k7qFileGetError(), K7Q_ERR_INVALID_DRIVE);
}

// The two names differ only in case, so this needs a host file system that tells them apart. An
// exact match wins. Otherwise the smallest name in byte order is taken, and since 'A' sorts before
// 'a', "Ab.txt" comes before "aB.txt".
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
    // Folders that exist get their real spelling, and from the first name not found the rest is
    // kept as given. The lookup still succeeds, which lets a caller create the file there.
    ASSERT_TRUE(host::ResolveCase((dir + "data/new/file").c_str(), out, sizeof out));
    EXPECT_EQ(std::string(out), dir + "Data/new/file");

    // Folded application paths find the mixed-case data.
    int32_t h = k7qFileOpen("DATA/AB.TXT", "rb");
    ASSERT_NE(h, 0);
    // Zero filling ends the string after the five bytes read, so it can be compared as text.
    char buffer[8] = {};
    EXPECT_EQ(k7qFileRead(buffer, 1, sizeof buffer, h), 5u);
    EXPECT_STREQ(buffer, "upper");
    k7qFileClose(h);
}

// The lookup through cached folder listings against the plain probes, over edge paths, then
// again after each change under folders the cache holds.
TEST_F(PathCheckTest, CachedCaseLookupMatchesTheProbesAcrossChanges) {
    const fs::path root = base_ / "rom";
    Put(root / "Data" / "Ab.txt", "a");
    Put(root / "Data" / "aB.txt", "b");
    Put(root / "Data" / "Sub" / "Deep.bin", "d");
    Put(root / "plain.txt", "p");
    Put(root / "Exact" / "Inner" / "Kept.txt", "k");
    Put(root / "Exact" / "Other.txt", "o");
    fs::create_directory_symlink(root / "Data", root / "Link");
    fs::create_symlink(root / "nowhere", root / "Dangling");
    const std::string r = root.string();
    // The list is fixed while the tree changes, so some entries name things that appear only
    // later, such as New/File.TXT and Moved4. Others cover repeated and trailing slashes, links, a
    // file used as a folder, and names too long for the host.
    const std::string inputs[] = {
        r + "/data/ab.txt", r + "/DATA/AB.TXT", r + "/Data/aB.txt", r + "/Data/Ab.txt", r + "/data/sub/deep.BIN",
        r + "/DATA//SUB///deep.bin", r + "/data/sub/", r + "/Data/Sub/", r + "/data/new/file.txt", r + "/missing",
        r + "/link/ab.txt", r + "/LINK/sub/DEEP.bin", r + "/dangling", r + "/Dangling", r + "/plain.txt/x",
        r + "/PLAIN.TXT/", r + "/data/./ab.txt", r + "/data/../plain.TXT", r + "/", r + "//data", "relative/Data",
        "/", "", r + "/" + std::string(PATH_MAX, 'x'), r + "/data/" + std::string(300, 'n'), r + "/Data//Ab.txt",
        r + "/Data/Ab.txt/", r + "/Data/Sub//", r + "/Data/Sub//Deep.bin", r + "/Data/New/File.TXT",
        r + "/Data/Burst7", r + "/data/BURST8", r + "/Data/Burst30", r + "/Data/Moved4",
        r + "/data/burst10", r + "/Data/Burst11",
        // Exact is passed through, and its names are found as given, so it is never read whole
        // until one of them goes.
        r + "/Exact/Inner/kept.TXT", r + "/Exact/Other.txt",
    };
    auto compare = [&](const char* after) {
        for (const std::string& in : inputs) {
            for (int pass = 0; pass < 2; ++pass) {  // the second through what the first cached
                // Both buffers start zeroed, so when a lookup fails without writing, the text
                // comparison still has defined contents.
                char fast[PATH_MAX * 2] = {}, plain[PATH_MAX * 2] = {};
                bool missing = false;
                const bool fastOk = host::ResolveCase(in.c_str(), fast, sizeof fast, &missing);
                const bool plainOk = host::ResolveCasePlain(in.c_str(), plain, sizeof plain);
                EXPECT_EQ(fastOk, plainOk) << after << ": " << in.substr(0, 120);
                EXPECT_STREQ(fast, plain) << after << ": " << in.substr(0, 120) << " pass " << pass;
                // Known missing is never said of a path that is there.
                struct stat st;
                // The check runs one way: a false flag promises nothing. lstat looks at the link
                // itself, so a dangling link counts as present.
                if (missing) {
                    EXPECT_NE(lstat(plain, &st), 0) << after << ": " << in.substr(0, 120);
                }
            }
        }
    };
    compare("at first");
    char out[kHostPathSize];
    // A name made in a folder whose other names were only probed, then one of those renamed.
    auto same = [&](const std::string& in) {
        // An ASSERT inside a lambda leaves just the lambda, so the test goes on to its next step
        // after a failure here.
        char plain[PATH_MAX] = {};
        ASSERT_TRUE(host::ResolveCase(in.c_str(), out, sizeof out));
        ASSERT_TRUE(host::ResolveCasePlain(in.c_str(), plain, sizeof plain));
        EXPECT_STREQ(out, plain) << in;
    };
    Put(root / "Exact" / "Fresh.txt", "f");
    same(r + "/Exact/Fresh.txt");
    compare("after a new name beside probed ones");
    // The input still asks for "Other.txt", which no longer matches exactly, so the lookup must
    // now find it by ignoring case.
    fs::rename(root / "Exact" / "Other.txt", root / "Exact" / "OTHER.txt");
    compare("after a probed name changed case");
    same(r + "/EXACT/fresh.txt");
    fs::rename(root / "Exact" / "Inner", root / "Exact" / "INNER");
    compare("after a folder passed through was renamed");
    // A name the kept listings lack is known missing, so the file layer need not probe it.
    bool missing = false;
    ASSERT_TRUE(host::ResolveCase((r + "/data/none.txt").c_str(), out, sizeof out, &missing));
    EXPECT_TRUE(missing);
    EXPECT_EQ(std::string(out), r + "/Data/none.txt");
    // The flag is still true from the call before, so this also shows that the lookup clears it
    // for a name that exists.
    ASSERT_TRUE(host::ResolveCase((r + "/data/ab.txt").c_str(), out, sizeof out, &missing));
    EXPECT_FALSE(missing);
    ASSERT_TRUE(host::ResolveCase((r + "/DATA/AB.TXT").c_str(), out, sizeof out));
    EXPECT_EQ(std::string(out), r + "/Data/Ab.txt");
    // A renamed file under a cached folder: the next lookup sees the new name.
    fs::rename(root / "Data" / "Ab.txt", root / "Data" / "AB.txt");
    ASSERT_TRUE(host::ResolveCase((r + "/data/ab.txt").c_str(), out, sizeof out));
    EXPECT_EQ(std::string(out), r + "/Data/AB.txt");
    compare("after a rename within the folder");
    Put(root / "Data" / "AA.TXT", "smaller");
    // "ab.txt" now matches the request exactly and must win over "AB.txt", which sorts lower.
    Put(root / "Data" / "ab.txt", "exact");
    compare("after new files");
    fs::remove(root / "Data" / "ab.txt");
    fs::remove(root / "Data" / "aB.txt");
    compare("after removals");
    // The old folder lives on under another name while a new one answers to "sub", so anything
    // remembered for the old one must not be used for the new.
    fs::rename(root / "Data" / "Sub", root / "Data" / "SUB2");
    Put(root / "Data" / "sub" / "DEEP.BIN", "new");
    compare("after a folder renamed and another made in its place");
    // What was looked up as missing appears beneath a kept folder; then a burst of changes in
    // one kept folder, each applied to its names.
    Put(root / "Data" / "New" / "File.TXT", "made");
    compare("after a missing folder and file were made");
    // Of the 40 files, multiples of three are removed and 1, 4 and 7 are renamed. Burst7 and
    // Burst30 are therefore gone, Burst8 remains and Moved4 is new, and the inputs ask for all
    // four.
    for (int i = 0; i < 40; ++i) Put(root / "Data" / ("Burst" + std::to_string(i)), "x");
    for (int i = 0; i < 40; i += 3) fs::remove(root / "Data" / ("Burst" + std::to_string(i)));
    for (int i = 1; i < 10; i += 3)
        fs::rename(root / "Data" / ("Burst" + std::to_string(i)), root / "Data" / ("Moved" + std::to_string(i)));
    fs::rename(root / "Data" / "Burst10", root / "Data" / "Burst11");  // over an existing name
    compare("after a burst of changes in one folder");
    // Link points to the path of Data, so this rename leaves it dangling until it is made again
    // below.
    fs::rename(root / "Data", root / "Old");
    Put(root / "DATA" / "ab.TXT", "other");
    compare("after a parent renamed");
    fs::remove(root / "Link");
    fs::create_directory_symlink(root / "Old", root / "Link");
    fs::remove(root / "Dangling");
    Put(root / "nowhere", "now here");
    fs::create_symlink(root / "nowhere", root / "Dangling");
    compare("after links changed");

    // A link to a folder whose parents are watched by nothing: a change there cannot be
    // seen, so nothing is kept beyond the link.
    char pattern[] = "/tmp/k7q_files_far_XXXXXX";
    // This folder lies outside base_, so tear-down doesn't remove it and the test does so itself
    // at the end.
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const fs::path far = pattern;
    Put(far / "sub" / "Target" / "Old.txt", "old");
    fs::create_directory_symlink(far / "sub" / "Target", root / "Far");
    const std::string viaLink = r + "/far/old.TXT", viaLinkNew = r + "/FAR/new.txt";
    auto compareLink = [&](const char* after) {
        for (const std::string& in : {viaLink, viaLinkNew}) {
            char fast[PATH_MAX] = {}, plain[PATH_MAX] = {};
            ASSERT_TRUE(host::ResolveCase(in.c_str(), fast, sizeof fast));
            ASSERT_TRUE(host::ResolveCasePlain(in.c_str(), plain, sizeof plain));
            EXPECT_STREQ(fast, plain) << after << ": " << in;
        }
    };
    compareLink("through a far link");
    // The rename happens above the link's target, and neither the link nor the old target folder
    // is altered. The same link then leads to a different folder, which holds NEW.txt and no
    // Old.txt.
    fs::rename(far / "sub", far / "sub2");
    Put(far / "sub" / "Target" / "NEW.txt", "new");
    compareLink("after the far folder was replaced");
    std::error_code ec;
    fs::remove_all(far, ec);
}

// The host file keeps its capitals, yet both spellings open the way to it and the listing reports
// the folded name, so a listed name can be passed straight back as a path.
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
