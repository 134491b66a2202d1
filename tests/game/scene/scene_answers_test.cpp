/*
 * Drives a scene object directly, without running a script, to check how advice lines reach the
 * advisors' seats and how a player's answer turns into a value. A test fills the advice table, the
 * clan link and the script variables, calls one scene method and then reads the scene, the
 * accumulator or the pending queue. The accumulator, the variables and the queue are shared state,
 * so inputs are set before the call and results are read before the next call replaces them.
 */
#include <gtest/gtest.h>

#include "game/scene/dice/dice.h"
#include "game/scene/pending/pending_queue.h"
#include "game/scene/scene/scene_choices.h"
#include "tests/game/scene/clan_link_fixture.h"
#include "tests/game/scene/scene_fixture.h"

using namespace wymr;

namespace scene_test {
namespace {

class SceneAnswerTest : public SceneProgramTest {
protected:
    // The queue outlives a single test and some tests count its entries, so it is emptied on both
    // sides of each one.
    SceneAnswerTest() { ClearPendingQueue(); }
    ~SceneAnswerTest() override { ClearPendingQueue(); }
    // Appends one record in table order; adviceUsed is later indexed by that order, counting from
    // 0. Arguments left out stay 0.
    CAdviceRecord& Add(uint8_t kind, const char* text, int16_t value = 0, int32_t parameter = 0, uint16_t threshold = 0) {
        CAdviceRecord& r = *scene.advice.Append();
        r.kind = kind;
        r.text = text;
        r.value = value;
        r.parameter = parameter;
        r.threshold = threshold;
        return r;
    }
    TestClanLink clan;
};

TEST_F(SceneAnswerTest, AnEmptyAdviceTableGivesNoLines) {
    clan.ring = {Advisor(1, "Vareena")};
    scene.advice.Append();  // kind 0 ends the table at once
    // This record lies behind the end marker, so an empty answer for seat 1 shows that reading
    // stopped there and did not skip ahead.
    Add('*', "Anything.");
    scene.ComposeAdvisorAnswers();
    EXPECT_EQ(scene.advicePresent, 0);
    EXPECT_STREQ(scene.AdvisorAnswerText(1), "");
}

// The ring has three advisors, yet the single voice belongs to person 9, whom the variable refers
// to and who is not in the ring.
TEST_F(SceneAnswerTest, WithAChosenPersonOnlySeatOneSpeaks) {
    clan.ring = {Advisor(1, "A"), Advisor(2, "B"), Advisor(3, "C")};
    clan.persons = {Advisor(9, "Chosen")};
    ScriptVarSetInt(kVarSoleAdvisor, 1);
    ScriptVars[kVarReturningLeader] = Ref(kScriptPersonTag, 9);
    // The order of draws matters: the passes use up the two 1s, which leaves the 3 for the stock
    // line. One more or one fewer draw while composing would shift the rolls and could change the
    // expected text.
    random.Rolls({1, 1, 3});  // the two hand-out passes draw first
    Add('S', "Unfitting.", 0, 5, 6);
    scene.ComposeAdvisorAnswers();
    EXPECT_EQ(scene.advicePresent, 1);
    EXPECT_STREQ(scene.AdvisorAnswerText(1), "This is a tough one.");  // a stock line
    for (int k = 2; k <= 7; ++k) EXPECT_STREQ(scene.AdvisorAnswerText(k), "") << k;
}

// Seats count from 1 while the ring counts from 0, so ring[4] is seat 5. Each kind of record
// reaches a seat by its own test: the S records by rating against threshold, the R record by the
// bit 1 << 3 that it shares with the advisor in seat 3.
TEST_F(SceneAnswerTest, RecordsGoToTheSeatsTheyFit) {
    clan.ring = {Advisor(1, "Chief"), Advisor(2, "Skilled", 4.7), Advisor(3, "Worshipper", 0, 1u << 3),
                 Advisor(4, "Ysmerel"), Advisor(5, "Away")};
    clan.ring[4].available = false;
    Add('C', "Chief speaks.", 1);
    Add('S', "Three.", 2, 5, 3);
    Add('S', "Five.", 3, 5, 5);
    Add('R', "A group.", 31, 1 << 3);
    Add('R', "");
    Add('R', "");
    Add('H', "Ysmerel speaks.", 4);
    scene.ComposeAdvisorAnswers();
    EXPECT_STREQ(scene.AdvisorAnswerText(1), "Chief speaks.");
    // Rating 4.7 truncates to 4: it reaches threshold 3, not 5.
    EXPECT_STREQ(scene.AdvisorAnswerText(2), "Three.");
    EXPECT_STREQ(scene.AdvisorAnswerText(3), "A group.");
    // Indexes 3 to 5 are the three R records. The two with empty text count as used along with the
    // one that is spoken.
    EXPECT_EQ(scene.adviceUsed[3] + scene.adviceUsed[4] + scene.adviceUsed[5], 3);
    EXPECT_STREQ(scene.AdvisorAnswerText(4), "Ysmerel speaks.");
    EXPECT_STREQ(scene.AdvisorAnswerText(5), "");  // not available: no say
    EXPECT_STREQ(scene.AdvisorAnswerText(6), "");  // empty seat

    // Seat 3 recommends responses 1 and 3, the first and second active ones.
    for (int n : {1, 2, 3}) {
        // Response 2 is inactive and takes no bit in the mask, so response 3 moves down to bit 1.
        // The value 31 names responses 3 and 1 by its decimal digits, which gives 0b11.
        CResponse* r = scene.responses.Append();
        r->number = static_cast<uint16_t>(n);
        r->active = n != 2;
    }
    EXPECT_EQ(scene.AdvisorResponseMask(3), 0b11u);
    EXPECT_EQ(scene.AdvisorResponseMask(1), 0b1u);
    // A seat number beyond the ring yields an empty mask.
    EXPECT_EQ(scene.AdvisorResponseMask(9), 0u);
}

TEST_F(SceneAnswerTest, ChoiceAnswersByKind) {
    clan.persons = {Advisor(2, "Harmast")};
    ScriptVarSetInt(kVarOfferedCows, 10);
    ScriptVarSetInt(kVarOfferedGoods, 20);
    ScriptVarSetInt(kVarOfferedFood, 7);
    ScriptVarSetInt(kVarOfferedHorses, 3);
    ScriptVarSetDouble(kVarFootmen, 1.5);
    ScriptVarSetDouble(kVarWeaponthanes, 2.25);
    // For clans, tribes and persons the expected whole number holds the tag above the low 16 bits
    // and the index within them. A deity is a single bit instead, so answer 5 becomes 1 << 5, or
    // 32.
    struct Case {
        int16_t kind;
        int answer;
        int32_t whole;
        const char* text;
    } const cases[] = {
        {1, 2, kScriptClanTag << 16 | 2, "Ernalda"},
        {3, 1, kScriptTribeTag << 16 | 1, "Colymar"},
        {4, 5, 1 << 5, "Deity5"},
        {5, 2, kScriptPersonTag << 16 | 2, "Harmast"},
        {5, 7, 0, ""},  // a person the clan lacks
        {6, 40, 40, "Bull Shield"},
        {12, 0, 30, ""},
        {13, 0, 33, ""},  // 3.5 + 10 + 20 truncated
        {15, 0, 3, ""},   // floor of 1.5 + 2.25
        {24, 0, 42, ""},
        {8, 17, 17, ""},
    };
    // All cases share one scene and one accumulator. The unknown person 7 comes right after
    // Harmast, so its empty text also shows that an answer clears the text of the one before.
    for (const Case& c : cases) {
        scene.choiceKind = c.kind;
        scene.ApplyChoiceAnswer(c.answer);
        EXPECT_EQ(ScriptAccumulator.Whole(), c.whole) << c.kind;
        EXPECT_EQ(ScriptAccumulator.OwnText(), c.text) << c.kind;
    }
    hideDeity12 = 1;
    scene.choiceKind = 4;
    scene.ApplyChoiceAnswer(5);
    EXPECT_EQ(hideDeity12, 0) << "a deity answer ends the hiding of deity 12";

    scene.choiceKind = 5;
    // A person answer leaves more than the reference: it also sets the shared ScriptSubjectSex and
    // the fraction of the accumulator.
    scene.ApplyChoiceAnswer(2);
    EXPECT_EQ(ScriptSubjectSex, 2);
    EXPECT_EQ(ScriptAccumulator.Fraction(), 2);

    scene.choiceKind = 16;
    // Kind 16 rewrites the force: the answer 6 replaces the 2.25 weaponthanes, and the 1.5 footmen
    // drop to 0.
    scene.ApplyChoiceAnswer(6);
    EXPECT_EQ(ScriptVarGetInt(kVarFootmen), 0);
    EXPECT_EQ(ScriptVarGetInt(kVarWeaponthanes), 6);

    ScriptVarSetInt(kVarOfferedThralls, 2);
    scene.choiceKind = 22;
    // Kind 22 ignores the answer's number and totals the offer: 10 cows, 20 goods and 2 thralls
    // counted at 10 each make 50. It also hands the offer to the clan and queues scene 147.
    scene.ApplyChoiceAnswer(0);
    EXPECT_EQ(clan.offering, (std::vector<int>{10, 20, 2}));
    EXPECT_EQ(ScriptAccumulator.ToInt(), 20 + 20 + 10);
    ASSERT_EQ(PendingScenes().size(), 1u);
    EXPECT_EQ(PendingScenes()[0].id, 147);

    ScriptVarSetInt(kVarChoiceNegativeAnswer, 9);
    // The kind is still 22 here, but a negative answer takes its value from the variable, so the
    // result is 9 and not the offer's total.
    scene.ApplyChoiceAnswer(-1);
    EXPECT_EQ(ScriptAccumulator.ToInt(), 9);
}

TEST_F(SceneAnswerTest, SelectionsTakeOnlyOfferedPositions) {
    scene.choiceList = {3, 7, 12};
    scene.choiceKind = 2;
    // Positions count from 1 into the list, so 1 and 3 pick clans 3 and 12. The values 0, 4 and -2
    // fall outside the three entries and are dropped.
    scene.SetAccumulatorFromSelection({1, 3, 0, 4, -2});
    EXPECT_EQ(ScriptAccumulator.CountMembers(), 2);
    EXPECT_TRUE(ScriptAccumulator.Contains(kScriptClanTag << 16 | 3));
    EXPECT_TRUE(ScriptAccumulator.Contains(kScriptClanTag << 16 | 12));
    scene.choiceKind = 7;
    scene.SetAccumulatorFromSelection({2});
    EXPECT_EQ(ScriptAccumulator.TreasureIndex(), 7);
    scene.choiceKind = 5;
    scene.SetAccumulatorFromSelection({1});
    // The treasure chosen just before must not linger in the accumulator.
    EXPECT_EQ(ScriptAccumulator.Whole(), 0);
}

TEST_F(SceneAnswerTest, MissionsLeaveWithTheirRecordAndWaitInTheQueue) {
    clan.horses = 4;
    ScriptVarSetInt(kVarMissionLeader, 2);
    ScriptVarSetInt(kVarOpponent, 5);
    ScriptVarSetInt(kVarMissionPurpose, 3);
    ScriptVarSetInt(kVarWeaponthanes, 6);
    ScriptVarSetInt(kVarFootmen, 8);
    ScriptVarSetInt(kVarOfferedCows, 11);
    ScriptVarSetInt(kVarMissionPlaceOrTreasure, 3);
    ScriptVarSetInt(kVarExplorationX, 40);
    ScriptVarSetInt(kVarExplorationY, 41);
    scene.StartMission(kMissionEmissary);
    scene.StartMission(kMissionExploration);
    // A refused dispatch is still recorded by the test link, hence three dispatches, but it must
    // not reach the queue.
    clan.dispatchSucceeds = false;
    scene.StartMission(kMissionCaravan);
    ASSERT_EQ(clan.dispatched.size(), 3u);
    ASSERT_EQ(PendingScenes().size(), 2u);  // the caravan did not leave
    const CPendingScene& emissary = PendingScenes()[0];
    EXPECT_EQ(emissary.kind, kMissionEmissary);
    EXPECT_EQ(emissary.countdown, 1);
    EXPECT_EQ(emissary.mission.leader, 2);
    EXPECT_EQ(emissary.Target(), 5);
    EXPECT_EQ(emissary.mission.horses, 4);  // no more than the clan has
    EXPECT_EQ(emissary.mission.cows, 11);
    const CPendingScene& exploration = PendingScenes()[1];
    EXPECT_EQ(exploration.countdown, 3);
    // Exploration does not take over the emissary's inputs: its purpose is 1 although the variable
    // holds 3, and the 11 offered cows stay behind. The place variable becomes its zone.
    EXPECT_EQ(exploration.mission.purpose, 1);
    EXPECT_EQ(exploration.mission.exploreZone, 3);
    EXPECT_EQ(exploration.mission.cows, 0);
    EXPECT_EQ(exploration.mission.destY, 41);
}

TEST_F(SceneAnswerTest, FinishingASceneThatCostMagicWithTreasure103) {
    ScriptTreasureOwned = [](int kind) { return kind == 103; };
    clan.magic = 5;
    scene.magicAtStart = 5;
    scene.FinishScene();
    // Magic is 5 both at the start and now, so nothing was lost and scene 371 is not queued. With
    // 8 at the start the loss is 3, and the scripted roll is drawn.
    EXPECT_FALSE(IsScenePending(371));
    scene.magicAtStart = 8;
    ScriptVarSetBool(kVarClearedAfterScene, true);
    ScriptVarSetInt(kVarSoleAdvisor, 4);
    random.Rolls({2});
    scene.FinishScene();
    EXPECT_EQ(ScriptVarGetInt(kVarSceneMagicLostRoll), 2);
    EXPECT_TRUE(IsScenePending(371));
    EXPECT_EQ(ScriptVarGetInt(kVarClearedAfterScene), 0);
    EXPECT_EQ(ScriptVarGetInt(kVarSoleAdvisor), 0);
    EXPECT_EQ(CurrentSceneNumber, 0);
    // The hook is shared by the whole program, so it is taken down again. The checks above do not
    // end the test when they fail, so this line is still reached.
    ScriptTreasureOwned = nullptr;
}

}  // namespace
}  // namespace scene_test
