// What the polygon set-ups and walkers hand to the drawers: the handler table, the span mode and
// colour word of each polygon kind, and the span records of textured, lit, environment-mapped,
// perspective and subdivided Gouraud polygons, worked by hand from the fixed-point rules on
// small polygons (R[i] = 0x40000000 / i).
#include <gtest/gtest.h>

#include <vector>

#include "engine/gx/core/gx_context.h"
#include "engine/gx/soft/gx_sw_pipeline.h"
#include "tests/engine/swraster/sw_raster_fixture.h"

namespace zu::test {
namespace {

// A span record as a drawer was handed it, with its distance in pixels from the surface's first
// pixel.
struct HandedSpan : ZuSwSpan {
    int32_t offset;
};
std::vector<HandedSpan> g_handedSpans;
void RecordHandedSpan(const ZuSwSpan* s) {
    g_handedSpans.push_back(HandedSpan{*s, int32_t(s->dest - reinterpret_cast<uint16_t*>(g_zuSw.target.pixels))});
}

class SwSpanSetupTest : public SwRasterTest {
protected:
    void SetUp() override {
        SwRasterTest::SetUp();
        // A 256 x 64 RGB565 texture with one smaller level, rows 512 bytes apart (row shift 1);
        // scales of 256 keep u' = u and v' = v.
        material_ = ZuSwMaterial{0x40, 256, 256, texels_.data(), 4, nullptr};
        const void* levels[2] = {texels_.data(), small_.data()};
        ZuSwSetMaterialLevels(&material_, 256, 64, 512, levels, 2);
        g_handedSpans.clear();
        g_zuSw.pixelBudget = g_zuSw.pixelBudgetReload = 1 << 24;
    }
    void TearDown() override {
        // The spies go: later tests draw through the table as installed.
        ZuSwInstallSpanTable(g_zuSw.dither4, true);
        SwRasterTest::TearDown();
    }
    static void Spy(int32_t slot) { g_zuSwSpanTable[slot] = g_zuSwSpanTable[slot + 256] = &RecordHandedSpan; }
    static int32_t Spent() { return (1 << 24) - g_zuSw.pixelBudget; }
    ZuSwWord Word(const void* p) { return reinterpret_cast<ZuSwWord>(p); }
    static ZuSwWord Pair(int32_t a, int32_t b) { return ZuSwWord(uint32_t(uint16_t(a)) | uint32_t(uint16_t(b)) << 16); }

    // The triangle (0, 4), (0, 36), (40, 4) in eighths: p = 0 on both edges, E = 4 on every
    // line, spans of 5, 4, 2 and 1 pixels on lines 0 to 3. u runs 0, 0, 128 and v 0, 32, 16;
    // the environment pair s 0, 64, 0 and t 0, 0, 100.
    std::vector<ZuSwWord> Triangle(uint32_t kind, const uint32_t* colours = nullptr) {
        ZuGxTransformedVertex* vs[3] = {Vertex(0, 4), Vertex(0, 36), Vertex(40, 4)};
        const int32_t u[3] = {0, 0, 128}, v[3] = {0, 32, 16}, s[3] = {0, 64, 0}, t[3] = {0, 0, 100};
        std::vector<ZuSwWord> r = {kZuSwEnd, ZuSwWord(kind << 25 | 3u << 19)};
        bool vertexColours = kind == 37 || kind == 39 || kind == 45 || kind == 47;
        if (!vertexColours) r.push_back(0x80);
        r.push_back(Word(&material_));
        for (int32_t k = 0; k < 3; ++k) {
            if (vertexColours) r.push_back(colours[k]);
            r.push_back(Word(vs[k]));
            r.push_back(Pair(u[k], v[k]));
            if (kind >= 44) r.push_back(Pair(s[k], t[k]));
        }
        return r;
    }

    std::vector<uint8_t> texels_ = std::vector<uint8_t>(512 * 64), small_ = std::vector<uint8_t>(256 * 32);
    ZuSwMaterial material_{};
};

TEST_F(SwSpanSetupTest, HandlerTableByKind) {
    ZuSwInstallPrimHandlers();
    const struct {
        int32_t kind;
        ZuSwRecordHandler handler;
    } kinds[] = {{0, &ZuSwPrimLine},
                 {1, &ZuSwPrimLineTwoColour},
                 {16, &ZuSwPrimSprite},
                 {20, &ZuSwPrimSprite},
                 {32, &ZuSwSetupFlatPolygon},
                 {34, &ZuSwSetupFlatPolygon},
                 {33, &ZuSwSetupGouraudPolygon},
                 {35, &ZuSwSetupGouraudPolygon},
                 {36, &ZuSwSetupTexPolygon},
                 {38, &ZuSwSetupTexPolygon},
                 {37, &ZuSwSetupLitTexPolygon},
                 {48, &ZuSwSetClipRect},
                 {98, &ZuSwSetClipRect}};
    for (const auto& k : kinds) EXPECT_EQ(g_zuSwHandlers[k.kind], k.handler) << k.kind;
    // The RGBA and environment kinds do nothing until they are enabled, like every other kind.
    ZuSwRecordHandler nothing = g_zuSwHandlers[2];
    for (int32_t kind : {3, 17, 39, 40, 44, 45, 46, 47, 49, 99, 100}) EXPECT_EQ(g_zuSwHandlers[kind], nothing) << kind;
    ZuSwEnableRgbTexPolygons();
    EXPECT_EQ(g_zuSwHandlers[39], &ZuSwSetupRgbTexPolygon);
    EXPECT_EQ(g_zuSwHandlers[44], nothing);
    ZuSwEnableEnvTexPolygons();
    EXPECT_EQ(g_zuSwHandlers[44], &ZuSwSetupEnvTexPolygon);
    EXPECT_EQ(g_zuSwHandlers[46], &ZuSwSetupEnvTexPolygon);
    EXPECT_EQ(g_zuSwHandlers[45], &ZuSwSetupLitEnvTexPolygon);
    EXPECT_EQ(g_zuSwHandlers[47], &ZuSwSetupLitEnvTexPolygon);
}

// The span mode and colour word each kind gives the span, from a colour word of red 0xF0,
// green 0x4C, blue 0x2A and alpha 0x80.
TEST_F(SwSpanSetupTest, SpanModeAndColourWordByKind) {
    constexpr uint32_t kColour = 0x802A4CF0;
    // Ramp 8 (0, 2, 5, 7, ...): red 0x10 reads the odd entry 5, which the flat colour makes even.
    ZuGxSetPaletteBrightness(8);
    const uint8_t* E = ZuSwChannelTable();
    ASSERT_EQ(E[2], 5);
    uint16_t sourceColours[16] = {};
    ZuGxPaletteSource source{sourceColours, nullptr};
    std::vector<uint16_t> lit(33 * 16);
    ZuGxPaletteEntry entry = TestPaletteEntry(5, lit.data(), &source);
    const struct {
        const char* name;
        uint32_t word, kind, material, flags, preLit;
        int32_t mode;
        uint32_t colour;
    } cases[] = {
        // Flat: (E[r] & ~1) << 10 | E[g] << 5 kept to 16 bits, | E[b] >> 1, alpha on top.
        {"flat", kColour, 32, 4, 0x40, 0, 0,
         ((uint32_t(E[0xF0 >> 3] & ~1u) << 10 | uint32_t(E[0x4C >> 3]) << 5) & 0xffff) | E[0x2A >> 3] >> 1 | 0x80000000u},
        {"flat, odd red entry", (kColour & ~0xffu) | 0x10, 32, 4, 0x40, 0, 0, 4u << 10 | uint32_t(E[0x4C >> 3]) << 5 | E[0x2A >> 3] >> 1 | 0x80000000u},
        // RGB-lit textured: bit 4 and the direct 565 colour.
        {"kind 38", kColour, 38, 4, 0x40, 0, 0x14, 0xF000 | 0x260 | 0x05 | 0x80000000u},
        {"kind 36", kColour, 36, 4, 0x40, 0, 0x04, 0xF0u << 20},
        {"kind 36 pre-lit", kColour, 36, 4, 0x40, 1, 0x04, 0},
        {"kind 36 pre-lit 4444 palette", kColour, 36, 5, 0x40, 1, 0x05, 0xF0u << 20},
        // Material flag 0x40 clear: the upper half of the table.
        {"kind 36 upper half", kColour, 36, 4, 0x00, 0, 0x104, 0xF0u << 20},
    };
    for (const auto& c : cases) {
        ZuSwMaterial m = material_;
        m.format = c.material, m.flags = c.flags, m.preLit = uint8_t(c.preLit);
        if (c.material == 5) m.palette = &entry;
        g_handedSpans.clear();
        for (int32_t slot = 0; slot < 256; ++slot) Spy(slot);
        ZuGxTransformedVertex* vs[3] = {Vertex(0, 4), Vertex(0, 36), Vertex(40, 4)};
        std::vector<ZuSwWord> r = {kZuSwEnd, ZuSwWord(c.kind << 25 | 3u << 19), c.word};
        if (c.kind != 32) r.push_back(Word(&m));
        for (auto* v : vs) {
            r.push_back(Word(v));
            if (c.kind != 32) r.push_back(0);
        }
        Run(r);
        ASSERT_FALSE(g_handedSpans.empty()) << c.name;
        EXPECT_EQ(g_zuSwState.mode, c.mode) << c.name;
        EXPECT_EQ(g_handedSpans[0].colour, c.colour) << c.name;
    }
    ZuGxSetPaletteBrightness(g_zuGx->brightness);
}

// A palettised texture's span palette follows the lighting of the drawer that reads it: the
// shaded levels under intensity lighting and in the environment block, whose drawers index
// it by level even for kind 46 (RGB-lit header, bit 4 cleared from its mode), and the source
// colours under RGB lighting.
TEST_F(SwSpanSetupTest, PalettisedPolygonsTakeThePaletteTheirDrawersRead) {
    uint16_t sourceColours[16] = {};
    ZuGxPaletteSource source{sourceColours, nullptr};
    std::vector<uint16_t> lit(33 * 16);
    ZuGxPaletteEntry entry = TestPaletteEntry(0, lit.data(), &source);
    material_.format = 1, material_.palette = &entry;
    const uint32_t colours[3] = {0x80, 0x80, 0x80};
    const struct {
        uint32_t kind;
        bool shaded;
    } cases[] = {{36, true}, {37, true}, {38, false}, {39, false}, {44, true}, {45, true}, {46, true}, {47, true}};
    for (const auto& c : cases) {
        for (int32_t slot = 0; slot < 256; ++slot) Spy(slot);
        g_handedSpans.clear();
        auto r = Triangle(c.kind, colours);
        Run(r);
        ASSERT_FALSE(g_handedSpans.empty()) << c.kind;
        EXPECT_EQ(g_handedSpans[0].palette, c.shaded ? lit.data() : sourceColours) << c.kind;
        EXPECT_EQ(g_handedSpans[0].paletteShift, 4) << c.kind;
    }
}

// Affine spans at mip level 1 (texels per pixel (128 x 32 << 19) / 1280 = 1677721): u and v at
// the first pixel centre, E = 4 eighths in, and their steps; v and dv in rows of level 1 times
// the row shift. The last line's one pixel takes the single-pixel form and keeps the steps.
TEST_F(SwSpanSetupTest, AffineTexturedSpans) {
    Spy(4);
    auto r = Triangle(36);
    Run(r);
    const struct {
        int32_t count, offset;
        uint32_t u, v;
        int32_t du, dv;
    } want[] = {
        {5, 0, 418611, 52428, 837222, 104856},
        {4, 80, 418338, 314572, 836676, 104856},
        {2, 160, 417791, 576716, 835583, 104856},
        {1, 240, 406317, 838860, 835583, 104856},
    };
    ASSERT_EQ(g_handedSpans.size(), 4u);
    for (size_t k = 0; k < 4; ++k) {
        const HandedSpan& s = g_handedSpans[k];
        const auto& w = want[k];
        EXPECT_EQ(s.count, w.count) << k;
        EXPECT_EQ(s.offset, w.offset) << k;
        EXPECT_EQ(s.u, w.u) << k;
        EXPECT_EQ(s.v, w.v) << k;
        EXPECT_EQ(s.du, w.du) << k;
        EXPECT_EQ(s.dv, w.dv) << k;
        EXPECT_EQ(s.texels, small_.data()) << k;
        EXPECT_EQ(s.colour, 0x80u << 20) << k;
    }
    // 32 for the polygon, count + 16 for each span.
    EXPECT_EQ(Spent(), 32 + 21 + 20 + 18 + 17);
}

// Intensities 255, 0 and 240: the ends of lines 0 and 1 lie in different light bands and are
// stepped (255 counts as 2032 eighths); those of lines 2 and 3 share a band and are marked
// constant, (f | ~0x3fff) << 17.
TEST_F(SwSpanSetupTest, LitSpansStepOrHoldTheirLevel) {
    Spy(12);
    const uint32_t colours[3] = {255, 0, 240};
    auto r = Triangle(37, colours);
    Run(r);
    ASSERT_EQ(g_handedSpans.size(), 4u);
    const uint32_t colour[4] = {0x0FC999B0, 0x0BDC0018, 0x87F80000, 0x83FC0000};
    const int32_t step[2] = {-2935968, -3145680};
    for (size_t k = 0; k < 4; ++k) {
        EXPECT_EQ(g_handedSpans[k].colour, colour[k]) << k;
        if (k < 2) {
            EXPECT_EQ(g_handedSpans[k].colourStep, step[k]) << k;
        }
    }
}

// The environment pair: s and t at the first pixel centre in 7.9 cells and their steps; the
// texture coordinates take the level of each span's own steps (level 1 here) and the one-pixel
// span keeps it.
TEST_F(SwSpanSetupTest, EnvironmentPairAndSpanLevels) {
    Spy(164);
    auto r = Triangle(44);
    Run(r);
    ASSERT_EQ(g_handedSpans.size(), 4u);
    const uint32_t s[4] = {0, 256, 512, 768}, u[4] = {418611, 418338, 417791, 406317}, v[4] = {52428, 314572, 576716, 838860};
    for (size_t k = 0; k < 4; ++k) {
        EXPECT_EQ(g_handedSpans[k].green & 0xffff, s[k]) << k;
        EXPECT_EQ(g_handedSpans[k].greenStep, 0) << k;
        EXPECT_EQ(g_handedSpans[k].blue & 0xffff, 159u) << k;
        EXPECT_EQ(g_handedSpans[k].blueStep, 1310719) << k;
        EXPECT_EQ(g_handedSpans[k].u, u[k]) << k;
        EXPECT_EQ(g_handedSpans[k].v, v[k]) << k;
        EXPECT_EQ(g_handedSpans[k].texels, small_.data()) << k;
    }
    EXPECT_EQ(g_handedSpans[0].dv, 104857);
}

// A lit quad whose depth doubles down both sides (perspective edges, k 80 to 160 and 320 to 640)
// and is four times as deep on the right: u, v and the intensity at each line come from the
// edges' depth, t = ((Dz(W) - Z0) Q) >> 10, and every line is drawn in pieces of 8, 8, 8 and 36
// whose u and intensity start at their first pixel's depth-correct values.
TEST_F(SwSpanSetupTest, PerspectiveLitSpansInPieces) {
    Spy(12);
    ZuGxTransformedVertex* vs[4] = {Vertex(0, 0, 640), Vertex(0, 80, 1280), Vertex(480, 80, 5120), Vertex(480, 0, 2560)};
    const int32_t u[4] = {0, 0, 256, 256}, v[4] = {0, 64, 64, 0};
    const uint32_t colours[4] = {255, 0, 0, 200};
    std::vector<ZuSwWord> r = {kZuSwEnd, ZuSwWord(37u << 25 | 4u << 19), Word(&material_)};
    for (int32_t k = 0; k < 4; ++k) r.push_back(colours[k]), r.push_back(Word(vs[k])), r.push_back(Pair(u[k], v[k]));
    Run(r);
    ASSERT_EQ(g_handedSpans.size(), 40u);
    const uint32_t pieceU[4] = {38550, 655360, 1441792, 2457600};
    const int32_t pieceDu[4] = {77101, 98304, 126976, 403369};
    const struct {
        size_t line;
        uint32_t v, colour[4];
        int32_t colourStep[4];  // 0: a constant level
    } lines[] = {
        {0, 196608, {0x0F840002, 0x8F640000, 0x8F3C0000, 0x0F080000}, {-262140, 0, 0, -1351272}},
        {1, 655360, {0x8EA40000, 0x0E840000, 0x8E5E0000, 0x0E2E0000}, {0, -311296, 0, -1273740}},
        {9, 7569408, {0x81840000, 0x01800000, 0x817C0000, 0x81780000}, {0, -32768, 0, 0}},
    };
    for (const auto& l : lines) {
        for (size_t k = 0; k < 4; ++k) {
            const HandedSpan& s = g_handedSpans[4 * l.line + k];
            EXPECT_EQ(s.count, k < 3 ? 8 : 36) << l.line << " " << k;
            EXPECT_EQ(s.offset, int32_t(80 * l.line + 8 * k)) << l.line << " " << k;
            EXPECT_EQ(s.u, pieceU[k]) << l.line << " " << k;
            EXPECT_EQ(s.du, pieceDu[k]) << l.line << " " << k;
            EXPECT_EQ(s.v, l.v) << l.line << " " << k;
            EXPECT_EQ(s.colour, l.colour[k]) << l.line << " " << k;
            if (l.colourStep[k]) {
                EXPECT_EQ(s.colourStep, l.colourStep[k]) << l.line << " " << k;
            }
        }
    }
    EXPECT_EQ(Spent(), 32 + 10 * (76 + 3 * 16));
}

// The planner's square-root law on its own: pieces of at least 8 from the near end (the left
// for a negative dWx), a piece halved when two would not fit, no split when the first piece
// would take the whole span.
TEST_F(SwSpanSetupTest, SubspanPlans) {
    const int32_t R80 = 13421772, R320 = 3355443, steep = -2684354;  // W of depths 640, 2560
    const struct {
        int32_t count, dWx, Wfar;
        std::vector<int32_t> pieces;
    } cases[] = {
        {60, steep, R320, {8, 8, 8, 36}},  {60, -steep, R320, {36, 8, 8, 8}}, {20, steep, R320, {8, 6, 6}},
        {11, steep, R320, {5, 6}},         {200, -200000, R80, {80, 60, 60}}, {200, -2000, R80, {}},
    };
    for (const auto& c : cases) {
        int32_t lengths[38] = {};
        int32_t budget = g_zuSw.pixelBudget;
        int32_t n = ZuSwPlanSubspans(c.count, c.dWx, c.Wfar, lengths);
        EXPECT_EQ(std::vector<int32_t>(lengths, lengths + n), c.pieces) << c.count << " " << c.dWx;
        EXPECT_EQ(budget - g_zuSw.pixelBudget, n ? 16 * (n - 1) : 0) << c.count << " " << c.dWx;
    }
}

// A Gouraud triangle whose edges decide on their own: the left one (k 512 to 525) is stepped
// linearly, the right one (k 125 to 525) takes its red from the depth; red runs from 248 at
// the top to 0 at the bottom.
TEST_F(SwSpanSetupTest, GouraudEdgesDecideOnTheirOwn) {
    ASSERT_EQ(ZuSwChannelTable()[31], 62);
    Spy(24);
    ZuGxTransformedVertex* vs[3] = {Vertex(0, 4, 4096), Vertex(0, 36, 4200), Vertex(40, 4, 1000)};
    const uint32_t colours[3] = {0xff, 0, 0xff};
    std::vector<ZuSwWord> r = {kZuSwEnd, ZuSwWord(33u << 25 | 3u << 19)};
    for (int32_t k = 0; k < 3; ++k) r.push_back(colours[k]), r.push_back(Word(vs[k]));
    Run(r);
    ASSERT_EQ(g_handedSpans.size(), 4u);
    const uint32_t red[4] = {63488, 49109, 35647, 24332};
    const int32_t redStep[4] = {0, 12233200, 31981080, 69310477};
    for (size_t k = 0; k < 4; ++k) {
        EXPECT_EQ(g_handedSpans[k].colour & 0xffff, red[k]) << k;
        EXPECT_EQ(g_handedSpans[k].colourStep, redStep[k]) << k;
    }
}

// The steep Gouraud quad: W from R[80] on the left to R[320] on the right over 60 pixels; the
// planner gives pieces of 8, 8, 8 and 36 from the near (left) end, each piece's channels start
// at the depth-correct values of its first pixel, and each extra piece costs 16.
TEST_F(SwSpanSetupTest, SubdividedGouraudSpans) {
    // Red 255 goes through the channel ramp: 62 << 2 = 248 at the left, 0 at the right.
    ASSERT_EQ(ZuSwChannelTable()[31], 62);
    Spy(24);
    ZuGxTransformedVertex* vs[4] = {Vertex(0, 0, 640), Vertex(0, 80, 640), Vertex(480, 80, 2560), Vertex(480, 0, 2560)};
    const uint32_t colours[4] = {0xff, 0xff, 0xff000000, 0xff000000};
    std::vector<ZuSwWord> r = {kZuSwEnd, ZuSwWord(33u << 25 | 4u << 19)};
    for (int32_t k = 0; k < 4; ++k) r.push_back(colours[k]), r.push_back(Word(vs[k]));
    Run(r);
    ASSERT_EQ(g_handedSpans.size(), 40u);
    const struct {
        int32_t count, offset;
        uint32_t red;
        int32_t redStep;
        uint32_t alpha;
        int32_t alphaStep;
    } want[4] = {{8, 0, 63339, -1218180, 150, 1233600},
                 {8, 8, 60960, -1523712, 2560, 1572864},
                 {8, 16, 57984, -1966080, 5632, 2031616},
                 {36, 24, 54144, -6246864, 9600, 6424080}};
    for (size_t k = 0; k < 4; ++k) {
        const HandedSpan& s = g_handedSpans[k];
        EXPECT_EQ(s.count, want[k].count) << k;
        EXPECT_EQ(s.offset, want[k].offset) << k;
        EXPECT_EQ(s.colour & 0xffff, want[k].red) << k;
        EXPECT_EQ(s.colourStep, want[k].redStep) << k;
        EXPECT_EQ(s.green & 0xffff, 0u) << k;
        EXPECT_EQ(s.alpha & 0xffff, want[k].alpha) << k;
        EXPECT_EQ(s.alphaStep, want[k].alphaStep) << k;
    }
    EXPECT_EQ(g_handedSpans[4].offset, 80);
    EXPECT_EQ(Spent(), 32 + 10 * (76 + 3 * 16));

    // Which rows are split: more than 11 pixels, and (min W >> 2) < (|dW| >> 3) ((count + 8) >> 1).
    const struct {
        int32_t width, zLeft, zRight;
        std::vector<int32_t> pieces;
    } rows[] = {{60, 2560, 640, {36, 8, 8, 8}}, {12, 640, 2560, {6, 6}}, {11, 640, 2560, {11}}, {12, 320, 376, {12}}};
    for (const auto& row : rows) {
        g_handedSpans.clear();
        ZuGxTransformedVertex* q[4] = {Vertex(0, 0, row.zLeft), Vertex(0, 80, row.zLeft), Vertex(8 * row.width, 80, row.zRight),
                                       Vertex(8 * row.width, 0, row.zRight)};
        std::vector<ZuSwWord> quad = {kZuSwEnd, ZuSwWord(33u << 25 | 4u << 19)};
        for (int32_t k = 0; k < 4; ++k) quad.push_back(colours[k]), quad.push_back(Word(q[k]));
        Run(quad);
        std::vector<int32_t> pieces;
        for (const HandedSpan& s : g_handedSpans)
            if (s.offset < 80) pieces.push_back(s.count);
        EXPECT_EQ(pieces, row.pieces) << row.width << " " << row.zLeft << " " << row.zRight;
    }
}

}  // namespace
}  // namespace zu::test
