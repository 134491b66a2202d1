#include <gtest/gtest.h>

#include <filesystem>

#include "game/scene/save/save_file.h"
#include "tests/game/scene/game_file_fixture.h"

using namespace wymr;

namespace scene_test {
namespace {

int32_t CodeOf(void (*read)()) {
    try {
        read();
    } catch (int32_t c) {
        return c;
    }
    return 0;
}

TEST(SaveFileTest, PrimitivesReadAsStored) {
    std::string bytes = {0x34, 0x12, 0x78, 0x56, 0x34, 0x12, 0x02, 0x00, 4, 0, 'a', 'b', 0, 'c', 1};
    SaveFileBindMemory(&bytes);
    EXPECT_EQ(SaveFileReadShort(), 0x1234);
    EXPECT_EQ(SaveFileReadInt(), 0x12345678);
    EXPECT_TRUE(SaveFileReadBool());  // any byte but 0
    EXPECT_FALSE(SaveFileReadBool());
    EXPECT_EQ(SaveFileReadString(), "ab");  // a text ends at its first zero byte
    EXPECT_EQ(CodeOf([] { SaveFileReadShort(); }), SaveCode("read"));
    EXPECT_EQ(CodeOf([] { SaveFileRequire(2, 1); }), SaveCode("read"));
    SaveFileRequire(1, 1);

    std::string out;
    SaveFileBindMemory(&out);
    SaveFileWriteBool(true);
    SaveFileWriteBool(false);
    SaveFileWriteString("ab");
    SaveFileWriteShort(-2);
    SaveFileBindMemory(nullptr);
    EXPECT_EQ(out, std::string("\xFF\x00\x02\x00" "ab\xFE\xFF", 8));
}

// Writes to memory append to what the string held, grow it as far as they go, and reads on
// the same binding go on from where reading stood, writes between them included.
TEST(SaveFileTest, MemoryWritesAppendAndReadBack) {
    std::string bytes = "ab";
    SaveFileBindMemory(&bytes);
    for (int32_t i = 0; i < 5000; ++i) SaveFileWriteInt(i * 7919);
    EXPECT_EQ(SaveFileMemorySize(), 2u + 4 * 5000);
    SaveFileWriteString(std::string(300, 'x'));
    EXPECT_EQ(SaveFileReadShort(), 'a' | 'b' << 8);
    SaveFileWriteDouble(0.5);
    SaveFileWriteShort(-7);
    for (int32_t i = 0; i < 5000; ++i) ASSERT_EQ(SaveFileReadInt(), i * 7919) << i;
    EXPECT_EQ(SaveFileReadString(), std::string(300, 'x'));
    EXPECT_EQ(SaveFileReadDouble(), 0.5);
    EXPECT_FALSE(SaveFileAtEnd());
    EXPECT_EQ(SaveFileReadShort(), -7);
    EXPECT_TRUE(SaveFileAtEnd());
    SaveFileBindMemory(nullptr);
    EXPECT_EQ(bytes.size(), 2u + 4 * 5000 + 2 + 300 + 8 + 2);
    EXPECT_EQ(SaveFileMemorySize(), 0u);
}

TEST_F(GameFileTest, FileThatEndsInsideANumberIsAShortRead) {
    Put(base_ / "ram/short.bin", "\x01\x01\x01");
    zu::FILE* f = zu::fopen("ram://short.bin", "r");
    ASSERT_NE(f, nullptr);
    SaveFileBind(f);
    EXPECT_EQ(SaveFileReadShort(), 0x0101);
    EXPECT_EQ(CodeOf([] { SaveFileReadShort(); }), SaveCode("read"));
    SaveFileBind(nullptr);
    zu::fclose(f);
}

// A crash between the renames leaves only the copy stepped aside: reading and replacing both
// take it back.
TEST_F(GameFileTest, CopySteppedAsideByAnInterruptedReplaceIsRestored) {
    Put(base_ / "ram/.game.old", "last good");
    std::string bytes;
    ASSERT_TRUE(SaveFileReadAll("ram://game", bytes));
    EXPECT_EQ(bytes, "last good");
    EXPECT_FALSE(std::filesystem::exists(base_ / "ram/.game.old"));

    // A replace that cannot write keeps the restored copy rather than losing it.
    std::filesystem::rename(base_ / "ram/game", base_ / "ram/.game.old");
    std::filesystem::create_directories(base_ / "ram/.game.tmp/keep");
    EXPECT_FALSE(SaveFileReplace("ram://game", "new"));
    EXPECT_EQ(Get(base_ / "ram/game"), "last good");

    std::filesystem::remove_all(base_ / "ram/.game.tmp");
    EXPECT_TRUE(SaveFileReplace("ram://game", "new"));
    EXPECT_EQ(Get(base_ / "ram/game"), "new");
    EXPECT_FALSE(std::filesystem::exists(base_ / "ram/.game.old"));
}

}  // namespace
}  // namespace scene_test
