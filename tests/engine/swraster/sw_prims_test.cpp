#include <gtest/gtest.h>

#include "tests/engine/swraster/sw_raster_fixture.h"

namespace zu::test {
namespace {

class SwPrimsTest : public SwRasterTest {
protected:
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
