/*
 * Runs short scene scripts and checks what their statements leave in the scene, the saga log, the
 * pending queue and the script variables. Variables and the date are set before a script runs, and
 * the results are read afterwards. The queue and the saga outlive a single test, so the fixture
 * empties both around each one. One test writes raw code words instead, and one passes assembled
 * tables to the eligibility check.
 */
#include <gtest/gtest.h>

#include <string>

#include "game/scene/interp/scene_eligibility.h"
#include "game/scene/interp/script_attributes.h"
#include "game/scene/pending/pending_queue.h"
#include "game/scene/saga/saga_log.h"
#include "tests/game/scene/scene_fixture.h"

using namespace wymr;

namespace scene_test {
namespace {

constexpr int kYearStart = 14619;  // unit 0 of the start year; the game starts at unit 10

class SceneStatementTest : public SceneProgramTest {
protected:
    SceneStatementTest() {
        ClearPendingQueue();
        SagaClear();
    }
    ~SceneStatementTest() override {
        ClearPendingQueue();
        SagaClear();
    }
};

// The picture name is cut to 31 characters. The value -2.5 becomes -3, so the fraction is not
// simply dropped.
TEST_F(SceneStatementTest, FillTheScene) {
    ScriptVarSetDouble(kVarWorldClan35, -2.5);
    Run(R"(picture "a picture name of forty characters.."  short_text "short"  placement 3
           scene_value $35  scene_flag  end)");
    EXPECT_STREQ(scene.pictureName, "a picture name of forty charact");
    EXPECT_STREQ(scene.secondShortText, "short");
    EXPECT_EQ(scene.picturePlacement, 3);
    EXPECT_EQ(scene.sceneValue, -3);
    EXPECT_EQ(scene.sceneFlag, 1);
}

TEST_F(SceneStatementTest, TextsGoToTheSceneAndTheSaga) {
    // A year has eleven date units: 14629 is 1329 * 11 + 10, so the saga lines land under 1329.
    ScriptGameDate = 14629;
    Run(R"(text "One" text "two.\n" text "Three" saga "In the saga" text_saga "Both" end)");
    // Pieces are joined by a space, except after one that ends in a newline. The saga statement
    // stays out of the scene text, while text_saga writes to both.
    EXPECT_STREQ(CScene::SceneText(), "One two.\nThree Both");
    EXPECT_EQ(SagaLog().YearText(1329), "1329\nIn the saga Both");
    CScene::ClearTexts();
    EXPECT_STREQ(CScene::SceneText(), "No Scene Text");
}

// The second definition of response 1 replaces its text and target, so two responses remain.
// Switching 2 off keeps it in the list with ordinal 0, and switching on the undefined 9 adds
// nothing.
TEST_F(SceneStatementTest, ResponsesAreDefinedRedefinedAndSwitched) {
    Run(R"(response 1 @a "Yes" response 2 @a "No" response 1 @b "Again" response_off 2 response_on 9 end
           a: end
           b: end)");
    ASSERT_EQ(scene.responses.Count(), 2);
    const CResponse* one = scene.responses.FindResponse(1);
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(one->text, "Again");
    // Label b is at word 13: three responses of three words take 0 to 8, the two switches 9 and
    // 10, end 11 and a 12.
    EXPECT_EQ(one->codeIndex, 13);
    EXPECT_EQ(scene.responses.ActiveCount(), 1);
    EXPECT_EQ(scene.responses.ActiveOrdinalOf(2), 0);
}

TEST_F(SceneStatementTest, FullListsSkipTheirOperands) {
    std::string source;
    // Responses numbered 0 do not replace one another, so 22 of them overrun the list of 21.
    for (int k = 0; k < 22; ++k) source += "response 0 @e \"r\" ";
    for (int k = 0; k < 41; ++k) source += "advice 5 0 3 0 0 12 0x53 0 \"a\" ";
    Run(source + "$30 = #1 e: end");
    EXPECT_EQ(scene.responses.Count(), 21);
    EXPECT_EQ(scene.advice.Count(), 40);
    // The assignment is reached only if statements that find a full list still step over their
    // operands.
    EXPECT_EQ(ScriptVarGetInt(kVarWorldClan30), 1);
    Run(R"(advice_new advice 0x21 0x1 7 1 0 31 0x52 0x153 "Go {$35}" end)");
    ASSERT_EQ(scene.advice.Count(), 1);
    const CAdviceRecord& r = scene.advice.Record(0);
    // The first two operands form one number, low word first: 0x21 and 0x1 give 0x10021. The spare
    // operand keeps its low byte, so 0x153 becomes 0x53.
    EXPECT_EQ(r.parameter, 0x10021);
    EXPECT_EQ(r.threshold, 7);
    EXPECT_EQ(r.groupFlag, 1);
    EXPECT_EQ(r.value, 31);
    EXPECT_EQ(r.kind, 'R');
    EXPECT_EQ(r.spare, 0x53);
    EXPECT_EQ(r.text, "Go 0");
}

TEST_F(SceneStatementTest, QueuedScenesConvertSeasonsToDateUnits) {
    struct Case {
        int unit;
        const char* delay;
        int countdown;
    };
    // A season is two units, and reaching or passing unit 10 adds one: one season from unit 8 is
    // 3. Leaving from unit 10 adds one too, so five seasons from there are 10 + 1 + 1 = 12. The
    // delay 0x7FFF runs to the next unit 10, which is 11 units away when the date is already
    // there.
    const Case cases[] = {
        {4, "#0.5", 1},     {10, "const 0 0 0x7FFF", 11}, {0, "const 0 0 0x7FFF", 10},
        {8, "#1", 3},       {9, "#1", 3},                 {0, "#1", 2},
        {3, "#5", 11},      {10, "#5", 12},               {2, "#-1", -1},
    };
    for (const Case& c : cases) {
        ClearPendingQueue();
        scene.SetState(0);
        ScriptGameDate = static_cast<int16_t>(kYearStart + c.unit);
        Run(std::string("queue_scene 40 ") + c.delay + " end");
        ASSERT_EQ(PendingScenes().size(), 1u) << c.delay;
        EXPECT_EQ(PendingScenes()[0].id, 40);
        EXPECT_EQ(PendingScenes()[0].countdown, c.countdown) << c.delay << " at unit " << c.unit;
        EXPECT_EQ(scene.State(), c.countdown < 0 ? 2u : 0u);
    }
    ClearPendingQueue();
    // Scene 0xFFFF queues nothing and takes no delay, so the words after it run as an assignment.
    Run("queue_scene 0xFFFF $30 = #4 end");
    EXPECT_TRUE(PendingScenes().empty());
    EXPECT_EQ(ScriptVarGetInt(kVarWorldClan30), 4);
}

// A tribe is stored as its negated number, so tribe 2 gives target -2. The plain number 4 names no
// target and its raid is not queued, which leaves two raids and one scene.
TEST_F(SceneStatementTest, QueuedRaidsNameAClanOrATribe) {
    struct Recorder : CScriptAttributes {
        void RestartReminder(int16_t date) override { reminded = date; }
        int reminded = 0;
    } recorder;
    SetScriptAttributes(&recorder);
    ScriptGameDate = kYearStart;
    ScriptVars[kVarWorldClan35] = Clan(3);
    ScriptVars[kVarWorldClan36] = Ref(kScriptTribeTag, 2);
    Run("queue_raid ( $35 #100 #1.5 ) queue_raid ( $36 #7 #1 ) queue_raid ( #4 #7 #1 ) queue_scene 757 #1 end");
    // Uninstalled before the first ASSERT, which can return early, because recorder lives on the
    // stack.
    SetScriptAttributes(nullptr);
    ASSERT_EQ(PendingScenes().size(), 3u);
    const CPendingScene& clan = PendingScenes()[0];
    EXPECT_EQ(clan.kind, kMissionRaid);
    EXPECT_EQ(clan.Target(), 3);
    EXPECT_EQ(clan.strength, 100);
    EXPECT_EQ(clan.countdown, 10);  // to the end of the year
    EXPECT_EQ(PendingScenes()[1].Target(), -2);
    EXPECT_EQ(PendingScenes()[1].countdown, 2);
    EXPECT_EQ(recorder.reminded, kYearStart);
}

TEST_F(SceneStatementTest, RandomPicks) {
    ScriptVars[kVarWorldClan35] = Clans({2, 5, 7});
    random.Rolls({2});
    Run("$36 = random_member $35 end");
    EXPECT_EQ(ScriptVars[kVarWorldClan36].ClanIndex(), 5);
    EXPECT_FALSE(ScriptVars[kVarWorldClan36].HasText());
    // Draws count from 1 and a picked clan leaves the pool: 3 takes clan 7, then 1 takes clan 2
    // from the remaining 2 and 5.
    random.Rolls({3, 1});
    Run("$36 = random_subset ( $35 #2 ) end");
    EXPECT_EQ(ScriptVars[kVarWorldClan36].CountMembers(), 2);
    EXPECT_TRUE(ScriptVars[kVarWorldClan36].Contains(Clan(7).Whole()) && ScriptVars[kVarWorldClan36].Contains(Clan(2).Whole()));
    EXPECT_TRUE(random.draws.empty());
    Run("$36 = random_subset ( $35 #3 ) $37 = random_subset ( $35 #0 ) $38 = random_member #4 end");
    EXPECT_EQ(ScriptVars[kVarWorldClan36].CountMembers(), 3);
    EXPECT_TRUE(ScriptVars[kVarWorldClan37].EqualsInt(0));
    EXPECT_TRUE(ScriptVars[kVarWorldClan38].EqualsInt(0));
}

TEST_F(SceneStatementTest, CraftedOperandsStayInsideTheCode) {
    // Strings stored past the code or longer than it, and a statement cut off by its end.
    const std::vector<uint16_t> code = {0x221, 9, 0x7000, 0x201, 0x3FFF, 0x400};
    // The response text points to 0x7000, past the code. The picture name points to 0x3FFF, where
    // the stored word 0xFFFF claims more than the code has left.
    std::fill(scene.Code(), scene.Code() + kSceneCodeWords, 0x2000);
    std::copy(code.begin(), code.end(), scene.Code());
    scene.Code()[0x3FFF] = 0xFFFF;
    scene.Code()[kSceneCodeWords - 1] = 0x250;
    scene.Interpreter().ResetForScene();
    scene.Interpreter().Run(0, 0);
    EXPECT_EQ(scene.responses.FindResponse(1)->text, "Internal String Error");
    EXPECT_STREQ(scene.pictureName, "Internal String Error");
    // Starting at the last word leaves the statement without operands, yet a record is still
    // added.
    scene.Interpreter().Run(kSceneCodeWords - 1, 0);
    ASSERT_EQ(scene.advice.Count(), 1);
    EXPECT_EQ(scene.advice.Record(0).kind, 0xFF);
    EXPECT_EQ(scene.advice.Record(0).text, "Internal String Error");
}

TEST_F(SceneStatementTest, EligibilityCodeDecides) {
    const std::vector<uint16_t> table = Assembled("$30 >= #3 end");
    ScriptVarSetInt(kVarWorldClan30, 4);
    EXPECT_TRUE(SceneEligibleAt(table.data(), static_cast<int>(table.size()), 0));
    ScriptVarSetInt(kVarWorldClan30, 2);
    EXPECT_FALSE(SceneEligibleAt(table.data(), static_cast<int>(table.size()), 0));
    // Code that asks the player is not resumed: its frames are dropped.
    SetSceneBuiltin(0x617, [](CSceneInterpreter&, uint16_t, uint32_t next) -> uint32_t {
        ScriptSuspend(static_cast<uint16_t>(next));
    });
    // The stop comes inside the called code, after the value 1. The scene still counts as
    // eligible, and the depth of 0 below shows that the call's frame is gone.
    const std::vector<uint16_t> asking = Assembled("call @ask end ask: #1 battle_choice end");
    EXPECT_TRUE(SceneEligibleAt(asking.data(), static_cast<int>(asking.size()), 0));
    SetSceneBuiltin(0x617, nullptr);
    EXPECT_EQ(SceneEligibilityInterpreter().Depth(), 0);
}

}  // namespace
}  // namespace scene_test
