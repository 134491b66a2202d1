#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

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

// Cells of the table of a 320 x 240 surface with rows 384 pixels apart, worked through the
// sphere in single precision: along row 64 the picture runs out from the centre (B 173 at
// column 96, 230 at 112) and folds back at the rim (166 at 127); a corner outside the disc
// repeats the rim's value along its direction.
TEST_F(SwBuffersTest, EnvironmentTableCells) {
    std::vector<int32_t> table(128 * 128);
    ZuSwBuildEnvMapTable(table.data(), 320, 240, 384);
    const struct {
        int32_t row, column, entry;  // entry = ((C x 240) >> 8) x 384 + ((B x 320) >> 8)
    } cells[] = {{64, 96, 120 * 384 + 216}, {64, 112, 120 * 384 + 287}, {64, 127, 120 * 384 + 207},
                 {96, 96, 204 * 384 + 272},  {0, 0, 101 * 384 + 135},    {20, 70, 37 * 384 + 173},
                 {110, 40, 233 * 384 + 80}};
    for (const auto& c : cells) EXPECT_EQ(table[size_t(c.row * 128 + c.column)], c.entry) << c.row << " " << c.column;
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
    const uint16_t nearer[2] = {0x0008, 0x2800};  // low 8 away: 64; high 10 away: 100 / 2
    EXPECT_EQ(ZuSwFindNearestPaletteEntry(nearer, 0, 0, 0, 2), 1);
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

// The reduction as first written: every block of the level summed from level 0 again. The
// levels carried up from one another must come out byte for byte the same.
void ReduceFromLevelZero(int32_t x0, int32_t y0, int32_t width, int32_t height, uint32_t key, const uint8_t* in,
                         uint8_t* out, int32_t sourcePitch, int32_t destinationPitch, int32_t level,
                         const uint16_t* palette, int32_t bits) {
    int32_t n = 1 << level;
    auto colourAt = [&](int32_t x, int32_t y) -> uint32_t {
        const uint8_t* row = in + size_t(y) * size_t(sourcePitch);
        if (bits == 16) return reinterpret_cast<const uint16_t*>(row)[x];
        uint32_t index = bits == 8 ? row[x] : (x & 1) ? row[x >> 1] >> 4 : row[x >> 1] & 15u;
        return palette[index];
    };
    for (int32_t y = y0 & ~(n - 1); y < y0 + height; y += n) {
        for (int32_t x = x0 & ~(n - 1); x < x0 + width; x += n) {
            uint32_t keys = 0, colours = 0, sum[3] = {};
            for (int32_t j = std::max(y, y0); j < std::min(y + n, y0 + height); ++j) {
                for (int32_t i = std::max(x, x0); i < std::min(x + n, x0 + width); ++i) {
                    uint32_t c = colourAt(i, j);
                    if (c == key) {
                        ++keys;
                        continue;
                    }
                    ++colours;
                    sum[0] += c & 31, sum[1] += (c >> 5) & 31, sum[2] += (c >> 10) & 31;
                }
            }
            if (keys == colours && (((x ^ y) >> level) & 1)) ++keys;
            uint32_t result = key;
            if (keys <= colours) {
                for (uint32_t& s : sum) s = colours == uint32_t(n * n) ? s >> (2 * level) : s / colours;
                result = bits == 16 ? (sum[2] << 10 | sum[1] << 5 | sum[0])
                                    : ZuSwFindNearestPaletteEntry(palette, int32_t(sum[0]), int32_t(sum[1]),
                                                                  int32_t(sum[2]), bits == 4 ? 16 : 256);
            }
            uint8_t* row = out + size_t(y >> level) * size_t(destinationPitch);
            int32_t column = x >> level;
            if (bits == 16) {
                reinterpret_cast<uint16_t*>(row)[column] = uint16_t(result);
            } else if (bits == 8) {
                row[column] = uint8_t(result);
            } else {
                uint8_t& b = row[x >> (level + 1)];
                b = (column & 1) ? uint8_t((b & 0x0f) | (result & 15) << 4) : uint8_t((b & 0xf0) | (result & 15));
            }
        }
    }
}

TEST_F(SwBuffersTest, LevelsCarriedUpMatchLevelsFromLevelZero) {
    // A page of 128 bytes by 128 rows; the rectangle at odd places and sizes, with few or many
    // key texels (ties between keys and colours included), in every texel size.
    constexpr int32_t kPitch = 128, kRows = 128;
    struct Case {
        const char* name;
        int32_t bits, x0, y0, width, height, levels, keyInEight;
    };
    const Case cases[] = {
        {"16-bit whole page", 16, 0, 0, 64, 128, 6, 0},
        {"16-bit odd corner and size", 16, 3, 5, 37, 21, 5, 2},
        {"16-bit mostly key", 16, 1, 1, 31, 63, 5, 6},
        {"16-bit one texel wide", 16, 9, 2, 1, 100, 6, 3},
        {"16-bit half keys", 16, 0, 0, 64, 64, 6, 4},
        {"8-bit palette odd size", 8, 5, 7, 93, 51, 6, 1},
        {"8-bit palette many keys", 8, 0, 3, 128, 125, 7, 5},
        {"4-bit palette odd column", 4, 1, 0, 203, 77, 7, 2},
        {"4-bit palette odd size and place", 4, 7, 9, 117, 33, 5, 4},
    };
    uint32_t seed = 12345;
    auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 8; };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint16_t> palette(256);
        for (uint16_t& p : palette) p = uint16_t(next() & 0x7fff);
        const uint32_t key = c.bits == 16 ? 0x7c1f : palette[3];
        std::vector<uint8_t> page(size_t(kPitch) * kRows);
        for (size_t i = 0; i < page.size(); i += 2) {
            const bool isKey = int32_t(next() % 8) < c.keyInEight;
            if (c.bits == 16) {
                const uint16_t texel = isKey ? uint16_t(key) : uint16_t(next() & 0xffff);
                page[i] = uint8_t(texel), page[i + 1] = uint8_t(texel >> 8);
            } else {
                for (size_t k = i; k < i + 2; ++k) {
                    page[k] = uint8_t(next());
                    if (isKey) page[k] = c.bits == 8 ? 3 : 0x33;
                }
            }
        }
        const uint16_t* paletteOrNone = c.bits == 16 ? nullptr : palette.data();
        std::vector<std::vector<uint8_t>> expected, single, carried;
        std::vector<void*> destinations;
        std::vector<int32_t> pitches;
        for (int32_t level = 1; level <= c.levels; ++level) {
            const int32_t pitch = kPitch >> level;
            const std::vector<uint8_t> blank(size_t(pitch) * size_t(kRows >> level), 0xA5);
            expected.push_back(blank), single.push_back(blank), carried.push_back(blank);
            ReduceFromLevelZero(c.x0, c.y0, c.width, c.height, key, page.data(), expected.back().data(), kPitch, pitch,
                                level, paletteOrNone, c.bits);
            ZuSwReduceImage(c.x0, c.y0, c.width, c.height, key, page.data(), single.back().data(), kPitch, pitch, level,
                            paletteOrNone, c.bits);
            pitches.push_back(pitch);
        }
        for (auto& level : carried) destinations.push_back(level.data());
        ZuSwReduceImageLevels(c.x0, c.y0, c.width, c.height, key, page.data(), kPitch, destinations.data(),
                              pitches.data(), c.levels, paletteOrNone, c.bits);
        for (int32_t level = 1; level <= c.levels; ++level) {
            SCOPED_TRACE(level);
            EXPECT_EQ(single[size_t(level - 1)], expected[size_t(level - 1)]);
            EXPECT_EQ(carried[size_t(level - 1)], expected[size_t(level - 1)]);
        }
    }
}

}  // namespace
}  // namespace zu::test
