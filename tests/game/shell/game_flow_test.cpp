#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/resources/res_group.h"
#include "engine/ui/ui_init.h"
#include "engine/ui/widget/ui_label.h"

#include "game/clan/magic/achievement_progress.h"
#include "game/clan/newgame/new_game.h"
#include "game/clan/record/clan.h"
#include "game/scene/calendar/game_calendar.h"
#include "game/scene/pending/pending_queue.h"
#include "game/scene/vars/script_vars.h"
#include "game/shell/alert/message_view.h"
#include "game/shell/frame/deferred_calls.h"
#include "game/shell/game/game.h"
#include "tests/engine/ui/uires_group.h"
#include "tests/game/shell/root_fixture.h"

using namespace wymr;

namespace zu::test {
namespace {

// The game object over a new game's world, with the root controller's screens as stubs.
class GameFlow : public Root {
protected:
    void SetUp() override {
        Root::SetUp();
        std::filesystem::create_directories(Ram() + "/Save");
        game = &Game::instance();  // its first making sets up a new game too
        ResetGameState();
        ClearPendingScenes();
        ClearAchievementProgress();
        ScriptGameDate = 14630;  // the first unit of a year
        for (const char* key : {"victories", "losses", "currentScreen"})
            CIniFile::instance().setValueInt(CIniFile::kGameSection, key, 0);
        game->eventKind = -1;
        game->timeAdvanced = game->seasonEnded = game->overdueEvent = false;
    }
    void TearDown() override {
        ClearPendingScenes();
        ResetClans();
        Root::TearDown();
    }
    static void Frames(int n) {
        for (int i = 0; i < n; ++i) CDeferredCalls::instance().update();
    }
    int StoredInt(const char* key) const {
        CIniFile file(CIniFile::instance().path());
        file.readFile();
        return file.getInt(key);
    }
    Game* game = nullptr;
};

TEST_F(GameFlow, ASeasonStepWithNothingDueAdvancesOneUnitSavesAndReturnsToTheMainScreen) {
    root->lastMainKind = 3;
    game->runSeasonLoop();
    EXPECT_EQ(ScriptGameDate, 14631);
    EXPECT_FALSE(Game::snapshotPath().empty());
    EXPECT_EQ(g_stubs.made, (std::vector<std::string>{"3:0:0"}));
}

// The loop's steps with nothing due: time a step advanced already is not advanced again; the
// end of a season on an odd unit adds no unit of its own; the loop leaves to the menu when the
// last main screen was the reader opened from it.
TEST_F(GameFlow, TheSeasonLoopAdvancesAndLeavesByItsFlagsAndTheDate) {
    const struct {
        int unit;
        bool timeAdvanced, seasonEnded;
        int lastMain;
        int expectedUnit;
        const char* screen;
    } rows[] = {
        {1, false, false, 3, 2, "3:0:0"},
        {1, true, false, 3, 1, "3:0:0"},
        {3, false, true, 3, 4, "3:0:0"},
        {2, false, false, 200, 3, "100:1:0"},
    };
    for (const auto& r : rows) {
        g_stubs.made.clear();
        ScriptGameDate = int16_t(14630 + r.unit);
        root->lastMainKind = r.lastMain;
        root->menuMode = 1;
        game->timeAdvanced = r.timeAdvanced;
        game->seasonEnded = r.seasonEnded;
        game->overdueEvent = false;
        game->runSeasonLoop();
        EXPECT_EQ(ScriptGameDate, 14630 + r.expectedUnit) << r.unit << " " << r.timeAdvanced << r.seasonEnded;
        EXPECT_EQ(g_stubs.made, std::vector<std::string>{r.screen}) << r.unit;
        EXPECT_FALSE(game->timeAdvanced);
        EXPECT_FALSE(game->seasonEnded);
        Frames(3);
        FramesUntilStill(1000);
    }
}

TEST_F(GameFlow, TheLoopEndsInSacredTimeWithTheYearEnd) {
    ScriptGameDate = int16_t(14630 + 9);
    root->lastMainKind = 3;
    game->runSeasonLoop();
    EXPECT_EQ(ScriptGameDate % 11, 10);
    ASSERT_FALSE(g_stubs.made.empty());
    EXPECT_TRUE(g_stubs.made.back() == "11:0:0" || g_stubs.made.back() == "102:1:0") << g_stubs.made.back();
}

// The end of Sacred Time: one unit on, the snapshot written, and the Clan screen asked for a
// frame later, since nothing is due.
TEST_F(GameFlow, TheEndOfSacredTimeAdvancesSavesAndOpensTheClanScreen) {
    ScriptGameDate = int16_t(14630 + 10);
    game->advanceTurn();
    EXPECT_EQ(ScriptGameDate, 14641);
    EXPECT_FALSE(Game::snapshotPath().empty());
    EXPECT_EQ(StoredInt("currentScreen"), 5);
    EXPECT_FALSE(game->timeAdvanced);
    EXPECT_TRUE(g_stubs.made.empty()) << "queued, not opened at once";
    Frames(3);
    EXPECT_EQ(g_stubs.made, std::vector<std::string>{"5:0:0"});
}

TEST_F(GameFlow, ARefusedCattleRaidShowsNewsElevenInsteadAndLowersTheGrievance) {
    const struct {
        int16_t before, after;
    } cases[] = {{2, 1}, {1, 0}, {0, 0}};
    for (const auto& c : cases) {
        PlayerClan()->Relation(3).grievance = c.before;
        QueuePendingMission(kMissionCattleRaid, 0, 3, 0);
        EXPECT_EQ(game->takeNextEvent(), 11);
        EXPECT_EQ(game->eventKind, -2);
        EXPECT_TRUE(PendingScenes().empty()) << "the raid's entry is gone";
        EXPECT_EQ(PlayerClan()->Relation(3).grievance, c.after) << c.before;
    }
}

TEST_F(GameFlow, ARaidOnThePlayerStartsTheDefence) {
    root->showMainScreen(1, 0);
    QueuePendingMission(kMissionRaid, 0, 3, 0);
    EXPECT_TRUE(game->runNextEvent());
    Frames(3);
    EXPECT_EQ(g_stubs.made.back(), "1203:6:0");
    EXPECT_FALSE(game->runNextEvent()) << "nothing else is due";
}

TEST_F(GameFlow, VictoriesReportTheirCountAchievements) {
    const struct {
        int before;
        int achievement24, achievement25;
    } rows[] = {{3, 80, 0}, {4, 100, 50}, {5, 0, 60}, {10, 0, 0}};
    for (const auto& r : rows) {
        ClearAchievementProgress();
        CIniFile::instance().setValueInt(CIniFile::kGameSection, "victories", r.before);
        game->endGame(2);
        Frames(3);
        EXPECT_EQ(AchievementProgress(24), r.achievement24) << r.before;
        EXPECT_EQ(AchievementProgress(25), r.achievement25) << r.before;
        EXPECT_EQ(StoredInt("victories"), r.before + 1);
    }
}

// The leader rules: a short game knows kind 1 (13 for a woman, 15 for a man), a long game
// kind 2 under a man (17) and kind 3 under a woman (16); 26 comes only with one of them, for a
// clan of type 2 for ten years or more; 40 or 41 when variable 168 is 3.
TEST_F(GameFlow, AVictoryReportsItsLeaderAndClanAchievements) {
    const struct {
        int length, kind, sex, clanType, years, var168;
        std::vector<int> reported;
    } rows[] = {
        {1, 1, 2, 0, 0, 0, {13}},  {1, 1, 1, 0, 0, 0, {15}},       {1, 3, 2, 2, 10, 0, {}},
        {2, 2, 1, 2, 10, 0, {17, 26}}, {2, 3, 1, 0, 0, 0, {}},     {2, 3, 2, 2, 9, 0, {16}},
        {2, 2, 2, 2, 12, 0, {}},   {2, 1, 1, 0, 0, 3, {40}},       {1, 2, 2, 0, 0, 3, {41}},
    };
    CPlayerClan* player = ThePlayerClan();
    ASSERT_NE(player, nullptr);
    player->persons.assign(1, CPerson{});
    player->ring[0] = 1;
    CPerson* leader = player->Person(1);
    for (const auto& r : rows) {
        ClearAchievementProgress();
        CIniFile::instance().setValueInt(CIniFile::kGameSection, "victories", 20);
        GameCalendar.gameLength = int16_t(r.length);
        leader->sex = int16_t(r.sex);
        player->clanType = int16_t(r.clanType);
        player->SetYearsAsClanType(int16_t(r.years));
        ScriptVarSetInt(kVarDifficulty, r.var168);
        game->endGame(int16_t(r.kind));
        std::vector<int> reported;
        for (int id : {13, 15, 16, 17, 26, 40, 41})
            if (AchievementProgress(id) == 100) reported.push_back(id);
        EXPECT_EQ(reported, r.reported) << r.length << " " << r.kind << " " << r.sex;
    }
    ScriptVarSetInt(kVarDifficulty, 0);
}

TEST_F(GameFlow, AVictoryOfAnyKindEndsOnItsScreen) {
    GameCalendar.gameLength = 1;
    game->endGame(3);  // a short game's rules know only kind 1
    Frames(3);
    EXPECT_EQ(g_stubs.made, (std::vector<std::string>{"107:3:0"}));
}

// The lost screen's row reads the file at its making: the count is there before it.
int g_lossesSeen = -1;
CUIController* LostReadingLosses(int argument, int) {
    CIniFile file(CIniFile::instance().path());
    file.readFile();
    g_lossesSeen = file.getInt("losses");
    return new StubScreen(106, argument, 0);
}

TEST_F(GameFlow, ADefeatCountsAndWritesTheLossBeforeTheLostScreen) {
    CIniFile::instance().setValueInt(CIniFile::kGameSection, "losses", 2);
    screenRow(106).create = &LostReadingLosses;
    game->endGame(-1);
    EXPECT_EQ(g_lossesSeen, 3);
    EXPECT_EQ(g_stubs.made, (std::vector<std::string>{"106:-1:0"}));
    EXPECT_EQ(StoredInt("winLose"), -1);
}

TEST_F(GameFlow, AYearlySaveTakenAtSacredTimeOpensTheYearEnd) {
    ScriptGameDate = 14630 + 10;
    ASSERT_TRUE(Game::saveState(Game::kYearly));
    ScriptGameDate = 14630 + 3;
    EXPECT_TRUE(game->loadGame(1330));
    EXPECT_EQ(ScriptGameDate % 11, 10);
    ASSERT_FALSE(g_stubs.made.empty());
    EXPECT_TRUE(g_stubs.made.back() == "11:0:0" || g_stubs.made.back() == "102:1:0") << g_stubs.made.back();
}

TEST_F(GameFlow, TheYearEndWritesTheYearlySaveAndTheSnapshot) {
    ScriptGameDate = 14630 + 10;
    root->currentKind = 5;
    root->yearEnd();
    EXPECT_TRUE(std::filesystem::exists(Ram() + "/save/wymr-1330.wymr") ||
                g_stubs.made == std::vector<std::string>{"102:1:0"});
    ASSERT_FALSE(g_stubs.made.empty());
    if (g_stubs.made.back() == "11:0:0") {
        EXPECT_FALSE(Game::snapshotPath().empty());
        EXPECT_EQ(root->lastMainKind, 5);
        EXPECT_EQ(root->currentKind, 11);
    } else {
        EXPECT_EQ(root->currentKind, 102) << "the small layout's Holdmark";
    }
}

TEST_F(GameFlow, AnUnreadableYearlySaveSaysSoAndKeepsEverySaveAndTheRunningGame) {
    Put(Ram() + "/save/wymr-1330.wymr", "broken");
    Put(Ram() + "/save/wymr-1330.txt", "its saga");
    ASSERT_TRUE(Game::saveState(Game::kSnapshot));
    CIniFile::instance().setInt("currentScreen", 5);
    ScriptGameDate = 14630 + 3;
    EXPECT_FALSE(game->loadGame(1330));
    EXPECT_NE(CMessageView::current(), nullptr);
    EXPECT_TRUE(std::filesystem::exists(Ram() + "/save/wymr-1330.wymr"));
    EXPECT_TRUE(std::filesystem::exists(Ram() + "/save/wymr-1330.txt"));
    EXPECT_FALSE(Game::snapshotPath().empty());
    EXPECT_EQ(ScriptGameDate, 14630 + 3);
    EXPECT_EQ(CIniFile::instance().getInt("currentScreen"), 5);
    EXPECT_TRUE(g_stubs.made.empty());
    CMessageView::dismissByBack();
    Frames(3);
    EXPECT_EQ(CMessageView::current(), nullptr);
}

// The game's trace lines, taken from the debug output while a test runs.
std::vector<std::string> g_traceLines;
void TraceLine(const char* text) { g_traceLines.emplace_back(text ? text : ""); }

// A disk that refuses the game's saves, for real: each write past a few bytes fails as on a
// full disk (the process's file size limit), until the test ends.
class RefusingDisk {
public:
    RefusingDisk() {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        savedSignal_ = ::signal(SIGXFSZ, SIG_IGN);
        rlimit small = saved_;
        small.rlim_cur = 512;
        ::setrlimit(RLIMIT_FSIZE, &small);
    }
    ~RefusingDisk() {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        ::signal(SIGXFSZ, savedSignal_);
    }

private:
    rlimit saved_{};
    sighandler_t savedSignal_ = SIG_DFL;
};

// A save the disk refuses is told with the game's alert, once per failure, and play goes on;
// the trace names the file and why; the save that was there stays whole.
TEST_F(GameFlow, ASaveTheDiskRefusesIsToldOncePerFailureAndPlayGoesOn) {
    ZuUIInit();
    uires::Resources res;
    const groupbin::Bytes alertGroup = UiresGroupBytes(R"(
group WyMR flags 1
element AlertView size 484 160
element title class CZuUILabel parent AlertView size 464 30 pos 10 10
element caption class CZuUILabel parent AlertView size 464 60 pos 10 45
element Button1 class CZuUIButton parent AlertView size 155 40 pos 1 1
element Button2 class CZuUIButton parent AlertView size 155 40 pos 2 2
)", &res);
    Put(base_ / "rom" / "WyMR.group.bin", std::string(alertGroup.begin(), alertGroup.end()));
    CZuResGroup* group = ZuResManager()->LoadGroup("WyMR.group", false);
    ASSERT_NE(group, nullptr) << ZuResLastLoadError();
    auto saved = g_api[kApi_k7qDebugOutputString].function;
    g_api[kApi_k7qDebugOutputString].function = reinterpret_cast<void (*)()>(&TraceLine);
    g_traceLines.clear();
    const auto caption = [] {
        CMessageView* alert = CMessageView::current();
        zu::CZuUIElement* label = alert ? alert->FindChild("caption", true) : nullptr;
        const char* text = label ? zu::CZuUILabel::GetCaption(label) : nullptr;
        return std::string(text ? text : "<no alert>");
    };
    const auto dismiss = [&] {
        CMessageView::dismissByBack();
        Frames(3);
        ASSERT_EQ(CMessageView::current(), nullptr);
    };
    const auto traced = [&](const std::string& part) {
        for (const std::string& line : g_traceLines)
            if (line.find(part) != std::string::npos) return true;
        return false;
    };
    root->lastMainKind = 3;
    ASSERT_TRUE(Game::saveState(Game::kSnapshot));
    const std::string snapshot = Ram() + "/save/wymr-snapshot.wymr";
    const std::string kept = Get(snapshot);
    {
        const RefusingDisk refusing;
        game->runSeasonLoop();
        EXPECT_EQ(ScriptGameDate, 14631);
        EXPECT_EQ(g_stubs.made, (std::vector<std::string>{"3:0:0"})) << "play goes on";
        EXPECT_EQ(caption(), "The game could not be saved: the disk refused to write the file");
        EXPECT_TRUE(traced("the game could not be saved in ")) << "the file and why";
        EXPECT_TRUE(traced("WyMR-Snapshot.wymr: the disk refused to write the file"));
        // A second failure while the player reads the first adds no second alert.
        CMessageView* first = CMessageView::current();
        game->runSeasonLoop();
        EXPECT_EQ(CMessageView::current(), first);
        EXPECT_EQ(root->GetChild(root->GetNumChildren() - 1), first);
        dismiss();
        // The next failure is told again.
        game->runSeasonLoop();
        EXPECT_EQ(caption(), "The game could not be saved: the disk refused to write the file");
        dismiss();
    }
    EXPECT_EQ(Get(snapshot), kept) << "the save that was there stays whole";
    // A folder that went away is told as such; once the disk takes the save, nothing is told.
    for (const char* folder : {"/Save", "/save"}) std::filesystem::remove_all(Ram() + folder);
    EXPECT_FALSE(Game::saveState(Game::kSnapshot));
    EXPECT_EQ(caption(), "The game could not be saved: its folder is missing");
    dismiss();
    std::filesystem::create_directories(Ram() + "/Save");
    EXPECT_TRUE(Game::saveState(Game::kSnapshot));
    EXPECT_EQ(CMessageView::current(), nullptr);
    g_api[kApi_k7qDebugOutputString].function = saved;
    ZuResManager()->DestroyGroup(group);
    ZuUITerminate();
}

}  // namespace
}  // namespace zu::test
