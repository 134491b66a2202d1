/*
 * Checks the battle rules from their lookup tables up to whole fights. A test sets up the two
 * sides of the player's battle with Init, then runs either the full Fight or a single step such as
 * Clash, FightForObjective or an enemy choice, and reads back the result, losses and script
 * variables. Script variables also act as input, forcing or cancelling an outcome. Rolls are
 * seeded where a result must hold for real dice, and queued where one exact branch is wanted.
 * Queued rolls must follow Init, which may roll dice itself, and must stand in the order the
 * battle code draws them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <utility>

#include "game/clan/combat/battle.h"
#include "tests/game/clan/clan_fixture.h"

using namespace wymr;

namespace clan_test {
namespace {

// The step is the whole part of x / y, except that 1.5 up to 2 gives 1, anything below 1.5 gives
// 0, and 5 or more jumps to 6. So 14 against 10 gives 0, 19 gives 1 and 49 gives 4. A y of 0 gives
// 6 even when x is 0 too.
TEST(BattleTables, OddsStepSkipsFive) {
    struct Case {
        int x, y, step;
    } cases[] = {{0, 0, 6}, {1, 0, 6}, {14, 10, 0}, {15, 10, 1}, {19, 10, 1}, {20, 10, 2}, {29, 10, 2},
                 {30, 10, 3}, {40, 10, 4}, {49, 10, 4}, {50, 10, 6}, {500, 10, 6}, {10, 0, 6}};
    for (const Case& c : cases) EXPECT_EQ(OddsStep(c.x, c.y), c.step) << c.x << " vs " << c.y;
    // The sweep starts at y = 0, so the division by zero case is covered together with the
    // ordinary ratios.
    for (int x = 0; x < 80; ++x)
        for (int y = 0; y < 20; ++y) EXPECT_NE(OddsStep(x, y), 5);
}

// Clash entries are looked up by our tactic and then theirs, both from 1 to 4, and a pair outside
// that range gives null. Objective entries come back by value, so an unlisted pair is an entry of
// zeros and needs no null check.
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
    // A next of -100 marks a clash that ends the battle undecided. Counting the won halves over
    // the whole grid catches a row that gains or loses that mark.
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

// Small world for single battles: the player's clan is ours and clan 2 is the opponent. Both get
// the same cows, magic and ten healthy weaponthanes, so expected numbers can be worked out by
// hand.
class BattleTest : public ClanTest {
protected:
    void SetUp() override {
        ClanTest::SetUp();
        MakeWorld(3);
        player = ThePlayerClan();
        other = ClanByIndex(2);
        // The cast gives both elements one type, which the braced list needs for its element type
        // to be deduced.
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
    // The battle belongs to the player's clan and is reused within a test, so fields that a test
    // sets by hand may still be there at its next fight.
    CBattle& B() { return player->battle; }
    CPlayerClan* player = nullptr;
    CClan* other = nullptr;
};

// Init does more than store its arguments: it adds defenders, charges the clan for sacrifices,
// clamps magic and rolls ratings for a side without a clan.
TEST_F(BattleTest, InitOfHomeSidesPartiesAndSacrifices) {
    CBattleSide& s = B().ours;
    const int16_t before = player->weaponthanes.healthy;
    // A home side that fields nobody is given five weaponthanes, and the clan's healthy count
    // grows by the same five, so side and clan stay in step. The requested magic of -3 is raised
    // to 0.
    s.Init(1, true, 0, 0, 30, -3, kFirstSacrifice | kSecondSacrifice, kDriveOff, kCharge, 0, 0);
    EXPECT_EQ(s.weaponthanes, 5);
    EXPECT_EQ(player->weaponthanes.healthy, before + 5);
    EXPECT_EQ(s.magic, 0);
    EXPECT_EQ(player->cows, 18);  // one cow per sacrifice
    EXPECT_EQ(s.followers, 30);

    CBattleSide& p = B().theirs;
    // A negative number such as -5 is a travelling party, which has no clan behind it. Its leader
    // ratings are therefore rolled from 3 to 5, and code that uses the side must cope with a null
    // clan.
    p.Init(-5, false, 12, 3, 40, 1, 0, kPlunder, kSkirmish, 0, 0);
    EXPECT_EQ(p.clan, nullptr);
    EXPECT_GE(p.leaderRating, 3);
    EXPECT_LE(p.leaderRating, 5);
    EXPECT_GE(p.leaderRating2, 3);
    EXPECT_LE(p.leaderRating2, 5);
    EXPECT_EQ(p.magic, 3);  // a party brings two more
    EXPECT_EQ(p.ClanType(), 1);
    // Without a clan to ask, Name takes the text stored with the opponent variable; the number
    // beside it need not match the party's.
    ScriptVarSetValueWithText(kVarOpponent, -3, "Wolf Raiders");
    EXPECT_EQ(p.Name(), "Wolf Raiders");
    EXPECT_EQ(s.Name(), player->name);
    // A party has no temples to look up, yet the question is answered with yes, which is why its
    // weaponthanes count double below.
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

// A hit takes one fighter out of the field, killed or wounded according to the mode, so fighters
// left plus losses must equal the number that started.
TEST_F(BattleTest, CasualtiesByMode) {
    CBattleSide s;
    s.Init(2, false, 0, 0, 0, 0, 0, kPlunder, kCharge, 0, 0);
    s.TakeCasualties(10, kAllLethal, false);  // nobody in the field: every hit is void
    EXPECT_EQ(s.footmenKilled + s.weaponthanesKilled + s.footmenWounded + s.weaponthanesWounded, 0);

    // For the mixed mode both flags are false: its split depends on the dice, so just the total of
    // 20 losses out of 40 fighters is checked.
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
    // The last argument exposes the followers. With a negative count none of the 8 may be lost,
    // and none may be added either.
    s.TakeCasualties(-4, kAllLethal, true);
    EXPECT_EQ(s.footmen, 3);
    EXPECT_EQ(s.followersLost, 0);
    // Exposed followers: never more than there are.
    s.Init(2, false, 30, 0, 2, 0, 0, kPlunder, kCharge, 0, 0);
    s.TakeCasualties(10, kWoundsOnly, true);
    EXPECT_EQ(s.followersLost, 2);
    EXPECT_EQ(s.followers, 0);
}

// The clash row for two evading sides is undecided whether won or lost, so Fight stops after the
// clash with stage 101 and never reaches the objective phase, which would leave 109. Several seeds
// show that the dice do not matter.
TEST_F(BattleTest, TwoEvadingSidesStayUndecided) {
    for (int seed : {1, 2, 3}) {
        dice.Seed(seed);
        B().ours.Init(1, true, 20, 5, 10, 0, 0, kDriveOff, kEvade, 0, 0);
        B().theirs.Init(2, false, 20, 5, 10, 0, 0, kPlunder, kEvade, 0, 0);
        EXPECT_EQ(B().Fight(), kBattleUndecided);
        EXPECT_EQ(B().stage, 101);
        EXPECT_EQ(ScriptVarGetInt(kVarClashOutcome), 1);
        EXPECT_EQ(B().ours.footmenKilled + B().theirs.footmenKilled, 0);
    }
}

// Strength 300 + 40 * 5 = 500 meets 6 + 2 * 5 = 16, far beyond the top odds step, so the objective
// phase is won with each of these seeds.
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
    // Here we are the weaker side, 7 against 70, so the win must come from the flag. The fight
    // uses the flag up; left set, it would decide the next battle as well.
    ScriptVarSetBool(kVarObjectivePhaseWon, true);
    B().ours.Init(1, false, 2, 1, 0, 0, 0, kPlunder, kCharge, 0, 0);
    B().theirs.Init(2, true, 30, 8, 0, 0, 0, kDriveOff, kCharge, 0, 0);
    EXPECT_EQ(B().Fight(), kBattleWon);
    EXPECT_EQ(ScriptVarGetInt(kVarObjectivePhaseWon), 0);
}

TEST_F(BattleTest, ClashSacrificesCancelledByACharge) {
    // Ours made two sacrifices, theirs none and they charge: ours are cancelled, codes + 200.
    B().ours.Init(1, true, 20, 5, 0, 0, kFirstSacrifice | kSecondSacrifice, kDriveOff, kEvade, 0, 0);
    B().theirs.Init(2, false, 20, 5, 0, 0, 0, kPlunder, kCharge, 0, 0);
    // Clash is called on its own so that the sacrifices can be read right after it. The base codes
    // 5 and 6 are the won and lost halves of evading against a charge, so the dice may fall either
    // way.
    B().Clash();
    EXPECT_EQ(B().ours.sacrifices, 0);
    const int code = ScriptVarGetInt(kVarClashOutcome) - 200;
    EXPECT_TRUE(code == 5 || code == 6) << code;
}

TEST_F(BattleTest, ConcludeWithFlagLeavesItUndecided) {
    B().ours.Init(1, true, 20, 5, 0, 0, 0, kDriveOff, kCharge, 0, 0);
    B().theirs.Init(2, false, 20, 5, 0, 0, 0, kPlunder, kCharge, 0, 0);
    // The forced win fixes the clash result without steering dice, which gives Conclude a decided
    // battle to overturn.
    B().forcedWin = 1;
    B().Clash();
    EXPECT_EQ(B().result, kBattleWon);
    // Fight normally keeps the stage; since Clash is called directly, the test sets it to the
    // value a battle has after its clash.
    B().stage = 101;
    ScriptVarSetBool(kVarBattleStaysUndecided, true);
    // The stays-undecided flag outranks the win already recorded, and Conclude also clears
    // forcedWin so that it does not reach a later battle.
    B().Conclude();
    EXPECT_EQ(B().result, kBattleUndecided);
    EXPECT_EQ(B().forcedWin, 0);
}

// Both sides have strength 20 + 4 * 5 = 40, so the odds step is 0 and the roll alone picks the
// tactic.
TEST_F(BattleTest, EnemyTacticByRoll) {
    other->clanType = kClanBalanced;
    B().ours.Init(1, false, 20, 4, 0, 0, 0, kPlunder, kCharge, 0, 0);
    B().theirs.Init(2, true, 20, 4, 0, 0, 0, kDriveOff, kCharge, 0, 0);
    // We attack (kind 6): Maneuver 1-2, Skirmish 3-4, else Charge; no Evade at even odds.
    const int32_t expected[11] = {0, kManeuver, kManeuver, kSkirmish, kSkirmish, kCharge, kCharge,
                                  kCharge,  kCharge,   kCharge,   kCharge};
    // The table is indexed by the roll itself, so slot 0 is a filler. The choice must reach both
    // the side and the script variable.
    for (int r = 1; r <= 10; ++r) {
        dice.Die(r);
        B().ChooseEnemyTactic(kFightWeAttack);
        EXPECT_EQ(B().theirs.tactic, expected[r]) << r;
        EXPECT_EQ(ScriptVarGetInt(kVarOpponentTactic), expected[r]);
    }
    // Far stronger, we make them think of evading: step 6 gives b = 3 (rolls 8-10).
    B().ours.footmen = 500;
    dice.Die(8);
    B().ChooseEnemyTactic(kFightWeAttack);
    EXPECT_EQ(B().theirs.tactic, kEvade);
    // The same roll of 8 now gives Charge, so a blocked Evade turns into another tactic rather
    // than leaving the side without one.
    player->GainTreasure(24);  // no Evade while we own it
    dice.Die(8);
    B().ChooseEnemyTactic(kFightWeAttack);
    EXPECT_EQ(B().theirs.tactic, kCharge);
}

// The first die picks an objective from a table that depends on who attacks, the raid kind, a feud
// and the kind of opponent. The last die may then replace it with Survival, but at even odds not
// even a last die of 1 does so.
TEST_F(BattleTest, EnemyObjectiveByRoll) {
    // Their objective from the first die r, and the last die that may turn it into Survival
    // when we are stronger. 'f' marks a special faction, -5 a travelling party.
    struct Case {
        // Kind 5 means they attack and 6 that we attack. A non-zero request beats the first die: a
        // 3 would give Plunder, but with 105 requested it gives BurnSteads. With four weaponthanes
        // a side, 500 footmen against 20 make 520 to 40, step 6, so a last die of 5 gives Survival
        // and 6 does not.
        int battleKind;
        int16_t requested;
        int32_t raidKind;
        bool feud;
        int16_t them;
        int16_t ourFootmen, theirFootmen;
        int r, last;
        int16_t expected;
    } cases[] = {
        // They attack us.
        {5, 0, -4, false, 2, 20, 20, 1, 1, kBurnSteads},
        {5, 0, -4, false, 2, 20, 20, 2, 1, kTakeCaptives},
        {5, 0, -4, false, 2, 20, 20, 3, 1, kPlunder},
        {5, 0, -4, false, 2, 20, 20, 10, 1, kPlunder},
        {5, 0, -4, true, 2, 20, 20, 1, 1, kBurnSteads},
        {5, 0, -4, true, 2, 20, 20, 2, 1, kTakeCaptives},
        {5, 0, -4, true, 2, 20, 20, 3, 1, kBurnSteads},
        {5, 0, -4, true, 2, 20, 20, 4, 1, kKillMany},
        {5, 0, -4, true, 2, 20, 20, 5, 1, kKillMany},
        {5, 0, -4, true, 2, 20, 20, 6, 1, kPlunder},
        {5, 105, -4, false, 2, 20, 20, 3, 1, kBurnSteads},
        {5, 3, -4, false, 2, 20, 20, 9, 1, kTakeCaptives},
        {5, 0, -9, false, 2, 20, 20, 7, 1, kPlunder},
        {5, 0, -9, false, 2, 20, 20, 6, 1, kSurvival},
        {5, 0, -4, false, 'f', 20, 20, 1, 1, kTakeCaptives},
        {5, 0, -4, false, 'f', 20, 20, 2, 1, kPlunder},
        {5, 0, -4, false, -5, 20, 20, 1, 1, kTakeCaptives},
        {5, 0, -4, false, -5, 20, 20, 2, 1, kPlunder},
        // We attack; they are stronger.
        {6, 0, -4, false, 2, 20, 40, 1, 1, kTakeCaptives},
        {6, 0, -4, false, 2, 20, 40, 2, 1, kKillMany},
        {6, 0, -4, false, 2, 20, 40, 3, 1, kDriveOff},
        {6, 0, -4, true, 2, 20, 40, 7, 1, kKillMany},
        {6, 0, -4, true, 2, 20, 40, 8, 1, kDriveOff},
        {6, 0, -9, true, 2, 20, 40, 3, 1, kKillMany},
        {6, 0, -9, true, 2, 20, 40, 4, 1, kDriveOff},
        {6, 0, -9, false, 2, 20, 40, 2, 1, kDriveOff},
        // We attack; they are not stronger.
        {6, 0, -4, false, 2, 20, 20, 1, 1, kKillMany},
        {6, 0, -4, true, 2, 20, 20, 2, 1, kDriveOff},
        // Far stronger (odds step 6): a last die below 6 makes them fight for survival.
        {6, 0, -4, false, 2, 500, 20, 2, 5, kSurvival},
        {6, 0, -4, false, 2, 500, 20, 2, 6, kDriveOff},
        {5, 0, -4, false, 2, 500, 20, 3, 5, kSurvival},
    };
    for (const Case& c : cases) {
        // Kind and feud are written for every row, not just where they are set, so that one row's
        // opponent does not carry over into the next.
        other->kind = c.them == 'f' ? kFactionClanKind : kOrdinaryClanKind;
        player->Relation(2).feud = c.feud ? 1 : 0;
        B().raidKind = c.raidKind;
        B().ours.Init(1, c.battleKind == kFightTheyAttack, c.ourFootmen, 4, 0, 0, 0, kDriveOff, kCharge, 0, 0);
        B().theirs.Init(c.them == 'f' ? 2 : c.them, c.battleKind == kFightWeAttack, c.theirFootmen, 4, 0, 0, 0, kPlunder, kCharge,
                        0, 0);
        // A row may leave its last die undrawn, and Init may roll for a party. Clearing and
        // queuing after Init keeps both from shifting the dice that ChooseEnemyObjective reads.
        dice.queue.clear();
        dice.Die(c.r);
        dice.Die(c.last);
        B().ChooseEnemyObjective(c.battleKind, c.requested);
        EXPECT_EQ(B().theirs.objective, c.expected)
            << "kind " << c.battleKind << " requested " << c.requested << " raid " << c.raidKind << " feud "
            << c.feud << " them " << c.them << " r " << c.r << " last " << c.last;
    }
    other->kind = kOrdinaryClanKind;
    B().raidKind = kMissionRaid;
}

// Each treasure in the table appears once where its condition holds and once where it does not, so
// the test catches a bonus that is missing as well as one given too freely.
TEST_F(BattleTest, TreasureBonusesBeforeTheFight) {
    // Treasures handed out with the world would add bonuses of their own, so both clans start with
    // none of these kinds.
    for (CClan* c : {static_cast<CClan*>(player), other})
        for (int k = 1; k <= 133; ++k) c->LoseTreasure(static_cast<int16_t>(k));
    struct Case {
        int16_t treasure, objective;
        int32_t tactic;
        bool home;
        int16_t bonus, extraFootmen;
    } cases[] = {
        {7, kDriveOff, kCharge, true, 2, 0},   {7, kPlunder, kCharge, false, 0, 0},
        {47, kPlunder, kManeuver, false, 2, 0}, {47, kDriveOff, kManeuver, true, 0, 0},
        {74, kPlunder, kCharge, false, 0, 5},   {74, kPlunder, kEvade, false, 0, 0},
        {95, kPlunder, kEvade, false, 1, 0},    {95, kPlunder, kSkirmish, false, 0, 0},
        {124, kKillMany, kCharge, false, 2, 0}, {124, kPlunder, kCharge, false, 0, 0},
    };
    for (const Case& c : cases) {
        other->GainTreasure(c.treasure);
        CBattleSide& s = B().theirs;
        // Init resets bonus and extraFootmen, which is why the zero rows can follow a row that
        // granted something.
        s.Init(2, c.home, 20, 4, 0, 0, 0, c.objective, c.tactic, 0, 0);
        s.ApplyTreasureBonuses();
        EXPECT_EQ(s.bonus, c.bonus) << "treasure " << c.treasure << " objective " << c.objective;
        EXPECT_EQ(s.extraFootmen, c.extraFootmen) << "treasure " << c.treasure << " tactic " << c.tactic;
        // Taken away again so that the next row measures a single treasure.
        other->LoseTreasure(c.treasure);
    }

    // Treasure 36: theirs outweighs ours; ours works only with a worshipper of deity 7 on the ring.
    auto field = [&] {
        B().ours.Init(1, true, 20, 4, 0, 0, 0, kDriveOff, kSkirmish, 0, 0);
        B().theirs.Init(2, false, 20, 4, 0, 0, 0, kPlunder, kCharge, 0, 0);
        dice.queue.clear();
    };
    player->GainTreasure(36);
    other->GainTreasure(36);
    field();
    // When both clans own it, their side gains 2 and ours nothing. Their tactic stays Charge, so
    // our half of the effect did not run.
    B().ApplyPreBattleEffects();
    EXPECT_EQ(B().theirs.bonus, 2);
    EXPECT_EQ(B().ours.bonus, 0);
    EXPECT_EQ(B().theirs.tactic, kCharge);
    other->LoseTreasure(36);
    // Both the persons and the ring seats are emptied, since a seat refers to a person by number
    // and 0 stands for an empty seat.
    player->persons.clear();
    for (int16_t& seat : player->ring) seat = 0;
    field();
    B().ApplyPreBattleEffects();  // nobody of ours worships deity 7
    EXPECT_EQ(B().ours.bonus, 0);
    EXPECT_EQ(B().theirs.tactic, kCharge);
    // The deities are a bit mask, so 1u << 7 is a worshipper of deity 7. The seat below holds 1,
    // this person's number; being in the clan without a seat is not enough.
    player->persons.push_back(MakePerson(1, "Orlen", 'm', 1u << 7, {1, 1, 2, 1, 1, 1, 1}));
    player->ring[0] = 1;
    field();
    // The die picks one of two effects, never both: on 1 they are pulled into Skirmish and we get
    // no bonus, on 2 they keep Charge and we get 2.
    dice.Die(1);
    B().ApplyPreBattleEffects();
    EXPECT_EQ(B().theirs.tactic, kSkirmish);  // they are drawn into our tactic
    EXPECT_EQ(B().ours.bonus, 0);
    field();
    dice.Die(2);
    B().ApplyPreBattleEffects();
    EXPECT_EQ(B().theirs.tactic, kCharge);
    EXPECT_EQ(B().ours.bonus, 2);
}

// Against the special factions the world has room for (clan 34 among them).
class BattleFactionTest : public ClanTest {
protected:
    // A larger world than BattleTest uses, because clan 34 must exist. Blessings are cleared for
    // all clans, not just two, so none of them influences a battle.
    void SetUp() override {
        ClanTest::SetUp();
        MakeWorld(44);
        player = ThePlayerClan();
        for (CClan* c : Clans()) {
            for (auto& d : c->templeBlessing)
                for (uint8_t& b : d) b = 0;
            for (auto& d : c->blessingCountdown)
                for (uint8_t& b : d) b = 0;
        }
    }
    CPlayerClan* player = nullptr;
};

TEST_F(BattleFactionTest, TheHorsePeople) {
    CBattle& b = player->battle;
    ASSERT_EQ(ClanByIndex(34)->kind, kFactionClanKind);
    // Raiding us, clan 34 takes captives on 1 to 3.
    for (const auto& [r, expected] : {std::pair{3, kTakeCaptives}, std::pair{4, kPlunder}}) {
        b.ours.Init(1, true, 20, 4, 0, 0, 0, kDriveOff, kCharge, 0, 0);
        b.theirs.Init(34, false, 20, 4, 0, 0, 0, kPlunder, kCharge, 0, 0);
        dice.queue.clear();
        dice.Die(r);
        dice.Die(1);
        b.ChooseEnemyObjective(kFightTheyAttack, 0);
        EXPECT_EQ(b.theirs.objective, expected) << r;
    }
    // Its battle events wait until the player knows it well (contact above 1).
    player->persons.clear();
    player->persons.push_back(MakePerson(1, "Vasha", 'f', 0, {1, 1, 5, 1, 1, 1, 1}));
    ScriptVarSetBool(kVarNoBattleEvent, false);
    b.raidKind = kMissionRaid;
    b.treasure = 0;
    CClanRelation& rel = player->Relation(34);
    // Contact 1 stays silent even with the counter at 5, while contact 2 interrupts with the
    // counter at 0. The chance roll is the same in both, so it cannot explain the difference.
    for (const auto& [contact, counter, interrupts] : {std::tuple{1, 5, false}, std::tuple{2, 0, true}}) {
        rel.contact = contact;
        rel.counter91 = static_cast<int16_t>(counter);
        b.ours.Init(1, false, 20, 30, 0, 0, 0, kPlunder, kCharge, 0, 0);
        b.theirs.Init(34, true, 20, 30, 0, 0, 0, kDriveOff, kCharge, 0, 0);
        // Cleared so that an event found afterwards was picked in this pass. Either 29 or 35 is
        // accepted, because just the chance roll is fixed.
        b.event = 0;
        dice.queue.clear();
        dice.Die(1);  // the chance roll
        EXPECT_EQ(b.PickBattleEvent(), interrupts) << contact;
        if (interrupts) {
            EXPECT_TRUE(b.event == 29 || b.event == 35) << b.event;
        }
    }
}

// Without followers nobody tends the wounded and the counts stay put. Once there are 60, fighters
// move from wounded to healed, so the sum of both must still equal the wounded at the start.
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

// The first argument picks the side: 1 is ours, -1 theirs, and 0 changes neither. Adding 1000 to
// the number makes the hits lethal, so 1005 is five deaths. With no weaponthanes in the field, all
// hits fall on footmen and can be counted exactly.
TEST_F(BattleTest, ScriptCasualtiesBySide) {
    B().ours.Init(1, false, 30, 0, 0, 0, 0, kPlunder, kCharge, 0, 0);
    B().theirs.Init(2, true, 30, 0, 0, 0, 0, kDriveOff, kCharge, 0, 0);
    ScriptVarSetInt(kVarBattleHitsReduction, 2);
    player->ScriptCasualties(1, 1005);  // five lethal hits, two spared
    EXPECT_EQ(B().ours.footmenKilled, 3);
    // All four hits land, so the reduction of 2 set above spares our side and not theirs.
    player->ScriptCasualties(-1, 1004);
    EXPECT_EQ(B().theirs.footmenKilled, 4);
    player->ScriptCasualties(0, 1004);
    EXPECT_EQ(B().ours.footmen + B().theirs.footmen, 60 - 7);
    // Without the 1000 the nine hits may kill or wound, so both counts are added: 4 earlier deaths
    // and 9 new losses.
    player->ScriptCasualties(-1, 9);
    EXPECT_EQ(B().theirs.footmenKilled + B().theirs.footmenWounded, 4 + 9);
}

// Both phases by their tables: every row is fought with dice that give one exact outcome, so
// a changed bonus, factor, code or gain changes the result or the losses.
class BattleTableTest : public BattleTest {
protected:
    // Ours: 100 footmen and 20 weaponthanes (strength 200); theirs: 150 and 30 (300). The odds
    // step is 0 for us and 1 for them; a skirmisher adds its clan's 10 healthy hunters.
    static constexpr int kOurStrength = 200, kTheirStrength = 300, kHunters = 10;
    // Strengths are 100 + 20 * 5 = 200 and 150 + 30 * 5 = 300, and 300 / 200 = 1.5 is just enough
    // for step 1. Magic and bonus are written after Init, which would overwrite them. The bonus of
    // 6 makes the dice large enough to show the wanted 3, 4 or 6.
    void Field(bool weAttack, int16_t ourObjective, int16_t theirObjective, int32_t ourTactic, int32_t theirTactic) {
        player->hunters.healthy = other->hunters.healthy = kHunters;
        ScriptVarSetInt(kVarDifficultyBonus, 0);
        B().ours.Init(1, !weAttack, 100, 20, 0, 0, 0, ourObjective, ourTactic, 0, 0);
        B().theirs.Init(2, weAttack, 150, 30, 0, 0, 0, theirObjective, theirTactic, 0, 0);
        B().ours.magic = B().theirs.magic = 0;
        B().ours.bonus = B().theirs.bonus = 6;
        dice.queue.clear();
    }
    // A draw that gives v on a die of n sides and 'other' on dice of n - 1 and n + 1 sides, so
    // that a total off by one rolls differently.
    static int DrawFor(int n, int v, int other) {
        for (int r = 0; r < 32768; ++r)
            if (r % n == v - 1 && r % (n - 1) == (other - 1) % (n - 1) && r % (n + 1) == other - 1) return r;
        ADD_FAILURE() << "no draw for " << v << " of " << n;
        return 0;
    }
    // Cuts off the fraction, so 210 * 0.07 = 14.7 gives 14 hits, and a negative factor gives 0
    // instead of reviving anyone.
    static int Hits(int strength, double factor) { return std::max(0, static_cast<int>(strength * factor)); }
    // Killed and wounded are added up because the tables fix how many are hit, not how badly.
    static int Losses(const CBattleSide& s) {
        return s.footmenKilled + s.footmenWounded + s.weaponthanesKilled + s.weaponthanesWounded;
    }
};

TEST_F(BattleTableTest, EveryClashRow) {
    // The factors scale the strength of the side they are named after, so ourFactor decides their
    // losses and theirFactor ours.
    struct Outcome {
        int16_t code;
        double ourFactor, theirFactor;
        int16_t next;
    };
    struct Row {
        int32_t ours, theirs;
        int16_t ourBonus, theirBonus;
        Outcome won, lost;
    } rows[] = {
        {1, 1, 0, 0, {1, 0, 0, -100}, {1, 0, 0, -100}},        {1, 2, 0, 1, {2, 0, 0.03, -100}, {2, 0, 0.07, -100}},
        {1, 3, 0, 0, {3, 0, 0, -100}, {4, 0, 0, 2}},           {1, 4, 0, 1, {5, 0, 0.01, 1}, {6, 0, 0.02, 2}},
        {2, 1, 1, 0, {7, 0.07, 0, -100}, {7, 0.03, 0, -100}},  {2, 2, 0, 0, {8, 0.07, 0.05, -100}, {8, 0.05, 0.07, -100}},
        {2, 3, 0, 0, {9, 0.07, 0, 2}, {10, 0.04, 0, 3}},       {2, 4, 0, 0, {21, 0.08, 0, -1}, {22, 0.03, 0, 2}},
        {3, 1, 0, 0, {11, 0, 0, 2}, {12, 0, 0, -100}},         {3, 2, 0, 0, {13, 0, 0.04, 3}, {14, 0, 0.07, 2}},
        {3, 3, 0, 0, {15, 0, 0, 2}, {16, 0, 0, 2}},            {3, 4, 0, 2, {17, 0, 0, 3}, {18, 0, 0, 1}},
        {4, 1, 1, 0, {19, 0.02, 0, 2}, {20, 0.01, 0, 1}},      {4, 2, 0, 0, {23, 0, 0.03, 2}, {24, 0, 0.08, -1}},
        {4, 3, 2, 0, {25, 0, 0, 1}, {26, 0, 0, 3}},            {4, 4, 0, 0, {27, 0.05, 0.03, 1}, {27, 0.03, 0.05, 1}},
    };
    for (const Row& row : rows) {
        // Each pass guards the winner's total, since only the winner's draw is sensitive to the
        // number of sides. Playing every row both ways therefore checks both totals.
        for (bool won : {true, false}) {
            // We defend: a home side that manoeuvres starts with a clash bonus of 2.
            Field(false, kDriveOff, kPlunder, row.ours, row.theirs);
            const CBattleSide &o = B().ours, &t = B().theirs;
            // The die sizes are read after Field, because Init sets the ratings and clash bonuses
            // they are built from. Our total carries a fixed 2 that theirs lacks; the 0 and the 1
            // are the odds steps.
            const int ourDie = o.leaderRating2 + o.clashBonus + o.bonus + row.ourBonus + 0 + 2;
            const int theirDie = t.leaderRating2 + t.clashBonus + t.bonus + row.theirBonus + 1;
            // Won: 3 against 2; lost: 2 against 3. A total off by one rolls 1 and turns it over.
            if (won) dice.queue = {DrawFor(ourDie, 3, 1), 1};
            else dice.queue = {1, DrawFor(theirDie, 3, 1)};
            const Outcome& out = won ? row.won : row.lost;
            const bool goesOn = B().Clash();
            const std::string what = std::to_string(row.ours) + " vs " + std::to_string(row.theirs) + (won ? " won" : " lost");
            // Clash returns false exactly when the row ends the battle, and the result is then
            // undecided even though one side rolled higher.
            EXPECT_EQ(goesOn, out.next != -100) << what;
            EXPECT_EQ(B().result, out.next == -100 ? kBattleUndecided : won ? kBattleWon : kBattleLost) << what;
            EXPECT_EQ(ScriptVarGetInt(kVarClashOutcome), out.code) << what;
            // A skirmisher hits with its 10 hunters as well, 210 or 310, which tells the two
            // strength modes apart.
            const int ourHitting = kOurStrength + (row.ours == kSkirmish ? kHunters : 0);
            const int theirHitting = kTheirStrength + (row.theirs == kSkirmish ? kHunters : 0);
            EXPECT_EQ(Losses(t), Hits(ourHitting, out.ourFactor)) << what;
            EXPECT_EQ(Losses(o), Hits(theirHitting, out.theirFactor)) << what;
        }
    }
}

// Each listed pair is fought twice, once for either winner, because gain and margin depend on who
// wins while the table factors do not.
TEST_F(BattleTableTest, EveryObjectiveRow) {
    struct Row {
        int16_t attacker, defender;
        double attackerFactor, defenderFactor;
        int16_t attackerWinsGain, attackerBonus, defenderWinsGain;
    } rows[] = {
        {1, 2, 0, 0.1, 1, 0, 0},       {1, 3, 0, -0.1, 1, 0, 0},      {1, 7, -0.15, -0.2, 2, 0, -2},
        {1, 8, 0, 0, 0, -1, 0},        {2, 2, 0.3, 0.3, 0, 0, 0},     {2, 3, 0.2, 0.1, 0, 0, 0},
        {2, 7, -0.1, -0.2, 0, 0, -2},  {3, 2, -0.1, 0.2, 0, 0, 0},    {3, 3, -0.1, -0.1, 0, 0, 0},
        {3, 7, -0.1, -0.2, -1, 0, -2}, {3, 8, -0.1, 0, 0, -1, 0},     {4, 2, 0, 0.2, 0, 0, 0},
        {4, 3, 0, -0.1, 0, 0, 1},      {4, 7, -0.2, -0.2, 0, 0, 0},   {4, 8, 0.1, 0.1, 0, 0, 0},
        {5, 3, 0, -0.1, 0, 0, 1},      {5, 7, -0.2, -0.2, 1, 0, -2},  {5, 8, 0, 0, -1, 0, 0},
        {6, 2, 0.2, 0.2, 1, 0, 0},     {6, 3, 0, -0.1, 0, 0, 1},      {6, 7, -0.2, -0.2, 0, 1, -2},
        {7, 1, 0, 0, -2, 0, 0},        {7, 2, -0.2, -0.1, -2, 0, 0},  {7, 3, -0.2, -0.1, -2, 0, -1},
        {7, 7, -0.4, -0.4, -2, 0, -2}, {7, 8, -0.2, -0.1, -2, -1, 0},
    };
    int n = 0;
    for (const Row& row : rows) {
        // The sides swap roles from row to row, so code that confuses ours with the attacker fails
        // on about half of the table.
        const bool weAttack = n++ % 2 == 0;  // both sides take the attacker's part
        for (bool attackerWins : {true, false}) {
            Field(weAttack, weAttack ? row.attacker : row.defender, weAttack ? row.defender : row.attacker, kCharge,
                  kCharge);
            CBattleSide &o = B().ours, &t = B().theirs;
            // The attacker's bonus goes to whichever side attacks. The extra 2 below stays with us
            // in both roles.
            int ourTotal = o.leaderRating + o.bonus, theirTotal = t.leaderRating + t.bonus;
            (weAttack ? ourTotal : theirTotal) += row.attackerBonus;
            // Survival rolls: no extra point for anyone, and the defender does not get away.
            if (row.attacker == kSurvival) dice.Die(2);
            else if (row.defender == kSurvival) dice.Die(20), dice.Die(2);
            // The winner rolls 4 against 2: margin 2, so its factor is 0.1 and the loser's 0.07.
            const bool weWin = attackerWins == weAttack;
            // Ours is drawn first even when they attack. These draws go behind the survival dice,
            // which are rolled before the contest.
            dice.queue.push_back(DrawFor(ourTotal + 2, weWin ? 4 : 2, 1));
            dice.queue.push_back(DrawFor(theirTotal, weWin ? 2 : 4, 1));
            B().FightForObjective();
            // The table factor counts half. With 0.3 on both sides the winner hits at 0.1 + 0.15 =
            // 0.25 and the loser at 0.07 + 0.15 = 0.22; with -0.4 the winner drops to 0.1 - 0.2 =
            // -0.1 and causes no losses.
            const double attackerFactor = (attackerWins ? 2 * 0.04 + 0.02 : 0.07) + row.attackerFactor * 0.5;
            const double defenderFactor = (attackerWins ? 0.07 : 2 * 0.04 + 0.02) + row.defenderFactor * 0.5;
            const std::string what = std::to_string(row.attacker) + " against " + std::to_string(row.defender) +
                                     (weAttack ? ", we attack" : ", they attack") + (attackerWins ? ", attacker wins" : ", defender wins");
            EXPECT_EQ(B().result, weWin ? kBattleWon : kBattleLost) << what;
            EXPECT_EQ(B().objectiveGain, attackerWins ? row.attackerWinsGain : row.defenderWinsGain) << what;
            EXPECT_EQ(Losses(t), Hits(kOurStrength, weAttack ? attackerFactor : defenderFactor)) << what;
            EXPECT_EQ(Losses(o), Hits(kTheirStrength, weAttack ? defenderFactor : attackerFactor)) << what;
            EXPECT_FALSE(ScriptVars[kVarDefenderEscaped].IsTrue()) << what;
        }
    }
}

// A defender who fights only to survive may get away behind its walls (a roll of 1d20 at or
// below its escape rating): the attacker then takes its full table factor.
TEST_F(BattleTableTest, SurvivorsEscapeBehindTheirWalls) {
    other->fortifications = 1u << 1;  // a hillfort: escape rating 9
    // The rating itself still counts as an escape, so 9 and 10 are the two sides of the limit.
    for (int roll : {9, 10}) {
        Field(true, kPlunder, kSurvival, kCharge, kCharge);
        // The first pass sets this to true, so it is reset before the second pass checks that
        // nobody escaped.
        ScriptVarSetBool(kVarDefenderEscaped, false);
        const bool escapes = roll <= 9;
        dice.Die(roll);
        // After an escape this die is not rolled; queued anyway, it would be taken for our contest
        // roll and shift the rest.
        if (!escapes) dice.Die(2);  // no extra point for us
        const int ourTotal = B().ours.leaderRating + B().ours.bonus, theirTotal = B().theirs.leaderRating + B().theirs.bonus;
        dice.queue.push_back(DrawFor(ourTotal + 2, 6, 1));  // 6 against 2: margin 4
        dice.queue.push_back(DrawFor(theirTotal, 2, 1));
        B().FightForObjective();
        // The margin of 4 gives 0.18. An escape takes off the full 0.15 and leaves 0.03, otherwise
        // half of it comes off and 0.105 remains: the attacker still wins but catches far fewer.
        double ourFactor = 4 * 0.04 + 0.02;
        ourFactor += escapes ? -0.15 : -0.15 * 0.5;
        EXPECT_EQ(ScriptVars[kVarDefenderEscaped].IsTrue(), escapes) << roll;
        EXPECT_EQ(B().result, kBattleWon) << roll;
        EXPECT_EQ(B().objectiveGain, 2) << roll;
        EXPECT_EQ(Losses(B().theirs), Hits(kOurStrength, ourFactor)) << roll;
        EXPECT_EQ(Losses(B().ours), 0) << roll;  // the loser's factor is below zero
    }
}

// The same seed and the same setup must give the same battle, so nothing may leak from one fight
// into the next once the leaders are in place.
TEST_F(BattleTest, SeededBattlesRepeat) {
    auto run = [&] {
        // Seeding inside the lambda restarts the dice before Init, whose own rolls belong to the
        // repeated sequence.
        dice.Seed(4242);
        B().ours.Init(1, true, 40, 8, 20, 2, -1, kDriveOff, kSkirmish, 0, 0);
        B().theirs.Init(2, false, 45, 7, 20, 2, -1, kPlunder, kCharge, 0, 0);
        const int r = B().Fight();
        return std::vector<int>{r, B().ours.footmenKilled, B().ours.weaponthanesWounded, B().theirs.footmenWounded,
                                B().objectiveGain, ScriptVarGetInt(kVarClashOutcome)};
    };
    run();  // the first battle may appoint the war leaders
    // The warm-up result is thrown away; the comparison is between the second and third battle,
    // which start from the same leaders.
    const std::vector<int> first = run();
    EXPECT_EQ(run(), first);
}

}  // namespace
}  // namespace clan_test
