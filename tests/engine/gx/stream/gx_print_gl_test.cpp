// Debug text under GL rasterisation: glyph quads over the font texture with a locked frame
// material, black-backed cells first, and batches that fit the frame's buffers.
#include <gtest/gtest.h>

#include "engine/gx/core/gx_texture.h"
#include "tests/engine/gx/stream/gx_stream_fixture.h"

namespace zu::test {
namespace {

const CZuSVec2* Uvs(const ZuGxBatch* b) { return static_cast<const CZuSVec2*>(b->streams[kZuGxBatchUV0]); }
const CZuColour* Colours(const ZuGxBatch* b) { return static_cast<const CZuColour*>(b->streams[kZuGxBatchColours]); }

TEST_F(GxStreamTest, DebugTextBecomesGlyphQuads) {
    StartHardware();
    CZuMaterial& before = UseMaterial();
    uint32_t mode = C().modeFlags;
    ZuGxPrintString(8, 16, "H`xff0000`ii", false);
    ZuGxPrintDraw();
    auto batches = Batches();
    ASSERT_EQ(batches.size(), 2u);
    // The inverse cell first (in the pen colour), then both glyphs.
    const ZuGxBatch &cells = *batches[0], &glyphs = *batches[1];
    EXPECT_EQ(cells.indexCount, 6);
    EXPECT_EQ(Colours(&cells)[0], (CZuColour{255, 0, 0, 255}));
    EXPECT_EQ(glyphs.indexCount, 12);
    const CZuTexture* font = glyphs.material->textures[0];
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->image.width, 128u);
    EXPECT_EQ(font->image.height, 64u);
    EXPECT_TRUE(font->IsUploaded());
    EXPECT_EQ(glyphs.material->GetAlphaTest(), 5u);
    EXPECT_EQ(glyphs.material->alphaRef, 128);
    EXPECT_EQ(Uvs(&glyphs)[0], (CZuSVec2{8 * 256, 4 * 512}));  // 'H' is 72
    EXPECT_EQ(static_cast<const CZuSVec2*>(glyphs.streams[kZuGxBatchVerts])[6], (CZuSVec2{22, 24}));
    EXPECT_EQ(Colours(&glyphs)[0], (CZuColour{255, 255, 255, 255}));
    EXPECT_EQ(Colours(&glyphs)[4], (CZuColour{0, 0, 0, 255}));
    // Restored afterwards, and the list is empty.
    EXPECT_EQ(C().modeFlags, mode);
    EXPECT_EQ(C().currentMaterial, &before);
    EXPECT_EQ(C().lockedMaterial, nullptr);
    EXPECT_EQ(C().printCount, 0);
}

class GxSmallTextBufferTest : public GxStreamTest {
protected:
    std::string Gx() const override { return "DataCacheSizeHW = 16000\n"; }
};

TEST_F(GxSmallTextBufferTest, TextIsBatchedWithinTheReserve) {
    StartHardware();
    UseMaterial();
    std::string line(100, 'x');
    for (int32_t y = 0; y < 200; y += 8) ZuGxPrintString(0, y, line.c_str(), false);
    ZuGxPrintDraw();
    auto batches = Batches();
    ASSERT_GE(batches.size(), 2u);
    int32_t glyphs = 0;
    for (const ZuGxBatch* b : batches) glyphs += b->indexCount / 6;
    EXPECT_GT(glyphs, 0);
    EXPECT_LT(glyphs, 25 * 100);
    EXPECT_LE(C().frameCursor, C().frameDataSize);
}

}  // namespace
}  // namespace zu::test

namespace zu::test {
namespace {

// The cross-hair is drawn through the drawing calls, so the GL rasteriser shows it as well: its
// rectangles reach a flush of their own.
class GxGlCursorTest : public GxStreamTest, public ::testing::WithParamInterface<const char*> {
protected:
    std::string Gx() const override { return GetParam(); }
    static inline int32_t flushes_ = 0;
};

TEST_P(GxGlCursorTest, TheCrossHairIsDrawnAtTheSwap) {
    StartGl();
    flushes_ = 0;
    ZuGxAddFlushCallback(+[] { ++flushes_; });
    ZuGxSwapBuffers();
    EXPECT_EQ(flushes_, std::string(GetParam()).empty() ? 0 : 1);
}
INSTANTIATE_TEST_SUITE_P(Keys, GxGlCursorTest, ::testing::Values("DrawCursor = 1\nCursorSize = 50\n", ""));

}  // namespace
}  // namespace zu::test
