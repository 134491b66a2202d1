// The store, herd and raid built-ins of the scene code on a small world: the player clan's
// food, wealth, herds, land and weaponthanes against its people, the ratings of parties and
// offerings, the raid outcome and a party's casualties.
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "game/clan/flow/scene_flow_link.h"
#include "game/scene/pending/pending_queue.h"
#include "tests/game/clan/builtin_eval.h"
#include "tests/game/clan/clan_fixture.h"

using namespace wymr;

using builtin_test::Eval;
using builtin_test::Lit;
using builtin_test::Var;
using clan_test::ClanTest;

namespace {

// Some rows are worked out by hand for this value, such as the thrall limits 26/27 and 33/34 and
// the wealth sums of 399 and 400. Changing it means working those out again.
constexpr int kHeads = 400;

// 400 farmers and nothing else, so that the heads are known.
void Plain(CClan& c) {
    // Assigning an empty group clears the wounded as well as the healthy, so casualties from an
    // earlier row do not carry over.
    for (CPopulationGroup* g : {&c.crafters, &c.farmers, &c.weaponthanes, &c.hunters, &c.nobles, &c.thralls}) *g = {};
    std::fill(std::begin(c.children), std::end(c.children), 0);
    c.persons.clear();
    c.farmers.healthy = kHeads;
    c.food = c.goods = c.cows = c.horses = 0;
    c.pasture = c.wildLand = c.fields = 0;
    c.zones.Clear();
    c.treasures = TreasureSet();
    c.lastRaidMade = c.lastRaidSuffered = RaidRecord();
    // The sizeof serves as an element count here, which holds only while the elements are one byte
    // wide.
    std::fill(&c.blessingCountdown[0][0], &c.blessingCountdown[0][0] + sizeof c.blessingCountdown, 0);
    std::fill(&c.templeBlessing[0][0], &c.templeBlessing[0][0] + sizeof c.templeBlessing, 0);
}

// Takes the thralls out of the farmers, so the total stays at 400 and a row varies only the share
// of thralls.
void Thralls(CClan& c, int16_t n) {
    c.thralls.healthy = n;
    c.farmers.healthy = static_cast<int16_t>(kHeads - n);
}

}  // namespace

// Each row sets up the player clan from the same plain state and asks one yes-or-no opcode. Most
// limits are tested by a pair of rows, one on each side, so a change from "above" to "at least"
// shows up.
TEST_F(ClanTest, StoresAndHerdsAgainstThePeople) {
    MakeWorld(3);
    InstallSceneFlow();
    CClan& p = *PlayerClan();
    Plain(p);
    // The limits in the table are multiples of the heads, so the test stops here if the world
    // leaves anyone else to be counted.
    ASSERT_EQ(p.TotalPopulation() + p.ChildCount(), kHeads);
    using Setup = std::function<void(CClan&)>;
    // Wealth is goods, cows and half the food: 100 + 199 + 200 / 2 = 399 is below the 400 heads,
    // and one more cow ends that. The rich clan has 32000 + 32000 + 16000 = 80000, more than 16
    // bits hold. For the pasture need of 13, a quarter above is 16.25, so 17 passes and 16 does
    // not; a tenth above is 14.3, so 14 passes and 15 does not. Two zones need more than 240 of
    // land in all, while a single zone fails even with 1000.
    const struct {
        const char* what;
        uint16_t opcode;
        Setup setup;
        bool answer;
    } cases[] = {
        {"food above the heads", 0x6F0, [](CClan& c) { c.food = kHeads + 1; }, true},
        {"food at the heads", 0x6F0, [](CClan& c) { c.food = kHeads; }, false},
        {"food above twice the heads", 0x6F1, [](CClan& c) { c.food = 2 * kHeads + 1; }, true},
        {"food at twice the heads", 0x6F1, [](CClan& c) { c.food = 2 * kHeads; }, false},
        {"few thralls", 0x6F3, [](CClan& c) { Thralls(c, 26); }, true},
        {"not so few thralls", 0x6F3, [](CClan& c) { Thralls(c, 27); }, false},
        {"many thralls", 0x6F4, [](CClan& c) { Thralls(c, 34); }, true},
        {"not so many thralls", 0x6F4, [](CClan& c) { Thralls(c, 33); }, false},
        {"wealth below the heads", 0x6F7, [](CClan& c) { c.food = 200, c.goods = 100, c.cows = 199; }, true},
        {"wealth at the heads", 0x6F7, [](CClan& c) { c.food = 200, c.goods = 100, c.cows = 200; }, false},
        {"wealth above twice the heads", 0x6F8, [](CClan& c) { c.goods = 2 * kHeads + 1; }, true},
        {"wealth at twice the heads", 0x6F8, [](CClan& c) { c.goods = 2 * kHeads; }, false},
        {"a rich clan's wealth does not wrap to poverty", 0x6F7,
         [](CClan& c) { c.food = c.goods = c.cows = 32000; }, false},
        {"a rich clan is rich", 0x6F8, [](CClan& c) { c.food = c.goods = c.cows = 32000; }, true},
        {"cows and sheep to spare", 0x6FB, [](CClan& c) { c.cows = kHeads + 1, c.pasture = 30000; }, true},
        {"cows at the heads", 0x6FB, [](CClan& c) { c.cows = kHeads, c.pasture = 30000; }, false},
        {"too little pasture for sheep", 0x6FB, [](CClan& c) { c.cows = kHeads + 1, c.pasture = 5; }, false},
        {"herd enough", 0x6FC, [](CClan& c) { c.cows = kHeads, c.pasture = 30000; }, false},
        {"plenty of cows but few sheep", 0x6FC, [](CClan& c) { c.cows = kHeads, c.pasture = 5; }, true},
        {"too few cows", 0x6FC, [](CClan& c) { c.cows = kHeads - 1, c.pasture = 30000; }, true},
        // 400 cows keep 800 sheep: the herds need 3 + 10 = 13.
        {"pasture a quarter above the need", 0x6FD, [](CClan& c) { c.cows = 400, c.pasture = 17; }, true},
        {"pasture below that", 0x6FD, [](CClan& c) { c.cows = 400, c.pasture = 16; }, false},
        {"pasture within a tenth of the need", 0x6FF, [](CClan& c) { c.cows = 400, c.pasture = 14; }, true},
        {"pasture beyond that", 0x6FF, [](CClan& c) { c.cows = 400, c.pasture = 15; }, false},
        {"wide lands", 0x6FE, [](CClan& c) { c.zones = {1, 2}, c.pasture = 100, c.wildLand = 100, c.fields = 41; }, true},
        {"not wide enough", 0x6FE, [](CClan& c) { c.zones = {1, 2}, c.pasture = 100, c.wildLand = 100, c.fields = 40; },
         false},
        {"one zone only", 0x6FE, [](CClan& c) { c.zones = {1}, c.pasture = 1000; }, false},
        {"the last raid on us failed", 0x746, [](CClan& c) { c.lastRaidSuffered.result = -1; }, true},
        {"the last raid on us succeeded", 0x746, [](CClan& c) { c.lastRaidSuffered.result = 1; }, false},
        {"our last raid failed", 0x747, [](CClan& c) { c.lastRaidMade.result = -1; }, true},
        {"our last raid succeeded", 0x748, [](CClan& c) { c.lastRaidMade.result = 1; }, true},
        {"our last raid did not succeed", 0x748, [](CClan& c) { c.lastRaidMade.result = -1; }, false},
    };
    for (const auto& c : cases) {
        // A setup touches only the fields it needs, so without this reset the stores and raid
        // results of earlier rows would leak into later ones.
        Plain(p);
        c.setup(p);
        EXPECT_EQ(Eval({c.opcode}).Whole(), c.answer ? 1 : 0) << c.what;
    }

    // Another clan's hunger, and the player clan for a value that names no clan.
    Plain(*ClanByIndex(2));
    // One food short of the 400 heads, so clan 2 is hungry while the player clan, given 30000
    // below, is not. The two answers must differ to show which clan was asked: a literal 2 is not
    // a clan reference and falls back to the player clan, although a clan with index 2 exists.
    ClanByIndex(2)->food = kHeads - 1;
    ScriptVars[1] = ClanReference(2);
    p.food = 30000;
    EXPECT_EQ(Eval({0x6F2, Var(1)}).Whole(), 1);
    EXPECT_EQ(Eval({0x6F2, Lit(2)}).Whole(), 0);
}

// Strong (0x735) and weak (0x736) are separate questions, not opposites: 19 weaponthanes on one
// zone are neither, and a positive override with no weaponthanes gives both.
TEST_F(ClanTest, WeaponthanesAgainstTheLands) {
    MakeWorld(2);
    InstallSceneFlow();
    CClan& p = *PlayerClan();
    using Setup = std::function<void(CClan&)>;
    // Builds a setup that runs later, after this call has returned, so the count and the zones are
    // captured by value.
    auto thanes = [](int16_t n, std::vector<int16_t> zones) {
        return [n, zones](CClan& c) {
            c.weaponthanes.healthy = n;
            for (int16_t z : zones) c.zones.Add(z);
        };
    };
    // More zones raise both limits. On one zone 20 are strong, on four 28 are not yet but 30 are;
    // 14 are not weak on one zone but are on three. Treasure 37 and variable 217 make a clan
    // without weaponthanes strong and also keep it from being weak, which the positive override
    // does not.
    const struct {
        const char* what;
        Setup setup;
        bool strong, weak;
    } cases[] = {
        {"variable 1314 below 0", [](CClan&) { ScriptVarSetInt(kVarStrengthOverride, -1); }, false, true},
        {"variable 1314 above 0", [](CClan&) { ScriptVarSetInt(kVarStrengthOverride, 1); }, true, true},
        {"treasure 37", [](CClan& c) { c.treasures.AddTreasure(37); }, true, false},
        {"variable 217", [](CClan&) { ScriptVarSetBool(kVarForceStrong, true); }, true, false},
        {"20 on one zone", thanes(20, {1}), true, false},
        {"19 on one zone", thanes(19, {1}), false, false},
        {"16 with the blessing", [](CClan& c) { c.weaponthanes.healthy = 16, c.blessingCountdown[15][0] = 3; }, true,
         false},
        {"16 without it", thanes(16, {1}), false, false},
        {"30 on four zones", thanes(30, {1, 2, 3, 4}), true, false},
        {"28 on four zones", thanes(28, {1, 2, 3, 4}), false, false},
        {"13 are too few", thanes(13, {1}), false, true},
        {"14 on one zone", thanes(14, {1}), false, false},
        {"14 on three zones", thanes(14, {1, 2, 3}), false, true},
    };
    for (const auto& c : cases) {
        Plain(p);
        // These variables live outside the clan, so Plain does not reset them. Left set, the
        // override or the forced strength would decide the rows that follow.
        ScriptVarSetInt(kVarStrengthOverride, 0);
        ScriptVarSetBool(kVarForceStrong, false);
        c.setup(p);
        EXPECT_EQ(Eval({0x735}).Whole(), c.strong ? 1 : 0) << c.what;
        EXPECT_EQ(Eval({0x736}).Whole(), c.weak ? 1 : 0) << c.what;
    }
}

// Both ratings divide a total by n, drop the fraction and look up a band from 0 to 5.
TEST_F(ClanTest, PartyAndOfferingRatings) {
    MakeWorld(2);
    InstallSceneFlow();
    CClan& p = *PlayerClan();
    // A weaponthane counts as five footmen: 5 + 5 x 1 = 10 against 5 gives 2, which rates 1. The
    // fraction is dropped, so 149 / 10 is 14 and still rates 2, while 150 / 10 is 15 and rates 3.
    // An n of zero or below rates 0.
    const struct {
        int footmen, weaponthanes, n;
        int32_t rating;
    } parties[] = {{10, 0, 10, 0},  {20, 0, 10, 1},  {60, 0, 10, 1},   {70, 0, 10, 2},   {149, 0, 10, 2},
                   {150, 0, 10, 3}, {299, 0, 10, 3}, {300, 0, 10, 4},  {449, 0, 10, 4},  {0, 10, 1, 5},
                   {5, 1, 5, 1},    {100, 0, -1, 0}, {999, 9, 0, 0}};
    for (const auto& r : parties) {
        ScriptVarSetInt(kVarFootmen, r.footmen);
        ScriptVarSetInt(kVarWeaponthanes, r.weaponthanes);
        EXPECT_EQ(Eval({0x6F9, Lit(r.n)}).Whole(), r.rating) << r.footmen << " + 5 x " << r.weaponthanes << " / " << r.n;
    }

    // Goods, food at half and cows against n, doubled (and 5 more for the kingship) in a tribe.
    const struct {
        // A single food halves to nothing, so 9 goods and 1 food against 10 rate 0. With 30 goods
        // and n at 1, a tribe makes the divisor 2 and the quotient 15, rated 4; the kingship makes
        // it 2 + 5 = 7 and the quotient 4, rated 2. An n of 0 rates 0 even there, though the 5
        // would make the divisor nonzero.
        int goods, food, cows, n;
        int16_t tribe;
        bool king;
        int32_t rating;
    } offerings[] = {{10, 0, 0, 10, 0, false, 1}, {9, 1, 0, 10, 0, false, 0}, {0, 9, 1, 1, 0, false, 2},
                     {30, 0, 0, 1, 0, false, 5},  {30, 0, 0, 1, 1, false, 4}, {30, 0, 0, 1, 1, true, 2},
                     {30, 0, 0, 0, 1, true, 0}};
    for (const auto& o : offerings) {
        ScriptVarSetInt(kVarOfferedGoods, o.goods);
        ScriptVarSetInt(kVarOfferedFood, o.food);
        ScriptVarSetInt(kVarOfferedCows, o.cows);
        p.tribe = o.tribe;
        p.holdsKingship = o.king;
        EXPECT_EQ(Eval({0x6FA, Lit(o.n)}).Whole(), o.rating) << o.goods << " " << o.food << " " << o.cows << " / " << o.n;
    }
}

// Covers the raid outcome (0x700) under queued dice, then its strength bands alone, then the
// wounding of a party (0x701). The dice are used in the order they are queued, so each list spells
// out the rolls of one call.
TEST_F(ClanTest, RaidOutcomeAndCasualties) {
    MakeWorld(2);
    InstallSceneFlow();
    CClan& p = *PlayerClan();
    Plain(p);
    p.weaponthanes.healthy = 40;
    // Weighs a weaponthane as five footmen, as the party's own strength does.
    const int strength = p.AvailableFootmen(kBattleRaidOnClan) + 5 * p.weaponthanes.healthy;
    const int big = strength;  // footmen enough to leave the home open
    ScriptVars[1].AssignInt(big);
    // The outcome is the strength band plus 5 minus the die: 10 footmen against 0 are in band 2,
    // and a 3 gives 2 + 5 - 3 = 4. With the home left open there are two more rolls before that
    // die, the hundred and a bonus that is added: 5 + 2 + (5 - 1) = 11 and 5 + 1 + (5 - 5) = 6.
    const struct {
        const char* what;
        int footmen;
        uint16_t them, divisor;
        std::vector<int> dice;
        int32_t outcome;
        bool homeRaided;
    } raids[] = {
        {"far weaker: the lowest", 10, Lit(100), Lit(1), {5}, -4, false},
        {"far weaker, the best die", 10, Lit(100), Lit(1), {1}, 0, false},
        {"even", 10, Lit(10), Lit(1), {5}, 0, false},
        {"somewhat stronger", 10, Lit(0), Lit(1), {3}, 4, false},
        // The raid at home comes at 37 - 40 / 2 = 17 or less on the hundred.
        {"the home left open and raided", big, Lit(0), Lit(1), {17, 2, 1}, 11, true},
        {"the home left open but spared", big, Lit(0), Lit(1), {18, 1, 5}, 6, false},
    };
    for (const auto& r : raids) {
        // A scene left pending by an earlier row would make the check for 817 pass or fail for the
        // wrong reason.
        ClearPendingQueue();
        ScriptVarSetInt(kVarFootmen, r.footmen);
        ScriptVarSetInt(kVarWeaponthanes, 0);
        for (int d : r.dice) dice.Die(d);
        EXPECT_EQ(Eval({0x700, r.them, r.divisor}).Whole(), r.outcome) << r.what;
        // An unused die would shift the rolls of the next row, so the number of rolls is checked
        // along with the outcome.
        EXPECT_TRUE(dice.queue.empty()) << r.what;
        EXPECT_EQ(IsScenePending(817), r.homeRaided) << r.what;
    }
    // The party is still the big one from the last row and would reach the top band against 5, so
    // 0 shows that the divisor is checked first.
    EXPECT_EQ(Eval({0x700, Lit(5), Lit(0)}).Whole(), 0) << "a divisor of 0 changes nothing";

    // The bands of q = (p - x) / y for a party p of 50, the die at 5 so that the outcome is the band.
    const struct {
        // Rows stand on both sides of the steps between bands, which are not even: quotients 2 to
        // 6 share band 1, 15 to 29 share band 3.
        int difference, y, band;
    } bands[] = {{-11, 1, -4}, {-10, 1, -3}, {-6, 1, -3}, {-5, 1, -2}, {-3, 1, -2}, {-2, 1, -1}, {-1, 1, -1},
                 {0, 1, 0},    {1, 1, 0},    {2, 1, 1},   {6, 1, 1},   {7, 1, 2},   {14, 1, 2},  {15, 1, 3},
                 {29, 1, 3},   {30, 1, 4},   {44, 1, 4},  {45, 1, 5},  {-21, 2, -3}};  // -21 / 2 truncates to -10
    // The weaponthanes are still 0 from the loop above, so the party's strength is exactly 50.
    ScriptVarSetInt(kVarFootmen, 50);
    for (const auto& b : bands) {
        dice.Die(5);
        // The opponent is worked back from the wanted difference: for -11 it is 61, and (50 - 61)
        // / 1 = -11.
        EXPECT_EQ(Eval({0x700, Lit(50 - b.difference), Lit(b.y)}).Whole(), b.band) << b.difference << " / " << b.y;
    }

    // The party's wounded: a die over the footmen hurts a weaponthane.
    const struct {
        // In "both kinds" the party of 3 + 2 rolls a 5, above the 3 footmen, so a weaponthane is
        // hurt; then a 1 hurts a footman; then a 3, above the 2 footmen left, hurts the other
        // weaponthane. The last one left in a party takes no roll, which is why two wounds need
        // one die in the final row.
        const char* what;
        int footmen, weaponthanes, n;
        std::vector<int> dice;
        int16_t farmers, hunters, thanes;  // healthy before
        int footmenHurt, thanesHurt;
        int16_t farmersWounded, huntersWounded, thanesWounded;
    } hurts[] = {
        {"no party", 0, 0, 3, {}, 10, 0, 10, 0, 0, 0, 0, 0},
        {"both kinds", 3, 2, 3, {5, 1, 3}, 10, 0, 10, 1, 2, 1, 0, 2},
        {"the party is used up first", 1, 0, 5, {}, 10, 0, 10, 1, 0, 1, 0, 0},
        {"hunters when no farmer is left", 2, 0, 1, {1}, 0, 5, 10, 1, 0, 0, 1, 0},
        {"nobody wounded who is not there", 0, 2, 2, {1}, 10, 0, 0, 0, 2, 0, 0, 0},
    };
    for (const auto& h : hurts) {
        Plain(p);
        p.farmers.healthy = h.farmers;
        p.hunters.healthy = h.hunters;
        p.weaponthanes.healthy = h.thanes;
        ScriptVarSetInt(kVarFootmen, h.footmen);
        ScriptVarSetInt(kVarWeaponthanes, h.weaponthanes);
        // Starting from -1 shows that the counts are written even when there is no party and the
        // answer is 0.
        ScriptVarSetInt(kVarOurFootmenWounded, -1);
        ScriptVarSetInt(kVarOurWeaponthanesWounded, -1);
        for (int d : h.dice) dice.Die(d);
        Eval({0x701, Lit(h.n)});
        EXPECT_TRUE(dice.queue.empty()) << h.what;
        EXPECT_EQ(ScriptVarGetInt(kVarOurFootmenWounded), h.footmenHurt) << h.what;
        EXPECT_EQ(ScriptVarGetInt(kVarOurWeaponthanesWounded), h.thanesHurt) << h.what;
        // The hurt leave the party, so a later call would draw only from those still standing.
        EXPECT_EQ(ScriptVarGetInt(kVarFootmen), h.footmen - h.footmenHurt) << h.what;
        EXPECT_EQ(ScriptVarGetInt(kVarWeaponthanes), h.weaponthanes - h.thanesHurt) << h.what;
        // The wounded move from healthy to wounded within their group. The party's count can
        // exceed this: in the last row two weaponthanes are hurt, but the clan has no healthy ones
        // to mark, and its numbers must not go below zero.
        EXPECT_EQ(p.farmers.wounded, h.farmersWounded) << h.what;
        EXPECT_EQ(p.farmers.healthy, h.farmers - h.farmersWounded) << h.what;
        EXPECT_EQ(p.hunters.wounded, h.huntersWounded) << h.what;
        EXPECT_EQ(p.weaponthanes.wounded, h.thanesWounded) << h.what;
        EXPECT_EQ(p.weaponthanes.healthy, h.thanes - h.thanesWounded) << h.what;
    }
}
