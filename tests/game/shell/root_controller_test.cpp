#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/core/crt/crt.h"
#include "game/scene/interp/scene_interpreter.h"
#include "game/clan/save/game_file.h"
#include "game/shell/alert/message_view.h"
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

// Any controller that shows what was added to it brings the fade in back from opaque black.
TEST_F(Root, ADialogShownDuringTheFadeInStartsItAgain) {
    root->startTransition(new StubScreen(1, 0, 0), 5);
    while (!Current()) root->OnUpdate(100);
    root->RenderContents(nullptr);
    for (int i = 0; i < 5; ++i) root->OnUpdate(100);  // down to 205
    Current()->addSubview(new StubScreen(2, 0, 0));
    Current()->RenderContents(nullptr);
    EXPECT_EQ(FramesUntilStill(100), 26) << "255 to 0 by 10 again";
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
    root->startBattle(kBattleRaidOnClan);
    EXPECT_EQ(root->savedScreen, nullptr);
    ASSERT_NE(Current(), nullptr);
    EXPECT_EQ(Current()->kind, 1203);
    EXPECT_EQ(root->currentKind, 103);
    root->currentKind = 1;
    root->showMainScreen(1, 0);
    FramesUntilStill(1000);
    CUIController* kept = root->currentScreen;
    root->startBattle(kBattleCattleRaid);
    EXPECT_EQ(root->savedScreen, kept);
    EXPECT_EQ(Current()->kind, 1103);
    root->returnToSavedScreen();
    EXPECT_EQ(root->currentScreen, kept);
    EXPECT_EQ(root->savedScreen, nullptr);
}

TEST(YearEnd, TheTribesKingHearsTheNewsAndTheOthersTheFanfare) {
    const YearEndSound king = yearEndSound(true), other = yearEndSound(false);
    EXPECT_STREQ(king.jingle, "YearEndNews");
    EXPECT_FLOAT_EQ(king.seasonMusicDelay, 5.75f);
    EXPECT_STREQ(other.jingle, "Fanfare");
    EXPECT_FLOAT_EQ(other.seasonMusicDelay, 4.5f);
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

// A played year's saves: the yearly saves of 1329 and 1330 and the snapshot of a later season,
// all written by the game. However the snapshot is damaged, every yearly save stays as it
// was; the newest that reads goes on, and the player is told.
TEST_F(RootStart, ADamagedSnapshotCostsNoYearlySave) {
    const std::string save = Ram() + "/save/";
    const auto year = [&](int y) { return save + "wymr-" + std::to_string(y) + ".wymr"; };
    const auto body = [](int16_t date) {
        ResetGameState();
        ScriptGameDate = date;
        return GameFileBytes();
    };
    const std::string later = body(14630 + 3);
    std::string newer = later;
    newer[4] = 3;  // a version this build does not know, its check whole
    const std::string snapshot = CheckedGameFile(later);
    using Damage = std::function<void()>;
    const auto put = [&](const std::string& bytes) { return [&, bytes] { Put(save + "wymr-snapshot.wymr", bytes); }; };
    const struct Row {
        const char* what;
        Damage damage;
        int resumedDate;  // -1: a new game
        bool told;
    } rows[] = {
        {"cut by one byte", put(snapshot.substr(0, snapshot.size() - 1)), 14630, true},
        {"empty", put(""), 14630, true},
        {"from a newer version", put(CheckedGameFile(newer)), 14630, true},
        {"a wrong magic", put(CheckedGameFile("Xnri" + later.substr(4))), 14630, true},
        {"a bit flipped", put(snapshot.substr(0, 200) + char(snapshot[200] ^ 4) + snapshot.substr(201)), 14630, true},
        {"trailing garbage", put(snapshot + "junk"), 14630, true},
        {"and the newest yearly save cut", [&] {
             Put(save + "wymr-snapshot.wymr", "");
             Put(year(1330), Get(year(1330)).substr(0, 100));
         }, 14619, true},
        {"and every yearly save cut", [&] {
             Put(save + "wymr-snapshot.wymr", "");
             for (int y : {1329, 1330}) Put(year(y), Get(year(y)).substr(0, 100));
         }, -1, true},
        // Gone, with the yearly saves beside it: as lost as one that does not read.
        {"deleted", [&] { std::filesystem::remove(save + "wymr-snapshot.wymr"); }, 14630, true},
        {"a folder in its place", [&] {
             std::filesystem::remove(save + "wymr-snapshot.wymr");
             std::filesystem::create_directory(save + "wymr-snapshot.wymr");
         }, 14630, true},
        // Not damaged: a kill left it aside while it was replaced.
        {"left aside by a kill", [&] {
             std::filesystem::rename(save + "wymr-snapshot.wymr", save + ".wymr-snapshot.wymr.old");
         }, 14630 + 3, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        std::filesystem::remove_all(save);
        std::filesystem::create_directories(save);
        for (int16_t date : {14619, 14630}) {
            body(date);
            ASSERT_TRUE(Game::saveState(Game::kYearly));
        }
        Snapshot(14630 + 3, 5, 0, 0);
        r.damage();
        std::map<std::string, std::string> before;
        for (const auto& e : std::filesystem::directory_iterator(save))
            if (e.path().filename().string().rfind("wymr-1", 0) == 0) before[e.path().string()] = Get(e.path());
        ASSERT_EQ(before.size(), 4u) << "two yearly saves and their sagas";
        g_stubs = {};
        ScriptGameDate = 0;
        root->viewDidLoad();

        for (const auto& [path, bytes] : before) EXPECT_EQ(Get(path), bytes) << path;
        EXPECT_EQ(CMessageView::current() != nullptr, r.told);
        if (r.resumedDate < 0) {
            EXPECT_EQ(g_stubs.made, (std::vector<std::string>{"100:-1:0"}));
            EXPECT_EQ(CIniFile::instance().getInt("currentScreen"), 100);
        } else {
            EXPECT_EQ(ScriptGameDate, r.resumedDate);
            EXPECT_EQ(g_stubs.made, (std::vector<std::string>{"100:2:5"}));
        }
        FramesUntilStill(1000);
        if (CMessageView* alert = CMessageView::current()) {
            // Above the menu that came in after it.
            EXPECT_EQ(root->GetChild(root->GetNumChildren() - 1), alert);
            CMessageView::dismissByBack();
            for (int i = 0; i < 3; ++i) CDeferredCalls::instance().update();
            EXPECT_EQ(CMessageView::current(), nullptr);
        }
    }
}

// A kill while the yearly save of 1330 was rewritten, after the old file went and before the
// new one took its name, leaves the whole new file under its hidden temporary name; with the
// snapshot gone too, the game goes on from 1330, not from 1329.
TEST_F(RootStart, AYearlySaveLeftUnderItsTemporaryNameByAKillGoesOn) {
    const std::string save = Ram() + "/save/";
    std::filesystem::remove_all(save);
    std::filesystem::create_directories(save);
    for (int16_t date : {14619, 14630}) {
        ResetGameState();
        ScriptGameDate = date;
        ASSERT_TRUE(Game::saveState(Game::kYearly));
    }
    zu::ReplaceStopBefore(zu::ReplaceStep::kRenameIn);
    EXPECT_FALSE(Game::saveState(Game::kYearly));
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(save)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    ASSERT_EQ(names, (std::vector<std::string>{".wymr-1330.wymr.tmp", "wymr-1329.txt", "wymr-1329.wymr", "wymr-1330.txt"}));
    g_stubs = {};
    ScriptGameDate = 0;
    root->viewDidLoad();
    EXPECT_EQ(ScriptGameDate, 14630);
    EXPECT_TRUE(std::filesystem::exists(save + "wymr-1330.wymr"));
    EXPECT_FALSE(std::filesystem::exists(save + ".wymr-1330.wymr.tmp"));
    FramesUntilStill(1000);
    if (CMessageView::current()) {
        CMessageView::dismissByBack();
        for (int i = 0; i < 3; ++i) CDeferredCalls::instance().update();
    }
}

}  // namespace
}  // namespace zu::test
