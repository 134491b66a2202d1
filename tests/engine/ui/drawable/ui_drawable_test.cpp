/*
 * Tests the image, nine-patch border and text drawables by their measurements and layout, without
 * rendering. Drawables are built from a property set, from direct arguments or by
 * ZuUICreateDrawable, and then asked for sizes, cells or character boxes. Texture coordinates are
 * stored in units of 1/4096 of the texture, so many expected values are texel counts scaled by
 * 4096 / size. The fixtures own the textures and the two-page font, which must outlive the
 * drawables that use them.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/gx/core/gx_texture.h"
#include "engine/gx/font/gx_font_tt.h"
#include "engine/ui/drawable/ui_drawable.h"
#include "engine/ui/property/ui_property_types.h"
#include "engine/ui/style/drawable_registry.h"
#include "tests/engine/ui/render/two_page_font.h"
#include "tests/engine/ui/ui_fixture.h"

namespace zu::test {
namespace {

class UIDrawable : public UITest {
protected:
    // Drawables and property sets are locals of the test bodies and are gone by now, so the
    // textures they pointed to can be deleted, before the base fixture shuts down.
    void TearDown() override {
        for (CZuTexture* t : textures_) delete t;
        UITest::TearDown();
    }
    // Sets the dimensions alone, which is what measuring needs. The fixture keeps ownership, so
    // callers must not delete the result.
    CZuTexture* Texture(uint32_t w, uint32_t h) {
        auto* t = new CZuTexture();
        t->image.width = w;
        t->image.height = h;
        textures_.push_back(t);
        return t;
    }
    std::vector<CZuTexture*> textures_;
};

TEST_F(UIDrawable, ImageMeasuresItsTexelSpanAndConvertsToTwelveBits) {
    CZuPropertySet set;
    set.SetProperty("texture", CZuPropertyPtr<CZuTexture>{Texture(64, 64), 0});
    set.SetPropertySVec2("uv1", {32, 64});
    CZuUIDrawableImage image({10, 10}, &set);
    CZuVec2 size;
    image.Measure(&size, {100, 100});
    EXPECT_EQ(size, (CZuVec2{32, 64}));
    EXPECT_EQ(image.uv0, (CZuSVec2{0, 0}));
    // 32 of 64 texels is 32 * 4096 / 64 = 2048, and the full height is 4096.
    EXPECT_EQ(image.uv1, (CZuSVec2{2048, 4096}));

    // Without uv1 the whole texture; rounding is upward.
    CZuUIDrawableImage whole(Texture(3, 3), {0, 0}, {1, 3}, {5, 5});
    // One texel of three is 4096 / 3 = 1365.33, stored as 1366.
    EXPECT_EQ(whole.uv1, (CZuSVec2{1366, 4096}));
    EXPECT_EQ(whole.GetSize(), (CZuVec2{5, 5}));
    EXPECT_TRUE(whole.ContainsPoint({4, 0}));
    // The right edge is exclusive: at width 5, x = 4 is the last column inside.
    EXPECT_FALSE(whole.ContainsPoint({5, 0}));
}

TEST_F(UIDrawable, ImageWithoutTextureOrMaterialMeasuresNothing) {
    CZuPropertySet set;
    CZuUIDrawableImage image({10, 10}, &set);
    // Starts nonzero so that the zero below must have been written by Measure.
    CZuVec2 size{1, 1};
    image.Measure(&size, {100, 100});
    EXPECT_EQ(size, (CZuVec2{0, 0}));
    EXPECT_EQ(image.GetColour(), (CZuColour{255, 255, 255, 255}));
}

struct NinePatchCase {
    const char* name;
    int32_t w, h;
    bool shrinkDontCrop;
    std::vector<int> columnWidths;
    std::vector<int> us;  // u0, u1 of each column
};

// The source is 32 x 32 with a border of 8, so one texel is 128 units, a border is 1024 and the
// centre is 16 texels. At width 10 two borders do not fit: both columns get 5 pixels, and cropping
// keeps the outer 5 texels, 0 to 640 and 3456 to 4096. At width 20 the centre is 4 pixels wide and
// cropping shows texels 14 to 18, 1792 to 2304.
TEST_F(UIDrawable, NinePatchSpans) {
    const NinePatchCase cases[] = {
        {"two columns crop the border toward the edge", 10, 40, false, {5, 5}, {0, 640, 3456, 4096}},
        {"two columns squeeze the whole border", 10, 40, true, {5, 5}, {0, 1024, 3072, 4096}},
        {"a wide centre shows the full centre stretched", 40, 40, false, {8, 24, 8},
         {0, 1024, 1024, 3072, 3072, 4096}},
        {"a narrow centre is cropped around its middle", 20, 40, false, {8, 4, 8},
         {0, 1024, 1792, 2304, 3072, 4096}},
        {"a narrow centre squeezes with shrinkDontCrop", 20, 40, true, {8, 4, 8},
         {0, 1024, 1024, 3072, 3072, 4096}},
    };
    CZuTexture* source = Texture(32, 32);
    for (const NinePatchCase& c : cases) {
        SCOPED_TRACE(c.name);
        CZuPropertySet set;
        set.SetProperty("texture", CZuPropertyPtr<CZuTexture>{source, 0});
        set.SetPropertySVec2("border", {8, 8});
        set.SetPropertyBool("shrinkDontCrop", c.shrinkDontCrop);
        CZuUIDrawableBorder border({int32_t(c.w), int32_t(c.h)}, &set);
        EXPECT_EQ(border.centreSpan[0], 16);
        EXPECT_EQ(border.borderUV, (CZuSVec2{1024, 1024}));
        ZuUINinePatchCell cells[9];
        int32_t n = border.GetCells(cells);
        int32_t rows = 3;  // height 40 over border 8
        ASSERT_EQ(n, int32_t(c.columnWidths.size()) * rows);
        std::vector<int> widths, us;
        // Cells are ordered column by column, so stepping by the row count visits the top cell of
        // each column.
        for (int32_t i = 0; i < n; i += rows) {
            widths.push_back(cells[i].rect.w);
            us.push_back(cells[i].uv0.x);
            us.push_back(cells[i].uv1.x);
        }
        EXPECT_EQ(widths, c.columnWidths);
        EXPECT_EQ(us, c.us);
        // Corners keep their source rows: the first row spans v 0..1024 at height 8.
        EXPECT_EQ(cells[0].rect.h, 8);
        EXPECT_EQ(cells[0].uv1.y, 1024);
    }
}

TEST_F(UIDrawable, EmptyBorderRectHasNoCellsAndMirroredSourceNegatesTheBorder) {
    CZuUIDrawableBorder border({0, 0}, nullptr);
    // The source runs from x = 32 down to 0. The border's u offset turns negative with it, while
    // the centre is still 32 - 16 = 16 texels. A width of 0 yields no cells despite the height of
    // 10.
    border.SetBorderImage(CZuUIRect(0, 0, 0, 10), Texture(32, 32), nullptr, {32, 0}, {0, 32}, {8, 8}, false);
    ZuUINinePatchCell cells[9];
    EXPECT_EQ(border.GetCells(cells), 0);
    EXPECT_EQ(border.borderUV, (CZuSVec2{-1024, 1024}));
    EXPECT_EQ(border.centreSpan[0], 16);
    // A source of 10 texels cannot hold two borders of 8: 10 - 16 = -6 is clamped to 0.
    border.SetBorderImage(CZuUIRect(0, 0, 0, 10), Texture(32, 32), nullptr, {0, 0}, {10, 10}, {8, 8}, false);
    EXPECT_EQ(border.centreSpan[0], 0);  // negative inner size
}

TEST_F(UIDrawable, KindsComeFromTheFactory) {
    CZuPropertySet set;
    set.SetProperty("texture", CZuPropertyPtr<CZuTexture>{Texture(16, 16), 0});
    std::unique_ptr<IZuUIDrawable> byDefault(ZuUICreateDrawable(nullptr, &set, "image"));
    EXPECT_NE(dynamic_cast<CZuUIDrawableImage*>(byDefault.get()), nullptr);
    EXPECT_EQ(dynamic_cast<CZuUIDrawableBorder*>(byDefault.get()), nullptr);
    // The kind named in the set wins over the fallback passed as the last argument.
    set.SetPropertyUInt32("drawableType", ZuStringHash("border"));
    std::unique_ptr<IZuUIDrawable> named(ZuUICreateDrawable(nullptr, &set, "image"));
    EXPECT_NE(dynamic_cast<CZuUIDrawableBorder*>(named.get()), nullptr);
}

class UIDrawableText : public UIDrawable {
protected:
    void SetUp() override {
        UIDrawable::SetUp();
        font_ = TwoPageFont();
    }
    // The font is released before the base fixture deletes the textures and shuts down.
    void TearDown() override {
        font_.reset();
        UIDrawable::TearDown();
    }
    std::unique_ptr<CZuGxFont> font_;
};

TEST_F(UIDrawableText, AlignmentCodesAndCaptionComeFromTheSet) {
    CZuPropertySet set;
    set.SetProperty("font", CZuPropertyPtr<CZuGxFont>{font_.get(), 0});
    set.SetProperty("caption", CZuPropertyString("abcd"));
    set.SetPropertyColour("textColour", {1, 2, 3, 4});
    CZuUIDrawableText absent({100, 20}, &set);
    EXPECT_EQ(absent.alignH, 3);  // the text layer's default, not left
    EXPECT_EQ(absent.alignV, 0);
    EXPECT_STREQ(absent.caption.Text(), "abcd");
    EXPECT_EQ(absent.GetColour(), (CZuColour{1, 2, 3, 4}));
    set.SetPropertyAlignH("alignH", kZuUIAlignCentre);
    set.SetPropertyAlignV("alignV", kZuUIAlignBottom);
    // A second drawable is built because the first one was made before the alignments were in the
    // set.
    CZuUIDrawableText given({100, 20}, &set);
    EXPECT_EQ(given.alignH, 1);
    EXPECT_EQ(given.alignV, 2);
}

TEST_F(UIDrawableText, MeasureRules) {
    CZuUIDrawableText text(font_.get(), "abcd abcd", {200, 50}, 0, 0, false);
    // Without oneLine the narrowest layout breaks between any characters.
    EXPECT_EQ(text.minSize.x, 8);
    ASSERT_GT(text.naturalSize.x, 64);
    EXPECT_EQ(text.naturalSize.y, 10);
    // The available width falls into three ranges. Between the narrowest and the natural width the
    // result is the offered width itself, 40, and two lines of 10 make the height 20.
    struct Case {
        const char* name;
        CZuVec2 available, expected;
    } cases[] = {
        {"narrower than the narrowest layout gives it", {5, 50}, text.minSize},
        {"between the widths takes the width and wraps", {40, 50}, {40, 20}},
        {"wider than the text gives the natural size", {500, 50}, text.naturalSize},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CZuVec2 out;
        text.Measure(&out, c.available);
        EXPECT_EQ(out, c.expected);
    }
}

TEST_F(UIDrawableText, CaretFollowsTheTextAndMovesWithPos) {
    CZuUIDrawableText text(font_.get(), "ab", {100, 20}, 0, 0, true);
    // The layout already exists when the position is set, so character boxes must add the position
    // when asked.
    text.SetPos({5, 7});
    CZuUIRect caret, second;
    // Index -1 means the caret at the end of the text: two characters of 8 put it at 5 + 16 = 21,
    // with no width and the line's height.
    text.GetCharRect(&caret, -1);
    text.GetCharRect(&second, 1);
    EXPECT_EQ(caret.w, 0);
    EXPECT_EQ(caret.h, 10);
    EXPECT_EQ(caret.x, 5 + 16);
    EXPECT_EQ(caret.y, 7 + text.prepared.endY);
    EXPECT_EQ(second.x, 5 + 8);
    EXPECT_EQ(second.w, 8);
    text.GetCharRect(&caret, 2);  // one past the end is the caret too
    EXPECT_EQ(caret.x, 5 + 16);
}

TEST_F(UIDrawableText, WithoutFontNothingIsLaidOut) {
    CZuPropertySet set;
    set.SetProperty("caption", CZuPropertyString("abcd"));
    // Goes through the factory with no font in the set; the drawable must still be created, with
    // an empty layout and a zero size.
    std::unique_ptr<IZuUIDrawable> text(ZuUICreateDrawable(nullptr, &set, "text"));
    auto* t = dynamic_cast<CZuUIDrawableText*>(text.get());
    ASSERT_NE(t, nullptr);
    CZuVec2 out{1, 1};
    t->Measure(&out, {100, 100});
    EXPECT_EQ(out, (CZuVec2{0, 0}));
    EXPECT_EQ(t->prepared.chars.Size(), 0u);
}

TEST_F(UIDrawable, TrueTypeCaptionWrapsWhereItNoLongerFits) {
    const char* path = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    CZuGxFontTTFont tt;
    tt.SetPath(path);
    CZuGxFont font;
    // The font points to tt, which is declared first and so is destroyed after it. Path, font link
    // and point size are set before InitTrueType.
    font.ttFont = &tt;
    font.pointSize = 12;
    font.InitTrueType();
    // Stops here if the font at the path above gave no metrics, since the comparisons below would
    // mean nothing.
    ASSERT_GT(font.lineHeight, 0);
    CZuUIDrawableText text(&font, "Hello world", {400, 100}, 0, 0, false);
    EXPECT_EQ(text.naturalSize.y, font.lineHeight);
    EXPECT_GT(text.naturalSize.x, 40);
    // The narrowest layout trades width for lines, so it is narrower and taller than the natural
    // one. Relations are checked instead of pixel counts, which depend on the font.
    EXPECT_LT(text.minSize.x, text.naturalSize.x);
    EXPECT_GT(text.minSize.y, text.naturalSize.y);
    CZuVec2 out;
    text.Measure(&out, {text.naturalSize.x, 100});
    EXPECT_EQ(out, text.naturalSize);
    // One unit less than the natural width is enough to force a second line.
    text.Measure(&out, {text.naturalSize.x - 1, 100});
    EXPECT_EQ(out, (CZuVec2{text.naturalSize.x - 1, 2 * font.lineHeight}));
}

}  // namespace
}  // namespace zu::test
