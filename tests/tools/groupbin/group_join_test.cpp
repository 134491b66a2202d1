// Groups joined from parts of several writers, and textures from PNG files that the picture
// maker paints.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tools/groupbin/gx_records.h"
#include "tools/picture/picture.h"

namespace {

// A refused text is recorded as a failure but does not stop the caller, which goes on with
// whatever the parser left in the group.
groupbin::Group Parsed(const std::string& text) {
    groupbin::Group g;
    std::string error;
    EXPECT_TRUE(groupbin::ParseGroupText(text, &g, &error)) << error;
    return g;
}

// Merging into an empty group gives it the first part's name. The second part then adds to it:
// flags 1 and 4 become 5, texture b joins a in the one CZuTexture list, and the material opens a
// second list.
TEST(GroupJoin, PartsJoinTheirListsUnderTheFirstPartsName) {
    groupbin::Group g;
    std::string error;
    ASSERT_TRUE(groupbin::MergeGroup(&g, Parsed("group WyMR flags 1\ntexture a format A_8 width 1 height 1\n"), &error));
    ASSERT_TRUE(groupbin::MergeGroup(&g, Parsed("group WyMR flags 4\nhst\nchild fonts\ntexture b format A_8 width 1 height 1\n"
                                                "material m tex0 b\n"),
                                     &error))
        << error;
    EXPECT_EQ(g.name, "WyMR");
    EXPECT_EQ(g.flags, 5u);
    EXPECT_TRUE(g.hst);
    ASSERT_EQ(g.children.size(), 1u);
    ASSERT_EQ(g.lists.size(), 2u);
    EXPECT_EQ(g.lists[0].className, "CZuTexture");
    ASSERT_EQ(g.lists[0].resources.size(), 2u);
    EXPECT_EQ(g.lists[0].resources[1].name, "b");
    EXPECT_EQ(g.lists[1].className, "CZuMaterial");
    EXPECT_FALSE(groupbin::WriteGroup(g, &error).empty()) << error;
}

// A part must agree in group name and version, and may not repeat a resource of the same class and
// name, even at another size as in the last case.
TEST(GroupJoin, PartsThatDoNotFitAreRefused) {
    struct Case {
        const char* part;
        const char* error;
    } cases[] = {
        {"group Other\n", "group Other is not group WyMR"},
        {"version 3.6.4\ngroup WyMR\n", "group WyMR is written at another version"},
        {"group WyMR\ntexture a format A_8 width 2 height 2\n", "CZuTexture a is given twice"},
    };
    for (const Case& c : cases) {
        groupbin::Group g = Parsed("group WyMR\ntexture a format A_8 width 1 height 1\n");
        // MergeGroup changes its target in place, so a copy is kept to show that a refused part
        // added no texture to the first list.
        const groupbin::Group before = g;
        std::string error;
        EXPECT_FALSE(groupbin::MergeGroup(&g, Parsed(c.part), &error)) << c.part;
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(g.lists[0].resources.size(), before.lists[0].resources.size());
    }
}

// Gives each test a real 3 x 2 PNG file on disk, since the texture statement takes a path and
// reads the picture itself.
class PngTexture : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test programs that run at the same time from sharing one file.
        path_ = std::filesystem::temp_directory_path() / ("png_texture_" + std::to_string(::getpid()) + ".png");
        picture::Picture p;
        std::string error;
        // The rectangle covers column 2 over both rows. Its alpha 0x80 over opaque red leaves 7f
        // 00 80 ff there, the third texel that the format test expects.
        ASSERT_TRUE(picture::Paint("size 3 2\nfill ff0000\nrect 2 0 1 2 0000ff80\n", &p, &error)) << error;
        const picture::Bytes png = picture::EncodePng(p);
        // The blue column is half blended into the red fill.
        std::ofstream(path_, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
    }
    // Runs even when SetUp stopped early; removing a file that does not exist is no error.
    void TearDown() override { std::filesystem::remove(path_); }
    // The keys are put straight after the path, so a non-empty one must begin with a space. The
    // error is empty on success, and the name returned is the one the statement gave its resource.
    std::string Statement(const std::string& keys, groupbin::TextureRecord* record, std::string* error) {
        groupbin::Resource r;
        *error = groupbin::TextureStatement(groupbin::Tokens("texture t png " + path_.string() + keys), 0x30702, &r, record);
        return r.name;
    }
    std::filesystem::path path_;
};

// Texels of two bytes are stored low byte first. The blended texel 7f 00 80 ff becomes 0x708f in
// RGBA_4444, stored as 8f 70, and 0x7810 in RGB_565 (red 15, blue 16), stored as 10 78. With no
// format key the four bytes stay as they are.
TEST_F(PngTexture, TexelsComeFromTheFileInTheGivenFormat) {
    struct Case {
        const char* keys;
        uint8_t format;
        std::vector<uint8_t> firstRow;
    } cases[] = {
        {"", 14, {0xff, 0, 0, 0xff, 0xff, 0, 0, 0xff, 0x7f, 0, 0x80, 0xff}},
        {" format RGBA_4444", 5, {0x0f, 0xf0, 0x0f, 0xf0, 0x8f, 0x70}},
        {" format RGB_565", 3, {0x00, 0xf8, 0x00, 0xf8, 0x10, 0x78}},
    };
    for (const Case& c : cases) {
        groupbin::TextureRecord record;
        std::string error;
        EXPECT_EQ(Statement(c.keys, &record, &error), "t") << c.keys;
        // Stops here on an error, because the slice of texels below needs an image that holds at
        // least one row.
        ASSERT_EQ(error, "") << c.keys;
        EXPECT_EQ(record.image.format, c.format) << c.keys;
        EXPECT_EQ(record.image.width, 3);
        EXPECT_EQ(record.image.height, 2);
        // Only the first row is compared: 12 bytes at four per texel, 6 at two.
        EXPECT_EQ(std::vector<uint8_t>(record.image.texels.begin(), record.image.texels.begin() + long(c.firstRow.size())),
                  c.firstRow)
            << c.keys;
    }
}

TEST_F(PngTexture, WrongUsesAreReported) {
    struct Case {
        const char* keys;
        const char* error;
    } cases[] = {
        {" width 3", "a png texture takes its size and texels from the file"},
        {" fill 0", "a png texture takes its size and texels from the file"},
        {" format A_8", "a png texture wants a direct format"},
    };
    for (const Case& c : cases) {
        groupbin::TextureRecord record;
        std::string error;
        Statement(c.keys, &record, &error);
        EXPECT_EQ(error, c.error) << c.keys;
    }
    groupbin::Resource r;
    // A file that cannot be read is reported with its path.
    EXPECT_EQ(groupbin::TextureStatement(groupbin::Tokens("texture t png /nowhere.png"), 0x30702, &r),
              "cannot read the PNG file /nowhere.png");
}

}  // namespace

namespace {

// The joiner as the sample data build runs it: a broken line of any part is reported with its
// source and line number, and nothing is written.
TEST(GroupJoinProgram, ABrokenLineNamesItsSourceAndLine) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("group_join_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    struct Case {
        const char* kind;
        const char* text;
        const char* error;
    } cases[] = {
        {"group", "group WyMR\ntexture t format RGB_565 width 4\n", "line 2: texture wants a direct format, width and height"},
        {"ui", "group WyMR\nsheet zuui\nelement b tag x\n", "line 3: tag wants a number"},
        {"fonts", "group WyMR\nfont f /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf map other\n", "line 2: map is paged, range or linear"},
    };
    // The good part comes first on the command line and the broken one second, so a joiner that
    // wrote its output before reading every part would leave out.bin behind. Both sources are
    // temporaries' output, closed before the program starts.
    for (const Case& c : cases) {
        const fs::path good = dir / "good.txt", bad = dir / (std::string(c.kind) + ".txt"), out = dir / "out.bin";
        std::ofstream(good) << "group WyMR\nhst\n";
        std::ofstream(bad) << c.text;
        // Each part is passed as kind:path. The program's error stream is sent into its output,
        // because popen reads only that.
        const std::string command = std::string(K7Q_TEST_BIN_DIR) + "/../tools/group_join " + out.string() + " group:" +
                                    good.string() + " " + c.kind + ":" + bad.string() + " 2>&1";
        FILE* p = popen(command.c_str(), "r");
        ASSERT_NE(p, nullptr);
        std::string said;
        char buffer[256];
        while (size_t n = fread(buffer, 1, sizeof(buffer), p)) said.append(buffer, n);
        // pclose waits for the program and gives its exit status, so it comes after the pipe has
        // been read to its end.
        EXPECT_NE(pclose(p), 0) << c.kind;
        // The whole output must be this one line, with nothing said before or after it.
        EXPECT_EQ(said, bad.string() + ": " + c.error + "\n") << c.kind;
        EXPECT_FALSE(fs::exists(out)) << c.kind;
    }
    fs::remove_all(dir);
}

}  // namespace
