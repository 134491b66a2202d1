// Real input under a private X server: XTest moves and clicks the mouse, turns the wheel and
// types on the launcher's main window, and the devices post what the window procedure made
// of it.
#include "api/k7q_pointer.h"
#include "tests/launcher/media/input/input_fixture.h"
#include "tests/launcher/graphics/support/x11_fixture.h"

#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include "launcher/host/host_thread.h"
#include "launcher/core/threads/ui_thread.h"

namespace k7q::test {
namespace {

class X11Input : public testing::X11Test {
protected:
    // The main window at the screen's top-left, both devices started and listened to.
    void StartInput() {
        StartX("[K7Q]\nWinWidth=200\nWinHeight=150\nWinPosX=0\nWinPosY=0\nKeyCharDisable=0\n");
        if (IsSkipped()) return;
        ASSERT_EQ(SubsystemsStart(kSubsystemKeyboard), 0);
        ASSERT_TRUE(SubsystemIsEnabled(kSubsystemKeyboard | kSubsystemPointer));
        DeviceCore().applicationRunning = true;
        Listen();
        ASSERT_EQ(UiThreadStart(), 0);
        ASSERT_EQ(MainWindowInit(), 0);
        window_ = Native(MainWindowHandle());
        ASSERT_TRUE(WaitViewable(window_));
        XSetInputFocus(observer_, window_, RevertToPointerRoot, CurrentTime);
        XSync(observer_, False);
        int ignored;
        if (!XTestQueryExtension(observer_, &ignored, &ignored, &ignored, &ignored))
            GTEST_SKIP() << "the X server has no XTest";
    }
    void TearDown() override {
        DeviceCore().applicationRunning = false;
        UiThreadStop();  // before the windows and the X server go
        Notices().clear();
        X11Test::TearDown();
    }
    static void Listen() { RegisterInputNotices(false); }
    // Moves the pointer to a point of the window's client area.
    void MoveTo(int x, int y) {
        int rootX = 0, rootY = 0;
        Window child;
        XTranslateCoordinates(observer_, window_, DefaultRootWindow(observer_), x, y, &rootX, &rootY, &child);
        XTestFakeMotionEvent(observer_, DefaultScreen(observer_), rootX, rootY, CurrentTime);
    }
    void Click(unsigned button) {
        XTestFakeButtonEvent(observer_, button, True, CurrentTime);
        XTestFakeButtonEvent(observer_, button, False, CurrentTime);
    }
    void Type(KeySym sym) {
        KeyCode code = XKeysymToKeycode(observer_, sym);
        XTestFakeKeyEvent(observer_, code, True, CurrentTime);
        XTestFakeKeyEvent(observer_, code, False, CurrentTime);
    }
    // Yields (which delivers the notifications) until count notices other than pointer motion
    // arrived or 5 s passed; answers those notices.
    static std::vector<Notice> AwaitNotices(size_t count) {
        std::vector<Notice> seen;
        const int64_t deadline = host::WaitClockMs() + 5000;
        while (host::WaitClockMs() < deadline) {
            k7qDeviceYield(10);
            for (Notice& n : Notices())
                if (!(n.device == K7Q_DEVICE_POINTER && n.id == 1)) seen.push_back(n);
            Notices().clear();
            if (seen.size() >= count) break;
        }
        return seen;
    }

    Window window_ = 0;
};

using V = std::vector<Notice>;

TEST_F(X11Input, ClicksWheelAndKeysReachTheDevices) {
    StartInput();
    if (IsSkipped()) return;
    MoveTo(50, 60);
    Click(1);
    Click(3);
    Click(4);  // the wheel, away from the user
    Click(5);
    Type(XK_a);
    Type(XK_Return);
    XSync(observer_, False);
    V expected{InputTest::Touch(0, 1, 50, 60, -1), InputTest::Button(0, 1, 50, 60, -1),
               InputTest::Touch(0, 0, 50, 60, -1), InputTest::Button(0, 0, 50, 60, -1),
               InputTest::Button(1, 1, 50, 60, 0),  InputTest::Button(1, 0, 50, 60, 0),
               InputTest::Button(3, 1, 50, 60, 0),  InputTest::Button(3, 0, 50, 60, 0),
               InputTest::Button(4, 1, 50, 60, 0),  InputTest::Button(4, 0, 50, 60, 0),
               InputTest::Key(23, 1),               InputTest::Char('a'),
               InputTest::Key(23, 0),               InputTest::Key(4, 1),
               InputTest::Char('\r'),               InputTest::Key(4, 0)};
    V seen = AwaitNotices(expected.size());
    EXPECT_EQ(seen, expected) << Describe(seen);
    k7qPointerUpdate();
    k7qKeyboardUpdate();
    EXPECT_EQ(k7qPointerGetX(), 50);
    EXPECT_EQ(k7qPointerGetY(), 60);
    EXPECT_EQ(k7qKeyboardGetState(23), 6);
    EXPECT_EQ(k7qKeyboardGetChar(), 'a');
}

TEST_F(X11Input, AKeyHeldWhileTheFocusGoesIsReleased) {
    StartInput();
    if (IsSkipped()) return;
    MoveTo(10, 10);
    KeyCode shift = XKeysymToKeycode(observer_, XK_Shift_L);
    XTestFakeKeyEvent(observer_, shift, True, CurrentTime);
    XSync(observer_, False);
    ASSERT_EQ(AwaitNotices(1), (V{InputTest::Key(5, 1)}));
    XSetInputFocus(observer_, PointerRoot, RevertToPointerRoot, CurrentTime);
    XSync(observer_, False);
    EXPECT_EQ(AwaitNotices(1), (V{InputTest::Key(5, 0)}));
    XTestFakeKeyEvent(observer_, shift, False, CurrentTime);
    XSync(observer_, False);
}

}  // namespace
}  // namespace k7q::test
