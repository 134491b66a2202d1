/*
 * Checks packing and unpacking of pixel values, rotation of rectangles and conversion between
 * surfaces of different formats, sizes and orientations. Small conversions are compared with
 * values worked out by hand, while the dedicated loops are compared byte for byte with
 * SurfaceConvertGeneral, which the hand-made scaling cases check in turn. Block supplies the
 * memory and the descriptor that a conversion reads or writes, and At reads a pixel back. Random
 * contents come from generators with fixed seeds, so a failing case repeats on the next run.
 */
#include "launcher/graphics/pixels/pixel_types.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

namespace k7q {
namespace {

// One call and its full expected result, including bits that no channel supplies. For type 0x823
// the channels 0x08, 0x10 and 0xF8 shrink to 1, 2 and 31; red stays lowest, so 1 + (2 << 5) + (31
// << 10) plus the fixed top bit 0x8000 gives 0xFC41.
struct PackCase {
    uint32_t type, r, g, b, value;
};

TEST(PixelPack, EveryLayoutAndOrder) {
    const PackCase cases[] = {
        {0x421, 0xAB, 0xCD, 0xEF, 0xACE},
        {0x422, 0xFF, 0xFF, 0xFF, 0xFFFF},
        {0x422, 0xF8, 0x00, 0x00, 0xF800},
        {0x822, 0xF8, 0x00, 0x00, 0x001F},
        {0x423, 0, 0, 0, 0x8000},
        {0x423, 0xFF, 0xFF, 0xFF, 0xFFFF},
        {0x823, 0x08, 0x10, 0xF8, 0xFC41},
        {0x444, 0xFF, 0x00, 0x04, 0xFF03F001},
        {0x445, 0x12, 0x34, 0x56, 0xFF123456},
        {0x845, 0x12, 0x34, 0x56, 0xFF563412},
        {0x435, 0x12, 0x34, 0x56, 0xFF123456},
        {0x426, 0xFF, 0xFF, 0xFF, 0xFFFE},
        {0x447, 0x12, 0x34, 0x56, 0x123456FF},
        {0x847, 0x12, 0x34, 0x56, 0x563412FF},
        {0x022, 0xFF, 0xFF, 0xFF, 0},  // no order
        {0x420, 0xFF, 0xFF, 0xFF, 0},  // layout 0
        {0x428, 0xFF, 0xFF, 0xFF, 0},  // layout above 7
    };
    for (const PackCase& c : cases) EXPECT_EQ(PixelPack(c.type, c.r, c.g, c.b), c.value) << std::hex << c.type;
}

struct UnpackCase {
    uint32_t type, pixel, r, g, b;
};

// Unpacking shifts a channel back up without copying its high bits into the low ones, so a full
// five-bit channel gives 31 << 3 = 248 and a full six-bit one 63 << 2 = 252, not 255.
TEST(PixelUnpack, WideningLeavesLowBitsZero) {
    const UnpackCase cases[] = {
        {0x422, 0xFFFF, 248, 252, 248},
        {0x822, 0x001F, 248, 0, 0},
        {0x421, 0xFACE, 0xA0, 0xC0, 0xE0},  // bits 12-15 ignored
        {0x423, 0x7FFF, 248, 248, 248},
        {0x444, 0xFF03F001, 252, 0, 4},
        {0x445, 0x00123456, 0x12, 0x34, 0x56},
        {0x845, 0xFF563412, 0x12, 0x34, 0x56},
        {0x426, 0xFFFE, 248, 248, 248},
        {0x447, 0x123456FF, 0x12, 0x34, 0x56},
    };
    for (const UnpackCase& c : cases) {
        // Starting from 1 shows that an expected 0 was really written.
        uint32_t r = 1, g = 1, b = 1;
        PixelUnpack(c.type, c.pixel, &r, &g, &b);
        EXPECT_EQ(r, c.r) << std::hex << c.type;
        EXPECT_EQ(g, c.g) << std::hex << c.type;
        EXPECT_EQ(b, c.b) << std::hex << c.type;
    }
    uint32_t r = 7, g = 8, b = 9;
    PixelUnpack(0x020, 0xFFFF, &r, &g, &b);
    EXPECT_EQ(r + g + b, 24u) << "undefined types leave the outputs";
}

TEST(PixelType, BytesAndBits) {
    EXPECT_EQ(PixelTypeBytes(0x422), 2u);
    EXPECT_EQ(PixelTypeBytes(0x435), 3u);
    EXPECT_EQ(PixelTypeBits(0x445), 32u);
    // The middle hex digit gives the bytes per pixel in these types. A digit of 0 or 5 yields size
    // 0 even though the layout digit 5 is a valid one elsewhere.
    EXPECT_EQ(PixelTypeBytes(0x405), 0u);
    EXPECT_EQ(PixelTypeBits(0x455), 0u);
}

// The 100 by 50 frame is the one before turning. Rotation 1 swaps the sides and measures x from
// the old bottom edge: 50 - 5 - 8 = 37, with y taking the old x of 10. Rotation 2 keeps the sides
// and measures from both far edges: 100 - 10 - 20 = 70 and 50 - 5 - 8 = 37.
TEST(RectRotate, QuarterTurns) {
    int32_t x = 10, y = 5, w = 20, h = 8;
    RectRotate(1, 100, 50, &x, &y, &w, &h);
    EXPECT_EQ((std::vector<int32_t>{x, y, w, h}), (std::vector<int32_t>{37, 10, 8, 20}));
    x = 10, y = 5, w = 20, h = 8;
    RectRotate(2, 100, 50, &x, &y, &w, &h);
    EXPECT_EQ((std::vector<int32_t>{x, y, w, h}), (std::vector<int32_t>{70, 37, 20, 8}));
    x = 10, y = 5, w = 20, h = 8;
    RectRotate(0, 100, 50, &x, &y, &w, &h);
    EXPECT_EQ((std::vector<int32_t>{x, y, w, h}), (std::vector<int32_t>{10, 5, 20, 8}));
}

// A block of pixels with a padded pitch, filled with random bytes.
struct Block {
    // The pixels pointer refers to the storage of bytes, so that storage must stay in place for as
    // long as the descriptor is used; a copied Block would still describe the memory of its
    // source.
    SurfaceDescriptor d;
    std::vector<uint8_t> bytes;
    Block(uint32_t w, uint32_t h, uint32_t type, uint32_t pad = 0) {
        d = {w, h, static_cast<int32_t>(w * PixelTypeBytes(type) + pad), type, nullptr};
        // Zero filling lets a test recognise pixels that were not written. The four spare bytes
        // leave room for tests that start the surface up to three bytes later.
        bytes.assign(static_cast<size_t>(d.pitch) * h + 4, 0);
        d.pixels = bytes.data();
    }
    void Randomise(std::mt19937& rng) {
        for (auto& b : bytes) b = static_cast<uint8_t>(rng());
    }
    // Copies just the bytes of one pixel into a zeroed value, so the upper bytes of a narrower
    // format read as 0. It uses the block's own pitch and start, not those of a modified
    // descriptor.
    uint32_t At(uint32_t x, uint32_t y) const {
        uint32_t v = 0;
        std::memcpy(&v, bytes.data() + y * d.pitch + x * PixelTypeBytes(d.type), PixelTypeBytes(d.type));
        return v;
    }
};

TEST(SurfaceConvert, FixedBitsAndTopBytes) {
    Block src(2, 1, 0x422);
    uint16_t white[2] = {0xFFFF, 0xFFFF};
    std::memcpy(src.bytes.data(), white, 4);
    Block argb(2, 1, 0x445), x555(2, 1, 0x423);
    SurfaceConvert(src.d, argb.d, 0);
    SurfaceConvert(src.d, x555.d, 0);
    // White in 565 widens to F8, FC, F8 beneath a top byte set to FF; the 0x423 target gets its
    // top bit set in the same way.
    EXPECT_EQ(argb.At(0, 0), 0xFFF8FCF8u);
    EXPECT_EQ(x555.At(1, 0), 0xFFFFu);

    Block a(2, 2, 0x445), same(2, 2, 0x445), scaled(4, 4, 0x445), turned(2, 2, 0x445);
    // The top bytes differ from FF so that a plain copy can be told from a conversion, which
    // replaces them. Column 2 of the scaled row reads source column 2 * 2 / 4 = 1, hence 445566.
    uint32_t values[4] = {0x00112233, 0x10445566, 0x20778899, 0x30AABBCC};
    std::memcpy(a.bytes.data(), values, 16);
    SurfaceConvert(a.d, same.d, 0);
    SurfaceConvert(a.d, scaled.d, 0);
    SurfaceConvert(a.d, turned.d, 1);
    EXPECT_EQ(same.At(1, 0), 0x10445566u) << "a plain copy keeps the top byte";
    EXPECT_EQ(scaled.At(2, 0), 0xFF445566u);
    EXPECT_EQ(turned.At(0, 0), 0xFF778899u) << "rotation 1 puts the bottom-left pixel top-left";
}

TEST(SurfaceConvert, NearestNeighbourColumns) {
    struct Case {
        uint32_t from, to;
        std::vector<uint32_t> columns;
    };
    // Destination column x takes source column x * from / to, rounded down. For 2 to 3 that is 0,
    // 2/3 and 4/3, giving 0, 0, 1.
    const Case cases[] = {{2, 3, {0, 0, 1}}, {3, 2, {0, 1}}, {8, 4, {0, 2, 4, 6}}, {4, 8, {0, 0, 1, 1, 2, 2, 3, 3}}};
    for (const Case& c : cases) {
        Block src(c.from, 1, 0x445), dst(c.to, 1, 0x445);
        // Each source pixel holds its own column number, so the low byte of a result tells which
        // column was read. The mask below drops the top byte that the conversion sets.
        for (uint32_t x = 0; x < c.from; ++x) std::memcpy(src.bytes.data() + 4 * x, &x, 4);
        SurfaceConvertGeneral(src.d, dst.d, 0);
        for (uint32_t x = 0; x < c.to; ++x) EXPECT_EQ(dst.At(x, 0) & 0xFF, c.columns[x]) << c.from << "->" << c.to;
    }
}

TEST(SurfaceConvert, DoubleRepeatsEachPixelAsBlock) {
    std::mt19937 rng(7);
    Block src(320, 480, 0x422), dst(640, 960, 0x422);
    src.Randomise(rng);
    SurfaceConvert(src.d, dst.d, 0);
    // Odd steps reach both even and odd coordinates, so all four positions within a doubled block
    // are sampled.
    for (uint32_t y = 0; y < 960; y += 7)
        for (uint32_t x = 0; x < 640; x += 5) ASSERT_EQ(dst.At(x, y), src.At(x / 2, y / 2));
}

TEST(SurfaceConvert, EmptyDestinationAndRectangles) {
    std::mt19937 rng(3);
    Block src(4, 4, 0x422), dst(4, 4, 0x422);
    src.Randomise(rng);
    SurfaceDescriptor none = dst.d;
    none.width = 0;
    EXPECT_EQ(SurfaceConvert(src.d, none, 0), 0);
    // The last four arguments are x, y, width and height. A width of 0 converts nothing, whereas x
    // = -1 below selects the whole surfaces and the other three values no longer matter.
    EXPECT_EQ(SurfaceConvertRect(src.d, dst.d, 0, 1, 1, 0, 2), 0);
    EXPECT_EQ(dst.At(1, 1), 0u);
    EXPECT_EQ(SurfaceConvertRect(src.d, dst.d, 0, -1, 99, 0, 0), 0);
    // 32 bytes are the four rows of four two-byte pixels; the spare bytes behind them are random
    // in the source and not part of the surface.
    EXPECT_TRUE(std::equal(src.bytes.begin(), src.bytes.begin() + 32, dst.bytes.begin()))
        << "x = -1 converts the whole surfaces";

    SurfaceDescriptor empty = src.d;
    empty.height = 0;
    Block untouched(4, 4, 0x445);
    SurfaceConvert(empty, untouched.d, 0);
    EXPECT_EQ(untouched.At(0, 0), 0u) << "an empty source writes nothing";
}

TEST(SurfaceConvert, ShortPitchesAndHugeSidesAreRefused) {
    std::mt19937 rng(11);
    Block src(8, 4, 0x422), dst(8, 4, 0x445);
    src.Randomise(rng);
    SurfaceDescriptor shortPitch = src.d;
    // Eight two-byte pixels need 16 bytes a row, so a pitch of 8 would make rows overlap.
    shortPitch.pitch = 8;  // half a row
    SurfaceConvert(shortPitch, dst.d, 0);
    SurfaceDescriptor huge = dst.d;
    huge.width = 70000;
    SurfaceConvert(src.d, huge, 0);
    // Both refused calls aimed at the same destination, so this must run before the bottom-up
    // conversion below fills it.
    EXPECT_TRUE(std::all_of(dst.bytes.begin(), dst.bytes.end(), [](uint8_t b) { return b == 0; }));
    SurfaceDescriptor bottomUp = src.d;
    // A bottom-up surface points at its last row in memory and steps back by the pitch, so its row
    // 0 is row 3 of the upright one.
    bottomUp.pixels = src.bytes.data() + 3 * src.d.pitch;
    bottomUp.pitch = -src.d.pitch;
    Block upright(8, 4, 0x445);
    SurfaceConvert(bottomUp, dst.d, 0);
    SurfaceConvert(src.d, upright.d, 0);
    for (uint32_t x = 0; x < 8; ++x) EXPECT_EQ(dst.At(x, 0), upright.At(x, 3)) << "a negative pitch walks upwards";
}

TEST(SurfaceConvert, RectangleScalesIntoDestination) {
    Block src(4, 4, 0x445), dst(8, 8, 0x445);
    for (uint32_t i = 0; i < 16; ++i) std::memcpy(src.bytes.data() + 4 * i, &i, 4);
    // The rectangle is given in source pixels and grows with the surfaces: 2, 1, 2, 2 at a factor
    // of two covers columns 4 to 7 and rows 2 to 5. Its corners read source pixels 1 * 4 + 2 = 6
    // and 2 * 4 + 3 = 11, and the pixels just left of it and below it stay 0.
    SurfaceConvertRect(src.d, dst.d, 0, 2, 1, 2, 2);
    EXPECT_EQ(dst.At(4, 2) & 0xFF, 6u);
    EXPECT_EQ(dst.At(7, 5) & 0xFF, 11u);
    EXPECT_EQ(dst.At(3, 2), 0u);
    EXPECT_EQ(dst.At(4, 6), 0u);
}

TEST(SurfaceConvert, SameMemoryIsUnchanged) {
    std::mt19937 rng(5);
    Block b(9, 3, 0x422, 6);
    b.Randomise(rng);
    std::vector<uint8_t> before = b.bytes;
    SurfaceConvert(b.d, b.d, 0);
    EXPECT_EQ(b.bytes, before);
}

// The dedicated loops against the general conversion on random pixels, sizes and pitches.
TEST(SurfaceConvert, DedicatedLoopsMatchGeneralPath) {
    struct PairCase {
        uint32_t src, dst;
        int32_t rotation;
    };
    const PairCase pairs[] = {
        {0x422, 0x422, 0}, {0x445, 0x445, 0}, {0x422, 0x444, 0}, {0x422, 0x445, 0}, {0x845, 0x422, 0},
        {0x845, 0x445, 0}, {0x421, 0x422, 0}, {0x445, 0x422, 0}, {0x422, 0x445, 1}, {0x422, 0x445, 2},
        {0x422, 0x445, 3}, {0x422, 0x422, 1},
    };
    std::mt19937 rng(20261215);
    int handled = 0;
    for (const PairCase& p : pairs) {
        for (int round = 0; round < 40; ++round) {
            uint32_t sw = 1 + rng() % 37, sh = 1 + rng() % 23;
            uint32_t dw, dh;
            bool turned = p.rotation == 1 || p.rotation == 3;
            // The rounds cycle through equal size (sides swapped for a quarter turn), exact
            // doubling, arbitrary scaling, and mostly shrinking, where a side may still come out
            // one pixel larger.
            switch (round % 4) {
                case 0: dw = turned ? sh : sw; dh = turned ? sw : sh; break;
                case 1: dw = 2 * sw; dh = 2 * sh; break;
                case 2: dw = 1 + rng() % 80; dh = 1 + rng() % 50; break;
                default: dw = 1 + rng() % (sw + 1); dh = 1 + rng() % (sh + 1); break;
            }
            uint32_t pad = (rng() % 3) * 2;
            Block src(sw, sh, p.src, pad), fast(dw, dh, p.dst, pad), slow(dw, dh, p.dst, pad);
            src.Randomise(rng);
            fast.Randomise(rng);
            // Both destinations start with the same random bytes, so a stray write into the row
            // padding or past the end shows up as a difference too.
            slow.bytes = fast.bytes;
            if (!SurfaceConvertDedicated(src.d, fast.d, p.rotation)) continue;  // plain copy or general
            ++handled;
            SurfaceConvertGeneral(src.d, slow.d, p.rotation);
            ASSERT_EQ(fast.bytes, slow.bytes) << std::hex << p.src << "->" << p.dst << std::dec << " rot "
                                              << p.rotation << " " << sw << "x" << sh << "->" << dw << "x" << dh;
        }
    }
    // Skipped rounds compare nothing. Of the 12 * 40 = 480 rounds more than 300 must reach the
    // comparison, or the test could pass without testing the loops.
    EXPECT_GT(handled, 300);
}

// The eight-pixel rows of 565 <-> 8888 against the general conversion: every width around
// the step, rows starting off any alignment, and every 565 value.
TEST(SurfaceConvert, WideRowsMatchGeneralPathAtEdgeWidthsAndStarts) {
    const uint32_t pairs[][2] = {{0x422, 0x445}, {0x445, 0x422}};
    std::mt19937 rng(137);
    for (const auto& p : pairs) {
        for (uint32_t w : {1u, 2u, 7u, 8u, 9u, 15u, 16u, 17u, 31u, 33u, 64u, 65u, 4096u}) {
            for (uint32_t shift = 0; shift < 4; ++shift) {
                // 16 rows of 4096 pixels make 65536, exactly the number of 16-bit values, so the
                // counter i below puts each one into the source once.
                const uint32_t h = w == 4096 ? 16 : 3;
                Block src(w, h, p[0], 4), fast(w, h, p[1], 4), slow(w, h, p[1], 4);
                src.Randomise(rng);
                if (p[0] == 0x422 && w == 4096)
                    for (uint32_t i = 0; i < h * w; ++i) {
                        uint16_t v = static_cast<uint16_t>(i);
                        std::memcpy(src.bytes.data() + (i / w) * src.d.pitch + 2 * (i % w), &v, 2);
                    }
                SurfaceDescriptor s = src.d, f = fast.d, g = slow.d;
                s.pixels = src.bytes.data() + shift;
                // Flipping the lowest bit gives the destination offsets 1, 0, 3, 2 for shifts 0 to
                // 3, so source and destination never share an offset and neither exceeds the four
                // spare bytes.
                f.pixels = fast.bytes.data() + (shift ^ 1);
                g.pixels = slow.bytes.data() + (shift ^ 1);
                // Equal sizes without rotation must be taken by a dedicated loop for both pairs;
                // unlike the random test, a refusal here is a failure.
                ASSERT_TRUE(SurfaceConvertDedicated(s, f, 0));
                SurfaceConvertGeneral(s, g, 0);
                ASSERT_EQ(fast.bytes, slow.bytes) << std::hex << p[0] << "->" << p[1] << std::dec << " width " << w
                                                  << " shift " << shift;
            }
        }
    }
}

TEST(SurfaceConvert, Rgb444OddWidthConvertsLastPixel) {
    Block src(5, 2, 0x421), dst(5, 2, 0x422);
    for (uint32_t i = 0; i < 10; ++i) {
        uint16_t v = 0x0FFF;
        std::memcpy(src.bytes.data() + 2 * i, &v, 2);
    }
    SurfaceConvert(src.d, dst.d, 0);
    // Pixel (4, 1) is the odd one left over in the last row. Each 4-bit channel of 15 widens to
    // F0, which packs as (30 << 11) + (60 << 5) + 30 = 0xF79E.
    EXPECT_EQ(dst.At(4, 1), PixelPack(0x422, 0xF0, 0xF0, 0xF0));
}

}  // namespace
}  // namespace k7q
