// The developer's scene picker over the sample templates and a small world: the program-wide
// digits and their wraps, the range of scene numbers, queueing and trying, the battle
// outcomes, the two views, and the debug commands as one table of state changes.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "game/clan/combat/battle_debug.h"
#include "game/clan/newgame/new_game.h"
#include "game/clan/record/tribe.h"
#include "game/scene/calendar/game_calendar.h"
#include "game/scene/interp/scene_interpreter.h"
#include "game/scene/scene/current_scene.h"
#include "game/screens/options/scene_picker.h"
#include "tests/game/screens/story_fixture.h"

namespace screens_test {
namespace {

// 1500 can always be picked and 1501 never, which gives tryScene() one scene to accept and one to
// refuse. 1502 has no table entry because Rolled() starts it directly; its roll is stored in
// variable 51.
const char* const kPickerScenes = R"(
.table 1500 always
.table 1501 never
.scene 1500
    text "Eligible."
    end
.scene 1501
    text "Never."
    end
.scene 1502
    $51 = #3 d #6
    end
)";

// Three six-sided dice in a scene.
int Rolled() {
    // The scene runs up to its end inside StartScene, so the variable can be read on the next
    // line. With normal dice the sum lies between 3 and 18; the rows for the dice modes expect
    // exactly 6 and 3.
    CScene scene;
    scene.StartScene(1502);
    return ScriptVarGetInt(wymr::kVarWorldClan51);
}

// The values come in the order of Tribes(), so the expected vectors in the command table depend on
// the order in which the test creates its tribes.
std::vector<int> TribeAttitudes() {
    std::vector<int> out;
    for (const CTribe* t : Tribes()) out.push_back(t->scriptValue);
    return out;
}

// The digits, battle values, scene switches and dice mode are program-wide and outlive any single
// picker. The fixture therefore puts them back to known values around each test, and the tests can
// open several pickers that share them.
class Picker : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        // A skip or fatal failure in the base SetUp returns only from that function, not from this
        // one. Without the check the scenes would be loaded into a world that was never set up.
        if (IsSkipped() || HasFatalFailure()) return;
        LoadScenes(kPickerScenes);
        // Thousands come first, so these four digits read as scene 1670.
        ScenePicker::digits() = {1, 6, 7, 0};
        battleDebugValues() = {};
        ScenePicking.seasonalScenesOff = false;
        NewGameState.developerSwitch = false;
        ScriptDiceMode = 0;
    }
    // A dice mode or switch left on by a command row would change scenes and rolls in later tests
    // of the same program. The base class is torn down last, after this class's own state is
    // reset.
    void TearDown() override {
        ScenePicking.seasonalScenesOff = false;
        NewGameState.developerSwitch = false;
        ScriptDiceMode = 0;
        ScreenTest::TearDown();
    }
    // The view holds the picker once it is added. A test either deletes the picker itself or runs
    // an action that closes it and then some frames; after that the returned pointer must not be
    // used.
    ScenePicker* Open() {
        auto* picker = new ScenePicker();
        view_->AddElement(picker);
        return picker;
    }
    // The command of row n, chosen in the debug view, and the frames that close the picker.
    void RunRow(int n) {
        ScenePicker* picker = Open();
        // Rows count from 1, which is why the failure messages look up commandNames() at n - 1.
        picker->chosenRow = n;
        picker->doDebug();
        Frames(2);
    }
    // Splits a number into its digits, so 1761 becomes 1, 7, 6, 1. It writes only the shared
    // array; an open picker's labels and buttons stay as they were until showDigits() or step()
    // runs.
    static void SetScene(int n) { ScenePicker::digits() = {n / 1000, n / 100 % 10, n / 10 % 10, n % 10}; }
    // A null pointer or an element that is not a button counts as disabled, because the cast then
    // gives null.
    static bool Enabled(zu::CZuUIElement* e) {
        auto* b = dynamic_cast<zu::CZuUIButton*>(e);
        return b && b->IsEnabled();
    }
};

TEST_F(Picker, TheDigitsStartAt1670AndWrap) {
    EXPECT_EQ(ScenePicker::sceneNumber(), 1670);
    ScenePicker* picker = Open();
    EXPECT_EQ(Caption(picker->digitLabels[2]), "7");
    const struct {
        int digit, by, before, after;
    } cases[] = {{0, 1, 1, 0}, {0, -1, 0, 1}, {1, 1, 9, 0}, {3, -1, 0, 9}, {2, 1, 3, 4}};
    // The first digit knows only 0 and 1, so a step up from 1 gives 0 and a step down from 0 gives
    // 1. The others run from 0 to 9: 9 goes up to 0, and 0 goes down to 9.
    for (const auto& c : cases) {
        // The value is written behind the picker's back, so the label is stale until step()
        // computes the new digit and redraws it.
        ScenePicker::digits()[size_t(c.digit)] = c.before;
        picker->step(c.digit, c.by);
        EXPECT_EQ(ScenePicker::digits()[size_t(c.digit)], c.after) << c.digit << " " << c.by;
        EXPECT_EQ(Caption(picker->digitLabels[c.digit]), std::to_string(c.after));
    }
    delete picker;
}

// The clan line, in the layout's own label, with the numbers it names, in its order and with
// its separators.
TEST_F(Picker, TheClanInfoShowsMoraleVictoryAndStanding) {
    // Every number in the line is different, so two fields shown in each other's place would break
    // the comparison. One mood is negative to check that the sign is printed.
    CPlayerClan* clan = ThePlayerClan();
    clan->farmersMood = 12;
    clan->weaponthanesMood = -3;
    clan->mood = 40;
    clan->standing = 7;
    ScriptVarSetInt(wymr::kVarThrallMorale, 5);
    ScriptVarSetInt(wymr::kVarVictories, 9);
    // One year checks the singular wording, "1 year" and not "1 years".
    clan->SetYearsAsClanType(1);
    ScenePicker* picker = Open();
    zu::CZuUIElement* info = picker->clanInfo;
    ASSERT_NE(info, nullptr) << "the layout has no clanInfo";
    // The label has to be the one the layout created, directly under its root, and not one the
    // picker adds on its own.
    EXPECT_EQ(info->GetParent(), picker->layoutRoot);
    EXPECT_EQ(Caption(info), "farmerMorale: 12, warriorMorale: -3, thrallMorale: 5, mood: 40\rvictory: 9, kingship: "
                             "7\r1 year as clan type\r");
    delete picker;
}

TEST_F(Picker, NumbersOutsideTheScenesCannotBeQueued) {
    ScenePicker* picker = Open();
    // Both ends of the valid range, 1 and 1760, are tried together with their neighbours 0 and
    // 1761. 1999 is the highest number the digits can show, as the first one stops at 1.
    for (int n : {0, 1761, 1999, 1, 1760}) {
        SetScene(n);
        // The caption is reset for each number, so a message left by the number before cannot be
        // taken for this one's.
        zu::CZuUILabel::SetCaption(picker->sceneName, "");
        picker->showDigits();
        const bool in = n >= 1 && n <= 1760;
        EXPECT_EQ(Enabled(picker->queueButton), in) << n;
        EXPECT_EQ(Enabled(picker->tryButton), in) << n;
        EXPECT_EQ(Caption(picker->sceneName), in ? "" : "OUT OF RANGE") << n;
    }
    delete picker;
}

TEST_F(Picker, QueueTryAndCancelCloseThePicker) {
    SetScene(1500);
    Open()->queueScene();
    Frames(2);
    EXPECT_TRUE(IsScenePending(1500));
    EXPECT_TRUE(All<ScenePicker>(view_->GetRoot()).empty());
    // The queue is emptied so that the later check for 1500 can be met only by tryScene(), not by
    // the entry that queueScene() has just made.
    ClearPendingScenes();
    // An ineligible scene leaves the picker open and queues nothing.
    SetScene(1501);
    ScenePicker* picker = Open();
    picker->tryScene();
    Frames(2);
    EXPECT_FALSE(IsScenePending(1501));
    EXPECT_EQ(All<ScenePicker>(view_->GetRoot()).size(), 1u);
    // The open picker reads the shared digits when tryScene() runs, so it picks up the new number
    // without being told. This also shows that a refused try leaves it fit for use.
    SetScene(1500);
    picker->tryScene();
    Frames(2);
    EXPECT_TRUE(IsScenePending(1500));
    EXPECT_TRUE(All<ScenePicker>(view_->GetRoot()).empty());
}

TEST_F(Picker, WinsAndLossesPushTheOutcomeList) {
    // Three separate pickers add to one shared list, which SetUp has cleared. A win is stored as
    // 1, a loss as -1, and the unused places of the seven stay 0.
    Open()->pushWin();
    Open()->pushLose();
    Open()->pushWin();
    Frames(2);
    EXPECT_EQ(battleDebugValues().outcomes, (std::array<int8_t, 7>{1, -1, 1, 0, 0, 0, 0}));
}

TEST_F(Picker, TheDebugViewListsTheCommands) {
    ScenePicker* picker = Open();
    picker->switchToDebug();
    EXPECT_TRUE(picker->debugListView->IsVisible());
    EXPECT_FALSE(picker->queueButton->IsVisible());
    EXPECT_EQ(Caption(picker->switchButton), "Scenes");
    // The items on screen are counted here, and further down the rows behind them as well, because
    // a list filled twice could grow in either place.
    EXPECT_EQ(All<PickListItm>(picker->debugListView).size(), size_t(ScenePicker::kCommandCount));
    picker->switchToScenes();
    EXPECT_FALSE(picker->debugListView->IsVisible());
    EXPECT_TRUE(picker->queueButton->IsVisible());
    EXPECT_EQ(Caption(picker->switchButton), "Debug");
    // However often the player goes back and forth, the list holds each command once.
    for (int again = 0; again < 3; ++again) {
        picker->switchToDebug();
        picker->switchToScenes();
    }
    picker->switchToDebug();
    EXPECT_EQ(All<PickListItm>(picker->debugListView).size(), size_t(ScenePicker::kCommandCount));
    EXPECT_EQ(picker->commandItems->rows.size(), size_t(ScenePicker::kCommandCount));
    delete picker;
}

TEST_F(Picker, TypedNumbersSetTheBattleTestValues) {
    const struct {
        const char* typed;
        int first, second;
    } cases[] = {{"1042", 0, 42}, {"150", 50, 0}, {"80", 0, 0}, {"", 0, 0}};
    // The leading part selects the value and the rest is stored: 1042 is 1000 + 42 and sets the
    // second to 42, while 150 is 100 + 50 and sets the first to 50. 80 reaches neither and leaves
    // both at 0.
    for (const auto& c : cases) {
        // The values are program-wide, so without this reset the 42 from the first case would
        // still be there in the second.
        battleDebugValues() = {};
        CPlayerClan* clan = ThePlayerClan();
        // Food is something that rows 13 and 21 change in the command test. It must stay the same
        // here, as a typed number sets the battle values and runs no such command.
        const int16_t food = clan->food;
        ScenePicker* picker = Open();
        zu::CZuUILabel::SetCaption(picker->numberField, c.typed);
        picker->doDebug();
        Frames(2);
        EXPECT_EQ(battleDebugValues().firstTestValue, c.first) << c.typed;
        EXPECT_EQ(battleDebugValues().secondTestValue, c.second) << c.typed;
        EXPECT_EQ(clan->food, food) << c.typed;
    }
}

TEST_F(Picker, TheCommandsChangeTheGameState) {
    using Check = std::function<bool(CPlayerClan&)>;
    // The rows run in this order on one clan and build on each other, so moving one can break its
    // neighbours. Row 13 empties the food before 21 gives 60, row 18 sets the danger to 66 before
    // 52 makes it 67, and row 23 adds 22 to the 33 units of row 22, giving 55.
    const struct {
        int n;
        Check done;
    } cases[] = {
        {4, [](CPlayerClan&) { return ScriptVars[wymr::kVarThreatRoads].ToInt() == 0; }},
        {5, [](CPlayerClan&) { return ScriptVars[wymr::kVarThreatRoads].ToInt() == 5; }},
        {7, [](CPlayerClan&) { return ScriptVars[wymr::kVarThreatChaos].ToInt() == 5; }},
        {9, [](CPlayerClan&) { return ScriptVars[wymr::kVarThreatUndead].ToInt() == 5; }},
        {11, [](CPlayerClan& c) { return c.treasures.TreasureOwned(103) && c.treasures.TreasureOwned(133); }},
        {12, [](CPlayerClan& c) { return c.weaponthanes.Total() == 0; }},
        {13, [](CPlayerClan& c) { return c.food == 0; }},
        {21, [](CPlayerClan& c) { return c.food == 60; }},
        {14, [](CPlayerClan& c) { return c.cows == 0; }},
        {18, [](CPlayerClan&) { return ScriptVars[wymr::kVarRoadDanger].ToInt() == 66; }},
        {52, [](CPlayerClan&) { return ScriptVars[wymr::kVarRoadDanger].ToInt() == 67; }},
        {27, [](CPlayerClan&) { return ScriptVars[wymr::kVarVictories].ToInt() == 5; }},
        {28, [](CPlayerClan&) { return ScriptVars[wymr::kVarVictories].ToInt() == 0; }},
        {35, [](CPlayerClan&) { return ScenePicking.seasonalScenesOff && PickSeasonalScene() == 0; }},
        {34, [](CPlayerClan&) { return !ScenePicking.seasonalScenesOff; }},
        {39, [](CPlayerClan& c) { return c.treasures.TreasureOwned(113); }},
        {41, [](CPlayerClan& c) { return c.mood == 50 && c.farmersMood == 50 && c.weaponthanesMood == 50; }},
        {40, [](CPlayerClan& c) { return c.mood == 0 && c.farmersMood == 0; }},
        {42, [](CPlayerClan& c) { return c.thralls.Total() == 15; }},
        {48, [](CPlayerClan&) { return NewGameState.developerSwitch; }},
        {49, [](CPlayerClan&) { return ScriptDiceMode == 1 && Rolled() == 6; }},
        {50, [](CPlayerClan&) { return ScriptDiceMode == -1 && Rolled() == 3; }},
        {51, [](CPlayerClan&) { return ScriptDiceMode == 0; }},
        {15, [](CPlayerClan& c) { return c.blessingKnowledge[4][0] == 1 && c.blessingKnowledge[4][3] == 1 &&
                                         c.blessingKnowledge[4][4] == 0 && c.blessingKnowledge[5][1] == -1; }},
        {61, [](CPlayerClan& c) { return c.blessingKnowledge[4][0] == 0 && c.blessingKnowledge[5][1] == -1; }},
        {16, [](CPlayerClan& c) { return c.crafts[2] == 0 && c.crafts[3] == -1; }},
        {17, [](CPlayerClan& c) { return c.crafts[3] == 0; }},
        {19, [](CPlayerClan& c) { return c.resurrectionKnown == 1; }},
        {24, [](CPlayerClan& c) { return c.standing == 15; }},
        {26, [](CPlayerClan& c) { return c.standing == -15; }},
        {44, [](CPlayerClan&) { return !IsScenePending(1374); }},
        {47, [](CPlayerClan&) { return TribeAttitudes() == std::vector<int>{25, 0}; }},
        {46, [](CPlayerClan&) { return TribeAttitudes() == std::vector<int>{0, 0}; }},
        {22, [](CPlayerClan&) { return ScriptGameDate == 14629 + 33; }},
        {23, [](CPlayerClan&) { return ScriptGameDate == 14629 + 55; }},
        {58, [](CPlayerClan&) { return !CIniFile::instance().getBool("tutorialComplete"); }},
        {59, [](CPlayerClan&) { return CIniFile::instance().getBool("tutorialComplete"); }},
    };
    CPlayerClan* clan = ThePlayerClan();
    ASSERT_NE(clan, nullptr);
    // The moods start at 0 so that row 41 has to raise them to 50. Row 40 comes after it and then
    // has something to bring back down.
    clan->mood = clan->farmersMood = clan->weaponthanesMood = 0;
    clan->SetThralls(0);
    // Known, unknown, the learning slot and a closed slot; amulets and gems not made.
    for (auto& deity : clan->blessingKnowledge) std::fill(std::begin(deity), std::end(deity), int8_t{0});
    // -1 must survive both rows 15 and 61, which change only entries that are open. Row 15 turns
    // [4][0] and [4][3] from 0 to 1 but leaves [4][4] at 0, and row 61 takes [4][0] back to 0.
    clan->blessingKnowledge[5][1] = -1;
    // Both crafts start unknown so that the two rows can be told apart: row 16 may open only index
    // 2, and index 3 must wait for row 17.
    clan->crafts[2] = clan->crafts[3] = -1;
    // With the flag at 0, row 44 must queue nothing. The same command runs again after the loop
    // with the flag at 1.
    clan->endgameAllowed = 0;
    // Another tribe, and the player's own, which keeps its attitude.
    ClearTribes();
    // The pointer is not kept because the constructor enters the tribe in the list that Tribes()
    // returns. Vale comes first, so row 47 expects 25 for it and 0 for the player's tribe.
    new CTribe("Vale");
    (new CTribe("Home"))->AddClan(1);
    for (const auto& c : cases) {
        RunRow(c.n);
        EXPECT_TRUE(c.done(*clan)) << c.n << " " << ScenePicker::commandNames()[size_t(c.n - 1)];
    }
    clan->endgameAllowed = 1;
    ScenePicker::runCommand(44);
    EXPECT_TRUE(IsScenePending(1374)) << "the endgame once its flag allows it";
    ClearTribes();
}

// The shrines, threats, raids, the tribe's Mythwalk and the long game, and the rows that do
// nothing.
TEST_F(Picker, TheOtherCommandsChangeTheGameState) {
    using Check = std::function<bool(CPlayerClan&)>;
    // Builds a check that the newest pending entry is a raid on or by the given clan number. The
    // number is captured by value, since the check is called long after this lambda has returned,
    // and the queue is tested for entries before back() is used.
    auto raidBy = [](int16_t clan) {
        return [clan](CPlayerClan&) {
            return !PendingScenes().empty() && PendingScenes().back().kind == kMissionRaid &&
                   PendingScenes().back().Target() == clan;
        };
    };
    // Order matters here too. Rows 1 to 3 each add one shrine bit and keep the earlier ones, and
    // the idle rows at the end count exactly six raids, which holds only after all six raid rows
    // have run and row 43 has removed scene 1382.
    const struct {
        int n;
        Check done;
    } cases[] = {
        {1, [](CPlayerClan& c) { return c.shrineMask == DeityBit(10); }},
        {2, [](CPlayerClan& c) { return c.shrineMask == (DeityBit(10) | DeityBit(13)); }},
        {3, [](CPlayerClan& c) { return c.shrineMask == (DeityBit(10) | DeityBit(13) | DeityBit(20)); }},
        {6, [](CPlayerClan&) { return ScriptVars[wymr::kVarThreatChaos].ToInt() == 0; }},
        {8, [](CPlayerClan&) { return ScriptVars[wymr::kVarThreatUndead].ToInt() == 0; }},
        {25, [](CPlayerClan& c) { return c.mythwalkActive[6]; }},
        {30, raidBy(34)},
        {31, raidBy(41)},
        {32, raidBy(42)},
        {36, raidBy(29)},
        {37, raidBy(37)},
        {33,
         [](CPlayerClan&) {
             // This row may choose any target from 2 to 26, so a range is checked and not one
             // number. The five raid rows before it have already filled the queue, so back() has
             // an entry to read.
             return PendingScenes().back().kind == kMissionRaid && PendingScenes().back().Target() >= 2 &&
                    PendingScenes().back().Target() <= 26;
         }},
        {43, [](CPlayerClan&) { return ScriptVars[wymr::kVarGameLength].ToInt() == 2 && !IsScenePending(1382); }},
        // Nothing changes: the food stays, and the queue holds the six raids alone.
        {29, [](CPlayerClan& c) { return c.food == 500 && PendingScenes().size() == 6; }},
        {53, [](CPlayerClan& c) { return c.food == 500 && PendingScenes().size() == 6; }},
        {55, [](CPlayerClan& c) { return c.food == 500 && PendingScenes().size() == 6; }},
    };
    CPlayerClan* clan = ThePlayerClan();
    ASSERT_NE(clan, nullptr);
    clan->shrineMask = 0;
    clan->food = 500;
    clan->mythwalkActive[6] = false;
    // Both threats start above 0, otherwise rows 6 and 8 would pass without doing anything.
    ScriptVarSetInt(wymr::kVarThreatChaos, 3);
    ScriptVarSetInt(wymr::kVarThreatUndead, 3);
    ScriptVarSetInt(wymr::kVarGameLength, 1);
    ClearPendingScenes();
    // Queued so that row 43 has something to remove when it switches the game length from 1 to 2.
    // If it stayed, the idle rows would find seven entries and not six.
    QueueScene(1382, 5);
    for (const auto& c : cases) {
        RunRow(c.n);
        EXPECT_TRUE(c.done(*clan)) << c.n << " " << ScenePicker::commandNames()[size_t(c.n - 1)];
    }
    ClearPendingScenes();
}

TEST_F(Picker, SkillsRiseForTheLivingAndTwoLeadersDie) {
    CPlayerClan* clan = ThePlayerClan();
    ASSERT_NE(clan, nullptr);
    clan->AddRandomPerson();
    clan->AddRandomPerson();
    clan->AddRandomPerson();
    // The skills are matched up again by index, so this relies on command 38 neither adding,
    // removing nor reordering people.
    std::vector<double> before;
    for (const CPerson& p : clan->persons) before.push_back(p.Skill(kCombat));
    ScenePicker::runCommand(38);
    for (size_t i = 0; i < clan->persons.size(); ++i)
        if (clan->persons[i].IsLiving()) {
            EXPECT_DOUBLE_EQ(clan->persons[i].Skill(kCombat), before[i] + 1.0) << i;
        }
    // Both people are looked up before the command runs, so the check is about the same two
    // whatever the lookup would return once they are dead.
    CPerson* first = clan->Person(1);
    CPerson* third = clan->Person(3);
    ScenePicker::runCommand(60);
    // Either lookup may give null, and the loop skips those. At least one person has to exist, or
    // the test would pass without checking a death.
    ASSERT_TRUE(first || third);
    for (CPerson* p : {first, third})
        if (p) {
            EXPECT_FALSE(p->IsLiving());
        }
}

}  // namespace
}  // namespace screens_test
