#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <vector>

#include "game/scene/dice/dice.h"
#include "game/scene/interp/scene_interpreter.h"
#include "game/scene/scene/current_scene.h"
#include "game/scene/vars/script_vars.h"
#include "tests/game/scene/scene_fixture.h"

using namespace wymr;

namespace {

constexpr uint16_t L(int n) { return static_cast<uint16_t>(0x1000 | (n & 0xFFF)); }
constexpr uint16_t V(int n) { return static_cast<uint16_t>(0x4000 | n); }

struct Program {
    std::vector<uint16_t> code;
    CSceneInterpreter interp;
    int Run() {
        ScriptResetAllVars();
        ScriptAccumulator.Clear();
        ScriptDiceMode = 0;
        interp.SetCode(code.data(), code.size());
        interp.ResetForScene();
        try {
            return interp.Run(0, 0);
        } catch (uint16_t) {
            return -1;
        }
    }
};

struct Case {
    const char* name;
    std::vector<uint16_t> code;
    double accumulator;
};

TEST(SceneInterpreter, ExpressionsLeaveTheirValue) {
    const Case cases[] = {
        {"literal max", {0x17FF, 0x400}, 2047},
        {"literal min", {0x1800, 0x400}, -2048},
        {"cleared word", {L(5), 0x2005, 0x400}, 0},
        {"product first", {L(2), 0x840, L(3), 0x850, L(4), 0x400}, 14},
        {"left grouping", {L(10), 0x841, L(3), 0x841, L(2), 0x400}, 5},
        {"divide", {L(7), 0x851, L(2), 0x400}, 3.5},
        {"divide by zero", {L(7), 0x851, L(0), 0x400}, 7},
        {"comparison", {L(2), 0x840, L(1), 0x833, L(4), 0x400}, 1},
        {"and then statement", {L(3), 0x810, 0x260, 0x400}, 1},
        {"bracket", {L(2), 0x850, 0x480, L(1), 0x840, L(2), 0x481, 0x400}, 6},
        {"constant", {0x608, 0xFFFE, 0xFFFF, 0x8000, 0x400}, -2.5},
        {"not of zero", {0x60B, L(0), 0x400}, 1},
        {"truncate", {0x745, 0x608, 0xFFFE, 0xFFFF, 0xC000, 0x400}, -2},
        {"minimum", {0x60D, 0x480, L(4), L(3), 0x481, 0x400}, 3},
        {"dice mode off roll", {L(1), 0x860, L(1), 0x400}, 1},
    };
    for (const Case& c : cases) {
        Program p{c.code, {}};
        p.Run();
        EXPECT_DOUBLE_EQ(ScriptAccumulator.ToDouble(), c.accumulator) << c.name;
    }
}

TEST(SceneInterpreter, AssignmentsStoreIntoVariables) {
    Program p{{L(2), 0x803, L(3), V(30), 0x800, L(4), 0x840, L(5), 0x400}, {}};
    p.Run();
    EXPECT_EQ(ScriptVarGetInt(30), 9);
    Program q{{V(31), 0x800, L(2), V(31), 0x803, L(3), 0x400}, {}};
    q.Run();
    EXPECT_EQ(ScriptVarGetInt(31), 5);
    EXPECT_EQ(ScriptAccumulator.ToInt(), 5);
}

TEST(SceneInterpreter, BranchesAndJumps) {
    // acc true: branch with true target equal to the false word's index continues after both
    Program p{{L(1), 0x404, 3, 0x4001, V(40), 0x800, L(7), 0x400}, {}};
    p.Run();
    EXPECT_EQ(ScriptVarGetInt(40), 7);
    Program q{{L(0), 0x404, 0xFFFF, 7, V(40), 0x800, L(1), V(40), 0x800, L(2), 0x400}, {}};
    q.Run();
    EXPECT_EQ(ScriptVarGetInt(40), 2);
    Program g{{0x402, 0xFFFF, V(41), 0x800, L(3), 0x400}, {}};
    g.Run();
    EXPECT_EQ(ScriptVarGetInt(41), 3);
}

TEST(SceneInterpreter, CallsRunTheirTargetAndContinueAfterIt) {
    // 0: call 6; v50 += 1; end.  6: v51 = 1; end
    Program p{{0x401, 6, V(50), 0x803, L(1), 0x400, V(51), 0x800, L(1), 0x400}, {}};
    EXPECT_EQ(p.Run(), 0);
    EXPECT_EQ(ScriptVarGetInt(50), 1);
    EXPECT_EQ(ScriptVarGetInt(51), 1);
}

TEST(SceneInterpreter, CraftedNestingEndsTheRun) {
    std::vector<uint16_t> negations(5000, 0x60A), brackets(300, 0x480);
    negations.insert(negations.end(), {L(1), 0x400});
    brackets.insert(brackets.end(), 300, 0x481);
    const std::vector<uint16_t> programs[] = {{0x401, 0, 0x400}, negations, brackets};
    for (const std::vector<uint16_t>& code : programs) {
        Program p{code, {}};
        EXPECT_EQ(p.Run(), 0);
        EXPECT_TRUE(p.interp.Failed());
        EXPECT_EQ(p.interp.Depth(), 0);
    }
    Program fine{{0x60A, 0x60A, L(1), 0x400}, {}};
    fine.Run();
    EXPECT_FALSE(fine.interp.Failed());
    EXPECT_EQ(ScriptAccumulator.ToInt(), 1);
}

TEST(SceneInterpreter, StringsBeyondTheCodeAreRefused) {
    Program p{{0x609, 3, 0x400, 100, 0x6968}, {}};
    p.Run();
    EXPECT_STREQ(ScriptAccumulator.OwnText().c_str(), "Internal String Error");
    Program q{{0x609, 3, 0x400, 2, 0x6968}, {}};
    q.Run();
    EXPECT_EQ(ScriptAccumulator.OwnText(), "hi");
}

TEST(SceneInterpreter, ForEachVisitsMembersAsNamedReferences) {
    scene_test::WorldScope world;
    Program p{{0x403, 6, V(60), V(61), 0x400, 0x400, V(62), 0x803, L(1), 0x400}, {}};
    ScriptResetAllVars();
    p.interp.SetCode(p.code.data(), p.code.size());
    p.interp.ResetForScene();
    ScriptVars[61] = scene_test::Clans({2, 5, 7});
    p.interp.Run(0, 0);
    EXPECT_EQ(ScriptVarGetInt(62), 3);
    EXPECT_EQ(ScriptVars[60].ClanIndex(), 7);
    EXPECT_EQ(ScriptVars[60].OwnText(), "Clan7");
}

// A request to the player: the scene stops here and goes on when resumed.
uint32_t Ask(CSceneInterpreter&, uint16_t, uint32_t next) { ScriptSuspend(static_cast<uint16_t>(next)); }

class SuspendTest : public scene_test::SceneProgramTest {
protected:
    SuspendTest() { SetSceneBuiltin(0x617, Ask); }
    ~SuspendTest() override { SetSceneBuiltin(0x617, nullptr); }
};

TEST_F(SuspendTest, ResumedFramesContinueInnermostFirst) {
    struct Case {
        const char* name;
        const char* source;
        int v50, v51, v52;
    };
    // battle_choice asks the player; after the first suspension the answer 9 is in the accumulator.
    const Case cases[] = {
        {"caller continues", "call @sub $50 += #1 end  sub: battle_choice $51 = #1 end", 1, 1, 0},
        {"finish frame drops the caller", "call @sub $50 += #1 end  sub: battle_choice finish $51 = #1 end", 0, 1, 0},
        {"for each stops visiting", "foreach @body $60 $61 $50 = #1 end  body: $51 += #1 battle_choice end", 1, 1, 0},
        {"assignment takes the answer", "$52 = battle_choice $50 = #1 end", 1, 0, 9},
    };
    for (const Case& c : cases) {
        ScriptResetAllVars();
        ScriptVars[61] = scene_test::Clans({2, 5, 7});
        ASSERT_FALSE(Run(c.source)) << c.name;
        ScriptAccumulator.AssignInt(9);
        scene.Interpreter().Resume();
        EXPECT_EQ(scene.Interpreter().Depth(), 0) << c.name;
        EXPECT_EQ(ScriptVarGetInt(50), c.v50) << c.name;
        EXPECT_EQ(ScriptVarGetInt(51), c.v51) << c.name;
        EXPECT_EQ(ScriptVarGetInt(52), c.v52) << c.name;
    }
}

TEST(Dice, EdgeResults) {
    EXPECT_EQ(RollDie(0), 0);
    EXPECT_EQ(RollDie(-3), 0);
    EXPECT_EQ(RollDie(1), 1);
    EXPECT_EQ(RollDice(101, 6), 100);
    for (int k = 0; k < 50; ++k) {
        const int r = RollDice(-2, 6);
        EXPECT_TRUE(r >= -12 && r <= -2);
    }
    int margin = 0;
    EXPECT_TRUE(OpposedRoll(-2, 0, margin));
    EXPECT_EQ(margin, 1);
}

}  // namespace

namespace scene_test {
namespace {

class DiceTest : public SceneProgramTest {};

TEST_F(DiceTest, OpposedRollsWithScriptedDraws) {
    struct Case {
        const char* name;
        int a, b, ra, rb;
        std::initializer_list<int> rolls;
        bool won;
        int margin;
    };
    const Case cases[] = {
        {"tie is rolled again", 3, 4, 0, 0, {2, 2, 5, 1}, true, 4},
        {"low roll of ours rerolled", 5, 6, 2, 0, {1, 6, 3}, true, 3},
        {"low roll of theirs rerolled", 5, 6, 0, 3, {4, 2, 6}, false, 2},
        {"loss", 0, 6, 0, 0, {1, 4}, false, 3},
        {"one against one is a coin", -1, 1, 0, 0, {1}, true, 1},
        {"both below one win without a draw", -2, 0, 0, 0, {}, true, 1},
    };
    for (const Case& c : cases) {
        random.Rolls(c.rolls);
        int margin = 0;
        EXPECT_EQ(OpposedRoll(c.a, c.b, margin, c.ra, c.rb), c.won) << c.name;
        EXPECT_EQ(margin, c.margin) << c.name;
        EXPECT_TRUE(random.draws.empty()) << c.name;
    }
}

TEST_F(DiceTest, DiceOperatorModesAndFixedDice) {
    struct Case {
        const char* name;
        int mode;
        bool fixed;
        const char* source;
        std::initializer_list<int> rolls;
        int result;
    };
    const Case cases[] = {
        {"rolled", 0, false, "$30 = #2 d #6 end", {4, 5}, 9},
        {"mode -1 gives the count", -1, false, "$30 = #3 d #6 end", {}, 3},
        {"other modes give the sides", 1, false, "$30 = #3 d #6 end", {}, 6},
        {"fixed dice, one die", 0, true, "$30 = #1 d #6 end", {}, 3},
        {"fixed opposed roll tie goes by a coin", 0, true, "$30 = ( #4 vs #5 ) end", {1}, 1},
        {"modifier adds to our side", 0, false, "$30 = ( #3 modifier #5 vs #4 ) end", {10, 1}, 1},
    };
    static bool owns76 = false;
    ScriptTreasureOwned = [](int kind) { return owns76 && kind == 76; };
    for (const Case& c : cases) {
        owns76 = c.fixed;
        random.Rolls(c.rolls);
        ScriptVarSetBool(539, c.fixed);
        ScriptDiceMode = c.mode;
        Run(c.source);
        EXPECT_EQ(ScriptVarGetInt(30), c.result) << c.name;
        EXPECT_TRUE(random.draws.empty()) << c.name;
    }
    ScriptTreasureOwned = nullptr;
    ScriptDiceMode = 0;
    EXPECT_EQ(ScriptVarGetInt(17), 9);  // the margin of the last contest
}

}  // namespace
}  // namespace scene_test

TEST(SceneInterpreter, StepBudgetEndsALoopingScene) {
    SetSceneStepBudget(1000);
    CScene scene;
    scene.sceneNumber = 42;
    const uint16_t loop[] = {V(50), 0x803, L(1), 0x402, 0};  // v50 += 1, forever
    std::copy(std::begin(loop), std::end(loop), scene.Code());
    ScriptResetAllVars();
    scene.Interpreter().ResetForScene();
    EXPECT_EQ(scene.Interpreter().Run(0, 0), 0);
    EXPECT_TRUE(scene.Interpreter().Failed());
    EXPECT_EQ(scene.Interpreter().Error(), "scene 42: scene code ran past its step budget");
    EXPECT_GT(ScriptVarGetInt(50), 100);
    // A fresh run gets the whole budget again: 300 rounds of three counted words fit.
    const uint16_t counted[] = {V(51), 0x803, L(1), V(51), 0x833, L(300), 0x404, 0, 9, 0x400};
    std::copy(std::begin(counted), std::end(counted), scene.Code());
    scene.Interpreter().ResetForScene();
    scene.Interpreter().Run(0, 0);
    EXPECT_FALSE(scene.Interpreter().Failed());
    EXPECT_EQ(ScriptVarGetInt(51), 300);
    SetSceneStepBudget(0);
    EXPECT_EQ(SceneStepBudget(), kSceneDefaultStepBudget);
}
