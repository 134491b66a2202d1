#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

#include "engine/gx/core/gx_context.h"
#include "tests/engine/swraster/sw_raster_fixture.h"

namespace zu::test {
namespace {

class SwPrimsTest : public SwRasterTest {
protected:
    // A kind-36 quad over 0..x1 and 0..y1 (eighths): u' runs from 0 to uSpan across it, v' from 0
    // to vSpan down it, and the right-hand corners lie at depth z + dz.
    std::vector<ZuSwWord> TexturedQuad(int32_t x1, int32_t y1, int32_t uSpan, int32_t vSpan = 0, int32_t z = 4096,
                                       int32_t dz = 0) {
        std::vector<ZuSwWord> r = {kZuSwEnd, ZuSwWord(36u << 25 | 4u << 19), 0xff, reinterpret_cast<ZuSwWord>(&material_)};
        const int32_t corners[4][2] = {{0, 0}, {0, y1}, {x1, y1}, {x1, 0}};
        for (const auto& c : corners) {
            r.push_back(reinterpret_cast<ZuSwWord>(Vertex(c[0], c[1], c[0] ? z + dz : z)));
            r.push_back(ZuSwWord(uint32_t(uint16_t(c[0] ? uSpan : 0)) | uint32_t(uint16_t(c[1] ? vSpan : 0)) << 16));
        }
        return r;
    }
    // A 256 x 256 RGB565 material of eight levels over one buffer; scales of 256 keep u' = u, v' = v.
    void UseMipMaterial() {
        texels_.assign(size_t(256) * 256, 1);
        const void* levels[8];
        for (const void*& l : levels) l = texels_.data();
        material_ = ZuSwMaterial{0x40, 256, 256, texels_.data(), 4, nullptr};
        ZuSwSetMaterialLevels(&material_, 256, 256, 512, levels, 8);
    }
    // A line record of kind 0 (one colour) or 1 (two).
    std::vector<ZuSwWord> Line(ZuGxTransformedVertex* a, ZuGxTransformedVertex* b, uint32_t colour, bool two = false,
                               uint32_t blend = 0) {
        if (two)
            return {kZuSwEnd, ZuSwWord(1u << 25 | blend), colour, reinterpret_cast<ZuSwWord>(a), colour,
                    reinterpret_cast<ZuSwWord>(b)};
        return {kZuSwEnd, ZuSwWord(blend), colour, reinterpret_cast<ZuSwWord>(a), reinterpret_cast<ZuSwWord>(b)};
    }
    // An RGB565 texture of 32 x 8 whose texel is its column.
    void MakeTexture() {
        texels_.assign(size_t(128) * 8, 0);
        for (int32_t y = 0; y < 8; ++y)
            for (int32_t x = 0; x < 32; ++x) texels_[size_t(y) * 128 + size_t(x)] = uint16_t(0x100 * y + x + 1);
        material_ = TestMaterial(texels_.data(), 4);
    }
    std::vector<ZuSwWord> Sprite(ZuGxTransformedVertex* corner, int32_t u, int32_t v, int32_t w, int32_t h,
                                 bool withMaterial = true) {
        uint32_t kind = withMaterial ? 20u : 16u;
        return {kZuSwEnd,
                ZuSwWord(kind << 25),
                reinterpret_cast<ZuSwWord>(withMaterial ? &material_ : nullptr),
                0xff,
                reinterpret_cast<ZuSwWord>(corner),
                ZuSwWord(uint32_t(uint16_t(u)) | uint32_t(uint16_t(v)) << 16),
                ZuSwWord(uint32_t(uint16_t(w)) | uint32_t(uint16_t(h)) << 16)};
    }
    std::vector<uint16_t> texels_;
    ZuSwMaterial material_{};
};

// Depths further apart than an int holds (a stream's own values) choose the perspective
// drawing like any steep quad, with no overflow on the way.
TEST_F(SwPrimsTest, AQuadOfDepthsFurtherApartThanAnIntHoldsDraws) {
    MakeTexture();
    Clear(0);
    std::vector<ZuSwWord> r = {kZuSwEnd, ZuSwWord(36u << 25 | 4u << 19), 0xff, reinterpret_cast<ZuSwWord>(&material_)};
    const int32_t corners[4][3] = {{0, 0, -1580859392}, {0, 80, -1580859392}, {80, 80, 1316219910}, {80, 0, 1316219910}};
    for (const auto& c : corners) {
        r.push_back(reinterpret_cast<ZuSwWord>(Vertex(c[0], c[1], c[2])));
        r.push_back(ZuSwWord(uint32_t(uint16_t(c[0] ? 31 : 0)) | uint32_t(uint16_t(c[1] ? 7 : 0)) << 16));
    }
    Run(r);
    EXPECT_EQ(At(40, 20), 0) << "nothing beyond the quad";
}

TEST_F(SwPrimsTest, HorizontalLineWritesElevenPixels) {
    Clear(0);
    auto r = Line(Vertex(0, 0), Vertex(80, 0), 0xffffff);
    Run(r);
    for (int32_t x = 0; x < 13; ++x) EXPECT_EQ(At(x, 0) != 0, x <= 10) << x;
    EXPECT_EQ(At(0, 1), 0);
}

TEST_F(SwPrimsTest, HorizontalLinesStopAtTheSurfaceOrTheClipRectangle) {
    Clear(0);
    auto r = Line(Vertex(400, 16), Vertex(800, 16), 0xffffff);
    Run(r);
    EXPECT_NE(At(63, 2), 0);
    EXPECT_EQ(Pixels()[2 * Pitch() + 64], 0);
    g_zuSw.target.clip[2] = 40;
    ZuSwDrawLineClipped(0, 24, 800, 24, 0xffffff, 0);
    EXPECT_NE(At(39, 3), 0);
    EXPECT_EQ(At(40, 3), 0);
}

TEST_F(SwPrimsTest, HalfTransparentBlackOverWhiteIsHalfGrey) {
    Clear(0xFFFF);
    auto r = Line(Vertex(0, 0), Vertex(80, 0), 0, false, 0x20);
    Run(r);
    EXPECT_EQ(At(3, 0), 0x7BEF);
}

TEST_F(SwPrimsTest, ScreenSpaceTwoColourLineIsLimitedButNotClipped) {
    Clear(0);
    g_zuSw.target.clip[3] = 10;
    ZuGxTransformedVertex* a = Vertex(40, 8);
    ZuGxTransformedVertex* b = Vertex(40, 300);
    b->flags |= 0x10;  // below the clip rectangle
    auto r = Line(a, b, 0xffffff, true);
    Run(r);
    EXPECT_NE(At(5, 9), 0);
    EXPECT_EQ(At(5, 10), 0);
}

TEST_F(SwPrimsTest, DiagonalLineGoesFromEndToEnd) {
    Clear(0);
    ZuSwDrawLine(3, 3, 3 + 8 * 20, 3 + 8 * 10, 0xffffff, 0);
    EXPECT_NE(At(0, 0), 0);
    EXPECT_NE(At(20, 10), 0);
    EXPECT_NE(At(10, 5), 0);
    int32_t drawn = 0;
    for (int32_t y = 0; y < 12; ++y)
        for (int32_t x = 0; x < 22; ++x) drawn += At(x, y) != 0;
    EXPECT_EQ(drawn, 21);  // one pixel per column
    ZuSwDrawLine(-800, -80, 8000, 4000, 0xffffff, 0);  // far outside: nothing written off the surface
}

TEST_F(SwPrimsTest, SpritesReadTheirTexelsInEitherDirection) {
    MakeTexture();
    Clear(0);
    auto forward = Sprite(Vertex(0, 0), 10, 0, 8, 1);
    Run(forward);
    for (int32_t i = 0; i < 8; ++i) EXPECT_EQ(At(i, 0), 10 + i + 1) << i;
    EXPECT_EQ(At(8, 0), 0);
    auto mirrored = Sprite(Vertex(0, 8), 10, 0, -8, 1);
    Run(mirrored);
    for (int32_t i = 0; i < 8; ++i) EXPECT_EQ(At(i, 1), 9 - i + 1) << i;
    auto flipped = Sprite(Vertex(0, 16), 0, 3, 2, -2);
    Run(flipped);
    EXPECT_EQ(At(0, 2), 0x201);
    EXPECT_EQ(At(0, 3), 0x101);
}

TEST_F(SwPrimsTest, SpriteOverhangingTheClipRectangleStartsFurtherAlong) {
    MakeTexture();
    Clear(0);
    g_zuSw.target.clip[0] = 3;
    auto r = Sprite(Vertex(0, 0), 4, 0, 8, 1);
    Run(r);
    EXPECT_EQ(At(2, 0), 0);
    EXPECT_EQ(At(3, 0), 4 + 3 + 1);
    EXPECT_EQ(At(7, 0), 4 + 7 + 1);
}

TEST_F(SwPrimsTest, SpriteWithoutAMaterialDrawsNothing) {
    MakeTexture();
    Clear(0);
    auto r = Sprite(Vertex(0, 0), 0, 0, 8, 1, false);
    Run(r);
    for (int32_t x = 0; x < 10; ++x) EXPECT_EQ(At(x, 0), 0);
}

TEST_F(SwPrimsTest, AffineTexturedQuadMapsTexelToPixel) {
    MakeTexture();
    Clear(0);
    // 32 x 8 pixels over the whole 32 x 8 texture, at full intensity.
    std::vector<ZuSwWord> r = {kZuSwEnd, ZuSwWord(36u << 25 | 4u << 19), 0xff, reinterpret_cast<ZuSwWord>(&material_)};
    const int32_t corners[4][4] = {{0, 0, 0, 0}, {0, 64, 0, 4096}, {256, 64, 4096, 4096}, {256, 0, 4096, 0}};
    for (const auto& c : corners) {
        r.push_back(reinterpret_cast<ZuSwWord>(Vertex(c[0], c[1])));
        r.push_back(ZuSwWord(uint32_t(c[2]) | uint32_t(c[3]) << 16));
    }
    Run(r);
    for (int32_t y = 0; y < 8; ++y)
        for (int32_t x = 0; x < 32; ++x) ASSERT_EQ(At(x, y), 0x100 * y + x + 1) << x << ", " << y;
    EXPECT_EQ(At(32, 0), 0);
}

TEST_F(SwPrimsTest, AffineMipLevelFollowsTexelsPerPixel) {
    // An 8 x 8 pixel quad spanning U in u' gives the ratio m = (U << 19) / 64, so each level
    // starts where U doubles from 160.
    UseMipMaterial();
    ASSERT_EQ(material_.maxLevel, 7);
    struct Case {
        int32_t uSpan, maxLevel, level;
    };
    const Case cases[] = {{159, 7, 0},   {160, 7, 1},   {319, 7, 1},    {320, 7, 2},    {639, 7, 2},
                          {640, 7, 3},   {1279, 7, 3},  {1280, 7, 4},   {2560, 7, 5},   {5120, 7, 6},
                          {10240, 7, 7}, {20480, 7, 7}, {1280, 3, 3},   {20480, 0, 0}};
    for (const Case& c : cases) {
        material_.maxLevel = uint8_t(c.maxLevel);
        g_zuSwState.mipLevel = -1;
        auto r = TexturedQuad(64, 64, c.uSpan);
        Run(r);
        EXPECT_EQ(g_zuSwState.mipLevel, c.level) << c.uSpan << " over 8 pixels, at most level " << c.maxLevel;
    }
    // No screen area: the coarsest level allowed.
    material_.maxLevel = 5;
    std::vector<ZuSwWord> line = {kZuSwEnd, ZuSwWord(36u << 25 | 3u << 19), 0xff, reinterpret_cast<ZuSwWord>(&material_)};
    for (int32_t y : {0, 64, 32}) line.push_back(reinterpret_cast<ZuSwWord>(Vertex(8, y))), line.push_back(ZuSwWord(y * 4));
    g_zuSwState.mipLevel = -1;
    Run(line);
    EXPECT_EQ(g_zuSwState.mipLevel, 5);
}

TEST_F(SwPrimsTest, DepthSpreadChoosesBetweenAffineAndPerspectiveTexturing) {
    // An 8 x 8 pixel quad whose v' runs 1280 down it: drawn affine, its level comes from the
    // whole polygon (4); drawn perspective-correct, each span takes the level of its own steps,
    // 0 along rows of constant v'. Spread (64 + 64 + 8) >> 4 = 8, so at depth 1024 the quad is
    // affine while its depth range dz keeps 2 x 1024 >= 8 x dz.
    UseMipMaterial();
    struct Case {
        int32_t dz, level;
    };
    for (const Case& c : {Case{0, 4}, Case{256, 4}, Case{257, 0}, Case{1024, 0}}) {
        g_zuSwState.mipLevel = -1;
        auto r = TexturedQuad(64, 64, 0, 1280, 1024, c.dz);
        Run(r);
        EXPECT_EQ(g_zuSwState.mipLevel, c.level) << c.dz;
    }
}

int32_t g_blits = 0;
void Blit(const ZuSwSpan*) { ++g_blits; }

TEST_F(SwPrimsTest, SmallUnmirroredPalettisedSpritesInsideTheirTextureTakeTheRowBlit) {
    std::vector<uint8_t> texels(size_t(256) * 8, 0x21);
    std::vector<uint16_t> colours(16 * 33, 0x1234);
    ZuGxPaletteSource source{colours.data(), nullptr};
    ZuGxPaletteEntry entry = TestPaletteEntry(5, colours.data(), &source);
    material_ = TestMaterial(texels.data(), 1, 0x40, &entry);
    g_zuSwSpanTable[192] = &Blit;
    struct Case {
        int32_t u, width;
        bool blit;
    };
    for (const Case& c : {Case{0, 16, true}, Case{16, 16, true}, Case{0, 17, false}, Case{20, -16, false},
                          Case{20, 16, false}}) {
        g_blits = 0;
        auto r = Sprite(Vertex(0, 0), c.u, 0, c.width, 1);
        Run(r);
        EXPECT_EQ(g_blits > 0, c.blit) << c.u << " " << c.width;
    }
    entry.transparentWord = 0;  // colour 0 is see-through: the general drawer keys it
    g_blits = 0;
    auto r = Sprite(Vertex(0, 0), 0, 0, 16, 1);
    Run(r);
    EXPECT_EQ(g_blits, 0);
}

// Diagonal lines walked by the rule: ends moved by -3 (and -8 on a mirrored axis), the minor
// axis at acc = ((b0 << 16) + 0x3FFFF + pre-step) >> 3 stepped by the truncated 16.16 slope, a
// first column short of its sample point on the first end's row, the last column on the last
// end's row when its sample point is not short of the end, y-major when |dy| >= |dx|; clipped
// lines cut to (left x 8 - 3, top x 8 - 3) - ((right - 1) x 8 + 4, (bottom - 1) x 8 + 4).
TEST_F(SwPrimsTest, DiagonalLinesPixelByPixel) {
    using Pixels = std::vector<std::pair<int32_t, int32_t>>;
    const struct {
        int32_t x0, y0, x1, y1, orientation;
        bool clipped;
        Pixels want;
    } lines[] = {
        {95, 83, 119, 47, 0, false, {{14, 5}, {14, 6}, {14, 7}, {13, 8}, {12, 9}, {11, 10}}},
        {217, 25, 168, 74, 0, false, {{26, 3}, {25, 4}, {24, 5}, {23, 6}, {22, 7}, {21, 8}, {21, 9}}},
        {143, 227, 78, 272, 0, false, {{9, 34}, {10, 33}, {11, 33}, {12, 32}, {13, 31}, {14, 30}, {15, 30}, {16, 29}, {17, 28}}},
        {6, 2, 100, 35, 0, false,
         {{0, 0}, {1, 0}, {2, 0}, {3, 1}, {4, 1}, {5, 1}, {6, 2}, {7, 2}, {8, 3}, {9, 3}, {10, 3}, {11, 4}, {12, 4}}},
        {6, 2, 100, 35, 1, false,
         {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 1}, {5, 2}, {6, 2}, {7, 3}, {8, 3}, {9, 3}, {10, 4}, {11, 4}}},
        {6, 2, 100, 35, 3, false, {{3, 0}, {4, 0}, {5, 0}, {6, 1}, {7, 1}, {8, 2}, {9, 2}, {10, 2}, {11, 3}, {12, 3}}},
        {158, 5, 172, 53, 0, true, {{19, 1}}},
        {-39, 55, 175, -29, 0, true, {{3, 3}, {4, 3}, {5, 3}, {6, 2}, {7, 2}, {8, 1}, {9, 1}, {10, 1}}},
    };
    const int16_t rotation = g_zuGx->rotation;
    for (const auto& l : lines) {
        Clear(0);
        g_zuGx->rotation = int16_t(l.orientation);
        int32_t* c = g_zuSw.target.clip;
        if (l.clipped) c[0] = 3, c[1] = 1, c[2] = 20, c[3] = 9;
        (l.clipped ? &ZuSwDrawLineClipped : &ZuSwDrawLine)(l.x0, l.y0, l.x1, l.y1, 0xffffff, 0);
        c[0] = c[1] = 0, c[2] = g_zuSw.target.width, c[3] = g_zuSw.target.height;
        Pixels drawn;
        for (int32_t x = 0; x < g_zuSw.target.width; ++x)
            for (int32_t y = 0; y < g_zuSw.target.height; ++y)
                if (At(x, y)) drawn.push_back({x, y});
        Pixels want = l.want;
        std::sort(want.begin(), want.end());
        EXPECT_EQ(drawn, want) << l.x0 << " " << l.y0 << " " << l.x1 << " " << l.y1 << " orientation " << l.orientation;
    }
    g_zuGx->rotation = rotation;
}

// The line colour through the channel ramp (ramp 10 doubles a 5-bit value), and any of the
// header's bits 5 to 7 asking for the half-transparent write.
TEST_F(SwPrimsTest, LineColourAndHalfTransparency) {
    ASSERT_EQ(ZuSwChannelTable()[8], 16);
    const uint16_t colour = 8 << 11 | 32 << 5 | 24;  // red 0x40, green 0x80, blue 0xC0
    for (uint32_t blend : {0u, 0x20u, 0x40u, 0x80u}) {
        Clear(0x0842);
        auto r = Line(Vertex(0, 0), Vertex(80, 0), 0xC08040, false, blend);
        Run(r);
        EXPECT_EQ(At(3, 0), blend ? uint16_t(((colour >> 1) & 0x7BEF) + ((0x0842 >> 1) & 0x7BEF)) : colour) << blend;
    }
}

// A screen-space line whose end claims to lie right of the clip rectangle: the one-colour kind
// cuts it there, the two-colour kind is only limited by the rectangle.
TEST_F(SwPrimsTest, OnlyTheOneColourKindClipsScreenSpaceLines) {
    for (bool two : {false, true}) {
        Clear(0);
        ZuGxTransformedVertex *a = Vertex(80, 16), *b = Vertex(400, 16);
        b->flags |= 0x04;
        auto r = Line(a, b, 0xffffff, two);
        Run(r);
        EXPECT_NE(At(50, 2), 0) << two;
        EXPECT_EQ(At(51, 2) != 0, !two) << two;
        EXPECT_EQ(At(63, 2) != 0, !two) << two;
    }
}

std::vector<ZuSwSpan> g_spriteRows;
void SpriteRow(const ZuSwSpan* s) { g_spriteRows.push_back(*s); }

// What a sprite hands the drawer row by row: u from (u << 20) + 0x70000 (minus when mirrored)
// with a step of one texel, v from (v << 20) +- 0x70000 shifted by the row shift and moved one
// row at a time, no v step, the light value, the material's half of the table; width charged a row.
TEST_F(SwPrimsTest, SpriteRowsAsTheDrawersSeeThem) {
    MakeTexture();
    material_.flags = 0;  // no 0x40: the upper half; no key
    const struct {
        int32_t width, height;
        uint32_t u0, v0;
        int32_t du;
        uint32_t dv;
    } cases[] = {{8, 2, (10u << 20) + 0x70000, (3u << 20) + 0x70000, 1 << 20, 1u << 20},
                 {-8, -2, (10u << 20) - 0x70000, (3u << 20) - 0x70000, -(1 << 20), uint32_t(-(1 << 20))}};
    for (const auto& c : cases) {
        g_zuSwSpanTable[0x104] = &SpriteRow;
        g_spriteRows.clear();
        int32_t budget = g_zuSw.pixelBudget = g_zuSw.pixelBudgetReload = 1 << 20;
        auto r = Sprite(Vertex(16, 8), 10, 3, c.width, c.height);
        Run(r);
        EXPECT_EQ(g_zuSwState.mode, 0x104);
        EXPECT_EQ(g_zuSwState.keyOff, 1);
        ASSERT_EQ(g_spriteRows.size(), 2u);
        for (uint32_t row = 0; row < 2; ++row) {
            const ZuSwSpan& s = g_spriteRows[row];
            EXPECT_EQ(s.count, 8);
            EXPECT_EQ(s.dest, Pixels() + (1 + row) * uint32_t(Pitch()) + 2);
            EXPECT_EQ(s.u, c.u0);
            EXPECT_EQ(s.du, c.du);
            EXPECT_EQ(s.v, (c.v0 + row * c.dv) << material_.rowShift);
            EXPECT_EQ(s.dv, 0);
            EXPECT_EQ(s.colour, 0xffu << 20);
        }
        EXPECT_EQ(budget - g_zuSw.pixelBudget, 16);
    }
    ZuSwInstallSpanTable(g_zuSw.dither4, true);
}

// Malformed sprite headers: format bits of their own would pair an RGB565 texture with the
// 32-bit drawer, which reads past its texels; the sprites' blend block 6 would hand the row
// blit texels without their palette. The material's format is taken and the block refused.
TEST_F(SwPrimsTest, SpriteHeaderFormatAndBlockBitsDrawNoForeignTexels) {
    MakeTexture();
    for (uint32_t slot : {4u, 7u, 196u, 228u}) g_zuSwSpanTable[slot] = &SpriteRow;
    const struct {
        uint32_t bits;
        size_t rows;
    } cases[] = {{3, 2}, {0xc0, 0}, {0xe0, 0}};
    for (const auto& c : cases) {
        g_spriteRows.clear();
        auto r = Sprite(Vertex(16, 8), 0, 0, 4, 2);
        r[1] |= c.bits;
        Run(r);
        EXPECT_EQ(g_spriteRows.size(), c.rows) << c.bits;
        if (c.rows) {
            EXPECT_EQ(g_zuSwState.mode, 4) << c.bits;
        }
    }
    ZuSwInstallSpanTable(g_zuSw.dither4, true);
}

// Palettised sprites: the shaded palette for the 1555 formats, the source colours for the 4444
// palette; a pre-lit palettised material has light 0.
TEST_F(SwPrimsTest, PalettisedSpritesTakeTheIntensityPalette) {
    std::vector<uint8_t> texels(size_t(256) * 8, 0x21);
    std::vector<uint16_t> shaded(16 * 33, 0x1234), colours(16, 0x4321);
    ZuGxPaletteSource source{colours.data(), nullptr};
    ZuGxPaletteEntry entry = TestPaletteEntry(0, shaded.data(), &source);
    for (uint32_t format : {1u, 5u}) {
        for (uint8_t preLit : {0, 1}) {
            material_ = TestMaterial(texels.data(), format, 0x40, &entry);
            material_.preLit = preLit;
            g_zuSwSpanTable[format] = &SpriteRow;
            g_spriteRows.clear();
            auto r = Sprite(Vertex(0, 0), 0, 0, 4, 1);
            Run(r);
            ASSERT_EQ(g_spriteRows.size(), 1u);
            EXPECT_EQ(g_spriteRows[0].palette, format == 1 ? shaded.data() : colours.data()) << format;
            EXPECT_EQ(g_spriteRows[0].colour, preLit ? 0 : 0xffu << 20) << format << " " << int(preLit);
        }
    }
    ZuSwInstallSpanTable(g_zuSw.dither4, true);
}

TEST_F(SwPrimsTest, ClipCommandSetsTheRectangle) {
    ZuSwWord r[3] = {kZuSwEnd, ZuSwWord(48u << 25 | 5u | 7u << 12), ZuSwWord(20u | 30u << 16)};
    g_zuSwHandlers[48](r + 1);
    EXPECT_EQ(g_zuSw.target.clip[0], 5);
    EXPECT_EQ(g_zuSw.target.clip[1], 7);
    EXPECT_EQ(g_zuSw.target.clip[2], 25);
    EXPECT_EQ(g_zuSw.target.clip[3], 37);
}

}  // namespace
}  // namespace zu::test
