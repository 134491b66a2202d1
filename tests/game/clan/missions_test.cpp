// Missions of the player's clan on the fixture world: the proposed parties, the party leaving
// with its cargo, the failures at departure and the emissary's return through the queue.
#include <algorithm>

#include <gtest/gtest.h>

#include "game/clan/flow/scene_flow_link.h"
#include "game/scene/dice/dice.h"
#include "game/scene/interp/script_loaders.h"
#include "game/scene/omen/year_omen.h"
#include "game/scene/pending/pending_queue.h"
#include "game/scene/value/clan_link.h"
#include "tests/game/clan/clan_fixture.h"
#include "tests/game/clan/map_fixture.h"

using namespace wymr;

namespace clan_test {
namespace {

// Each test starts from four clans, an empty pending queue and a player clan with fixed stocks, so
// the numbers expected below can be worked out by hand. Dice are queued through the dice member
// and are taken in the order they were queued, which makes that order part of each test.
class MissionTest : public ClanTest {
protected:
    void SetUp() override {
        ClanTest::SetUp();
        ClearPendingQueue();
        YearOmen = kOmenNone;
        MakeWorld(4);
        // Cleared a second time because MakeWorld runs in between: several tests expect the queue
        // to be empty or to hold exactly one entry, and that count has to start from zero.
        ClearPendingQueue();
        InstallSceneFlow();
        player = ThePlayerClan();
        player->persons.clear();
        // The only person is number 1, the leader that Party names. With 10 weaponthanes and 40
        // farmers at home, sending Party's 3 and 5 leaves 7 and 35, the numbers the tests look
        // for.
        player->persons.push_back(MakePerson(1, "Leader", 'm', 0, {3, 3, 3, 3, 3, 3, 3}));
        player->weaponthanes = {10, 0, 0, 0};
        player->farmers = {40, 0, 0, 0};
        player->cows = 200;
        player->food = 300;
        player->goods = 100;
        player->horses = 30;
        ScriptGameDate = 1335 * 11 + 4;  // season 3: no departure failures
    }
    // The queue, the map zones and the clan link are global and would carry over into the next
    // test, so they are put back before the base fixture takes its own state down.
    void TearDown() override {
        ClearPendingQueue();
        ClearTestMap();
        SetClanLink(nullptr);
        ClanTest::TearDown();
    }
    // The footmen come out of the farmers: 40 farmers are 35 once this party has left. Its 3
    // weaponthanes and 5 footmen make the 8 escorts that the robbery test sets against a die of
    // 10. The cargo is left for each test to fill in.
    CMissionInfo Party(int16_t target) {
        CMissionInfo m;
        m.leader = 1;
        m.target = target;
        m.travelTime = 1;
        m.weaponthanes = 3;
        m.footmen = 5;
        return m;
    }
    // A caravan's entry at its target's market, after a safe passage; the bargaining's two dice
    // follow (won by 1 unless the test queues its own).
    CPendingScene CaravanAt(int16_t target, int32_t purpose, bool ownBargainingDice = false) {
        // The entry is built by hand and handed straight to the player clan, without a dispatch,
        // so its cargo was not taken from the clan's stocks first. Clearing the dice drops
        // leftovers of an earlier case, which would otherwise be read as the passage die and shift
        // the later ones.
        CPendingScene entry;
        entry.kind = kMissionCaravan;
        entry.mission = Party(target);
        entry.mission.purpose = purpose;
        dice.queue.clear();
        dice.Die(1);  // safe passage
        if (!ownBargainingDice) dice.Die(2), dice.Die(1);
        return entry;
    }
    // An emissary bearing cows whose return is due this turn.
    void QueueReturningEmissary(int16_t cows) {
        // Dispatching first takes the party and its cows from the clan. The entry has to be queued
        // here as well, since a successful dispatch does not queue one itself, and a travel time
        // of 0 makes it due at the next TakeDuePendingEntry. A failed ASSERT_TRUE leaves only this
        // helper, not the calling test.
        CMissionInfo m = Party(2);
        m.purpose = 3;
        m.cows = cows;
        ASSERT_TRUE(player->DispatchMission(kMissionEmissary, m));
        m.travelTime = 0;
        QueueMissionEntry(kMissionEmissary, m);
    }
    // Fetched again in each SetUp, after MakeWorld has made the clans; the fixture does not free
    // it.
    CPlayerClan* player = nullptr;
};

// In each row the first two numbers are what the clan has and the last two what it should propose.
// A footmen value of -1 skips that check for the two raids. A small clan gets a smaller proposal:
// with 1 weaponthane and 6 farmers the emissary goes from 5 footmen and 3 weaponthanes down to 3
// and 1. Kind 0 proposes nobody.
TEST_F(MissionTest, ProposedPartiesFollowTheMissionKind) {
    struct Case {
        int kind;
        int16_t weaponthanes, farmers, footmen, thanes;
    } cases[] = {
        {kMissionExploration, 10, 40, 10, 1}, {kMissionCaravan, 10, 40, 9, 2}, {kMissionEmissary, 10, 40, 5, 3},
        {kMissionEmissary, 1, 6, 3, 1},       {kMissionRaid, 10, 40, -1, 8},   {kMissionCattleRaid, 20, 40, -1, 9},
        {0, 10, 40, 0, 0},
    };
    for (const Case& c : cases) {
        player->weaponthanes = {c.weaponthanes, 0, 0, 0};
        player->farmers = {c.farmers, 0, 0, 0};
        if (c.footmen >= 0) {
            EXPECT_EQ(player->SuggestedFootmen(c.kind), c.footmen) << c.kind;
        }
        EXPECT_EQ(player->SuggestedWeaponthanes(c.kind), c.thanes) << c.kind;
    }
    // Clans 31 and 32 are the herdless ones; 30 checks the lower edge of that range.
    EXPECT_TRUE(CClan::IsHerdlessFactionIndex(31));
    EXPECT_TRUE(CClan::IsHerdlessFactionIndex(32));
    EXPECT_FALSE(CClan::IsHerdlessFactionIndex(30));
}

// In the purpose, bits 4, 16, 64 and 256 offer cows, food, goods and horses, while 2, 8, 32 and
// 128 ask for cattle, food, goods and horses. A caravan of type 1 takes 25 cows, 25 food, 20 goods
// and 4 horses of what it offers, and each further type doubles that: type 3 with 4 | 64 | 32
// takes 25 * 4 = 100 cows and 20 * 4 = 80 goods. Nothing is loaded unless something is asked for.
TEST_F(MissionTest, CaravanTakesItsCargoByOfferAndSize) {
    struct Case {
        int32_t purpose, type;
        int16_t cows, food, goods, horses;
    } cases[] = {
        {4 | 16 | 64 | 256 | 2, 1, 25, 25, 20, 4},
        {4 | 64 | 32, 3, 100, 0, 80, 0},
        {16 | 256 | 8, 2, 0, 50, 0, 8},
        {4 | 16, 3, 0, 0, 0, 0},  // wants nothing: carries nothing
        {0x200 | 4, 1, 0, 0, 0, 0},  // a gift exchange
    };
    for (const Case& c : cases) {
        // Stocks and people are refilled because each dispatch takes from them. The leader is not
        // reset, so from the second case on the same person is sent out while already marked as
        // away.
        player->cows = 200, player->food = 300, player->goods = 100, player->horses = 30;
        player->weaponthanes = {10, 0, 0, 0};
        player->farmers = {40, 0, 0, 0};
        CMissionInfo m = Party(2);
        m.purpose = c.purpose;
        m.caravanType = c.type;
        EXPECT_TRUE(player->DispatchMission(kMissionCaravan, m));
        // The dispatch writes the cargo it loaded into the mission it was given, which is why m is
        // read back after the call.
        EXPECT_EQ(m.cows, c.cows) << c.purpose;
        EXPECT_EQ(m.food, c.food) << c.purpose;
        EXPECT_EQ(m.goods, c.goods) << c.purpose;
        EXPECT_EQ(m.tradeHorses, c.horses) << c.purpose;
        EXPECT_EQ(player->cows, 200 - c.cows);
        EXPECT_EQ(player->goods, 100 - c.goods);
        EXPECT_EQ(player->horses, 30 - c.horses);
        EXPECT_EQ(player->weaponthanes.healthy, 7);
        EXPECT_EQ(player->farmers.healthy, 35);
        EXPECT_EQ(player->Person(1)->status, 16);
    }
    // A party that gets away leaves nothing in the queue through this call; only a failed
    // departure adds an entry, as the next test shows.
    EXPECT_TRUE(PendingScenes().empty());
}

TEST_F(MissionTest, EmissaryInTheFourthSeasonCanFailBeforeLeaving) {
    // Two steps later than the date set in SetUp, in the season where the departure die counts;
    // the 1 queued below makes the departure fail.
    ScriptGameDate = 1335 * 11 + 6;
    CMissionInfo m = Party(2);
    m.purpose = 3;
    m.cows = 20;
    dice.Die(1);
    EXPECT_FALSE(ClanLink().DispatchMission(kMissionEmissary, m));
    ASSERT_EQ(PendingScenes().size(), 1u);
    // The failure is told by a scene that is due at once, and the purpose of -1 marks the mission
    // as failed.
    EXPECT_EQ(PendingScenes()[0].countdown, 0);
    EXPECT_EQ(PendingScenes()[0].mission.purpose, -1);
    // The 20 cows are gone even though the dispatch returned false: 200 - 20 = 180. They come
    // back, together with the 3 weaponthanes and 5 footmen, only when the failure entry is taken
    // from the queue below.
    EXPECT_EQ(player->cows, 180);

    const CPendingScene* due = TakeDuePendingEntry(1);
    ASSERT_NE(due, nullptr);
    EXPECT_EQ(due->id, 142);
    EXPECT_EQ(due->kind, -2);
    EXPECT_EQ(player->cows, 200);
    EXPECT_EQ(player->weaponthanes.healthy, 10);
    EXPECT_EQ(player->farmers.healthy, 40);
    EXPECT_EQ(player->Person(1)->status, kPersonHome);
}

TEST_F(MissionTest, EmissaryNeverCarriesTreasure16) {
    player->treasures = TreasureSet();
    player->GainTreasure(16);
    player->GainTreasure(20);
    // The variable holds a place in the list of owned treasures, counted from 1, and not a
    // treasure number. Place 1 is treasure 16, which is refused, so the mission carries 0. As 16
    // stays in the list, place 2 is still treasure 20 on the second pass, and that one leaves the
    // clan.
    for (int n : {1, 2}) {
        CMissionInfo m = Party(2);
        ScriptVarSetInt(kVarMissionPlaceOrTreasure, n);
        EXPECT_TRUE(player->DispatchMission(kMissionEmissary, m));
        EXPECT_EQ(m.treasure, n == 1 ? 0 : 20);
    }
    EXPECT_TRUE(player->treasures.TreasureOwned(16));
    EXPECT_FALSE(player->treasures.TreasureOwned(20));
}

TEST_F(MissionTest, GuidedExplorationTakesTwoSeasonsAndIsNeverLostAtDeparture) {
    // With the tutorial variable set, the travel time of 5 is cut to 2. The purpose has to stay 1,
    // because a departure that failed would have turned it into -1 and queued an entry.
    ScriptVarSetBool(kVarTutorial, true);
    CMissionInfo m = Party(0);
    m.purpose = 1;
    m.travelTime = 5;
    m.destX = 900;
    dice.Die(1);
    EXPECT_TRUE(player->DispatchMission(kMissionExploration, m));
    EXPECT_EQ(m.travelTime, 2);
    EXPECT_EQ(m.purpose, 1);
    EXPECT_TRUE(PendingScenes().empty());
}

TEST_F(MissionTest, EmissaryGiftRaisesOurOwnRelationWithTheTarget) {
    CClan* target = ClanByIndex(2);
    player->treasures = TreasureSet();
    // Both treasure sets are emptied, so place 1 can only mean treasure 20, and finding it with
    // the target afterwards proves that the gift handed it over.
    target->treasures = TreasureSet();
    player->GainTreasure(20);
    ScriptVarSetInt(kVarMissionPlaceOrTreasure, 1);
    CMissionInfo m = Party(2);
    m.purpose = 3;
    m.cows = 10;
    player->Relation(2).attitude = 0;
    const int16_t theirCows = target->cows;
    // The dispatch goes through the scene link here, where other tests call the player clan
    // directly. It takes the treasure and the cows from us; the target receives them only when the
    // queued entry is taken.
    ASSERT_TRUE(ClanLink().DispatchMission(kMissionEmissary, m));
    m.travelTime = 0;  // due this turn
    QueueMissionEntry(kMissionEmissary, m);
    dice.Die(1);  // safe passage
    const CPendingScene* due = TakeDuePendingEntry(1);
    ASSERT_NE(due, nullptr);
    EXPECT_EQ(due->id, 81);
    EXPECT_EQ(due->kind, 1);
    EXPECT_EQ(ScriptVarGetInt(kVarEmissaryGiftValue), 60);
    EXPECT_EQ(target->cows, theirCows + 10);
    EXPECT_TRUE(target->treasures.TreasureOwned(20));
    // The goodwill is ours toward them (the gain is at least 60 / 10 - margin, and the gift adds 15).
    EXPECT_GE(player->Relation(2).attitude, 15 - 5);
    // Clan 2 must not end up with a relation to itself. That would happen if the goodwill were
    // written to the target's relations under the target's own index.
    EXPECT_EQ(target->relations.count(2), 0u);
    EXPECT_GE(player->Relation(2).contact, 3);
}

// Each row gives the scene and its kind for a feuding target, for one with favors and for neither.
// A cow gift (purpose 3), for example, ends in scene 82 with kind -2 in a feud and in scene 81
// with kind 1 otherwise. Purposes 5 and 8 lead to the same scene whatever the relation is.
TEST_F(MissionTest, EmissaryScenesByPurposeFeudAndFavors) {
    struct Scene {
        int32_t id, kind;
    };
    struct Row {
        int32_t purpose;
        Scene feud, favored, plain;
    } rows[] = {
        {1, {74, -2}, {76, 1}, {77, 1}}, {2, {80, -2}, {78, 1}, {79, 1}}, {3, {82, -2}, {81, 1}, {81, 1}},
        {4, {85, -2}, {83, 1}, {84, 1}}, {5, {86, 0}, {86, 0}, {86, 0}},  {6, {92, -2}, {91, -2}, {91, -2}},
        {7, {95, -2}, {93, 1}, {93, 1}}, {8, {96, 1}, {96, 1}, {96, 1}},
    };
    for (const Row& r : rows) {
        for (int way = 0; way < 3; ++way) {
            CClanRelation& rel = player->Relation(2);
            // Feud and favors are both written on every pass, because the relation lives on
            // through the loop and would keep the values of the pass before.
            rel.feud = way == 0 ? 1 : 0;
            rel.favors = way == 1 ? 2 : 0;
            CPendingScene entry;
            entry.kind = kMissionEmissary;
            entry.mission = Party(2);
            entry.mission.purpose = r.purpose;
            entry.mission.cows = 7;
            // Set back to 0 because purpose 6 in a feud leaves 7 here, which would fail the rows
            // after it.
            ScriptVarSetInt(kVarOfferedCows, 0);
            dice.queue.clear();
            dice.Die(1);  // safe passage
            player->MissionReturns(entry);
            const Scene& want = way == 0 ? r.feud : way == 1 ? r.favored : r.plain;
            EXPECT_EQ(entry.id, want.id) << "purpose " << r.purpose << " way " << way;
            EXPECT_EQ(entry.kind, want.kind) << "purpose " << r.purpose << " way " << way;
            // Refused gifts come back to the scene's counts.
            EXPECT_EQ(ScriptVarGetInt(kVarOfferedCows), r.purpose == 6 && way == 0 ? 7 : 0) << r.purpose;
        }
    }
}

// Two identical gift missions are compared that differ only in where the 3 points lie. Health
// serves as the control, so a higher goodwill with diplomacy can come only from the diplomacy
// points.
TEST_F(MissionTest, EmissaryRatingCountsTheDiplomacyPoints) {
    // Fixed dice: the leader's die is half its rating, so three points show in the goodwill.
    ScriptVarSetInt(kVarAverageDie, 1);
    player->GainTreasure(76);
    auto goodwill = [&](MagicArea area) {
        // All flags are wiped first, so the points of the first call do not count in the second.
        // The attitude goes back to 0 for the same reason.
        std::fill(std::begin(player->clanFlags), std::end(player->clanFlags), uint8_t{0});
        player->clanFlags[MagicAreaSlot(area)] = 3;
        player->Relation(2).attitude = 0;
        QueueReturningEmissary(10);
        dice.Die(1);  // safe passage
        dice.Die(1), dice.Die(1);  // opposition 2
        EXPECT_TRUE(ScriptFixedDice());
        EXPECT_NE(TakeDuePendingEntry(1), nullptr);
        ClearPendingQueue();
        return player->Relation(2).attitude;
    };
    const int16_t diplomacy = goodwill(MagicArea::Diplomacy), health = goodwill(MagicArea::Health);
    EXPECT_GT(diplomacy, health);
}

TEST_F(MissionTest, WaylaidEmissaryCanGoOnAndIsDueAtOnce) {
    // No passage die is queued for the first attempt, since a road threat of 50 stops the party in
    // any case. Either of the two waylaying scenes is accepted.
    QueueReturningEmissary(12);
    ScriptVarSetInt(kVarThreatRoads, 50);  // far too dangerous
    const CPendingScene* due = TakeDuePendingEntry(1);
    ASSERT_NE(due, nullptr);
    EXPECT_TRUE(due->id == 140 || due->id == 145) << due->id;
    EXPECT_EQ(due->kind, -2);
    EXPECT_EQ(ScriptVarGetInt(kVarOfferedCows), 12);
    // The interrupted mission is kept apart from the queue. It survives the clearing on the next
    // line, and ResumeMission builds the new entry from it.
    EXPECT_EQ(InterruptedMission().kind, kMissionEmissary);
    ClearPendingQueue();

    player->ResumeMission();
    EXPECT_TRUE(InterruptedMission().resumed);
    ASSERT_EQ(PendingScenes().size(), 1u);
    // A countdown this far below zero makes the resumed party due at once. The 3 weaponthanes are
    // still away, so 7 are at home.
    EXPECT_EQ(PendingScenes()[0].countdown, -50);
    EXPECT_EQ(player->weaponthanes.healthy, 7);
    dice.Die(10);  // the danger is gone for a resumed party
    due = TakeDuePendingEntry(1);
    ASSERT_NE(due, nullptr);
    EXPECT_EQ(due->id, 81);
    // The mark is gone after the arrival, so the protection from the road holds for this one
    // journey and does not pass to the next.
    EXPECT_FALSE(InterruptedMission().resumed);
}

// The target's stocks decide what can be bought: 10 goods count as no surplus, while 100 leave
// enough to trade. In the second case 3 goods are too little for a horse, so the caravan takes
// goods in return. Scene 136 follows each time, even when nothing was traded, and only the text
// differs.
TEST_F(MissionTest, CaravanTradeTellsWhatWasTraded) {
    struct Case {
        const char* what;
        int32_t purpose;
        int16_t cows, food, goods;
        int16_t theirFood, theirGoods;
        const char* text;
    } cases[] = {
        {"goods for cows", 4 | 32, 10, 0, 0, 500, 100, "We traded 10 cattle for 10 cows worth of goods."},
        {"horses wanted, too little value", 64 | 128, 0, 0, 3, 500, 100,
         "We traded 3 cows worth of goods for 3 cows worth of goods."},
        {"nothing to buy", 4 | 8 | 32, 5, 0, 0, 0, 10,
         "We weren't able to trade at all. They couldn't spare any food. They had no surplus trade goods."},
    };
    CClan* target = ClanByIndex(2);
    for (const Case& c : cases) {
        target->food = c.theirFood;
        target->goods = c.theirGoods;
        target->horses = 100;
        target->weaponthanes = {0, 0, 0, 0};
        player->cows = 200, player->goods = 100;
        CPendingScene entry = CaravanAt(2, c.purpose);
        // This cargo was not taken from the clan's 200 cows, so what comes home is added on top:
        // the 5 cows of the last case make 205.
        entry.mission.cows = c.cows;
        entry.mission.food = c.food;
        entry.mission.goods = c.goods;
        player->TradeResults(entry);
        EXPECT_EQ(entry.id, 136) << c.what;
        EXPECT_STREQ(ScriptVars[kVarCaravanResultText].Text(), c.text) << c.what;
    }
    // Nothing bought: the cargo came home.
    EXPECT_EQ(player->cows, 205);
}

// Clan 23 bargains one die harder: the same caravan and the same dice win at clan 2's market
// and lose at clan 23's.
TEST_F(MissionTest, RobbersKeepTheCaravansTreasure) {
    // Zone 1, clan 3's, lies between our zone 0 and the target's zone 2; we feud with 3 and 4.
    MakeMap({{1, {1}}, {3, {0, 2}}, {2, {1}}});
    player->Relation(3).contact = 2;
    player->Relation(3).feud = 1;
    player->Relation(4).feud = 1;
    // The second die is compared with this count: a 1 is below 2 feuds, so the threatened caravan
    // is robbed. Without the second feud the same die would not be below the count.
    ASSERT_EQ(player->FeudCount(), 2);
    player->treasures = TreasureSet();
    CClan* robber = ClanByIndex(3);
    robber->treasures = TreasureSet();
    const int16_t theirCows = robber->cows;
    CPendingScene entry;
    entry.kind = kMissionCaravan;
    entry.mission = Party(2);
    entry.mission.purpose = 4 | 32;  // cows for goods
    entry.mission.cows = 10;
    entry.mission.treasure = 20;
    dice.queue.clear();
    dice.Die(10);  // 8 escorts against a die of 10: threatened
    dice.Die(1);   // 1 below the two feuds: robbed
    player->MissionReturns(entry);
    EXPECT_EQ(entry.id, 144);
    EXPECT_EQ(entry.kind, -12);
    // Clan 4 feuds with us too, but it owns none of the three zones; clan 3 holds the one on the
    // way and is therefore named as the robber.
    EXPECT_EQ(ScriptVars[kVarWaylayingClan].ClanIndex(), 3);
    EXPECT_EQ(robber->cows, theirCows + 10);
    EXPECT_TRUE(robber->treasures.TreasureOwned(20));
    EXPECT_FALSE(player->treasures.TreasureOwned(20));  // not given back as well
    // The waylaid treasure has to read 0, because the robber already has it; a number here would
    // offer the same treasure to the scene a second time.
    EXPECT_EQ(ScriptVarGetInt(kVarWaylaidTreasure), 0);
}

TEST_F(MissionTest, ScenesNameTheSpecialMarketsByClan) {
    CClan* target = ClanByIndex(2);
    // The goods are refilled on each call, since every sale takes some away and a later result
    // could otherwise be limited by the stock instead of the horses' price.
    auto trade = [&] {
        target->goods = 100;
        target->weaponthanes = {0, 0, 0, 0};
        CPendingScene entry = CaravanAt(2, 256 | 32);  // horses for goods, won by 1
        entry.mission.tradeHorses = 2;
        player->TradeResults(entry);
        return std::string(ScriptVars[kVarCaravanResultText].Text());
    };
    EXPECT_EQ(trade(), "We traded 2 horses for 8 cows worth of goods.");
    // Variable 171 names the target as a clan reference: its horses count twice.
    ScriptLoadClan(2);
    ScriptVars[kVarHorseTradeClan] = ScriptAccumulator;
    EXPECT_EQ(trade(), "We traded 2 horses for 17 cows worth of goods.");
    ScriptVarSetInt(kVarHorseTradeClan, 2);  // or by its number
    EXPECT_EQ(trade(), "We traded 2 horses for 17 cows worth of goods.");
    // Switched off before the gift, so that only variable 963 marks clan 2 as special from here
    // on.
    ScriptVarSetInt(kVarHorseTradeClan, 0);
    // A gift to the clan that variable 963 names is treasure 34's special gift.
    ScriptLoadClan(2);
    ScriptVars[kVarGiftClanTreasure34] = ScriptAccumulator;
    CPendingScene gift = CaravanAt(2, 0x200);
    player->TradeResults(gift);
    // The ordinary result would be scene 136, so 961 shows that the special gift took over.
    EXPECT_EQ(gift.id, 961);
    EXPECT_EQ(ScriptVarGetInt(kVarSpecialGiftDelivered), 3);
    ScriptVarSetInt(kVarGiftClanTreasure34, 0);
}

TEST_F(MissionTest, ClanTwentyThreeBargainsHarder) {
    // The world has clans 1 to 4, so 19 more are made to reach clan 23. The pointers are not kept;
    // the clans are found again through ClanByIndex.
    for (int i = 5; i <= 23; ++i) new CClan(true);
    struct Case {
        int16_t target;
        const char* text;
    } cases[] = {{2, "We traded 20 cattle for 23 cows worth of goods."},
                 {23, "We traded 20 cattle for 17 cows worth of goods."}};
    for (const Case& c : cases) {
        CClan* target = ClanByIndex(c.target);
        target->goods = 100;
        // Only the passage die is queued by the helper here, so the 3 and 5 below are the
        // bargaining dice. At clan 2 the 5 counts as 1 and we win by 3 - 1 = 2, which brings 23
        // for 20 cattle. At clan 23 it counts as 5 and we lose by 2, which brings only 17.
        CPendingScene entry = CaravanAt(c.target, 4 | 32, true);
        entry.mission.cows = 20;
        // Ours 3 on a five-sided die; theirs the draw that is 1 on four sides and 5 on five.
        dice.Die(3), dice.Die(5);
        player->TradeResults(entry);
        EXPECT_STREQ(ScriptVars[kVarCaravanResultText].Text(), c.text) << c.target;
    }
}

// A market with nothing to spare is restocked by variable 305 for a later visit.
TEST_F(MissionTest, AnEmptyMarketIsRestockedByVariable305) {
    CClan* target = ClanByIndex(2);
    for (int restock : {0, 3}) {
        // Emptied on each pass because the visit before has restocked the market.
        target->cows = target->food = target->goods = target->horses = 0;
        ScriptVarSetInt(kVarDifficultyBonus, restock);
        CPendingScene entry = CaravanAt(2, 64 | 2 | 8 | 128);
        entry.mission.goods = 5;
        player->TradeResults(entry);
        // The caravan itself still goes home with nothing, as the new stock arrives after the
        // bargaining. rfind with position 0 checks only how the text begins, since remarks on each
        // missing item follow. With a bonus of 3 the target then has 3 * 5 + 10 = 25 cows, 50
        // food, 25 goods and 4 horses.
        EXPECT_EQ(std::string(ScriptVars[kVarCaravanResultText].Text()).rfind("We weren't able to trade at all.", 0), 0u) << restock;
        EXPECT_EQ(target->cows, restock * 5 + 10) << restock;
        EXPECT_EQ(target->food, restock * 10 + 20) << restock;
        EXPECT_EQ(target->goods, restock * 5 + 10) << restock;
        EXPECT_EQ(target->horses, restock + 1) << restock;
    }
}

// Clans 31 and 32 keep no herds: a caravan that wanted horses or cattle hears why, and the
// cattle remark is not said again after the horse one.
TEST_F(MissionTest, WanderingClansGiveTheirOwnNoTradeRemarks) {
    for (int i = 5; i <= 32; ++i) new CClan(true);
    const std::string horses = WorldLore("no_trade_horses_herdless"), cattle = WorldLore("no_trade_cattle_herdless");
    // An empty remark would let a caravan that gave no reason at all pass the comparison below.
    ASSERT_FALSE(horses.empty() || cattle.empty());
    // Clan 31 is asked for horses and cattle but gives just the horse remark; clan 32 is asked for
    // cattle alone and gives the cattle one. Clan 2 is the control: it keeps herds and gives both
    // of the ordinary remarks.
    struct Case {
        int16_t target;
        int32_t purpose;
        std::string text;
    } cases[] = {
        {31, 64 | 2 | 128, "We weren't able to trade at all. " + horses},
        {32, 64 | 2, "We weren't able to trade at all. " + cattle},
        {2, 64 | 2 | 128, "We weren't able to trade at all. They weren't willing to part with any horses. "
                          "They said they needed all their cattle."},
    };
    for (const Case& c : cases) {
        CClan* target = ClanByIndex(c.target);
        target->cows = 0, target->horses = 0;
        CPendingScene entry = CaravanAt(c.target, c.purpose);
        entry.mission.goods = 5;
        player->TradeResults(entry);
        EXPECT_EQ(ScriptVars[kVarCaravanResultText].Text(), c.text) << c.target;
    }
}

}  // namespace
}  // namespace clan_test
