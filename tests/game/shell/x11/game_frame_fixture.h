// The game's frame on Mesa under a private Xvfb: the graphics and UI libraries started over
// the launcher's window, a view and a controller; the window's pixels read back through the
// test's own X connection for the golden comparison.
#pragma once

// gtest before Xlib: Xlib's macros break gtest's names.
#include "tests/engine/gx/core/gx_x11_fixture.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/api.h"
#include "engine/ui/ui_init.h"
#include "engine/ui/view/ui_controller.h"
#include "engine/ui/view/ui_view.h"
#include "game/shell/ui_frame.h"
#include "launcher/core/device/device_api.h"
#include "launcher/core/subsystems/subsystems.h"
#include "launcher/graphics/window/main_window.h"
#include "tests/game/shell/x11/golden_picture.h"

namespace zu::test {

// The window's pixels in w x h from the top left, as RGB bytes.
inline std::vector<uint8_t> CaptureWindow(Display* display, Window window, int w, int h) {
    std::vector<uint8_t> got(size_t(w) * size_t(h) * 3);
    XImage* image = XGetImage(display, window, 0, 0, unsigned(w), unsigned(h), AllPlanes, ZPixmap);
    EXPECT_NE(image, nullptr);
    if (!image) return got;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const unsigned long p = XGetPixel(image, x, y);
            uint8_t* o = &got[(size_t(y) * size_t(w) + size_t(x)) * 3];
            o[0] = uint8_t(p >> 16), o[1] = uint8_t(p >> 8), o[2] = uint8_t(p);
        }
    XDestroyImage(image);
    return got;
}

inline int64_t g_frameClock = 0;
inline int64_t FrameClock() { return g_frameClock; }

// The module's clock entry points at the test's clock (g_frameClock) while it lives.
class FrameClockPatch {
public:
    FrameClockPatch() : saved_(g_api[kApi_k7qTimerGetMs].function) {
        g_api[kApi_k7qTimerGetMs].function = reinterpret_cast<void (*)()>(&FrameClock);
    }
    ~FrameClockPatch() { g_api[kApi_k7qTimerGetMs].function = saved_; }

private:
    void (*saved_)();
};

class GameFrameX11Test : public GlLayerX11 {
protected:
    // more: further [K7Q] settings, such as another window size; gx: the [GX] section's.
    void Start(const std::string& more = "", const std::string& gx = "") {
        StartLayer("SysGlesVersion = 2\nWinPosX = 0\nWinPosY = 0\nMemSize6 = 0x400000\n" + more + "[GX]\n" + gx);
        if (IsSkipped() || HasFatalFailure()) return;
        ProvideGeometryComponents();
        ZuGxInit();
        ASSERT_TRUE(g_zuGx->modeFlags & kZuGxModeHwRaster) << "hardware rasterisation on Mesa";
        ASSERT_EQ(k7q::SubsystemsStart(k7q::kSubsystemKeyboard), 0);
        // Pictures are read through the launcher's file device.
        ASSERT_EQ(k7q::SubsystemsStart(k7q::kSubsystemFile), 0);
        k7q::DeviceCore().applicationRunning = true;
        ZuUIInit();
        controller_ = new CZuUIController();
        view_ = new CZuUIView();
        view_->Layout();
        wymr::TheFrameLoop() = {};
        ASSERT_TRUE(WaitViewable(window()));
    }
    void TearDown() override {
        delete wymr::theSplash;
        wymr::theSplash = nullptr;
        wymr::TheFrameLoop() = {};
        if (view_) view_->DestroyElements();
        delete controller_;
        delete view_;
        while (ZuUIInitCount() > 0) ZuUITerminate();
        while (ZuGxInitCount() > 0) ZuGxTerminate();
        k7q::DeviceCore().applicationRunning = false;
        GlLayerX11::TearDown();
    }
    Window window() { return Native(k7q::MainWindowHandle()); }
    std::vector<uint8_t> Capture(int w, int h) { return CaptureWindow(observer_, window(), w, h); }

    CZuUIController* controller_ = nullptr;
    CZuUIView* view_ = nullptr;
};

}  // namespace zu::test
