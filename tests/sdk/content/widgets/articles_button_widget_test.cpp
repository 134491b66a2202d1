// The floating news button over the sample "/img/newsBtn" and sets written here: its
// pictures by count, the badge at its offset, placement by anchor, and its pointer input.
#include <string>

#include "sdk/screens/articles_button_widget_controller.h"
#include "tests/sdk/content/widgets/news_fixture.h"
#include "tools/imageset/imageset_writer.h"

namespace qmt::test {
namespace {

using NewsButton = sg::ArticlesButtonWidgetController;
using NewsButtonPtr = lang::DPtr<NewsButton>;

// Two faces and a badge, without the news pictures.
constexpr char kPlainNewsButtonSet[] = R"(atlas 64 64
region 0 0 48 48 FF3C7DD9
region 0 48 20 16 FFC03030
animation news_but
frame 1
layer 0
animation news_but_pressed
frame 1
layer 0
animation new_messages_counter
frame 1
layer 1 x=34 y=-4
)";

// Receives the button's tap delegate. The count tells a missing tap from a double one.
class TapRecorder final : public lang::DObject {
public:
    void onTap(const lang::DObjectPtr& tapped) {
        ++taps;
        last = tapped.raw();
    }
    int taps = 0;
    // Only for comparing addresses; it does not keep the tapped object alive, so it must not be
    // used after the button is gone.
    lang::DObject* last = nullptr;
};

class ArticlesButtonTest : public NewsTest {
protected:
    void SetUp() override {
        NewsTest::SetUp();
        taps_ = new TapRecorder;
    }
    void TearDown() override {
        taps_ = nullptr;
        NewsTest::TearDown();
    }
    // Goes through the GUI's own entry point, so the button is also put on the controller stack.
    // The cast gives null if the GUI ever returns another kind of controller. The delegate points
    // at taps_, which has to exist before this call.
    NewsButtonPtr Show(int32_t x, int32_t y, int32_t anchor, int32_t count) {
        const sg::WindowControllerPtr shown = gui_->showArticlesButton(
            x, y, anchor, count, sg::ObjectDelegate::bind<&TapRecorder::onTap>(taps_.raw()));
        return NewsButtonPtr(dynamic_cast<NewsButton*>(shown.raw()));
    }
    static GUIWidgetPtr Part(const NewsButtonPtr& b, const char16_t* name) {
        return sg::GUILibWidgetController::findWidget(b->root, b->widgetNames, lang::DStringPtr(name));
    }
    // The set's entry the button's background shows now.
    static int32_t Face(const GUIWidgetPtr& w) {
        // -1 stands for a widget without a background, which no expected entry number matches.
        const gl::GUIAnimationPtr skin = w->getSkin(gl::GUISkinPart::GUI_ANIM_BACKGROUND);
        return skin ? skin->animationIndex : -1;
    }
    // Compiles the text into a real set and serves it in place of the sample. The change lasts to
    // the end of the test, and the ASSERT leaves only this function, so a caller goes on after a
    // failed compile.
    void UseNewsButtonSet(const std::string& source) {
        imageset::ImageSet set;
        std::string error;
        ASSERT_TRUE(imageset::Compile(source, &set, &error)) << error;
        const imageset::Bytes bin = imageset::EncodeBin(set);
        const imageset::Bytes png = imageset::EncodePng(imageset::AtlasPixels(set), set.atlasWidth, set.atlasHeight);
        // Stored with and without the leading slash, so the new set is found by either spelling of
        // the name.
        for (const std::string name : {"img/newsBtn", "/img/newsBtn"}) {
            sets_.locator_->files[name + ".bin"] = std::string(bin.begin(), bin.end());
            sets_.locator_->files[name + ".png"] = std::string(png.begin(), png.end());
            sets_.locator_->files[name + ".txt"] = imageset::NameTable(set);
        }
        // Has to come after the files are replaced: it drops the image sets already loaded, so the
        // next button reads the new ones.
        gui_->imageManagerHash = nullptr;
    }
    lang::DPtr<TapRecorder> taps_;
};

TEST_F(ArticlesButtonTest, PicturesAndBadgeFollowTheCount) {
    // Sample set: 0 news_but, 1 news_but_pressed, 2 news_but_has_news, 3 its pressed look.
    struct Case {
        int32_t count;
        bool plainSet;
        int32_t face, pressed;
        bool badge;
    };
    // The sample rows come first because the plain set is not taken back. The last row shows that
    // the two are independent: without news pictures a count of 5 falls back to faces 0 and 1, yet
    // the badge still appears.
    const Case cases[] = {{0, false, 0, 1, false}, {5, false, 2, 3, true}, {0, true, 0, 1, false}, {5, true, 0, 1, true}};
    for (const Case& c : cases) {
        if (c.plainSet) UseNewsButtonSet(kPlainNewsButtonSet);
        const NewsButtonPtr b = Show(100, 100, 0, c.count);
        const GUIWidgetPtr button = Part(b, u"ArticlesButton");
        const GUIWidgetPtr counter = Part(b, u"Counter");
        EXPECT_EQ(Face(button), c.face) << c.count << c.plainSet;
        EXPECT_EQ(counter->isInState(gl::GUIStateFlags::GUI_STATE_VISIBLE), c.badge) << c.count << c.plainSet;
        if (c.badge) {
            EXPECT_EQ(utf8(Part(b, u"CounterText")->label->text), "5");
            EXPECT_EQ(counter->rect.x, 34) << "the badge's offset in the set";
            EXPECT_EQ(counter->rect.y, -4);
        }
        // With anchor 0 the 48 x 48 button starts at (100, 100), so (110, 110) is inside. Type 0
        // presses and type 1 releases, and the release brings back the unpressed face.
        EXPECT_TRUE(b->pointerEvent(0, 110, 110));
        EXPECT_EQ(Face(button), c.pressed) << c.count << c.plainSet;
        EXPECT_TRUE(b->pointerEvent(1, 110, 110));
        EXPECT_EQ(Face(button), c.face);
        b->close();
    }
    // One tap for each of the four cases: neither the press nor showing a new button counts as
    // one.
    EXPECT_EQ(taps_->taps, 4);
}

TEST_F(ArticlesButtonTest, ASetWithoutItsButtonFaceFails) {
    // A set that compiles but lacks news_but. The pressed look alone is not enough, and showing
    // the button raises instead of leaving it without a face.
    UseNewsButtonSet("atlas 8 8\nregion 0 0 8 8 FF000000\nanimation news_but_pressed\nframe 1\nlayer 0\n");
    EXPECT_EQ(raisedCode([&] { Show(0, 0, 0, 0); }), lang::DIllegalStateException);
}

TEST_F(ArticlesButtonTest, TheAnchorPlacesTheButtonWithItsBadgeInside) {
    struct Case {
        int32_t anchor, count, x, y;
    };
    // The badge spans x 34 to 54 and starts at y -4, so it sticks out 6 to the right and 4 above.
    // Right and top anchors therefore give 100 - 54 = 46 and 100 + 4 = 104. With count 0 there is
    // no badge and the button touches the anchor. Centring ignores it (100 - 24 = 76), and so do
    // left and bottom, where it does not stick out.
    const Case cases[] = {
        {0, 5, 100, 100},
        {NewsButton::kRight | NewsButton::kTop, 5, 100 - 48 - 6, 104},
        {NewsButton::kRight | NewsButton::kTop, 0, 100 - 48, 100},
        {NewsButton::kHCenter | NewsButton::kVCenter, 5, 76, 76},
        {NewsButton::kLeft | NewsButton::kBottom, 5, 100, 52},
    };
    for (const Case& c : cases) {
        const NewsButtonPtr b = Show(100, 100, c.anchor, c.count);
        const gl::GUIRect r = Part(b, u"ArticlesButton")->getRect();
        EXPECT_EQ(r.x, c.x) << c.anchor << " " << c.count;
        EXPECT_EQ(r.y, c.y) << c.anchor << " " << c.count;
        b->close();
    }
    const NewsButtonPtr b = Show(100, 100, NewsButton::kRight | NewsButton::kTop, 5);
    // The anchor and the badge's overhang are applied afresh to the new point, so moving a button
    // gives the same offsets as showing it there.
    b->setPosition({200, 50});
    EXPECT_EQ(Part(b, u"ArticlesButton")->getRect().x, 200 - 54);
    EXPECT_EQ(Part(b, u"ArticlesButton")->getRect().y, 54);
}

// A badge at (-6, 36), 20 x 16: it sticks out 6 pixels on the left and 4 below the 48 x 48 button.
TEST_F(ArticlesButtonTest, ABadgeOutOnTheLeftAndBelowStaysInsideTheAnchor) {
    std::string set = kPlainNewsButtonSet;
    const std::string::size_type at = set.find("layer 1 x=34 y=-4");
    ASSERT_NE(at, std::string::npos);
    // 17 is the length of the text searched for, so exactly that layer line is exchanged and the
    // rest of the set stays.
    set.replace(at, 17, "layer 1 x=-6 y=36");
    UseNewsButtonSet(set);
    const NewsButtonPtr b = Show(100, 100, NewsButton::kLeft | NewsButton::kBottom, 5);
    const GUIWidgetPtr button = Part(b, u"ArticlesButton");
    // The overhang of 6 on the left pushes the button to 106. The badge ends at 36 + 16 = 52, 4
    // below the button, so the bottom anchor lifts it to 100 - 52 = 48.
    EXPECT_EQ(button->getRect().x, 106);
    EXPECT_EQ(button->getRect().y, 100 - 48 - 4);
    // Hidden, the badge no longer moves the button sideways; the bottom still counts it.
    Part(b, u"Counter")->setState(gl::GUIStateFlags::GUI_STATE_VISIBLE, false);
    // Hiding the badge does not move the button by itself; the placement is worked out again only
    // here.
    b->setPosition({100, 100});
    EXPECT_EQ(button->getRect().x, 100);
    EXPECT_EQ(button->getRect().y, 100 - 48 - 4);
}

TEST_F(ArticlesButtonTest, IsNoWindowTakesNoKeysAndStaysBelowTheScreens) {
    const PlainScreenPtr screen = Plain("screen");
    gui_->addController(screen);
    // Shown after the screen and yet expected first in the stack below: the button goes in beneath
    // the screens already open.
    const NewsButtonPtr b = Show(0, 0, 0, 1);
    EXPECT_EQ(engine_->getWindowCount(), 0);
    EXPECT_FALSE(b->isFullScreen());
    EXPECT_FALSE(b->isForeground());
    EXPECT_TRUE(b->isTopWindow());
    EXPECT_EQ(Stack(), "ArticlesButtonWidgetController,screen");
    EXPECT_TRUE(b->instanceOf(u"ArticlesButtonWidgetController"));
    EXPECT_FALSE(b->instanceOf(u"GUILibWidgetController"));
    screen->close();
    // The screen is closed, so the button is the only controller left, and the key still comes
    // back untaken.
    EXPECT_FALSE(gui_->keyEvent(0, 5));
    gui_->update(16);
    b->close();
    // Closing releases the widgets at once, so Part must not be used on this button afterwards.
    EXPECT_FALSE(b->root);
    EXPECT_EQ(gui_->controllerStack->size(), 0);
}

TEST_F(ArticlesButtonTest, APressHoldsTheReleaseAnywhereAndAPressOutsideIsNotTaken) {
    const NewsButtonPtr b = Show(10, 10, 0, 0);
    const GUIWidgetPtr button = Part(b, u"ArticlesButton");
    // The button covers 10 to 10 + 48 = 58, and 58 itself still counts.
    EXPECT_TRUE(b->containsPoint(58, 58)) << "both edges are inside";
    EXPECT_FALSE(b->containsPoint(59, 30));
    // A press outside must stay untaken, so that it remains available to whatever lies below the
    // button.
    EXPECT_FALSE(gui_->pointerEvent(0, 300, 300));
    EXPECT_FALSE(button->isInState(gl::GUIStateFlags::GUI_STATE_TOUCHED));
    EXPECT_TRUE(gui_->pointerEvent(0, 20, 20));
    gui_->update(16);
    EXPECT_TRUE(button->isInState(gl::GUIStateFlags::GUI_STATE_TOUCHED)) << "a frame keeps the press";
    // The same call was false at (59, 30) before the press. While touched, the button claims any
    // point, so the later events of the gesture reach it even far away.
    EXPECT_TRUE(b->containsPoint(400, 300)) << "held while touched";
    // Type 2 is a move: it is taken, but it neither taps nor ends the press.
    EXPECT_TRUE(gui_->pointerEvent(2, 400, 300));
    gui_->update(16);
    EXPECT_EQ(taps_->taps, 0);
    // The release counts as a tap although the pointer is far outside the button; only where the
    // press began matters.
    EXPECT_TRUE(gui_->pointerEvent(1, 400, 300));
    EXPECT_FALSE(button->isInState(gl::GUIStateFlags::GUI_STATE_TOUCHED));
    EXPECT_EQ(taps_->taps, 1);
    // The delegate receives the controller itself and not the pressed widget inside it.
    EXPECT_EQ(taps_->last, b.raw());
}

}  // namespace
}  // namespace qmt::test
