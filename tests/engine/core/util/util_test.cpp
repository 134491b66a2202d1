#include <gtest/gtest.h>

#include <filesystem>

#include "engine/core/util/text_parser.h"
#include "tests/engine/core/engine_fixture.h"

namespace zu::test {
namespace {

using Util = EngineTest;

TEST_F(Util, RandomSequenceStartsTheSameEveryRun) {
    EXPECT_EQ(ZuRandom(), 12);
    EXPECT_EQ(ZuRandom(), 30469);
    EXPECT_EQ(ZuRandom(), 16649);
    EXPECT_EQ(ZuRandom(), 6471);
}

TEST_F(Util, ReadingLooksInPatchThenSearchFoldersThenThePath) {
    const char* patch[] = {"rom://p", nullptr};
    const char* search[] = {"rom://s", nullptr};
    ZuFileSetPatchFolders(patch);
    ZuFileSetSearchFolders(search);
    char found[kFoundPathSize];
    EXPECT_FALSE(ZuFileSearch("rom://a/b.png", "rb", found));
    // The three copies are added from the lowest priority to the highest, so each search has a new
    // winner while the older copies stay in place.
    Put(base_ / "rom" / "a" / "b.png", "1");
    ASSERT_TRUE(ZuFileSearch("a/b.png", "rb", found));
    EXPECT_STREQ(found, "a/b.png");
    Put(base_ / "rom" / "s" / "a" / "b.png", "2");
    ASSERT_TRUE(ZuFileSearch("a/b.png", "rb", found));
    EXPECT_STREQ(found, "rom://s/a/b.png");
    // A patch folder is searched by file name alone: a/b.png is found as p/b.png, while the search
    // folder above kept the a/ part.
    Put(base_ / "rom" / "p" / "b.png", "3");
    ASSERT_TRUE(ZuFileSearch("a/b.png", "r", found));
    EXPECT_STREQ(found, "rom://p/b.png");
    EXPECT_TRUE(ZuFileExists("a/b.png"));
    ZuFileSetPatchFolders(nullptr);
    ZuFileSetSearchFolders(nullptr);
}

TEST_F(Util, WritingCreatesTheFoldersOfTheWriteFolder) {
    ZuFileSetWriteFolder("ram://w");
    int32_t f = ZuFileOpen("x/y.bin", "wb");
    ASSERT_NE(f, 0);
    api::k7qFileWrite("z", 1, 1, f);
    api::k7qFileClose(f);
    EXPECT_EQ(Get(base_ / "ram" / "w" / "x" / "y.bin"), "z");
    ZuFileSetWriteFolder(nullptr);
}

TEST_F(Util, WritingAPathWithADriveIgnoresTheWriteFolder) {
    ZuFileSetWriteFolder("data-x");
    char found[kFoundPathSize];
    ASSERT_TRUE(ZuFileSearch("ram://x", "wb", found));
    EXPECT_STREQ(found, "ram://x");
    int32_t f = ZuFileOpen("ram://x", "wb");
    ASSERT_NE(f, 0);
    api::k7qFileWrite("z", 1, 1, f);
    api::k7qFileClose(f);
    EXPECT_EQ(Get(base_ / "ram" / "x"), "z");
    ZuFileSetWriteFolder(nullptr);
}

TEST_F(Util, TokensQuotesEscapesAndBlocks) {
    CZuTextParser p;
    p.PushMemory("  \"a b\" c\r\n \\\"q\\\\ \\n {x [y z] } ]tail 12 -7 abc");
    char t[64];
    p.ReadString(t, sizeof(t));
    EXPECT_STREQ(t, "a b");
    p.PeekString(t, sizeof(t));
    EXPECT_STREQ(t, "c");
    p.ReadString(t, sizeof(t));
    EXPECT_STREQ(t, "c");
    p.ReadString(t, sizeof(t));
    EXPECT_STREQ(t, "\"q\\");
    EXPECT_EQ(p.Line(), 2);
    p.ReadString(t, sizeof(t));
    EXPECT_STREQ(t, "\\n");
    p.ReadBlock(t, sizeof(t));
    EXPECT_STREQ(t, "{x [y z] }");
    p.ReadBlock(t, sizeof(t));
    EXPECT_STREQ(t, "]");  // a closing bracket before anything else comes alone
    // Room for two characters and the terminator. The rest of "tail" is consumed with it, since
    // the next read gives 12.
    p.ReadString(t, 3);
    EXPECT_STREQ(t, "ta");  // cut to the buffer
    int32_t v = 0;
    EXPECT_TRUE(p.ReadInt(&v));
    EXPECT_EQ(v, 12);
    EXPECT_TRUE(p.ReadInt(&v));
    EXPECT_EQ(v, -7);
    // The failed read still consumes "abc", so the string read after it finds the end of the text.
    EXPECT_FALSE(p.ReadInt(&v));
    p.ReadString(t, sizeof(t));
    EXPECT_STREQ(t, "");
}

TEST_F(Util, IntAndFloatArrays) {
    CZuTextParser p;
    // The stray quote before 4 does not start a string. In the integer list a word is skipped, but
    // in the float list "abc" counts as an element of value 0.
    p.PushMemory("{1, 2,3 } {\"4 x 300} {1.5,abc,-2}");
    int16_t shorts[4] = {};
    EXPECT_EQ(p.ReadIntArray(shorts, CZuTextParser::kInt16), 3);
    EXPECT_EQ(shorts[2], 3);
    uint8_t bytes[4] = {};
    EXPECT_EQ(p.ReadIntArray(bytes, CZuTextParser::kUInt8), 2);  // "x" is skipped
    EXPECT_EQ(bytes[0], 4);
    EXPECT_EQ(bytes[1], uint8_t(300));
    float f[3] = {};
    EXPECT_EQ(p.ReadFloatArray(f), 3);
    EXPECT_FLOAT_EQ(f[0], 1.5f);
    EXPECT_FLOAT_EQ(f[1], 0.0f);
    EXPECT_FLOAT_EQ(f[2], -2.0f);
}

TEST_F(Util, FileSourcesListsAndObjectLevels) {
    Put(base_ / "rom" / "t.txt", "first second");
    int32_t f = api::k7qFileOpen("rom://t.txt", "rb");
    CZuTextParser p;
    p.PushFile(f);
    char t[32];
    p.PeekString(t, sizeof(t));
    p.ReadString(t, sizeof(t));
    EXPECT_STREQ(t, "first");
    p.ReadString(t, sizeof(t));
    EXPECT_STREQ(t, "second");
    api::k7qFileClose(f);

    const char* names[] = {"left", "Right", nullptr};
    int32_t index = -1;
    EXPECT_TRUE(CZuTextParser::FindTextInList("RIGHT", names, &index));
    EXPECT_EQ(index, 1);
    // A miss leaves the index as it was, here 1 from the hit before.
    EXPECT_FALSE(CZuTextParser::FindTextInList("up", names, &index));
    EXPECT_EQ(index, 1);

    CZuManaged a, b;
    p.PushObject(&a);
    p.PushObject(&b);
    // Level 0 is the object pushed last, negative levels go down the stack, and a level below the
    // bottom gives null.
    EXPECT_EQ(p.ObjectAtLevel(0), &b);
    EXPECT_EQ(p.ObjectAtLevel(-1), &a);
    EXPECT_EQ(p.ObjectAtLevel(-2), nullptr);
}

}  // namespace
}  // namespace zu::test
