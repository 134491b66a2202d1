// A graphics test over a real X server: a private Xvfb, the launcher's X11 window system on
// it, and an observer connection of the test's own that reads back what the launcher did.
#pragma once

// gtest before Xlib: Xlib's macros (None, Bool) would break gtest's names.
#include "tests/launcher/graphics/support/graphics_fixture.h"
#include "tests/launcher/graphics/support/xvfb.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <string>
#include <thread>

namespace k7q::testing {

class X11Test : public GraphicsTest {
protected:
    // Skips the test when no X server can be started.
    void StartX(const std::string& settings) {
        if (!xvfb_.Start(xvfbScreen_.c_str())) GTEST_SKIP() << "Xvfb is not installed or did not start";
        auto system = host::WindowSystemOpenX11(xvfb_.Name().c_str());
        ASSERT_NE(system, nullptr);
        observer_ = XOpenDisplay(xvfb_.Name().c_str());
        ASSERT_NE(observer_, nullptr);
        Start(settings, std::move(system));
    }
    void TearDown() override {
        GraphicsTest::TearDown();
        if (observer_) XCloseDisplay(observer_);
        observer_ = nullptr;
        xvfb_.Stop();
    }
    Window Native(WindowHandle window) { return static_cast<Window>(host::WindowSystemGet().NativeWindow(window)); }
    // Waits (bounded) until the server shows the window.
    bool WaitViewable(Window w) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (std::chrono::steady_clock::now() < deadline) {
            XWindowAttributes a;
            if (XGetWindowAttributes(observer_, w, &a) && a.map_state == IsViewable) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }

    // The server's screen, for a window larger than the default.
    std::string xvfbScreen_ = "640x480x24";
    Xvfb xvfb_;
    Display* observer_ = nullptr;
};

}  // namespace k7q::testing
