#include <gtest/gtest.h>

#include "game/clan/combat/battle.h"
#include "tests/game/clan/clan_fixture.h"

using namespace wymr;

namespace clan_test {
namespace {

TEST(BattleTables, OddsStepSkipsFive) {
    struct Case {
        int x, y, step;
    } cases[] = {{0, 0, 6}, {1, 0, 6}, {14, 10, 0}, {15, 10, 1}, {19, 10, 1}, {20, 10, 2}, {29, 10, 2},
                 {30, 10, 3}, {40, 10, 4}, {49, 10, 4}, {50, 10, 6}, {500, 10, 6}, {10, 0, 6}};
    for (const Case& c : cases) EXPECT_EQ(OddsStep(c.x, c.y), c.step) << c.x << " vs " << c.y;
    for (int x = 0; x < 80; ++x)
        for (int y = 0; y < 20; ++y) EXPECT_NE(OddsStep(x, y), 5);
}

TEST(BattleTables, ClashAndObjectiveEntries) {
    // Every won outcome code is unique per pair apart from the symmetric pairs.
    const ClashEntry* e = ClashTableEntry(2, 4);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->won.code, 21);
    EXPECT_DOUBLE_EQ(e->won.ourFactor, 0.08);
    EXPECT_EQ(e->won.next, -1);
    EXPECT_EQ(e->lost.code, 22);
    EXPECT_EQ(e->lost.next, 2);
    e = ClashTableEntry(4, 3);
    EXPECT_EQ(e->ourBonus, 2);
    EXPECT_EQ(e->lost.code, 26);
    e = ClashTableEntry(3, 4);
    EXPECT_EQ(e->theirBonus, 2);
    EXPECT_EQ(ClashTableEntry(0, 1), nullptr);
    EXPECT_EQ(ClashTableEntry(1, 5), nullptr);
    int undecidedWhenWon = 0;
    for (int o = 1; o <= 4; ++o)
        for (int t = 1; t <= 4; ++t) undecidedWhenWon += ClashTableEntry(o, t)->won.next == -100;
    EXPECT_EQ(undecidedWhenWon, 5);

    ObjectiveEntry s = ObjectiveTableEntry(kSurvival, kSurvival);
    EXPECT_DOUBLE_EQ(s.attackerFactor, -0.4);
    EXPECT_EQ(s.attackerWinsGain, -2);
    EXPECT_EQ(s.defenderWinsGain, -2);
    s = ObjectiveTableEntry(6, kSurvival);
    EXPECT_EQ(s.attackerBonus, 1);
    s = ObjectiveTableEntry(kPlunder, kDriveOff);
    EXPECT_EQ(s.attackerBonus, -1);
    s = ObjectiveTableEntry(6, 1);  // not listed
    EXPECT_EQ(s.attackerFactor, 0.0);
    EXPECT_EQ(s.attackerWinsGain, 0);
    EXPECT_EQ(ObjectiveTableEntry(8, 8).defenderWinsGain, 0);
}

class BattleTest : public ClanTest {
protected:
    void SetUp() override {
        ClanTest::SetUp();
        MakeWorld(3);
        player = ThePlayerClan();
        other = ClanByIndex(2);
        for (CClan* c : {static_cast<CClan*>(player), other}) {
            c->cows = 20;
            c->magic = 0;
            c->weaponthanes = {10, 0, 0, 0};
            // No wards or battle blessings unless a test grants them.
            for (auto& d : c->templeBlessing)
                for (uint8_t& b : d) b = 0;
            for (auto& d : c->blessingCountdown)
                for (uint8_t& b : d) b = 0;
        }
    }
    CBattle& B() { return player->battle; }
    CPlayerClan* player = nullptr;
    CClan* other = nullptr;
};

TEST_F(BattleTest, InitOfHomeSidesPartiesAndSacrifices) {
    CBattleSide& s = B().ours;
    const int16_t before = player->weaponthanes.healthy;
    s.Init(1, true, 0, 0, 30, -3, kFirstSacrifice | kSecondSacrifice, kDriveOff, kCharge, 0, 0);
    EXPECT_EQ(s.weaponthanes, 5);
    EXPECT_EQ(player->weaponthanes.healthy, before + 5);
    EXPECT_EQ(s.magic, 0);
    EXPECT_EQ(player->cows, 18);  // one cow per sacrifice
    EXPECT_EQ(s.followers, 30);

    CBattleSide& p = B().theirs;
    p.Init(-5, false, 12, 3, 40, 1, 0, kPlunder, kSkirmish, 0, 0);
    EXPECT_EQ(p.clan, nullptr);
    EXPECT_GE(p.leaderRating, 3);
    EXPECT_LE(p.leaderRating, 5);
    EXPECT_GE(p.leaderRating2, 3);
    EXPECT_LE(p.leaderRating2, 5);
    EXPECT_EQ(p.magic, 3);  // a party brings two more
    EXPECT_EQ(p.ClanType(), 1);
    ScriptVarSetValueWithText(33, -3, "Wolf Raiders");
    EXPECT_EQ(p.Name(), "Wolf Raiders");
    EXPECT_EQ(s.Name(), player->name);
    EXPECT_TRUE(p.HasBlessing(8, 4, 3));
    // Mode 1 counts weaponthanes double (blessed) and skirmishing footmen up to 50 hunters.
    EXPECT_EQ(p.Strength(0), 12 + 5 * 3);
    EXPECT_EQ(p.Strength(1), 12 + 12 + 5 * 6);

    // Sacrifices that would take the cows below 0 are not paid.
    other->cows = 1;
    CBattleSide q;
    q.Init(2, false, 4, 1, 0, 0, kFirstSacrifice | kSecondSacrifice, kPlunder, kCharge, 0, 0);
    EXPECT_EQ(other->cows, 1);
    // A wandering clan brings no followers.
    q.Init(30, false, 4, 1, 25, 0, 0, kPlunder, kCharge, 0, 0);
    EXPECT_EQ(q.followers, 0);
}

TEST_F(BattleTest, CasualtiesByMode) {
    CBattleSide s;
    s.Init(2, false, 0, 0, 0, 0, 0, kPlunder, kCharge, 0, 0);
    s.TakeCasualties(10, kAllLethal, false);  // nobody in the field: every hit is void
    EXPECT_EQ(s.footmenKilled + s.weaponthanesKilled + s.footmenWounded + s.weaponthanesWounded, 0);

    struct Case {
        int32_t mode;
        bool allKilled, allWounded;
    } cases[] = {{kAllLethal, true, false}, {kWoundsOnly, false, true}, {kThirdLethal, false, false}};
    for (const Case& c : cases) {
        s.Init(2, false, 30, 10, 0, 0, 0, kPlunder, kCharge, 0, 0);
        s.TakeCasualties(20, c.mode, false);
        const int killed = s.footmenKilled + s.weaponthanesKilled, wounded = s.footmenWounded + s.weaponthanesWounded;
        EXPECT_EQ(killed + wounded, 20) << c.mode;  // clan 2 has no wards
        EXPECT_EQ(s.footmen + s.weaponthanes, 20) << c.mode;
        if (c.allKilled) {
            EXPECT_EQ(wounded, 0);
        }
        if (c.allWounded) {
            EXPECT_EQ(killed, 0);
        }
        if (c.mode == kAllLethal) {
            EXPECT_EQ(s.horsesLost, s.weaponthanesKilled);  // a mounted clan
        }
    }
    // More hits than fighters: the rest are void; a negative count is none.
    s.Init(2, false, 3, 1, 0, 0, 0, kPlunder, kCharge, 0, 0);
    s.TakeCasualties(50, kAllLethal, false);
    EXPECT_EQ(s.footmenKilled, 3);
    EXPECT_EQ(s.weaponthanesKilled, 1);
    s.Init(2, false, 3, 1, 8, 0, 0, kPlunder, kCharge, 0, 0);
    s.TakeCasualties(-4, kAllLethal, true);
    EXPECT_EQ(s.footmen, 3);
    EXPECT_EQ(s.followersLost, 0);
    // Exposed followers: never more than there are.
    s.Init(2, false, 30, 0, 2, 0, 0, kPlunder, kCharge, 0, 0);
    s.TakeCasualties(10, kWoundsOnly, true);
    EXPECT_EQ(s.followersLost, 2);
    EXPECT_EQ(s.followers, 0);
}

TEST_F(BattleTest, TwoEvadingSidesStayUndecided) {
    for (int seed : {1, 2, 3}) {
        dice.Seed(seed);
        B().ours.Init(1, true, 20, 5, 10, 0, 0, kDriveOff, kEvade, 0, 0);
        B().theirs.Init(2, false, 20, 5, 10, 0, 0, kPlunder, kEvade, 0, 0);
        EXPECT_EQ(B().Fight(), kBattleUndecided);
        EXPECT_EQ(B().stage, 101);
        EXPECT_EQ(ScriptVarGetInt(143), 1);
        EXPECT_EQ(B().ours.footmenKilled + B().theirs.footmenKilled, 0);
    }
}

TEST_F(BattleTest, OverwhelmingForceWinsAndFlagForcesTheObjective) {
    // Charge against charge always goes on to the objective phase.
    for (int seed : {5, 6, 7, 8}) {
        dice.Seed(seed);
        B().ours.Init(1, false, 300, 40, 0, 0, 0, kPlunder, kCharge, 0, 0);
        B().theirs.Init(2, true, 6, 2, 0, 0, 0, kDriveOff, kCharge, 0, 0);
        EXPECT_EQ(B().Fight(), kBattleWon) << seed;
        EXPECT_EQ(B().stage, 109);
    }
    dice.Seed(9);
    ScriptVarSetBool(338, true);
    B().ours.Init(1, false, 2, 1, 0, 0, 0, kPlunder, kCharge, 0, 0);
    B().theirs.Init(2, true, 30, 8, 0, 0, 0, kDriveOff, kCharge, 0, 0);
    EXPECT_EQ(B().Fight(), kBattleWon);
    EXPECT_EQ(ScriptVarGetInt(338), 0);
}

TEST_F(BattleTest, ClashSacrificesCancelledByACharge) {
    // Ours made two sacrifices, theirs none and they charge: ours are cancelled, codes + 200.
    B().ours.Init(1, true, 20, 5, 0, 0, kFirstSacrifice | kSecondSacrifice, kDriveOff, kEvade, 0, 0);
    B().theirs.Init(2, false, 20, 5, 0, 0, 0, kPlunder, kCharge, 0, 0);
    B().Clash();
    EXPECT_EQ(B().ours.sacrifices, 0);
    const int code = ScriptVarGetInt(143) - 200;
    EXPECT_TRUE(code == 5 || code == 6) << code;
}

TEST_F(BattleTest, ConcludeWithFlagLeavesItUndecided) {
    B().ours.Init(1, true, 20, 5, 0, 0, 0, kDriveOff, kCharge, 0, 0);
    B().theirs.Init(2, false, 20, 5, 0, 0, 0, kPlunder, kCharge, 0, 0);
    B().forcedWin = 1;
    B().Clash();
    EXPECT_EQ(B().result, kBattleWon);
    B().stage = 101;
    ScriptVarSetBool(334, true);
    B().Conclude();
    EXPECT_EQ(B().result, kBattleUndecided);
    EXPECT_EQ(B().forcedWin, 0);
}

TEST_F(BattleTest, EnemyTacticByRoll) {
    other->clanType = 1;
    B().ours.Init(1, false, 20, 4, 0, 0, 0, kPlunder, kCharge, 0, 0);
    B().theirs.Init(2, true, 20, 4, 0, 0, 0, kDriveOff, kCharge, 0, 0);
    // We attack (kind 6): Maneuver 1-2, Skirmish 3-4, else Charge; no Evade at even odds.
    const int32_t expected[11] = {0, kManeuver, kManeuver, kSkirmish, kSkirmish, kCharge, kCharge,
                                  kCharge,  kCharge,   kCharge,   kCharge};
    for (int r = 1; r <= 10; ++r) {
        dice.Die(r);
        B().ChooseEnemyTactic(6);
        EXPECT_EQ(B().theirs.tactic, expected[r]) << r;
        EXPECT_EQ(ScriptVarGetInt(101), expected[r]);
    }
    // Far stronger, we make them think of evading: step 6 gives b = 3 (rolls 8-10).
    B().ours.footmen = 500;
    dice.Die(8);
    B().ChooseEnemyTactic(6);
    EXPECT_EQ(B().theirs.tactic, kEvade);
    player->GainTreasure(24);  // no Evade while we own it
    dice.Die(8);
    B().ChooseEnemyTactic(6);
    EXPECT_EQ(B().theirs.tactic, kCharge);
}

TEST_F(BattleTest, RecuperationNeedsFollowers) {
    CBattleSide s;
    s.Init(2, false, 30, 10, 0, 0, 0, kPlunder, kCharge, 0, 0);
    s.TakeCasualties(20, kWoundsOnly, false);
    const int wounded = s.footmenWounded + s.weaponthanesWounded;
    s.Recuperate(B().ours);
    EXPECT_EQ(s.footmenWounded + s.weaponthanesWounded, wounded);
    EXPECT_EQ(s.woundedHealed, 0);
    s.followers = 60;
    s.Recuperate(B().ours);
    EXPECT_EQ(s.footmenWounded + s.weaponthanesWounded + s.woundedHealed, wounded);
    EXPECT_GT(s.woundedHealed, 0);  // 2d60 / 3 is at least 1
    EXPECT_EQ(s.fallenRevived, 0);  // nobody was killed
}

TEST_F(BattleTest, ScriptCasualtiesBySide) {
    B().ours.Init(1, false, 30, 0, 0, 0, 0, kPlunder, kCharge, 0, 0);
    B().theirs.Init(2, true, 30, 0, 0, 0, 0, kDriveOff, kCharge, 0, 0);
    ScriptVarSetInt(354, 2);
    player->ScriptCasualties(1, 1005);  // five lethal hits, two spared
    EXPECT_EQ(B().ours.footmenKilled, 3);
    player->ScriptCasualties(-1, 1004);
    EXPECT_EQ(B().theirs.footmenKilled, 4);
    player->ScriptCasualties(0, 1004);
    EXPECT_EQ(B().ours.footmen + B().theirs.footmen, 60 - 7);
    player->ScriptCasualties(-1, 9);
    EXPECT_EQ(B().theirs.footmenKilled + B().theirs.footmenWounded, 4 + 9);
}

TEST_F(BattleTest, SeededBattlesRepeat) {
    auto run = [&] {
        dice.Seed(4242);
        B().ours.Init(1, true, 40, 8, 20, 2, -1, kDriveOff, kSkirmish, 0, 0);
        B().theirs.Init(2, false, 45, 7, 20, 2, -1, kPlunder, kCharge, 0, 0);
        const int r = B().Fight();
        return std::vector<int>{r, B().ours.footmenKilled, B().ours.weaponthanesWounded, B().theirs.footmenWounded,
                                B().objectiveGain, ScriptVarGetInt(143)};
    };
    run();  // the first battle may appoint the war leaders
    const std::vector<int> first = run();
    EXPECT_EQ(run(), first);
}

}  // namespace
}  // namespace clan_test
