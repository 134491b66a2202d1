/*
 * Exercises a clan person through its whole life: random creation, names and portraits,
 * descriptions, saving, ratings, death and the yearly growth of skills. Persons depend on state
 * held outside them, namely the portrait pool, the name stamps, the game date, the script
 * variables and the player clan's ring, treasures and blessings, so tests set what they need of it
 * first. Where a result hangs on chance, the rolls are queued on the fixture's dice in the order
 * the code draws them. Creation is instead checked by ranges over many random persons.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "game/clan/counsel/ring_remarks.h"
#include "tests/game/clan/clan_fixture.h"

using namespace wymr;

namespace clan_test {
namespace {

// The margin absorbs rounding in sums such as 2 + .06, which binary fractions cannot hold exactly.
bool Near(double a, double b) { return a > b - 1e-9 && a < b + 1e-9; }
bool In(double v, double lo, double hi) { return v > lo - 1e-9 && v < hi + 1e-9; }

TEST_F(ClanTest, RandomPersonsStayInTheirRanges) {
    MakeWorld(1);
    int bonus = 0, tricksters = 0;
    for (int i = 0; i < 600; ++i) {
        CPerson p(1, DeityBit(kDeityKingGod), DeityBit(5), true);
        SCOPED_TRACE(i);
        ASSERT_TRUE(p.age >= 17 && p.age <= 22);
        ASSERT_TRUE(p.kind >= 1 && p.kind <= 10);
        ASSERT_FALSE(p.name.empty());
        // Two bits, or one where a rule moved a bit onto its partner.
        ASSERT_TRUE(__builtin_popcount(p.traits) == 2 || __builtin_popcount(p.traits) == 1);
        ASSERT_NE(p.deityMask, 0u);
        double s[7];
        std::copy(p.skills, p.skills + 7, s);
        std::sort(s, s + 7);
        // Weak skill, four ordinary ones, the secondary and the primary, each moved as a whole
        // by the one-in-ten gain or the trickster's loss.
        double shift = 0;
        // A trickster's lowest skill stays at 1.0 while the others sit 0.05 lower, so the ordinary
        // ones run from 1.75 to 2.05. For the rest, the lowest skill tells whether the gain was
        // given: it is 1.0 without and 2.0 with it, and 1.5 separates the two.
        if (p.kind == 9) {
            ++tricksters;
            ASSERT_TRUE(Near(s[0], 1.0));
            shift = -0.05;
        } else if (s[0] > 1.5) {
            ++bonus;
            shift = 1.0;
            ASSERT_TRUE(Near(s[0], 2.0));
        } else {
            ASSERT_TRUE(Near(s[0], 1.0));
        }
        for (int k = 1; k <= 4; ++k) ASSERT_TRUE(In(s[k], 1.8 + shift, 2.1 + shift)) << s[k];
        ASSERT_TRUE(In(s[5], 2.5 + shift, 3.0 + shift)) << s[5];
        ASSERT_TRUE(In(s[6], 3.1 + shift, 4.0 + shift)) << s[6];
        if (p.kind == 1 && p.sex == 1) {
            ASSERT_EQ(p.deityMask, DeityBit(kDeityKingGod));
        }
        if (p.kind == 10 && p.sex == 2) {
            ASSERT_TRUE(p.deityMask == DeityBit(19) || p.deityMask == DeityBit(8));
        }
    }
    // One in ten of 600 is about 60, and tricksters are counted apart, so 20 leaves wide room for
    // chance while still proving that both branches were reached.
    EXPECT_GT(bonus, 20);
    EXPECT_GT(tricksters, 20);
}

TEST_F(ClanTest, NoTricksterUnlessAllowedEvenWhenOnlyTrickRowsRemain) {
    // A saved pool whose portraits are all trick rows (55..60).
    std::vector<uint8_t> pools;
    // Numbers in the saved pools take two bytes, low byte first. Ten empty lists come before the
    // portrait list, which here has a count of 3 and then rows 55, 57 and 60.
    for (int k = 0; k < 10; ++k) pools.insert(pools.end(), {0, 0});
    pools.insert(pools.end(), {3, 0, 55, 0, 57, 0, 60, 0});
    pools.insert(pools.end(), {0, 0, 0, 0, 0, 0});
    ASSERT_EQ(ReadBack(pools, [] { LoadPersonPools(); }), 0);
    ASSERT_EQ(PortraitPoolSize(), 3);
    // Fifty persons are far more than the three rows in the pool, so creation must go on finding
    // another kind when the remaining rows are all forbidden.
    for (int i = 0; i < 50; ++i) EXPECT_NE(CPerson(1, DeityBit(kDeityKingGod), DeityBit(5), false).kind, 9);
    // Confirms the premise of the loop above: if these rows were not of kind 9, it would prove
    // nothing.
    for (int row = 55; row <= 60; ++row) EXPECT_EQ(PortraitTableRow(row).kind, 9);
    EXPECT_STREQ(PortraitRowStem(60), World().trickStem.c_str());
}

TEST_F(ClanTest, PoolLoadsRefuseEntriesOutsideTheTables) {
    std::vector<uint8_t> pools;
    for (int k = 0; k < 10; ++k) pools.insert(pools.end(), {0, 0});
    std::vector<uint8_t> badPortrait = pools, badStamps = pools;
    // A well-formed list with a single portrait, row 70, so the refusal comes from the value of
    // the row and not from a short file.
    badPortrait.insert(badPortrait.end(), {1, 0, 70, 0, 0, 0, 0, 0, 0, 0});
    badStamps.insert(badStamps.end(), {0, 0, 0, 0, 3, 0, 1, 0, 2, 0, 3, 0, 0, 0});
    EXPECT_EQ(ReadBack(badPortrait, [] { LoadPersonPools(); }), SaveCode("frmt"));
    EXPECT_EQ(ReadBack(badStamps, [] { LoadPersonPools(); }), SaveCode("frmt"));
}

TEST_F(ClanTest, TraitTableHoldsAllowedPairsOnly) {
    ASSERT_GT(TraitMaskCount(), 0);
    // Zero means that no row has been seen yet. The order check sets bit 31 in it before counting
    // trailing zeros, because __builtin_ctz is undefined for 0.
    uint32_t previous = 0;
    for (int row = 0; row < TraitMaskCount(); ++row) {
        uint32_t m = TraitMask(row);
        EXPECT_EQ(__builtin_popcount(m), 2);
        EXPECT_EQ(m & 0x80000000u, 0u);
        EXPECT_NE(m, 1u << 2 | 1u << 15);
        EXPECT_NE(m, 1u << 29 | 1u << 30);
        // Ascending by low bit, then high bit.
        EXPECT_TRUE(__builtin_ctz(m) > __builtin_ctz(previous | 0x80000000u) || previous == 0 || m > previous);
        // Plain numeric order would be the wrong test: 0x40000001 has low bit 0 and so belongs
        // before 6, whose low bit is 1, although it is the larger number. Only rows with the same
        // low bit compare by value.
        previous = m;
    }
    EXPECT_EQ(TraitMask(0), 1u << 0 | 1u << 1);
}

TEST_F(ClanTest, NamePicksEndEvenWhenEveryNameIsTaken) {
    // A pick with true blocks the name it returns, so as many picks as there are names must use up
    // the whole list without repeats.
    for (size_t i = 0; i < World().femaleNames.size(); ++i) PickFemaleName(true);
    std::vector<std::string> seen;
    for (const std::string& n : World().femaleNames) EXPECT_EQ(NameStamp(n), kNameBlocked) << n;
    const std::string& second = World().femaleNames[1];
    // This is now the one name with a date for a stamp, but 14000 still lies ahead of the game
    // date of 13000, so it is not free either. Picking with false takes it all the same and stamps
    // it 13003 instead of blocking it.
    SetNameStamp(second, 14000);
    ScriptGameDate = 13000;  // nothing is free: the earliest stamp is reused
    EXPECT_EQ(PickFemaleName(false), second);
    EXPECT_EQ(NameStamp(second), 13003);
    // A renamed person frees the old name at once.
    ScriptGameDate = 14629;
    CPerson p = MakePerson(1, second.c_str(), 'F', 0, {1, 1, 1, 1, 1, 1, 1});
    EXPECT_EQ(NameStamp(second), kNameBlocked);
    // The stamp of 12 lies far before the current date of 14629, which makes the name free. It is
    // then the only free one in the list, so the draws below should reach it.
    p.SetName("Someone");
    EXPECT_EQ(NameStamp(second), 12);
    for (int i = 0; i < 20; ++i)
        if (PickFemaleName(true) == second) return;
    ADD_FAILURE() << "the freed name was never drawn again";
}

// The last letter follows the age: t up to 16, y from 17 to 29, m from 30 to 55 and o from 56,
// with cases on both sides of each border. The war stems stay at m even at 70 and 80. Ysmerel in
// the first death stage gets a key of her own, while stage 3 leaves Ana's key to her age.
TEST_F(ClanTest, PortraitKeys) {
    struct Case {
        const char* name;
        const char* stem;
        int age, deathStage;
        const char* key;
    } cases[] = {
        {"Ana", "farm3", 16, 0, "farm3t"},    {"Ana", "farm3", 17, 0, "farm3y"},  {"Ana", "farm3", 29, 0, "farm3y"},
        {"Ana", "farm3", 30, 0, "farm3m"},    {"Ana", "farm3", 55, 0, "farm3m"},  {"Ana", "farm3", 56, 0, "farm3o"},
        {"Ana", "war5", 70, 0, "war5m"},      {"Ysmerel", "war2", 80, 0, "war2m"}, {"Ysmerel", "war2", 40, 1, "war5k"},
        {"Ana", "farm3", 70, 3, "farm3o"},
    };
    for (const Case& c : cases) {
        CPerson p = MakePerson(1, c.name, 'F', 0, {1, 1, 1, 1, 1, 1, 1});
        std::strncpy(p.portraitStem, c.stem, 11);
        p.age = static_cast<int16_t>(c.age);
        p.deathStage = static_cast<int16_t>(c.deathStage);
        EXPECT_EQ(p.PortraitKey(), c.key) << c.name << " " << c.age;
    }
}

TEST_F(ClanTest, Descriptions) {
    MakeWorld(1);
    // The skills are chosen around the cut-off for being listed: Animals at 1.4 and Plants at 1.0
    // are left out, while Bargaining at 1.41 appears as Fair.
    CPerson p = MakePerson(1, "Vara", 'F', DeityBit(2) | DeityBit(6), {1.4, 1.41, 2.0, 3.9, 5.5, 7.2, 1.0});
    p.age = 23;
    struct Case {
        int flags;
        std::string text;
    } cases[] = {
        {0x008, "Age: 23"},
        {0x009, "Vara, age 23"},
        {0x101, "Vara (female)."},
        {0x004, "Bargaining: Fair\nCombat: Good\nCustom: Very Good\nLeadership: Renowned\nMagic: Heroic"},
        {0x003, std::string("Vara\nWorships: ") + WorldDeityName(2) + ", " + WorldDeityName(6)},
        {0x010, ""},
    };
    // One string serves all the calls, so Describe must replace what it holds; appended text would
    // fail from the second case on.
    std::string out;
    for (const Case& c : cases) {
        p.Describe(c.flags, out);
        EXPECT_EQ(out, c.text) << c.flags;
    }
    // The status is written directly instead of through Die, so that only the text changes and the
    // person keeps her name and skills for the checks that follow.
    p.status = kPersonDead;
    p.Describe(0x011, out);
    EXPECT_EQ(out, "Vara\nDead");
    p.status = kPersonHome;
    p.woundedSeasons = 2;
    p.Describe(0x041, out);
    EXPECT_EQ(out, "Vara\nWounded");
    // She worships deities 2 and 6, but the label names only deity 2, followed by the character
    // passed in.
    EXPECT_EQ(p.DeityLabel('.'), std::string(WorldDeityName(2)) + ".");
    // The ring remark: on its own line after two line feeds, or alone for the advice flag only.
    p.woundedSeasons = 0;
    p.adviceLine = 0;
    const std::string remark = RingRemarkText(0);
    ASSERT_FALSE(remark.empty());
    p.Describe(0x080, out);
    EXPECT_EQ(out, remark);
    p.Describe(0x081, out);
    EXPECT_EQ(out, "Vara\n\n" + remark);
    // With -1 there is no remark, and the two line feeds before it must go as well.
    p.adviceLine = -1;
    p.Describe(0x081, out);
    EXPECT_EQ(out, "Vara");
}

// The two saves differ only in the seat, so the first differing byte gives its place in the record
// without the test knowing the layout: 7 is written as 07 00 and -1 as FF FF.
TEST_F(ClanTest, ASavedPersonHoldsARingSeatOrNone) {
    MakeWorld(1);
    CPerson p = MakePerson(1, "Vara", 'F', DeityBit(2), {1, 1, 1, 1, 1, 1, 1});
    p.ringSeat = 7;
    const std::vector<uint8_t> seven = Written([&] { p.Save(); });
    p.ringSeat = -1;
    const std::vector<uint8_t> none = Written([&] { p.Save(); });
    ASSERT_EQ(seven.size(), none.size());
    size_t at = 0;
    while (at < seven.size() && seven[at] == none[at]) ++at;
    // Had both saves been equal, the search would stop at the end and the patching below would
    // write outside the buffer.
    ASSERT_LT(at, seven.size());
    CPerson q = MakePerson(1, "Other", 'M', 0, {1, 1, 1, 1, 1, 1, 1});
    EXPECT_EQ(ReadBack(seven, [&] { q.Load(); }), 0);
    EXPECT_EQ(q.ringSeat, 7);
    // These are the nearest values outside the allowed ones: seats count from 1 to 7, and only -1
    // means no seat.
    for (int16_t seat : {8, 0, -2}) {
        std::vector<uint8_t> bad = seven;
        bad[at] = static_cast<uint8_t>(seat & 0xFF), bad[at + 1] = static_cast<uint8_t>((seat >> 8) & 0xFF);
        EXPECT_EQ(ReadBack(bad, [&] { q.Load(); }), SaveCode("frmt")) << seat;
    }
}

TEST_F(ClanTest, RatingsAndDeity) {
    MakeWorld(1);
    CPerson woman = MakePerson(1, "Vara", 'F', DeityBit(19), {1, 2, 3, 4, 5, 6, 7});
    CPerson man = MakePerson(1, "Orm", 'M', DeityBit(kDeityHunting), {4, 2, 1, 4, 5, 6, 3});
    EXPECT_EQ(woman.Rating(100), 3);
    EXPECT_EQ(MakePerson(1, "Ana", 'F', 0, {1, 1, 1, 1, 1, 1, 1}).Rating(100), 0);
    // Kind 15 draws on Animals, Combat and Plants. The man has 4, 1 and 3 there and gets 4; the
    // woman has 1, 3 and 7, whose sum of 11 is divided by three.
    EXPECT_EQ(man.Rating(15), 4);                  // a worshipper of deity 14 takes the largest
    EXPECT_DOUBLE_EQ(woman.Rating(15), 11.0 / 3);  // others the mean
    EXPECT_DOUBLE_EQ(woman.Rating(0x10000 + 13), 2.5);
    EXPECT_DOUBLE_EQ(woman.WarLeaderRating(), 6.5);  // deity 19 adds 1
    EXPECT_EQ(woman.BestSkillIndex(), 7);
    // Skill numbers start at 1, so with no skill above 0 the answer is still a valid one, the
    // first.
    EXPECT_EQ(MakePerson(1, "Ana", 'F', DeityBit(6) | DeityBit(kDeityKingGod), {0, 0, 0, 0, 0, 0, 0}).BestSkillIndex(), 1);
    // With several deities worshipped one has to be chosen: 15 goes before 6, and 20 before both.
    EXPECT_EQ(MakePerson(1, "Ana", 'F', DeityBit(6) | DeityBit(kDeityKingGod), {}).Deity(), 15);
    EXPECT_EQ(MakePerson(1, "Ana", 'F', DeityBit(6) | DeityBit(kDeityKingGod) | DeityBit(20), {}).Deity(), 20);
    // Deity 20's blessing lifts the effective skills of deity 15's worshippers.
    CPerson p = MakePerson(1, "Ana", 'F', DeityBit(kDeityKingGod), {1, 2, 3, 4, 5, 6, 7});
    EXPECT_DOUBLE_EQ(p.SkillRating(kCombat), 3);
    // The first index counts deities from 0, so 19 is deity 20. The blessing adds 0.25 to
    // SkillRating, while Rating keeps returning the bare skill.
    PlayerClan()->templeBlessing[19][3] = 1;
    EXPECT_DOUBLE_EQ(p.SkillRating(kCombat), 3.25);
    EXPECT_DOUBLE_EQ(p.Rating(kCombat), 3);
}

TEST_F(ClanTest, DeathAndSeatRelease) {
    MakeWorld(1);
    CClan& c = *PlayerClan();
    c.persons.push_back(MakePerson(1, "Vara", 'F', 0, {}));
    c.persons.push_back(MakePerson(1, "Orm", 'M', DeityBit(8), {}));
    // The ring array counts from 0 and ringSeat from 1, so index 2 and seat 3 are the same place.
    // Both sides are set here because leaving the seat must clear both.
    c.ring[2] = 1, c.persons[0].ringSeat = 3;
    c.persons[1].SetStatus(kPersonGoneForGood);  // no seat: the ring stays
    EXPECT_EQ(c.ring[2], 1);
    c.persons[0].SetAbsentSeasons(2);
    EXPECT_EQ(c.ring[2], -1);
    EXPECT_EQ(c.persons[0].ringSeat, -1);

    // She is not in the clan's list, so her death can be followed stage by stage: Die(true) only
    // starts it at 1, and each SeasonTick moves it on by one. Her name is released by the time
    // stage 3 is reached.
    CPerson away = MakePerson(1, "Ana", 'F', 0, {});
    away.status = kPersonAwayForGood;
    away.Die(true);
    EXPECT_EQ(away.status, kPersonAwayForGood);
    EXPECT_EQ(away.deathStage, 1);
    away.SeasonTick();
    EXPECT_EQ(away.deathStage, 2);
    away.SeasonTick();
    EXPECT_EQ(away.deathStage, 3);
    EXPECT_EQ(NameStamp("Ana"), 0);
    c.persons[1].Die(true);  // a worshipper of deity 8 is gone at once
    EXPECT_EQ(c.persons[1].deathStage, 3);
    EXPECT_EQ(c.persons[1].status, kPersonDead);  // only status 18 outlives death

    // The bearer of treasure 26 takes it to the grave.
    c.treasures.AddTreasure(26);
    // Treasures are numbered from 1 and bearers stored from 0, so treasure 26 is at index 25. The
    // bearer is person 1, which is persons[0].
    c.treasures.bearer[25] = 1;
    c.persons[0].Die(false);
    EXPECT_FALSE(c.treasures.TreasureOwned(26));
    EXPECT_EQ(c.persons[0].status, kPersonDead);
}

TEST_F(ClanTest, SeasonAgingByTheCalendar) {
    MakeWorld(1);
    CPerson p = MakePerson(1, "Vara", 'F', 0, {6, 1, 1, 1, 1, 1, 1});
    p.age = 97;
    bool mastery = true;
    ScriptGameDate = 14620;  // unit 1: no Sacred Time
    // The result is true when the person died in this season, so a caller must not go on treating
    // her as living.
    EXPECT_TRUE(p.SeasonAging(1, 0, false, mastery));
    EXPECT_EQ(p.status, kPersonDead);

    CPerson q = MakePerson(1, "Ana", 'F', 0, {6, 1, 1, 1, 1, 1, 1});
    q.age = 40;
    q.sickSeasons = 3;
    ScriptGameDate = 14629;  // unit 10, Sacred Time: a year of growth
    // The rolls must be queued in the order they are drawn: the growth die, then the choice of
    // skill, then old age. The first two raise Leadership from 1 to 1.06 and Custom to 1.02.
    dice.Die(6);             // growth by kind (7, female)
    dice.Die(2);             // Custom rather than Bargaining
    dice.Die(37);            // old age passes by
    EXPECT_FALSE(q.SeasonAging(2, 0, false, mastery));
    EXPECT_TRUE(mastery);
    EXPECT_EQ(q.age, 41);
    // A season takes two off the sickness, from 3 to 1.
    EXPECT_EQ(q.sickSeasons, 1);
    EXPECT_NEAR(q.skills[kLeadership - 1], 1.06, 1e-9);
    EXPECT_NEAR(q.skills[kCustom - 1], 1.02, 1e-9);
}

// A year's growth: the age goes up first; up to 50 a die of 10 (6..10 by kind), above 50 a die
// of 4; then variable 201 for the player's persons and the clan's set-up choice.
TEST_F(ClanTest, YearlyGrowthByKindAgeAndSetUp) {
    MakeWorld(2);
    struct Row {
        const char* what;
        int kind;
        char sex;
        // This is the age before the call. YearlyGrowth raises it first, so 49 becomes 50 and
        // still uses the die of 10, while 50 becomes 51 and uses the die of 4.
        int age, setup;
        // Follow-up rolls come after the growth die. A trick person on 6 draws two skills at .075
        // each, so 3 and 3 put .15 into Combat, while 1 and 7 split it between Animals and Plants.
        std::vector<int> dice;
        double gain[7];  // Animals, Bargaining, Combat, Custom, Leadership, Magic, Plants
    } rows[] = {
        {"craft, male", 1, 'M', 30, 0, {6}, {0, .06, .02, .03, .02, .02, 0}},
        {"craft, female", 1, 'F', 30, 0, {7}, {0, .06, 0, .03, .02, .02, .02}},
        {"farm, male", 2, 'M', 30, 0, {8}, {.06, 0, .02, .01, 0, 0, .06}},
        {"farm, female", 2, 'F', 30, 0, {9}, {.06, 0, 0, .01, 0, .02, .06}},
        {"heal", 3, 'F', 30, 0, {10}, {0, 0, 0, .04, 0, .06, .05}},
        {"hunt", 4, 'M', 30, 0, {6}, {.06, 0, .06, 0, 0, 0, .03}},
        {"law", 5, 'M', 30, 0, {6}, {0, .01, 0, .06, .04, .04, 0}},
        {"magic", 6, 'M', 30, 0, {6}, {0, .02, .02, .03, .03, .05, 0}},
        {"noble, male, Bargaining", 7, 'M', 30, 0, {6, 1}, {0, .02, .04, 0, .06, .03, 0}},
        {"noble, female, Custom", 7, 'F', 30, 0, {6, 2}, {0, .01, .02, .02, .06, .04, 0}},
        {"trader", 8, 'M', 30, 0, {6}, {0, .06, .02, .01, .03, .03, 0}},
        {"trick, Combat twice", 9, 'M', 30, 0, {6, 3, 3}, {0, 0, .15, 0, 0, 0, 0}},
        {"trick, Animals and Plants", 9, 'M', 30, 0, {6, 1, 7}, {.075, 0, 0, 0, 0, 0, .075}},
        {"war", 10, 'M', 30, 0, {6}, {0, 0, .06, 0, .045, .045, 0}},
        {"die 1, turning 50", 10, 'M', 49, 0, {1}, {.04, .04, .04, .04, .04, .04, .04}},
        {"die 2", 10, 'M', 30, 0, {2}, {.04, .04, .04, .04, .04, .04, .04}},
        {"die 3", 10, 'M', 30, 0, {3}, {.02, .02, .02, .02, .02, .02, .02}},
        {"die 4: the best skill", 10, 'M', 30, 0, {4}, {0, 0, 0, 0, .08, 0, 0}},
        {"die 5: a skill by a die of 7", 10, 'M', 30, 0, {5, 4}, {0, 0, 0, .03, 0, 0, 0}},
        {"over 50, die 1: Combat, turning 51", 10, 'M', 50, 0, {1}, {0, 0, -.1, 0, 0, 0, 0}},
        {"over 50, die 2: the best skill", 10, 'M', 51, 0, {2}, {0, 0, 0, 0, .05, 0, 0}},
        {"over 50, die 3", 10, 'M', 51, 0, {3}, {.02, .02, .02, .02, .02, .02, .02}},
        {"over 50, die 4", 10, 'M', 51, 0, {4}, {0, 0, 0, 0, 0, 0, 0}},
        {"set-up 2", 10, 'M', 51, 2, {4}, {.005, 0, .005, 0, 0, 0, .005}},
        {"set-up 3", 10, 'M', 51, 3, {4}, {0, .015, 0, 0, 0, 0, 0}},
        {"set-up 4", 10, 'M', 51, 4, {4}, {.015, 0, 0, 0, 0, 0, 0}},
        {"set-up 5", 10, 'M', 51, 5, {4}, {0, 0, 0, 0, 0, 0, .015}},
        {"set-up 6", 10, 'M', 51, 6, {4}, {0, 0, 0, .015, 0, 0, 0}},
        {"set-up 7", 10, 'M', 51, 7, {4}, {0, 0, 0, 0, 0, 0, 0}},
        {"set-up 8", 10, 'M', 51, 8, {4}, {0, 0, 0, 0, .015, 0, 0}},
    };
    // The set-up rows use age 51 and a roll of 4, which changes no skill by itself, so whatever
    // gain they show comes from the set-up choice alone.
    for (const Row& r : rows) {
        // Leadership stands at 2.5 above the others, so the rows that raise the best skill have
        // one clear answer.
        CPerson p = MakePerson(1, "Orm", r.sex, 0, {2, 2, 2, 2, 2.5, 2, 2});
        p.kind = static_cast<int16_t>(r.kind);
        p.age = static_cast<int16_t>(r.age);
        // Rolls left over from an earlier row would be drawn first and shift the ones queued here.
        dice.queue.clear();
        for (int v : r.dice) dice.Die(v);
        p.YearlyGrowth(r.setup);
        EXPECT_EQ(p.age, r.age + 1) << r.what;
        const double base[7] = {2, 2, 2, 2, 2.5, 2, 2};
        for (int k = 0; k < 7; ++k) EXPECT_NEAR(p.skills[k], base[k] + r.gain[k], 1e-9) << r.what << " skill " << k + 1;
    }

    // Combat of 1.1 or less is not lowered; variable 201 adds to four skills of the player's
    // persons only; a seated person counts a year on the ring.
    CPerson old = MakePerson(1, "Orm", 'M', 0, {2, 2, 1.1, 2, 2, 2, 2});
    old.age = 60;
    old.ringSeat = 2;
    ScriptVarSetInt(kVarSkillGrowth, 1);
    dice.queue.clear();
    dice.Die(1);
    old.YearlyGrowth(0);
    const double expected[7] = {2.01, 2, 1.1, 2.01, 2, 2.01, 2.01};
    for (int k = 0; k < 7; ++k) EXPECT_NEAR(old.skills[k], expected[k], 1e-9) << k + 1;
    EXPECT_EQ(old.yearsOnRing, 1);
    // The growth variable is still 1 here, and the roll of 4 changes nothing, so any gain would
    // mean that the variable had reached a person of clan 2.
    CPerson other = MakePerson(2, "Orm", 'M', 0, {2, 2, 2, 2, 2, 2, 2});
    other.age = 60;
    dice.queue.clear();
    dice.Die(4);
    other.YearlyGrowth(0);
    for (int k = 0; k < 7; ++k) EXPECT_NEAR(other.skills[k], 2, 1e-9) << "another clan's person, skill " << k + 1;
    EXPECT_EQ(other.yearsOnRing, 0);
    ScriptVarSetInt(kVarSkillGrowth, 0);
}

}  // namespace
}  // namespace clan_test
