// Raids on the fixture world: the defence and the player's raids end to end, and the rules
// around them (losses, records, captives, pictures, treasures, other clans' decisions).
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "game/clan/combat/raid_rules.h"
#include "game/clan/flow/scene_flow_link.h"
#include "game/clan/magic/achievement_progress.h"
#include "game/clan/newgame/new_game.h"
#include "game/scene/interp/script_loaders.h"
#include "game/scene/omen/year_omen.h"
#include "game/scene/pending/pending_queue.h"
#include "game/scene/scene/current_scene.h"
#include "game/scene/scene/scene_choices.h"
#include "game/scene/value/clan_link.h"
#include "tests/game/clan/clan_fixture.h"
#include "tests/game/clan/map_fixture.h"
#include "tools/sceneasm/sceneasm.h"

using namespace wymr;

namespace clan_test {
namespace {

// A four-clan world for raids, with the player as clan 1 and clan 2 as the usual opponent. Battles
// read and write several globals besides the clans: the script variables, battleParameter,
// TheRaidForces() and the pending queue. SetUp therefore starts them from known values.
class RaidTest : public ClanTest {
protected:
    void SetUp() override {
        ClanTest::SetUp();
        ClearPendingQueue();
        ClearAchievementProgress();
        YearOmen = kOmenNone;
        battleParameter = 0;
        TheRaidForces() = RaidForces();
        MakeWorld(4);
        // The queue is cleared a second time to drop whatever building the world has queued; some
        // tests below count on an empty queue.
        ClearPendingQueue();
        player = ThePlayerClan();
        other = ClanByIndex(2);
        // Blessings and their countdowns are set to zero for every clan, so that none of them can
        // shift the numbers a test expects. A test that wants a blessing has to set it itself.
        for (CClan* c : Clans()) {
            for (auto& d : c->templeBlessing)
                for (uint8_t& b : d) b = 0;
            for (auto& d : c->blessingCountdown)
                for (uint8_t& b : d) b = 0;
        }
        ScriptVarSetBool(kVarNoBattleEvent, true);  // no battle events unless a test wants them
        ScriptGameDate = 1335 * 11 + 4;  // third year, season 3
    }
    void TearDown() override {
        ClearPendingQueue();
        ClearTestMap();
        ClanTest::TearDown();
    }
    void TargetClan(int c) {
        // The clan reference arrives in ScriptAccumulator, so it has to be copied into the
        // opponent variable straight away, before another load replaces it.
        ScriptLoadClan(static_cast<int16_t>(c));
        ScriptVars[kVarOpponent] = ScriptAccumulator;
    }
    CPlayerClan* player = nullptr;
    CClan* other = nullptr;
};

TEST_F(RaidTest, BattleLossesComeFromTheFirstGroupWithPeople) {
    // Deaths are taken before wounds, and both move on to the next group once one is empty. In the
    // second case three die and one is wounded: two farmers and one hunter die, then another
    // hunter is wounded, which leaves 0 farmers and 3 healthy hunters.
    struct Case {
        int16_t farmers, hunters, crafters;
        int16_t fk, fw;
        int16_t farmersAfter, huntersAfter, craftersAfter, woundedFarmers, woundedHunters;
    } cases[] = {
        {10, 5, 5, 3, 2, 5, 5, 5, 2, 0},
        {2, 5, 5, 3, 1, 0, 3, 5, 0, 1},  // the farmers die first, then hunters
        {0, 0, 4, 2, 1, 0, 0, 1, 0, 0},
    };
    for (const Case& c : cases) {
        other->farmers = {c.farmers, 0, 0, 0};
        other->hunters = {c.hunters, 0, 0, 0};
        other->crafters = {c.crafters, 0, 0, 0};
        other->weaponthanes = {10, 0, 0, 0};
        // The counts are passed with the wounded before the killed, first for footmen and then for
        // weaponthanes. Ten weaponthanes less 2 wounded and 3 killed leave the 5 healthy ones
        // checked below.
        other->BattleLosses1(kBattleRaidOnClan, c.fw, c.fk, 2, 3, player, false);
        EXPECT_EQ(other->farmers.healthy, c.farmersAfter);
        EXPECT_EQ(other->hunters.healthy, c.huntersAfter);
        EXPECT_EQ(other->crafters.healthy, c.craftersAfter);
        EXPECT_EQ(other->farmers.wounded, c.woundedFarmers);
        EXPECT_EQ(other->hunters.wounded, c.woundedHunters);
        EXPECT_EQ(other->weaponthanes.healthy, 5);
        EXPECT_EQ(other->weaponthanes.wounded, 2);
    }
    // With nobody else, the footmen come from the noble extras, which may go below 0 while a
    // healthy noble person lives.
    other->farmers = other->hunters = other->crafters = {0, 0, 0, 0};
    other->nobles = {0, 0, 0, 0};
    other->persons.clear();
    other->BattleLosses1(kBattleRaidOnClan, 0, 2, 0, 0, player, false);
    EXPECT_EQ(other->nobles.healthy, 0);  // no noble lives: the deaths are lost
    other->persons.push_back(MakePerson(2, "Arvel", 'm', 0, {1, 1, 1, 1, 1, 1, 1}));
    other->BattleLosses1(kBattleRaidOnClan, 0, 2, 0, 0, player, false);
    EXPECT_EQ(other->nobles.healthy, -1);  // 1 + 0 > 0, then 1 - 1 is not
    other->persons.push_back(MakePerson(2, "Brisa", 'f', 0, {1, 1, 1, 1, 1, 1, 1}));
    // Two noble persons and -1 extras still make 1, so one noble can be wounded: the healthy
    // extras drop to -2 and the wounded rise to 1.
    other->BattleLosses1(kBattleRaidOnClan, 1, 0, 0, 0, player, false);
    EXPECT_EQ(other->nobles.healthy, -2);
    EXPECT_EQ(other->nobles.wounded, 1);
    other->weaponthanes = {5, 0, 0, 0};
    // Negative counts change nothing; the player's tally counts the dead.
    other->BattleLosses1(kBattleRaidOnClan, -1, 5, 0, 0, player, false);
    EXPECT_EQ(other->weaponthanes.healthy, 5);
    const int16_t before = player->battlesThisYear;
    // Despite its name, battlesThisYear adds up the dead: 2 footmen and 1 weaponthane raise it by
    // 3.
    player->BattleLosses1(kBattleRaid, 0, 2, 0, 1, other, true);
    EXPECT_EQ(player->battlesThisYear, before + 3);
}

TEST_F(RaidTest, MilitaryTests) {
    other->farmers = {100, 0, 0, 0};
    // The fourth count matters, because some tests use the healthy and some the whole group. Seven
    // healthy make the 105 farmers below (15 each), while all eight make the 288 (36 each).
    other->weaponthanes = {7, 0, 0, 1};
    other->thralls = {8, 0, 0, 3};
    other->horses = 21;
    EXPECT_TRUE(other->FewFarmersPerWeaponthane());   // 100 < 105
    EXPECT_TRUE(other->FarmersBelowWeaponthanes18());
    EXPECT_FALSE(other->FarmersOutnumberWeaponthanes());  // 100 <= 288
    // All eleven thralls have to be counted here: ten times 11 is 110, more than the 100 farmers,
    // whereas the eight healthy ones would give 80.
    EXPECT_TRUE(other->FarmersBelowThralls10());
    EXPECT_TRUE(other->HasManyThralls());
    EXPECT_EQ(other->HalfWeaponthanes(), 4);
    EXPECT_EQ(other->HalfWeaponthanesDown(), 3);
    // A healthy weaponthane weighs as much as five footmen: 7 x 5 = 35. The same weight appears in
    // the player's raid check further down.
    EXPECT_EQ(other->MilitaryStrength(), other->AvailableFootmen(kBattleRaidOnClan) + 35);
    EXPECT_EQ(other->IsLargeClan(), other->PeopleCount() > 1200);
    // Spare horses: above 20 and above all weaponthanes and half the nobles (persons and extras).
    other->persons.clear();
    other->nobles = {6, 0, 0, 0};
    // Eight weaponthanes and half of six nobles need just 11 horses, so in these two rows the
    // floor of 20 decides. The case after it has the need itself above the floor.
    for (const auto& [horses, spare] : {std::pair{21, true}, std::pair{20, false}}) {
        other->horses = static_cast<int16_t>(horses);
        EXPECT_EQ(other->HasSpareHorses(), spare) << horses;
    }
    other->weaponthanes = {14, 2, 2, 2};
    other->persons.push_back(MakePerson(2, "Arvel", 'm', 0, {1, 1, 1, 1, 1, 1, 1}));
    other->persons.push_back(MakePerson(2, "Brisa", 'f', 0, {1, 1, 1, 1, 1, 1, 1}));
    other->horses = 24;
    EXPECT_FALSE(other->HasSpareHorses());  // 20 + (6 + 2) / 2 = 24
    other->horses = 25;
    EXPECT_TRUE(other->HasSpareHorses());
    // Weaponthanes are needed below 8 healthy, or below one for every 60 people.
    for (int16_t& c : other->children) c = 0;
    other->farmers = {300, 0, 0, 0};
    other->hunters = other->crafters = other->thralls = other->nobles = {0, 0, 0, 0};
    other->weaponthanes = {7, 0, 0, 0};
    // With at most 420 people, seven weaponthanes satisfy the rule of one for every 60, so the
    // result below rests on the minimum of eight alone.
    ASSERT_LE(other->PeopleCount(), 7 * 60);
    EXPECT_TRUE(other->NeedsWeaponthanes());
    other->weaponthanes = {8, 0, 0, 0};
    EXPECT_FALSE(other->NeedsWeaponthanes());
    other->farmers = {600, 0, 0, 0};  // 608 people and more: 8 x 60 is too few
    EXPECT_TRUE(other->NeedsWeaponthanes());
    other->weaponthanes = {11, 0, 0, 0};
    EXPECT_FALSE(other->NeedsWeaponthanes()) << other->PeopleCount();
    // Without a war leader both ratings are 1.
    player->persons.clear();
    EXPECT_EQ(player->LeaderRating(), 1);
    EXPECT_EQ(player->LeaderRating2(), 1);
}

TEST_F(RaidTest, RaidRecordsReportStreaks) {
    // Results are seen from the player's side: 1 is a victory, 0 undecided, -1 a defeat. The
    // undecided raid enters the list but gives achievement 22 no progress; six victories then fill
    // it and bring achievement 23 to 60.
    player->RecordRaidMade(2, kMissionRaid, 0);
    EXPECT_EQ(player->raidsMade.size(), 1u);
    EXPECT_EQ(AchievementProgress(22), 0);
    for (int i = 1; i <= 6; ++i) player->RecordRaidMade(2, kMissionRaid, 1);
    EXPECT_EQ(AchievementProgress(22), 100);
    EXPECT_EQ(AchievementProgress(23), 60);
    player->RecordRaidMade(3, kMissionCattleRaid, 1);  // a cattle raid does not break the raid run
    EXPECT_EQ(AchievementProgress(20), 20);
    EXPECT_EQ(player->lastRaidMade.clan, 3);
    player->RecordRaidSuffered(2, kMissionRaid, -1);
    EXPECT_EQ(player->lastRaidSuffered.result, -1);
    player->Relation(2).grievance = 1;
    // Lowering a grievance of 1 by 3 stops at 0 and does not turn it into a negative one.
    player->LowerGrievance(2, 3);
    EXPECT_EQ(player->Grievance(2), 0);
}

TEST_F(RaidTest, KeepingCaptivesWithoutTheCustom) {
    // A clan without the custom can still keep captives, at a price: one point of magic, scene 16,
    // and the other clan marked as enslaved.
    player->keepsThralls = false;
    player->magic = 10;
    const int16_t thralls = player->thralls.healthy;
    TargetClan(2);
    ScriptVars[kVarCaptivesClan] = ScriptVars[kVarOpponent];
    ScriptVarSetInt(kVarCaptivesTaken, 1);
    player->DecideCaptives(4);
    EXPECT_EQ(player->thralls.healthy, thralls + 1);
    EXPECT_EQ(player->magic, 9);
    EXPECT_TRUE(IsScenePending(16));
    EXPECT_TRUE(other->enslaved);
    // Ransom: five goods a head.
    ScriptVarSetInt(kVarCaptivesTaken, 4);
    player->goods = 100;
    other->goods = 100;
    // Four captives at five goods each move 20 goods from one clan to the other, and the sum is
    // left in the offered goods for the scene text to use.
    player->DecideCaptives(3);
    EXPECT_EQ(player->goods, 120);
    EXPECT_EQ(other->goods, 80);
    EXPECT_EQ(ScriptVarGetInt(kVarOfferedGoods), 20);
}

// Captives kept as thralls stir the thralls' mood unless the clan's best speaker by Custom and
// Bargaining wins against a tenth of them, plus 2, by the dice.
TEST_F(RaidTest, KeptCaptivesFaceTheBestSpeaker) {
    player->keepsThralls = true;
    player->persons.clear();
    player->persons.push_back(MakePerson(1, "Weak", 'm', 0, {1, 1, 1, 1, 1, 1, 1}));
    player->persons.push_back(MakePerson(1, "Speaker", 'f', 0, {1, 5, 1, 5, 1, 1, 1}));
    TargetClan(2);
    ScriptVars[kVarCaptivesClan] = ScriptVars[kVarOpponent];
    ScriptVarSetInt(kVarCaptivesTaken, 10);  // against 10 / 5 + 2 = 4
    // Against a roll of 4 the speaker's 6 wins and the thralls' mood stays at 0; a 1 loses and the
    // mood falls by 3. The mood and farmers' rolls are queued first because they are drawn before
    // the contest.
    for (auto [x, drop] : {std::pair{6, 0}, std::pair{1, 3}}) {
        ScriptVarSetInt(kVarThrallMorale, 0);
        dice.queue.clear();
        dice.Die(1), dice.Die(100);  // the farmers' mood, no magic
        dice.Die(x), dice.Die(4);    // the speaker's die of 5 + 2 against the die of 4
        player->DecideCaptives(4);
        EXPECT_EQ(ScriptVarGetInt(kVarThrallMorale), -drop) << x;
    }
}

TEST_F(RaidTest, BackgroundsAndPictures) {
    struct Case {
        int men;
        int16_t sword;
        const char* picture;
    } cases[] = {{14, 0, "scene042s"}, {15, 0, "scene042m"}, {15, 1, "scene043m"}, {40, 0, "scene042l"},
                 {40, 1, "scene043L"}};
    for (const Case& c : cases) {
        // The size of the picture goes by footmen and weaponthanes together, so five weaponthanes
        // are taken off the footmen to reach the total. The steps lie at 15 and 40 men.
        ScriptVarSetInt(kVarFootmen, c.men - 5);
        ScriptVarSetInt(kVarWeaponthanes, 5);
        player->swordTradition = c.sword;
        // The comparison heeds upper and lower case, so the capital L of scene043L is part of the
        // expected name.
        EXPECT_STREQ(player->BattleBackground(5), c.picture) << c.men;
    }
    ScriptVarSetInt(kVarOpponent, -2);
    EXPECT_STREQ(player->BattleBackground(6), "R134fullscreen");

    player->battleType = 5;
    player->SetBattlePictures(34, 1, kKillMany, kDriveOff);
    EXPECT_EQ(player->outcomePicture, 24);
    EXPECT_EQ(player->resultPicture, 18);
    EXPECT_STREQ(player->ResultPictureName(), "outcome18.jpg");
    ScriptVarSetInt(kVarOurWeaponthanesKilled, 30);
    ScriptVarSetInt(kVarOurFootmenKilled, 30);
    player->SetBattlePictures(5, -1, kPlunder, kPlunder);
    EXPECT_EQ(player->outcomePicture, 35);  // more than 48 dead
    EXPECT_EQ(player->resultPicture, 46);
    player->SetUndecidedPictures(37);
    EXPECT_EQ(player->outcomePicture, 34);
    EXPECT_EQ(player->resultPicture, 47);
    EXPECT_STREQ(player->EliteName(34), "Elite Horsemen");
    EXPECT_STREQ(player->CommonName(5), "");
}

TEST_F(RaidTest, BattleTreasures) {
    // Treasures 1 to 133 are taken away first, since places in the list of battle treasures depend
    // on everything the clan owns. Losing a treasure it does not have is harmless here.
    for (int k = 1; k <= 133; ++k) player->LoseTreasure(static_cast<int16_t>(k));
    ScriptVarSetInt(kVarBattleTreasureText, 7);
    ScriptVarSetInt(kVarBattleTreasureSurvivedText, 7);
    CBattle& b = player->battle;
    // Number 0 means that no treasure is used. The two texts were set to 7 beforehand to show that
    // the call clears what an earlier battle left in them.
    player->UseTreasureInBattle(0, b.ours, b.theirs);
    EXPECT_EQ(ScriptVarGetInt(kVarBattleTreasureText), 0);
    EXPECT_EQ(ScriptVarGetInt(kVarBattleTreasureSurvivedText), 0);
    // The treasures are gained out of order, yet NthTreasureId counts battle treasures from 1 by
    // rising id: 10, then 39. Treasure 15 is skipped, and a place past the end gives 0.
    player->GainTreasure(39);
    player->GainTreasure(10);
    player->GainTreasure(15);  // not a battle treasure
    EXPECT_EQ(player->BattleTreasureCount(), 2);
    EXPECT_EQ(player->NthTreasureId(1), 10);
    EXPECT_EQ(player->NthTreasureId(2), 39);
    EXPECT_EQ(player->NthTreasureId(3), 0);
    b.ours.Init(1, true, 20, 5, 0, 0, 0, kDriveOff, kCharge, 0, 0);
    b.theirs.Init(2, false, 30, 9, 0, 0, 0, kPlunder, kCharge, 0, 0);
    // Place 2 is treasure 39, which takes a third of the enemy: 30 footmen fall to 20 and 9
    // weaponthanes to 6.
    player->UseTreasureInBattle(2, b.ours, b.theirs);
    EXPECT_EQ(b.theirs.footmen, 20);
    EXPECT_EQ(b.theirs.weaponthanes, 6);
    EXPECT_FALSE(player->treasures.TreasureOwned(39));  // always used up
    // The stories are the sample world's, naming the treasure.
    const std::string name = WorldTreasureName(39);
    EXPECT_EQ(std::string(ScriptVars[kVarBattleTreasureText].Text()), "The " + name + " thinned their ranks before the first blow. ");
    EXPECT_EQ(std::string(ScriptVars[kVarBattleTreasureSurvivedText].Text()), "The " + name + " was used up in the battle.");
}

// Each battle treasure's effect by enemy and tactic, and when its use spends it (the first
// die is the one of 6 that some of them share; 20 spends itself only where it worked).
TEST_F(RaidTest, BattleTreasureEffects) {
    // The expected values describe the state after the use, against a start of 30 footmen, 9
    // weaponthanes, no bonus and no magic. For instance, 20 halves clan 34's footmen to 15, does
    // nothing to clans 29, 37 and 41, and takes all weaponthanes from an ordinary clan.
    struct Row {
        const char* what;
        int16_t treasure, enemy;
        int32_t tactic;
        std::vector<int> dice;
        int16_t bonus, magic, theirFootmen, theirWeaponthanes;
        bool kept;
    } rows[] = {
        {"8 scatters clan 41", 8, 41, kCharge, {2, 1}, 0, 0, 0, 9, false},
        {"8 scatters clan 41 and stays", 8, 41, kCharge, {2, 2}, 0, 0, 0, 9, true},
        {"8 against another clan", 8, 5, kCharge, {1}, 0, 0, 30, 9, true},
        {"10 with a charge", 10, 5, kCharge, {2, 2}, 5, 0, 30, 9, true},
        {"10 evading, spent", 10, 5, kEvade, {2, 1}, -1, 0, 30, 9, false},
        {"10 maneuvering", 10, 5, kManeuver, {2, 2}, -1, 0, 30, 9, true},
        {"10 skirmishing", 10, 5, kSkirmish, {2, 2}, 0, 0, 30, 9, true},
        {"20 against clan 34", 20, 34, kCharge, {1}, 0, 0, 15, 9, false},
        {"20 against clan 37", 20, 37, kCharge, {1}, 0, 0, 30, 9, true},
        {"20 against clan 41", 20, 41, kCharge, {1}, 0, 0, 30, 9, true},
        {"20 against clan 29", 20, 29, kCharge, {1}, 0, 0, 30, 9, true},
        {"20 against another clan", 20, 5, kCharge, {1}, 0, 0, 30, 0, false},
        {"20 against another clan, kept", 20, 5, kCharge, {2}, 0, 0, 30, 0, true},
        {"21 maneuvering", 21, 5, kManeuver, {2, 2}, 5, 0, 30, 9, true},
        {"21 charging, spent", 21, 5, kCharge, {2, 1}, 1, 0, 30, 9, false},
        {"31 skirmishing", 31, 5, kSkirmish, {2}, 5, 0, 30, 9, true},
        {"31 charging, spent", 31, 5, kCharge, {1}, 1, 0, 30, 9, false},
        {"79 charging", 79, 5, kCharge, {2}, -1, 0, 30, 9, false},
        {"105", 105, 5, kCharge, {2}, 0, 3, 30, 9, true},
        {"105, spent", 105, 5, kCharge, {1}, 0, 3, 30, 9, false},
        {"50 does nothing here", 50, 5, kCharge, {1}, 0, 0, 30, 9, true},
    };
    CBattle& b = player->battle;
    for (const Row& r : rows) {
        for (int k = 1; k <= 133; ++k) player->LoseTreasure(static_cast<int16_t>(k));
        // As the clan owns a single treasure, place 1 is sure to be the one of the row, provided
        // it is a battle treasure at all; 50 is the row where it is not.
        player->GainTreasure(r.treasure);
        b.ours.Init(1, true, 20, 5, 0, 0, 0, kDriveOff, r.tactic, 0, 0);
        b.theirs.Init(r.enemy, false, 30, 9, 0, 0, 0, kPlunder, kCharge, 0, 0);
        b.forcedWin = 0;
        dice.queue.clear();
        for (int v : r.dice) dice.Die(v);
        player->UseTreasureInBattle(1, b.ours, b.theirs);
        EXPECT_EQ(b.ours.bonus, r.bonus) << r.what;
        EXPECT_EQ(b.ours.magic, r.magic) << r.what;
        EXPECT_EQ(b.theirs.footmen, r.theirFootmen) << r.what;
        EXPECT_EQ(b.theirs.weaponthanes, r.theirWeaponthanes) << r.what;
        EXPECT_EQ(player->treasures.TreasureOwned(r.treasure), r.kept) << r.what;
        // The second text normally appears when the treasure was spent. Treasure 21 is the
        // exception, as it sets the text even when it is kept.
        EXPECT_EQ(ScriptVars[kVarBattleTreasureSurvivedText].IsTrue(), !r.kept || r.treasure == 21) << r.what;
    }
    // 55 sends them evading for their lives; 79 while we evade wins the day.
    for (int k = 1; k <= 133; ++k) player->LoseTreasure(static_cast<int16_t>(k));
    player->GainTreasure(55);
    b.theirs.Init(5, false, 30, 9, 0, 0, 0, kPlunder, kCharge, 0, 0);
    dice.queue.clear();
    dice.Die(2), dice.Die(2);
    player->UseTreasureInBattle(1, b.ours, b.theirs);
    EXPECT_EQ(b.theirs.tactic, kEvade);
    EXPECT_EQ(b.theirs.objective, kSurvival);
    EXPECT_TRUE(player->treasures.TreasureOwned(55));
    // Treasure 55 was kept by the roll, so it has to go before 79 is gained; otherwise it would
    // still hold place 1.
    player->LoseTreasure(55);
    player->GainTreasure(79);
    // Evading is what makes the difference for 79: it forces the win and leaves the bonus at 0,
    // whereas with a charge, in the table above, it gives a bonus of -1.
    b.ours.Init(1, true, 20, 5, 0, 0, 0, kDriveOff, kEvade, 0, 0);
    b.forcedWin = 0;
    player->UseTreasureInBattle(1, b.ours, b.theirs);
    EXPECT_EQ(b.forcedWin, 1);
    EXPECT_EQ(b.ours.bonus, 0);
    EXPECT_FALSE(player->treasures.TreasureOwned(79));
}

TEST_F(RaidTest, AForcedLossIsCarriedOut) {
    CBattle& b = player->battle;
    // Our side is vastly stronger, 340 men against 6, and several seeds are tried, so the defeat
    // cannot be put down to the dice. In forcedWin, -1 forces a loss, 1 a win, and 0 leaves the
    // fight open.
    for (int seed : {1, 2, 3, 4}) {
        dice.Seed(seed);
        b.ours.Init(1, false, 300, 40, 0, 0, 0, kPlunder, kCharge, 0, 0);
        b.theirs.Init(2, true, 5, 1, 0, 0, 0, kDriveOff, kCharge, 0, 0);
        b.forcedWin = -1;
        b.Clash();
        EXPECT_EQ(b.result, kBattleLost) << seed;  // charge against charge: the lost record
        EXPECT_EQ(ScriptVarGetInt(kVarClashOutcome), 27);
    }
}

TEST_F(RaidTest, BattleEvents) {
    CBattle& b = player->battle;
    // SetUp switches battle events off, so this test has to allow them again.
    ScriptVarSetBool(kVarNoBattleEvent, false);
    player->persons.push_back(MakePerson(1, "Vasha", 'f', 0, {1, 1, 5, 1, 1, 1, 1}));
    b.raidKind = kMissionCattleRaid;
    b.ours.Init(1, true, 20, 30, 0, 0, 0, kDriveOff, kCharge, 0, 0);
    b.theirs.Init(2, false, 20, 30, 0, 0, 0, kPlunder, kCharge, 0, 0);
    // Whether an event comes is partly chance, so a single refusal would prove little; twenty
    // tries make a wrong pick likely to show.
    for (int i = 0; i < 20; ++i) EXPECT_FALSE(b.PickBattleEvent());  // a cattle raid
    b.forcedEvent = 39;
    b.raidKind = kMissionRaid;
    // The forced event is taken instead of a drawn one and then cleared, so it applies once. An
    // event also needs a person, and eventPerson must be a number that Person() can find.
    EXPECT_TRUE(b.PickBattleEvent());
    EXPECT_EQ(b.event, 39);
    EXPECT_EQ(b.forcedEvent, 0);
    EXPECT_NE(player->Person(b.eventPerson), nullptr);
    // A travelling party is never interrupted.
    b.theirs.Init(-5, false, 20, 30, 0, 0, 0, kPlunder, kCharge, 0, 0);
    for (int i = 0; i < 20; ++i) EXPECT_FALSE(b.PickBattleEvent());
}

TEST_F(RaidTest, TribeRaidThatWinsTakesAllThralls) {
    // A tribe is no clan: the opponent is -1 and a variable of its own names the tribe. That is
    // also why theirs.clan is null after the fight.
    ScriptVarSetInt(kVarOpponent, -1);
    ScriptLoadTribe(1);
    ScriptVars[kVarAttackingTribe] = ScriptAccumulator;
    player->thralls = {12, 0, 0, 0};
    player->weaponthanes = {1, 0, 0, 0};
    // The briefing does more than write text: it works out the raiders' numbers and stores them in
    // TheRaidForces(). FightDefence is given no enemy numbers, so the briefing comes first.
    const std::string text = player->BattleBriefing(kBattleRaidOnClan);
    EXPECT_EQ(text.rfind("We're being raided by the ", 0), 0u) << text;
    EXPECT_NE(text.find(" footmen."), std::string::npos) << text;
    EXPECT_GE(TheRaidForces().theirFootmen, 410);
    EXPECT_EQ(TheRaidForces().theirMagic, 5);
    // A handful of fyrd against hundreds: the tribe's strength is more than six times ours.
    ScriptVarSetInt(kVarFootmen, 5);
    ScriptVarSetInt(kVarWeaponthanes, 1);
    ScriptVarSetInt(kVarFollowers, 0);
    player->FightDefence(0, 0, kDriveOff, kCharge, 0);
    const CBattle& b = player->battle;
    EXPECT_EQ(b.result, kBattleLost);
    EXPECT_TRUE(b.finished);
    EXPECT_EQ(b.theirs.clan, nullptr);
    EXPECT_EQ(player->thralls.healthy, 0);
    EXPECT_EQ(ScriptVarGetInt(kVarThrallsLost), 12);
    EXPECT_TRUE(IsScenePending(2));
    ASSERT_FALSE(player->raidsSuffered.empty());
    EXPECT_EQ(player->raidsSuffered.back().result, -1);
    EXPECT_LT(player->raidStreak, 0);
    // Applying the results again changes nothing.
    const size_t records = player->raidsSuffered.size();
    // The finished flag guards the results, so a second call makes no second record. Tests that
    // apply results to a hand-made battle clear the flag first for the same reason.
    EXPECT_FALSE(player->DefenceResults());
    EXPECT_EQ(player->raidsSuffered.size(), records);
}

TEST_F(RaidTest, UndecidedDefenceChangesNoBalance) {
    TargetClan(2);
    player->Relation(2).raidStreak = 3;
    CBattle& b = player->battle;
    player->battleType = 6;
    b.ours.Init(1, true, 20, 5, 0, 0, 0, kDriveOff, kEvade, 0, 0);
    b.theirs.Init(2, false, 20, 5, 0, 0, 0, kPlunder, kEvade, 0, 0);
    // The battle is put together by hand without a clash, so the test sets what a fight would
    // leave: not yet finished, and undecided.
    b.finished = false;
    b.result = kBattleUndecided;
    b.forcedWin = 1;  // forced for this battle only
    const int16_t cows = player->cows;
    // The return value is false for an undecided battle too, even though the results were applied:
    // scene 3 is queued in place of scene 2, the streak of 3 goes back to 0, and both clans record
    // the raid.
    EXPECT_FALSE(player->DefenceResults());
    EXPECT_EQ(b.forcedWin, 0);
    EXPECT_TRUE(IsScenePending(3));
    EXPECT_FALSE(IsScenePending(2));
    EXPECT_EQ(player->Relation(2).raidStreak, 0);
    EXPECT_EQ(player->cows, cows);
    EXPECT_EQ(player->raidsSuffered.back().result, 0);
    EXPECT_EQ(other->lastRaidMade.clan, 1);
}

TEST_F(RaidTest, RaidCheckRefusals) {
    TargetClan(2);
    player->Relation(2).nearby = true;
    player->weaponthanes = {10, 0, 0, 0};
    // For screen kind 5 a weaponthane counts as five footmen: 40 and 2 make 50, which is enough,
    // while 40 and 1 make 45. For kind 12 heads are counted, and 3 and 1 are fewer than five men.
    struct Case {
        int footmen, weaponthanes, followers, screenKind;
        int32_t scene;  // 0: the raid may go
    } cases[] = {
        {40, 2, 0, 5, 0},   {40, 1, 0, 5, 10},  // 45 is too small for a raid
        {40, 0, 0, 5, 10},                      // no weaponthanes sent though the clan has some
        {10, 1, 0, 12, 0},  {3, 1, 0, 12, 10},  // fewer than five men
        {40, 2, 41, 5, 10},                     // more followers than footmen
    };
    ScriptGameDate = 1335 * 11 + 2;  // second season: no harvest or sowing refusals
    for (const Case& c : cases) {
        // Every refusal brings scene 10, so one left over from an earlier row would hide a refusal
        // that queued nothing.
        ClearPendingQueue();
        ScriptVarSetInt(kVarFootmen, c.footmen);
        ScriptVarSetInt(kVarWeaponthanes, c.weaponthanes);
        ScriptVarSetInt(kVarFollowers, c.followers);
        EXPECT_EQ(player->RaidCheck(c.screenKind), c.scene == 0) << c.footmen << "/" << c.weaponthanes;
        if (c.scene) {
            EXPECT_TRUE(IsScenePending(c.scene));
        }
    }
}

TEST_F(RaidTest, PlayerRaidPlundersAWeakTarget) {
    ScriptGameDate = 1335 * 11 + 2;
    TargetClan(2);
    other->weaponthanes = {2, 0, 0, 0};
    other->farmers = {20, 0, 0, 0};
    other->hunters = {0, 0, 0, 0};
    other->crafters = {0, 0, 0, 0};
    other->cows = 300;
    other->goods = 300;
    player->food = 30000;  // plunder is goods, not food
    player->weaponthanes = {60, 0, 0, 0};
    ScriptVarSetInt(kVarFootmen, 300);
    ScriptVarSetInt(kVarWeaponthanes, 50);
    ScriptVarSetInt(kVarFollowers, 0);
    const std::string text = player->BattleBriefing(kBattleRaid);
    EXPECT_NE(text.find(" footmen are facing "), std::string::npos) << text;
    // The stocks are noted after the briefing and just before the raid, so the differences checked
    // below are the loot of RunRaid alone.
    const int16_t cows = player->cows, goods = player->goods;
    ScriptVarSetInt(kVarForcedBattleResult, 2);  // a scene forces the next two clashes
    player->RunRaid(0, 0, kPlunder, kCharge, 0);
    // The raid was settled in one clash, so one of the two forced results is still waiting. The
    // battle's own forcedWin is back at 0 and cannot carry over.
    EXPECT_EQ(ScriptVarGetInt(kVarForcedBattleResult), 1);
    const CBattle& b = player->battle;
    EXPECT_EQ(b.result, kBattleWon);
    EXPECT_TRUE(b.finished);
    EXPECT_EQ(b.forcedWin, 0);
    EXPECT_EQ(player->battleType, 5);
    // The offered cows and goods hold the loot after the raid, so the checks can follow whatever
    // amount was taken instead of fixing it.
    EXPECT_EQ(player->cows, cows + ScriptVarGetInt(kVarOfferedCows));
    EXPECT_EQ(player->goods, goods + ScriptVarGetInt(kVarOfferedGoods));
    EXPECT_GT(ScriptVarGetInt(kVarOfferedCows) + ScriptVarGetInt(kVarOfferedGoods), 0);
    // Their sacrifices before the fight cost a cow each.
    EXPECT_GE(other->cows, 298 - ScriptVarGetInt(kVarOfferedCows));
    // The range allows for up to two sacrificed cows: their herd of 300 less the loot ends between
    // 298 and 300 less the loot.
    EXPECT_LE(other->cows, 300 - ScriptVarGetInt(kVarOfferedCows));
    ASSERT_FALSE(player->raidsMade.empty());
    EXPECT_EQ(player->raidsMade.back().clan, 2);
    EXPECT_EQ(player->raidsMade.back().result, 1);
    EXPECT_EQ(other->lastRaidSuffered.clan, 1);
    EXPECT_TRUE(IsScenePending(2));
    EXPECT_EQ(player->Relation(2).attitude, -10);
    EXPECT_TRUE(player->CanUseBattleMagic());      // a raid was made lately
}

TEST_F(RaidTest, OtherClansDecideOnRaids) {
    CClan* c = ClanByIndex(3);
    c->weaponthanes = {20, 0, 0, 0};
    c->farmers = {600, 0, 0, 0};
    CClanRelation& r = player->Relation(3);
    r.grievance = 40;  // a chance beyond the die
    r.nearby = false;
    // The tutorial variable keeps other clans from raiding the player however large the grievance,
    // so the same call is made with it on and then off.
    ScriptVarSetBool(kVarTutorial, true);
    c->ConsiderRaidingPlayer(2);
    EXPECT_TRUE(PendingScenes().empty());
    ScriptVarSetBool(kVarTutorial, false);
    RaidsOnPlayerThisSeason() = 0;
    // A decision to raid does not fight at once. It adds one entry to the pending queue, naming
    // the raider as its target, and raises the season's count of raids on the player.
    c->ConsiderRaidingPlayer(2);
    ASSERT_EQ(PendingScenes().size(), 1u);
    EXPECT_EQ(PendingScenes()[0].kind, -4);  // not nearby: a full raid
    EXPECT_EQ(PendingScenes()[0].Target(), 3);
    EXPECT_EQ(RaidsOnPlayerThisSeason(), 1);
    // Too weak to raid: it recruits instead.
    ClearPendingQueue();
    c->weaponthanes = {4, 0, 0, 0};
    // Four weaponthanes are too few, and the turn goes into gaining a fifth. The queue was cleared
    // first, since the raid decided above would otherwise still be in it.
    c->ConsiderRaidingPlayer(2);
    EXPECT_TRUE(PendingScenes().empty());
    EXPECT_EQ(c->weaponthanes.healthy, 5);
}

TEST_F(RaidTest, SpottingAndDefendingForce) {
    player->weaponthanes = {20, 0, 0, 0};
    battleParameter = 150;  // a large raid is always seen
    // The warner starts at 5 to show that SpotsRaid writes it: 0 means that nobody gave a warning,
    // even though the raid was seen.
    int16_t warner = 5;
    EXPECT_EQ(player->SpotsRaid(30, 2, warner), 100);
    EXPECT_EQ(warner, 0);
    battleParameter = 0;
    int16_t w, f, fo, m;
    player->magic = 9;
    // Half of the 20 weaponthanes stand ready for an ordinary defence. The four numbers come back
    // through the reference arguments.
    player->DefendingForce(kMissionRaid, false, w, f, fo, m);
    EXPECT_EQ(w, 10);
    EXPECT_EQ(m, 2);
    player->DefendingForce(kMissionCattleRaid, true, w, f, fo, m);
    EXPECT_EQ(w, 10);
    EXPECT_LE(m, 2);
    other->magic = 7;
    // RaidersMagic spends what it returns: at least 4 of the 7 points go into the raid, so at most
    // 3 remain with the clan.
    EXPECT_GE(other->RaidersMagic(kBattleRaid), 4);
    EXPECT_LE(other->magic, 3);
}

TEST_F(RaidTest, ATribeRaidIsSpottedOnlyByThePatrols) {
    // No weaponthanes, the third season: the patrols cannot see anyone coming.
    player->weaponthanes = {0, 0, 0, 0};
    player->hunters = {0, 0, 0, 0};
    player->fortifications = 0;
    int16_t warner = 5;
    // A tribe is passed as clan 0. The variable names nobody at this point, and that must not
    // count as a match with clan 0, or every tribe raid would be seen.
    EXPECT_EQ(player->SpotsRaid(30, 0, warner), 0);  // a tribe raider, and variable 661 names nobody
    EXPECT_EQ(warner, 0);
    TargetClan(2);
    ScriptVars[kVarBonus10Clan] = ScriptVars[kVarOpponent];
    EXPECT_EQ(player->SpotsRaid(30, 2, warner), 100);  // the clan of variable 661 is always seen
    EXPECT_EQ(player->SpotsRaid(30, 0, warner), 0);
}

TEST_F(RaidTest, AnAbandonedCattleRaidLeavesTheRaidKind) {
    CBattle& b = player->battle;
    TargetClan(2);
    ScriptVarSetInt(kVarFootmen, 10);
    ScriptVarSetInt(kVarWeaponthanes, 2);
    battleParameter = 150;  // the target sees every raid coming
    b.raidKind = kMissionRaid;
    dice.queue.clear();
    dice.Die(1);
    // The return value says whether the raid goes ahead, not whether it was seen. The target sees
    // it both times: a roll of 1 abandons the raid and queues scene 4, a roll of 2 presses on.
    EXPECT_FALSE(player->CattleRaidSpotted());  // seen and abandoned
    EXPECT_TRUE(IsScenePending(4));
    EXPECT_EQ(b.raidKind, -4);  // the next raid is an ordinary one unless its own check says so
    dice.Die(2);
    EXPECT_TRUE(player->CattleRaidSpotted());
    EXPECT_EQ(b.raidKind, -9);
    battleParameter = 0;
}

TEST_F(RaidTest, AnOpenSixthCraftMakesARaidLikelier) {
    CClan* c = ClanByIndex(3);
    c->weaponthanes = {20, 0, 0, 0};
    c->farmers = {600, 0, 0, 0};
    // Everything below is fixed because it may sway the chance of a raid; the sixth craft is then
    // the one thing that changes between the calls of reach.
    c->clanType = kClanBalanced;
    c->enslaved = false;
    c->lastRaidMade = {};
    player->weaponthanes = {20, 0, 0, 0};
    player->fortifications = 0;
    player->food = 0, player->goods = 600, player->cows = 100;
    CClanRelation& r = player->Relation(3);
    r.grievance = 2, r.attitude = 0, r.alliance = 0, r.feud = 0, r.tradeRoute = false, r.nearby = false;
    // The highest chance roll that still raids.
    auto reach = [&] {
        int highest = 0;
        for (int d = 1; d <= 100; ++d) {
            ClearPendingQueue();
            // A raid decided at one roll is counted and queued, so both are reset to give each of
            // the 100 rolls the same start. The highest roll that still raids then equals the
            // chance.
            RaidsOnPlayerThisSeason() = 0;
            dice.queue.clear();
            dice.Die(d);
            c->ConsiderRaidingPlayer(2);
            if (!PendingScenes().empty()) highest = d;
        }
        ClearPendingQueue();
        return highest;
    };
    c->crafts[5] = -1;
    const int closed = reach();
    ASSERT_GT(closed, 0);
    c->crafts[5] = 0;  // open, without a workshop yet
    // Integer halving turns 21 into 10 and 22 into 11, which is why one more point shows. From an
    // even sum the extra point would be lost in the halving, so changing the relation or stocks
    // above can break this check.
    EXPECT_EQ(reach(), closed + 1);  // 7 + 2 x 7 = 21 against 22, halved for an ordinary clan
    c->crafts[5] = 3;
    EXPECT_EQ(reach(), closed + 1);
}

TEST_F(RaidTest, BattleMagicWaitsForARaid) {
    ScriptGameDate = 1340 * 11 + 2;
    player->clanType = kClanBalanced;
    player->clanFlags[9] = 0;
    player->magic = 10;
    player->raidsMade.clear();
    EXPECT_FALSE(player->CanUseBattleMagic());
    CBattle& b = player->battle;
    // Init already takes the committed magic from the clan's store, so 10 falls to 7 although the
    // side gets none of it. Setting up a side is therefore not free of effects on the clan.
    b.ours.Init(1, true, 20, 5, 0, 3, 0, kDriveOff, kCharge, 0, 0);
    EXPECT_EQ(b.ours.magic, 0);  // committed, and spent for nothing
    EXPECT_EQ(player->magic, 7);
    player->RecordRaidMade(2, kMissionRaid, 1);
    EXPECT_TRUE(player->CanUseBattleMagic());
    // 44 units are four years of eleven, and a raid exactly that old no longer counts.
    ScriptGameDate = 1340 * 11 + 2 + 44;  // four years later
    EXPECT_FALSE(player->CanUseBattleMagic());
    // The player alone has to raid first in this test; clan 2 may use battle magic without a raid
    // on record.
    EXPECT_TRUE(ClanByIndex(2)->CanUseBattleMagic());
}

TEST_F(RaidTest, OnTheMap) {
    // Zone 0 is ours, 1 and 2 the target's, 3 a neighbour's between us and the target.
    MakeMap({{1, {1, 3}}, {2, {2, 3}}, {2, {}}, {3, {}}});
    // Clan 3 is in contact, adjacent and allied, and it lies between the two, so it can warn us. A
    // raid seen through a warner returns 102 instead of the plain 100.
    player->Relation(3).contact = 2;
    player->Relation(3).adjacent = true;
    player->Relation(3).alliance = 1;
    int16_t warner = 0;
    EXPECT_TRUE(player->FindWarner(2, warner));
    EXPECT_EQ(warner, 3);
    EXPECT_EQ(player->SpotsRaid(40, 2, warner), 102);
    player->Relation(2).nearby = true;  // a neighbour's raid comes unannounced
    EXPECT_FALSE(player->FindWarner(2, warner));

    // A won raid to seize land takes one of the target's two zones.
    TargetClan(2);
    // NewGameState outlives the test, so the switch is on just around RaidResults and is turned
    // off again right after it.
    NewGameState.developerSwitch = true;
    CBattle& b = player->battle;
    player->battleType = 5;
    b.ours.Init(1, false, 100, 20, 0, 0, 0, kSeizeLand, kCharge, 0, 0);
    b.theirs.Init(2, true, 30, 5, 0, 0, 0, kDriveOff, kCharge, 0, 0);
    b.theirs.footmenKilled = 5;
    // RaidResults needs an unfinished battle, or it would apply nothing. One zone then changes
    // hands: the target goes from 2 to 1, we go from 1 to 2, and the pasture grows by 60.
    b.finished = false;
    b.result = kBattleWon;
    const int16_t pasture = player->pasture;
    EXPECT_TRUE(player->RaidResults());
    NewGameState.developerSwitch = false;
    EXPECT_EQ(ScriptVarGetInt(kVarLandSeized), 1);
    EXPECT_EQ(player->pasture, pasture + 60);
    EXPECT_EQ(other->zones.Size(), 1);
    EXPECT_EQ(player->zones.Size(), 2);
}

TEST_F(RaidTest, ARaidFromTheSeasonTurnToTheResults) {
    InstallSceneFlow();
    // The computer clans are equally strong, but clan 3 alone has a grievance of 40 and a bad
    // attitude. That makes it the clan to expect a raid from when the season turns.
    for (CClan* c : Clans()) {
        if (c->IsPlayer()) continue;
        c->active = true;
        c->weaponthanes = {20, 0, 0, 0};
        c->farmers = {600, 0, 0, 0};
        player->Relation(c->index).grievance = c->index == 3 ? 40 : 0;
        player->Relation(c->index).attitude = c->index == 3 ? -60 : 60;
    }
    ScriptGameDate = 1335 * 11 + 2;  // the second season: the stronger seasonal action
    ClanLink().SeasonalAction();
    const CPendingScene* due = nullptr;
    for (const CPendingScene& e : PendingScenes())
        if ((e.kind == kMissionRaid || e.kind == kMissionCattleRaid) && e.Target() == 3) due = &e;
    ASSERT_NE(due, nullptr);
    // The kind is copied before PrepareDueAttack gets the entry, so the briefing does not depend
    // on the entry still being in the queue.
    const int32_t kind = due->kind;
    PrepareDueAttack(due);
    EXPECT_EQ(ScriptVars[kVarOpponent].ClanIndex(), 3);
    const std::string briefing = player->BattleBriefing(kind == kMissionCattleRaid ? kBattleCattleRaidOnClan : kBattleRaidOnClan);
    EXPECT_NE(briefing.find(ClanByIndex(3)->pluralName), std::string::npos) << briefing;
    player->FightDefence(0, 0, kDriveOff, kManeuver, 0);
    const CBattle& b = player->battle;
    EXPECT_TRUE(b.finished);
    EXPECT_EQ(b.theirs.clanIndex, 3);
    ASSERT_FALSE(player->raidsSuffered.empty());
    EXPECT_EQ(player->raidsSuffered.back().clan, 3);
    EXPECT_EQ(ClanByIndex(3)->lastRaidMade.clan, 1);
    // The fight is left to the dice, so the test follows the result: an undecided battle brings
    // scene 3, a decided one scene 2.
    EXPECT_TRUE(IsScenePending(b.result == kBattleUndecided ? 3 : 2));
    EXPECT_NE(player->outcomePicture, 0);
    SetClanLink(nullptr);
}

TEST_F(RaidTest, ThreeVictoriesOverOneClanTellAStoryOnce) {
    player->RecordRaidMade(2, kMissionRaid, 1);
    player->RecordRaidMade(2, kMissionCattleRaid, -1);  // cattle raids do not count
    player->RecordRaidMade(2, kMissionRaid, 1);
    // Two victories are on record at this point, as the lost cattle raid does not count, so the
    // story has to wait for the third.
    player->CheckRepeatedRaids(2);
    EXPECT_FALSE(IsScenePending(1624));
    player->RecordRaidMade(2, kMissionRaid, 1);
    player->CheckRepeatedRaids(2);
    EXPECT_TRUE(IsScenePending(1624));
    EXPECT_EQ(ScriptVars[kVarRaidedClanRemembered].ClanIndex(), 2);
    // The clan is remembered in a variable once its story is told, and that keeps a further check
    // from queueing the scene again.
    player->CheckRepeatedRaids(2);
    int queued = 0;
    for (const CPendingScene& e : PendingScenes()) queued += e.id == 1624;
    EXPECT_EQ(queued, 1);
    // A defeat by that clan since the third victory voids the count.
    ClearPendingQueue();
    ScriptVarSetInt(kVarRaidedClanRemembered, 0);
    // The remembered clan was cleared above, so the defeat alone can hold the story back. The date
    // moves on by one because the defeat has to come after the third victory.
    ScriptGameDate = static_cast<int16_t>(ScriptGameDate + 1);
    player->RecordRaidSuffered(2, kMissionRaid, -1);
    player->CheckRepeatedRaids(2);
    EXPECT_FALSE(IsScenePending(1624));
}

TEST_F(RaidTest, SceneCodeAndTheSceneFlowReachTheBattleRules) {
    InstallSceneFlow();
    CScene scene;
    // Runs a line of scene code the way a scene would: it is assembled as scene 1, copied into the
    // scene's code and run from the start after a reset. A failed assembly leaves the lambda at
    // the ASSERT, not the whole test.
    auto run = [&scene](const std::string& source) {
        sceneasm::SceneImage image;
        std::string error;
        ASSERT_TRUE(sceneasm::Assemble(".scene 1\n" + source, image, error)) << error;
        std::copy(image.scenes[1].begin(), image.scenes[1].end(), scene.Code());
        scene.Interpreter().ResetForScene();
        scene.Interpreter().Run(0, 0);
    };
    TargetClan(2);
    ScriptVars[kVarCaptivesClan] = ScriptVars[kVarOpponent];
    ScriptVarSetInt(kVarCaptivesTaken, 4);
    player->goods = 100;
    run("decide_captives #3 end");  // ransom
    EXPECT_EQ(player->goods, 120);
    // The $33 operand reads the opponent variable, which TargetClan set to clan 2. The next
    // record, starting with #-1, files a defeat among the raids suffered.
    run("record_raid #1 $33 #1 #1 end");  // a won cattle raid on clan 2
    ASSERT_FALSE(player->raidsMade.empty());
    EXPECT_EQ(player->raidsMade.back().kind, -9);
    EXPECT_EQ(player->raidsMade.back().result, 1);
    run("record_raid #-1 $33 #0 #0 end");
    EXPECT_EQ(player->lastRaidSuffered.result, -1);
    // The battle is marked as won and finished by hand, and finish_battle still leaves true in the
    // accumulator for the scene to test.
    player->battle.finished = true;
    player->battle.result = kBattleWon;
    player->battleType = 6;
    run("finish_battle end");
    EXPECT_TRUE(ScriptAccumulator.IsTrue());

    // The pending queue's raid entries ask the player's clan through the link.
    const int size = ClanLink().RaidPartySize();
    EXPECT_GE(size, 20);
    EXPECT_LE(size, 22);
    battleParameter = 150;
    EXPECT_TRUE(ClanLink().SpotsRaid(60, 2));
    // The requested objective is stored in battleParameter, the same global whose 150 made the
    // raid visible a moment ago. Setting one therefore overwrites the other.
    ClanLink().SetRequestedObjective(3);
    EXPECT_EQ(battleParameter, 3);
    RaidsOnPlayerThisSeason() = 2;
    ClanLink().ResetRaidsOnPlayer();
    EXPECT_EQ(RaidsOnPlayerThisSeason(), 0);
    SetClanLink(nullptr);
}

TEST_F(RaidTest, FactionRaidersAreCountedInTheirOwnWords) {
    // The constructor registers a clan by itself, so creating them in order up to 41 is enough for
    // ClanByIndex(41) to find the faction.
    for (int i = ClanCount() + 1; i <= 41; ++i) new CClan(true);
    ScriptVars[kVarOpponent] = ClanReference(41);
    CClan& giants = *ClanByIndex(41);
    giants.weaponthanes = {30, 0, 0, 0};
    const std::string text = player->BattleBriefing(kBattleRaidOnClan);
    // The numbers exist once the briefing has worked them out, so they are read after it. The word
    // depends on the total, with the singular used for exactly one raider.
    const int n = TheRaidForces().theirWeaponthanes + TheRaidForces().theirFootmen;
    const std::string word = WorldLore(n == 1 ? "creature41" : "creatures41");
    ASSERT_FALSE(word.empty());
    EXPECT_NE(text.find(" " + std::to_string(n) + " " + word + ". "), std::string::npos) << text;
}

}  // namespace
}  // namespace clan_test
