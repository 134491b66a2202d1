/*
 * Checks how display modes are listed and validated and how the window moves between windowed,
 * pending and full-screen states. Fake hooks stand in for the mode list, the desktop size, the GL
 * switch, the thread and back-end questions and the posting of events; they read and write globals
 * that SetUp puts back. A switch request goes through validation, then either runs at once, waits
 * for the completing call, or in borderless mode skips GL. One test empties the hooks to use the
 * headless window system instead.
 */
#include "launcher/graphics/window/fullscreen.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "api/k7q_hash.h"
#include "launcher/core/config/config.h"
#include "launcher/app/device_wiring.h"
#include "launcher/core/extensions/edk.h"
#include "launcher/core/subsystems/subsystems.h"
#include "launcher/core/threads/thread_record.h"
#include "launcher/host/host_display.h"

namespace k7q {
namespace {

// A mode is width, height, and the refresh rate as numerator and denominator.
std::vector<DisplayModeRaw> g_modes;
// Event ids in the order posted. In the rows further down, 0 follows entering full screen, 1
// leaving it, 2 deactivation and 3 activation.
std::vector<int32_t> g_posted;
std::vector<bool> g_glCalls;  // true: enter
// What the fake GL switch answers: 0 for success, 1 for a failed switch.
int g_glResult = 0;
bool g_appThread = true, g_glInUse = true, g_angle = true;

// Copies at most max modes but returns the full number, so a caller can learn the size it needs.
// With a max of 0 nothing is written.
int FakeModes(DisplayModeRaw* out, int max) {
    for (int i = 0; i < static_cast<int>(g_modes.size()) && i < max; ++i) out[i] = g_modes[static_cast<size_t>(i)];
    return static_cast<int>(g_modes.size());
}
bool FakeDesktop(uint32_t* w, uint32_t* h) {
    *w = 1920;
    *h = 1080;
    return true;
}
// A null mode means leaving full screen. The call is recorded before the result is returned, so a
// failed switch still counts as one call.
int FakeGl(const DisplayModeRecord* mode) {
    g_glCalls.push_back(mode != nullptr);
    return g_glResult;
}

class FullscreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_modes = {{1920, 1080, 60, 1}, {800, 600, 60, 1}};
        g_posted.clear();
        g_glCalls.clear();
        g_glResult = 0;
        g_appThread = g_glInUse = g_angle = true;
        // The hooks are matched by position: modes, desktop, GL switch, ANGLE, application thread,
        // GL in use, post. The three that return a bool look alike, so swapping them would still
        // compile.
        FullscreenSetHooks({FakeModes, FakeDesktop, FakeGl, [] { return g_angle; }, [] { return g_appThread; },
                            [] { return g_glInUse; }, [](int32_t id) { g_posted.push_back(id); }});
        WindowFullscreenReset();
    }
    void TearDown() override {
        // The state is reset while the fakes are still installed, and only then are the hooks
        // emptied.
        WindowFullscreenReset();
        FullscreenSetHooks({});
    }
};

TEST_F(FullscreenTest, ModeListCountsCopiesAndDropsRepeats) {
    g_modes.clear();
    // Widths run from 640 to 659, so no two modes are equal and none is dropped as a repeat.
    for (uint32_t i = 0; i < 20; ++i) g_modes.push_back({640 + i, 480, 60, 1});
    int32_t count = 0;
    EXPECT_EQ(DisplayModesGet(nullptr, &count), 0);
    EXPECT_EQ(count, 20);
    DisplayModeRecord three[4]{};
    // The count goes in as the room available and comes out as the number copied. The array has a
    // fourth entry so that a write past the three allowed would show; the third holds 640 + 2 =
    // 642.
    count = 3;
    EXPECT_EQ(DisplayModesGet(three, &count), 0);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(three[2].width, 642u);
    EXPECT_EQ(three[2].bitsPerPixel, 32u);
    EXPECT_EQ(three[3].width, 0u);
    EXPECT_EQ(DisplayModesGet(three, nullptr), 1);
    // A negative count is accepted like a room of nothing: the call answers 0 and leaves the array
    // alone. A null count, by contrast, is refused with 1.
    count = -1;
    three[0] = {};
    EXPECT_EQ(DisplayModesGet(three, &count), 0);
    EXPECT_EQ(three[0].width, 0u);

    struct Case {
        DisplayModeRaw a, b;
        int kept;
        uint32_t firstHz;
    };
    // Rates are cut to whole Hz before modes are compared. 60000 / 1001 is 59.94, which becomes 59
    // and differs from 60, so both stay; 60000 / 1000 is 60, a repeat. A denominator of 0 gives 0
    // Hz instead of a division, which equals 0 / 1.
    const Case cases[] = {
        {{1920, 1080, 60000, 1001}, {1920, 1080, 60, 1}, 2, 59},
        {{1920, 1080, 60000, 1000}, {1920, 1080, 60, 1}, 1, 60},
        {{1920, 1080, 5, 0}, {1920, 1080, 0, 1}, 1, 0},
    };
    for (const Case& c : cases) {
        g_modes = {c.a, c.b};
        DisplayModeRecord out[2]{};
        // Set again for each case, because the call before overwrote it with the number kept.
        count = 2;
        ASSERT_EQ(DisplayModesGet(out, &count), 0);
        EXPECT_EQ(count, c.kept);
        EXPECT_EQ(out[0].refreshHz, c.firstHz);
    }
}

TEST_F(FullscreenTest, ValidationAndDesktopFallback) {
    // A refresh rate of 0 matches any rate, and 16 bits per pixel is accepted as well as 32. A
    // rate of 75 or a width of 1234 fails because the list offers neither.
    EXPECT_TRUE(DisplayModeIsValid({800, 600, 16, 0, 0}));
    EXPECT_TRUE(DisplayModeIsValid({800, 600, 32, 60, 0}));
    EXPECT_FALSE(DisplayModeIsValid({800, 600, 32, 75, 0}));
    EXPECT_FALSE(DisplayModeIsValid({1234, 600, 32, 0, 0}));
    // Two modes have the desktop's size; the fallback takes the first in list order, so the result
    // is 50 Hz and not the higher 60.
    g_modes = {{800, 600, 60, 1}, {1920, 1080, 50, 1}, {1920, 1080, 60, 1}};
    DisplayModeRecord mode{1234, 1080, 32, 0, 0};
    EXPECT_EQ(DisplayModeFallbackToDesktop(&mode), 0);
    EXPECT_EQ(mode.width, 1920u);
    EXPECT_EQ(mode.refreshHz, 50u);
    // With no mode of the desktop's size the fallback answers 1 and leaves the caller's record as
    // it was.
    g_modes = {{800, 600, 60, 1}};
    mode = {1234, 1080, 32, 0, 0};
    EXPECT_EQ(DisplayModeFallbackToDesktop(&mode), 1);
    EXPECT_EQ(mode.width, 1234u);
    // Even with an empty mode list the configured mode ends up with the desktop's width of 1920,
    // not 0.
    g_modes.clear();
    WindowFullscreenPrepare();
    EXPECT_EQ(WindowConfiguredMode().width, 1920u);
}

TEST_F(FullscreenTest, InvalidModeIsRefusedWithItsDetail) {
    // The error lands on the registered window extension.
    DeviceWiringInstall();
    ThreadRecordCreate();
    ErrorRecordingRaise();
    ASSERT_EQ(SubsystemsStart(kSubsystemExtensions), 0);
    // Extensions are found by a hash of their name. The error calls take it as a signed number and
    // the lookup as an unsigned one, hence the casts.
    constexpr int32_t kWindow = static_cast<int32_t>(Djb2Folded("k7qWindow"));
    ASSERT_EQ(k7qExtGetHash(static_cast<uint32_t>(kWindow), nullptr, 0), 0);

    DisplayModeRecord mode{800, 600, 32, 75, 0};
    EXPECT_EQ(WindowSetFullscreen(&mode, false), 1);
    // Validation comes before the switch, so a refused mode never reaches GL.
    EXPECT_TRUE(g_glCalls.empty());
    EXPECT_EQ(k7qEdkErrorGet(kWindow), 1);
    const std::string text = k7qEdkErrorGetString(kWindow);
    const std::string detail = "k7qWindowSetFullscreen was passed an invalid display mode (800 x 600, 75 Hz, 32 bpp)";
    // Only the end of the text is compared, since other words may come before the detail. A text
    // shorter than the detail is compared whole, which keeps the unsigned subtraction from
    // wrapping.
    EXPECT_EQ(text.substr(text.size() >= detail.size() ? text.size() - detail.size() : 0), detail) << text;
    // The same size passes once the rate is 0, which shows that the 75 Hz alone caused the
    // refusal.
    mode.refreshHz = 0;
    EXPECT_EQ(WindowSetFullscreen(&mode, false), 0);
    EXPECT_TRUE(WindowIsFullscreen());
    SubsystemsStop(kSubsystemExtensions);
    ThreadRecordRelease();
}

// Without a display the one mode is the headless screen's, so start-up never picks 0 x 0.
TEST_F(FullscreenTest, HeadlessScreenIsTheOneMode) {
    FullscreenSetHooks({});
    // The replaced window system is kept and put back at the end, so later tests in the process
    // get the one they had.
    auto previous = host::WindowSystemReplace(host::WindowSystemOpenHeadless());
    DisplayModeRecord modes[2]{};
    int32_t count = 2;
    EXPECT_EQ(DisplayModesGet(modes, &count), 0);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(modes[0].width, static_cast<uint32_t>(host::kHeadlessWidth));
    EXPECT_EQ(modes[0].height, static_cast<uint32_t>(host::kHeadlessHeight));
    EXPECT_EQ(modes[0].refreshHz, 0u);
    WindowFullscreenPrepare();
    EXPECT_EQ(WindowConfiguredMode().width, static_cast<uint32_t>(host::kHeadlessWidth));
    EXPECT_EQ(WindowConfiguredMode().height, static_cast<uint32_t>(host::kHeadlessHeight));
    host::WindowSystemReplace(std::move(previous));
}

// One row: the calls made in order, then what the state must show.
TEST_F(FullscreenTest, StateMachine) {
    const DisplayModeRecord mode{800, 600, 32, 0, 0};
    enum Op { kEnterApp, kEnterUi, kLeave, kToggle, kComplete, kDeactivate, kActivate, kGlFails, kNotAngle,
              kBorderless, kBorderlessOnly };
    struct Row {
        const char* name;
        std::vector<Op> ops;
        bool fullscreen, pending;
        std::vector<int32_t> posted;
        size_t glCalls;
    };
    // Take the row where the swap completes a switch: the request from the other thread only sets
    // pending, with no GL call and no event; completion then makes the one GL call and posts 0.
    // Exclusive full screen posts nothing on activation changes, while windowed and borderless
    // post 2 and 3. In full-screen-only mode a leave posts 1 although the window stays full
    // screen.
    const Row rows[] = {
        {"app thread switches at once", {kEnterApp}, true, false, {0}, 1},
        {"ui thread waits for the swap", {kEnterUi}, false, true, {}, 0},
        {"the swap completes it", {kEnterUi, kComplete}, true, false, {0}, 1},
        {"toggle while pending does nothing", {kEnterUi, kToggle}, false, true, {}, 0},
        {"request while pending refused", {kEnterUi, kEnterUi}, false, true, {}, 0},
        {"leave then back", {kEnterApp, kLeave}, false, false, {0, 1}, 2},
        {"toggle back", {kEnterApp, kToggle}, false, false, {0, 1}, 2},
        {"leave while windowed posts nothing", {kLeave}, false, false, {}, 0},
        {"activation in exclusive full screen", {kEnterApp, kDeactivate, kActivate}, true, false, {0}, 1},
        {"activation while windowed", {kDeactivate, kActivate}, false, false, {2, 3}, 0},
        {"failed switch posts nothing", {kGlFails, kEnterApp}, false, false, {}, 1},
        {"other back end refused", {kNotAngle, kEnterApp}, false, false, {}, 0},
        {"borderless from any thread", {kBorderless, kEnterUi}, true, false, {0}, 0},
        {"borderless leave", {kBorderless, kEnterApp, kLeave}, false, false, {0, 1}, 0},
        {"borderless toggles", {kBorderless, kToggle, kToggle}, false, false, {0, 1}, 0},
        {"full-screen-only leave stays full screen", {kBorderlessOnly, kEnterApp, kLeave}, true, false, {0, 1}, 0},
        {"borderless deactivation", {kBorderlessOnly, kEnterApp, kDeactivate, kActivate}, true, false, {0, 2, 3}, 0},
    };
    for (const Row& row : rows) {
        // Called by hand so that each row starts from a clean state; the framework calls it only
        // once per test.
        SetUp();
        for (Op op : row.ops) {
            // Each step runs as the application thread unless it says otherwise, so the thread
            // change in kEnterUi lasts for that step only.
            g_appThread = true;
            switch (op) {
                case kEnterApp: WindowSetFullscreen(&mode, false); break;
                case kEnterUi:
                    g_appThread = false;
                    WindowSetFullscreen(&mode, false);
                    break;
                case kLeave: WindowSetFullscreen(nullptr, false); break;
                case kToggle: WindowToggleFullscreen(); break;
                case kComplete: WindowFullscreenComplete(); break;
                case kDeactivate: WindowActivationChanged(false); break;
                case kActivate: WindowActivationChanged(true); break;
                case kGlFails: g_glResult = 1; break;
                case kNotAngle: g_angle = false; break;
                case kBorderless:
                case kBorderlessOnly:
                    ASSERT_EQ(ConfigDeviceStart(), 0);
                    ConfigSet("K7Q", "WinUseNonExclusiveModeFullscreen", "1", true);
                    if (op == kBorderlessOnly) ConfigSet("K7Q", "WinFullscreenOnly", "1", true);
                    // Preparation is what reads the settings, so they are set just before it. The
                    // configuration can be stopped afterwards, and the later steps of the row
                    // still behave as borderless.
                    WindowFullscreenPrepare();
                    ConfigDeviceStop();
                    break;
            }
        }
        EXPECT_EQ(WindowIsFullscreen(), row.fullscreen) << row.name;
        EXPECT_EQ(WindowFullscreenSwitchPending(), row.pending) << row.name;
        EXPECT_EQ(g_posted, row.posted) << row.name;
        EXPECT_EQ(g_glCalls.size(), row.glCalls) << row.name;
    }
}

TEST_F(FullscreenTest, ReenterMarkIsTakenOnce) {
    WindowReenterFlagSet();
    // Taking the mark also clears it, so one set allows a single re-entry.
    EXPECT_TRUE(WindowReenterFlagTake());
    EXPECT_FALSE(WindowReenterFlagTake());
}

}  // namespace
}  // namespace k7q
