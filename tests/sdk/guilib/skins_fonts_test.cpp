// Skin animations (image-set frames, images, colour rectangles, tiling), the name caches
// and the fonts of the GUI library.
#include "framework/ostrel/src/common/lang/number.h"
#include "framework/ostrel/gamelib/src/gamelib/image_manager.h"
#include "sdk/guilib/gui_object_hash.h"
#include "tests/sdk/gamelib/gamelib_fixture.h"
#include "tests/sdk/guilib/guilib_fixture.h"
#include "tests/sdk/guilib/text_support.h"

namespace qmt::test {
namespace {

using gl::GUIAnimation;
using gl::GUIAnimationPtr;
using gl::GUIFont;
using gl::GUIFontPtr;

// The GUI fixture with the in-memory image sets of the game library tests.
class SkinTest : public GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        sets_.SetUpSets();
    }
    // Reverse order of SetUp: the image sets go before the GUI fixture they were added to.
    void TearDown() override {
        sets_.TearDownSets();
        GuiTest::TearDown();
    }
    GamelibSets sets_;
    lang::DPtr<RecordingGraphics> g_{new RecordingGraphics};
};

// Three frames of duration 1 showing regions 0, 1 and 2 (at atlas x 0, 2 and 4).
constexpr const char* kThreeFrames =
    "atlas 8 8\nregion 0 0 2 2\nregion 2 0 2 2\nregion 4 0 2 2\n"
    "animation\nframe 1\nlayer 0\nframe 1\nlayer 1\nframe 1\nlayer 2\n"
    "animation\nframe 1\nlayer 0 x=5 y=7\nrect 0 1 2 3 4\n";

TEST_F(SkinTest, ImageSetFramesLoopOrStopOnTheLast) {
    sets_.Install("set", sets_.Compiled(kThreeFrames));
    // Entry i is the state after paint i, counted from 0. Without loop the skin is finished as
    // soon as the last frame has been shown once, at paint 2, and then repeats that frame. With
    // loop paint 3 returns to frame 0 and the skin is not finished at any point.
    struct Case {
        bool loop;
        std::vector<int> shown;
        std::vector<bool> finished;
    } cases[] = {{false, {0, 1, 2, 2, 2}, {false, false, true, true, true}},
                 {true, {0, 1, 2, 0, 1}, {false, false, false, false, false}}};
    for (const Case& c : cases) {
        GUIAnimation skin(sets_.Load("set"), 0, c.loop);
        for (size_t i = 0; i < c.shown.size(); ++i) {
            // The log is emptied before each paint so that entry 0 belongs to this paint alone.
            g_->log.clear();
            skin.paint(DGraphicsPtr(g_), 0, 0);
            ASSERT_EQ(g_->log.size(), 1u);
            // Region n starts at atlas x 2n, so frame 2 logs "region 4,0". That is exactly 10
            // characters, a length that holds only while x has one digit.
            EXPECT_EQ(g_->log[0].substr(0, 10), "region " + std::to_string(2 * c.shown[i]) + ",0")
                << "paint " << i << " loop " << c.loop;
            EXPECT_EQ(skin.isFinished(), c.finished[i]) << "paint " << i << " loop " << c.loop;
        }
        // Rewinding must clear the finished state along with the frame, or a one-shot skin could
        // not be played again.
        skin.rewind();
        EXPECT_EQ(skin.frame, 0);
        EXPECT_FALSE(skin.isFinished());
    }
}

TEST_F(SkinTest, ImageSetBoxCornerLandsOnThePointAndTheMarkerIsTheTextArea) {
    sets_.Install("set", sets_.Compiled(kThreeFrames));
    // Animation 1 shifts its layer by 5,7. Painting at 20,30 must still put the picture at 20,30
    // and not 25,37, because the corner of the frame's box is what lands on the point.
    GUIAnimation skin(sets_.Load("set"), 1, true);
    EXPECT_EQ(skin.getFrameSize(), (gl::GUIPoint{2, 2}));
    skin.paint(DGraphicsPtr(g_), 20, 30);
    ASSERT_EQ(g_->log.size(), 1u);
    EXPECT_NE(g_->log[0].find(" at 20,30 "), std::string::npos) << g_->log[0];
    // The text area comes from the rect line of the animation, 1 2 3 4, and is not moved by the
    // layer's shift.
    EXPECT_EQ(skin.getTextRect(), (gl::GUIRect{1, 2, 3, 4}));
    EXPECT_EQ(GUIAnimation(sets_.Load("set"), 0, true).getTextRect(), (gl::GUIRect{})) << "no rectangle table";
    // A null image set is refused on construction, not at the first paint.
    EXPECT_EQ(raisedCode([] { GUIAnimation(gamelib::DImageManagerPtr(), 0, true); }), lang::DNullPointerException);
}

TEST_F(SkinTest, ImagesTileFromTheTopLeftUnderTheClip) {
    const DImagePtr picture(new PixelImage(10, 10));
    GUIAnimation skin(picture);
    // Tiles of 10 across 25 start at 0, 10 and 20. The last one reaches to 30 and is cut by the
    // clip, which is why the clip is set before the first tile and put back after the last.
    skin.fill(DGraphicsPtr(g_), 0, 0, 25, 10);
    EXPECT_EQ(g_->log, (std::vector<std::string>{"clipRect 0,0 25x10", "image 0,0 a20 m0", "image 10,0 a20 m0",
                                                 "image 20,0 a20 m0", "setClip 0,0 640x480"}));
    EXPECT_TRUE(skin.isFinished());
    g_->log.clear();
    // A skin without an image has no tile size to step by, so only the clip calls remain.
    GUIAnimation(DImagePtr()).fill(DGraphicsPtr(g_), 0, 0, 25, 10);
    EXPECT_EQ(g_->log, (std::vector<std::string>{"clipRect 0,0 25x10", "setClip 0,0 640x480"})) << "no image, no tile";
}

TEST_F(SkinTest, ColourSkinsFillAndOutlineOnlyInsideAFillAndRestoreTheColour) {
    g_->color = 0x80123456u;
    // The first colour is the fill and the second the outline. A fill of -1 means none, so only
    // drawRect is logged below.
    GUIAnimation outline(-1, int32_t(0xFF000000u));
    // A colour skin has no size of its own; it takes its area from the running fill, so a plain
    // draw has nothing to paint.
    outline.draw(DGraphicsPtr(g_), 0, 0, false, 0, 0);
    EXPECT_TRUE(g_->log.empty()) << "no area outside a fill";
    outline.fill(DGraphicsPtr(g_), 0, 0, 10, 5);
    // drawRect covers one pixel more than its width and height, so an outline inside 10x5 is asked
    // for as 9x4.
    EXPECT_EQ(g_->log, (std::vector<std::string>{"clipRect 0,0 10x5", "drawRect 0,0 9x4 colour FF000000",
                                                 "setClip 0,0 640x480"}));
    EXPECT_EQ(g_->color, 0x80123456u);
    // fill must clear the area again, or a later plain draw would paint with the old size.
    EXPECT_EQ(outline.areaWidth, 0);
    g_->log.clear();
    GUIAnimation(0x7F00FF00, 0x10FFFFFF).fill(DGraphicsPtr(g_), 3, 4, 6, 2);
    // Entry 0 is the clip. The fill comes before the outline, which would otherwise be painted
    // over.
    EXPECT_EQ(g_->log[1], "fillRect 3,4 6x2 colour 7F00FF00");
    EXPECT_EQ(g_->log[2], "drawRect 3,4 5x1 colour 10FFFFFF");
    EXPECT_EQ(g_->color, 0x80123456u);
}

TEST_F(SkinTest, SkinOperationsAttachTheirKindAndAnswerIt) {
    sets_.Install("set", sets_.Compiled(kThreeFrames));
    GUIWidgetPtr w = Make(1, 0, 0, 50, 50);
    const GUIAnimationPtr set = w->addImageSetSkin(8, sets_.Load("set"), 0, false, 0, 0);
    // The picture is not square, so the height of 2 checked below cannot be mistaken for its
    // width.
    const GUIAnimationPtr image = w->addImageSkin(4, DImagePtr(new PixelImage(3, 2)), 0, 0);
    const GUIAnimationPtr colour = w->addColorSkin(9, 1, 2, 0, 0);
    w->refreshSkins();
    EXPECT_EQ(w->getSkin(8), set);
    EXPECT_EQ(set->kind, GUIAnimation::kImageSet);
    EXPECT_EQ(w->getSkin(4)->getHeight(), 2);
    EXPECT_EQ(image->kind, GUIAnimation::kImage);
    EXPECT_EQ(colour->fillColour, 1);
    EXPECT_EQ(colour->borderColour, 2);
}

TEST_F(SkinTest, NameCachesRootTheirNamesAndRefuseASecondOne) {
    gl::GUIFontHash fonts;
    auto named = [](const char* name) {
        lang::DPtr<gamelib::ImageFont> f(new gamelib::ImageFont);
        f->name = Str(name);
        return f;
    };
    // Both names become "/small" in the cache: a name without a leading slash gets one, and one
    // that has it is kept.
    const auto first = named("small"), again = named("/small");
    EXPECT_EQ(fonts.add(lang::DObjectPtr(first)), 0);
    EXPECT_EQ(fonts.get(Str("/small")), first.raw());
    // Lookups do not add the slash; callers must ask with the rooted name.
    EXPECT_EQ(fonts.get(Str("small")), nullptr);
    // A duplicate raises and leaves the cache as it was: the first font is still found and the
    // size stays 1.
    EXPECT_EQ(raisedCode([&] { fonts.add(lang::DObjectPtr(again)); }), lang::DIllegalArgumentException);
    EXPECT_EQ(fonts.get(Str("/small")), first.raw());
    EXPECT_EQ(fonts.size(), 1);
    // An empty name has no first character to test for the slash, so it raises.
    EXPECT_EQ(raisedCode([&] { fonts.add(lang::DObjectPtr(named(""))); }), lang::DStringIndexOutOfBoundsException);

    gl::GUIImageManagerHash sets;
    lang::DPtr<gamelib::ImageManager> set(new gamelib::ImageManager);
    set->name = Str("panel");
    EXPECT_EQ(sets.add(lang::DObjectPtr(set)), 0);
    EXPECT_EQ(sets.get(Str("/panel")), set.raw());

    // Unnamed objects go under their index.
    gl::GUIFontHash plain;
    // The qualified call bypasses the font cache's own add, which takes the key from the font's
    // name; a plain integer has none.
    EXPECT_EQ(plain.GUIObjectHash::add(lang::DObjectPtr(new lang::DInteger(5))), 0);
    // An object added under a given key uses up an index as well, so the next unnamed one goes
    // under "2" and not "1".
    EXPECT_EQ(plain.add(Str("x"), lang::DObjectPtr(new lang::DInteger(6))), 1);
    EXPECT_EQ(plain.GUIObjectHash::add(lang::DObjectPtr(new lang::DInteger(7))), 2);
    EXPECT_NE(plain.get(Str("0")), nullptr);
    EXPECT_NE(plain.get(Str("2")), nullptr);
    EXPECT_EQ(plain.lastIndex, 2);
}

TEST_F(SkinTest, ImageFontsEndTooWideTextsWithAnEllipsis) {
    std::vector<std::string> drawn;
    GUIFont font(gamelib::DImageFontPtr(new FixedFont(10, 4, 12, &drawn)));
    EXPECT_EQ(font.spaceWidth, 4);
    // Characters are 10 wide and the ellipsis counts as 9. "He..." needs 20+9 = 29, so it fits 29
    // but not 28, and "Hel..." would need 39, one more than 38. A limit of 0 means no limit. Under
    // a limit too small for the dots, negative ones included, the dots are drawn alone.
    struct Case {
        int32_t maxWidth;
        const char* shown;
    } cases[] = {{0, "Hello"}, {50, "Hello"}, {38, "He..."}, {29, "He..."}, {28, "H..."}, {5, "..."}, {-1, "..."}};
    for (const Case& c : cases) {
        drawn.clear();
        font.drawString(DGraphicsPtr(g_), Str("Hello"), 3, 4, 0, c.maxWidth);
        EXPECT_EQ(drawn, (std::vector<std::string>{std::string(c.shown) + "@3,4"})) << "width " << c.maxWidth;
    }
    EXPECT_EQ(raisedCode([&] { font.stringWidth(lang::DStringPtr()); }), lang::DNullPointerException);
}

TEST_F(SkinTest, SystemFontsRestoreTheColourWithItsAlpha) {
    for (int32_t colour : {-1, int32_t(0xFF00FF00u)}) {
        // The alpha of 0x40 matters: restoring only the red, green and blue parts would leave the
        // graphics opaque. The font's colour, -1 or opaque green, must make no difference
        // afterwards.
        g_->color = 0x40ABCDEFu;
        GUIFont font(microedition::lcdui::DFont::getFont(0, 0, 0), colour);
        EXPECT_EQ(font.kind, GUIFont::kSystem);
        font.drawString(DGraphicsPtr(g_), Str(""), 0, 0, 0);
        EXPECT_EQ(g_->color, 0x40ABCDEFu) << colour;
    }
}

}  // namespace
}  // namespace qmt::test
