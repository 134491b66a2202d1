/*
 * Checks how a clan gains, pays for and loses holy places, and how these tie in with blessings,
 * upkeep, supporters and magic. A holy place is one deity bit in one of four level masks; building
 * also marks a granted position and makes its blessing known. Deity numbers start at 1 while the
 * per-deity arrays start at 0, so deity 9 is row 8. The tests work mostly on clan 3 and turn to
 * the player's clan where the rules differ.
 */
#include <gtest/gtest.h>

#include "game/clan/magic/achievement_progress.h"
#include "game/scene/omen/year_omen.h"
#include "game/scene/pending/pending_queue.h"
#include "tests/game/clan/clan_fixture.h"

using namespace wymr;

namespace clan_test {
namespace {

class HolyPlaceTest : public ClanTest {
protected:
    void SetUp() override {
        ClanTest::SetUp();
        ClearPendingQueue();
        ClearAchievementProgress();
        YearOmen = kOmenNone;
        MakeWorld(4);
        player = ThePlayerClan();
        clan = ClanByIndex(3);
        // Both clans start without holy places or granted positions and with known stocks, so the
        // prices and grants seen in a test come from its own calls.
        for (CClan* c : {static_cast<CClan*>(player), clan}) {
            c->shrineMask = c->templeMask = c->greatTempleMask = c->otherHolyPlaceMask = 0;
            for (auto& row : c->templeBlessing)
                for (uint8_t& b : row) b = 0;
            c->goods = 500, c->cows = 100;
        }
    }
    // The queue is emptied before the base fixture takes its world down.
    void TearDown() override {
        ClearPendingQueue();
        ClanTest::TearDown();
    }
    CPlayerClan* player = nullptr;
    CClan* clan = nullptr;
};

// Only a climb of one level pays the new level's price: 10 goods and 2 cows, then 50 and 5, then
// 100 and 11. A jump from nothing to a great temple costs just the shrine's 10 and 2.
TEST_F(HolyPlaceTest, LevelChangesPayAndKeepOneBit) {
    struct Row {
        const char* what;
        int deity, from, to;
        int goodsPaid, cowsPaid;
    } rows[] = {
        {"shrine from nothing", 8, 0, 1, 10, 2},
        {"temple from a shrine", 8, 1, 2, 50, 5},
        {"great temple from a temple", 8, 2, 3, 100, 11},
        {"great temple from nothing pays only the shrine", 8, 0, 3, 10, 2},
        {"temple back to a shrine is free", 8, 2, 1, 0, 0},
        {"great temple back to a temple is free", 8, 3, 2, 0, 0},
        {"other holy place is free", 8, 0, 4, 0, 0},
        {"the same level again changes nothing", 8, 1, 1, 0, 0},
        {"a temple set again changes nothing", 8, 2, 2, 0, 0},
        {"none is free", 8, 3, 0, 0, 0},
    };
    for (const Row& r : rows) {
        // Removes what the previous row left. The starting level is then set straight in its mask,
        // which neither pays nor grants, and the stocks are refilled last so that only the tested
        // change shows in them.
        clan->SetTempleLevel(r.deity, 0);
        const uint32_t bit = DeityBit(r.deity);
        if (r.from == 1) clan->shrineMask |= bit;
        if (r.from == 2) clan->templeMask |= bit;
        if (r.from == 3) clan->greatTempleMask |= bit;
        clan->goods = 500, clan->cows = 100;
        clan->SetTempleLevel(r.deity, r.to);
        EXPECT_EQ(clan->TempleLevel(r.deity), r.to) << r.what;
        EXPECT_EQ(500 - clan->goods, r.goodsPaid) << r.what;
        EXPECT_EQ(100 - clan->cows, r.cowsPaid) << r.what;
        // A deity may stand in one mask at most; a bit left behind in the old level's mask would
        // make this 2.
        int bits = 0;
        for (uint32_t m : {clan->shrineMask, clan->templeMask, clan->greatTempleMask, clan->otherHolyPlaceMask})
            bits += (m & bit) != 0;
        EXPECT_EQ(bits, r.to == 0 ? 0 : 1) << r.what;
    }
}

TEST_F(HolyPlaceTest, RaisingIsLimitedByDeity) {
    clan->RaiseHolyPlace(kDeityChaos);
    EXPECT_EQ(clan->TempleLevel(kDeityChaos), 0);
    EXPECT_EQ(clan->goods, 500);
    EXPECT_EQ(clan->CanRaiseHolyPlace(12), 0);
    // Deity 20 allows a shrine, but none of its positions is named.
    for (int s = 0; s < 5; ++s) clan->blessingKnowledge[19][s] = 1;
    // The clan still has its 500 goods here, so the refusal is not about the price.
    EXPECT_EQ(clan->CanRaiseHolyPlace(20), -3);
    // Below the 10 goods a shrine costs.
    clan->goods = 5;
    EXPECT_EQ(clan->CanRaiseHolyPlace(8), -1);
    clan->goods = 500;
    clan->blessingKnowledge[7][0] = 1;  // deity 8, position 1
    EXPECT_EQ(clan->CanRaiseHolyPlace(8), 1);
    clan->farmers = {}, clan->crafters = {}, clan->weaponthanes = {}, clan->hunters = {}, clan->nobles = {};
    EXPECT_EQ(clan->CanRaiseHolyPlace(8), -2);  // nobody to support the upkeep
    // The clan still has nobody to pay upkeep, yet the answer changes from -2 to 0: an existing
    // holy place is looked at before the supporters.
    clan->otherHolyPlaceMask |= DeityBit(8);
    EXPECT_EQ(clan->CanRaiseHolyPlace(8), 0);
}

TEST_F(HolyPlaceTest, SupportCountsAlliesAndTribeFellows) {
    // Clan 3 of 1000 people; clan 2 (500) an ally, clan 4 (600) of its tribe, both (allied
    // and of the tribe) counting twice over.
    auto people = [](CClan& c, int16_t n) {
        // All the people are healthy farmers, and the named persons are removed, so the head count
        // is exactly n.
        c.farmers = {n, 0, 0, 0};
        c.crafters = c.weaponthanes = c.hunters = c.nobles = c.thralls = {};
        c.persons.clear();
    };
    people(*clan, 1000);
    people(*ClanByIndex(2), 500);
    people(*ClanByIndex(4), 600);
    // Drops the alliances of the made world, leaving the clan's own 1000 / 10 = 100.
    clan->relations.clear();
    clan->tribe = 0;
    EXPECT_EQ(clan->HolyPlaceSupport(), 100);
    clan->Relation(2).alliance = 1;
    clan->Relation(4).alliance = 0;
    // The ally of 500 brings a tenth of its people, 50, so the result is 1050 / 10 = 105.
    EXPECT_EQ(clan->HolyPlaceSupport(), (1000 + 50) / 10);
    clan->tribe = 2;
    ClanByIndex(4)->tribe = 2;
    EXPECT_EQ(clan->HolyPlaceSupport(), (1000 + 50 + 100) / 10);
    clan->Relation(4).alliance = 1;
    // Clan 4 now brings 60 as an ally on top of its 100 as a tribe fellow: 1210 / 10 = 121.
    EXPECT_EQ(clan->HolyPlaceSupport(), (1000 + 50 + 60 + 100) / 10);
    ClanByIndex(4)->tribe = 0;
    clan->tribe = 0;
}

TEST_F(HolyPlaceTest, AShrineGrantsAKnownBlessingFirst) {
    // Deity 9 grants position 3 (slot 2) first; when that blessing is unknown the first
    // position with a known one takes its place, else (or when it is closed) position 3.
    struct Row {
        int8_t known[4];
        int position;
    } rows[] = {{{0, 0, 1, 0}, 3}, {{0, 1, 0, 1}, 2}, {{0, 0, 0, 0}, 3}, {{-1, -1, -1, 1}, 3}};
    for (const Row& r : rows) {
        clan->shrineMask = 0;
        for (uint8_t& b : clan->templeBlessing[9 - 1]) b = 0;
        for (int s = 0; s < 4; ++s) clan->blessingKnowledge[9 - 1][s] = r.known[s];
        // BuildShrine takes the deity's bit, while SetTempleLevel takes its number.
        clan->BuildShrine(DeityBit(kDeityTrade));
        EXPECT_EQ(clan->TempleLevel(kDeityTrade), 1);
        for (int k = 0; k < 5; ++k) EXPECT_EQ(clan->templeBlessing[9 - 1][k], k == r.position) << r.position << " " << k;
        static constexpr int kSlotOf[5] = {-1, 0, 1, 2, 3};
        // The granted blessing becomes known even if it was unknown (0) or closed (-1) before, as
        // slot 2 is in the last two rows. Entry 0 of the table is a filler, since position 0 has
        // no slot.
        EXPECT_EQ(clan->blessingKnowledge[9 - 1][kSlotOf[r.position]], 1);
    }
    // A deity without blessings marks position 0.
    clan->BuildShrine(DeityBit(2));
    EXPECT_EQ(clan->templeBlessing[2 - 1][0], 1);
}

TEST_F(HolyPlaceTest, TempleGrantsAndDemotionLosesTheFirstGrant) {
    // Deity 9 grants positions 3, 2, 1, 4; positions carry slots 0, 1, 2, 3 from position 1.
    int8_t* known = clan->blessingKnowledge[8];
    known[0] = known[1] = known[2] = 1;
    // Climbing one level at a time grants one position per step: 3, then 2, then 1. The three
    // steps cost 160 goods and 18 cows, within the stocks set up.
    clan->SetTempleLevel(9, 1);
    clan->SetTempleLevel(9, 2);
    clan->SetTempleLevel(9, 3);
    const uint8_t* granted = clan->templeBlessing[8];
    EXPECT_EQ(granted[1] + granted[2] + granted[3], 3);
    clan->SetTempleLevel(9, 2);
    EXPECT_EQ(granted[1], 0) << "the lowest position goes first";
    EXPECT_EQ(granted[2] + granted[3], 2);
    // Slot 2 belongs to position 3, which is still granted; slot 0 belonged to position 1, which
    // was just lost.
    EXPECT_TRUE(clan->IsBlessingActive(9, 2));
    EXPECT_FALSE(clan->IsBlessingActive(9, 0));
    // The count pairs position i with slot i: a sacrifice in slot 2, whose blessing position 3
    // already grants, counts with it at index 2 once; one in slot 0 adds index 0.
    clan->blessingCountdown[8][2] = 5;
    // Positions 2 and 3 make 2. The sacrifice in slot 2 shares index 2 with position 2, so it adds
    // nothing.
    EXPECT_EQ(clan->ActiveBlessingCount(9), 2);
    clan->blessingCountdown[8][0] = 5;
    EXPECT_EQ(clan->ActiveBlessingCount(9), 3);
    // The first argument here is the array row, 8 for deity 9, unlike the deity number taken by
    // IsBlessingActive. Position 1 reads slot 0, set above; position 4 reads slot 3, which has no
    // sacrifice running.
    EXPECT_TRUE(clan->IsPositionSacrificeActive(8, 1));
    EXPECT_FALSE(clan->IsPositionSacrificeActive(8, 4));
}

TEST_F(HolyPlaceTest, UpkeepFallsWithWorshippersOnTheRing) {
    clan->shrineMask = DeityBit(3) | DeityBit(kDeityHealing);
    // Each of the two shrines costs 5.
    EXPECT_EQ(clan->HolyPlaceUpkeepTotal(), 10);
    player->shrineMask = DeityBit(3);
    for (int s = 0; s < kRingSeats; ++s) {
        player->persons.push_back(MakePerson(1, "Ring", 'm', DeityBit(3), {1, 1, 1, 1, 1, 1, 1}));
        // Ring seats hold person numbers counted from 1, so the count after adding is the
        // newcomer's number.
        player->ring[s] = static_cast<int16_t>(player->PersonCount());
    }
    // Each of the seven seated worshippers takes 1 off the shrine's 5, and the total may go below
    // zero.
    EXPECT_EQ(player->HolyPlaceUpkeepTotal(), 5 - 7);
}

TEST_F(HolyPlaceTest, MagicReportsItsAchievement) {
    // From 8 on, each point of magic is worth 4 percent, capped at 100: 24 gives 96 and 25 gives
    // 100. Below 8 nothing is reported, so 7 gives 0 and not 28.
    struct Row {
        int16_t magic;
        int percent;
    } rows[] = {{7, 0}, {8, 32}, {24, 96}, {25, 100}, {40, 100}};
    for (const Row& r : rows) {
        ClearAchievementProgress();
        player->SetMagic(r.magic);
        EXPECT_EQ(player->magic, r.magic);
        EXPECT_EQ(AchievementProgress(29), r.percent) << r.magic;
    }
    ClearAchievementProgress();
    clan->SetMagic(30);
    EXPECT_EQ(AchievementProgress(29), 0) << "only the player's clan reports";
}

TEST_F(HolyPlaceTest, BlessingCountdownSaturatesAndRunsDownToZero) {
    clan->ExtendBlessing(6, 1, 11);
    clan->ExtendBlessing(6, 1, 11);
    EXPECT_EQ(clan->blessingCountdown[5][1], 22);
    // Without the cap the timer would reach 22 + 30 * 11 = 352, which a byte would hold as 96.
    for (int i = 0; i < 30; ++i) clan->ExtendBlessing(6, 1, 11);
    EXPECT_EQ(clan->blessingCountdown[5][1], 255) << "stops instead of wrapping";
    // A timer of 1 that two units pass ends at 0, not at 255.
    clan->active = true;
    clan->blessingCountdown[5][1] = 1;
    clan->recentSacrifice[5] = 1;
    ScriptGameDate = 14629 + 11 + 6;
    clan->SeasonUpdate(2);
    EXPECT_EQ(clan->blessingCountdown[5][1], 0);
    // The sacrifice counter stops at 0 in the same way.
    EXPECT_EQ(clan->recentSacrifice[5], 0);
}

TEST_F(HolyPlaceTest, BlessingStateAndLearning) {
    EXPECT_EQ(clan->BlessingState(2, 0), -1) << "deity 2 has no blessings";
    EXPECT_EQ(clan->BlessingState(21, 0), 0);
    clan->blessingKnowledge[8][1] = 1;
    EXPECT_EQ(clan->BlessingState(kDeityTrade, 1), 1);
    // Other clans raise no mysteries: learning ends with the last unknown slot.
    for (int s = 0; s < 4; ++s) clan->blessingKnowledge[16][s] = 1;
    clan->mainDeity = 1;
    // All four slots of deity 17 are known, so this clan has nothing left to learn from it.
    EXPECT_FALSE(clan->CanLearnFromDeity(17));
    EXPECT_EQ(clan->BlessingState(kDeityCows, 4), -1);
    // The player's clan can still learn mystery 14 of deity 17.
    for (int s = 0; s < 4; ++s) player->blessingKnowledge[16][s] = 1;
    player->mysteryLevel[14] = 1;
    // Its four slots are known as well, so only the mystery can make this true.
    EXPECT_TRUE(player->CanLearnFromDeity(17));
}

}  // namespace
}  // namespace clan_test
