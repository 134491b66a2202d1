// Image fonts: glyph advances and string widths, anchors, the character table's keys and
// the line height from the glyphs' bounds.
#include "tests/sdk/gamelib/gamelib_fixture.h"

namespace qmt::test {
namespace {

using gamelib::ImageFontPtr;

// A 16 wide, B 10 wide, both 12 high; '=' is glyph 2.
constexpr const char* kFont =
    "atlas 40 16\nregion 0 0 16 12\nregion 16 0 10 12\nregion 26 0 4 12\n"
    "animation A\nframe 1\nlayer 0\n"
    "animation B\nframe 1\nlayer 1\n"
    "animation\nframe 1\nlayer 2\n"
    "table ==2\n"
    "table // a comment\n"
    "font glyphs 7\n";

// Loads fonts written by the image-set writer and checks their measures and glyph positions. Each
// test installs a set under a name, loads it through LoadFont, and reads the font's fields or the
// region lines that a drawn string leaves in the log.
class ImageFontTest : public GamelibTest {
protected:
    // Whatever load raises passes straight through, which the failure tests rely on.
    ImageFontPtr LoadFont(const std::string& name) {
        ImageFontPtr f(new gamelib::ImageFont);
        f->load(Str(name.c_str()));
        return f;
    }
    // The x of each glyph drawn.
    static std::vector<int32_t> GlyphXs(const RecordingGraphics& g, int32_t* y = nullptr) {
        std::vector<int32_t> xs;
        for (const std::string& line : g.log) {
            int32_t sx = 0, sy = 0, w = 0, h = 0, t = 0, x = 0, gy = 0;
            // All seven numbers must be read, so clip and other lines in the log are passed over.
            // y receives the row of the last glyph and stays untouched when no glyph was drawn.
            if (std::sscanf(line.c_str(), "region %d,%d %dx%d t%d at %d,%d", &sx, &sy, &w, &h, &t, &x, &gy) == 7) {
                xs.push_back(x);
                if (y) *y = gy;
            }
        }
        return xs;
    }
};

TEST_F(ImageFontTest, AdvancesAndStringWidths) {
    Install("font", Compiled(kFont));
    ImageFontPtr f = LoadFont("font");
    // The space is as wide as A, and the letter spacing is an eighth of that, rounded down: 16 / 8
    // = 2.
    EXPECT_EQ(f->spaceWidth, 16);
    EXPECT_EQ(f->letterSpacing, 2);
    EXPECT_EQ(f->height, 12);
    // The spacing follows every glyph, the last included: 16 + 2 + 10 + 2 = 30. A space adds 16 +
    // 2 more, which makes 48.
    EXPECT_EQ(f->stringWidth(Str("AB")), 30);
    EXPECT_EQ(f->stringWidth(Str("A B")), 48);
    EXPECT_EQ(f->stringWidth(u"A B"), 48);
    EXPECT_EQ(f->stringWidth(Str("AxB")), 30) << "a character without glyph adds nothing";
    EXPECT_EQ(f->glyphIndex(u'='), 2) << "\"==\" names the equals sign";
    EXPECT_EQ(f->glyphIndex(u'x'), -1);
    EXPECT_EQ(raisedCode([&] { f->stringWidth(lang::DStringPtr()); }), lang::DNullPointerException);
    EXPECT_EQ(raisedCode([&] { f->stringWidth(static_cast<const char16_t*>(nullptr)); }), lang::DNullPointerException);
    gamelib::ImageFont unloaded;
    EXPECT_EQ(raisedCode([&] { unloaded.glyphIndex(u'A'); }), lang::DNullPointerException);
}

TEST_F(ImageFontTest, AnchorsPlaceTheLine) {
    Install("font", Compiled(kFont));
    ImageFontPtr f = LoadFont("font");
    // xs lists the expected left edge of each glyph and y0 their common row. AB is 30 wide and 12
    // high. Anchor 1 starts at 100 - 15 = 85 and anchor 8 at 100 - 30 = 70, with B 18 further on.
    // Anchor 32 lifts the line by its height, 50 - 12 = 38, and 64 by half of it, 44; 2, 4 and 16
    // move nothing. In "A xB" the space takes 18 and the x nothing, so B is at 36.
    struct Case {
        const char* text;
        int32_t x, y, anchor;
        std::vector<int32_t> xs;
        int32_t y0;
    } cases[] = {
        {"AB", 100, 20, 1, {85, 103}, 20},
        {"AB", 100, 20, 8, {70, 88}, 20},
        {"AB", 100, 50, 32, {100, 118}, 38},
        {"AB", 100, 50, 64, {100, 118}, 44},
        {"AB", 100, 50, 2 | 4 | 16, {100, 118}, 50},
        {"A xB", 0, 0, 0, {0, 36}, 0},
        {"AB", 0, -12, 0, {0, 18}, -12},
        {"AB", 0, 1000, 0, {0, 18}, 1000},
    };
    for (const Case& c : cases) {
        lang::DPtr<RecordingGraphics> g(new RecordingGraphics);
        f->drawString(g, Str(c.text), c.x, c.y, c.anchor);
        // A value that no case expects, so a string that drew nothing also fails the row check.
        int32_t y = INT32_MIN;
        EXPECT_EQ(GlyphXs(*g, &y), c.xs) << c.text << " anchor " << c.anchor;
        EXPECT_EQ(y, c.y0) << c.text << " anchor " << c.anchor;
    }
    lang::DPtr<RecordingGraphics> g(new RecordingGraphics);
    // One pixel higher than the case at -12, where the line's lower edge, -12 + 12 = 0, just
    // touches the top and the glyphs are still drawn.
    f->drawString(g, Str("AB"), 0, -13, 0);
    EXPECT_TRUE(g->log.empty()) << "a line wholly above the top";
}

TEST_F(ImageFontTest, CharacterTableKeysAndFallbacks) {
    imageset::ImageSet set = Compiled(kFont);
    // Just the first character of a key counts, so "Ab" adds a second position for A.
    set.tableLines.push_back("Ab=1");
    set.tableLines.push_back("C=seven");
    Install("font", set);
    ImageFontPtr f = LoadFont("font");
    // The characters are in ascending order by code, with '=' before the letters, and
    // glyphAnimations runs parallel to them.
    EXPECT_EQ(std::u16string(f->glyphChars.begin(), f->glyphChars.end()), u"=AABC");
    EXPECT_EQ(f->glyphAnimations, (std::vector<int32_t>{2, 0, 0, 1, -1})) << "both A positions carry key A's index";
    EXPECT_EQ(f->stringWidth(Str("C")), 0) << "a value that does not decode";

    // Without 'A' the space takes glyph 0's width; a glyph 3 above the line adds to the height.
    imageset::ImageSet noA = Compiled("atlas 40 16\nregion 0 0 10 15\nregion 0 0 8 12\n"
                                      "animation B\nframe 1\nlayer 0 y=-3\nanimation C\nframe 1\nlayer 1\n");
    Install("noa", noA);
    ImageFontPtr g = LoadFont("noa");
    // Glyph 0 is B here, 10 wide, and an eighth of that rounds down to a spacing of 1.
    EXPECT_EQ(g->spaceWidth, 10);
    EXPECT_EQ(g->letterSpacing, 1);
    EXPECT_EQ(g->height, 15) << "minY -3, maxBottom 12";
}

TEST_F(ImageFontTest, LoadFailures) {
    imageset::ImageSet set = Compiled(kFont);
    set.trailer = imageset::FontTrailer{"", 0};
    Install("empty", set);
    EXPECT_EQ(raisedCode([&] { LoadFont("empty"); }), lang::DStringIndexOutOfBoundsException);

    set.trailer.reset();
    Install("short", set);
    // Code 0 means that nothing was raised: a set without the trailer still loads as a font.
    EXPECT_EQ(raisedCode([&] { LoadFont("short"); }), 0u) << "a file that ends before the trailer";

    Install("notable", Compiled(kFont));
    locator_->files.erase("notable.txt");
    EXPECT_EQ(raisedCode([&] { LoadFont("notable"); }), lang::DIOException);

    Install("noglyphs", Compiled("atlas 4 4\nregion 0 0 1 1\nfont x 1\n"));
    // Keeps the first 10 bytes and ends the file with two zero bytes. The explicit length 2 is
    // needed, since a string built from the bare literal would stop at its first zero and be
    // empty.
    locator_->files["noglyphs.bin"] = locator_->files["noglyphs.bin"].substr(0, 10) + std::string("\0\0", 2);
    EXPECT_EQ(raisedCode([&] { LoadFont("noglyphs"); }), lang::DIndexOutOfBoundsException);
}

}  // namespace
}  // namespace qmt::test

namespace qmt::test {
namespace {

// The writer's FreeType mode: a font drawn from DejaVu Sans loads and measures as its
// glyph animations say.
TEST_F(ImageFontTest, FontDrawnByTheWriterLoads) {
    // Needs the DejaVu Sans file at this path on the test machine; without it the test stops at
    // the ASSERT.
    imageset::ImageSet set;
    std::string error;
    ASSERT_TRUE(imageset::BuildImageFont("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 16, U"AB=g", &set, &error))
        << error;
    Install("dejavu", set);
    ImageFontPtr f = LoadFont("dejavu");
    for (char16_t c : std::u16string(u"AB=g")) EXPECT_GE(f->glyphIndex(c), 0) << char(c);
    // Glyphs are numbered in the order of the text "AB=g", so A is 0, B is 1 and '=' is 2.
    EXPECT_EQ(f->glyphIndex(u'='), 2);
    const int32_t a = f->imageManager->getAnimation(0)->width, b = f->imageManager->getAnimation(1)->width;
    EXPECT_GT(a, 5);
    EXPECT_EQ(f->spaceWidth, a);
    // The same sum as for the hand-made font, but from measured widths: both glyphs, each followed
    // by an eighth of A's width.
    EXPECT_EQ(f->stringWidth(Str("AB")), a + b + 2 * (a >> 3));
    EXPECT_GT(f->height, 12) << "the descender of g reaches below the capitals";
    EXPECT_LE(f->height, 20);
    // The cast holds because the fixture installs PixelFactory, whose pictures are PixelImage
    // objects.
    auto* atlas = static_cast<PixelImage*>(f->imageManager->atlas.raw());
    const imageset::Region& r = set.regions[0];
    // Counts the pixels of the first region that are more than half opaque. Alpha is the top byte,
    // and the cast to unsigned before the shift matters: an opaque pixel is negative as an int,
    // and shifting it would drag the sign along.
    int32_t covered = 0;
    for (int32_t y = r.y; y < r.y + r.height; ++y)
        for (int32_t x = r.x; x < r.x + r.width; ++x) covered += (uint32_t(atlas->pixel(x, y)) >> 24) > 128 ? 1 : 0;
    EXPECT_GT(covered, 10) << "the glyph's pixels are in the atlas";
}

}  // namespace
}  // namespace qmt::test
