/*
 * Checks span drawers and whole polygons of a software rasteriser against small reference models
 * of the pixel arithmetic. The span tests fill a ZuSwSpan, run the unblended drawer to obtain the
 * lit colour, run the blending or environment drawer from g_zuSwSpanTable on the same input, and
 * compare each buffer pixel with AlphaModel or EnvModel. The polygon tests build word records,
 * pass them to Run and read the frame back. The drawers depend on global state: the installed
 * table, keyOff and the environment table pointer must be set before a drawer runs.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>

#include "tests/engine/swraster/sw_raster_fixture.h"
#include "tests/engine/swraster/sw_span_cases.h"

namespace zu::test {
namespace {

using SwAlphaEnvSpanTest = SwRasterTest;

// Each block spans 32 table entries. Within a block the low three bits of a slot pick the texel
// format and the next two the lighting, so 128 + 27 is alpha blending with lighting 3 and format
// 3.
constexpr int32_t kAlphaBlock = 128, kEnvBlock = 160;

// Per channel (w S + (one - w) D) / one, truncated.
uint16_t Weigh(uint32_t s, uint32_t d, uint32_t w, uint32_t one) {
    // Both products are summed before the one division, so a channel is truncated once. White over
    // black at 31 of 32 gives 31 * 31 / 32 = 30 and 63 * 31 / 32 = 61, which packs to 0xF7BE. The
    // masks also drop whatever s and d hold above bit 15.
    auto channel = [&](int32_t shift, uint32_t mask) {
        uint32_t a = (s >> shift) & mask, b = (d >> shift) & mask;
        return ((w * a + (one - w) * b) / one) << shift;
    };
    return uint16_t(channel(11, 31) | channel(5, 63) | channel(0, 31));
}

// What the alpha-blend rules make of pixel i of a span: c is its lit colour, d the frame pixel,
// raw its texel.
uint16_t AlphaModel(int32_t slot, const ZuSwSpan& s, int32_t i, uint16_t c, uint16_t d, uint32_t raw, bool keyed) {
    int32_t f = slot & 7, l = slot >> 3;
    // The accumulator holds the 16-bit alpha in bits 12 to 27, so its top five bits, A >> 23, are
    // a weight from 0 to 31. The unsigned type makes negative steps wrap instead of overflowing.
    uint32_t alpha = s.alpha & 0xffff, step = uint32_t(s.alphaStep), a0 = alpha << 12;
    uint32_t ai = a0 + uint32_t(i) * step;
    if (f == 0) {
        if (l == 0) {
            // Weight 0 and weight 31 are special: the first leaves the frame alone and the second
            // counts as full, not as 31/32. Between them the divisor is 32.
            uint32_t p = s.colour >> 27;
            return p == 0 ? d : p == 31 ? c : Weigh(c, d, p, 32);
        }
        // Below 2048 the accumulator stays under 0x800000, so an unstepped span has weight 0 from
        // end to end.
        if (step == 0 && alpha < 2048) return d;
        // 64512 is 0xFC00, the start of the highest band when only the top ten bits are kept. If
        // the first and the last pixel are both in that band, the whole span is opaque.
        if (alpha > 64511 && (a0 & 0xFFC00000u) == ((a0 + uint32_t(s.count - 1) * step) & 0xFFC00000u)) return c;
        // Outside the band the weight stops at 31 out of 32: alpha 0xF900 gives 0xF900000 >> 23 =
        // 31 and still lets some frame colour through. The min also catches an accumulator that
        // stepped past 0xFFFFFFF or wrapped below zero.
        return ai >= 0xFC00000u && ai <= 0xFFFFFFFu ? c : Weigh(c, d, std::min(ai >> 23, 31u), 32);
    }
    // The key tests the raw texel or palette index, not the colour it leads to, and comes before
    // all the alpha rules for textured spans.
    if (keyed && raw == 0) return d;
    uint32_t a = 0, full = 0, one = 1;
    if (f >= 5) {
        // Format 5 takes four alpha bits from the palette entry, format 6 the top four bits of a
        // 16-bit texel, and format 7 the top five bits of a 32-bit texel. The other formats have
        // no texel alpha and keep a at 0.
        a = f == 5 ? uint32_t(s.palette[raw]) >> 12 : f == 6 ? (raw >> 12) & 15 : raw >> 27;
        // The highest alpha stands for one although the divisor is a step larger: 15 is full out
        // of 16, and 31 is full out of 32.
        full = f == 7 ? 31 : 15, one = f == 7 ? 32 : 16;
    }
    auto byTexel = [&]() { return f < 5 || a == full ? c : Weigh(c, d, a, one); };
    // The texel alpha scales the span weight in integers. With p 16, a 4-bit alpha of 8 gives 16 *
    // 8 / 16 = 8, while a full alpha leaves 16 as it is, where 16 * 31 / 32 would have dropped to
    // 15.
    auto scaled = [&](uint32_t p) { return Weigh(c, d, f < 5 ? p : p * (a == full ? one : a) / one, 32); };
    // Lighting 0 and 1 carry no span weight, so texel alpha is all there is, and it counts only
    // while the key is on. Without the key the lit colour replaces the frame pixel.
    if (l <= 1) return keyed ? byTexel() : c;
    uint32_t p;
    if (l == 2) {
        p = s.colour >> 27;
        if (p == 0) return d;
    } else {
        if (step == 0 && alpha < 2048) return d;
        p = step == 0 && alpha >= 0xF800 ? 31 : std::min(ai >> 23, 31u);
        // A stepped span skips the full-weight shortcut below, so even a weight of 31 blends as
        // 31/32. The same alpha without a step is opaque.
        if (step != 0) return scaled(p);
    }
    // At 31 the span weight counts as one and the texel's own alpha decides alone, whether the key
    // is on or off. Lower weights combine the two.
    return p == 31 ? byTexel() : scaled(p);
}

// Quarter of a frame pixel added to the lit colour, each channel saturated.
uint16_t EnvModel(uint16_t lit, uint16_t e) {
    // The quarter is truncated in each channel before the sum. A white frame pixel contributes 31
    // >> 2 = 7, 63 >> 2 = 15 and 7, that is 0x39E7. The min keeps a carry from spilling into the
    // neighbouring channel.
    auto channel = [&](int32_t shift, uint32_t mask) {
        return std::min(((lit >> shift) & mask) + (((e >> shift) & mask) >> 2), mask) << shift;
    };
    return uint16_t(channel(11, 31) | channel(5, 63) | channel(0, 31));
}

// Texels with zero values, zero low halves and full 4444 and 8888 alphas among random ones.
void FillTexture(Texture& t, std::mt19937& random) {
    for (uint32_t& x : t.texels) {
        // A separate draw picks the special cases, about three texels in eight. Clearing the low
        // half gives a zero 16-bit texel inside a word that is not zero, so keying by texel and
        // keying by word give different results there.
        uint32_t r = random();
        x = random();
        if (r % 8 == 0) x = 0;
        if (r % 8 == 1) x &= 0xffff0000u;
        // The mask sets the top five bits of the word, full alpha for format 7, and the top four
        // bits of both halves, full alpha for format 6.
        if (r % 8 == 2) x |= 0xF800F000u;
    }
    for (uint16_t& p : t.palette) p = uint16_t(random());
    // Entries 0, 3, 6, 9, 12 and 15 get full 4-bit alpha, so the opaque case of format 5 comes up
    // among the first sixteen indices.
    for (int32_t i = 0; i < 16; i += 3) t.palette[size_t(i)] |= 0xF000;
}

TEST_F(SwAlphaEnvSpanTest, SpreadWordBlendEqualsThePerChannelFormulaForEveryWeight) {
    auto pairs = ColourPairs(107, 600);
    // With the array aligned to four bytes, offset 0 starts the span on a word and offset 1 on its
    // second half. Five pixels then leave an odd one over, and the other three array entries show
    // any write outside the span.
    alignas(4) uint16_t frame[8];
    for (auto [s, d] : pairs)
        for (uint32_t p = 0; p < 32; ++p)
            for (int32_t offset : {0, 1}) {
                std::fill(frame, frame + 8, uint16_t(d));
                ZuSwSpan span{};
                // The weight goes in the top five bits of the alpha byte and the three bits below
                // are all set. A drawer that took those bits into account would miss the expected
                // value, for example at p 0, where the byte is 0x07.
                span.count = 5, span.dest = frame + offset, span.colour = s | p << 27 | 0x07000000u;
                g_zuSwSpanTable[kAlphaBlock](&span);
                uint16_t want = p == 0 ? uint16_t(d) : p == 31 ? uint16_t(s) : Weigh(s, d, p, 32);
                for (int32_t i = 0; i < 8; ++i)
                    ASSERT_EQ(frame[i], i >= offset && i < offset + 5 ? want : d)
                        << std::hex << "s " << s << " d " << d << " p " << p << " pixel " << i;
            }
}

// Every alpha-blend drawer equals the rules applied to the unblended drawer's lit colour, for
// plain and dithered tables, keyed and not, at both alignments; level 31 goes through the table.
TEST_F(SwAlphaEnvSpanTest, AlphaDrawersFollowTheRulesOverTheUnblendedLitColour) {
    std::mt19937 random(1107);
    Texture t;
    FillTexture(t, random);
    std::vector<uint16_t> lit(80), frame(80), before(80);
    for (bool dither : {false, true}) {
        ZuSwInstallSpanTable(dither, true);
        for (int32_t keyOff : {0, 1}) {
            // keyOff 0 means that zero texels are skipped, which is why the model gets keyOff == 0
            // as its keyed argument.
            g_zuSwState.keyOff = keyOff;
            for (int32_t slot = 0; slot < 32; ++slot) {
                // These are the untextured slots of lighting 1 and 2, which the alpha block fills
                // with ZuSwSpanEmpty, so there is no blending to compare.
                if (slot == 8 || slot == 16) continue;
                for (int32_t round = 0; round < 40; ++round) {
                    g_zuSwState.scanLine = round;
                    ZuSwSpan s = RandomSpan(random, t, slot, round, frame.data() + 2);
                    // Half the rounds are unstepped. In the others the step is at most 0x800 in
                    // size, so over 80 pixels the accumulator moves less than 0x28000, well inside
                    // one band of 0x400000.
                    if (slot == 24) s.alphaStep = round % 2 ? 0 : int32_t(random() % 0x1000) - 0x800;
                    // Rounds 3, 19 and 35 use a high alpha without a step and rounds 11 and 27 the
                    // same range with step 1, the two sides of the full-weight rule.
                    if (round % 8 == 3) s.alpha = 0xF800 + (random() & 0x7ff), s.alphaStep = round % 16 == 3 ? 0 : 1;
                    // Rounds 5, 21 and 37 force the flat weight to 0 and rounds 13 and 29 force it
                    // to 31, ends that random colours would seldom reach.
                    if (round % 8 == 5) s.colour = (s.colour & 0x07ffffff) | (round % 16 == 5 ? 0u : 31u << 27);
                    for (uint16_t& p : before) p = uint16_t(random());
                    // Both vectors have 80 entries, so the assignment reuses the storage and
                    // s.dest keeps pointing into frame.
                    frame = before;
                    ZuSwSpan opaque = s;
                    // The lit span starts at the same index as the blended one. One index i then
                    // serves both buffers, and both drawers see the same alignment.
                    opaque.dest = lit.data() + (s.dest - frame.data());
                    g_zuSwSpanTable[LitReferenceSlot(slot, false)](&opaque);
                    // The checks below still read s after this call, so they rely on the drawer
                    // leaving the span's fields as they were.
                    g_zuSwSpanTable[kAlphaBlock + slot](&s);
                    for (int32_t i = 0; i < 80; ++i) {
                        // k is negative before the span and reaches s.count after it. Such pixels
                        // must still hold their old random value.
                        int32_t k = i - int32_t(s.dest - frame.data());
                        uint16_t want = before[size_t(i)];
                        if (k >= 0 && k < s.count) {
                            // Texture coordinates advance in unsigned arithmetic, so a large or
                            // negative step wraps without signed overflow.
                            uint32_t raw = TexelAt(s, slot & 7, s.u + uint32_t(k) * uint32_t(s.du), s.v + uint32_t(k) * uint32_t(s.dv));
                            want = AlphaModel(slot, s, k, lit[size_t(i)], before[size_t(i)], raw, keyOff == 0);
                        }
                        ASSERT_EQ(frame[size_t(i)], want) << "slot " << slot << " round " << round << " dither " << dither
                                                          << " key off " << keyOff << " pixel " << k;
                    }
                }
            }
        }
    }
    g_zuSwState.keyOff = 1;
}

// want is the result, or -1 when the result is the lit colour weighed by weight out of 32.
struct AlphaCase {
    const char* what;
    int32_t slot, keyOff;
    uint32_t texel, colour, alpha;
    int32_t alphaStep;
    uint16_t frame;
    // want is wider than a pixel, so -1 cannot be confused with a 16-bit colour.
    int32_t want, weight;
};

TEST_F(SwAlphaEnvSpanTest, AlphaBlendCases) {
    ZuSwInstallSpanTable(false, true);
    // In the averaging case 0x8000FFFF >> 27 = 16, so the channels become 31 * 16 / 32 = 15 and 63
    // * 16 / 32 = 31, packed as 0x7BEF. In the 0x07001234 case the shift leaves 0 and the frame
    // value 0x5555 survives.
    const AlphaCase cases[] = {
        {"untextured alpha byte 0xFF fills", 0, 1, 0, 0xFF001234u, 0, 0, 0x5555, 0x1234, 0},
        {"untextured p5 0 draws nothing", 0, 1, 0, 0x07001234u, 0, 0, 0x5555, 0x5555, 0},
        {"untextured p5 16 averages, fraction dropped", 0, 1, 0, 0x8000FFFFu, 0, 0, 0x0000, 0x7BEF, 0},
        {"palette index 0 keyed out", 2, 0, 0, 31u << 23, 0, 0, 0x5555, 0x5555, 0},
        {"palette index 0 drawn without a key", 2, 1, 0, 31u << 23, 0, 0, 0x5555, 0xABCD, 0},
        {"4444 alpha 15 is opaque", 6, 0, 0xF00F, 31u << 23, 0, 0, 0x0000, 0xF000, 0},
        {"4444 alpha 8 blends half and half", 6, 0, 0x800F, 31u << 23, 0, 0, 0x0000, 0x7800, 0},
        {"4444 alpha ignored without a key", 6, 1, 0x100F, 31u << 23, 0, 0, 0x0000, 0xF000, 0},
        {"8888 alpha 0xFF under p5 16 weighs 16, not 15", 23, 0, 0xFFFFFFFFu, 0x8000FFFFu, 0, 0, 0x0000, -1, 16},
        {"Gouraud alpha 0xF800 unstepped is opaque", 27, 0, 0xFFFF, 0xFFFF, 0xF800, 0, 0x0000, -1, 32},
        {"Gouraud alpha 0xF800 stepped weighs 31", 27, 0, 0xFFFF, 0xFFFF, 0xF800, 1, 0x0000, -1, 31},
        {"Gouraud alpha below 2048 keyed draws nothing", 27, 0, 0xFFFF, 0xFFFF, 0x07FF, 0, 0x5555, 0x5555, 0},
        {"untextured Gouraud 0xFC00 unstepped is opaque", 24, 1, 0, 0xFFFF, 0xFC00, 0, 0x0000, 0xFFFF, 0},
        {"untextured Gouraud 0xF900 weighs 31", 24, 1, 0, 0xFFFF, 0xF900, 0, 0x0000, -1, 31},
    };
    // All 33 rows of 256 entries are equal, so the expected colour does not depend on which row
    // the drawer reads.
    std::vector<uint16_t> palette(33 * 256, 0xABCD);
    for (const AlphaCase& c : cases) {
        g_zuSwState.keyOff = c.keyOff;
        uint32_t texel = c.texel;
        // The second pixel is a guard: a drawer that stores a whole word for a one-pixel span
        // would overwrite 0x5A5A.
        uint16_t frame[2] = {c.frame, 0x5A5A};
        ZuSwSpan s{};
        s.count = 1, s.dest = frame, s.texels = &texel, s.palette = palette.data(), s.paletteShift = 8;
        s.colour = c.colour, s.alpha = c.alpha, s.alphaStep = c.alphaStep;
        if ((c.slot >> 3) == 3) s.green = 0xFFFF, s.blue = 0xFFFF;
        uint16_t lit[1];
        ZuSwSpan o = s;
        o.dest = lit;
        g_zuSwSpanTable[c.slot](&o);
        g_zuSwSpanTable[kAlphaBlock + c.slot](&s);
        // Weight 32 out of 32 cancels the frame term, so that row demands exactly the lit colour,
        // while 31 demands a real blend.
        EXPECT_EQ(frame[0], c.want >= 0 ? uint16_t(c.want) : Weigh(lit[0], c.frame, uint32_t(c.weight), 32)) << c.what;
        EXPECT_EQ(frame[1], 0x5A5A) << c.what;
    }
    g_zuSwState.keyOff = 1;
}

// Untextured Gouraud RGB alpha starting near full: opaque throughout only while the accumulator
// keeps its top ten bits to the last pixel; a pixel that falls below 0xFC00000 blends with
// weight A >> 23 = 31.
TEST_F(SwAlphaEnvSpanTest, UntexturedGouraudAlphaLeavingTheTopBandBlends) {
    // The start is 0xFFFF000. A step of -0x300000 leads to 0xFCFF000, still in the opaque band. A
    // step of -0x400000 leads to 0xFBFF000, just below it, and 0xFBFF000 >> 23 = 31, so the second
    // pixel becomes 0xF7BE.
    for (int32_t step : {-0x300000, -0x400000}) {
        uint16_t frame[2] = {0, 0};
        ZuSwSpan s = ConstantRgb(0xFFFF, frame, 2);
        s.alpha = 0xFFFF, s.alphaStep = step;
        g_zuSwSpanTable[kAlphaBlock + 24](&s);
        EXPECT_EQ(frame[0], 0xFFFF) << step;
        EXPECT_EQ(frame[1], step == -0x300000 ? 0xFFFF : Weigh(0xFFFF, 0, 31, 32)) << step;
    }
}

// Gouraud-intensity spans marked constant draw every pixel at their first level in every block.
TEST_F(SwAlphaEnvSpanTest, ConstantLevelSpansIgnoreTheirStep) {
    std::mt19937 random(31);
    Texture t;
    FillTexture(t, random);
    ZuSwInstallSpanTable(false, true);
    std::vector<int32_t> slots;
    // Adding 8 selects lighting 1 in each of the first five blocks. The environment block is
    // listed apart because it has no drawers for formats 0 and 4.
    for (int32_t block = 0; block <= 4; ++block)
        for (int32_t f = 1; f < 8; ++f) slots.push_back(block * 32 + 8 + f);
    for (int32_t f : {1, 2, 3, 5, 6, 7}) slots.push_back(kEnvBlock + 8 + f);
    std::vector<uint16_t> a(40), b(40), before(40);
    for (uint16_t& p : before) p = uint16_t(random());
    for (int32_t slot : slots) {
        for (int32_t round = 0; round < 4; ++round) {
            ZuSwSpan s = RandomSpan(random, t, slot & 31, round, a.data() + 2);
            // The top bit marks the span as constant. It also makes the flat weight, colour >> 27,
            // either 16 or 17, so a drawer that blends by it really mixes in the frame.
            s.colour = 0x80000000u | (random() & 0x0fffffffu);
            s.colourStep = int32_t(0x800000 + random() % 0x800000);
            // Blending drawers read their destination, so both runs must start from identical
            // frames for the outputs to be comparable.
            a = before, b = before;
            g_zuSwSpanTable[slot](&s);
            s.colourStep = 0, s.dest = b.data() + (s.dest - a.data());
            g_zuSwSpanTable[slot](&s);
            ASSERT_EQ(a, b) << "slot " << slot << " round " << round;
        }
    }
}

// Swaps the global environment table for one the test owns: 128 rows of 128 cells, each holding a
// pixel offset into the frame. The pointer is saved after the base SetUp and put back before the
// base TearDown, so it never refers to table_ once the fixture is gone.
class SwEnvSpanTest : public SwRasterTest {
protected:
    void SetUp() override {
        SwRasterTest::SetUp();
        saved_ = g_zuSw.envTable;
        table_.assign(128 * 128, 0);
        g_zuSw.envTable = table_.data();
    }
    void TearDown() override {
        g_zuSw.envTable = saved_;
        SwRasterTest::TearDown();
    }
    std::vector<int32_t> table_;
    int32_t* saved_ = nullptr;
};

// Every environment drawer is its lit colour (the unblended block's table lighting) plus a
// quarter of the frame pixel its cell maps to; with no table the lit colour alone.
TEST_F(SwEnvSpanTest, DrawersAddAQuarterOfTheMappedFramePixelToTheLitColour) {
    std::mt19937 random(109);
    Texture t;
    FillTexture(t, random);
    // Cells hold offsets in pixels counted along the full pitch, so a random cell may also map to
    // the padding beyond the visible width.
    int32_t pixels = Pitch() * g_zuSw.target.height;
    for (int32_t& e : table_) e = int32_t(random() % uint32_t(pixels));
    std::vector<uint16_t> lit(60), out(60), before(60);
    for (bool mapped : {true, false}) {
        g_zuSw.envTable = mapped ? table_.data() : nullptr;
        for (int32_t lighting : {0, 1}) {
            for (int32_t f : {1, 2, 3, 5, 6, 7}) {
                int32_t slot = kEnvBlock + lighting * 8 + f;
                // Formats 5, 6 and 7 are the keyed partners of 1, 2 and 3, and the span is built
                // for the partner's texel layout. Format 3 counts as keyed too, since slots 163
                // and 167 share one drawer.
                int32_t texelFormat = f == 7 ? 3 : f & 3;
                bool keyed = f >= 3;
                for (int32_t round = 0; round < 40; ++round) {
                    // Spans are written to out, not to the frame, so a drawn pixel cannot feed
                    // back into a later lookup.
                    for (int32_t y = 0; y < g_zuSw.target.height; ++y)
                        for (int32_t x = 0; x < Pitch(); ++x) Pixels()[y * Pitch() + x] = uint16_t(random());
                    ZuSwSpan s = RandomSpan(random, t, lighting * 8 + texelFormat, round, out.data() + 2);
                    // The unblended ABGR_1555 drawer's full-intensity path is not this block's.
                    if (texelFormat == 3 && lighting == 0) s.dv |= 1;
                    s.green = random(), s.blue = random();
                    // One cell is 1 << 21 of the accumulator, so steps within 0x400000 move at
                    // most two cells per pixel, in either direction.
                    s.greenStep = int32_t(random() % 0x800000) - 0x400000, s.blueStep = int32_t(random() % 0x800000) - 0x400000;
                    for (uint16_t& p : before) p = uint16_t(random());
                    out = before;
                    ZuSwSpan opaque = s;
                    opaque.dest = lit.data() + (s.dest - out.data());
                    g_zuSwSpanTable[lighting * 8 + texelFormat](&opaque);
                    g_zuSwSpanTable[slot](&s);
                    for (int32_t i = 0; i < 60; ++i) {
                        int32_t k = i - int32_t(s.dest - out.data());
                        uint16_t want = before[size_t(i)];
                        if (k >= 0 && k < s.count) {
                            uint32_t raw = TexelAt(s, texelFormat, s.u + uint32_t(k) * uint32_t(s.du), s.v + uint32_t(k) * uint32_t(s.dv));
                            // The low 16 bits of green, shifted up by 12, leave a 7-bit cell
                            // number above bit 21. The mask makes it wrap: cell 127 plus one step
                            // of 1 << 21 gives 128, which becomes row 0. Blue gives the column in
                            // the same way.
                            uint32_t row = (((s.green & 0xffff) << 12) + uint32_t(k) * uint32_t(s.greenStep)) >> 21 & 127;
                            uint32_t column = (((s.blue & 0xffff) << 12) + uint32_t(k) * uint32_t(s.blueStep)) >> 21 & 127;
                            uint16_t e = Pixels()[table_[row * 128 + column]];
                            if (!keyed || raw != 0) want = mapped ? EnvModel(lit[size_t(i)], e) : lit[size_t(i)];
                        }
                        ASSERT_EQ(out[size_t(i)], want) << "slot " << slot << " round " << round << " mapped " << mapped << " pixel " << k;
                    }
                }
            }
        }
    }
}

TEST_F(SwEnvSpanTest, EnvironmentCases) {
    // Cell (row r, column 0) maps to pixel r; pixel 127 and pixel 0 differ.
    for (int32_t r = 0; r < 128; ++r) table_[size_t(r) * 128] = r;
    // want0 and want1 are the results of the two pixels of the span. The first reads frame pixel
    // 127 and the second frame pixel 0.
    struct Case {
        const char* what;
        int32_t slot;
        uint8_t texel;
        uint16_t lit, env127, env0;
        uint16_t want0, want1;
    } cases[] = {
        {"white frame adds 0x39E7", 161, 1, 0x0000, 0xFFFF, 0xFFFF, 0x39E7, 0x39E7},
        {"white lit colour stays white", 161, 1, 0xFFFF, 0x1234, 0x1234, 0xFFFF, 0xFFFF},
        {"stepping past cell 127 wraps to cell 0", 161, 1, 0x0000, 0xFFFF, 0x0000, 0x39E7, 0x0000},
        {"keyed 4-bit index 0 leaves the frame", 165, 0, 0x0000, 0xFFFF, 0xFFFF, 0x5A5A, 0x5A5A},
        {"unkeyed 4-bit index 0 is drawn", 161, 0, 0x0841, 0x0000, 0x0000, 0x0841, 0x0841},
        {"keyed 8-bit index 0 leaves the frame", 166, 0, 0x0000, 0xFFFF, 0xFFFF, 0x5A5A, 0x5A5A},
    };
    for (const Case& c : cases) {
        std::vector<uint16_t> palette(33 * 256, c.lit);
        // Multiplying by 17 copies the index into both nibbles, so 1 becomes 0x11. Either 4-bit
        // half yields the same index, and index 0 stays 0 for 8-bit texels as well.
        uint8_t texels[4] = {uint8_t(c.texel * 17), uint8_t(c.texel * 17), uint8_t(c.texel * 17), uint8_t(c.texel * 17)};
        Pixels()[127] = c.env127, Pixels()[0] = c.env0;
        uint16_t out[3] = {0x5A5A, 0x5A5A, 0x5A5A};
        ZuSwSpan s{};
        s.count = 2, s.dest = out, s.texels = texels, s.palette = palette.data(), s.paletteShift = (c.slot & 3) == 1 ? 4 : 8;
        // Green starts at 127 << 9, which becomes 127 << 21 in the accumulator, row 127. Its step
        // is exactly one row, so the second pixel wraps to row 0. Blue stays 0 and holds column 0.
        s.colour = 31u << 23, s.green = 127u << 9, s.greenStep = 1 << 21;
        g_zuSwSpanTable[c.slot](&s);
        EXPECT_EQ(out[0], c.want0) << c.what;
        EXPECT_EQ(out[1], c.want1) << c.what;
        EXPECT_EQ(out[2], 0x5A5A) << c.what;
    }
}

TEST_F(SwAlphaEnvSpanTest, AlphaAndEnvironmentBlocksOfTheTable) {
    for (bool dither : {false, true}) {
        ZuSwInstallSpanTable(dither, true);
        for (int32_t slot : {136, 144}) EXPECT_EQ(g_zuSwSpanTable[slot], &ZuSwSpanEmpty) << slot;
        for (int32_t slot = 128; slot < 160; ++slot) {
            EXPECT_NE(g_zuSwSpanTable[slot], &ZuSwSpanDefault) << slot;
            // The alpha block is mirrored 256 entries higher, and the environment block is checked
            // for the same mirror below.
            EXPECT_EQ(g_zuSwSpanTable[slot], g_zuSwSpanTable[slot + 256]) << slot;
        }
        // Slot 137 is block 4, slot 9. The plain table uses the drawer that ZuSwBlendDrawer
        // returns, while the dithered table must hold a different one.
        EXPECT_EQ(g_zuSwSpanTable[137] == ZuSwBlendDrawer(4, 9), !dither);
        for (int32_t slot = 160; slot < 192; ++slot) {
            int32_t f = slot & 7;
            // Environment drawers exist for lighting 0 and 1 with formats 1 to 3 and 5 to 7. The
            // remaining slots fall back to the default drawer.
            bool drawer = slot < 176 && f != 0 && f != 4;
            EXPECT_EQ(g_zuSwSpanTable[slot] != &ZuSwSpanDefault, drawer) << slot;
            EXPECT_EQ(g_zuSwSpanTable[slot], g_zuSwSpanTable[slot + 256]) << slot;
        }
        EXPECT_EQ(g_zuSwSpanTable[167], g_zuSwSpanTable[163]);
        EXPECT_EQ(g_zuSwSpanTable[175], g_zuSwSpanTable[171]);
    }
}

// Polygons of every blend mode through the set-ups onto a known frame.
class SwBlendPolygonTest : public SwRasterTest {
protected:
    // A 32 x 8 texture of the given format (16-bit texels) and material flags.
    void MakeTexture(uint32_t format, uint32_t flags, uint16_t (*texel)(int32_t x, int32_t y)) {
        // Rows lie 128 texels apart although only the first 32 columns get the pattern. The rest
        // stay 0.
        texels_.assign(size_t(128) * 8, 0);
        for (int32_t y = 0; y < 8; ++y)
            for (int32_t x = 0; x < 32; ++x) texels_[size_t(y) * 128 + size_t(x)] = texel(x, y);
        // The material points into texels_, and records store the address of material_. Calling
        // this again changes what an earlier record refers to, so a record has to run before the
        // next texture is made.
        material_ = TestMaterial(texels_.data(), format, flags);
    }
    // A quad over pixels [x0, x1) x [y0, y1): header, then the words before and after each vertex.
    std::vector<ZuSwWord> Quad(uint32_t header, std::vector<ZuSwWord> head, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                               const std::vector<std::vector<ZuSwWord>>& before = {},
                               const std::vector<std::vector<ZuSwWord>>& after = {}) {
        // Word 1 is the header with the vertex count, 4, from bit 19 up. The RGB-lit test patches
        // r[1], so it depends on this position.
        std::vector<ZuSwWord> r = {kZuSwEnd, ZuSwWord(header | 4u << 19)};
        r.insert(r.end(), head.begin(), head.end());
        // The corners run top left, bottom left, bottom right, top right. Per-vertex word lists,
        // including those from Uv, must follow the same order.
        const int32_t corners[4][2] = {{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}};
        for (int32_t k = 0; k < 4; ++k) {
            if (!before.empty()) r.insert(r.end(), before[size_t(k)].begin(), before[size_t(k)].end());
            // Positions are in eighths of a pixel, and y is moved down by half a pixel.
            r.push_back(reinterpret_cast<ZuSwWord>(Vertex(corners[k][0] * 8, corners[k][1] * 8 + 4)));
            if (!after.empty()) r.insert(r.end(), after[size_t(k)].begin(), after[size_t(k)].end());
        }
        return r;
    }
    // Texture words of the four corners: u, v over the whole texture, and s, t.
    static std::vector<std::vector<ZuSwWord>> Uv(bool env) {
        const uint32_t uv[4] = {0, 4096u << 16, 4096u | 4096u << 16, 4096u};
        std::vector<std::vector<ZuSwWord>> r;
        for (uint32_t w : uv) {
            r.push_back({ZuSwWord(w)});
            // s runs to 4096 * 3 / 2 = 6144 and t to 4096 * 5 / 2 = 10240. The unequal ranges mean
            // that swapping s and t changes the picture.
            if (env) r.back().push_back(ZuSwWord((w & 0xffff) * 3 / 2 | ((w >> 16) * 5 / 2) << 16));
        }
        return r;
    }
    std::vector<ZuSwWord> Env(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
        return Quad(44u << 25, {0xff, reinterpret_cast<ZuSwWord>(&material_)}, x0, y0, x1, y1, {}, Uv(true));
    }
    std::vector<uint16_t> texels_;
    ZuSwMaterial material_{};
};

// Depends on the position alone, so the end of the golden test can recompute the starting frame
// instead of keeping a copy.
uint16_t FramePattern(int32_t x, int32_t y) { return uint16_t((x * 1031 + y * 7919) ^ (x * y * 13)); }

TEST_F(SwBlendPolygonTest, OnePolygonPerBlendModeOverAKnownFrameMatchesTheGoldenImage) {
    ZuSwInstallSpanTable(false, true);
    // With a null table the environment polygon would show just its lit colour, so the comparison
    // needs the table to be there.
    ASSERT_NE(g_zuSw.envTable, nullptr);
    const int32_t width = g_zuSw.target.width, height = g_zuSw.target.height;
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < Pitch(); ++x) Pixels()[y * Pitch() + x] = FramePattern(x, y);
    auto cell = [](int32_t i, int32_t& x0, int32_t& y0, int32_t& x1, int32_t& y1) {
        // Cells are 16 by 24 with a margin of 2, four to a row. Cell 5 covers x 18 to 29 and y 26
        // to 45, and eight cells fill 64 by 48 pixels.
        x0 = (i % 4) * 16 + 2, y0 = (i / 4) * 24 + 2, x1 = x0 + 12, y1 = y0 + 20;
    };
    int32_t x0, y0, x1, y1;
    std::vector<std::vector<ZuSwWord>> records;
    const uint32_t flat[5] = {0x00336699u, 0x00FFFFFFu, 0x00404040u, 0x00808080u, 0x80FF2000u};
    for (uint32_t blend = 0; blend < 5; ++blend) {
        cell(int32_t(blend), x0, y0, x1, y1);
        records.push_back(Quad(32u << 25 | blend << kZuSwBlendShift, {flat[blend]}, x0, y0, x1, y1));
    }
    // Per-vertex colours whose alpha runs from clear to full.
    cell(5, x0, y0, x1, y1);
    records.push_back(Quad(33u << 25 | 4u << kZuSwBlendShift, {}, x0, y0, x1, y1,
                           {{0x00FF00FFu}, {0x4000FFFFu}, {0xFFFF0000u}, {0xC00000FFu}}));
    // An ABGR_4444 texture, keyed, with its own alpha.
    MakeTexture(6, 0x42, [](int32_t x, int32_t y) { return uint16_t(x % 7 == 0 ? 0 : (x & 15) << 12 | (y * 2) << 8 | (x & 15) << 4 | 15); });
    cell(6, x0, y0, x1, y1);
    auto textured = Quad(36u << 25 | 4u << kZuSwBlendShift, {0xff, reinterpret_cast<ZuSwWord>(&material_)}, x0, y0, x1, y1, {}, Uv(false));
    for (auto& r : records) Run(r);
    // Must run before the next MakeTexture call, which overwrites the material and the texels this
    // record points to.
    Run(textured);
    // An ABGR_1555 texture through the environment block, drawn last over the others.
    MakeTexture(3, 0x40, [](int32_t x, int32_t y) { return uint16_t(x | y << 7 | (31 - x) << 10); });
    cell(7, x0, y0, x1, y1);
    auto env = Env(x0, y0, x1, y1);
    // It samples the frame as the earlier polygons left it, so changing the drawing order can
    // change the expected image.
    Run(env);

    std::vector<uint16_t> image;
    // Copies the visible width of each row without the pitch padding, so the stored image is width
    // times height pixels.
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) image.push_back(Pixels()[y * Pitch() + x]);
    const std::string path = std::string(K7Q_TEST_SOURCE_DIR) + "/tests/engine/swraster/golden/blend_modes_64x48.rgb565";
    // With the variable set the image is written as the new reference and the test is skipped,
    // because comparing it with itself would prove nothing.
    if (std::getenv("K7Q_WRITE_GOLDEN")) {
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(image.data()), std::streamsize(image.size() * 2));
        GTEST_SKIP() << "wrote " << path;
    }
    std::ifstream in(path, std::ios::binary);
    ASSERT_TRUE(in) << path;
    std::vector<uint16_t> golden(image.size());
    in.read(reinterpret_cast<char*>(golden.data()), std::streamsize(golden.size() * 2));
    // A file that is too short fails here rather than being compared as trailing zeros.
    ASSERT_EQ(in.gcount(), std::streamsize(golden.size() * 2));
    for (size_t i = 0; i < image.size(); ++i)
        ASSERT_EQ(image[i], golden[i]) << "pixel " << i % size_t(width) << ", " << i / size_t(width);
    // Each polygon changed its cell.
    for (int32_t i = 0; i < 8; ++i) {
        cell(i, x0, y0, x1, y1);
        int32_t changed = 0;
        for (int32_t y = y0; y < y1; ++y)
            for (int32_t x = x0; x < x1; ++x) changed += image[size_t(y * width + x)] != FramePattern(x, y);
        // A cell has 12 * 20 = 240 pixels. Keyed columns and low weights may leave some unchanged,
        // so the test asks for more than 100 and not for all of them.
        EXPECT_GT(changed, 100) << "polygon " << i;
    }
}

// A uniform texture over a uniform frame: with the table each pixel adds the frame's quarter,
// without it (UseEnvMap 0) the lit colour is drawn alone; 565 and 4444 textures have no drawer.
TEST_F(SwBlendPolygonTest, EnvironmentPolygonsWithAndWithoutATable) {
    ZuSwInstallSpanTable(false, true);
    ASSERT_NE(g_zuSw.envTable, nullptr);
    int32_t* built = g_zuSw.envTable;
    // Every cell maps to the corner pixel, outside the polygon: no pixel sees one drawn before it.
    std::vector<int32_t> table(128 * 128, 0);
    // The frame colour has channels 16, 32 and 16, so its quarter adds 4, 8 and 4.
    constexpr uint16_t kFrame = 0x8410, kTexel = 0x2D6B;
    uint16_t lit = 0;
    {
        uint16_t texel = kTexel;
        ZuSwSpan s{};
        // The lit colour is measured with the unblended format 3 drawer instead of being written
        // down. A nonzero dv keeps that drawer off its full-intensity path, as in the span test.
        s.count = 1, s.dest = &lit, s.texels = &texel, s.colour = 31u << 23, s.dv = 1;
        ZuSwOpaqueDrawer(3)(&s);
    }
    struct Case {
        const char* what;
        uint32_t format, flags;
        uint16_t texel;
        bool withTable;
        uint16_t want;
    } cases[] = {
        {"with a table", 3, 0x40, kTexel, true, EnvModel(lit, kFrame)},
        {"without a table", 3, 0x40, kTexel, false, lit},
        {"keyed texel 0", 3, 0x42, 0, true, kFrame},
        {"RGB_565 shows the default fill", 4, 0x40, kTexel, true, kZuSwDefaultPixel},
        {"ABGR_4444 shows the default fill", 6, 0x40, kTexel, true, kZuSwDefaultPixel},
        {"PALETTE4_ABGR_4444 shows the default fill", 5, 0x40, kTexel, true, kZuSwDefaultPixel},
    };
    // The palette, its source and its entry are reached through pointers, so they are declared
    // outside the loop and outlive each Run.
    uint16_t sourceColours[16] = {};
    ZuGxPaletteSource source{sourceColours, nullptr};
    std::vector<uint16_t> colours(16, 0x1234);
    ZuGxPaletteEntry entry = TestPaletteEntry(5, colours.data(), &source);
    for (const Case& c : cases) {
        Clear(kFrame);
        // MakeTexture takes a plain function pointer, which a lambda capturing c cannot convert
        // to. The texture is therefore made with zeros and then filled with the case's texel.
        MakeTexture(c.format, c.flags, [](int32_t, int32_t) { return uint16_t(0); });
        std::fill(texels_.begin(), texels_.end(), c.texel);
        if (c.format == 5) material_.palette = &entry;
        g_zuSw.envTable = c.withTable ? table.data() : nullptr;
        auto r = Env(4, 4, 40, 30);
        Run(r);
        // The global pointer goes back right after drawing, before the local table can go out of
        // scope.
        g_zuSw.envTable = built;
        int32_t drawn = 0;
        for (int32_t y = 0; y < g_zuSw.target.height; ++y)
            for (int32_t x = 0; x < Pitch(); ++x) {
                // The quad covers x 4 to 39 and y 4 to 29. The checks leave a band around its
                // edges open, so they do not fix which border pixels are filled.
                bool inside = x >= 5 && x < 39 && y >= 5 && y < 29;
                bool outside = x < 3 || x >= 41 || y < 3 || y >= 31;
                if (inside) {
                    EXPECT_EQ(At(x, y), c.want) << c.what << " at " << x << ", " << y;
                }
                if (outside) {
                    EXPECT_EQ(At(x, y), kFrame) << c.what << " at " << x << ", " << y;
                }
                drawn += At(x, y) != kFrame;
            }
        // The inner area is 34 * 24 = 816 pixels, and more must differ from the frame, so part of
        // the border has to be drawn as well. The keyed case expects the frame colour itself,
        // where such a count says nothing.
        if (c.want != kFrame) {
            EXPECT_GT(drawn, 34 * 24) << c.what;
        }
    }
}

// An RGB-lit header still gives environment polygons the shaded palette their drawers read.
TEST_F(SwBlendPolygonTest, RgbLitEnvironmentPolygonsReadTheShadedPalette) {
    ZuSwInstallSpanTable(false, true);
    int32_t* built = g_zuSw.envTable;
    // All cells map to pixel 0, which lies outside the quad and keeps the cleared colour 0x8410.
    std::vector<int32_t> table(128 * 128, 0);
    g_zuSw.envTable = table.data();
    std::vector<uint8_t> texels(size_t(256) * 8, 7);
    // The two palettes differ so that the result shows which one was read. Shaded 0x1082 plus the
    // frame's quarter gives channels 6, 12 and 6, or 0x3186, while the plain white entry would
    // saturate at 0xFFFF.
    std::vector<uint16_t> shaded(33 * 256, 0x1082), plain(256, 0xFFFF);
    ZuGxPaletteSource source{plain.data(), nullptr};
    ZuGxPaletteEntry entry = TestPaletteEntry(6, shaded.data(), &source);
    material_ = TestMaterial(texels.data(), 2, 0x40, &entry);
    Clear(0x8410);
    auto r = Env(4, 4, 40, 30);
    r[1] |= kZuSwKindRgbLit;
    Run(r);
    g_zuSw.envTable = built;
    EXPECT_EQ(At(20, 16), EnvModel(0x1082, 0x8410));
}

}  // namespace
}  // namespace zu::test
