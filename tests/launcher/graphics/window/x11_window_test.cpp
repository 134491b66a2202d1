/*
 * Checks the launcher's windows on a real X server, from the outside: observer_ is a separate
 * connection that reads titles, hints and geometry and sends synthetic events. As the two
 * connections are not in step, the tests wait with a time limit, for a viewable window, a title or
 * a close request. A close request also serves as a marker, because events sent before it have
 * been dispatched by the time it arrives. One test runs the UI thread and collects the messages in
 * a Probe; the others that need events dispatched pump them on the test's own thread.
 */
#include "tests/launcher/graphics/support/x11_fixture.h"

#include <X11/keysym.h>
#include <unistd.h>

#include <condition_variable>
#include <mutex>
#include <vector>

#include "launcher/core/subsystems/subsystems.h"
#include "launcher/graphics/gl/gl_device.h"
#include "launcher/graphics/window/fullscreen.h"
#include "launcher/core/threads/ui_thread.h"

namespace k7q {
namespace {

class X11Window : public testing::X11Test {
protected:
    std::string Title(Window w) {
        // Xlib allocates the name, so it is copied into the string before it is freed; a window
        // without a title gives an empty string.
        char* name = nullptr;
        std::string title;
        if (XFetchName(observer_, w, &name) && name) title = name;
        if (name) XFree(name);
        return title;
    }
    // The launcher's own connection may not have reached the server yet: wait, bounded.
    std::string TitleOnceItIs(Window w, const std::string& expected) {
        std::string title;
        // At most 200 tries 10 ms apart, about 2 seconds. The last title read is returned, so a
        // failed comparison shows what was there.
        for (int i = 0; i < 200 && (title = Title(w)) != expected; ++i) usleep(10000);
        return title;
    }
    // Sends a close request to the window and pumps until it arrives (bounded): everything
    // sent before it has been dispatched then.
    bool CloseRequestArrives(Window w) {
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = w;
        e.xclient.message_type = XInternAtom(observer_, "WM_PROTOCOLS", False);
        e.xclient.format = 32;
        e.xclient.data.l[0] = static_cast<long>(XInternAtom(observer_, "WM_DELETE_WINDOW", False));
        // With an empty event mask the server sends the event to the client that created the
        // window, whatever events that client has selected.
        XSendEvent(observer_, w, False, NoEventMask, &e);
        XSync(observer_, False);
        // Cleared before the pump, so that an older request cannot pass for this one.
        DeviceCore().quitRequested = false;
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!DeviceCore().quitRequested && std::chrono::steady_clock::now() < deadline) WindowEventsPump();
        const bool arrived = DeviceCore().quitRequested;
        // Cleared again so that the request does not look like a real wish to quit to what runs
        // next.
        DeviceCore().quitRequested = false;
        return arrived;
    }
};

TEST_F(X11Window, AppearsWithTheConfiguredGeometry) {
    StartX("[K7Q]\nWinWidth=200\nWinHeight=150\nWinPosX=30\nWinPosY=40\nWinTitle=\"Clan window\"\n");
    ASSERT_EQ(MainWindowInit(), 0);
    Window w = Native(MainWindowHandle());
    ASSERT_TRUE(WaitViewable(w));
    XWindowAttributes a;
    ASSERT_TRUE(XGetWindowAttributes(observer_, w, &a));
    EXPECT_EQ(a.width, 200);
    EXPECT_EQ(a.height, 150);
    int x = 0, y = 0;
    Window child;
    // The attributes hold a position relative to the parent, so the corner is translated to the
    // root window before it is compared with the settings.
    XTranslateCoordinates(observer_, w, DefaultRootWindow(observer_), 0, 0, &x, &y, &child);
    EXPECT_EQ(x, 30);
    EXPECT_EQ(y, 40);
    EXPECT_EQ(TitleOnceItIs(w, "Clan window"), "Clan window");
    XSizeHints hints{};
    long supplied = 0;
    ASSERT_TRUE(XGetWMNormalHints(observer_, w, &hints, &supplied));
    // A fixed size is told to the window manager through its limits: the largest width equals the
    // current one, 200.
    EXPECT_EQ(hints.max_width, 200) << "not resizable by default";
    ASSERT_EQ(MainWindowSetTitle("Saga"), 0);
    XSync(observer_, False);
    EXPECT_EQ(TitleOnceItIs(w, "Saga"), "Saga");
}

TEST_F(X11Window, TitleFallsBackToTheCaptionAndResizingIsOpen) {
    StartX("[K7Q]\nSysAppCaption=\"Caption\"\nWinResizable=1\n");
    ASSERT_EQ(MainWindowInit(), 0);
    Window w = Native(MainWindowHandle());
    XSync(observer_, False);
    EXPECT_EQ(TitleOnceItIs(w, "Caption"), "Caption");
    XSizeHints hints{};
    long supplied = 0;
    ASSERT_TRUE(XGetWMNormalHints(observer_, w, &hints, &supplied));
    EXPECT_EQ(hints.min_width, 1) << "resizable down to one pixel";
    // The flag must be missing altogether, since a resizable window has no upper limit and
    // max_width then means nothing.
    EXPECT_FALSE(supplied & hints.flags & PMaxSize);
}

TEST_F(X11Window, WithoutTitleSettingsTheRuntimeNameStands) {
    StartX("[K7Q]\n");
    ASSERT_EQ(MainWindowInit(), 0);
    XSync(observer_, False);
    EXPECT_EQ(TitleOnceItIs(Native(MainWindowHandle()), "Velkaro System Runtime"), "Velkaro System Runtime");
}

// Messages as the window procedure receives them, on the UI thread.
struct Probe {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::vector<uintptr_t>> messages;  // message, wParam, lParam
    bool closed = false;
};
// The procedure gets no pointer of the caller's, so it finds the probe here; it must be set before
// a window of the class exists.
Probe* g_probe = nullptr;

intptr_t ProbeProc(WindowHandle, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    std::lock_guard lock(g_probe->mutex);
    // Create, paint and size messages come from making and mapping the window, not from the events
    // the test sends, so they are kept out of the comparison.
    if (message != kMsgCreate && message != kMsgPaint && message != kMsgSize)
        g_probe->messages.push_back({message, wParam, static_cast<uintptr_t>(lParam)});
    if (message == kMsgClose) g_probe->closed = true;
    g_probe->changed.notify_all();
    return 0;
}

TEST_F(X11Window, SyntheticEventsReachTheProcedureAsMessages) {
    StartX("[K7Q]\n");
    Probe probe;
    g_probe = &probe;
    // From here on the UI thread delivers the messages, and the test only waits and never pumps.
    ASSERT_EQ(UiThreadStart(), 0);
    ASSERT_TRUE(WindowClassRegister("probe", ProbeProc));
    WindowHandle window = WindowCreateOnOS("probe", "probe", 0x82ca0000, 0, 0, 100, 80, 0);
    ASSERT_NE(window, 0u);
    WindowShowOnOS(window, true);
    Window w = Native(window);
    ASSERT_TRUE(WaitViewable(w));

    // The event is taken by value, so filling in the window and display leaves the caller's copy
    // free to be changed and sent again. With a mask, the event reaches just those clients that
    // selected it on the window.
    auto send = [&](XEvent e, long mask) {
        e.xany.window = w;
        e.xany.display = observer_;
        XSendEvent(observer_, w, False, mask, &e);
    };
    XEvent e{};
    e.xkey.type = KeyPress;
    e.xkey.keycode = XKeysymToKeycode(observer_, XK_a);
    e.xkey.root = DefaultRootWindow(observer_);
    send(e, KeyPressMask);
    // The key code and root stay from the press; just the type changes.
    e.xkey.type = KeyRelease;
    send(e, KeyReleaseMask);
    // XEvent is a union, so it is cleared between kinds to keep one event's fields from being read
    // as another's.
    e = {};
    e.xbutton.type = ButtonPress;
    e.xbutton.button = Button1;
    e.xbutton.x = 10;
    e.xbutton.y = 20;
    send(e, ButtonPressMask);
    // X reports the wheel as button presses: button 5 is a turn down, expected below as a wheel
    // message of -120 (0xFF88) at the same 10,20.
    e.xbutton.button = Button5;
    send(e, ButtonPressMask);
    e = {};
    e.xmotion.type = MotionNotify;
    e.xmotion.x = 3;
    e.xmotion.y = 4;
    e.xmotion.state = Button1Mask;
    send(e, PointerMotionMask);
    e = {};
    e.xfocus.type = FocusIn;
    e.xfocus.mode = NotifyNormal;
    e.xfocus.detail = NotifyNonlinear;
    send(e, FocusChangeMask);
    e = {};
    e.xclient.type = ClientMessage;
    e.xclient.message_type = XInternAtom(observer_, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(XInternAtom(observer_, "WM_DELETE_WINDOW", False));
    send(e, NoEventMask);
    XFlush(observer_);

    std::unique_lock lock(probe.mutex);
    // Waiting releases the lock so that ProbeProc can record. The close request was sent last and
    // events keep their order, so once closed is set the earlier ones are in the list.
    ASSERT_TRUE(probe.changed.wait_for(lock, std::chrono::seconds(5), [&] { return probe.closed; }));
    // X key codes are 8 above the scan codes; key code 38, for instance, gives 30.
    const uint32_t keyScan = static_cast<uint32_t>(XKeysymToKeycode(observer_, XK_a) - 8);
    // One event can give two messages: the key press also gives a character, and the focus also
    // activates the application. The key release has bits 30 and 31 set; 3u keeps that value
    // unsigned, so widening it to 64 bits does not fill the upper half with ones.
    const std::vector<std::vector<uintptr_t>> expected = {
        {kMsgKeyDown, 'A', 1 | keyScan << 16},
        {kMsgChar, 'a', 1},
        {kMsgKeyUp, 'A', 1 | keyScan << 16 | 3u << 30},
        {kMsgLButtonDown, kMouseKeyLeft, static_cast<uintptr_t>(PackPoint(10, 20))},
        {kMsgMouseWheel, uintptr_t{0xFF88} << 16, static_cast<uintptr_t>(PackPoint(10, 20))},
        {kMsgMouseMove, kMouseKeyLeft, static_cast<uintptr_t>(PackPoint(3, 4))},
        {kMsgSetFocus, 0, 0},
        {kMsgActivateApp, 1, 0},
        {kMsgClose, 0, 0},
    };
    EXPECT_EQ(probe.messages, expected);
    // Released before the thread is stopped: ProbeProc takes the same mutex, and a message
    // arriving during the stop would otherwise block the UI thread while this one waits for it.
    lock.unlock();
    UiThreadStop();
    // The probe is a local of this test, so the pointer is dropped, but only after the thread that
    // uses it has ended.
    g_probe = nullptr;
}

intptr_t QuietProc(WindowHandle, uint32_t, uintptr_t, intptr_t) { return 0; }

// The main window's first size is reported when it is made, as the platform does, not when
// the server maps it: a child made before the map arrived (a media window on a loaded
// machine) keeps its own size.
TEST_F(X11Window, AChildMadeBeforeTheFirstMapKeepsItsSize) {
    StartX("[K7Q]\nWinWidth=200\nWinHeight=150\n");
    ASSERT_EQ(MainWindowInit(), 0);
    ASSERT_TRUE(WindowClassRegister("quiet child", QuietProc));
    // Made on purpose before the wait below, while the main window's map may still be on its way.
    // Its 64 x 32 differs from the parent's 200 x 150, so a size message passed on to the children
    // would show.
    WindowHandle child = WindowCreateOnOS("quiet child", "", kStyleChild | kStyleVisible, 10, 10, 64, 32,
                                          MainWindowHandle());
    ASSERT_NE(child, 0u);
    Window w = Native(MainWindowHandle());
    ASSERT_TRUE(WaitViewable(w));
    // A close request after the map: once it is delivered, so is everything the map caused.
    ASSERT_TRUE(CloseRequestArrives(w));
    XWindowAttributes a;
    ASSERT_TRUE(XGetWindowAttributes(observer_, Native(child), &a));
    EXPECT_EQ(a.x, 10);
    EXPECT_EQ(a.width, 64);
    EXPECT_EQ(a.height, 32);
}

// A window manager of the test's own: it puts the window into a frame and minimises it the
// way one does (WM_STATE iconic, unmapped).
TEST_F(X11Window, UnderAFramePositionIsTheFramesAndAResizeRestoresAMinimisedWindow) {
    StartX("[K7Q]\nWinWidth=200\nWinHeight=150\nWinPosX=30\nWinPosY=40\n");
    ASSERT_EQ(MainWindowInit(), 0);
    Window w = Native(MainWindowHandle());
    ASSERT_TRUE(WaitViewable(w));
    const Window root = DefaultRootWindow(observer_);
    // The client sits at 7,21 inside a frame at 50,60, which puts its own corner at 57,81. The
    // position expected below is 50,60, that of the frame.
    Window frame = XCreateSimpleWindow(observer_, root, 50, 60, 220, 190, 0, 0, 0);
    XMapWindow(observer_, frame);
    XReparentWindow(observer_, w, frame, 7, 21);
    XSync(observer_, False);
    int32_t x = 0, y = 0;
    ASSERT_EQ(WindowGetPosition(MainWindowHandle(), &x, &y), 0);
    EXPECT_EQ(x, 50);
    EXPECT_EQ(y, 60);

    const Atom wmState = XInternAtom(observer_, "WM_STATE", False);
    // The state 3 is IconicState and the second item is the icon window, none here. Xlib takes
    // 32-bit items as long, whatever the size of long.
    long iconic[2] = {3, 0};
    XChangeProperty(observer_, w, wmState, wmState, 32, PropModeReplace, reinterpret_cast<unsigned char*>(iconic), 2);
    XUnmapWindow(observer_, w);
    XSync(observer_, False);
    // The resize has to map the window again as well as size it, or the wait for a viewable window
    // would fail.
    WindowResizeClientOnOS(MainWindowHandle(), 120, 90);
    ASSERT_TRUE(WaitViewable(w));
    XWindowAttributes a;
    ASSERT_TRUE(XGetWindowAttributes(observer_, w, &a));
    EXPECT_EQ(a.width, 120);
    EXPECT_EQ(a.height, 90);
}

// The full-screen GL window that loses the focus to another window goes back to the window
// (nothing happens while windowed); losing it to none marks it for re-entry instead.
TEST_F(X11Window, AFocusLossToNoWindowMarksTheGlWindowForReentry) {
    StartX("[K7Q]\n");
    ASSERT_EQ(MainWindowInit(), 0);
    // The window gets the GL window's real procedure but no GL device; what the test looks at is
    // how that procedure treats the focus.
    WindowClassRegister("k7qGLWndClass", GLWndProc);
    WindowHandle popup = WindowCreateOnOS("k7qGLWndClass", "", 0x80000000u | kStyleVisible, 0, 0, 100, 80, 0);
    ASSERT_NE(popup, 0u);
    Window w = Native(popup);
    ASSERT_TRUE(WaitViewable(w));
    // The detail tells where the focus went, and it is the one field that differs between the
    // cases.
    auto focusOut = [&](int detail) {
        XEvent e{};
        e.xfocus.type = FocusOut;
        e.xfocus.window = w;
        e.xfocus.mode = NotifyNormal;
        e.xfocus.detail = detail;
        XSendEvent(observer_, w, False, FocusChangeMask, &e);
    };
    struct Case {
        int detail;
        bool marked;
    };
    // NotifyNonlinear means that another window took the focus; with NotifyPointerRoot and
    // NotifyDetailNone no window has it, and these two must mark the window.
    for (const Case& c : {Case{NotifyNonlinear, false}, Case{NotifyPointerRoot, true}, Case{NotifyDetailNone, true}}) {
        focusOut(c.detail);
        // Once the close request is in, the focus event sent before it has been handled, so the
        // flags can be read.
        ASSERT_TRUE(CloseRequestArrives(w)) << c.detail;
        EXPECT_EQ(WindowForegroundExists(), !c.marked) << c.detail;
        // Taking the flag also clears it, so the next case starts unmarked.
        EXPECT_EQ(WindowReenterFlagTake(), c.marked) << c.detail;
        EXPECT_FALSE(WindowIsFullscreen()) << c.detail;
    }
    WindowDestroyOnOS(popup);
}

}  // namespace
}  // namespace k7q
