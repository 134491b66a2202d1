/*
 * Checks the software span drawers pixel by pixel. The broad test fills a ZuSwSpan with random
 * values, runs a drawer from g_zuSwSpanTable and compares the row with LitModel, which works out
 * each pixel separately from the same span. The smaller tests use hand-computed pixels for edge
 * cases or check which drawer sits in which slot. They share global state: the lighting table, the
 * span table, the dither flag and the scan line.
 */
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>

#include "tests/engine/swraster/sw_raster_fixture.h"

namespace zu::test {
namespace {

using SwSpanTest = SwRasterTest;

// The lit texel colour as a plain per-pixel model: fetch, then light by format and mode.
struct LitModel {
    // Two parts: below 32768 lie 32 levels of 1024 entries, indexed by a five-bit blue and green
    // pair, with lit blue in bits 0 to 4 and lit green above; from 32768 on, 32 red values per
    // level are stored already shifted into place.
    const uint16_t* S = g_zuSw.lighting;
    const ZuSwSpan& s;

    // u and v carry the texel index from bit 20 up. Rows are 256 bytes, so row 3 starts at 768 in
    // bytes, 384 in 16-bit texels and 192 in 32-bit ones, hence the shifts 12, 13 and 14. The mask
    // has column bits from bit 20 and row bits at the bottom, which wraps both axes.
    uint32_t Texel(int32_t f, uint32_t u, uint32_t v) const {
        uint32_t m = s.mask;
        const auto* bytes = static_cast<const uint8_t*>(s.texels);
        switch (f) {
            case 1:
            case 5: {
                uint8_t b = bytes[((u >> 21) & (m >> 21)) | ((v >> 12) & m)];
                // Two texels share a byte: bit 20 of u picks the low nibble for an even column and
                // the high one for an odd column.
                return (u >> 20) & 1 ? b >> 4 : b & 15;
            }
            case 2: return bytes[((u >> 20) & (m >> 20)) | ((v >> 12) & m)];
            case 7: return static_cast<const uint32_t*>(s.texels)[((u >> 20) & (m >> 20)) | ((v >> 14) & m)];
            default: return static_cast<const uint16_t*>(s.texels)[((u >> 20) & (m >> 20)) | ((v >> 13) & m)];
        }
    }
    // Red, green, blue as 5-bit values (4444: nibbles doubled) of a texel in 1555 terms.
    void Fields(int32_t f, uint32_t t, uint32_t* r, uint32_t* g, uint32_t* b) const {
        // Palette formats become the direct format of their entries. This lookup uses the first
        // palette row; the rows per level matter in Intensity, for formats 1 and 2.
        if (f == 1 || f == 2) t = s.palette[t], f = 3;
        if (f == 5) t = s.palette[t], f = 6;
        switch (f) {
            case 3: *r = t & 31, *g = (t >> 5) & 31, *b = (t >> 10) & 31; break;
            case 4: *r = t >> 11, *g = (t >> 6) & 31, *b = t & 31; break;
            case 6: *r = (t & 15) * 2, *g = ((t >> 4) & 15) * 2, *b = ((t >> 8) & 15) * 2; break;
            default: *r = (t >> 19) & 31, *g = (t >> 11) & 31, *b = (t >> 3) & 31; break;
        }
    }
    uint16_t Intensity(int32_t f, uint32_t t, int32_t level) const {
        // Here the palette itself has one row per level: with a shift of 4, texel 5 at level 3
        // reads entry 3 * 16 + 5 = 53.
        if (f == 1 || f == 2) return s.palette[(level << s.paletteShift) + int32_t(t)];
        uint32_t r, g, b;
        Fields(f, t, &r, &g, &b);
        // Red is lit through the blue part of the table: r * 32 puts it where the index expects
        // blue, and the result moves up by 11. The 16-bit cast drops the green bits carried past
        // bit 15.
        return uint16_t((S[level * 1024 + r * 32] << 11) | S[level * 1024 + (b << 5 | g)]);
    }
    uint16_t Rgb(int32_t f, uint32_t t, int32_t lr, int32_t lg, int32_t lb, uint32_t r5, uint32_t g6, uint32_t b5) const {
        // 4444 colours are multiplied instead of looked up, and the levels are ignored. Nibble 15
        // with red 31 gives 465 >> 4 = 29, so full light stays a little below 31.
        if (f == 5 || f == 6) {
            uint32_t c = f == 5 ? s.palette[t] : t;
            return uint16_t((((c & 15) * r5) >> 4) << 11 | ((((c >> 4) & 15) * g6) >> 4) << 5 | ((((c >> 8) & 15) * b5) >> 4));
        }
        uint32_t r, g, b;
        Fields(f, t, &r, &g, &b);
        uint32_t low = b << 5 | g;
        return uint16_t((S[lb * 1024 + low] & 0x1f) | (S[lg * 1024 + low] & 0xffe0) | S[32768 + lr * 32 + r]);
    }
    uint16_t Pixel(int32_t f, int32_t mode, int32_t i) const {
        // Multiplying in unsigned 32-bit arithmetic equals adding the step i times, wraparound and
        // negative steps included.
        uint32_t u = s.u + uint32_t(s.du) * uint32_t(i), v = s.v + uint32_t(s.dv) * uint32_t(i);
        if (f == 0) {
            if (mode == 0) return uint16_t(s.colour);
            uint32_t r = (s.colour & 0xffff) << 12, g = (s.green & 0xffff) << 12, b = (s.blue & 0xffff) << 12;
            r += uint32_t(s.colourStep) * uint32_t(i), g += uint32_t(s.greenStep) * uint32_t(i), b += uint32_t(s.blueStep) * uint32_t(i);
            return uint16_t(((r >> 12) & 0xF800) | ((g >> 17) & 0x7E0) | (b >> 23));
        }
        uint32_t t = Texel(f, u, v);
        switch (mode) {
            case 0: {
                int32_t level = int32_t((s.colour >> 23) & 31);
                // At level 31 with a constant v, formats 3 to 6 are converted without the table.
                // Nibbles become the high bits of their channel: 0x0F21 has red 1, green 2 and
                // blue 15 and gives 0x1000 | 0x100 | 0x1E = 0x111E.
                if (level == 31 && s.dv == 0 && f >= 3 && f <= 6) {
                    if (f == 4) return uint16_t(t);
                    if (f == 3) return uint16_t((t & 31) << 11 | ((t >> 5) & 31) << 6 | ((t >> 10) & 31));
                    uint32_t c = f == 5 ? s.palette[t] : t;
                    return uint16_t((c & 15) << 12 | ((c >> 4) & 15) << 7 | ((c >> 8) & 15) << 1);
                }
                return Intensity(f, t, level);
            }
            case 1: {
                // Bit 31 marks an intensity that stays constant along the span, so the step is
                // ignored.
                uint32_t c = s.colour & 0x80000000u ? s.colour : s.colour + uint32_t(s.colourStep) * uint32_t(i);
                return Intensity(f, t, int32_t((c >> 23) & 31));
            }
            case 2: {
                uint32_t c = s.colour;
                // Green is passed twice: five bits choose the table row, six bits feed the 4444
                // multiply.
                return Rgb(f, t, int32_t((c >> 11) & 31), int32_t((c >> 6) & 31), int32_t(c & 31), (c >> 11) & 31, (c >> 5) & 63,
                           c & 31);
            }
            default: {
                uint32_t r = ((s.colour & 0xffff) << 12) + uint32_t(s.colourStep) * uint32_t(i);
                uint32_t g = ((s.green & 0xffff) << 12) + uint32_t(s.greenStep) * uint32_t(i);
                uint32_t b = ((s.blue & 0xffff) << 12) + uint32_t(s.blueStep) * uint32_t(i);
                return Rgb(f, t, int32_t((r >> 23) & 31), int32_t((g >> 23) & 31), int32_t((b >> 23) & 31), (r >> 23) & 31,
                           (g >> 22) & 63, (b >> 23) & 31);
            }
        }
    }
};

TEST_F(SwSpanTest, OpaqueDrawersEqualTheLitTexelModel) {
    std::mt19937 random(110);
    std::vector<uint32_t> texels(16 * 256);
    std::vector<uint16_t> palette(33 * 256);
    for (uint32_t& t : texels) t = random();
    for (uint16_t& p : palette) p = uint16_t(random());
    std::vector<uint16_t> out(80);
    // Ramp 10 lights every channel to an even 6-bit value; ramp 8's odd ones set the low green bit.
    for (int32_t ramp : {10, 8}) {
        ZuGxSetPaletteBrightness(ramp);
        for (int32_t slot = 0; slot < 32; ++slot) {
            // The untextured format under lightings 1 and 2 has ZuSwSpanEmpty in its slots, which
            // the model does not cover.
            if (slot == 8 || slot == 16) continue;
            int32_t f = slot & 7, mode = slot >> 3;
            for (int32_t round = 0; round < 24; ++round) {
                ZuSwSpan s{};
                s.count = 1 + int32_t(random() % 33);
                // Starting at least two entries in leaves room for the guard pixel at dest[-1].
                s.dest = out.data() + (round & 1) + 2;  // both alignments
                s.u = random(), s.v = random();
                s.du = int32_t(random() % 0x300000) - 0x180000;
                // Half of the rounds hold v constant, which at level 31 reaches the direct
                // conversion in the model.
                s.dv = (round % 4 < 2) ? 0 : int32_t(random() % 0x40000) - 0x20000;
                // 16 x 16 texels; rows of 256 bytes.
                int32_t unit = f == 1 || f == 5 ? 1 : f == 2 ? 1 : f == 7 ? 4 : 2;
                // The row bits are 15 times the row length in array elements, for 16-bit texels 15
                // * 128 = 1920.
                s.mask = 15u << 20 | uint32_t(15 * (256 / unit));
                s.texels = texels.data();
                s.palette = palette.data();
                s.paletteShift = f == 1 ? 4 : 8;
                s.colour = random();
                if (round % 3 == 0) s.colour |= 31u << 23;  // level 31
                if (mode == 1) s.colour &= ~0x80000000u, s.colourStep = int32_t(random() % 0x200000) - 0x100000;
                if (mode == 1 && round % 5 == 0) s.colour |= 0x80000000u;
                // Starts at level 8 or above. A step is at most an eighth of a level, so 32 steps
                // down take off at most 4 levels and the intensity cannot fall below zero.
                if (mode == 1 && !(s.colour & 0x80000000u)) s.colour &= 0x0fffffff, s.colour |= 8u << 23;
                if (mode == 3) {
                    // Fifteen-bit starts leave headroom: shifted up by 12 and stepped 32 times, a
                    // channel stays below bit 28, so it cannot overflow its five or six bits.
                    s.colour &= 0x7fff, s.green = random() & 0x7fff, s.blue = random() & 0x7fff;
                    s.colourStep = int32_t(random() % 0x10000), s.greenStep = int32_t(random() % 0x10000);
                    s.blueStep = round % 4 == 0 ? 0 : int32_t(random() % 0x10000);
                    if (f == 0 && round % 4 == 0) s.colourStep = s.greenStep = 0;
                }
                std::fill(out.begin(), out.end(), 0x5A5A);
                g_zuSwSpanTable[slot](&s);
                // The model refers to the span and reads it after the drawer has run, so the
                // comparison relies on the drawer leaving those fields as they were.
                LitModel model{g_zuSw.lighting, s};
                for (int32_t i = 0; i < s.count; ++i)
                    ASSERT_EQ(s.dest[i], model.Pixel(f, mode, i))
                        << "ramp " << ramp << " slot " << slot << " round " << round << " pixel " << i;
                EXPECT_EQ(s.dest[-1], 0x5A5A);
                EXPECT_EQ(s.dest[s.count], 0x5A5A);
            }
        }
    }
    ZuGxSetPaletteBrightness(g_zuGx->brightness);
}

TEST_F(SwSpanTest, FullIntensityPathsAndTheirTableCounterparts) {
    uint16_t texel = 0x8000, out[4] = {};
    ZuSwSpan s{};
    s.count = 1, s.dest = out, s.texels = &texel, s.mask = 0, s.colour = 31u << 23;
    g_zuSwSpanTable[3](&s);
    EXPECT_EQ(out[0], 0);  // alpha bit only, dv = 0
    // A nonzero dv rules out the direct conversion. The expected pixel is the table's black entry
    // at level 31, used for red as well as for green and blue.
    s.dv = 1;
    g_zuSwSpanTable[3](&s);
    EXPECT_EQ(out[0], uint16_t((g_zuSw.lighting[31 * 1024] << 11) | g_zuSw.lighting[31 * 1024]));
    texel = 0x1234, s.dv = 0;
    g_zuSwSpanTable[4](&s);
    EXPECT_EQ(out[0], 0x1234);
}

TEST_F(SwSpanTest, DefaultDrawerWritesExactlyItsPixels) {
    uint16_t out[8];
    // Odd and even starts with odd and even counts; the last pair leaves one pixel untouched at
    // both ends.
    for (auto [offset, count] : {std::pair{1, 1}, std::pair{0, 3}, std::pair{1, 6}}) {
        std::fill(std::begin(out), std::end(out), 0);
        ZuSwSpan s{};
        s.dest = out + offset, s.count = count;
        ZuSwSpanDefault(&s);
        for (int32_t i = 0; i < 8; ++i)
            EXPECT_EQ(out[i], i >= offset && i < offset + count ? kZuSwDefaultPixel : 0) << offset << " " << count << " " << i;
    }
}

TEST_F(SwSpanTest, TableMirrorsItsHalvesAndKeepsUnfilledSlotsDefault) {
    for (int32_t slot = 0; slot < 256; ++slot) EXPECT_EQ(g_zuSwSpanTable[slot], g_zuSwSpanTable[slot + 256]) << slot;
    EXPECT_EQ(g_zuSwSpanTable[8], &ZuSwSpanEmpty);
    EXPECT_EQ(g_zuSwSpanTable[16], &ZuSwSpanEmpty);
    EXPECT_EQ(g_zuSwSpanTable[104], &ZuSwSpanEmpty);
    EXPECT_EQ(g_zuSwSpanTable[192], &ZuSwRowBlit4);
    EXPECT_EQ(g_zuSwSpanTable[164], &ZuSwSpanDefault);  // environment-mapped 565
    // Has to come before the reinstall, whose first argument turns dithering on.
    EXPECT_NE(g_zuSwSpanTable[9], &ZuSwSpanPal4GouraudDither);
    ZuSwInstallSpanTable(true, true);
    EXPECT_EQ(g_zuSwSpanTable[9], &ZuSwSpanPal4GouraudDither);
    EXPECT_EQ(g_zuSwSpanTable[265], &ZuSwSpanPal4GouraudDither);
}

// The slots each install routine fills on a table of default drawers (slot = 32 x block + 8 x
// lighting + format, blocks 0 to 4 unless said), always in both halves.
TEST_F(SwSpanTest, EachInstallRoutineFillsItsOwnSlots) {
    using Slots = std::set<int32_t>;
    // For example, blocks({4}, {0, 1}) yields ten slots: 4 and 12, then the same two plus 32, 64,
    // 96 and 128.
    auto blocks = [](std::initializer_list<int32_t> formats, std::initializer_list<int32_t> lightings) {
        Slots r;
        for (int32_t b = 0; b <= 4; ++b)
            for (int32_t l : lightings)
                for (int32_t f : formats) r.insert(32 * b + 8 * l + f);
        return r;
    };
    auto join = [](std::initializer_list<Slots> parts) {
        Slots r;
        for (const Slots& p : parts) r.insert(p.begin(), p.end());
        return r;
    };
    // 149 and 150 are formats 5 and 6 under lighting 2 of block 4 (128 + 16 + 5 or 6); 192 is the
    // row blit.
    const Slots mono = join({blocks({0, 1, 2, 3, 5, 6}, {0, 1}), blocks({0}, {3}), {149, 150, 192}});
    // Block 5 starts at 160. Formats 0 and 4 are absent, so 160, 164, 168 and 172 keep the default
    // drawer.
    const Slots env = {161, 162, 163, 165, 166, 167, 169, 170, 171, 173, 174, 175};
    const struct {
        const char* name;
        void (*install)();
        bool dither;
        Slots slots;
    } routines[] = {
        {"mono", &ZuSwInstallSpansMono, false, mono},
        {"565 mono", &ZuSwInstallSpans565Mono, false, blocks({4}, {0, 1})},
        {"565 rgb", &ZuSwInstallSpans565Rgb, false, blocks({4}, {2, 3})},
        {"8888 mono", &ZuSwInstallSpans8888Mono, false, blocks({7}, {0, 1})},
        {"8888 rgb", &ZuSwInstallSpans8888Rgb, false, blocks({7}, {2, 3})},
        {"pal4 mono", &ZuSwInstallSpansPal4Mono, false, blocks({1}, {0, 1})},
        {"pal4 rgb", &ZuSwInstallSpansPal4Rgb, false, blocks({1}, {2, 3})},
        {"environment", &ZuSwInstallSpansEnvMap, false, join({mono, env, blocks({4, 7}, {0, 1})})},
        {"environment, dithered", &ZuSwInstallSpansEnvMap, true, join({mono, env, blocks({4, 7}, {0, 1})})},
    };
    const bool dither = g_zuSw.dither4;
    for (const auto& r : routines) {
        g_zuSw.dither4 = r.dither;
        // Without the reset, slots filled by the previous routine would count for this one.
        ZuSwResetSpanTable();
        r.install();
        Slots filled;
        for (int32_t slot = 0; slot < 256; ++slot) {
            if (g_zuSwSpanTable[slot] != &ZuSwSpanDefault) filled.insert(slot);
            EXPECT_EQ(g_zuSwSpanTable[slot + 256], g_zuSwSpanTable[slot]) << r.name << " " << slot;
        }
        EXPECT_EQ(filled, r.slots) << r.name;
        // The Gouraud-intensity slot of the 4-bit palette is dithered by its own routine and by
        // the environment routine when dithering is on.
        bool dithered = std::string(r.name) == "pal4 mono" || r.dither;
        if (r.slots.count(9)) {
            EXPECT_EQ(g_zuSwSpanTable[9] == &ZuSwSpanPal4GouraudDither, dithered) << r.name;
        }
    }
    // The loop leaves the last routine's partial table behind, so the flag is put back first and
    // the full table is then built from it.
    g_zuSw.dither4 = dither;
    ZuSwInstallSpanTable(dither, true);
}

// A row whose texel columns run past the texture's right edge wraps to its left edge, at full
// intensity too (where whole rows are otherwise copied).
TEST_F(SwSpanTest, FullIntensityRowsWrapAtTheTexturesEdge) {
    const uint16_t texels[4] = {0x1111, 0x2222, 0x3333, 0x4444};  // one row, four columns
    uint16_t out[6] = {};
    ZuSwSpan s{};
    // The mask keeps two column bits and no row bits: from column 2 the walk is 2, 3, then 4 & 3 =
    // 0, 1, 2, 3.
    s.count = 6, s.dest = out, s.texels = texels, s.mask = 3u << 20, s.colour = 31u << 23;
    s.u = 2u << 20, s.du = 1 << 20;
    g_zuSwSpanTable[4](&s);
    const uint16_t want[6] = {0x3333, 0x4444, 0x1111, 0x2222, 0x3333, 0x4444};
    for (int32_t i = 0; i < 6; ++i) EXPECT_EQ(out[i], want[i]) << i;
}

TEST_F(SwSpanTest, DitheredLevelThirtyTwoStaysOnTheLastLevel) {
    std::vector<uint16_t> palette(33 * 16);
    // Entries equal their index, so a pixel divided by 16 is its level. The 33rd row lets a wrong
    // level 32 show up as 512 rather than read past the palette.
    for (size_t i = 0; i < palette.size(); ++i) palette[i] = uint16_t(i);
    uint8_t texels[1] = {0};
    alignas(4) uint16_t out[4];
    for (int32_t line : {0, 1}) {
        g_zuSwState.scanLine = line;
        ZuSwSpan s{};
        s.count = 4, s.dest = out, s.texels = texels, s.palette = palette.data(), s.paletteShift = 4;
        s.colour = 254u << 20;  // level 31, fraction 3
        ZuSwSpanPal4GouraudDither(&s);
        for (uint16_t p : out) EXPECT_EQ(p, 31 * 16) << line;
        s.colour = 100u << 20;  // level 12, fraction 2: raised where the threshold is below 2
        ZuSwSpanPal4GouraudDither(&s);
        EXPECT_EQ(out[0], (line ? 12 : 13) * 16);
        EXPECT_EQ(out[1], (line ? 13 : 12) * 16);
    }
}

TEST_F(SwSpanTest, RowBlitReadsNibblesFromItsStartColumn) {
    uint16_t palette[16];
    for (int32_t i = 0; i < 16; ++i) palette[i] = uint16_t(0x100 + i);
    const uint8_t row[6] = {0x10, 0x32, 0x54, 0x76, 0x98, 0xBA};
    uint16_t out[12] = {};
    ZuSwSpan s{};
    s.texels = row, s.palette = palette, s.mask = 0, s.dest = out;
    // Column 1 is the high nibble of the first byte, so this starts in the middle of a byte.
    s.count = 1, s.u = 1u << 20;
    ZuSwRowBlit4(&s);
    EXPECT_EQ(out[0], 0x101);
    // Nine pixels end in the middle of 0x98: the low nibble 8 is drawn, and out[9] shows that the
    // high one is not.
    s.count = 9, s.u = 0;
    ZuSwRowBlit4(&s);
    for (int32_t i = 0; i < 9; ++i) EXPECT_EQ(out[i], 0x100 + i);
    EXPECT_EQ(out[9], 0);
}

}  // namespace
}  // namespace zu::test
