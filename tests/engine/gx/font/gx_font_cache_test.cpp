/*
 * Checks the glyph cache, from the size of its texture to the uploads it costs. A character goes
 * through GetGlyphIndex to a glyph record, LookupGlyph gives that glyph a cell, and the texels are
 * compared only after UpdateFrame has rendered what was asked for. The software fixture holds
 * those texels against FreeType's own, while the hardware one counts texture uploads on a recorded
 * GL. The last tests draw bits of a glyph store straight into a small buffer and pass font file
 * resources through a stream.
 */
#include <gtest/gtest.h>

#include "engine/core/image/image.h"
#include "engine/core/memory/mem_bucket.h"
#include "engine/gx/core/gx_texture.h"
#include "engine/gx/core/gx_context.h"
#include "engine/gx/font/gx_font_cache.h"
#include "engine/gx/font/gx_font_tt.h"
#include "tests/engine/gx/font/gx_font_fixture.h"
#include "tests/engine/gx/font/gx_font_freetype.h"

namespace zu::test {
namespace {

struct SizeCase {
    int32_t capacity, cell, line, max;
    ZuGxFontCacheSize size;
};

TEST(FontCacheSize, Table) {
    // With a 256 limit, 256 / 16 gives 16 cells per row and 256 / 20 gives 12 rows, so 192 cells.
    // Two cells need only a 64 x 32 texture: 64 / 16 = 4 cells in its single row. A capacity of -2
    // also ends at the largest texture.
    const SizeCase cases[] = {
        {192, 16, 20, 256, {256, 256, 16, 192}},
        {-2, 16, 20, 256, {256, 256, 16, 192}},
        {2, 16, 20, 256, {64, 32, 4, 4}},
        {1000, 16, 20, 256, {256, 256, 16, 192}},  // too many: the largest texture
    };
    for (const SizeCase& c : cases) {
        // The function takes the line height before the cell width, the reverse of the table's
        // order.
        ZuGxFontCacheSize s = ZuGxFontCacheTextureSize(c.capacity, c.line, c.cell, c.max);
        EXPECT_EQ(s.width, c.size.width) << c.capacity;
        EXPECT_EQ(s.height, c.size.height) << c.capacity;
        EXPECT_EQ(s.cellsPerRow, c.size.cellsPerRow) << c.capacity;
        EXPECT_EQ(s.capacity, c.size.capacity) << c.capacity;
    }
}

class FontTrueType : public GxTest {
protected:
    // Virtual so that the GL fixture can choose the hardware rasteriser; SetUp calls it before the
    // font library is initialised.
    virtual void Start() { StartSoftware(); }
    void SetUp() override {
        GxTest::SetUp();
        Start();
        ZuGxFontInit();
        tt_ = std::make_unique<CZuGxFontTTFont>();
        // Only the path is set here. The face is opened by InitTrueType, so a test can still
        // change the path or the cell count first.
        tt_->SetPath(kDejaVu);
        font_ = std::make_unique<CZuGxFont>();
        font_->ttFont = tt_.get();
        font_->pointSize = 8;
    }
    void TearDown() override {
        // The font holds a plain pointer to the font file object, so it goes first, and both go
        // before the font library and the graphics fixture shut down.
        font_.reset();
        tt_.reset();
        ZuGxFontTerminate();
        GxTest::TearDown();
    }
    std::unique_ptr<CZuGxFontTTFont> tt_;
    std::unique_ptr<CZuGxFont> font_;
};

TEST_F(FontTrueType, FaceSetUpGivesMapCacheAndSpace) {
    font_->InitTrueType();
    ASSERT_NE(font_->face, nullptr);
    ASSERT_NE(font_->glyphCache, nullptr);
    EXPECT_EQ(font_->GetNumMaterials(), 1);
    EXPECT_EQ(font_->GetMaterial(0), font_->glyphCache->material);
    EXPECT_EQ(font_->fontFlags, kZuGxFontUtf8);
    EXPECT_EQ(font_->defaultGlyph, 0);
    EXPECT_EQ(font_->blankGlyph, 0);
    EXPECT_EQ(font_->glyphCache->format, PALETTE4_ABGR_4444);
    // The software rasteriser reads the page's image: it lives in the image bucket.
    ASSERT_NE(ZuImageGetMemBucket(), nullptr);
    EXPECT_TRUE(ZuImageGetMemBucket()->Contains(font_->cacheTexture->image.texels));
    uint16_t a = font_->GetGlyphIndex('A');
    EXPECT_EQ(a, 2);  // after the space and the new line
    EXPECT_EQ(font_->GetGlyphIndex('A'), a);
    EXPECT_GT(font_->glyphs[a].advance, 0);
    // A character the face lacks still loads (as the face's own missing-glyph shape), once.
    EXPECT_EQ(font_->GetGlyphIndex(0x10FFFD), font_->GetGlyphIndex(0x10FFFD));
}

TEST_F(FontTrueType, MissingFaceLeavesEveryCharacterDefault) {
    tt_->SetPath("/nonexistent/font.ttf");
    font_->InitTrueType();
    EXPECT_EQ(font_->face, nullptr);
    EXPECT_EQ(font_->GetGlyphIndex('A'), font_->defaultGlyph);
}

TEST_F(FontTrueType, GlyphsRenderOnceAndSlotsAreReused) {
    // This is a request made before InitTrueType; the capacity that comes out follows from the
    // texture size and may be larger, so the test works from the cache's own figure.
    font_->cacheCells = 4;
    font_->InitTrueType();
    CZuGxFontGlyphCache* cache = font_->glyphCache;
    ASSERT_EQ(cache->capacity, int32_t(cache->slots.Size()));
    int32_t usable = cache->capacity - 1;  // TrueType caches leave slot 0 alone
    ASSERT_GE(usable, 3);
    std::vector<uint16_t> g;
    // One glyph more than the usable cells. With 3 usable cells these are A, B, C and D, and D is
    // the one that finds no room.
    for (int32_t i = 0; i <= usable; ++i) g.push_back(font_->GetGlyphIndex(uint32_t('A' + i)));
    ZuGxFontGlyphRect first = cache->LookupGlyph(g[0]);
    for (int32_t i = 0; i < usable; ++i) cache->LookupGlyph(g[uint32_t(i)]);
    EXPECT_EQ(cache->LookupGlyph(g[uint32_t(usable)]).width, 0);  // full until the next flush
    cache->UpdateFrame();
    EXPECT_EQ(cache->renders, usable);  // A asked twice, rendered once
    EXPECT_GT(first.width, 0);
    EXPECT_EQ(first.advance, font_->glyphs[g[0]].advance);
    // The last one unused for a flush: the extra glyph takes its cell.
    uint16_t idle = font_->glyphs[g[uint32_t(usable - 1)]].a;
    for (int32_t i = 0; i + 1 < usable; ++i) cache->LookupGlyph(g[uint32_t(i)]);
    cache->UpdateFrame();
    cache->LookupGlyph(g[uint32_t(usable)]);
    cache->UpdateFrame();
    // Just one more render: the glyphs that were asked for again kept their cells and were not
    // drawn anew.
    EXPECT_EQ(cache->renders, usable + 1);
    EXPECT_EQ(font_->glyphs[g[uint32_t(usable)]].a, idle);
    EXPECT_EQ(cache->slots[idle].glyph, g[uint32_t(usable)]);
}

TEST_F(FontTrueType, CachedGlyphsAreFreeTypeBitmapsInFourBits) {
    font_->InitTrueType();
    CZuGxFontGlyphCache* cache = font_->glyphCache;
    const char* text = "Ag";
    for (const char* p = text; *p; ++p) cache->LookupGlyph(font_->GetGlyphIndex(uint8_t(*p)));
    cache->UpdateFrame();

    // An independent rendering of the same file at the fixture's point size of 8 serves as the
    // reference.
    FreeTypeFace face(kDejaVu, 8);
    ASSERT_TRUE(face.Ok());
    const auto* texels = static_cast<const uint8_t*>(cache->texture->image.texels);
    ASSERT_NE(texels, nullptr);
    // Two four-bit texels share a byte, so a row takes half as many bytes as the texture is wide.
    int32_t pitch = cache->width / 2, cw = cache->cellWidth, lh = font_->lineHeight;
    for (const char* p = text; *p; ++p) {
        uint16_t g = font_->GetGlyphIndex(uint8_t(*p));
        uint32_t slot = font_->glyphs[g].a;
        // Slots run left to right, then down. With 16 cells per row, slot 17 is in column 1 of row
        // 1.
        int32_t cx = int32_t(slot % uint32_t(cache->cellsPerRow)) * cw;
        int32_t cy = int32_t(slot / uint32_t(cache->cellsPerRow)) * lh;
        std::vector<uint8_t> expected = face.Cell(uint8_t(*p), cw, lh);
        ASSERT_EQ(expected.size(), size_t(cw * lh));
        int32_t lit = 0;
        for (int32_t y = 0; y < lh; ++y) {
            for (int32_t x = 0; x < cw; ++x) {
                int32_t tx = cx + x, ty = cy + y;
                uint8_t byte = texels[ty * pitch + (tx >> 1)];
                // The even texel sits in the low four bits and the odd one in the high: byte 0x21
                // holds 1, then 2.
                uint8_t index = (tx & 1) ? byte >> 4 : byte & 0x0F;
                EXPECT_EQ(index, expected[size_t(y * cw + x)]) << *p << " " << x << "," << y;
                lit += index != 0;
            }
        }
        // Two blank cells would also compare equal, so the glyph must have visible texels.
        EXPECT_GT(lit, 10) << *p;
    }
}

// On a (recorded) GL ES 2 context: the texture is re-specified once per flush that has new
// glyphs, whatever their number, and not at all otherwise.
class FontTrueTypeGL : public FontTrueType {
protected:
    void Start() override { StartHardware(); }
    void SetUp() override {
        FontTrueType::SetUp();
        data_ = std::make_unique<CZuGxFontPreparedData>();
    }
    void TearDown() override {
        // The prepared text is released while the font and the font library still exist.
        data_->Free();
        data_.reset();
        FontTrueType::TearDown();
    }
    // Draws the text in a frame and flushes it; answers the texture uploads of the flush.
    int Frame(const char* text) {
        ZuGxFontResetState();
        ZuGxFontState& s = ZuGxFontGetState();
        s.font = font_.get();
        s.width = 600, s.height = 400;
        ZuGxFontPrepareText(data_.get(), text, -1);
        ZuGxFontDrawPrepared(data_.get(), -1, -1);
        // Counting starts just before the flush, so uploads made while the font was set up or the
        // text prepared do not count.
        Rec().ResetCounts();
        ZuGxFlush();
        ZuGxSwapBuffers();
        // Both ways of replacing texels are added up, so the tests do not depend on which one the
        // back end uses.
        return Rec().Count("glTexImage2D") + Rec().Count("glTexSubImage2D");
    }
    std::unique_ptr<CZuGxFontPreparedData> data_;
};

TEST_F(FontTrueTypeGL, OneTextureUpdatePerFlushWithNewGlyphs) {
    font_->InitTrueType();
    ASSERT_EQ(font_->glyphCache->format, RGBA_4444);
    ASSERT_TRUE(font_->cacheTexture->IsUploaded());
    EXPECT_FALSE(ZuImageGetMemBucket()->Contains(font_->cacheTexture->image.texels)) << "an ordinary buffer with GL";
    EXPECT_EQ(Frame("Sphinx of black quartz"), 1);
    EXPECT_EQ(font_->glyphCache->renders, 18);  // the distinct letters, space aside
    EXPECT_EQ(Frame("quartz"), 0);
    // New here are j, d, g, e, m, y, v and w, eight glyphs in a single upload.
    EXPECT_EQ(Frame("judge my vow"), 1);
    EXPECT_EQ(font_->glyphCache->renders, 18 + 8);  // u and o were there already
}

using FontGlyphStore = GxTest;

TEST_F(FontGlyphStore, ReadsStayInTheStoreAndWritesInTheCell) {
    ZuGxFontGlyphStore store;
    store.wordsPerRow = 1;
    store.rows = 2;
    store.words.PushBack(0xFFFFFFFF);
    store.words.PushBack(0x00000005);
    // Two cells of 4 pixels, 3 rows; the glyph asks for 8 columns and rows past the store.
    uint8_t texels[3 * 4] = {};
    // The fill value shows which bytes the renderer wrote: a pixel it clears becomes 0, one it
    // leaves alone stays 0xE.
    std::memset(texels, 0xEE, sizeof(texels));
    CZuGxFontGlyphCache::RenderStoreGlyph(store, 30, 0, 8, 3, texels, 4, 0, 0, 4);
    // Row 0: bits 30, 31 set, 32 and 33 lie outside the store.
    EXPECT_EQ(texels[0], 0x11);
    EXPECT_EQ(texels[1], 0x00);
    EXPECT_EQ(texels[2], 0xEE);  // the next cell is untouched
    EXPECT_EQ(texels[4], 0x00);  // row 1: bits 30-33 of 0x5 are clear
    EXPECT_EQ(texels[8], 0x00);  // row 2 lies past the store
    CZuGxFontGlyphCache::RenderStoreGlyph(store, 0, 1, 4, 1, texels, 4, 0, 0, 4);
    // Row 1 holds 0x5, so bits 0 and 2 are set. The lowest bit is the leftmost pixel: pixels 0 and
    // 2 light up, each in the low half of its byte.
    EXPECT_EQ(texels[0], 0x01);
    EXPECT_EQ(texels[1], 0x01);
}

TEST_F(FontTrueType, FontFileResourceRoundTrip) {
    CZuGxFontTTFont withData;
    withData.SetData("abcd", 4);
    BeginWrite(0);
    tt_->Serialise();
    withData.Serialise();
    std::string bytes = EndWrite();
    CZuGxFontTTFont a, b;
    BeginRead(bytes, 0);
    // Two resources lie one after the other in the stream, so they are read in the order they were
    // written.
    a.Serialise();
    b.Serialise();
    EXPECT_FALSE(ZuSerialiseFailed());
    ZuSerialiseClose();
    ASSERT_NE(a.path, nullptr);
    EXPECT_STREQ(a.path, kDejaVu);
    // A font file resource carries either a path or the data itself; the field not stored must
    // come back null.
    EXPECT_EQ(a.data, nullptr);
    EXPECT_EQ(b.path, nullptr);
    ASSERT_EQ(b.dataSize, 4u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(b.data), 4), "abcd");
}

}  // namespace
}  // namespace zu::test
