/*
 * Tests the main window's procedure and its settings. The WindowProc tests hand messages straight
 * to MainWndProc and put kRecorder in place of the real input receivers, so that each message can
 * be compared with the lines of text it caused. The MainWindowSettings tests call Start with a
 * settings text of their own, then MainWindowInit, and look at the window that results. Sizes and
 * positions are read back through the launcher's window functions.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "launcher/core/device/device_api.h"
#include "launcher/graphics/window/fullscreen.h"
#include "launcher/graphics/window/main_window.h"
#include "launcher/graphics/window/window_input.h"
#include "tests/launcher/graphics/support/graphics_fixture.h"

namespace k7q {
namespace {

// Input as the keyboard and pointer devices receive it, one line per call.
std::vector<std::string> g_input;

void Note(const std::string& line) { g_input.push_back(line); }
// The functions are matched to WindowInput's members by position alone, so their order must follow
// that struct. The unnamed last arguments of motion and touch are left out of the recorded lines.
const WindowInput kRecorder{
    [](uint32_t key, bool down) { Note("key " + std::to_string(key) + (down ? " down" : " up")); },
    [](uint16_t unit) { Note("char " + std::to_string(unit)); },
    [](bool keyUps) { Note(std::string("reset keys") + (keyUps ? " with key-ups" : "")); },
    [](int32_t x, int32_t y, int32_t id, int32_t) {
        Note("motion " + std::to_string(x) + "," + std::to_string(y) + " id " + std::to_string(id));
    },
    [](int32_t id, bool pressed, int32_t x, int32_t y, int32_t) {
        Note("touch " + std::to_string(id) + (pressed ? " down " : " up ") + std::to_string(x) + "," + std::to_string(y));
    },
    [](int32_t button, bool pressed, int32_t x, int32_t y) {
        Note("button " + std::to_string(button) + (pressed ? " down " : " up ") + std::to_string(x) + "," +
             std::to_string(y));
    },
    [] { Note("release all"); },
};

class WindowProc : public testing::GraphicsTest {
protected:
    void SetUp() override {
        Start("[K7Q]\n");
        ASSERT_EQ(MainWindowInit(), 0);
        window_ = MainWindowHandle();
        g_input.clear();
        // Put in after the window has been made, so input caused by its creation goes elsewhere.
        WindowInputSet(kRecorder);
    }
    void TearDown() override {
        // Takes the recorder out before the base class shuts down, so that what the shutdown sends
        // is not recorded.
        WindowInputSet({});
        GraphicsTest::TearDown();
    }
    // The procedure is called directly, so the input has been recorded when it returns and nothing
    // needs pumping. Clearing first makes the answer that of this one message.
    std::vector<std::string> Send(uint32_t message, uintptr_t wParam, intptr_t lParam) {
        g_input.clear();
        MainWndProc(window_, message, wParam, lParam);
        return g_input;
    }
    WindowHandle window_ = 0;
};

using Lines = std::vector<std::string>;

TEST(KeyVirtualCodeFix, SidesAndPadEnter) {
    struct Case {
        uint32_t key;
        intptr_t lParam;
        uint32_t fixed;
    };
    // Bit 24 of lParam is the extended-key flag and tells left from right for 17 and 18, and the
    // pad's Enter from the main one. Shift is told apart by its scan code in bits 16 to 23
    // instead: 0x2A gives 160 and 0x36 gives 161. Other keys pass unchanged even with the flag, as
    // 'A' shows.
    const Case cases[] = {
        {13, 1 << 24, 0xFFFF}, {13, 0, 13},         {16, 0x36 << 16, 161}, {16, 0x2A << 16, 160},
        {17, 0, 162},          {17, 1 << 24, 163},  {18, 0, 164},          {18, 1 << 24, 165},
        {'A', 1 << 24, 'A'},
    };
    for (const Case& c : cases) EXPECT_EQ(KeyVirtualCodeFix(c.key, c.lParam), c.fixed) << c.key;
}

TEST_F(WindowProc, KeysAndCharacters) {
    // Key 13 with the extended flag becomes 0xFFFF, recorded as 65535: the key goes through
    // KeyVirtualCodeFix's mapping before it is passed on.
    EXPECT_EQ(Send(kMsgKeyDown, 13, 1 | 1 << 24), Lines{"key 65535 down"});
    EXPECT_EQ(Send(kMsgSysKeyUp, 18, 1 << 24), Lines{"key 165 up"});
    EXPECT_EQ(Send(kMsgChar, 'x', 3), (Lines{"char 120", "char 120", "char 120"}));
    // The count is taken from the low byte only: 0x100 has a low byte of 0, although the value as
    // a whole is 256.
    EXPECT_EQ(Send(kMsgChar, 'x', 0x100), Lines{}) << "a repeat count of 0 posts nothing";
}

TEST_F(WindowProc, MouseButtonsWheelAndMotion) {
    EXPECT_EQ(Send(kMsgLButtonDown, kMouseKeyLeft, PackPoint(5, 7)), Lines{"touch 0 down 5,7"});
    // While the left button is held one move is reported twice, first as the pointer (id -1) and
    // then as touch 0; without the button just the first line comes, as checked below.
    EXPECT_EQ(Send(kMsgMouseMove, kMouseKeyLeft, PackPoint(6, 8)), (Lines{"motion 6,8 id -1", "motion 6,8 id 0"}));
    EXPECT_EQ(Send(kMsgLButtonUp, 0, PackPoint(6, 8)), Lines{"touch 0 up 6,8"});
    // The left button arrives as touch 0, whereas right and middle arrive as buttons 1 and 2.
    EXPECT_EQ(Send(kMsgRButtonDown, kMouseKeyRight, PackPoint(1, 2)), Lines{"button 1 down 1,2"});
    EXPECT_EQ(Send(kMsgMButtonUp, 0, PackPoint(1, 2)), Lines{"button 2 up 1,2"});
    EXPECT_EQ(Send(kMsgMouseMove, 0, PackPoint(3, 4)), Lines{"motion 3,4 id -1"});
    // The wheel's turn is the signed high word. 120 is above 0 and gives button 3; 0xFF88 is -120
    // and gives button 4, and so does 0, as it is not above 0. Each turn is a press with its
    // release at once, at -1,-1 instead of a place in the window.
    EXPECT_EQ(Send(kMsgMouseWheel, uintptr_t{120} << 16, 0), (Lines{"button 3 down -1,-1", "button 3 up -1,-1"}));
    EXPECT_EQ(Send(kMsgMouseWheel, uintptr_t{0xFF88} << 16, 0), (Lines{"button 4 down -1,-1", "button 4 up -1,-1"}));
    EXPECT_EQ(Send(kMsgMouseWheel, 0, 0), (Lines{"button 4 down -1,-1", "button 4 up -1,-1"}));
    EXPECT_EQ(Send(kMsgMouseLeave, 0, 0), Lines{"release all"});
    // A 1 means that the message is not used up here and goes on to further handling, although the
    // pointers were released.
    EXPECT_EQ(MainWindowPointerMessage(window_, window_, kMsgMouseLeave, 0, 0), 1) << "leave still goes on";
}

TEST_F(WindowProc, PointerDisabledLeavesMouseToDefault) {
    // With the pointer subsystem stopped the message is handed on with a 1 and no input is
    // recorded.
    SubsystemsStop(kSubsystemPointer);
    EXPECT_EQ(MainWindowPointerMessage(window_, window_, kMsgLButtonDown, 0, 0), 1);
    EXPECT_EQ(Send(kMsgLButtonDown, 0, 0), Lines{});
}

TEST_F(WindowProc, FocusReleasesKeysAndPointer) {
    EXPECT_EQ(Send(kMsgKillFocus, 0, 0), (Lines{"reset keys with key-ups", "release all"}));
    // Gaining the focus resets as much as losing it, so a key whose release went to another window
    // does not stay down.
    EXPECT_EQ(Send(kMsgSetFocus, 0, 0), (Lines{"reset keys with key-ups", "release all"}));
}

TEST_F(WindowProc, CloseOnlyRequestsQuit) {
    // The flag must be clear beforehand, or the check after the message would prove nothing.
    ASSERT_FALSE(k7qDeviceCheckQuitRequest());
    EXPECT_EQ(MainWndProc(window_, kMsgClose, 0, 0), 0);
    EXPECT_TRUE(k7qDeviceCheckQuitRequest());
    EXPECT_EQ(MainWindowHandle(), window_);
    int32_t w = 0, h = 0;
    EXPECT_TRUE(WindowClientSize(window_, &w, &h)) << "the window stays";
}

TEST_F(WindowProc, SizeResizesChildrenUnlessMinimized) {
    ASSERT_TRUE(WindowClassRegister("child", WindowDefaultProc));
    WindowHandle child = WindowCreateOnOS("child", "", 0x46000000, 0, 0, 10, 10, window_);
    ASSERT_NE(child, 0u);
    // The window system's own resize: no size message reaches the procedure.
    ASSERT_TRUE(host::WindowSystemGet().SetClientSize(window_, 200, 100));
    int32_t w = 0, h = 0;
    // A minimised size must leave the child at 10, even though the parent already measures 200 x
    // 100.
    MainWndProc(window_, kMsgSize, kSizeMinimized, 0);
    ASSERT_TRUE(WindowClientSize(child, &w, &h));
    EXPECT_EQ(w, 10);
    MainWndProc(window_, kMsgSize, kSizeRestored, PackPoint(200, 100));
    ASSERT_TRUE(WindowClientSize(child, &w, &h));
    EXPECT_EQ(w, 200);
    EXPECT_EQ(h, 100);
}

// As the platform's resize sends its size messages before it answers, the children have
// followed when the resize answers, with nothing pumped.
TEST_F(WindowProc, AResizeAnswersWithTheChildrenSized) {
    ASSERT_TRUE(WindowClassRegister("child", WindowDefaultProc));
    WindowHandle child = WindowCreateOnOS("child", "", 0x46000000, 0, 0, 10, 10, window_);
    ASSERT_NE(child, 0u);
    WindowResizeClientOnOS(window_, 200, 100);
    int32_t w = 0, h = 0;
    ASSERT_TRUE(WindowClientSize(child, &w, &h));
    EXPECT_EQ(w, 200);
    EXPECT_EQ(h, 100);
    // The move to 5,6 goes by the same rule: the child has the new 120 x 90 when the call returns.
    ASSERT_TRUE(WindowMoveResizeOnOS(window_, 5, 6, 120, 90));
    ASSERT_TRUE(WindowClientSize(child, &w, &h));
    EXPECT_EQ(w, 120);
    EXPECT_EQ(h, 90);
}

TEST_F(WindowProc, DisplayTurnSwapsClientArea) {
    WindowResizeClientOnOS(window_, 192, 108);
    // A display of 100 x 100 is not the client area turned round, so 192 x 108 stays. The next
    // message says 108 x 192, exactly the two sides exchanged, and the client area takes that
    // size.
    MainWndProc(window_, kMsgDisplayChange, 32, PackPoint(100, 100));
    int32_t w = 0, h = 0;
    ASSERT_TRUE(WindowClientSize(window_, &w, &h));
    EXPECT_EQ(w, 192) << "any other change does nothing";
    MainWndProc(window_, kMsgDisplayChange, 32, PackPoint(108, 192));
    ASSERT_TRUE(WindowClientSize(window_, &w, &h));
    EXPECT_EQ(w, 108);
    EXPECT_EQ(h, 192);
}

class MainWindowSettings : public testing::GraphicsTest {};

TEST_F(MainWindowSettings, DefaultsCentreTheWindowOnTheScreen) {
    Start("[K7Q]\n");
    ASSERT_EQ(MainWindowInit(), 0);
    int32_t x = 0, y = 0, w = 0, h = 0;
    ASSERT_EQ(WindowGetPosition(MainWindowHandle(), &x, &y), 0);
    ASSERT_TRUE(WindowClientSize(MainWindowHandle(), &w, &h));
    // The screen is 1024 x 768 and the default size 320 x 480, so the corner is at 512 - 160 = 352
    // and 384 - 240 = 144.
    EXPECT_EQ((std::vector<int32_t>{x, y, w, h}), (std::vector<int32_t>{1024 / 2 - 160, 768 / 2 - 240, 320, 480}));
    EXPECT_EQ(MainWindowInit(), 0) << "a second call finds the window";
    // One null pointer makes the call fail with 1, even though the other is valid.
    EXPECT_EQ(WindowGetPosition(MainWindowHandle(), nullptr, &y), 1);
}

TEST_F(MainWindowSettings, SizesAreKeptWithinOneAndTheLargestSide) {
    // A width of 0 is raised to 1 and a height of 100000 is cut to 16384, while a negative
    // position is legal and kept as it is.
    Start("[K7Q]\nWinWidth=0\nWinHeight=100000\nWinPosX=-5\n");
    ASSERT_EQ(MainWindowInit(), 0);
    int32_t x = 0, y = 0, w = 0, h = 0;
    ASSERT_TRUE(WindowClientSize(MainWindowHandle(), &w, &h));
    WindowGetPosition(MainWindowHandle(), &x, &y);
    EXPECT_EQ(w, 1);
    EXPECT_EQ(h, 16384);
    EXPECT_EQ(x, -5);
}

TEST_F(MainWindowSettings, HeadlessHasNoNativeWindow) {
    Start("[K7Q]\n");
    EXPECT_EQ(k7qEdkGetHwnd(), nullptr);
    ASSERT_EQ(MainWindowInit(), 0);
    // The launcher's own handle exists without a native window behind it, so a handle that is not
    // 0 does not mean there is something to draw to.
    EXPECT_NE(MainWindowHandle(), 0u);
    EXPECT_EQ(k7qEdkGetHwnd(), nullptr) << "no window exists that anyone could draw to";
}

TEST_F(MainWindowSettings, OnlyAWindowCreatedVisibleIsShownAtOnce) {
    Start("[K7Q]\n");
    ASSERT_EQ(MainWindowInit(), 0);
    WindowClassRegister("childClass", [](WindowHandle, uint32_t, uintptr_t, intptr_t) -> intptr_t { return 0; });
    constexpr uint32_t kChild = 0x40000000, kVisible = 0x10000000;
    const struct {
        uint32_t style;
        bool shown;
    } cases[] = {{kChild | kVisible, true}, {kChild, false}};
    for (const auto& c : cases) {
        const WindowHandle child = WindowCreateOnOS("childClass", "", c.style, 0, 0, 10, 10, MainWindowHandle());
        ASSERT_NE(child, 0u);
        // Show answers with the state before the call: asked to show both children, it says true
        // for the one already visible and false for the other.
        EXPECT_EQ(host::WindowSystemGet().Show(child, true), c.shown) << std::hex << c.style;
        WindowDestroyOnOS(child);
    }
}

// The main window's first size came with its creation; a later restore re-enters full screen
// only in exclusive full-screen-only mode.
TEST_F(MainWindowSettings, ARestoreReentersFullScreenOnlyInFullScreenOnlyMode) {
    struct Case {
        const char* settings;
        uintptr_t kind;
        bool reenters;
    };
    const Case cases[] = {
        {"[K7Q]\nWinFullscreenOnly=1\n", kSizeRestored, true},
        {"[K7Q]\nWinFullscreenOnly=1\n", kSizeMaximized, true},
        {"[K7Q]\nWinFullscreenOnly=1\n", kSizeMinimized, false},
        {"[K7Q]\n", kSizeRestored, false},
        {"[K7Q]\nWinFullscreenOnly=1\nWinUseNonExclusiveModeFullscreen=1\n", kSizeRestored, false},
    };
    // Each case needs its own settings, so the fixture is started and torn down inside the loop.
    for (const Case& c : cases) {
        Start(c.settings);
        ASSERT_EQ(MainWindowInit(), 0);
        EXPECT_FALSE(WindowFullscreenSwitchPending() || WindowIsFullscreen()) << c.settings << "the first size";
        MainWndProc(MainWindowHandle(), kMsgSize, c.kind, PackPoint(320, 480));
        // Either state counts as re-entering, since a switch may still be waiting for its
        // completion when the message returns.
        EXPECT_EQ(WindowFullscreenSwitchPending() || WindowIsFullscreen(), c.reenters) << c.settings << c.kind;
        // Drops a switch that the case left pending, before its window goes away.
        WindowFullscreenReset();
        // gtest calls TearDown once more after the body, so started_ is cleared here to mark the
        // fixture as already down.
        TearDown();
        started_ = false;
    }
}

}  // namespace
}  // namespace k7q
