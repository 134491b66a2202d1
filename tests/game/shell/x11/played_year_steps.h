// What a player of the sample game does under a private Xvfb, step by step: a click at design
// coordinates (1024 x 768, drawn at the display's size) or the back key once the root takes
// input, then the trace that says the game has done it. The played years and the desktop's
// frame benchmark share the way from the menu to the first Clan screen.
#pragma once

#include <X11/keysym.h>

#include <chrono>
#include <cstddef>
#include <vector>

#include "tests/support/launch.h"
#include "tests/support/x_test_client.h"

namespace zu::test::played_year {

// The root's words that its screen takes clicks, and that it takes none until it next says so.
constexpr const char* kReady = "RootController: ready";
constexpr const char* kBusy = "RootController: busy";
constexpr const char* kScreenShown = "RootController: screen ";
constexpr const char* kSplashOver = "WyMR_PC: the splash is over";
constexpr const char* kIntroShown = "RootController: screen 101 shown";
constexpr const char* kClanShown = "RootController: screen 5 shown";
// The menu's Play, at design coordinates.
constexpr int kPlayX = 140, kPlayY = 520;

// What the player does at one step, what the game says when it has done it, and how the
// screen then looks.
struct Step {
    const char* name;     // the golden's name, and the step's in messages
    int x, y;             // a click at design coordinates; x < 0: none (kBackKey: the back key)
    const char* trace;    // the trace the step waits for ...
    size_t count;         // ... the count-th time in the run
};

// A step's x that presses the back key (Esc) instead of clicking.
constexpr int kBackKey = -2;

// A new game from the menu: Play, the intro's answers, the recap's Play, the Sacred Time of
// 1329, then the Clan screen of Sea Season 1330.
inline std::vector<Step> FirstClanScreenSteps() {
    return {
        {"menu", -1, 0, kSplashOver, 1},
        {"intro_0", kPlayX, kPlayY, kIntroShown, 1},
        {"intro_1", 579, 237, kIntroShown, 2},
        {"intro_2", 590, 203, kIntroShown, 3},
        {"intro_3", 590, 171, kIntroShown, 4},
        {"intro_4", 590, 171, kIntroShown, 5},
        {"intro_5", 720, 171, kIntroShown, 6},
        {"intro_6", 590, 171, kIntroShown, 7},
        {"intro_7", 590, 171, kIntroShown, 8},
        {"intro_8", 590, 171, kIntroShown, 9},
        {"intro_9", 590, 142, kIntroShown, 10},
        {"intro_10", 590, 142, kIntroShown, 11},
        {"intro_11", 590, 142, kIntroShown, 12},
        {"intro_12", 590, 142, kIntroShown, 13},
        {"recap", 590, 142, kIntroShown, 14},
        {"sacred_time_1329", 914, 722, "RootController: screen 11 shown", 1},
        {"clan_sea_1330", 909, 720, kClanShown, 1},
    };
}

// The step's click or key, once the root takes input (a screen that looks done may still be
// fading in, and the fade takes the click); false when it never does. scale: display pixels
// per design pixel.
inline bool Act(k7q::test::LauncherRun& run, Display* display, const Step& step, float scale) {
    if (step.x < 0 && step.x != kBackKey) return true;
    if (!run.AwaitState(kReady, kBusy, std::chrono::seconds(60))) return false;
    if (step.x >= 0) k7q::testing::ClickAt(display, int(float(step.x) * scale), int(float(step.y) * scale));
    else k7q::testing::TypeKey(display, XK_Escape);
    return true;
}

}  // namespace zu::test::played_year
