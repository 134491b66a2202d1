// A button in the view on Mesa under a private Xvfb, clicked through XTest: the click
// travels through the launcher's window and pointer device to the UI controller, runs the
// button's handler once, and the frame read back shows the button's up look again.
#include "tests/engine/gx/core/gx_x11_fixture.h"

#include <X11/extensions/XTest.h>

#include "engine/ui/signal/signal.h"
#include "engine/ui/ui_init.h"
#include "engine/ui/view/ui_controller.h"
#include "engine/ui/view/ui_view.h"
#include "engine/ui/widget/ui_button.h"
#include "launcher/core/device/device_api.h"
#include "launcher/core/subsystems/subsystems.h"
#include "launcher/graphics/window/main_window.h"
#include "launcher/host/host_thread.h"

namespace zu::test {
namespace {

struct ButtonClicks {
    void OnClick(CZuUIElement*) { ++count; }
    int count = 0;
};

class ButtonX11 : public GlLayerX11 {
protected:
    // Brings up graphics, keyboard and UI, then the controller and the view. A failed assertion or
    // a skip leaves only this function, so the caller must check for both before it goes on.
    void Start() {
        StartLayer("SysGlesVersion = 2\nWinPosX = 0\nWinPosY = 0\n[GX]\n");
        if (IsSkipped() || HasFatalFailure()) return;
        ProvideGeometryComponents();
        ZuGxInit();
        ASSERT_TRUE(g_zuGx->modeFlags & kZuGxModeHwRaster) << "hardware rasterisation on Mesa";
        ASSERT_EQ(k7q::SubsystemsStart(k7q::kSubsystemKeyboard), 0);
        k7q::DeviceCore().applicationRunning = true;
        ZuUIInit();
        controller_ = new CZuUIController();
        view_ = new CZuUIView();
        view_->Layout();
    }
    // Also runs after a skipped start, hence the null check on the view. The texture is released
    // only after the elements whose looks point to it, and the loops undo each initialisation that
    // is still counted.
    void TearDown() override {
        if (view_) view_->DestroyElements();
        delete controller_;
        delete view_;
        texture_.reset();
        while (ZuUIInitCount() > 0) ZuUITerminate();
        while (ZuGxInitCount() > 0) ZuGxTerminate();
        k7q::DeviceCore().applicationRunning = false;
        GlLayerX11::TearDown();
    }
    CZuUIStyle Look(CZuColour colour) {
        auto* s = new CZuUIPropertySet();
        // The style gets the bare pointer while texture_ stays the owner, so the texture must be
        // created before the first Look and outlive the elements.
        s->SetProperty("texture", CZuPropertyPtr<CZuTexture>{texture_.get(), 0});
        s->SetProperty("imageColour", colour);
        s->SetProperty("drawableType", ZuPropHash{ZuStringHash("image")});
        CZuUIStyle style;
        style.SetInline(s);
        return style;
    }
    // One frame of the game's loop: input, update, render, draw.
    void Frame() {
        // The window's events have to be pumped before the controller's Update, so that a click
        // can be seen in the same frame that draws its result.
        k7q::WindowEventsPump();
        k7q::k7qDeviceYield(5);
        controller_->Update();
        view_->Update(16);
        ZuGxSetColClear(0, 0, 0, 255);
        ZuGxClear(kZuGxClearAll);
        view_->Render();
        ZuGxFlush();
    }
    void AtWindow(int x, int y) {
        Window window = Native(k7q::MainWindowHandle());
        int rootX = 0, rootY = 0;
        Window child;
        // XTest moves the pointer in screen coordinates, so the point in the window is converted
        // first. The button events carry no position and act wherever the pointer was left.
        XTranslateCoordinates(observer_, window, DefaultRootWindow(observer_), x, y, &rootX, &rootY, &child);
        XTestFakeMotionEvent(observer_, DefaultScreen(observer_), rootX, rootY, CurrentTime);
        XSync(observer_, False);
    }

    CZuUIController* controller_ = nullptr;
    CZuUIView* view_ = nullptr;
    std::unique_ptr<CZuTexture> texture_;
};

TEST_F(ButtonX11, AClickRunsTheHandlerOnceAndTheUpLookReturns) {
    SKIP_WITH_MESA_UNDER_ASAN();
    Start();
    if (IsSkipped() || HasFatalFailure()) return;
    int ignored;
    if (!XTestQueryExtension(observer_, &ignored, &ignored, &ignored, &ignored))
        GTEST_SKIP() << "the X server has no XTest";
    // A click sent before the window is on the screen would miss it.
    ASSERT_TRUE(WaitViewable(Native(k7q::MainWindowHandle())));
    const uint32_t white = 0xffffffffu;
    // A single white pixel, so that the image colour of each look appears unchanged in the frame.
    texture_ = GxTestTexture(&white, 1, 1);
    ASSERT_NE(texture_, nullptr);

    ButtonClicks clicks;
    view_->AddDelegate("Clicks", "clicks",
                       new CZuUISlotN<ButtonClicks, CZuUIElement*>(&clicks, &ButtonClicks::OnClick, "onClick"));
    auto* button = new CZuUIButton();
    button->Properties().SetProperty("buttonUp", Look({0, 200, 0, 255}));
    button->Properties().SetProperty("buttonDown", Look({200, 0, 0, 255}));
    button->ConnectOnButtonClick("onClick", "clicks", false);
    view_->AddElement(button);
    // The button covers x 50 to 150 and y 25 to 75, so (100, 50), which is clicked and read back,
    // is its centre.
    button->SetPos({50, 25}, false);
    button->SetSize({100, 50}, false);
    view_->Reactivate();
    Frame();
    EXPECT_EQ(ReadBack(100, 50), (Rgba{0, 200, 0, 255})) << "up before the click";

    AtWindow(100, 50);
    XTestFakeButtonEvent(observer_, 1, True, CurrentTime);
    XSync(observer_, False);
    bool sawDown = false;
    // Both waits share these 5 seconds: if the press takes 4, the release has 1 left.
    const int64_t deadline = k7q::host::WaitClockMs() + 5000;
    while (!button->IsPressed() && k7q::host::WaitClockMs() < deadline) Frame();
    // The press arrives in a frame's Update and the same frame then renders, so the down look can
    // be read without another one. If the press never came, sawDown stays false and the release is
    // sent regardless.
    if (button->IsPressed()) sawDown = ReadBack(100, 50) == Rgba{200, 0, 0, 255};
    XTestFakeButtonEvent(observer_, 1, False, CurrentTime);
    XSync(observer_, False);
    while (clicks.count == 0 && k7q::host::WaitClockMs() < deadline) Frame();
    // A second run of the handler would show up in these frames and raise the count above 1.
    for (int i = 0; i < 5; ++i) Frame();  // nothing more arrives

    EXPECT_TRUE(sawDown) << "the down look while the button is held";
    EXPECT_EQ(clicks.count, 1);
    EXPECT_FALSE(button->IsPressed());
    EXPECT_EQ(ReadBack(100, 50), (Rgba{0, 200, 0, 255})) << "up after the click";
}

}  // namespace
}  // namespace zu::test
