// The root controller over stub screens: each kind's row makes a screen that records what it
// was made with and when it goes.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "game/clan/newgame/new_game.h"
#include "game/shell/frame/deferred_calls.h"
#include "game/shell/frame/screen_metrics.h"
#include "game/shell/frame/ui_controller.h"
#include "game/shell/root/root_controller.h"
#include "game/shell/root/screen_table.h"
#include "game/shell/settings/ini_file.h"
#include "game/shell/sound/music.h"
#include "game/scene/interp/scene_interpreter.h"
#include "tests/engine/gx/core/gx_fixture.h"
#include "tests/support/world_seed.h"

namespace zu::test {

using namespace wymr;

// Screens that only say what was made of them and what became of them.
struct StubLog {
    std::vector<std::string> made;
    int deaths = 0;
};
inline StubLog g_stubs;

class StubScreen : public CUIController {
public:
    StubScreen(int kind, int argument, int value) : kind(kind), argument(argument), value(value) {
        g_stubs.made.push_back(std::to_string(kind) + ":" + std::to_string(argument) + ":" + std::to_string(value));
    }
    ~StubScreen() override { ++g_stubs.deaths; }
    int kind, argument, value;
};

template <int Kind>
CUIController* MakeStub(int argument, int value) {
    return new StubScreen(Kind, argument, value);
}

inline constexpr int kStubKinds[] = {1, 2, 3, 5, 7, 11, 12, 15, 100, 102, 103, 106, 107, 108, 1010, 1011, 1103, 1203};

inline void InstallStubs() {
    screenRow(1) = {&MakeStub<1>, false};
    screenRow(2) = {&MakeStub<2>, false};
    screenRow(3) = {&MakeStub<3>, false};
    screenRow(5) = {&MakeStub<5>, false};
    screenRow(7) = {&MakeStub<7>, true};
    screenRow(12) = {&MakeStub<12>, false};
    screenRow(15) = {&MakeStub<15>, true};
    screenRow(100) = {&MakeStub<100>, false};
    screenRow(103) = {&MakeStub<103>, false};
    screenRow(106) = {&MakeStub<106>, false};
    screenRow(107) = {&MakeStub<107>, false};
    screenRow(108) = {&MakeStub<108>, false};
    screenRow(1103) = {&MakeStub<1103>, false};
    screenRow(1203) = {&MakeStub<1203>, false};
    screenRow(11) = {&MakeStub<11>, false};
    screenRow(102) = {&MakeStub<102>, false};
    screenRow(1010) = {&MakeStub<1010>, false};
    screenRow(1011) = {&MakeStub<1011>, false};
}

// The side-band pictures the screen switches loaded go while their graphics session lives:
// the metrics outlive every test.
inline void ReleaseScreenBands() { ScreenMetrics::instance().releaseBands(); }

class Root : public GxTest {
protected:
    void SetUp() override {
        GxTest::SetUp();
        StartSoftware();
        InstallStubs();
        g_stubs = {};
        MusicReset();
        CIniFile::instance();
        SetNewGameSeed(kTestWorldSeed);
        root = new RootController(false);
        ScriptGameDate = 0;
    }
    void TearDown() override {
        delete root;
        // Calls left queued by a test run now, with no root to act on.
        for (int i = 0; i < 32; ++i) CDeferredCalls::instance().update();
        for (int kind : kStubKinds) screenRow(kind) = {};
        MusicReset();
        ReleaseScreenBands();
        SetNewGameSeed(std::nullopt);
        GxTest::TearDown();
    }
    StubScreen* Current() const { return dynamic_cast<StubScreen*>(root->currentScreen); }
    // Frames of the view: the update, then the render that shows new screens.
    int FramesUntilStill(int delta) {
        int frames = 0;
        do {
            root->OnUpdate(delta);
            root->RenderContents(nullptr);
            ++frames;
        } while (root->fading() && frames < 1000);
        return frames;
    }
    RootController* root = nullptr;
};

}  // namespace zu::test
