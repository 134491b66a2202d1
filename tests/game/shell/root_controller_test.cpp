#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "game/scene/interp/scene_interpreter.h"
#include "game/shell/frame/deferred_calls.h"
#include "game/clan/newgame/new_game.h"
#include "game/clan/record/clan.h"
#include "game/shell/game/game.h"
#include "game/shell/root/root_controller.h"
#include "game/shell/root/screen_table.h"
#include "game/shell/settings/ini_file.h"
#include "game/shell/sound/music.h"
#include "tests/game/shell/root_fixture.h"

using namespace wymr;

namespace zu::test {
namespace {

TEST_F(Root, AFadeStepsByADeltaOfTenthsBothWays) {
    root->startTransition(new StubScreen(1, 0, 0), 5);
    EXPECT_TRUE(root->fading());
    int out = 0;
    while (!Current() && out < 1000) {
        root->OnUpdate(100);  // 10 alpha a frame
        ++out;
    }
    EXPECT_EQ(out, 26) << "0 to 255 by 10";
    root->RenderContents(nullptr);
    EXPECT_EQ(FramesUntilStill(100), 26);
    EXPECT_FALSE(root->fading());
}

// The root takes input again only once a change is over: the fade out and in ended and no
// screen waits to come in or to be shown.
TEST_F(Root, TheRootTakesInputOnlyOnceAChangeIsOver) {
    EXPECT_TRUE(root->takesInput());
    root->startTransition(new StubScreen(1, 0, 0), 5);
    while (!Current()) {
        EXPECT_FALSE(root->takesInput());
        root->OnUpdate(100);
    }
    EXPECT_FALSE(root->takesInput()) << "shown, still fading in";
    FramesUntilStill(100);
    EXPECT_TRUE(root->takesInput());
    Current()->addSubview(new StubScreen(2, 0, 0));
    EXPECT_FALSE(root->takesInput()) << "a dialog not yet shown";
    Current()->RenderContents(nullptr);  // the view's render of the screen shows it
    EXPECT_TRUE(root->takesInput());
}

TEST_F(Root, ANewerTransitionReplacesTheWaitingScreen) {
    root->startTransition(new StubScreen(1, 0, 0), 5);
    root->startTransition(new StubScreen(2, 0, 0), 5);
    EXPECT_EQ(g_stubs.deaths, 1);
    FramesUntilStill(1000);
    ASSERT_NE(Current(), nullptr);
    EXPECT_EQ(Current()->kind, 2);
}

TEST_F(Root, AMainScreenAskedForDuringAFadeOpensOnceAfterIt) {
    root->showDialog(12);
    ASSERT_TRUE(root->fading());
    root->showMainScreen(2, 0);
    root->showMainScreen(3, 0);
    EXPECT_EQ(g_stubs.made, (std::vector<std::string>{"12:0:0"}));
    FramesUntilStill(1000);  // the dialog's fade ends, then the main screen's own fade runs
    FramesUntilStill(1000);
    EXPECT_EQ(g_stubs.made, (std::vector<std::string>{"12:0:0", "3:0:0"}));
    ASSERT_NE(Current(), nullptr);
    EXPECT_EQ(Current()->kind, 3);
    EXPECT_EQ(root->currentKind, 3);
    EXPECT_EQ(root->lastMainKind, 3);
}

TEST_F(Root, MainScreensAndTheirTransitions) {
    root->showMainScreen(1, 0);  // from no screen: at once
    EXPECT_FALSE(root->fading());
    ASSERT_NE(Current(), nullptr);
    EXPECT_EQ(Current()->kind, 1);
    root->showMainScreen(42, 0);  // no such main screen: the clan screen
    EXPECT_EQ(root->currentKind, 5);
    root->showDialog(17);
    root->showDialog(40);
    EXPECT_FALSE(root->fading()) << "no dialog for 17 or 40";
    root->showDialog(15);
    FramesUntilStill(1000);
    EXPECT_EQ(root->currentKind, 15);
    EXPECT_EQ(g_stubs.deaths, 2) << "a dialog replaces the screen it was opened from";
    root->backToMainScreen();
    FramesUntilStill(1000);
    EXPECT_EQ(root->currentKind, 5);
    EXPECT_TRUE(root->returnedFromMain);
}

TEST_F(Root, ABattleFromAMapScreenDropsItAndOneFromElsewhereKeepsIt) {
    root->showMainScreen(7, 0);
    root->startBattle(6);
    EXPECT_EQ(root->savedScreen, nullptr);
    ASSERT_NE(Current(), nullptr);
    EXPECT_EQ(Current()->kind, 1203);
    EXPECT_EQ(root->currentKind, 103);
    root->currentKind = 1;
    root->showMainScreen(1, 0);
    FramesUntilStill(1000);
    CUIController* kept = root->currentScreen;
    root->startBattle(12);
    EXPECT_EQ(root->savedScreen, kept);
    EXPECT_EQ(Current()->kind, 1103);
    root->returnToSavedScreen();
    EXPECT_EQ(root->currentScreen, kept);
    EXPECT_EQ(root->savedScreen, nullptr);
}

TEST_F(Root, TheScreenToComeBackToIsRecorded) {
    const struct {
        int kind, recorded;
    } rows[] = {{11, 102}, {102, 102}, {100, 100}, {101, 100}, {15, 4}, {16, 4}, {29, 4}, {105, 8}, {103, 103},
                {7, 7},    {106, 106}, {108, 108}, {12, 5},   {28, 5},   {104, 5}, {222, 5}, {0, 0},   {300, 300}};
    CIniFile& settings = CIniFile::instance();
    for (const auto& r : rows) {
        settings.setValueInt(CIniFile::kGameSection, "savedScene", 77);
        root->currentKind = r.kind;
        root->saveScreenState();
        EXPECT_EQ(settings.getInt("currentScreen"), r.recorded) << r.kind;
        EXPECT_EQ(settings.getInt("savedScene"), r.kind == 103 ? 77 : 0) << r.kind;
    }
}

TEST_F(Root, AFirstStartOpensTheMenuWithSoundOnAndMakesTheFolders) {
    for (const char* key : {"adventureMusic", "seasonMusic", "soundEffects"})
        CIniFile::instance().setValueBool(CIniFile::kGameSection, key, false);
    root->viewDidLoad();
    for (const char* key : {"adventureMusic", "seasonMusic", "soundEffects"})
        EXPECT_TRUE(CIniFile::instance().getBool(key)) << key;
    EXPECT_TRUE(std::filesystem::is_directory(Ram() + "/save"));
    EXPECT_EQ(g_stubs.made, (std::vector<std::string>{"100:-1:0"}));
    EXPECT_EQ(root->currentKind, 100);
}

// The intro sets the new game up after the start; the game object, made first at its end,
// would have started another new game over it.
TEST_F(Root, AFirstStartMakesTheGameObjectBeforeANewGameIsSetUp) {
    root->viewDidLoad();
    ScriptVarSetInt(300, 7);
    Game::instance();
    EXPECT_EQ(ScriptVarGetInt(300), 7);
    ScriptVarSetInt(300, 0);
}

TEST_F(Root, AnUnreadableSnapshotDeletesTheSavesAndStartsAtTheMenu) {
    Put(Ram() + "/save/wymr-snapshot.wymr", "not a saved game");
    Put(Ram() + "/save/wymr-1330.wymr", "another");
    root->viewDidLoad();
    EXPECT_FALSE(std::filesystem::exists(Ram() + "/save/wymr-snapshot.wymr"));
    EXPECT_FALSE(std::filesystem::exists(Ram() + "/save/wymr-1330.wymr"));
    EXPECT_EQ(CIniFile::instance().getInt("currentScreen"), 100);
    EXPECT_EQ(g_stubs.made, (std::vector<std::string>{"100:-1:0"}));
}

}  // namespace
}  // namespace zu::test

namespace zu::test {
namespace {

// Snapshots written by the game's own save writer, then a start over them.
class RootStart : public Root {
protected:
    void TearDown() override {
        ResetClans();
        Root::TearDown();
    }
    void Snapshot(int16_t date, int currentScreen, int savedScene, int winLose) {
        std::filesystem::create_directories(Ram() + "/Save");
        ResetGameState();  // a world of clans to save
        ScriptGameDate = date;
        ASSERT_TRUE(Game::saveState(Game::kSnapshot));
        ScriptGameDate = 0;
        CIniFile& s = CIniFile::instance();
        s.setValueInt(CIniFile::kGameSection, "currentScreen", currentScreen);
        s.setValueInt(CIniFile::kGameSection, "savedScene", savedScene);
        s.setValueInt(CIniFile::kGameSection, "winLose", winLose);
    }
};

TEST_F(RootStart, SacredTimeOpensTheMenuInModeOne) {
    Snapshot(14630 + 10 - 14630 % 11, 5, 0, 0);
    root->viewDidLoad();
    EXPECT_EQ(ScriptGameDate % 11, 10);
    EXPECT_EQ(root->menuMode, 1);
    EXPECT_EQ(g_stubs.made, (std::vector<std::string>{"100:1:0"}));
}

TEST_F(RootStart, TheSceneScreenResumesItsSceneFromTheClanScreen) {
    sceneToResume = 0;
    Snapshot(14630, 103, 431, 0);
    root->viewDidLoad();
    EXPECT_EQ(sceneToResume, 431);
    EXPECT_EQ(root->menuMode, 2);
    EXPECT_EQ(g_stubs.made, (std::vector<std::string>{"100:2:5"}));
    sceneToResume = 0;
}

TEST_F(RootStart, AnEndedGameShowsItsEndingAgain) {
    for (int kind : {106, 107}) {
        g_stubs = {};
        Snapshot(14630, kind, 0, kind == 106 ? -2 : 2);
        root->viewDidLoad();
        EXPECT_TRUE(g_stubs.made.empty()) << "queued, not at once";
        for (int i = 0; i < 3; ++i) CDeferredCalls::instance().update();
        EXPECT_EQ(g_stubs.made, (std::vector<std::string>{kind == 106 ? "106:-2:0" : "107:2:0"}));
        FramesUntilStill(1000);
    }
}

}  // namespace
}  // namespace zu::test
