/*
 * The tests draw short spans through entries of g_zuSwSpanTable and compare every pixel with plain
 * per-channel arithmetic on RGB565 values. Untextured drawers are checked against that arithmetic
 * directly. Textured ones are first drawn unblended into a second buffer, and the lit colour found
 * there becomes the source of the expected blend. Further tests pin down the colour key, the alpha
 * gates, full intensity and the layout of the table. The drawers read global state such as
 * g_zuSwState and the installed table, so each test sets what it depends on before drawing.
 */
#include <gtest/gtest.h>

#include <random>

#include "engine/gx/core/gx_context.h"
#include "engine/gx/soft/gx_sw_pipeline.h"
#include "tests/engine/swraster/sw_raster_fixture.h"
#include "tests/engine/swraster/sw_span_cases.h"

namespace zu::test {
namespace {

using SwBlendSpanTest = SwRasterTest;

// Block numbers of the table: a drawer sits at block * 32 + slot, so slot 24 of the averaging
// block is entry 56.
constexpr int32_t kHalf = 1, kAdd = 2, kSub = 3;

// Per-channel models of the three rules; carryIn feeds the blue sum of the averaged pair's
// second pixel.
uint16_t Model(int32_t block, uint32_t s, uint32_t d, uint32_t carryIn = 0, uint32_t* redCarry = nullptr) {
    int32_t sr = int32_t(s >> 11), sg = int32_t((s >> 5) & 63), sb = int32_t(s & 31);
    int32_t dr = int32_t(d >> 11), dg = int32_t((d >> 5) & 63), db = int32_t(d & 31);
    int32_t r, g, b;
    if (block == kHalf) {
        // The average is a sum of whole packed pixels, so an overflowing field carries into the
        // one above before the halving. With s = d = 0x1F, blue is 62 and carries 1 into green;
        // green 1 halves to 0 and blue to 31, giving 0x1F again.
        int32_t bs = sb + db + int32_t(carryIn), gs = sg + dg + (bs >= 32 ? 1 : 0), rs = sr + dr + (gs >= 64 ? 1 : 0);
        b = (bs >> 1) & 31, g = (gs >> 1) & 63, r = (rs >> 1) & 31;
        // Bit 5 of the red sum leaves the pixel at the top; in a pair it lands in the blue of the
        // next pixel.
        if (redCarry) *redCarry = rs >= 32 ? 1 : 0;
    } else if (block == kAdd) {
        r = std::min(31, sr + dr), g = std::min(63, sg + dg), b = std::min(31, sb + db);
    } else {
        // The source is taken from the frame, not the reverse, and each channel stops at 0 without
        // borrowing from its neighbour.
        r = std::max(0, dr - sr), g = std::max(0, dg - sg), b = std::max(0, db - sb);
    }
    return uint16_t(r << 11 | g << 5 | b);
}

TEST_F(SwBlendSpanTest, RulesEqualThePerChannelModelOnBoundaryAndRandomPairs) {
    auto pairs = ColourPairs(106, 3000);
    // The alignment makes offset 0 start on a pair boundary and offset 1 in the middle of a pair.
    alignas(4) uint16_t frame[8];
    for (auto [s, d] : pairs) {
        for (int32_t offset : {0, 1}) {
            // Frame pixels d, d ^ 0x5555, d + 0x0821, ... so pairs mix different pixels.
            uint16_t before[5];
            for (int32_t i = 0; i < 5; ++i) before[i] = uint16_t(i == 0 ? d : (d ^ (0x5555u * uint32_t(i))) + 0x0821u * uint32_t(i));
            for (int32_t block : {kHalf, kAdd, kSub}) {
                for (int32_t untextured : {0, 24}) {
                    // The previous drawer blended into these pixels, so they are put back before
                    // each draw.
                    std::copy(before, before + 5, frame + offset);
                    ZuSwSpan span = ConstantRgb(s, frame + offset, 5);
                    // The bits of 0xAB0000 lie above the colour and must not affect the result.
                    if (untextured == 0) span.colour = s | 0xAB0000u;  // flat: the low 16 bits
                    g_zuSwSpanTable[block * 32 + untextured](&span);
                    uint32_t carry = 0;
                    for (int32_t i = 0; i < 5; ++i) {
                        // Slot 56 writes pairs: the second pixel of each takes the first's red carry.
                        bool second = block == kHalf && untextured == 24 && ((offset + i) & 1) && i > 0;
                        // At offset 0 the pairs are pixels 0-1 and 2-3, with 4 alone; at offset 1
                        // pixel 0 stands alone and the pairs are 1-2 and 3-4.
                        uint32_t red = 0;
                        uint16_t want = Model(block, s, before[i], second ? carry : 0, &red);
                        carry = red;
                        ASSERT_EQ(frame[offset + i], want) << std::hex << "block " << block << " slot " << untextured << " s " << s
                                                           << " d " << before[i] << " offset " << offset << " pixel " << i;
                    }
                }
            }
        }
    }
}

TEST_F(SwBlendSpanTest, NamedCasesOfEachRule) {
    // The cases sit where fields could leak into each other: subtracting blue 1 from 0x0820 leaves
    // it unchanged because blue is already 0, and adding 20 to 20 in red or blue gives 31, not 40.
    struct Case {
        int32_t block;
        uint16_t s, d, want;
    } cases[] = {
        {kSub, 0xFFFF, 0x1234, 0},          {kSub, 0, 0x1234, 0x1234},           {kSub, 1, 0x0820, 0x0820},
        {kAdd, 0xFFFF, 0x1234, 0xFFFF},     {kAdd, 0, 0x1234, 0x1234},           {kAdd, 20, 20, 31},
        {kAdd, 40 << 5, 40 << 5, 63 << 5}, {kAdd, 20 << 11, 20 << 11, 31 << 11}, {kHalf, 0xFFFF, 0, 0x7BEF},
        {kHalf, 0x1F, 0x1F, 0x1F},          {kHalf, 0x10, 0x10, 0x10},           {kHalf, 0, 0xFFFF, 0x7BEF},
    };
    for (const Case& c : cases) {
        // The second pixel lies beyond count and must survive the draw.
        uint16_t frame[2] = {c.d, 0x5A5A};
        ZuSwSpan s{};
        s.count = 1, s.dest = frame, s.colour = c.s;
        g_zuSwSpanTable[c.block * 32](&s);
        EXPECT_EQ(frame[0], c.want) << c.block << " " << std::hex << c.s << " " << c.d;
        EXPECT_EQ(frame[1], 0x5A5A);
    }
}

TEST_F(SwBlendSpanTest, AveragedPairCarriesTheFirstRedIntoTheSecondBlue) {
    alignas(4) uint16_t frame[2] = {0xF800, 0x0001};
    ZuSwSpan s = ConstantRgb(0x8800, frame, 2);  // red 17 + 31 overflows; blue 0 + 1 is odd
    g_zuSwSpanTable[56](&s);
    EXPECT_EQ(frame[0], Model(kHalf, 0x8800, 0xF800));
    // Blue alone would be (0 + 1) >> 1 = 0; with the carry it is (1 + 1) >> 1 = 1. Blue is the
    // lowest field, so the whole pixel is greater by exactly 1.
    EXPECT_EQ(frame[1], Model(kHalf, 0x8800, 0x0001) + 1);
}

// Whether the half-blend alpha gates let the span draw.
bool HalfDraws(const ZuSwSpan& s, int32_t slot) {
    int32_t f = slot & 7, mode = slot >> 3;
    // The top five bits of the colour decide for the whole span, so an alpha byte of 7 draws
    // nothing and 8 draws.
    if (f != 0 && mode == 2) return (s.colour >> 27) != 0;
    // A start alpha below 0x0800 blocks the span only while the key is on and alpha does not step
    // along it.
    if (f != 0 && mode == 3) return g_zuSwState.keyOff || s.alphaStep || ((s.alpha >> 11) & 31);
    return true;
}

// Every blending drawer equals its rule applied to the unblended drawer's lit colour, for
// plain and dithered tables and both alignments; the half and subtractive blocks light level 31
// through the table where the unblended block converts directly.
TEST_F(SwBlendSpanTest, TexturedDrawersBlendTheLitColourOfTheUnblendedBlock) {
    std::mt19937 random(111);
    // OR-ing with 0x11111111 sets a bit in every nibble, so a texel is nonzero at 4, 8, 16 or 32
    // bits.
    Texture t;
    // No zero texel here: the key has its own test.
    for (uint32_t& x : t.texels) x = (random() | 0x11111111u);
    for (uint16_t& p : t.palette) p = uint16_t(random());
    std::vector<uint16_t> lit(80), frame(80), before(80);
    for (bool dither : {false, true}) {
        ZuSwInstallSpanTable(dither, true);
        for (int32_t keyOff : {0, 1}) {
            g_zuSwState.keyOff = keyOff;
            for (int32_t block : {kHalf, kAdd, kSub}) {
                for (int32_t slot = 1; slot < 32; ++slot) {
                    // Slots 8 and 16 hold the empty drawer in these blocks. Slot 24 of the
                    // averaging block carries red between pixels, which the plain model used below
                    // does not follow.
                    if (slot == 8 || slot == 16 || (slot == 24 && block == kHalf)) continue;
                    for (int32_t round = 0; round < 16; ++round) {
                        // Set once before both draws, so the reference and the blended span see
                        // the same scan line.
                        g_zuSwState.scanLine = round;
                        ZuSwSpan s = RandomSpan(random, t, slot, round, frame.data() + 2);
                        // ARGB_8888 at full intensity has its own conversion in the additive block.
                        if (block == kAdd && slot == 7 && s.dv == 0) s.colour &= ~(1u << 27);
                        for (uint16_t& p : before) p = uint16_t(random());
                        // s.dest already points into frame. The vectors have equal sizes, so the
                        // assignment copies in place; a swap or move would leave s.dest pointing
                        // into the other buffer.
                        frame = before;
                        ZuSwSpan opaque = s;
                        // The same offset as in frame, so index i means the same pixel in lit,
                        // before and frame.
                        opaque.dest = lit.data() + (s.dest - frame.data());
                        g_zuSwSpanTable[LitReferenceSlot(slot, block == kAdd)](&opaque);
                        g_zuSwSpanTable[block * 32 + slot](&s);
                        bool draws = block != kHalf || HalfDraws(s, slot);
                        for (int32_t i = 0; i < 80; ++i) {
                            int32_t k = i - int32_t(s.dest - frame.data());
                            // Pixels outside the span, and all pixels of a gated span, must keep
                            // their old value, which also catches writes past either end.
                            uint16_t want = k >= 0 && k < s.count && draws ? Model(block, lit[size_t(i)], before[size_t(i)]) : before[size_t(i)];
                            ASSERT_EQ(frame[size_t(i)], want)
                                << "block " << block << " slot " << slot << " round " << round << " dither " << dither << " pixel " << k;
                        }
                    }
                }
            }
        }
    }
    g_zuSwState.keyOff = 1;
}

TEST_F(SwBlendSpanTest, HalfBlendKeysTexelZeroUnlessTheTextureHasNoKey) {
    // All entries are white, so the palette row chosen by the intensity makes no difference.
    std::vector<uint16_t> palette(33 * 256, 0xFFFF);
    for (int32_t slot : {1, 2, 3, 4, 6, 9, 10, 17, 25}) {
        uint32_t texels[2] = {0, 0};
        for (int32_t keyOff : {0, 1}) {
            g_zuSwState.keyOff = keyOff;
            uint16_t frame[2] = {0x1234, 0x5A5A};
            ZuSwSpan s{};
            s.count = 1, s.dest = frame, s.texels = texels, s.palette = palette.data(), s.paletteShift = 8;
            // All bits set opens both alpha gates, leaving the key as the only reason for a pixel
            // to stay unchanged.
            s.colour = 0xFFFFFFFFu, s.alpha = 0xFFFF;
            g_zuSwSpanTable[32 + slot](&s);
            if (keyOff == 0)
                EXPECT_EQ(frame[0], 0x1234) << slot;
            else
                EXPECT_NE(frame[0], 0x1234) << slot;
            EXPECT_EQ(frame[1], 0x5A5A);
        }
    }
    g_zuSwState.keyOff = 1;
}

TEST_F(SwBlendSpanTest, HalfBlendAlphaGates) {
    uint16_t texel[2] = {0x7FFF, 0x7FFF};
    // Each call blends into a fresh 0x1234 pixel, so getting 0x1234 back means the gate stayed
    // closed. The texel is nonzero and cannot be keyed out.
    auto draw = [&](int32_t slot, uint32_t colour, uint32_t alpha, int32_t alphaStep) {
        uint16_t frame[1] = {0x1234};
        ZuSwSpan s{};
        s.count = 1, s.dest = frame, s.texels = texel, s.colour = colour, s.alpha = alpha, s.alphaStep = alphaStep;
        s.green = 0xffff, s.blue = 0xffff;
        g_zuSwSpanTable[32 + slot](&s);
        return frame[0];
    };
    // The key must be on here, because keyOff by itself opens the gate of slot 27.
    g_zuSwState.keyOff = 0;
    EXPECT_EQ(draw(19, 0x07FFFFFFu, 0, 0), 0x1234);  // alpha byte 7
    EXPECT_NE(draw(19, 0x08FFFFFFu, 0, 0), 0x1234);
    // Alpha only opens the gate and does not weight the blend: 0x08 and 0xFF give the same pixel.
    EXPECT_EQ(draw(19, 0x08FFFFFFu, 0, 0), draw(19, 0xFFFFFFFFu, 0, 0));
    EXPECT_EQ(draw(27, 0xFFFF, 0x07FF, 0), 0x1234);
    EXPECT_NE(draw(27, 0xFFFF, 0x0800, 0), 0x1234);
    EXPECT_NE(draw(27, 0xFFFF, 0x07FF, 1), 0x1234);
    g_zuSwState.keyOff = 1;
    EXPECT_NE(draw(27, 0xFFFF, 0x07FF, 0), 0x1234);
}

TEST_F(SwBlendSpanTest, AdditiveFullIntensityKeepsSixBitsOfGreen) {
    uint32_t texel = 0x00FF04FFu;  // green 0x04: bit 10 set, six-bit green 1
    uint16_t frame[1] = {0};
    ZuSwSpan s{};
    // Intensity level 31 with dv = 0 selects the direct conversion.
    s.count = 1, s.dest = frame, s.texels = &texel, s.colour = 31u << 23;
    g_zuSwSpanTable[64 + 7](&s);
    // Green 0x04 >> 2 is 1 in six bits, while a five-bit conversion, 0x04 >> 3, would lose it.
    EXPECT_EQ(frame[0], 0xF800 | 1 << 5 | 31);
    // A nonzero dv leaves the direct path. Over a black pixel the sum is the source itself, so it
    // must equal what the unblended slot 7 writes.
    frame[0] = 0, s.dv = 1;
    g_zuSwSpanTable[64 + 7](&s);
    uint16_t lit[1] = {0};
    s.dest = lit;
    g_zuSwSpanTable[7](&s);
    EXPECT_EQ(frame[0], lit[0]);
}

// Flat intensity at level 31 with dv = 0: the unblended and additive blocks convert an ABGR_1555
// texel directly, the half, subtractive and alpha blocks light it through the table's level 31
// like any other level. Ramp 0 brightens, so the two colours differ.
TEST_F(SwBlendSpanTest, OnlyTheUnblendedAndAdditiveBlocksSkipTheTableAtFullIntensity) {
    ZuGxSetPaletteBrightness(0);
    const uint16_t texel = 0x2345;  // red 5, green 26, blue 8
    const uint16_t* S = g_zuSw.lighting + 31 * 1024;
    // The index is blue * 32 + green. Red 5 is looked up in the blue position with green 0 (entry
    // 160) and shifted up to bit 11; green and blue share entry 282.
    const uint16_t table = uint16_t(S[(texel & 31) * 32] << 11 | S[(texel >> 5) & 1023]);
    const uint16_t direct = uint16_t(5 << 11 | 26 << 6 | 8);
    // Compared after halving, since the averaging case could not tell the two colours apart if
    // they differed only in bits the halving drops.
    ASSERT_NE((table >> 1) & 0x7BEF, (direct >> 1) & 0x7BEF);
    g_zuSwState.keyOff = 1;
    // The frame values make each blend reveal its source: over 0 the sum is the source and the
    // average its half, and 0xFFFF minus the source never borrows, so it equals an exclusive or.
    const struct {
        int32_t block;
        uint16_t frame, want;
    } cases[] = {
        {0, 0, direct},
        {1, 0, uint16_t((table >> 1) & 0x7BEF)},
        {2, 0, direct},
        {3, 0xFFFF, uint16_t(0xFFFF ^ table)},
        {4, 0, table},
    };
    for (const auto& c : cases) {
        uint16_t pixel = c.frame;
        ZuSwSpan span{};
        span.count = 1, span.dest = &pixel, span.texels = &texel, span.mask = 0, span.colour = 31u << 23;
        g_zuSwSpanTable[c.block * 32 + 3](&span);
        EXPECT_EQ(pixel, c.want) << "block " << c.block;
    }
    // Returns to the context's own brightness after the ramp chosen for this test.
    ZuGxSetPaletteBrightness(g_zuGx->brightness);
}

TEST_F(SwBlendSpanTest, BlendBlocksOfTheTable) {
    for (int32_t slot : {40, 48, 72, 80, 104, 112}) EXPECT_EQ(g_zuSwSpanTable[slot], &ZuSwSpanEmpty) << slot;
    for (int32_t slot : {33, 56, 65, 88, 97, 120}) {
        EXPECT_NE(g_zuSwSpanTable[slot], &ZuSwSpanDefault) << slot;
        // The entries 256 higher repeat the same drawers.
        EXPECT_EQ(g_zuSwSpanTable[slot], g_zuSwSpanTable[slot + 256]) << slot;
    }
    // Saved before the install, which overwrites the entries in place. They are slot 9 of each
    // blend block.
    ZuSwSpanDrawer plain[3] = {g_zuSwSpanTable[41], g_zuSwSpanTable[73], g_zuSwSpanTable[105]};
    ZuSwInstallSpanTable(true, true);
    for (int32_t i = 0; i < 3; ++i) {
        // Dithering must replace the textured drawer in both halves of the table and leave the
        // empty slots empty.
        EXPECT_NE(g_zuSwSpanTable[41 + 32 * i], plain[i]);
        EXPECT_EQ(g_zuSwSpanTable[41 + 32 * i], g_zuSwSpanTable[297 + 32 * i]);
        EXPECT_EQ(g_zuSwSpanTable[40 + 32 * i], &ZuSwSpanEmpty);
    }
}

}  // namespace
}  // namespace zu::test
