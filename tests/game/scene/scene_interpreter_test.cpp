/*
 * Tests the scene interpreter, the dice and the script attributes' use from code, with programs
 * written as raw words or assembled from source. A program leaves its result in the global
 * accumulator and script variables, and a run ends normally, fails, or is suspended by a thrown
 * uint16_t and later resumed. The last part runs each program with and without the shortcuts for
 * plain numbers and compares everything the two runs leave behind. Dice mode, step budget, random
 * source, treasure hook and built-ins are global, so whoever changes one puts it back.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "game/scene/dice/dice.h"
#include "game/scene/interp/scene_interpreter.h"
#include "game/scene/interp/script_attributes.h"
#include "game/scene/save/save_file.h"
#include "game/scene/scene/current_scene.h"
#include "game/scene/vars/script_vars.h"
#include "tests/game/scene/scene_fixture.h"

using namespace wymr;

namespace {

// A literal keeps its value in the low twelve bits as two's complement, so L(-3) is 0x1FFD. The
// range is -2048 to 2047, and a number outside it is cut to twelve bits without notice.
constexpr uint16_t L(int n) { return static_cast<uint16_t>(0x1000 | (n & 0xFFF)); }
// The number is not masked, so it has to stay within twelve bits to leave the word's kind intact;
// V(4095) is 0x4FFF.
constexpr uint16_t V(int n) { return static_cast<uint16_t>(0x4000 | n); }

// Run gives the depth the interpreter returns, or -1 when the program suspended. It resets all
// variables first, so a test that needs a prepared variable calls the interpreter directly. The
// interpreter is handed a pointer into the code vector, which must not be resized while it runs.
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

// Precedence and grouping can be read off the table: "product first" is 2 + 3 * 4 = 14, and "left
// grouping" is (10 - 3) - 2 = 5. Arithmetic binds tighter than the comparison, which tests 2 + 1 <
// 4. A division by zero keeps the left value, here 7.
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

// The stored value is what the rest of the expression gives: 4 + 5 = 9 goes into variable 30, and
// the 2 and 3 before it have no part in it. The compound store 0x803 adds, so 31 goes from 2 to 5,
// and the accumulator holds the new value as well.
TEST(SceneInterpreter, AssignmentsStoreIntoVariables) {
    Program p{{L(2), 0x803, L(3), V(30), 0x800, L(4), 0x840, L(5), 0x400}, {}};
    p.Run();
    EXPECT_EQ(ScriptVarGetInt(kVarWorldClan30), 9);
    Program q{{V(31), 0x800, L(2), V(31), 0x803, L(3), 0x400}, {}};
    q.Run();
    EXPECT_EQ(ScriptVarGetInt(kVarWorldClan31), 5);
    EXPECT_EQ(ScriptAccumulator.ToInt(), 5);
}

TEST(SceneInterpreter, BranchesAndJumps) {
    // acc true: branch with true target equal to the false word's index continues after both
    Program p{{L(1), 0x404, 3, 0x4001, V(40), 0x800, L(7), 0x400}, {}};
    p.Run();
    EXPECT_EQ(ScriptVarGetInt(kVarWorldClan40), 7);
    // The accumulator is 0, so the branch takes its second target, word 7, where the store of 2
    // starts. A target of 0xFFFF means to go on with the word after the instruction, which the
    // jump in the next program uses too.
    Program q{{L(0), 0x404, 0xFFFF, 7, V(40), 0x800, L(1), V(40), 0x800, L(2), 0x400}, {}};
    q.Run();
    EXPECT_EQ(ScriptVarGetInt(kVarWorldClan40), 2);
    Program g{{0x402, 0xFFFF, V(41), 0x800, L(3), 0x400}, {}};
    g.Run();
    EXPECT_EQ(ScriptVarGetInt(kVarWorldClan41), 3);
}

TEST(SceneInterpreter, CallsRunTheirTargetAndContinueAfterIt) {
    // 0: call 6; v50 += 1; end.  6: v51 = 1; end
    Program p{{0x401, 6, V(50), 0x803, L(1), 0x400, V(51), 0x800, L(1), 0x400}, {}};
    EXPECT_EQ(p.Run(), 0);
    EXPECT_EQ(ScriptVarGetInt(kVarWorldClan50), 1);
    EXPECT_EQ(ScriptVarGetInt(kVarWorldClan51), 1);
}

// Three ways to nest without end or far too deep: a call to itself, 5000 negations and 300 open
// brackets. Each has to end as a failed run that returns 0 with no frames left, not as a
// suspension or a stack overflow. Two negations are well within the limits and turn 1 back into 1.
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

// The word after 0x609 is the index of the string, here 3: a length in bytes, then the text with
// two characters to a word, low byte first, so 0x6968 is "hi". A length of 100 reaches past the
// code, and a fixed text takes the string's place.
TEST(SceneInterpreter, StringsBeyondTheCodeAreRefused) {
    Program p{{0x609, 3, 0x400, 100, 0x6968}, {}};
    p.Run();
    EXPECT_STREQ(ScriptAccumulator.OwnText().c_str(), "Internal String Error");
    Program q{{0x609, 3, 0x400, 2, 0x6968}, {}};
    q.Run();
    EXPECT_EQ(ScriptAccumulator.OwnText(), "hi");
}

// What stands before the closing bracket decides its meaning. In the first case it closes after
// one value, so it only groups, and the result is the minimum of (4) + 3 and 9. In the second the
// list goes on inside it: the minimum of 8 + 1 and 6.
TEST(SceneInterpreter, ABracketGroupsAFirstArgumentOrHoldsTheList) {
    const Case cases[] = {
        {"grouped first argument, then its operators", {0x60D, 0x480, L(4), 0x481, 0x840, L(3), L(9), 0x400}, 7},
        {"bracketed list", {0x60D, 0x480, L(8), 0x840, L(1), L(6), 0x481, 0x400}, 6},
        {"plain list", {0x60D, L(8), L(6), 0x400}, 6},
    };
    for (const Case& c : cases) {
        Program p{c.code, {}};
        p.Run();
        EXPECT_DOUBLE_EQ(ScriptAccumulator.ToDouble(), c.accumulator) << c.name;
    }
    // A variable as string operand gives its display text: a clan reference its clan's name.
    scene_test::WorldScope world;
    Program s{{0x609, V(5), 0x400}, {}};
    // Program::Run would clear the variables, including the reference about to be placed in 5, so
    // the interpreter is set up by hand.
    s.interp.SetCode(s.code.data(), s.code.size());
    s.interp.ResetForScene();
    ScriptVars[5] = scene_test::Clan(2);
    s.interp.Run(0, 0);
    EXPECT_EQ(ScriptAccumulator.OwnText(), "Ernalda");
}

// Truncation works on the number and leaves the rest of the value alone: -2.75 with the text "abc"
// becomes -2 with the same text, and a set of two clans stays a set of two.
TEST(SceneInterpreter, TruncationKeepsTextAndMembers) {
    scene_test::WorldScope world;
    Program p{{0x745, V(40), 0x400}, {}};
    p.interp.SetCode(p.code.data(), p.code.size());
    ScriptVars[kVarWorldClan40] = CScriptValue(-2.75);
    ScriptVars[kVarWorldClan40].SetText("abc");
    p.interp.Run(0, 0);
    EXPECT_EQ(ScriptAccumulator.Whole(), -2);
    EXPECT_EQ(ScriptAccumulator.Fraction(), 0);
    EXPECT_EQ(ScriptAccumulator.OwnText(), "abc");
    ScriptVars[kVarWorldClan40] = scene_test::Clans({2, 5});
    p.interp.Run(0, 0);
    EXPECT_TRUE(ScriptAccumulator.IsSet());
    EXPECT_EQ(ScriptAccumulator.CountMembers(), 2);
    ScriptVars[kVarWorldClan40] = CScriptValue(-0.5);
    p.interp.Run(0, 0);
    EXPECT_TRUE(ScriptAccumulator == CScriptValue(0.0)) << "toward zero: the number 0";
}

// The words after 0x403 are the body's index, the variable that receives each member and the set
// to visit. The body at word 6 adds 1 to variable 62 for each of the three clans, so it ends at 3,
// and variable 60 keeps the last member visited, clan 7 with its name as text.
TEST(SceneInterpreter, ForEachVisitsMembersAsNamedReferences) {
    scene_test::WorldScope world;
    Program p{{0x403, 6, V(60), V(61), 0x400, 0x400, V(62), 0x803, L(1), 0x400}, {}};
    ScriptResetAllVars();
    p.interp.SetCode(p.code.data(), p.code.size());
    p.interp.ResetForScene();
    ScriptVars[61] = scene_test::Clans({2, 5, 7});
    p.interp.Run(0, 0);
    EXPECT_EQ(ScriptVarGetInt(kVarFirstTribe), 3);
    EXPECT_EQ(ScriptVars[kVarPlayerTribe].ClanIndex(), 7);
    EXPECT_EQ(ScriptVars[kVarPlayerTribe].OwnText(), "Clan7");
}

// A request to the player: the scene stops here and goes on when resumed.
uint32_t Ask(CSceneInterpreter&, uint16_t, uint32_t next) { ScriptSuspend(static_cast<uint16_t>(next)); }

class SuspendTest : public scene_test::SceneProgramTest {
protected:
    // Puts a request in place of one built-in for these tests. The table of built-ins is global,
    // so the destructor takes it out again.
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
    // The first Run stops at the request with the frames kept, and Resume finishes them from the
    // innermost outwards. For the call, $51 is set in the rest of the subroutine before the caller
    // adds to $50. With finish the caller's frame is gone, so $50 stays 0. The loop completes the
    // body it was in but visits no second member, which leaves $51 at 1 for a set of three.
    for (const Case& c : cases) {
        ScriptResetAllVars();
        // The fixture's Run does not reset the variables, unlike Program::Run, so the set placed
        // here is still there when the foreach starts.
        ScriptVars[61] = scene_test::Clans({2, 5, 7});
        ASSERT_FALSE(Run(c.source)) << c.name;
        // Stands for the player's answer. It must be in the accumulator before Resume, since the
        // suspended assignment stores whatever it finds there.
        ScriptAccumulator.AssignInt(9);
        scene.Interpreter().Resume();
        EXPECT_EQ(scene.Interpreter().Depth(), 0) << c.name;
        EXPECT_EQ(ScriptVarGetInt(kVarWorldClan50), c.v50) << c.name;
        EXPECT_EQ(ScriptVarGetInt(kVarWorldClan51), c.v51) << c.name;
        EXPECT_EQ(ScriptVarGetInt(kVarWorldClan52), c.v52) << c.name;
    }
}

// No random source is scripted here, so only results that do not depend on the draw are compared
// exactly. A die without sides gives 0, more than a hundred dice give 100, and a negative count
// gives the negated sum, which for two six-sided dice lies between -12 and -2.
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

// The margin is the distance between the two rolls that count. In the first case 2 against 2 is a
// tie, both are rolled again, and 5 - 1 = 4. In the second our 1 is rerolled to 6 before the other
// side rolls its 3, which gives 3. In the third their 2 becomes 6 against our 4: lost by 2.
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
        // A roll left over would mean that fewer dice were thrown than the case describes, and it
        // would also slip into the next case's rolls.
        EXPECT_TRUE(random.draws.empty()) << c.name;
    }
}

// For a chance of 0.018 the five draws become 179, 180, 179, 1 and 10000 after the remainder and
// the added 1. Three of them are below 180; 180 itself is not.
TEST_F(DiceTest, SuccessesNeedADrawBelowTheChanceAndEmptyDiceDrawNothing) {
    // p 0.018: t 180, a trial succeeds when rand mod 10000 + 1 < 180.
    random.draws = {178, 179, 10178, 0, 9999};
    EXPECT_EQ(CountSuccesses(5, 0.018, 1), 3);
    EXPECT_TRUE(random.draws.empty());
    random.draws = {0, 0, 0, 0};
    EXPECT_EQ(CountSuccesses(2, 0.5, 2), 4) << "a x b trials";
    EXPECT_EQ(CountSuccesses(-3, 0.5, 1), 0);
    EXPECT_EQ(RollDiceIf(0, 6), 0);
    EXPECT_EQ(RollDiceIf(3, 0), 0);
    EXPECT_EQ(RollDice(0, 6), 0);
    EXPECT_TRUE(random.draws.empty()) << "no die was rolled";
    random.Rolls({2, 5});
    // The dice are rolled as for a count of 2 and the sum is negated: -(2 + 5).
    EXPECT_EQ(RollDiceIf(-2, 6), -7);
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
    // Static, so that the lambda can read it without a capture while the loop below changes it
    // from case to case.
    static bool owns76 = false;
    ScriptTreasureOwned = [](int kind) { return owns76 && kind == 76; };
    for (const Case& c : cases) {
        owns76 = c.fixed;
        // The lists also state how many dice are thrown: modes -1 and 1 and the fixed die have
        // none, because their results come without a draw, and the fixed opposed roll needs a
        // single roll for the coin.
        random.Rolls(c.rolls);
        ScriptVarSetBool(kVarAverageDie, c.fixed);
        ScriptDiceMode = c.mode;
        Run(c.source);
        EXPECT_EQ(ScriptVarGetInt(kVarWorldClan30), c.result) << c.name;
        EXPECT_TRUE(random.draws.empty()) << c.name;
    }
    ScriptTreasureOwned = nullptr;
    ScriptDiceMode = 0;
    // Left by the case with the modifier, where the rolls were 10 and 1.
    EXPECT_EQ(ScriptVarGetInt(kVarOpposedRollMargin), 9);  // the margin of the last contest
}

}  // namespace
}  // namespace scene_test

// The first program jumps back to its start for ever, so only the budget can end it. That counts
// as a failed run with an error naming the scene, while the work done before it, such as the count
// in variable 50, is kept.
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
    EXPECT_GT(ScriptVarGetInt(kVarWorldClan50), 100);
    // A fresh run gets the whole budget again: 300 rounds of three counted words fit.
    const uint16_t counted[] = {V(51), 0x803, L(1), V(51), 0x833, L(300), 0x404, 0, 9, 0x400};
    std::copy(std::begin(counted), std::end(counted), scene.Code());
    scene.Interpreter().ResetForScene();
    // The loop goes back while variable 51 is below 300, so it makes 300 rounds and uses 900 of
    // the 1000 steps. It could not finish on what the first run left over.
    scene.Interpreter().Run(0, 0);
    EXPECT_FALSE(scene.Interpreter().Failed());
    EXPECT_EQ(ScriptVarGetInt(kVarWorldClan51), 300);
    // A budget of 0 brings back the default. The setting is global and would otherwise limit the
    // scenes of later tests.
    SetSceneStepBudget(0);
    EXPECT_EQ(SceneStepBudget(), kSceneDefaultStepBudget);
}

namespace {

// The interpreter's shortcuts for plain numbers against its general path: the same programs
// from the same state must leave the same accumulator, variables, globals and outcome.
class NumberShortcutsTest : public scene_test::SceneProgramTest {
protected:
    // Clan attributes that read as clan * 100 + attribute and log what is stored.
    struct Attributes : CScriptAttributes {
        // Gives each clan and attribute below 100 a value of its own, such as 734 for attribute 34
        // of clan 7, so a load from the wrong place shows in the result.
        void LoadClan(int clan, int attribute, CScriptValue& acc) override { acc.AssignInt(clan * 100 + attribute); }
        void StoreClan(int clan, int attribute, const CScriptValue& acc) override {
            log += " " + std::to_string(clan) + "." + std::to_string(attribute) + "=" + Saved(acc);
        }
        std::string log;
    } attributes;

    NumberShortcutsTest() { SetScriptAttributes(&attributes); }
    // Outcome changes these settings for each run, so they are put back once here rather than
    // after each program.
    ~NumberShortcutsTest() override {
        SetScriptAttributes(nullptr);
        SetSceneNumberShortcuts(true);
        SetSceneStepBudget(0);
        ScriptDiceMode = 0;
    }

    // Compares values by the bytes they would have in a save, which also tells apart values that
    // look alike as numbers, such as a 0 with and without its sign flag.
    static std::string Saved(const CScriptValue& v) {
        std::string bytes;
        SaveFileBindMemory(&bytes);
        v.Save();
        SaveFileBindMemory(nullptr);
        return bytes;
    }
    // The saved bytes, then what the cursor and the count say (which may change the value).
    static std::string Fingerprint(CScriptValue& v) {
        std::string print = Saved(v);
        CScriptValue current;
        v.CurrentMember(current);
        return print + "|" + Saved(current) + "|" + std::to_string(v.CountMembers());
    }

    // Builds the whole starting state anew, so two calls with the same code and budget can differ
    // only through the shortcuts. The variables cover the kinds of value the operands need, and
    // the accumulator starts with a number and a text so that anything wrongly kept from before
    // the run can be seen.
    std::string Outcome(const std::vector<uint16_t>& code, bool shortcuts, uint32_t budget) {
        SetSceneNumberShortcuts(shortcuts);
        SetSceneStepBudget(budget);
        ScriptResetAllVars();
        ScriptVars[kVarWorldClan30].AssignInt(7);
        ScriptVars[kVarWorldClan31].AssignDouble(-2.5);
        ScriptVarSetText(kVarWorldClan32, "ab");
        ScriptVarSetValueWithText(kVarOpponent, 3, "x");
        ScriptVars[kVarPlayerClan] = scene_test::Clan(7);
        ScriptVars[kVarWorldClan35] = scene_test::Clans({2, 5});
        ScriptVars[kVarWorldClan36].AssignInt(2146500000);  // 108 below the first reference
        ScriptVars[kVarWorldClan37].AssignDouble(-0.00001);  // whole 0, no fraction, the sign flag set
        ScriptVars[kVarWorldClan38].AssignInt(INT32_MIN);
        ScriptVars[kVarWorldClan39].AssignDouble(0.75);
        ScriptVars[kVarWorldClan40].AssignInt(-6);
        ScriptAccumulator.AssignInt(4);
        ScriptAccumulator.SetText("before");
        ScriptLastOperandWord = V(39);
        ScriptRollModifier = 0;
        ScriptSubjectSex = 0;
        ScriptDiceMode = -1;  // dice give their count: nothing random
        attributes.log.clear();
        CSceneInterpreter interp;
        interp.SetCode(code.data(), code.size());
        int depth;
        try {
            depth = interp.Run(0, 0);
        } catch (uint16_t) {
            depth = -1;
        }
        std::string out = std::to_string(depth) + " " + interp.Error() + " last " +
                          std::to_string(ScriptLastOperandWord) + " roll " + std::to_string(ScriptRollModifier) +
                          " sex " + std::to_string(ScriptSubjectSex) + " acc " + Fingerprint(ScriptAccumulator) +
                          " stored" + attributes.log;
        // Only variables 0 to 60 are compared. A new program has to store within that range, or a
        // difference in its result would go unnoticed.
        for (int n = 0; n <= 60; ++n) out += " " + Fingerprint(ScriptVars[n]);
        return out;
    }

    // Runs the code both ways and reports the words, the budget and both outcomes when they
    // differ. The failure is not fatal, so the remaining combinations are still tried.
    void ExpectSame(const std::vector<uint16_t>& code, uint32_t budget = 0) {
        const std::string fast = Outcome(code, true, budget), plain = Outcome(code, false, budget);
        if (fast == plain) return;
        std::string words;
        for (uint16_t w : code) words += " " + std::to_string(w);
        ADD_FAILURE() << "code" << words << " budget " << budget << "\nshortcuts: " << fast << "\ngeneral:   " << plain;
    }
};

constexpr uint16_t kEnd = 0x400;
// Literals, plain numbers (whole, fractional, a sign flag alone, the extremes, one just below
// the references), texts, a reference, a set, a cleared word, a variable beyond the table
// and an attribute.
const uint16_t kOperands[] = {L(0), L(5),  L(-3), V(30), V(31), V(32),  V(33),  V(34),
                              V(35), V(36), V(37), V(38), V(39), 0x2005, V(4095), 0x8122};
// Every operator but the opposed roll (which draws), and one without an effect.
const uint16_t kOperators[] = {0x800, 0x802, 0x803, 0x810, 0x811, 0x830, 0x831, 0x832, 0x833,
                               0x834, 0x835, 0x836, 0x840, 0x841, 0x850, 0x851, 0x860, 0x8F0};

// Eighteen operators on sixteen by sixteen operands make 4608 expressions, each tried alone and as
// the right side of an assignment to variable 41. With a store operator the first operand is
// itself the target, so literals and attributes are tried as targets too.
TEST_F(NumberShortcutsTest, EachOperatorOnEachPairOfOperands) {
    for (uint16_t op : kOperators)
        for (uint16_t a : kOperands)
            for (uint16_t b : kOperands) {
                ExpectSame({a, op, b, kEnd});
                ExpectSame({V(41), 0x800, a, op, b, kEnd});  // and stored
            }
}

// Two operators in a row, with a final multiplication by 2, make the interpreter choose between
// finishing the first operation and holding it back for a tighter one. Eight by eight operators on
// four operands in three places give 4096 programs.
TEST_F(NumberShortcutsTest, ChainsOfOperatorsOfEveryPrecedence) {
    const uint16_t operators[] = {0x800, 0x803, 0x811, 0x833, 0x840, 0x851, 0x860, 0x8F0};
    const uint16_t operands[] = {V(31), L(-3), V(33), V(36)};
    for (uint16_t op1 : operators)
        for (uint16_t op2 : operators)
            for (uint16_t a : operands)
                for (uint16_t b : operands)
                    for (uint16_t c : operands) ExpectSame({a, op1, b, op2, c, 0x850, L(2), kEnd});
}

TEST_F(NumberShortcutsTest, StatementsBranchesAndTheirEdges) {
    // Targets in these programs are word indexes and have to be recounted when a word is added or
    // removed. In the loop, 0 is its start and 18 its closing word; the string operand's 10 points
    // at the length 2 before "hi"; the jump to 19 skips the store into variable 45.
    const std::vector<uint16_t> programs[] = {
        // The benchmark's loop, 40 rounds: v30 += 1; v31 = v30 * 3 + v31 / 2; until v30 >= 40.
        {V(30), 0x803, L(1), V(31), 0x800, V(30), 0x850, L(3), 0x840, V(31), 0x851, L(2), V(30), 0x833, L(40),
         0x404, 0, 18, kEnd},
        // Sums that reach the references, then go on as sets.
        {V(36), 0x840, L(2000), 0x840, L(1), kEnd},
        {V(42), 0x800, V(36), 0x840, L(108), 0x840, L(1), V(36), 0x803, L(200), V(36), 0x803, L(1), kEnd},
        {V(36), 0x840, V(36), 0x850, L(2), kEnd},
        // Stores into a literal's and an attribute's word, and a compound store on a text.
        {L(3), 0x800, L(5), L(3), 0x803, L(6), 0x8122, 0x800, L(1), 0x8122, 0x803, L(2), V(32), 0x803, L(1), V(33),
         0x802, V(31), kEnd},
        // Built-ins, brackets and a string in the middle of chains.
        {V(30), 0x840, 0x60B, L(0), 0x850, L(3), kEnd},
        {V(30), 0x850, 0x480, V(31), 0x840, L(2), 0x481, 0x840, L(1), kEnd},
        {V(30), 0x840, 0x609, 10, 0x850, L(2), kEnd, 0, 0, 0, 2, 0x6968},
        {V(30), 0x840, 0x480, 0x481, 0x833, V(31), kEnd},
        // Branches both ways, a jump, and a division by zero.
        {V(31), 0x833, L(0), 0x404, 5, 9, V(43), 0x800, L(1), V(44), 0x800, V(30), 0x851, L(0), 0x402, 19, V(45),
         0x800, L(9), kEnd},
        {V(37), 0x404, 0xFFFF, 0xFFFF, V(30), 0x404, 5, 7, kEnd},
        // Operators with nothing after them, and code that runs off its end.
        {V(30), 0x840, kEnd},
        {V(30), 0x840, 0x840, L(1), kEnd},
        {V(30), 0x840, L(1), 0x850},
        {V(30), 0x840, L(1), V(31)},
    };
    for (const std::vector<uint16_t>& code : programs) {
        // The first comparison passes no budget, which means the default, so it covers the
        // complete run; the small budgets after it cover runs cut off in the middle.
        ExpectSame(code);
        // Every step budget up to past what the program needs: the run ends at the same word.
        for (uint32_t budget = 1; budget <= 14; ++budget) ExpectSame(code, budget);
    }
}

}  // namespace
