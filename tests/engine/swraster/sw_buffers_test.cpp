#include <gtest/gtest.h>

#include "tests/engine/swraster/sw_raster_fixture.h"

namespace zu::test {
namespace {

using SwBuffersTest = SwRasterTest;

TEST_F(SwBuffersTest, AllocatingTwiceKeepsTheFirstBuffers) {
    ZuSwSetupVertex *vertices = g_zuSwVertexBuffer, *scratch = g_zuSwClipScratch;
    ASSERT_NE(vertices, nullptr);
    EXPECT_TRUE(ZuSwAllocBuffers());
    EXPECT_EQ(g_zuSwVertexBuffer, vertices);
    EXPECT_EQ(g_zuSwClipScratch, scratch);
}

TEST_F(SwBuffersTest, EnvironmentTableCentreAndRange) {
    std::vector<int32_t> table(128 * 128);
    ZuSwBuildEnvMapTable(table.data(), 320, 240, 320);
    EXPECT_EQ(table[64 * 128 + 64], 38560);
    for (int32_t e : table) {
        ASSERT_GE(e, 0);
        ASSERT_LT(e, 320 * 240);
    }
    ZuSwBuildEnvMapTable(nullptr, 320, 240, 320);  // nothing to fill
}

TEST_F(SwBuffersTest, NearestPaletteEntrySkipsZeroAndTakesTheLowerOfTies) {
    // Entry 0 is colour 0 and never matched while another comes below 3072.
    const uint16_t palette[4] = {0, 0x0002, 0x0004, 0x7fff};
    EXPECT_EQ(ZuSwFindNearestPaletteEntry(palette, 0, 0, 0, 4), 1);
    EXPECT_EQ(ZuSwFindNearestPaletteEntry(palette, 3, 0, 0, 4), 1);  // 2 and 4 are equally near
    EXPECT_EQ(ZuSwFindNearestPaletteEntry(palette, 31, 31, 31, 4), 3);
    // High field differences count half.
    const uint16_t far[2] = {0x7C00, 0x001F};
    EXPECT_EQ(ZuSwFindNearestPaletteEntry(far, 0, 0, 0, 2), 0);
    const uint16_t none[2] = {0, 0};
    EXPECT_EQ(ZuSwFindNearestPaletteEntry(none, 9, 9, 9, 2), 0);
}

TEST_F(SwBuffersTest, TiedBlocksTakeTheKeyByTheirParity) {
    // 4 x 4 texels of level 0, two key texels and two colours in every 2 x 2 block.
    const uint16_t key = 0x7fff, a = 0x0002, b = 0x8004;  // b's alpha bit does not count
    uint16_t level0[4][4];
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 4; ++x) level0[y][x] = (x & 1) ? key : (y & 1) ? b : a;
    uint16_t level1[2][2] = {};
    ZuSwReduceImage(0, 0, 4, 4, key, level0, level1, 8, 4, 1, nullptr, 16);
    EXPECT_EQ(level1[0][0], 0x0003);
    EXPECT_EQ(level1[0][1], key);
    EXPECT_EQ(level1[1][0], key);
    EXPECT_EQ(level1[1][1], 0x0003);
}

TEST_F(SwBuffersTest, FourBitRectanglesStartOnTheirColumnsNibble) {
    const uint16_t palette[16] = {0, 0x001f, 0x03e0, 0x7c00, 0x0010};
    // Columns 1 and 2 of row 0 and 1: colour 1 at the odd column, colour 4 at the even.
    uint8_t level0[2][2] = {{0x10, 0x04}, {0x10, 0x04}}, level1[1] = {0xAB};
    ZuSwReduceImage(1, 0, 2, 2, 0xFFFFFFFFu, level0, level1, 2, 1, 1, palette, 4);
    // Blocks at columns 0 and 2: the first sees column 1 only, the second column 2 only.
    EXPECT_EQ(level1[0] & 15, 1);
    EXPECT_EQ(level1[0] >> 4, 4);
}

}  // namespace
}  // namespace zu::test
