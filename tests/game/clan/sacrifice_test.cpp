// Sacrifices of the player's clan: the offering's score against the roll, what is paid, the
// slot the scripts' form picks, the texts of a few effects and learning from a deity.
#include <gtest/gtest.h>

#include <string>

#include "game/clan/flow/scene_flow_link.h"
#include "game/scene/file/scene_file.h"
#include "game/scene/omen/year_omen.h"
#include "game/scene/pending/pending_queue.h"
#include "game/scene/scene/current_scene.h"
#include "game/scene/text/text_buffer.h"
#include "game/scene/value/clan_link.h"
#include "tests/game/clan/clan_fixture.h"
#include "tools/sceneasm/sceneasm.h"

using namespace wymr;

namespace clan_test {
namespace {

// Pins down how a clan's sacrifice is judged, paid for and reported. The fixture builds a small
// world with the modifiers neutralised, then each test queues dice, makes a sacrifice and reads a
// blessing countdown, the clan's stores or the returned text. A success adds 11 to the countdown
// of that deity and slot and a failure leaves it alone, so an exact score shows as a pair: a roll
// equal to the score succeeds and one higher fails. Dice are used in the order they are queued, so
// a test must queue them in the order the rules draw them. Deities count from 1 and the blessing
// arrays from 0, hence the d - 1 indexes.
constexpr int kEarthMother = 2;  // names no blessing in the sample world

// Holds the neutral starting clan that the expected scores are worked out from. Changing a default
// here, such as a skill, the magic or the clan type, shifts the sums in the tests.
class SacrificeTest : public ClanTest {
protected:
    void SetUp() override {
        ClanTest::SetUp();
        LoadScenes(".scene 1\n end");
        YearOmen = kOmenNone;
        MakeWorld(4);
        ClearPendingScenes();
        // No threats, curses or outside modifiers unless a test sets them.
        for (int16_t n : {80, 83, 107, 109, 81, 188, 255, 305, 1036, 1090, 1302, 237, 92, 136, 207, 241, 196, 252})
            ScriptVarSetInt(n, 0);
        // Fetched only after MakeWorld, which sets up the clans this pointer refers to. The
        // fixture does not own the clan.
        player = ThePlayerClan();
        player->persons.clear();
        player->persons.push_back(MakePerson(1, "Asa", 'f', 0, {3, 3, 3, 3, 3, 3, 3}));
        // -1 marks an empty seat, so no worshipper adds to a score until a test seats someone.
        for (int16_t& seat : player->ring) seat = -1;
        player->magic = 0;
        player->cows = 100;
        player->goods = 500;
        player->food = 300;
        player->mood = 0;
        player->treasures = TreasureSet();
        // The order is healthy first, then sick third and wounded fourth: the cure test turns {10,
        // 0, 2, 4} into 12 healthy and no sick.
        player->thralls = {5, 0, 2, 1};
        player->clanType = kClanBalanced;
        // Both tables must start at zero, because the tests compare countdowns with exact totals
        // such as 11 and 22.
        for (auto& d : player->blessingCountdown)
            for (uint8_t& c : d) c = 0;
        for (auto& d : player->templeBlessing)
            for (uint8_t& c : d) c = 0;
    }
    // The pending scenes, scene file and clan link are global state, so they are released before
    // the base fixture goes, or the next test would inherit them.
    void TearDown() override {
        ClearPendingScenes();
        CloseSceneFile();
        SetClanLink(nullptr);
        ClanTest::TearDown();
    }
    // Makes a goods-only sacrifice with one chosen roll. It queues a single die, so a case that
    // draws more, such as one giving up thralls, must queue its own dice and call ResolveSacrifice
    // directly. The text comes back as a copy, which a later sacrifice cannot overwrite.
    std::string Sacrifice(int d, int slot, uint16_t goods, int roll, int16_t target = 0, bool forced = false) {
        // A die left over from an earlier call would otherwise be taken as this sacrifice's roll.
        dice.queue.clear();
        dice.Die(roll);
        return player->ResolveSacrifice(static_cast<int16_t>(d), static_cast<int16_t>(slot), 0, goods, 0, target, forced);
    }
    // Scene numbers start at 1 and the play counts at index 0.
    static void Played(int32_t scene) { ScenePlayCounts()[scene - 1] = 1; }
    CPlayerClan* player = nullptr;
};

TEST_F(SacrificeTest, OfferingScoresAgainstTheRoll) {
    // Threshold 6: below it half, below 12 the value, above 18 double, else one and a half; +18 when worth anything.
    struct Case {
        // The values sit on the edges of the bands: 5 gives 2 + 18 = 20, 6 gives 6 + 18 = 24, 12
        // gives 18 + 18 = 36 and 13 gives 19 + 18 = 37, fractions being dropped. 19 would double
        // to 38 + 18 = 56, but it and 200 both expect 49, so the score has a ceiling and a roll of
        // 50 still fails.
        uint16_t value;
        int score;
    } cases[] = {{0, 0}, {5, 20}, {6, 24}, {12, 36}, {13, 37}, {19, 49}, {200, 49}};
    // The offerings cost 2 * 255 = 510 goods in all, more than the fixture's 500.
    player->goods = 2000;
    for (const Case& c : cases) {
        player->blessingCountdown[kEarthMother - 1][0] = 0;
        // A score of 0 has no roll that could succeed, so only the failing roll of 1 is tried for
        // it.
        if (c.score > 0) {
            Sacrifice(kEarthMother, 0, c.value, c.score);
            EXPECT_EQ(player->blessingCountdown[kEarthMother - 1][0], 11) << c.value;
        }
        Sacrifice(kEarthMother, 0, c.value, c.score + 1);
        // The countdown still holds the 11 from the first sacrifice. A wrong success here would
        // show as 22.
        EXPECT_EQ(player->blessingCountdown[kEarthMother - 1][0], c.score > 0 ? 11 : 0) << c.value;
    }
    // What was offered is paid whatever the outcome: the worthless offering once, the others twice.
    EXPECT_EQ(player->goods, 2000 - 2 * (5 + 6 + 12 + 13 + 19 + 200));
    // Unlike the countdown, this is set afresh and not added to, so it stays at 11 after many
    // sacrifices.
    EXPECT_EQ(player->recentSacrifice[kEarthMother - 1], 11);

    // The ring's worshippers, the clan's magic and treasure 73 add to the score.
    player->ring[0] = 1;
    player->Person(1)->deityMask = DeityBit(kEarthMother);
    player->magic = 2;
    player->GainTreasure(73);
    player->blessingCountdown[kEarthMother - 1][0] = 0;
    // A worthless offering earns no + 18, so these three bonuses alone make the 17.
    Sacrifice(kEarthMother, 0, 0, 3 + 4 + 10);  // value 0: the Magic skill 3, magic twice, +10
    EXPECT_EQ(player->blessingCountdown[kEarthMother - 1][0], 11);
    Sacrifice(kEarthMother, 0, 0, 3 + 4 + 10 + 1);
    EXPECT_EQ(player->blessingCountdown[kEarthMother - 1][0], 11);
}

TEST_F(SacrificeTest, WhatEachDeityMakesOfTheOffering) {
    // The score from the Part's value rules: below T half, below 2T the value, above 3T double,
    // else one and a half, + 18; T is 3 for deity 7 and for slot 0 of deities 1 and 11.
    struct Case {
        // Each score is the value after its modifiers, put through the bands. Deity 4 with more
        // goods comes to 18, which is not above 3T, so it counts one and a half times: 27.
        // Variable 188 turns 8 into 16, which then gives 24. Treasure 61 turns 9 into 11.997, cut
        // to 11, which stays below 2T. Two halvings turn 20 into 5, below T, so 2 remains. The
        // last three rows offer nothing and so get no + 18.
        const char* what;
        int d, slot;
        uint16_t cows, goods, thralls;
        void (*setup)(CPlayerClan&);
        int score;
    } cases[] = {
        {"deity 4: thralls and a fifth of the cows less", 4, 0, 20, 0, 1, nullptr, 6 + 18},  // 30 - 20 - 4
        {"deity 4, more goods", 4, 0, 10, 20, 1, nullptr, 27 + 18},                          // 40 - 20 - 2
        {"deity 4, slot 1", 4, 1, 0, 8, 0, nullptr, 8 + 18},
        {"deity 4, slot 1, variable 188 doubles", 4, 1, 0, 8, 0, [](CPlayerClan&) { ScriptVarSetInt(kVarWoundedHealFaster, 1); }, 24 + 18},
        {"deity 15: variable 81 percent more", 15, 0, 0, 8, 0, [](CPlayerClan&) { ScriptVarSetInt(kVarDeity15OfferingPercent, 50); }, 18 + 18},
        {"deity 8", 8, 0, 0, 9, 0, nullptr, 9 + 18},
        {"deity 8 with treasure 61: x 1.333", 8, 0, 0, 9, 0, [](CPlayerClan& c) { c.GainTreasure(61); }, 11 + 18},
        {"deity 17: halved by variable 1302", 17, 0, 0, 10, 0, [](CPlayerClan&) { ScriptVarSetInt(kVarDeity17OfferingHalved, 1); }, 2 + 18},
        {"deity 1 under omen 22: doubled", 1, 1, 0, 5, 0, [](CPlayerClan&) { YearOmen = kOmenAncestorsDivination; }, 10 + 18},
        {"deity 1, slot 0: T = 3", 1, 0, 0, 5, 0, nullptr, 5 + 18},
        {"deity 7: T = 3", 7, 0, 0, 10, 0, nullptr, 20 + 18},
        {"deity 11, slot 0: T = 3", 11, 0, 0, 4, 0, nullptr, 4 + 18},
        {"deity 11, slot 1: T = 6", 11, 1, 0, 4, 0, nullptr, 2 + 18},
        {"variable 1036 names the deity: halved", 2, 0, 0, 20, 0, [](CPlayerClan&) { ScriptVarSetInt(kVarHalvedSacrificeDeities1036, 2); },
         10 + 18},
        {"variables 1036 and 1090: halved twice", 2, 0, 0, 20, 0,
         [](CPlayerClan&) { ScriptVarSetInt(kVarHalvedSacrificeDeities1036, 2), ScriptVarSetInt(kVarHalvedSacrificeDeities1090, 2); }, 2 + 18},
        {"learning: 8 for each mysteries point", 2, 4, 0, 0, 0,
         [](CPlayerClan& c) { c.SetClanFlag(static_cast<int16_t>(MagicArea::Mysteries), 2); }, 16},
        {"learning from deity 8 as clan type 0", 8, 4, 0, 0, 0, [](CPlayerClan& c) { c.clanType = kClanWar; }, 4},
        {"variable 305 twice", 2, 0, 0, 0, 0, [](CPlayerClan&) { ScriptVarSetInt(kVarDifficultyBonus, 3); }, 6},
    };
    for (const Case& c : cases) {
        // The two rolls bracket the score from both sides, so a rule that is off by one in either
        // direction fails the case.
        for (int roll : {c.score, c.score + 1}) {
            // The setups write global variables and clan fields, so everything they can touch is
            // put back before each roll. Otherwise one case's modifier would leak into the next.
            for (int16_t n : {188, 81, 1302, 1036, 1090, 305}) ScriptVarSetInt(n, 0);
            YearOmen = kOmenNone;
            player->treasures = TreasureSet();
            player->clanType = kClanBalanced;
            player->ClearClanFlags();
            player->cows = 100, player->goods = 500, player->thralls = {5, 0, 0, 0}, player->magic = 0;
            // Runs after the defaults are restored, or they would wipe out what the case sets.
            if (c.setup) c.setup(*player);
            player->blessingCountdown[c.d - 1][c.slot] = 0;
            dice.queue.clear();
            // The thralls' die is drawn before the sacrifice's roll, so it has to be queued first.
            if (c.thralls) dice.Die(1);  // the thralls' sacrifice troubles the clan (1d8)
            dice.Die(roll);
            player->ResolveSacrifice(static_cast<int16_t>(c.d), static_cast<int16_t>(c.slot), c.cows, c.goods,
                                     c.thralls, 0, false);
            EXPECT_EQ(player->blessingCountdown[c.d - 1][c.slot], roll == c.score ? 11 : 0)
                << c.what << ", roll " << roll;
        }
    }
    // The last case leaves its variable set, and the loop only resets at the start of a pass.
    for (int16_t n : {188, 81, 1302, 1036, 1090, 305}) ScriptVarSetInt(n, 0);
    YearOmen = kOmenNone;
}

TEST_F(SacrificeTest, ForcedSacrificeTakesNothingAndAddsUp) {
    // A roll of 50 is above the highest score an offering of 50 can reach, yet both sacrifices
    // succeed because they are forced. The countdown therefore reaches 11 + 11 = 22.
    for (int i = 0; i < 2; ++i) Sacrifice(kEarthMother, 1, 50, 50, 0, true);
    EXPECT_EQ(player->goods, 500);
    EXPECT_EQ(player->blessingCountdown[kEarthMother - 1][1], 22);
    EXPECT_EQ(player->recentSacrifice[kEarthMother - 1], 11);
    EXPECT_FALSE(std::string(SharedTextBuffer().Text()).empty());
}

TEST_F(SacrificeTest, GrainWifeGrantsOneSureSuccess) {
    // With nothing offered and a roll of 50, only treasure 71 can explain the first success. The
    // second identical try fails and leaves 11, because the bonus has been marked as used.
    player->GainTreasure(71);
    Sacrifice(6, 3, 0, 50);
    EXPECT_EQ(player->blessingCountdown[5][3], 11);
    EXPECT_TRUE(player->oneTimeSacrificeBonusUsed);
    Sacrifice(6, 3, 0, 50);
    EXPECT_EQ(player->blessingCountdown[5][3], 11);
}

TEST_F(SacrificeTest, ScriptSacrificePicksTheSlotAndPaysTheChoice) {
    ScriptVarSetInt(kVarOfferedCows, 10);
    ScriptVarSetInt(kVarOfferedGoods, 5);
    ScriptVarSetInt(kVarOfferedThralls, 0);
    player->cows = 90;  // the choice took the cows already
    player->goods = 495;
    // A reference to deity 5's row, so writing known changes the clan itself.
    int8_t (&known)[5] = player->blessingKnowledge[4];
    known[0] = known[1] = known[3] = 1;
    known[2] = 1;
    dice.Die(1);
    player->SacrificeForDefaultBlessing(DeityBit(5), false);
    EXPECT_EQ(player->blessingCountdown[4][2], 11);  // the warrior's first choice, known and free
    EXPECT_EQ(player->cows, 90);
    EXPECT_EQ(player->goods, 495);
    dice.Die(1);
    // The offered amounts are still in the variables, so the same offering is judged again without
    // being paid again.
    player->SacrificeForDefaultBlessing(DeityBit(5), false);
    EXPECT_EQ(player->blessingCountdown[4][3], 11);  // slot 2 is in force: the next free one

    // A slot that names a blessing the clan does not know: nothing happens at all.
    player->blessingKnowledge[0][1] = 0;
    // Cleared so that a sacrifice that did go ahead would show, even if it failed its roll.
    player->recentSacrifice[0] = 0;
    player->SacrificeForDefaultBlessing(DeityBit(1), false);
    EXPECT_EQ(player->recentSacrifice[0], 0);
    EXPECT_EQ(player->cows, 90);
    // With two deities in the mask the unknown slot still stops everything: deity 2 receives no
    // sacrifice either.
    player->SacrificeForDefaultBlessing(DeityBit(1) | DeityBit(2), false);
    EXPECT_EQ(player->recentSacrifice[1], 0);

    // Through the scene code, forced: nothing paid, the rules still pick slot 1 of deity 1.
    player->blessingKnowledge[0][1] = 1;
    InstallSceneFlow();
    RunSceneCode(" sacrifice_default #2 #1 end");
    EXPECT_EQ(player->blessingCountdown[0][1], 11);
    EXPECT_EQ(player->cows, 90);
}

TEST_F(SacrificeTest, ThrallsGivenUpSickFirstAndAbhorred) {
    CClan* abhors = ClanByIndex(3);
    // Clan 3 starts enslaved and with a neutral attitude, so the whole drop can be read as the
    // effect of giving up thralls.
    abhors->enslaved = true;
    player->Relation(3).attitude = 0;
    dice.Die(1);
    // Of the 8 thralls, the 2 sick and 1 wounded go first, and the fourth comes from the healthy,
    // 5 - 1 = 4.
    player->ResolveSacrifice(kEarthMother, 0, 0, 0, 4, 0, false);
    EXPECT_EQ(player->thralls.sick, 0);
    EXPECT_EQ(player->thralls.wounded, 0);
    EXPECT_EQ(player->thralls.healthy, 4);
    EXPECT_EQ(player->Relation(3).attitude, -13);
    EXPECT_EQ(player->Relation(3).resentment, 1);
    EXPECT_TRUE(IsScenePending(147));

    // A scene's offering gives its thralls up the same way.
    InstallSceneFlow();
    ClanLink().PayOffering(0, 0, 3);
    EXPECT_EQ(player->thralls.healthy, 1);
    // The drop is 13 again for 3 thralls as it was for 4, so it is charged for each occasion and
    // not for each thrall.
    EXPECT_EQ(player->Relation(3).attitude, -26);
}

TEST_F(SacrificeTest, AncestorsReadCursesAndTreasures) {
    player->blessingKnowledge[0][0] = 1;
    // The target chooses the question put to the ancestors: 1 asks about curses, and the default 0
    // asks about treasures.
    EXPECT_EQ(Sacrifice(1, 0, 20, 1, 1), "Our ancestors could identify no curses on our clan.");
    // A curse is recognised by its scene waiting in the pending queue, so queueing 655 is enough
    // to change the answer.
    QueueScene(655, 5);
    EXPECT_EQ(Sacrifice(1, 0, 20, 1, 1), "Spirits of the forest still haunt us.");

    const std::string hopeful = "Our ancestors report that there are more treasures to be found in our holdmark.";
    const std::string done = "Our ancestors say we may have found all the treasures hidden in our lands.";
    EXPECT_EQ(Sacrifice(1, 0, 20, 1), hopeful);
    // The treasures are counted by the scenes that have been played: 111 to 120 and 1415 to 1417,
    // 13 in all. Twelve are played here, which leaves one.
    for (int32_t s = 111; s <= 120; ++s) Played(s);
    Played(1415), Played(1416);
    dice.queue.clear();
    // The first die is the sacrifice's roll and the second is the coin that is thrown when one
    // treasure is left.
    dice.Die(1), dice.Die(2);
    EXPECT_EQ(player->ResolveSacrifice(1, 0, 0, 20, 0, 0, false), done);  // one left: the coin says no
    Played(1417);
    EXPECT_EQ(Sacrifice(1, 0, 20, 1), done);
}

TEST_F(SacrificeTest, EffectsTellWhatTheDeityDid) {
    CClan* other = ClanByIndex(2);
    // The harmful blessing takes its victim from this variable, not from the sacrifice's target.
    ScriptVars[kVarOpponent] = ClanReference(2);
    player->thralls = {5, 0, 0, 0};
    const std::string name = other->name, plural = other->pluralName;
    struct Case {
        int deity, slot;
        int16_t target;
        uint16_t goods;
        std::initializer_list<int> rolls;  // the sacrifice's roll first
        std::string text;
    } cases[] = {
        {4, 1, 0, 2, {1}, "Healer healed 3 of our wounded."},
        {4, 0, 0, 10, {1}, "Healer cured all of our sick."},
        {4, 3, 0, 10, {1}, "Tempers calmed somewhat."},
        {7, 1, 0, 20, {1, 3}, "Trickster burned several " + name + " barns and steads."},
        {11, 0, 1, 20, {1}, "The " + plural + " hold us in high regard. However, they remember several slights."},
        {7, 0, 0, 20, {50}, "Trickster only laughed at our request."},
        {1, 2, 0, 20, {50}, "Our ancestors said they did not wish to face their enemies."},
    };
    for (const Case& c : cases) {
        // Earlier cases heal, cure, calm or sour relations, so each one starts again from the same
        // counts. The last two cases fail on a roll of 50, which leaves these values for the
        // checks below.
        player->weaponthanes = {10, 0, 2, 4};
        player->mood = -10;
        player->Relation(2).attitude = 40;
        player->Relation(2).resentment = 2;
        dice.queue.clear();
        for (int r : c.rolls) dice.Die(r);
        EXPECT_EQ(player->ResolveSacrifice(static_cast<int16_t>(c.deity), static_cast<int16_t>(c.slot), 0, c.goods, 0,
                                           c.target, false),
                  c.text);
    }

    // The cure and the healing reached the counts, and the harm soured clan 2.
    player->weaponthanes = {10, 0, 2, 4};
    dice.queue.clear();
    dice.Die(1);
    player->ResolveSacrifice(4, 0, 0, 10, 0, 0, false);
    EXPECT_EQ(player->weaponthanes.sick, 0);
    EXPECT_EQ(player->weaponthanes.healthy, 12);
    dice.Die(1), dice.Die(3);
    // Read before the harm, so the loss of 20 can be measured. The expected value stops at zero in
    // case the clan owned less.
    const int16_t goods = other->goods;
    player->ResolveSacrifice(7, 1, 0, 20, 0, 0, false);
    // One burning takes attitude from 40 to 30 and adds one to the 2 resentments.
    EXPECT_EQ(player->Relation(2).attitude, 30);
    EXPECT_EQ(player->Relation(2).resentment, 3);
    EXPECT_EQ(other->goods, std::max(0, goods - 20));

    // A single weaponthane checks the singular wording. Target 2 asks for clan strength, where
    // target 1 asked how clan 2 regards us.
    other->weaponthanes = {1, 0, 0, 0};
    other->magic = 2;
    dice.queue.clear();
    dice.Die(1);
    EXPECT_EQ(std::string(player->ResolveSacrifice(11, 0, 0, 20, 0, 2, false)),
              "The " + plural + " can field 1 weaponthane and " + std::to_string(other->AvailableFootmen(kBattleRaidOnClan)) +
                  " footmen. Their magic is adequate.");
}

TEST_F(SacrificeTest, LawgiverNamesTheDirestThreat) {
    // Ties go to the threat named first in the order roads, chaos, third, undead: four fives give
    // the bandits, and 1, 4, 4, 2 gives Chaos over the wolf-men.
    struct Case {
        int32_t bandits, chaos, wolfmen, dead;
        const char* phrase;
    } cases[] = {{5, 5, 5, 5, "bandits are"}, {1, 4, 4, 2, "Chaos is"}, {0, 0, 3, 0, "the wolf-men are"},
                 {0, 1, 2, 9, "the walking dead are"}};
    for (const Case& c : cases) {
        ScriptVarSetInt(kVarThreatRoads, c.bandits), ScriptVarSetInt(kVarThreatChaos, c.chaos), ScriptVarSetInt(kVarThreatThird, c.wolfmen),
            ScriptVarSetInt(kVarThreatUndead, c.dead);
        const std::string text = Sacrifice(11, 0, 20, 1, 3);
        // Only the closing phrase is searched for, so the rest of the answer may vary.
        EXPECT_NE(text.find(std::string(c.phrase) + " our direst threat."), std::string::npos) << text;
    }
}

TEST_F(SacrificeTest, LearningRevealsARitualOrNothing) {
    int8_t (&known)[5] = player->blessingKnowledge[4];
    known[0] = known[2] = known[3] = known[4] = 1;
    // Slot 1 is the one ritual left unknown, so the outcome does not depend on which blessing is
    // picked.
    known[1] = 0;
    player->mainDeity = 1;
    player->mysteryLevel[13] = 3;  // the warrior's mystery is learned to the end
    EXPECT_EQ(Sacrifice(5, 4, 20, 1), "Warrior revealed the workings of the Strong Arm ritual.");
    EXPECT_EQ(known[1], 1);

    // Nothing left to learn: only the words on how the sacrifice was received.
    dice.queue.clear();
    // This path draws a second die after the roll, so the dice are queued by hand instead of
    // through Sacrifice.
    dice.Die(1), dice.Die(1);
    const std::string text = player->ResolveSacrifice(5, 4, 0, 20, 0, 0, false);
    EXPECT_EQ(text, "Our sacrifice was favorably received.");
    dice.queue.clear();
    dice.Die(50), dice.Die(1);
    EXPECT_STREQ(player->ResolveSacrifice(5, 4, 0, 20, 0, 0, false), "The god-talkers could not say why our sacrifice failed.");
}

}  // namespace
}  // namespace clan_test
