// Our side of a scene's contest (the rating of a person or of the clan's best) and the
// bonuses that each kind of contest adds to the roll.
#include <algorithm>
#include <vector>

#include "game/clan/flow/scene_flow_link.h"
#include "game/clan/record/tribe.h"
#include "game/scene/pending/pending_queue.h"
#include "tests/game/clan/builtin_eval.h"
#include "tests/game/clan/clan_fixture.h"

using namespace wymr;

namespace clan_test {
namespace {

// The tag fills the high 16 bits and the person's number the low 16. The id must fit in 16 bits
// and not be negative, or it would change the tag.
CScriptValue PersonRef(int id) { return CScriptValue(kScriptPersonTag << 16 | id, 0); }

// The player clan: Asa on the ring (Animals 3, Combat 4, Magic 2.5, worships deity 14) and
// Bera at home (Magic 4).
class ContestTest : public ClanTest {
protected:
    void SetUp() override {
        ClanTest::SetUp();
        MakeWorld(8);
        InstallSceneFlow();
        p = PlayerClan();
        Reset();
    }
    void TearDown() override {
        ClearTribes();
        ClearPendingQueue();
        ClanTest::TearDown();
    }
    // Puts the clan and the script state back to one known start. The table tests call it before
    // each case, because a case may leave treasures, counters, pending scenes or another game date
    // behind. Rebuilding the persons from an empty list keeps Asa at number 1 and Bera at number
    // 2, which the ring and the PersonRef calls rely on.
    void Reset() {
        ScriptResetAllVars();
        ClearPendingQueue();
        ScriptRollModifier = 0;
        ScriptGameDate = 14629;  // Sacred Time: no season's bonus
        p->persons.clear();
        p->persons.push_back(MakePerson(1, "Asa", 'f', DeityBit(kDeityHunting), {3, 2, 4, 1, 5, 2.5, 1}));
        p->persons.push_back(MakePerson(1, "Bera", 'f', 0, {1, 1, 1, 1, 1, 4, 1}));
        std::fill(std::begin(p->ring), std::end(p->ring), int16_t{-1});
        p->ring[0] = 1;
        p->treasures = TreasureSet();
        for (auto& d : p->blessingCountdown) std::fill(std::begin(d), std::end(d), uint8_t{0});
        for (auto& d : p->templeBlessing) std::fill(std::begin(d), std::end(d), uint8_t{0});
        std::fill(std::begin(p->clanFlags), std::end(p->clanFlags), uint8_t{0});
        p->hunters = {};
        p->shrineMask = p->templeMask = p->greatTempleMask = 0;
        p->magic = 3, p->mood = 0;
    }
    // The number of the person behind the latest rating, counted from 1. It is 0 when a plain
    // number was rated or when the clan lacks the person named.
    static int Rated() { return ScriptVars[kVarLastRatedPerson].PersonIndex(); }
    CClan* p = nullptr;
};

// Each program is a rating key followed by its operand. 0x1005 is the plain number 5, while 0x4001
// to 0x4003 read variables that the loop fills with person references. So 0x644 with 0x4001 finds
// Bera through variable 1 and gives her Magic, 4.
TEST_F(ContestTest, RatingOfAPersonOrANumber) {
    const struct Case {
        const char* what;
        std::vector<uint16_t> code;
        ClanSetter set;
        int rating, person;
    } cases[] = {
        {"Bera's Magic", {0x644, 0x4001}, Unchanged, 4, 2},
        {"a plain number is the rating", {0x644, 0x1005}, Unchanged, 5, 0},
        {"and still gains the key's treasure", {0x644, 0x1005}, [](CClan& c) { c.treasures.AddTreasure(60); }, 6, 0},
        {"a person the clan lacks", {0x644, 0x4002}, Unchanged, 1, 0},
        {"Asa bears the treasures of combat",
         {0x63C, 0x4003},
         [](CClan& c) {
             // The bearer array counts from 0 and treasures from 1, so treasure 26 has its bearer
             // in element 25. Asa, person 1, bears both, and her Combat 4 gains one from each to
             // make 6.
             for (int t : {26, 91}) c.treasures.AddTreasure(t), c.treasures.bearer[t - 1] = 1;
         },
         6, 1},
        {"the first treasure bears on every key", {0x63A, 0x4003},
         [](CClan& c) { c.treasures.AddTreasure(26), c.treasures.bearer[25] = 1; }, 4, 1},
        {"treasure 91 bears on combat only", {0x63A, 0x4003},
         [](CClan& c) { c.treasures.AddTreasure(91), c.treasures.bearer[90] = 1; }, 3, 1},
        {"a bracket names the person", {0x63A, 0x480, 0x4003, 0x481}, Unchanged, 3, 1},
    };
    for (const Case& k : cases) {
        Reset();
        ScriptVars[1] = PersonRef(2);
        ScriptVars[2] = PersonRef(50);
        ScriptVars[kVarCaravanSize] = PersonRef(1);
        k.set(*p);
        EXPECT_TRUE(EvalWords(k.code).EqualsInt(k.rating)) << k.what << ": " << ScriptAccumulator.ToInt();
        EXPECT_EQ(Rated(), k.person) << k.what;
    }
}

// A key without a person rates the ring's best. In the second program 0x840 is an addition and
// cannot be the operand, so Asa's Animals is rated first, 3, and 0x1003 then makes it 6.
TEST_F(ContestTest, RatingOfTheRingsBest) {
    EXPECT_TRUE(EvalWords({0x644}).EqualsInt(2));  // the ring's best magic: Asa's 2.5, truncated
    EXPECT_EQ(Rated(), 1);
    // A word that names nobody stays in place and runs after the rating.
    EXPECT_TRUE(EvalWords({0x63A, 0x840, 0x1003}).EqualsInt(6));

    // Nobody on the ring: no rating, and a random fit person answers.
    p->ring[0] = -1;
    // The queued 2 picks Bera, although she has no seat on the ring. The empty queue at the end
    // proves that the die was really drawn.
    dice.Die(2);
    EXPECT_TRUE(EvalWords({0x644}).EqualsInt(0));
    EXPECT_EQ(Rated(), 2);
    EXPECT_TRUE(dice.queue.empty());
}

// Counter 576 adds one to a rating, counter 891 takes one away, and a rating that uses a counter
// lowers it by one. The first rating is 5 + 1 - 1 = 5 and leaves 0 and 1, the second is 5 - 1 = 4
// and leaves both at 0, and the third is a plain 5.
TEST_F(ContestTest, OneShotCountersGoOnePerRating) {
    ScriptVarSetInt(kVarRatingCounter576, 1), ScriptVarSetInt(kVarRatingCounter891, 2);
    EXPECT_TRUE(EvalWords({0x644, 0x1005}).EqualsInt(5));
    EXPECT_EQ(ScriptVarGetInt(kVarRatingCounter576), 0);
    EXPECT_EQ(ScriptVarGetInt(kVarRatingCounter891), 1);
    EXPECT_TRUE(EvalWords({0x63B, 0x1005}).EqualsInt(4));
    EXPECT_EQ(ScriptVarGetInt(kVarRatingCounter891), 0);
    EXPECT_TRUE(EvalWords({0x63B, 0x1005}).EqualsInt(5));
}

// Every program in the table rates the plain number 5, so the expected rating less 5 is the whole
// bonus. Combat shows that its counters give one each however high they stand: 516 at 1 and 147 at
// 3 make 7, not 9. Where a case sets several sources together, only their sum is checked.
TEST_F(ContestTest, BonusesByRatingKey) {
    const struct Case {
        const char* what;
        uint16_t opcode;
        ClanSetter set;
        int rating;
    } cases[] = {
        {"animals with treasure 116", 0x63A, [](CClan& c) { c.treasures.AddTreasure(116); }, 6},
        {"bargaining with treasure 45", 0x63B, [](CClan& c) { c.treasures.AddTreasure(45); }, 6},
        {"bargaining with treasure 110",
         0x63B,
         [](CClan& c) {
             c.treasures.AddTreasure(110);
             ScriptVarSetInt(kVarTreasure110Uses, 1);
         },
         6},
        {"combat with two counters", 0x63C, [](CClan&) { ScriptVarSetInt(kVarRatingCounter516, 1), ScriptVarSetInt(kVarRatingCounter147, 3); }, 7},
        {"custom with treasure 11, variable 163 and counter 148",
         0x63D,
         [](CClan& c) {
             c.treasures.AddTreasure(11);
             ScriptVarSetInt(kVarRatingBonus1597, 2), ScriptVarSetInt(kVarRatingCounter148, 1);
         },
         9},
        {"rating 13 with treasure 42 and the one-time addend", 0x640,
         [](CClan& c) { c.treasures.AddTreasure(42), ScriptVarSetInt(kVarExplorationDangerOnce, 2); }, 8},
        {"farming with hunting points, hunters, blessing and treasures",
         0x642,
         [](CClan& c) {
             // The sources here add 9 in all. The hunters' share depends on their number, and the
             // next case tests it alone: 13 of them give one.
             c.clanFlags[5] = 2;
             c.hunters.healthy = 26;
             c.blessingCountdown[13][1] = 4;
             for (int t : {40, 66, 111}) c.treasures.AddTreasure(t);
         },
         14},
        {"13 hunters give one", 0x642, [](CClan& c) { c.hunters.healthy = 13; }, 6},
        {"leadership with treasure 89 and variable 197", 0x643,
         [](CClan& c) { c.treasures.AddTreasure(89), ScriptVarSetInt(kVarRatingBonus1603, 3); }, 9},
        {"magic less a counter", 0x644, [](CClan&) { ScriptVarSetInt(kVarRatingCounter611, 2); }, 4},
        {"plants with treasure 49", 0x645, [](CClan& c) { c.treasures.AddTreasure(49); }, 6},
        {"rating 16 with treasure 80", 0x646, [](CClan& c) { c.treasures.AddTreasure(80); }, 6},
        {"rating 17 has no bonus", 0x647, [](CClan& c) { c.treasures.AddTreasure(80); }, 5},
    };
    for (const Case& k : cases) {
        Reset();
        k.set(*p);
        EXPECT_TRUE(EvalWords({k.opcode, 0x1005}).EqualsInt(k.rating)) << k.what << ": " << ScriptAccumulator.ToInt();
    }
    // What the bonuses used up.
    Reset();
    // Each bargaining rating spends one use of treasure 110. The first goes from 2 to 1 and leaves
    // scene 352 alone; the second reaches 0, and only then is the scene pending.
    p->treasures.AddTreasure(110);
    ScriptVarSetInt(kVarTreasure110Uses, 2);
    EvalWords({0x63B, 0x1005});
    EXPECT_FALSE(IsScenePending(352));
    EvalWords({0x63B, 0x1005});
    EXPECT_EQ(ScriptVarGetInt(kVarTreasure110Uses), 0);
    EXPECT_TRUE(IsScenePending(352));
    Reset();
    p->treasures.AddTreasure(57);
    ScriptVarSetInt(kVarExplorationDangerOnce, 2);
    EvalWords({0x63D, 0x1005});
    EvalWords({0x640, 0x1005});
    EXPECT_EQ(ScriptVarGetInt(kVarCowsAtNextSeason), 3);
    EXPECT_EQ(ScriptVarGetInt(kVarExplorationDangerOnce), 0);
}

// Variable 1609 adds 2 in both halves: 1 + 2 = 3 without a tribe, then 3 members + 1 for clan 7 +
// 2 = 6. Treasure 13 stays out of that sum and goes to the roll modifier instead.
TEST_F(ContestTest, TribeStrength) {
    ScriptVarSetInt(kVarRatingBonus1609, 2);
    EXPECT_TRUE(EvalWords({0x649}).EqualsInt(3));  // no tribe: 1
    CTribe* t = new CTribe("Ord");
    for (int16_t c : {1, 2, 7}) t->AddClan(c);
    p->treasures.AddTreasure(13);
    EXPECT_TRUE(EvalWords({0x649}).EqualsInt(6));  // three members, clan 7 counted again
    EXPECT_EQ(ScriptRollModifier, 1);
}

// Unlike the rating keys, a contest kind leaves its value alone and puts the bonus into
// ScriptRollModifier. The loop therefore checks two results: the program's value, 7 + 1 = 8, and
// the modifier. Kinds can share a source, as 1611 and 1628 share deity 20's blessing, so changing
// one source can touch several cases.
TEST_F(ContestTest, BonusesByContestKind) {
    const struct Case {
        const char* what;
        uint16_t opcode;
        ClanSetter set;
        int modifier;
    } cases[] = {
        {"1610 with treasure 29", 0x64A, [](CClan& c) { c.treasures.AddTreasure(29); }, 1},
        {"1610 with treasure 2 only cheers", 0x64A, [](CClan& c) { c.treasures.AddTreasure(2); }, 0},
        {"1611 with a blessing and variable 1239", 0x64B,
         [](CClan& c) { c.blessingCountdown[8][0] = 1, ScriptVarSetInt(kVarRollModifier1611, 3); }, 5},
        {"1612 with treasure 30 and variable 149", 0x64C,
         [](CClan& c) { c.treasures.AddTreasure(30), ScriptVarSetInt(kVarRollModifier1612, 2); }, 3},
        {"1613 by its temple blessing", 0x64D, [](CClan& c) { c.templeBlessing[17][3] = 1; }, 2},
        {"1614 has none", 0x64E, [](CClan& c) { c.treasures.AddTreasure(30); }, 0},
        {"1616 with two blessings and variable 1240", 0x650,
         [](CClan& c) { c.blessingCountdown[10][2] = 1, c.blessingCountdown[19][2] = 1, ScriptVarSetInt(kVarRollModifier1616, -1); }, 2},
        {"1619 with treasure 67", 0x653, [](CClan& c) { c.treasures.AddTreasure(67); }, 1},
        {"1621 with treasure 119 and a sick worshipper of deity 19 on the ring",
         0x655,
         [](CClan& c) {
             c.treasures.AddTreasure(119);
             c.persons[0].deityMask |= DeityBit(19);
             c.persons[0].sickSeasons = 1;
         },
         1},
        {"1628 with two variables", 0x65C, [](CClan&) { ScriptVarSetInt(kVarRollModifier1627And1628, 2), ScriptVarSetInt(kVarRollModifier1628, 3); }, 5},
        {"1629 with treasure 88 and variable 240", 0x65D,
         [](CClan& c) { c.treasures.AddTreasure(88), ScriptVarSetInt(kVarContest1629Bonus, 1); }, 2},
        {"1629 with variable 241", 0x65D, [](CClan&) { ScriptVarSetInt(kVarContest1629Malus, 1); }, -1},
        {"1629 when the rated person is variable 194's", 0x65D,
         [](CClan&) {
             // Both variables get the same reference, since the bonus of 4 depends on the rated
             // person being the one in variable 194.
             ScriptVars[kVarLastRatedPerson] = ScriptVars[kVarCreatedPerson194] = PersonRef(1);
             ScriptVarSetInt(kVarContest1629PersonBonus, 4);
         },
         4},
        {"1631 with treasure 118", 0x65F, [](CClan& c) { c.treasures.AddTreasure(118); }, 1},
        {"1611 by deity 20's blessing", 0x64B, [](CClan& c) { c.blessingCountdown[19][2] = 1; }, 1},
        {"1613 with treasure 53", 0x64D, [](CClan& c) { c.treasures.AddTreasure(53); }, 1},
        {"1615 with treasure 30", 0x64F, [](CClan& c) { c.treasures.AddTreasure(30); }, 1},
        {"1617 with treasure 27", 0x651, [](CClan& c) { c.treasures.AddTreasure(27); }, 1},
        {"1618 with treasure 9", 0x652, [](CClan& c) { c.treasures.AddTreasure(9); }, 1},
        {"1620 with treasure 102", 0x654, [](CClan& c) { c.treasures.AddTreasure(102); }, 1},
        {"1622 with treasure 22", 0x656, [](CClan& c) { c.treasures.AddTreasure(22); }, 1},
        {"1624 with treasure 115, deity 11's blessing and variable 1287", 0x658,
         [](CClan& c) { c.treasures.AddTreasure(115), c.blessingCountdown[10][1] = 1, ScriptVarSetInt(kVarRollModifier1624, 4); }, 7},
        {"1627 with treasure 97 and variable 234", 0x65B,
         [](CClan& c) { c.treasures.AddTreasure(97), ScriptVarSetInt(kVarRollModifier1627And1628, 2); }, 3},
        {"1628 by deity 20's blessing", 0x65C, [](CClan& c) { c.blessingCountdown[19][2] = 1; }, 1},
        {"1630 has none", 0x65E, [](CClan& c) { c.treasures.AddTreasure(118), ScriptVarSetInt(kVarRollModifier1627And1628, 2); }, 0},
        {"treasure 12 in the third season", 0x64E,
         [](CClan& c) { c.treasures.AddTreasure(12), ScriptGameDate = 14623; }, 1},
        {"treasure 12 in Sacred Time", 0x64E, [](CClan& c) { c.treasures.AddTreasure(12); }, 0},
        {"deity 10's shrine in the fourth season", 0x64E,
         [](CClan& c) { c.shrineMask = DeityBit(10), ScriptGameDate = 14625; }, 1},
    };
    for (const Case& k : cases) {
        Reset();
        k.set(*p);
        const CScriptValue v = EvalWords({k.opcode, 0x1007, 0x840, 0x1001});
        EXPECT_TRUE(v.EqualsInt(8)) << k.what;  // the contest's own value
        EXPECT_EQ(ScriptRollModifier, k.modifier) << k.what;
    }

    Reset();
    p->treasures.AddTreasure(2);
    EvalWords({0x64A, 0x1000});
    EXPECT_EQ(p->mood, 5);
    Reset();
    // Contest 1629 also moves the clan's magic. With both variables at 1 the changes cancel and it
    // stays at the 3 that Reset gave; with the malus back at 0 only the rise is left, and it
    // becomes 4.
    ScriptVarSetInt(kVarContest1629Bonus, 1), ScriptVarSetInt(kVarContest1629Malus, 1);
    ScriptVarSetInt(kVarCreatedPerson194, 9);
    EvalWords({0x65D, 0x1000});
    EXPECT_EQ(p->magic, 3);  // one up, one down
    ScriptVarSetInt(kVarContest1629Malus, 0);
    EvalWords({0x65D, 0x1000});
    EXPECT_EQ(p->magic, 4);

    // Treasure 106: a coin for or against.
    Reset();
    p->treasures.AddTreasure(106);
    dice.Die(1);
    EvalWords({0x64E, 0x1000});
    EXPECT_EQ(ScriptRollModifier, 1);
    // Cleared so that the second result shows the coin's own -1 and not a sum with the first.
    ScriptRollModifier = 0;
    dice.Die(2);
    EvalWords({0x64E, 0x1000});
    EXPECT_EQ(ScriptRollModifier, -1);
}

TEST_F(ContestTest, TheKindsBonusCountsForOurSideOfTheRoll) {
    // Fixed dice: our die 4 + 2 against their 7 gives 3 against 4; the kind's +4 from
    // variable 1239 makes ours 5.
    ScriptVarSetBool(kVarAverageDie, true);
    p->treasures.AddTreasure(76);
    const uint16_t code[] = {0x644, 0x1004, 0x801, 0x64B, 0x1007, 0x400};
    for (int bonus : {0, 4}) {
        ScriptRollModifier = 0;
        ScriptVarSetInt(kVarRollModifier1611, bonus);
        CSceneInterpreter interp;
        interp.SetCode(code, std::size(code));
        interp.Run(0, 0);
        // Losing 3 to 4 and winning 5 to 4 both have a margin of 1, so the margin cannot tell who
        // won; only the accumulator, 1 on a win, can.
        EXPECT_EQ(ScriptAccumulator.EqualsInt(1), bonus > 0) << bonus;
        EXPECT_EQ(ScriptVarGetInt(kVarOpposedRollMargin), 1) << bonus;  // the margin
    }
}

}  // namespace
}  // namespace clan_test
