// Drawing prepared text, seen from the primitive submission: sprites or quads, one draw per
// page, the forced RGB lighting, the viewport clip and the underline.
#include <gtest/gtest.h>

#include <vector>

#include "engine/gx/core/gx_material.h"
#include "engine/gx/core/gx_texture.h"
#include "engine/gx/stream/gx_stream.h"
#include "engine/gx/stream/gx_transform.h"
#include "tests/engine/gx/font/gx_font_fixture.h"

namespace zu::test {
namespace {

// One recorded submission. The positions and texture coordinates are copied, because the context
// only points at the streams and a test reads them after drawing has moved on; the material,
// colour and lighting are likewise those in force at the moment of the draw.
struct Draw {
    int32_t type, count;
    CZuMaterial* material;
    uint32_t emissive;
    int32_t rgbLighting;
    std::vector<CZuSVec2> verts, uvs;
};

// Shared by the draw hook and the tests: the hook is a plain function with no place for a test
// object. The list outlives each test, so SetUp clears it.
std::vector<Draw>& Draws() {
    static std::vector<Draw> draws;
    return draws;
}

void RecordScreen(const CZuSVec2* verts, int32_t count, int32_t shift) {
    ZuGxRecordVertStream(kZuGxScreenSpace, verts, count, shift);
}

// Stands in for the primitive submission and reads everything but the type and the count from the
// context. The index argument is ignored, so tests see vertices in stream order, not in index
// order.
void RecordDraw(int32_t type, const uint16_t*, int32_t count) {
    const CZuGxContext& c = *g_zuGx;
    const auto* v = static_cast<const CZuSVec2*>(c.streams.verts);
    const CZuSVec2* uv = c.streams.uvs[0];
    Draw d{type, count, c.currentMaterial, c.emissive, c.useRgbLighting, {}, {}};
    d.verts.assign(v, v + c.streams.vertCount);
    // A sprite has two texture corners for its one position, a line has none, and other types have
    // one per vertex. Two sprites thus copy 4 coordinates, and those of the second are at 2 and 3.
    int32_t uvCount = type == kZuGxSpriteList ? count * 2 : type == kZuGxLineList ? 0 : count;
    if (uv) d.uvs.assign(uv, uv + uvCount);
    Draws().push_back(d);
}

// Pages of 64 x 64: glyphs before split on page 0, the rest on page 1.
class FontDraw : public FontTest {
protected:
    void SetUp() override {
        FontTest::SetUp();
        StartSoftware();
        g_zuGxDispatch[kZuGxStreamHook0 + 4] = reinterpret_cast<ZuGxHook>(&RecordScreen);
        g_zuGxDispatch[kZuGxDrawPrimsHook] = reinterpret_cast<ZuGxHook>(&RecordDraw);
        ZuGxSetViewport(0, 0, 640, 480);  // no surface here: the screen is empty
        Draws().clear();
        // A page's end is one past its last glyph. The map starts at character 32, so 'N' (78) is
        // glyph 46: page 0 holds glyphs 0 to 45, among them 'A', and page 1 holds the rest, among
        // them 'Z'.
        uint16_t split = font_->GetGlyphIndex('N');
        for (uint16_t end : {split, uint16_t(font_->glyphs.Size())}) {
            auto* t = new CZuTexture();
            t->image.SetSize(PALETTE4_ABGR_1555, 64, 64);
            t->flags |= kTexUploaded;
            t->swFormat = PALETTE4_ABGR_1555;
            auto* m = new CZuMaterial();
            ZuGxFontSetupPageMaterial(m, t, false);
            // Texture coordinates run to 4096 across a page, so 640 is the glyph height: kLine =
            // 10 texels of 64 are 10 * 4096 / 64.
            font_->pages.PushBack({t, m, end, 640});
        }
        for (uint32_t g = 0; g < font_->glyphs.Size(); ++g) {
            ZuGxFontGlyph& r = font_->glyphs[g];
            // Width, left and top in the same units: an advance of 8 texels is 8 * 64 = 512. Each
            // glyph gets its own left edge, so a coordinate in a draw tells which glyph it came
            // from.
            r.a = uint16_t(r.advance * 64), r.b = uint16_t(g * 8), r.c = 128;
        }
    }
    // Lays out and draws text at (20, 30) in a 200 x 100 box.
    ZuGxFontState& DrawText(const char* text, uint32_t colour = 0xffffffff, uint32_t flags = 0) {
        // StateFor resets the whole state, so position, colour and flags have to be set after it.
        ZuGxFontState& s = StateFor(font_.get(), 200, 100);
        s.x = 20, s.y = 30;
        s.colour = colour;
        s.flags = flags;
        ZuGxFontPrepareText(data_.get(), text, -1);
        Draws().clear();
        ZuGxFontDrawPrepared(data_.get(), -1, -1);
        return s;
    }
};

// 'B' is the second sprite, so its corners are uvs[2] and uvs[3]: as glyph 34 it spans 272 to 784
// across and 128 to 768 down.
TEST_F(FontDraw, WhiteUnscaledTextOnOneBitPagesIsSprites) {
    DrawText("AB");
    ASSERT_EQ(Draws().size(), 1u);
    const Draw& d = Draws()[0];
    EXPECT_EQ(d.type, kZuGxSpriteList);
    ASSERT_EQ(d.count, 2);
    EXPECT_EQ(d.material, font_->pages[0].material);
    EXPECT_EQ(d.emissive, 0xffffffffu);
    EXPECT_EQ(d.rgbLighting, 0);
    EXPECT_EQ(d.verts[0].x, 20);
    EXPECT_EQ(d.verts[1].x, 20 + kAdvance);
    EXPECT_EQ(d.verts[1].y, 30);
    uint16_t b = font_->GetGlyphIndex('B');
    EXPECT_EQ(d.uvs[2].x, b * 8);
    EXPECT_EQ(d.uvs[3].x, b * 8 + kAdvance * 64);
    EXPECT_EQ(d.uvs[3].y, 128 + 640);
}

TEST_F(FontDraw, ColouredTextIsQuadsPerPageWithRgbLighting) {
    // Starts at 0 so that both the forced 1 inside the draws and the return to 0 afterwards can be
    // seen.
    g_zuGx->useRgbLighting = 0;
    DrawText("AZ", 0xff0000ff);  // A on page 0, Z on page 1
    ASSERT_EQ(Draws().size(), 2u);
    for (int32_t p = 0; p < 2; ++p) {
        const Draw& d = Draws()[size_t(p)];
        EXPECT_EQ(d.type, kZuGxQuadList);
        EXPECT_EQ(d.count, 4);
        EXPECT_EQ(d.material, font_->pages[uint32_t(p)].material);
        EXPECT_EQ(d.emissive, 0xff0000ffu);
        EXPECT_EQ(d.rgbLighting, 1);
    }
    EXPECT_EQ(g_zuGx->useRgbLighting, 0);  // restored
    const Draw& z = Draws()[1];
    // Corners: top left, bottom left, bottom right, top right.
    EXPECT_EQ(z.verts[0].x, 20 + kAdvance);
    EXPECT_EQ(z.verts[1].y, 30 + kLine);
    EXPECT_EQ(z.verts[2].x, 20 + 2 * kAdvance);
}

TEST_F(FontDraw, ItalicSlantsTheTopEdgeAndScaleSizesTheQuad) {
    ZuGxFontState& s = StateFor(font_.get(), 200, 100);
    s.flags = kZuGxTextItalic;
    // 8192 doubles the size, making the quad 16 wide and 20 high. The slant moves only the top
    // edge, by 10: it runs from 10 to 26 while the bottom runs from 0 to 16.
    s.scaleX = s.scaleY = 8192;
    ZuGxFontPrepareText(data_.get(), "A", -1);
    Draws().clear();
    ZuGxFontDrawPrepared(data_.get(), -1, -1);
    ASSERT_EQ(Draws().size(), 1u);
    const std::vector<CZuSVec2>& q = Draws()[0].verts;
    ASSERT_EQ(q.size(), 4u);
    EXPECT_EQ(q[0].x, kLine);  // half the scaled line height
    EXPECT_EQ(q[1].x, 0);
    EXPECT_EQ(q[1].y, 2 * kLine);
    EXPECT_EQ(q[2].x, 2 * kAdvance);
    EXPECT_EQ(q[3].x, 2 * kAdvance + kLine);
}

TEST_F(FontDraw, PagesNotUploadedAreSkipped) {
    font_->pages[1].texture->flags &= ~kTexUploaded;
    DrawText("AZ");
    ASSERT_EQ(Draws().size(), 1u);
    EXPECT_EQ(Draws()[0].material, font_->pages[0].material);
}

// The second character (28..36) straddles the left edge and is kept, as is the second line
// (40..50) at the bottom edge. The third line starts at 50, past the end at 45, and adds nothing.
TEST_F(FontDraw, ViewportClipSkipsOutsideAndStopsBelow) {
    // Three lines of "AAAA" at y 30, 40, 50; the viewport ends at 45 and starts at x 30.
    ZuGxSetViewport(30, 0, 200, 45);
    ZuGxFontState& s = StateFor(font_.get(), 32, 100);
    s.x = 20, s.y = 30;
    ZuGxFontPrepareText(data_.get(), "AAAA\nAAAA\nAAAA", -1);
    Draws().clear();
    ZuGxFontDrawPrepared(data_.get(), -1, -1);
    ASSERT_EQ(Draws().size(), 1u);
    // Per line, the first character (20..28) lies left of the viewport: 3 + 3.
    EXPECT_EQ(Draws()[0].count, 6);
}

TEST_F(FontDraw, UnderlinePerLineAboveTheDescent) {
    DrawText("AB\nC", 0xffffffff, kZuGxTextUnderline);
    ASSERT_EQ(Draws().size(), 2u);
    const Draw& u = Draws()[1];
    EXPECT_EQ(u.type, kZuGxLineList);
    ASSERT_EQ(u.count, 4);
    // 30 + 10 - 2 - 1 = 37, and 47 for the second line. Each line of text gives two vertices,
    // submitted together after the glyphs.
    int32_t y = 30 + kLine - font_->descent - 1;
    EXPECT_EQ(u.verts[0].x, 20);
    EXPECT_EQ(u.verts[0].y, y);
    EXPECT_EQ(u.verts[1].x, 20 + 2 * kAdvance);
    EXPECT_EQ(u.verts[3].x, 20 + kAdvance);
    EXPECT_EQ(u.verts[3].y, y + kLine);
    EXPECT_EQ(u.emissive, 0xffffffffu);
}

// The prepared text stays in place; only the font in the state is taken away between preparing and
// drawing.
TEST_F(FontDraw, NoFontDrawsNothing) {
    DrawText("AB");
    ZuGxFontGetState().font = nullptr;
    Draws().clear();
    ZuGxFontDrawPrepared(data_.get(), -1, -1);
    EXPECT_TRUE(Draws().empty());
}

}  // namespace
}  // namespace zu::test
