// The wait dialog and the inform box from the sample layouts: sizes and places on two
// screens, the close button, and the inform box's start above the screen.
#include "sdk/screens/overlay_controllers.h"
#include "tests/sdk/screens/screens_fixture.h"

namespace qmt::test {
namespace {

// The panel is half the longer screen side wide, its height is that width divided by the golden
// ratio, and fractions are dropped. At 1280x720 the width is 640, the height 640 / 1.618 = 395 and
// the top (720 - 395) / 2 = 162. Turning 480x320 into 320x480 keeps the 240x148 size and moves
// only the corner.
TEST_F(ScreensTest, TheWaitDialogCentresAGoldenPanelOfHalfTheLongerSide) {
    const struct {
        int32_t w, h;
        guilib::GUIRect rect;
    } cases[] = {{480, 320, {120, 86, 240, 148}}, {320, 480, {40, 166, 240, 148}}, {1280, 720, {320, 162, 640, 395}}};
    for (const auto& c : cases) {
        Resize(c.w, c.h);
        // A controller copies the screen size when it is made, so the one from SetUp would still
        // lay out for 480x320.
        gui_ = sg::GUIController::create();
        Start();
        gui_->showWaitDialog(Str("QC-T-13"), Str("QC-T-3"));
        const sg::WaitDialogControllerPtr wait = gui_->waitDialog;
        ASSERT_TRUE(wait);
        EXPECT_EQ(wait->root->getRect(), c.rect) << c.w << "x" << c.h;
        const guilib::GUIWidgetPtr close = sg::GUILibWidgetController::findWidget(wait->root, wait->widgetNames, Str("closeBtn"));
        // The close button is at least a quarter of the panel wide.
        EXPECT_EQ(close->minSize.x, c.rect.width >> 2) << c.w << "x" << c.h;
        // The minimum is exactly a quarter (240 gives 60, 640 gives 160), while the laid-out
        // button may be wider.
        EXPECT_GE(close->getWidth(), c.rect.width >> 2) << c.w << "x" << c.h;
        EXPECT_EQ(Stack(), "FaderWidgetController,WaitDialogController");
        // The dialog and its fader leave the stack at once, with no update in between.
        gui_->hideWaitDialog(nullptr, nullptr, nullptr);
        EXPECT_FALSE(gui_->waitDialog);
        EXPECT_EQ(Stack(), "");
    }
}

TEST_F(ScreensTest, TheWaitDialogsCloseButtonClosesIt) {
    Start();
    gui_->showWaitDialog(Str("QC-T-13"), Str("QC-T-3"));
    const sg::WaitDialogControllerPtr wait = gui_->waitDialog;
    sg::GUILibWidgetController::findWidget(wait->root, wait->widgetNames, Str("closeBtn"))
        ->fireEvent(guilib::GUISpotEvent::GUI_SPOT_CLICK, false, nullptr);
    gui_->update(16);
    EXPECT_EQ(Stack(), "");
    // The local pointer keeps the closed dialog readable; closing has dropped its widget names.
    EXPECT_FALSE(wait->widgetNames);
    gui_->hideWaitDialog(nullptr, nullptr, nullptr);  // closes it once more: nothing happens
    EXPECT_EQ(Stack(), "");
}

TEST_F(ScreensTest, AnInformBoxStartsJustAboveTheScreenAtHalfItsWidth) {
    Start();
    const lang::DPtr<sg::InformBoxWidgetController> box(
        static_cast<sg::InformBoxWidgetController*>(gui_->showInformBox(Str("saved")).raw()));
    EXPECT_EQ(Stack(), "") << "not on the stack";
    EXPECT_EQ(engine_->getWindowCount(), 0) << "not an engine window";
    EXPECT_EQ(box->root->getWidth(), 240);
    // startY plus the height is 0, so the box's bottom edge starts level with the top of the
    // screen.
    EXPECT_EQ(box->startY, -box->root->getHeight());
    EXPECT_EQ(box->phase, sg::InformBoxWidgetController::kShown);
    EXPECT_EQ(box->appearMs, 500);
    EXPECT_EQ(box->showMs, 3000);
    EXPECT_EQ(box->disappearMs, 500);
    const guilib::GUIWidgetPtr label = sg::GUILibWidgetController::findWidget(box->root, box->widgetNames, Str("messageLabel"));
    EXPECT_EQ(Narrow(label->label->getText()), "saved");
}

}  // namespace
}  // namespace qmt::test
