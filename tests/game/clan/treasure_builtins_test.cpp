// The treasure built-ins of the scene code on a small world: answers from the hoard, gifts
// and transfers, random picks, and treasure kinds or bearers that name nothing.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "game/clan/flow/scene_flow_link.h"
#include "tests/game/clan/builtin_eval.h"
#include "tests/game/clan/clan_fixture.h"

using namespace wymr;

using builtin_test::Eval;
using builtin_test::Lit;
using builtin_test::Var;
using clan_test::ClanTest;

namespace {

// Replaces the clan's whole hoard: a fresh TreasureSet drops the earlier counts and bearers, so
// each call starts a new case. A kind listed twice is added twice.
void Own(CClan& c, std::initializer_list<int> kinds) {
    c.treasures = TreasureSet();
    for (int t : kinds) c.treasures.AddTreasure(t);
}

}  // namespace

TEST_F(ClanTest, TreasureBuiltinsAnswerFromTheHoard) {
    MakeWorld(3);
    InstallSceneFlow();
    CClan& p = *PlayerClan();
    // Two copies of kind 9 keep the number of kinds, 2, apart from the number of items, 3.
    Own(p, {9, 9, 52});
    // The description row below compares against this same call, so an empty text here would let
    // that row pass without a description.
    ASSERT_FALSE(p.TreasureDescription(52, false).empty());
    const struct {
        const char* what;
        std::vector<uint16_t> code;
        // The number and the text left in the result; both are checked for each row, so a purely
        // numeric answer must also carry no text. The reference row packs its tag into the upper
        // 16 bits and the kind into the lower 16.
        int32_t whole;
        std::string text;
    } cases[] = {
        {"kinds, not items, are counted", {0x72D, Lit(0)}, 2, ""},
        {"an owned kind", {0x72D, Lit(9)}, 1, ""},
        {"a kind not owned", {0x72D, Lit(10)}, 0, ""},
        {"a kind outside the table is not owned", {0x72D, Lit(200)}, 0, ""},
        {"the hoard is not empty", {0x72C}, 0, ""},
        {"kind 9 is worth 1", {0x633, Lit(9)}, 1, ""},
        {"kind 125 is worth -2", {0x633, Lit(125)}, -2, ""},
        {"kind 101 is worth -1", {0x633, Lit(101)}, -1, ""},
        {"kind 103 is worth -3", {0x633, Lit(103)}, -3, ""},
        {"other kinds are worth 0", {0x633, Lit(2)}, 0, ""},
        {"a reference carries the name", {0x742, Lit(52)}, kScriptTreasureTag << 16 | 52, WorldTreasureName(52)},
        {"the description keeps the number", {0x743, Lit(52)}, 52, p.TreasureDescription(52, false)},
        {"some names go without an article", {0x744, Lit(52)}, 52, " "},
        {"the rest take 'the'", {0x744, Lit(9)}, 9, " the "},
    };
    for (const auto& c : cases) {
        CScriptValue v = Eval(c.code);
        EXPECT_EQ(v.Whole(), c.whole) << c.what;
        EXPECT_EQ(v.OwnText(), c.text) << c.what;
    }
    Own(p, {});
    EXPECT_EQ(Eval({0x72C}).Whole(), 1);
}

TEST_F(ClanTest, TreasureGiftsAndTransfers) {
    MakeWorld(3);
    InstallSceneFlow();
    CClan& p = *PlayerClan();
    CClan& other = *ClanByIndex(2);
    Own(p, {});
    Own(other, {9});
    // The transfers below find the other clan through this tagged reference in variable 1.
    ScriptVars[1] = ClanReference(2);

    Eval({0x61E, Lit(52)});
    // Counts are stored from index 0, so kind 52 sits at 51.
    EXPECT_EQ(p.treasures.count[52 - 1], 1);
    Eval({0x61F, Var(1), Lit(9)});
    EXPECT_TRUE(p.treasures.TreasureOwned(9));
    EXPECT_FALSE(other.treasures.TreasureOwned(9));
    Eval({0x61F, Lit(2), Lit(52)});  // a plain number names no clan to take from
    // The player already holds one 52, so a transfer carried out by mistake would show as 2.
    EXPECT_EQ(p.treasures.count[52 - 1], 1);
    // The opposite direction to 0x61F: the player's treasure goes to the clan named by variable 1.
    Eval({0x638, Var(1), Lit(52)});
    EXPECT_TRUE(other.treasures.TreasureOwned(52));
    EXPECT_FALSE(p.treasures.TreasureOwned(52));
    // Removes an item and answers whether there was one to remove, hence 1 and then 0 for the
    // single kind 9.
    EXPECT_EQ(Eval({0x626, Lit(9)}).Whole(), 1);
    EXPECT_EQ(Eval({0x626, Lit(9)}).Whole(), 0);  // gone already

    p.persons.push_back(clan_test::MakePerson(1, "Varna", 'F', DeityBit(5), {1, 1, 1, 1, 1, 1, 1}));
    // Bearers are numbered from 1 in the order of the persons list, so the count after push_back
    // is the number of the person just added.
    const int16_t person = static_cast<int16_t>(p.PersonCount());
    Eval({0x70C, Lit(person), Lit(77)});  // owned or not
    EXPECT_EQ(p.treasures.Bearer(77), person);
    // -1 is the stored value for "no bearer", so it is accepted here although it names no person.
    Eval({0x70C, Lit(-1), Lit(77)});
    EXPECT_EQ(p.treasures.Bearer(77), -1);
}

// Scene code is data: a kind outside 1..133, or a bearer who is neither -1 nor one of the
// clan's persons, changes nothing and leaves the accumulator as its operand left it.
TEST_F(ClanTest, TreasureIndicesThatNameNothingChangeNothing) {
    MakeWorld(3);
    InstallSceneFlow();
    CClan& p = *PlayerClan();
    Own(p, {9});
    Own(*ClanByIndex(2), {9});
    ScriptVars[1] = ClanReference(2);
    // The lowest 16-bit number: turning this kind into an index by subtracting 1 gives -32769,
    // which no longer fits 16 bits.
    ScriptVars[2].AssignInt(-32768);
    // Serves only as a holder for 134, the first number past the last kind, 133.
    ScriptVars[kVarCaravanSize].AssignInt(134);
    p.persons.push_back(clan_test::MakePerson(1, "Varna", 'F', DeityBit(5), {1, 1, 1, 1, 1, 1, 1}));
    // One past the last person, the lowest positive number that names no bearer.
    const int16_t nobody = static_cast<int16_t>(p.PersonCount() + 1);
    const struct {
        const char* what;
        std::vector<uint16_t> code;
        // What the last operand evaluated to. With two operands that is the second: the row with
        // bearer nobody and kind 9 leaves 9.
        int32_t left;
    } cases[] = {
        {"gain kind 0", {0x61E, Lit(0)}, 0},
        {"gain kind 134", {0x61E, Var(kVarCaravanSize)}, 134},
        {"take kind -1", {0x61F, Var(1), Lit(-1)}, -1},
        {"hand over kind 134", {0x638, Var(1), Var(kVarCaravanSize)}, 134},
        {"bearer of kind 0", {0x70C, Lit(1), Lit(0)}, 0},
        {"bearer of kind -32768", {0x70C, Lit(1), Var(2)}, -32768},
        {"bearer nobody is", {0x70C, Lit(nobody), Lit(9)}, 9},
        {"bearer 0", {0x70C, Lit(0), Lit(9)}, 9},
        {"reference to kind 134", {0x742, Var(kVarCaravanSize)}, 134},
        {"description of kind -1", {0x743, Lit(-1)}, -1},
        {"article of kind 0", {0x744, Lit(0)}, 0},
    };
    for (const auto& c : cases) {
        // Copied anew for each row, so a change is reported against the row that made it.
        const TreasureSet mine = p.treasures, theirs = ClanByIndex(2)->treasures;
        CScriptValue v = Eval(c.code);
        EXPECT_EQ(v.Whole(), c.left) << c.what;
        EXPECT_EQ(v.OwnText(), "") << c.what;
        // Comparing bytes covers counts and bearers together, but only what TreasureSet stores
        // inline; data behind a pointer would go unseen.
        EXPECT_EQ(std::memcmp(&mine, &p.treasures, sizeof mine), 0) << c.what;
        EXPECT_EQ(std::memcmp(&theirs, &ClanByIndex(2)->treasures, sizeof theirs), 0) << c.what;
    }
    // Kept out of the table because this code answers 0 itself instead of leaving its operand,
    // 134.
    EXPECT_EQ(Eval({0x626, Var(kVarCaravanSize)}).Whole(), 0);  // nothing to lose
}

TEST_F(ClanTest, RandomTreasuresSkipTheStorysOwn) {
    // Nine clans, because the last part needs clan 9.
    MakeWorld(9);
    InstallSceneFlow();
    ResetTreasurePool();
    CClan& p = *PlayerClan();
    // A nonzero start lets the 0 expected below show that a failed pick clears the accumulator
    // rather than leaving it alone.
    ScriptAccumulator.AssignInt(5);

    Own(p, {100});
    CScriptValue v = Eval({0x62F});
    EXPECT_TRUE(v.EqualsInt(0) && !v.HasText()) << "only a skipped kind: cleared after the redraws";
    // With 100 passed over, 9 is the only kind left to answer, so no die has to be scripted.
    Own(p, {100, 9});
    v = Eval({0x62F});
    EXPECT_EQ(v.Whole(), 9);
    EXPECT_EQ(v.OwnText(), WorldTreasureName(9));
    Own(p, {9, 10, 62});
    EXPECT_EQ(Eval({0x73E}).Whole(), 62);
    Own(p, {});
    EXPECT_TRUE(Eval({0x73E}).EqualsInt(0));

    ScriptVars[1] = ClanReference(2);
    Own(*ClanByIndex(2), {});
    // Picks from the hoard of the clan that variable 1 names; an empty one gives 0 and no text.
    v = Eval({0x630, Var(1)});
    EXPECT_TRUE(v.EqualsInt(0) && !v.HasText());
    Own(*ClanByIndex(2), {77});
    EXPECT_EQ(Eval({0x630, Var(1)}).Whole(), 77);

    // A computer clan with nothing to give is given something first.
    Own(*ClanByIndex(2), {});
    v = Eval({0x632, Var(1)});
    EXPECT_NE(v.Whole(), 0);
    // The gift may be any of several kinds, so the answer is checked against the hoard and the
    // name table instead of a fixed number.
    EXPECT_TRUE(ClanByIndex(2)->treasures.TreasureOwned(static_cast<int16_t>(v.Whole())));
    EXPECT_EQ(v.OwnText(), WorldTreasureName(static_cast<int>(v.Whole())));
    // DrawFromPool answers 0 once nothing is left, which ends the loop. The next gift then has to
    // fall back on kind 103.
    while (DrawFromPool() != 0) {
    }
    Own(*ClanByIndex(2), {});
    EXPECT_EQ(Eval({0x632, Var(1)}).Whole(), 103);  // the pool is empty
    // Clan 9 keeps treasure 47; the player is never given one.
    ScriptVars[2] = ClanReference(9);
    // Kind 47 makes up two of the three items, so a pick that ignored the rule would be likely to
    // show.
    Own(*ClanByIndex(9), {47, 47, 5});
    EXPECT_EQ(Eval({0x632, Var(2)}).Whole(), 5);
    Own(p, {15});
    EXPECT_TRUE(Eval({0x632, Lit(0)}).EqualsInt(0));
    // Still only kind 15: the fallback gift of 103 would have made this 2.
    EXPECT_EQ(p.treasures.TreasureKindsOwned(), 1);
}

// Every kind against the rules' own lists: the article, the worth, and the kinds that the
// random picks of the player clan's hoard pass over.
TEST_F(ClanTest, TreasureKindListsCoverEveryKind) {
    MakeWorld(3);
    InstallSceneFlow();
    CClan& p = *PlayerClan();
    const std::vector<int> bare = {3,  4,  15, 29, 30, 31, 32, 33,  34,  35,  36,  52,  57,  58,  61,
                                   62, 63, 64, 65, 68, 83, 86, 109, 116, 117, 119, 120, 128, 132, 133};
    // Passed over by 0x62F, while skipB belongs to 0x73E. The lists differ: 15 and 100 are in
    // both, but 10 stops only 0x73E.
    const std::vector<int> skipA = {15, 45, 100, 103, 109};
    const std::vector<int> skipB = {10, 15, 16, 25, 26, 43, 47, 100, 107, 114, 123};
    auto in = [](const std::vector<int>& list, int t) { return std::find(list.begin(), list.end(), t) != list.end(); };
    auto worth = [](int t) {
        switch (t) {
        case 9: case 73: return 1;
        case 25: case 28: case 87: case 125: return -2;
        case 46: case 101: return -1;
        case 103: return -3;
        default: return 0;
        }
    };
    for (int t = 1; t <= 133; ++t) {
        EXPECT_EQ(Eval({0x744, Lit(t)}).OwnText(), in(bare, t) ? " " : " the ") << t;
        EXPECT_EQ(Eval({0x633, Lit(t)}).Whole(), worth(t)) << t;
        // With a single kind in the hoard a pick can only return it or, when it is passed over,
        // end at 0.
        Own(p, {t});
        EXPECT_EQ(Eval({0x62F}).Whole(), in(skipA, t) ? 0 : t) << t;
        EXPECT_EQ(Eval({0x73E}).Whole(), in(skipB, t) ? 0 : t) << t;
    }
}
