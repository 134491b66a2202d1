/*
 * Runs short assembled scripts to check what each request for a player's choice leaves on the
 * scene. A request fills the choice fields, takes its limits or its list from the clan link or its
 * operands, sets the scene's state and suspends the interpreter, so Run gives false. Resume then
 * carries on behind the request, with the answer waiting in the accumulator. The recording screen
 * keeps the states reported to it, which separates requests the screen hears about from quiet
 * changes of state.
 */
#include <gtest/gtest.h>

#include "game/scene/dice/dice.h"
#include "game/scene/interp/script_loaders.h"
#include "game/scene/scene/scene_choices.h"
#include "game/scene/value/script_world.h"
#include "tests/game/scene/clan_link_fixture.h"
#include "tests/game/scene/scene_fixture.h"

using namespace wymr;

namespace scene_test {
namespace {

class SceneChoiceTest : public SceneProgramTest {
protected:
    // The builtins must be installed before a script uses their words. The four clan figures all
    // differ, so a maximum taken from the wrong stock shows up. In the scripts $60 is the prompt
    // set here and $61 the second text.
    SceneChoiceTest() {
        InstallChoiceBuiltins();
        clan.cows = 250;
        clan.goods = 90;
        clan.weaponthanes = 14;
        clan.raidParty = 33;
        SetStoryScreen(&screen);
        ScriptVarSetText(kVarPlayerTribe, "How many?");
        ScriptVarSetText(61, "second");
    }
    // The screen is a member and is destroyed after this body, so it is detached first and no
    // pointer to it stays behind.
    ~SceneChoiceTest() override {
        SetStoryScreen(nullptr);
    }
    TestClanLink clan;
    RecordingScreen screen;
};

TEST_F(SceneChoiceTest, EachRequestFillsItsFieldsAndSuspends) {
    struct Case {
        const char* source;
        // The kind is the field itself, while reportedKind is what ChoiceKind() gives. They differ
        // only for kind 22, which reports itself as 12. The second operand of ask_amount decides
        // the kind: 4 gives 10, 3 gives 22 and -1390 gives 24.
        int kind, reportedKind, minimum, maximum;
        const char* text2;
    } const cases[] = {
        {"ask_cows $60", 8, 8, 1, 250, ""},
        {"ask_goods $60", 9, 9, 1, 90, ""},
        {"ask_weaponthanes $60", 16, 16, 1, 14, ""},
        {"ask_raid_party $60", 23, 23, 1, 33, ""},
        {"ask_kind20 $60", 20, 20, 1, 0, ""},
        {"ask_kind13 $60", 13, 13, 1, 0, ""},
        {"ask_kind15 $60", 15, 15, 1, 0, ""},
        {"ask_kind17 $60", 17, 17, 0, 0, ""},
        {"ask_number $60", 11, 11, 1, 0, ""},
        {"ask_text ( $60 $61 )", 19, 19, 0, 0, "second"},
        {"ask_between ( $60 #2.5 #9 )", 14, 14, 2, 9, ""},
        {"ask_amount ( $60 #4 )", 10, 10, 1, 0, ""},
        {"ask_amount ( $60 #3 )", 22, 12, 1, 0, ""},
        {"ask_amount ( $60 #-1390 )", 24, 24, 1, 0, ""},
        {"ask_kind12 $60", 12, 12, 1, 0, ""},
    };
    for (const Case& c : cases) {
        // One scene serves all rows, so the fields a request may leave alone are reset, or a
        // maximum or text from the previous row would pass for its own.
        scene.choiceMinimum = scene.choiceMaximum = 0;
        scene.choiceText2.clear();
        scene.choicePrompt.clear();
        screen.states.clear();
        // Both offers start at 7 to show which requests clear them: kinds 22 and 24 zero the
        // thralls, kind 12 the food, and the other rows keep both.
        ScriptVarSetInt(kVarOfferedThralls, 7);
        ScriptVarSetInt(kVarOfferedFood, 7);
        // The added assignment is a probe: $50 stays 0 while the script is suspended and becomes 1
        // only once it is resumed.
        const std::string source = std::string(c.source) + " $50 = #1 end";
        ASSERT_FALSE(Run(source)) << c.source;
        EXPECT_EQ(scene.choiceKind, c.kind) << c.source;
        EXPECT_EQ(scene.ChoiceKind(), c.reportedKind) << c.source;
        EXPECT_EQ(scene.choiceMinimum, c.minimum) << c.source;
        EXPECT_EQ(scene.choiceMaximum, c.maximum) << c.source;
        EXPECT_EQ(scene.choiceText2, c.text2) << c.source;
        EXPECT_EQ(scene.choicePrompt, "How many?") << c.source;
        EXPECT_EQ(screen.states, std::vector<uint32_t>{4}) << c.source;
        EXPECT_EQ(scene.State(), 4u);
        EXPECT_EQ(ScriptVarGetInt(kVarOfferedThralls), c.kind == 10 ? 7 : (c.kind == 22 || c.kind == 24 ? 0 : 7)) << c.source;
        EXPECT_EQ(ScriptVarGetInt(kVarOfferedFood), c.kind == 12 ? 0 : 7) << c.source;
        EXPECT_EQ(ScriptVarGetInt(kVarWorldClan50), 0);
        scene.Interpreter().Resume();
        EXPECT_EQ(ScriptVarGetInt(kVarWorldClan50), 1) << c.source;  // the scene goes on after the request
        // The probe goes back to 0, since the next row expects it unset while its request is
        // waiting.
        ScriptVarSetInt(kVarWorldClan50, 0);
    }
    // Requests without a prompt, and the clan and tribe lists.
    ScriptVars[kVarFirstTribe] = Clans({2, 5});
    ScriptVars[63] = Ref(kScriptTribeTag, 1);
    const struct {
        const char* source;
        int kind;
        // This number serves twice: it is the expected length of the list, and above 0 it marks a
        // request that has a prompt operand and so replaces "kept".
        size_t listed;
    } others[] = {{"ask_kind21 end", 21, 0},
                  {"ask_kind18 end", 18, 0},
                  {"ask_clan ( $60 $62 ) end", 1, 2},
                  {"ask_tribe ( $60 $63 ) end", 3, 1}};
    for (const auto& c : others) {
        scene.choicePrompt = "kept";
        scene.choiceList.clear();
        ASSERT_FALSE(Run(c.source)) << c.source;
        EXPECT_EQ(scene.choiceKind, c.kind) << c.source;
        EXPECT_EQ(scene.choicePrompt, c.listed ? "How many?" : "kept") << c.source;
        EXPECT_EQ(scene.choiceList.size(), c.listed) << c.source;
    }
}

TEST_F(SceneChoiceTest, BattlesAndQuietStates) {
    battleRequested = 0;
    ASSERT_FALSE(Run("battle_request ( #5 #0 ) end"));
    EXPECT_EQ(ScriptVarGetInt(kVarOpponent), 5);
    // A second argument of 0 becomes objective 1, whereas the 3 given further down is stored as it
    // is.
    EXPECT_EQ(ScriptVarGetInt(kVarBattleObjective), 1);
    EXPECT_EQ(battleRequested, 1);
    EXPECT_EQ(screen.states, std::vector<uint32_t>{5});
    ASSERT_FALSE(Run("battle_choice ( #5 #3 ) end"));
    EXPECT_EQ(battleParameter, 3);
    EXPECT_EQ(ScriptVarGetInt(kVarBattleObjective), 3);
    EXPECT_EQ(scene.State(), 6u);
    ScriptVars[kVarFirstTribe].AssignInt(kScriptTribeTag << 16 | 3);
    ASSERT_FALSE(Run("battle_choice ( $62 #3 ) end"));
    EXPECT_EQ(ScriptVarGetInt(kVarOpponent), -3);  // a tribe: minus its index
    // Only a number 0 counts as no second argument; half of one, or a text, is kept.
    ASSERT_FALSE(Run("battle_request ( #5 #0.5 ) end"));
    // The fraction counts 65536ths, so 0.5 is kept as 0x8000.
    EXPECT_EQ(ScriptVars[kVarBattleObjective].Fraction(), 0x8000);
    ASSERT_FALSE(Run("battle_request ( #5 $61 ) end"));
    EXPECT_EQ(ScriptVars[kVarBattleObjective].OwnText(), "second");

    // Without a scene to suspend, a battle request only evaluates its operands.
    battleRequested = 0;
    // The opponent is cleared so that a 5 stored by the lone interpreter would be noticed.
    ScriptVarSetInt(kVarOpponent, 0);
    // The words are held in a named vector because the interpreter is handed a pointer to them,
    // which must stay valid through the run.
    const std::vector<uint16_t> words = Assembled("battle_request ( #5 #0 ) end");
    CSceneInterpreter alone;
    alone.SetCode(words.data(), words.size());
    EXPECT_NO_THROW(alone.Run(0, 0));
    EXPECT_EQ(battleRequested, 0);
    EXPECT_EQ(ScriptVarGetInt(kVarOpponent), 0);
    screen.states.clear();
    // These two words do not suspend: the script reaches its end in one run, and the state becomes
    // 3 without a report to the screen.
    EXPECT_TRUE(Run("choice_parameter #12 responses_state end"));
    EXPECT_EQ(scene.choiceParameter, 12);
    EXPECT_EQ(scene.State(), 3u);
    EXPECT_TRUE(screen.states.empty());
}

}  // namespace
}  // namespace scene_test

namespace scene_test {
namespace {

// The script allows up to 9 picks, but the list holds 3 clans, so the maximum falls to 3.
TEST_F(SceneChoiceTest, ClanListsCapTheMaximumAtTheList) {
    ScriptVars[kVarFirstTribe] = Clans({2, 5, 7});
    ASSERT_FALSE(Run("ask_clans ( $60 $62 #1 #9 ) end"));
    EXPECT_EQ(scene.choiceKind, 2);
    EXPECT_EQ(scene.choiceList.size(), 3u);
    EXPECT_EQ(scene.choiceMinimum, 1);
    EXPECT_EQ(scene.choiceMaximum, 3);
}

// Uses the base fixture, so the setup of SceneChoiceTest does not run. Clan numbers count from 1
// to ClanCount(); 0 and the number just past the end both leave no clan. A negative tribe number
// stays a plain number without text.
TEST_F(SceneProgramTest, AccumulatorLoaders) {
    ScriptLoadClan(0);
    EXPECT_EQ(ScriptAccumulator.ToInt(), 0);
    ScriptLoadClan(static_cast<int16_t>(ScriptWorld().ClanCount() + 1));
    EXPECT_EQ(ScriptAccumulator.ClanIndex(), 0);
    ScriptLoadClan(2);
    EXPECT_EQ(ScriptAccumulator.ClanIndex(), 2);
    EXPECT_EQ(ScriptAccumulator.OwnText(), ScriptWorld().ClanName(2));
    ScriptLoadTribe(-3);
    EXPECT_EQ(ScriptAccumulator.ToInt(), -3);
    EXPECT_FALSE(ScriptAccumulator.HasText());
    ScriptVarSetDouble(70, 0.5);
    // Half a unit is not enough to consume, so the call gives 0. A counter of 2 goes down to 1.
    EXPECT_EQ(ConsumeCounter(70), 0);
    ScriptVarSetInt(70, 2);
    EXPECT_EQ(ConsumeCounter(70), 1);
    EXPECT_EQ(ScriptVarGetInt(70), 1);
}

}  // namespace
}  // namespace scene_test

namespace scene_test {
namespace {

TEST_F(SceneChoiceTest, ListRequestsOfDeitiesTreasuresAndPersons) {
    clan.deityList = 1u << 3 | 1u << 12 | 1u << 20;
    // 4096 is 1 << 12, and with it deity 12 stays in the list. With 1 as the operand it is left
    // out and hideDeity12 is set, while deities 3 and 20 are listed both times.
    ASSERT_FALSE(Run("ask_deity ( $60 #4096 ) end"));
    EXPECT_EQ(scene.choiceKind, 4);
    EXPECT_EQ(scene.choiceList, (std::vector<int16_t>{3, 12, 20}));
    ASSERT_FALSE(Run("ask_deity ( $60 #1 ) end"));
    EXPECT_EQ(scene.choiceList, (std::vector<int16_t>{3, 20}));
    EXPECT_EQ(hideDeity12, 1);

    ScriptTreasureOwned = [](int kind) { return kind == 5 || kind == 133; };
    ASSERT_FALSE(Run("ask_treasure_amount $60 end"));
    EXPECT_EQ(scene.choiceKind, 7);
    EXPECT_EQ(scene.choiceList, (std::vector<int16_t>{5, 133}));
    // The maximum here is a fixed 100, not the length of the list, which has two treasures.
    EXPECT_EQ(scene.choiceMaximum, 100);
    ASSERT_FALSE(Run("ask_treasure $60 end"));
    EXPECT_EQ(scene.choiceKind, 6);
    ScriptTreasureOwned = nullptr;

    // A person choice first lets the screen show the text written before it.
    ScriptVars[kVarFirstTribe] = Ref(kScriptPersonTag, 2);
    scene.SetOutputBits(1);
    scene.AppendSceneText("Before.");
    screen.states.clear();
    ASSERT_FALSE(Run("ask_person ( $60 $62 ) $50 = #1 end"));
    EXPECT_EQ(scene.State(), 10u);
    // Stands in for the screen having shown the text. With none left to show, the repeated request
    // goes on to state 4.
    CScene::ClearTexts();
    scene.Interpreter().Resume();  // the request itself runs again
    EXPECT_EQ(scene.State(), 4u);
    EXPECT_EQ(scene.choiceKind, 5);
    EXPECT_EQ(scene.choiceList, std::vector<int16_t>{2});
    EXPECT_EQ(screen.states, (std::vector<uint32_t>{10, 4}));
    // A second resume is needed, because the first one only ran the request again; this one gets
    // to the assignment.
    scene.Interpreter().Resume();
    EXPECT_EQ(ScriptVarGetInt(kVarWorldClan50), 1);
}

TEST_F(SceneChoiceTest, LeaderPicksMapPersonsAndQuietRequests) {
    leaderPickRequested = 0;
    ASSERT_FALSE(Run("leader_pick #4 end"));
    EXPECT_EQ(ScriptVarGetInt(kVarLeaderPickJob), 4);
    EXPECT_EQ(leaderPickRequested, 1);
    EXPECT_EQ(scene.State(), 7u);
    EXPECT_EQ(scene.choiceList.size(), 2u);  // the candidates for job 4
    EXPECT_EQ(ScriptAccumulator.CountMembers(), 2);

    ScriptVars[kVarFirstTribe] = Ref(kScriptPersonTag, 2);
    screen.states.clear();
    EXPECT_TRUE(Run("reserve_for_map $62 scene052_choice end"));
    EXPECT_EQ(clan.reserved, 2);
    EXPECT_STREQ(scene.secondShortText, "scene052");
    // The screen is told of 9 and then 12, while the scene itself stays in state 9. Neither word
    // suspends, so Run gives true.
    EXPECT_EQ(screen.states, (std::vector<uint32_t>{9, 12}));
    EXPECT_EQ(scene.State(), 9u);

    // Four different values, 1 + 2 + 3 + 4 = 10, so leaving out any one of them changes the total.
    ScriptVarSetInt(kVarThreatUndead, 1);
    ScriptVarSetInt(kVarThreatThird, 2);
    ScriptVarSetInt(kVarThreatChaos, 3);
    ScriptVarSetInt(kVarThreatRoads, 4);
    scene.responses.Append()->active = 1;
    scene.responseChosen = 1;
    scene.SetOutputBits(2);
    scene.AppendSceneText("Old text.");
    EXPECT_TRUE(Run("reset_choice $51 = threat_total end"));
    EXPECT_EQ(scene.responses.ActiveCount(), 0);
    EXPECT_STREQ(CScene::SceneText(), "No Scene Text");
    EXPECT_EQ(ScriptVarGetInt(kVarWorldClan51), 10);
}

}  // namespace
}  // namespace scene_test

namespace scene_test {
namespace {

// Here the request is the right side of an assignment. Running it again must not lose the target
// or store into it early: $51 gets its value only on the second resume.
TEST_F(SceneChoiceTest, APersonChoiceAssignedToATargetWaitsForTheTextBeforeIt) {
    ScriptVars[kVarFirstTribe] = Ref(kScriptPersonTag, 2);
    scene.SetOutputBits(1);
    scene.AppendSceneText("Before.");
    ASSERT_FALSE(Run("$51 = ask_person ( $60 $62 ) $50 = #1 end"));
    EXPECT_EQ(scene.State(), 10u);
    CScene::ClearTexts();
    scene.Interpreter().Resume();
    EXPECT_EQ(scene.State(), 4u);
    // 7 differs from the listed person 2, so $51 can only have received it from the accumulator,
    // not from the list.
    ScriptSetInt(7);  // the screen's answer
    scene.Interpreter().Resume();
    EXPECT_EQ(ScriptVarGetInt(kVarWorldClan51), 7);
    EXPECT_EQ(ScriptVarGetInt(kVarWorldClan50), 1);
}

}  // namespace
}  // namespace scene_test
