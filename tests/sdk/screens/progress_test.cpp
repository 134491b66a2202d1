// The progress dialog (percentage text, hiding for good, the cancel that only a visible button
// honours, the fit to a tall item) and the busy icon (centring, consumed input, bounds and
// position, the close).
#include <string>
#include <vector>

#include "sdk/guilib/gui_engine.h"
#include "sdk/screens/progress_bar_widget_controller.h"
#include "sdk/screens/progress_icon_widget_controller.h"
#include "tests/sdk/screens/screens_fixture.h"

namespace qmt::test {
namespace {

using Bar = sg::ProgressBarWidgetController;
using BarPtr = lang::DPtr<Bar>;
using Icon = sg::ProgressIconWidgetController;
using IconPtr = lang::DPtr<Icon>;
using guilib::GUIStateFlags::GUI_STATE_VISIBLE;

// Keeps each report as "code/value" in order of arrival, so one comparison of the list checks the
// values and how many reports came.
class Results final : public lang::DObject {
public:
    void onResult(int32_t code, int32_t value) { got.push_back(std::to_string(code) + "/" + std::to_string(value)); }
    std::vector<std::string> got;
};

class ProgressBarTest : public ScreensTest {
protected:
    void SetUp() override {
        ScreensTest::SetUp();
        results_ = new Results;
    }
    // The test's own pointers go first, before the base fixture drops the controller and takes the
    // engine down.
    void TearDown() override {
        interface_ = nullptr;
        results_ = nullptr;
        ScreensTest::TearDown();
    }
    // The last argument, 9, comes back as the value in the report, which is how
    // CancellableReportsOnce gets "0/9". The interface is kept in a member because the tests set
    // progress through it, while the returned pointer gives access to the dialog's widgets. The
    // cast is unchecked and relies on showProgressBar making this type.
    BarPtr Open(bool cancellable, int32_t value = 0) {
        interface_ = gui_->showProgressBar(Str("QC-T-0"), Str("loading"), value, cancellable,
                                           sg::MessageBoxDelegate::bind<&Results::onResult>(results_.raw()), 9);
        return BarPtr(static_cast<Bar*>(interface_->getController().raw()));
    }
    // A progress widget without a label reads as "". The widget itself must exist, so this can't
    // be called once the dialog has closed and dropped progressText.
    static std::string Text(const BarPtr& bar) {
        return bar->progressText->label ? utf8(bar->progressText->label->getText()) : "";
    }
    sg::ProgressableControllerPtr interface_;
    lang::DPtr<Results> results_;
};

TEST_F(ProgressBarTest, PercentTextAndHidingForGood) {
    Start();
    const BarPtr bar = Open(false, 0);
    EXPECT_EQ(Text(bar), "0%");
    struct Step {
        int32_t value;
        bool visible;
        const char* text;
    };
    // The order matters: 150 shows that the value isn't capped at 100, -1 hides the text, and the
    // 50 after it must not bring the text back. A null text skips the comparison for the hidden
    // steps.
    const Step steps[] = {{42, true, "42%"}, {150, true, "150%"}, {-1, false, nullptr}, {50, false, nullptr}};
    for (const Step& s : steps) {
        interface_->setProgress(s.value);
        EXPECT_EQ(bar->progressText->isInState(GUI_STATE_VISIBLE), s.visible) << s.value;
        if (s.text) {
            EXPECT_EQ(Text(bar), s.text) << s.value;
        }
    }
}

TEST_F(ProgressBarTest, ValueStoredBeforeShowAppearsWithTheContent) {
    Start();
    // Made by hand because Open puts the dialog on the stack straight away, which leaves no moment
    // to set a value before it is shown.
    const BarPtr bar(new Bar(gui_.raw(), 1, Str("QC-T-0"), nullptr, 5, nullptr, {}, 0));
    bar->setProgress(73);
    gui_->addController(sg::WidgetControllerPtr(bar.raw()));
    EXPECT_EQ(Text(bar), "73%");
}

TEST_F(ProgressBarTest, NotCancellableIgnoresACancelAction) {
    Start();
    const BarPtr bar = Open(false);
    for (const char16_t* b : {u"okBtn", u"cancelBtn", u"additionalBtn"})
        EXPECT_FALSE(bar->named(b)->isInState(GUI_STATE_VISIBLE)) << utf8(lang::DStringPtr(b));
    // The hidden button can't be clicked by a user, so the handler is called directly; it must
    // check for itself that cancelling is allowed.
    bar->onCancelBtnClick();
    gui_->update(16);
    EXPECT_TRUE(results_->got.empty());
    EXPECT_EQ(Stack(), "FaderWidgetController,ProgressBarWidgetController");
}

TEST_F(ProgressBarTest, CancellableReportsOnce) {
    Start();
    const BarPtr bar = Open(true);
    ASSERT_TRUE(bar->named(u"cancelBtn")->isInState(GUI_STATE_VISIBLE));
    EXPECT_EQ(utf8(bar->named(u"cancelBtnTxt")->label->getText()), "Cancel");
    bar->named(u"cancelBtn")->fireEvent(guilib::GUISpotEvent::GUI_SPOT_CLICK, false, nullptr);
    gui_->update(16);
    // The second update gives a repeated report the chance to arrive; the list must still hold a
    // single entry.
    gui_->update(16);
    EXPECT_EQ(results_->got, std::vector<std::string>{"0/9"});
    EXPECT_TRUE(gui_->controllerStack->isEmpty());
    // The dialog has let go of its widgets, though the test's pointer still keeps the object
    // itself.
    EXPECT_FALSE(bar->progressText);
}

TEST_F(ProgressBarTest, TallItemGrowsTheDialog) {
    struct Case {
        int32_t w, h, itemHeight;
    };
    const Case cases[] = {{480, 320, 120}, {480, 320, 260}, {1920, 1080, 600}};
    for (const Case& c : cases) {
        const std::string item = "<?xml version=\"1.0\"?><resource><object class=\"wxPanel\"><size>40," +
                                 std::to_string(c.itemHeight) +
                                 "</size><object class=\"wxPanel\" variable=\"progressText\"/></object></resource>";
        // Replaces the sample item that SetUp loaded, under both spellings of the name. This has
        // to come before Start, which preloads the layouts.
        sets_.locator_->files["gui/progressBarItem.wxs"] = item;
        sets_.locator_->files["/gui/progressBarItem.wxs"] = item;
        Resize(c.w, c.h);
        gui_ = sg::GUIController::create();
        Start();
        const BarPtr bar = Open(false);
        const guilib::GUIRect r = bar->root->getRect();
        // The width follows the height by the golden ratio, cut to a whole number and capped at
        // the screen. On a 480 wide screen a height of 260 gives 420, while 300 would give 485 and
        // is held at 480.
        const int32_t wantW = std::min(static_cast<int32_t>(r.height * sg::kGoldenRatio), c.w);
        const std::string where = std::to_string(c.w) + "x" + std::to_string(c.h) + " " + std::to_string(c.itemHeight);
        EXPECT_GE(r.height, std::min(c.itemHeight, c.h)) << where;
        EXPECT_LE(r.height, c.h) << where;
        // Once the height has reached the screen's, the ratio is no longer required, only that the
        // width fits.
        if (r.height < c.h) {
            EXPECT_EQ(r.width, wantW) << where;
        }
        EXPECT_LE(r.width, c.w) << where;
        EXPECT_EQ(r.x, (c.w - r.width) >> 1) << where;
        EXPECT_EQ(r.y, (c.h - r.height) >> 1) << where;
        // Let go before the next pass replaces the controller this interface came from.
        interface_ = nullptr;
    }
}

class ProgressIconTest : public ScreensTest {
protected:
    // A "/img/guiAnims" whose "loader" is w x h (none for 0).
    void Anims(int32_t w, int32_t h) {
        std::string source = "atlas 64 64\nregion 0 0 8 8 FF000000\n";
        if (w > 0) source += "region 0 0 " + std::to_string(w) + " " + std::to_string(h) + " FF3C7DD9\n";
        source += "animation white_to_gray\nframe 1\nlayer 0\n";
        // Layer 1 names the second region, counted from 0, so the region and this animation are
        // left out together. Without them the set still loads with its other animation.
        if (w > 0) source += "animation loader\nframe 1\nlayer 1\n";
        sets_.Install("/img/guiAnims", sets_.Compiled(source));
    }
    IconPtr Open() { return IconPtr(static_cast<Icon*>(gui_->showProgressIcon().raw())); }
};

TEST_F(ProgressIconTest, CentredWithTruncatingHalves) {
    struct Case {
        int32_t screenW, screenH, w, h;
        sg::Point want;
    };
    // Screen and image are halved separately and then subtracted. For 33x31 on 480x320 that is 240
    // - 16 = 224 and 160 - 15 = 145; halving the difference instead would give 223 and 144. With
    // no image the position is the truncated screen centre, 240 and 160 for 481x321.
    const Case cases[] = {{480, 320, 32, 32, {224, 144}}, {480, 320, 33, 31, {224, 145}}, {481, 321, 0, 0, {240, 160}}};
    for (const Case& c : cases) {
        Anims(c.w, c.h);
        Resize(c.screenW, c.screenH);
        gui_ = sg::GUIController::create();
        Start();
        IconPtr icon;
        // Catching the raise here turns it into a code the assertion can print in hex; 0 means
        // that nothing was raised.
        const uint32_t code = raisedCode([&] { icon = Open(); });
        ASSERT_EQ(code, 0u) << std::hex << code;
        const guilib::GUIRect b = icon->getBounds();
        if (c.w > 0) {
            EXPECT_EQ(b, (guilib::GUIRect{c.want.x, c.want.y, c.w, c.h})) << c.w << "x" << c.h;
        } else {
            EXPECT_EQ(b, guilib::GUIRect{}) << "no loader, nothing drawn";
            EXPECT_EQ(icon->getPosition().x, c.want.x);
            EXPECT_EQ(icon->getPosition().y, c.want.y);
        }
        icon->close();
    }
}

TEST_F(ProgressIconTest, ConsumesEveryPointerEventWhileStacked) {
    // The second pass has no loader image, so input must be consumed even when the icon draws
    // nothing.
    for (int32_t w : {32, 0}) {
        Anims(w, w);
        gui_ = sg::GUIController::create();
        Start();
        const PlainScreenPtr below = Plain("below");
        gui_->addController(sg::WidgetControllerPtr(below.raw()));
        const IconPtr icon = Open();
        // Cleared after both controllers are up, so calls noted while they were being added can't
        // be mistaken for a reaction to the events below.
        g_screenLog.clear();
        // Two opposite corners of the 480x320 screen and a point outside it: the icon takes events
        // wherever they fall, not just over its image.
        for (const sg::Point p : {sg::Point{0, 0}, sg::Point{479, 319}, sg::Point{-5, 900}}) {
            EXPECT_TRUE(gui_->hitTest(p.x, p.y)) << w;
            EXPECT_TRUE(gui_->pointerEvent(0, p.x, p.y)) << w;
        }
        EXPECT_EQ(g_screenLog.find("below.pointer"), std::string::npos) << g_screenLog;
        EXPECT_TRUE(gui_->keyEvent(0, 5));
        icon->close();
        below->close();
    }
}

TEST_F(ProgressIconTest, BoundsPositionAndClose) {
    Anims(32, 32);
    Start();
    const IconPtr icon(new Icon(gui_.raw(), sg::Point{240, 160}));
    EXPECT_EQ(icon->getBounds(), guilib::GUIRect{});
    // Counted before the icon is added, so that the close can be checked against it at the end.
    const int32_t windows = guilib::GUIEngine::getInstance()->getWindowCount();
    gui_->addController(sg::WidgetControllerPtr(icon.raw()));
    EXPECT_TRUE(guilib::GUIEngine::getInstance()->getTopWindow().sameOrEqual(icon->mainWidget));
    const int32_t shown = guilib::GUIEngine::getInstance()->getWindowCount();
    icon->show();
    // An equal count means the old window was removed as well; a show that only added one would
    // leave an extra window behind.
    EXPECT_EQ(guilib::GUIEngine::getInstance()->getWindowCount(), shown) << "a second show replaces the widget";
    EXPECT_TRUE(guilib::GUIEngine::getInstance()->getTopWindow().sameOrEqual(icon->mainWidget));
    icon->setPosition(sg::Point{10, 10});
    // The position is the top left corner, and the size still comes from the 32x32 image.
    EXPECT_EQ(icon->getBounds(), (guilib::GUIRect{10, 10, 32, 32}));
    EXPECT_EQ(icon->getPosition().x, 10);
    EXPECT_EQ(icon->getPosition().y, 10);
    // Another window on top does not defer the close.
    const PlainScreenPtr top = Plain("top");
    gui_->addController(sg::WidgetControllerPtr(top.raw()));
    icon->close();
    EXPECT_EQ(guilib::GUIEngine::getInstance()->getWindowCount(), windows);
    EXPECT_EQ(Stack(), "top");
    EXPECT_EQ(icon->getBounds(), guilib::GUIRect{});
}

TEST_F(ProgressIconTest, MissingImageSetOrDeadGuiRaises) {
    Start();
    // An empty hash put in after Start leaves the icon no image set to find.
    gui_->imageManagerHash = new guilib::GUIImageManagerHash();
    EXPECT_EQ(raisedCode([&] { Open(); }), lang::DNullPointerException);
    const IconPtr icon(new Icon(gui_.raw(), sg::Point{}));
    // The icon was given a raw pointer to the controller, and here it outlives it; show must raise
    // and not carry on.
    gui_ = nullptr;
    EXPECT_EQ(raisedCode([&] { icon->show(); }), lang::DNullPointerException);
}

}  // namespace
}  // namespace qmt::test
