// A TrueType paragraph drawn through the glyph cache and the GL back end on Mesa under Xvfb,
// read back and compared with FreeType's own glyphs placed where the layout put them.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/gx/core/gx_context.h"
#include "engine/gx/core/gx_font_lib.h"
#include "engine/gx/font/gx_font.h"
#include "engine/gx/font/gx_font_cache.h"
#include "engine/gx/font/gx_font_text.h"
#include "engine/gx/font/gx_font_tt.h"
#include "tests/engine/gx/font/gx_font_freetype.h"
#include "tests/engine/gx/core/gx_x11_fixture.h"

namespace zu::test {
namespace {

// Draws one wrapped paragraph into the window, builds the expected frame in memory from FreeType's
// cells, and compares the two pixel by pixel. Start brings up the GL layer, the geometry
// components, the graphics core and the font system in that order, and TearDown releases the text
// objects before it takes those systems down. Start can return early on a skip or a fatal failure,
// so the test has to check for both before it touches the screen or a font.
class FontX11 : public GlLayerX11 {
protected:
    void Start() {
        StartLayer("SysGlesVersion = 2\n[GX]\n");
        if (IsSkipped() || HasFatalFailure()) return;
        ProvideGeometryComponents();
        ZuGxInit();
        ASSERT_TRUE(g_zuGx->modeFlags & kZuGxModeHwRaster) << "hardware rasterisation on Mesa";
        ZuGxFontInit();
    }
    void TearDown() override {
        // data_ is null when the test was skipped or stopped early. The three objects go in
        // reverse order of creation, while the font system is still up.
        if (data_) data_->Free();
        data_.reset();
        font_.reset();
        tt_.reset();
        while (ZuGxFontInitCount() > 0) ZuGxFontTerminate();
        while (ZuGxInitCount() > 0) ZuGxTerminate();
        GlLayerX11::TearDown();
    }
    std::unique_ptr<CZuGxFontTTFont> tt_;
    std::unique_ptr<CZuGxFont> font_;
    std::unique_ptr<CZuGxFontPreparedData> data_;
};

TEST_F(FontX11, ParagraphMatchesFreeTypeGlyphs) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "leak tracer crash under ASan";
#endif
    Start();
    if (IsSkipped() || HasFatalFailure()) return;
    constexpr int32_t kPoints = 6;
    tt_ = std::make_unique<CZuGxFontTTFont>();
    tt_->SetPath(kDejaVu);
    font_ = std::make_unique<CZuGxFont>();
    // The font gets a bare pointer and tt_ stays the owner, so tt_ has to outlive font_.
    font_->ttFont = tt_.get();
    font_->pointSize = kPoints;
    font_->InitTrueType();
    ASSERT_NE(font_->face, nullptr);
    data_ = std::make_unique<CZuGxFontPreparedData>();

    ZuGxFontResetState();
    ZuGxFontState& s = ZuGxFontGetState();
    s.font = font_.get();
    // The width of 190 is too narrow for the whole sentence, which forces the line break asserted
    // below. The origin 4,2 is added again when the expected pixels are placed.
    s.x = 4, s.y = 2, s.width = 190, s.height = 96;
    ZuGxFontPrepareText(data_.get(), "Pack my box with five dozen liquor jugs. The quick brown fox jumps.", -1);
    ASSERT_GE(data_->GetNumLines(), 2);

    ZuGxSetColClear(0, 0, 0, 255);
    ZuGxClear(kZuGxClearAll);
    ZuGxFontDrawPrepared(data_.get(), -1, -1);
    ZuGxFlush();

    // White text with the alpha of each 4-bit texel; the page material's alpha test drops
    // texels under 64.
    const int32_t W = g_zuGx->screenWidth, H = g_zuGx->screenHeight;
    // One grey level per screen pixel, top row first. 0 is the black background, so stray drawing
    // outside the glyphs is compared too.
    std::vector<int32_t> expected(size_t(W * H), 0);
    FreeTypeFace face(kDejaVu, kPoints);
    ASSERT_TRUE(face.Ok());
    int32_t cw = font_->glyphCache->cellWidth, lh = font_->lineHeight;
    const char* text = "Pack my box with five dozen liquor jugs. The quick brown fox jumps.";
    // chars[i] is paired with text[i], which relies on the layout keeping one entry per byte,
    // spaces included.
    for (uint32_t i = 0; i < data_->chars.Size(); ++i) {
        const ZuGxFontChar& ch = data_->chars[i];
        if (text[i] == ' ') continue;
        std::vector<uint8_t> cell = face.Cell(uint8_t(text[i]), cw, lh);
        ASSERT_FALSE(cell.empty());
        for (int32_t y = 0; y < lh; ++y)
            for (int32_t x = 0; x < ch.advance && x < cw; ++x) {
                int32_t sx = s.x + ch.x + x, sy = s.y + ch.y + y;
                uint8_t v = cell[size_t(y * cw + x)];
                // Multiplying by 17 spreads 0..15 over 0..255. A texel of 3 gives 51 and is
                // dropped, while 4 gives 68 and is kept.
                if (sx < W && sy < H && v * 17 >= 64) expected[size_t(sy * W + sx)] = v * 17;
            }
    }
    std::vector<Rgba> pixels(size_t(W * H));
    ZuGLReadPixels(0, 0, W, H, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    int32_t lit = 0, wrong = 0;
    for (int32_t y = 0; y < H; ++y)
        for (int32_t x = 0; x < W; ++x) {
            // GL returns the bottom row first, so screen row 0 is read from row H - 1.
            const Rgba& p = pixels[size_t((H - 1 - y) * W + x)];
            int32_t want = expected[size_t(y * W + x)];
            // Counts the pixels that ought to be lit, so that an empty expectation cannot pass as
            // a match.
            lit += want != 0;
            if (std::abs(p.r - want) > 3 || std::abs(p.g - want) > 3 || std::abs(p.b - want) > 3) {
                // The first five mismatches are reported one by one, while wrong goes on counting
                // the rest.
                if (wrong++ < 5) ADD_FAILURE() << "pixel " << x << "," << y << " is " << int(p.r) << " not " << want;
            }
        }
    // Setting the variable writes a PPM of double height, with the drawn frame above and the
    // expected one below.
    if (const char* dump = std::getenv("K7Q_FONT_DUMP")) {
        ::FILE* f = std::fopen(dump, "wb");
        std::fprintf(f, "P6 %d %d 255\n", W, H * 2);
        for (int32_t y = 0; y < H; ++y)
            for (int32_t x = 0; x < W; ++x) std::fwrite(&pixels[size_t((H - 1 - y) * W + x)], 1, 3, f);
        for (int32_t y = 0; y < H; ++y)
            for (int32_t x = 0; x < W; ++x) {
                uint8_t v = uint8_t(expected[size_t(y * W + x)]), rgb[3] = {v, v, v};
                std::fwrite(rgb, 1, 3, f);
            }
        std::fclose(f);
    }
    EXPECT_GT(lit, 300);
    EXPECT_EQ(wrong, 0);
}

}  // namespace
}  // namespace zu::test
