/*
 * Checks how the player's clan differs from an ordinary one, and how scenes and saved games reach
 * it. The fixture builds a world of six clans and hands each test the player's clan and clan 2 as
 * the ordinary one. Operations run on these objects, and their effects are read back from clan
 * fields, script variables and the queue of pending scenes. Within a test the steps build on each
 * other, so a value set early often decides a later check.
 */
#include <gtest/gtest.h>

#include <functional>

#include "tests/game/clan/map_fixture.h"
#include "game/scene/interp/script_attributes.h"
#include "game/scene/pending/pending_queue.h"
#include "tests/game/clan/clan_fixture.h"

using namespace wymr;

namespace clan_test {
namespace {

class PlayerClanTest : public ClanTest {
protected:
    // The queue is emptied before the world is built, so a scene queued while building stays
    // visible to the tests. The clan pointers can only be fetched once the world exists.
    void SetUp() override {
        ClanTest::SetUp();
        ClearPendingQueue();
        MakeWorld(6);
        player = ThePlayerClan();
        base = ClanByIndex(2);
    }
    void TearDown() override {
        ClearPendingQueue();
        ClanTest::TearDown();
    }
    CPlayerClan* player = nullptr;
    CClan* base = nullptr;
};

// Each row runs an operation on the player's clan and on an ordinary one and checks both.
TEST_F(PlayerClanTest, OverridesDifferFromTheBase) {
    // A row's run makes the change, and the two predicates say what the player's clan and the
    // ordinary clan must look like afterwards. Taking 500 goods from 200 leaves 0 in both, but the
    // player's clan also books the full -500 as traded. Setting no thralls frees clan 3 only when
    // the player's clan does it.
    struct Row {
        const char* what;
        std::function<void(CClan&)> run;
        std::function<bool(CClan&)> playerSide, baseSide;
    } rows[] = {
        {"setup choice", [](CClan&) {}, [](CClan& c) { return c.SetupChoice() == 8; },
         [](CClan& c) { return c.SetupChoice() == 5; }},
        {"years as clan type", [](CClan&) {}, [](CClan& c) { return c.YearsAsClanType() == 100; },
         [](CClan& c) { return c.YearsAsClanType() == 100; }},
        {"clan flag 11", [](CClan& c) { c.SetClanFlag(11, 4); },
         [](CClan& c) { return c.clanFlags[10] == 4 && ScriptVarGetInt(kVarMagicArea11Points) == 4; },
         [](CClan& c) { return c.clanFlags[10] == 4; }},
        {"kingship lost", [](CClan& c) { c.kingPerson = 3, c.SetKingship(false); },
         [](CClan& c) { return c.kingPerson == -1 && !c.holdsKingship && ScriptVarGetInt(kVarHoldsKingship) == 0; },
         [](CClan& c) { return c.kingPerson == 3 && !c.holdsKingship; }},
        {"king not dead without kingship", [](CClan& c) { c.kingPerson = 999; },
         [](CClan& c) { return !c.KingIsDead(); }, [](CClan& c) { return !c.KingIsDead(); }},
        {"goods change", [](CClan& c) { c.goods = 200, c.ChangeGoods(-500); },
         [](CClan& c) { return c.goods == 0 && ThePlayerClan()->goodsTradedThisYear == -500; },
         [](CClan& c) { return c.goods == 0; }},
        {"food eaten", [](CClan& c) { c.food = 100, c.ConsumeFood(30); },
         [](CClan& c) { return c.food == 70 && ThePlayerClan()->foodEatenThisYear == 30; },
         [](CClan& c) { return c.food == 70; }},
        {"new adults", [](CClan& c) { c.GrowPopulation(5); },
         [](CClan&) { return ThePlayerClan()->adultsAdded == 5; }, [](CClan&) { return true; }},
        {"thralls left", [](CClan& c) { ClanByIndex(3)->enslaved = true, c.SetThralls(4); },
         [](CClan&) { return ClanByIndex(3)->enslaved; }, [](CClan&) { return ClanByIndex(3)->enslaved; }},
        {"no thralls left", [](CClan& c) { ClanByIndex(3)->enslaved = true, c.SetThralls(0); },
         [](CClan&) { return !ClanByIndex(3)->enslaved; }, [](CClan&) { return ClanByIndex(3)->enslaved; }},
        {"shrine adds the deity", [](CClan& c) { ThePlayerClan()->deityList = 0, c.BuildShrine(DeityBit(2)); },
         [](CClan& c) { return c.HasHolyPlace(DeityBit(2)); }, [](CClan& c) { return c.HasHolyPlace(DeityBit(2)); }},
    };
    // Nothing is reset between rows, so each run sets the fields it depends on. The player's side
    // is checked before the ordinary clan runs, so that second run can't disturb the yearly
    // counters it reads.
    for (const Row& r : rows) {
        r.run(*player);
        EXPECT_TRUE(r.playerSide(*player)) << r.what;
        r.run(*base);
        EXPECT_TRUE(r.baseSide(*base)) << r.what;
    }

    // A new game dates its timers from the day it starts.
    EXPECT_EQ(player->gameStartDate, 14629);
    EXPECT_EQ(player->lastReminder57, 14629);
    EXPECT_EQ(player->lastMythwalkDate, 14629);
    EXPECT_TRUE(IsScenePending(360));  // treasure 15's scene

    // The kingship scene comes once in a short game.
    ScriptVarSetInt(kVarGameLength, 1);
    // The scene belongs to the change from no kingship to kingship, so the flag is cleared first.
    player->holdsKingship = false;
    player->SetKingship(true);
    EXPECT_TRUE(IsScenePending(1382));
    ClearPendingQueue();
    // The clan already holds the kingship here, so the call queues nothing, though it still leaves
    // the variable at 1.
    player->SetKingship(true);
    EXPECT_FALSE(IsScenePending(1382));
    EXPECT_EQ(ScriptVarGetInt(kVarHoldsKingship), 1);

    // An acting leader named by variable 229 stands in for the war leader.
    player->persons.push_back(MakePerson(1, "Arn", 'm', 0, {1, 1, 6.5, 1, 3.5, 1, 1}));
    // Ids count from 1, so the person just added has the list's size as id.
    const int16_t id = static_cast<int16_t>(player->PersonCount());
    // A person reference keeps its tag in the upper half and the 16-bit id in the lower half.
    ScriptVars[kVarActingLeader] = CScriptValue(kScriptPersonTag << 16 | id, 1);
    // The acting leader's third skill is 6.5 and is reported as the whole number 6.
    EXPECT_EQ(player->LeaderRating(), 6);
    EXPECT_EQ(player->LeaderRating2(), 5);
}

// The kingship scene waits for a scene never played: its own play count, not the next one's.
TEST_F(PlayerClanTest, TheKingshipSceneOnlyWhileNeverPlayed) {
    LoadScenes(".scene 1\n end");
    // The play counts are indexed up to 1382 below, so the test must stop if the loaded file has
    // fewer scenes.
    ASSERT_GE(SceneCount(), 1383);
    ScriptVarSetInt(kVarGameLength, 1);
    for (int played : {1382, 1383}) {
        ClearPendingQueue();
        // The count of scene n is at index n - 1. With 1382 marked as played the scene must stay
        // out of the queue, and with only 1383 marked it must come. Reading one entry too far
        // would turn both answers round.
        ScenePlayCounts()[played - 1] = 1;
        player->holdsKingship = false;
        player->SetKingship(true);
        EXPECT_EQ(IsScenePending(1382), played != 1382) << played;
        // The mark is taken back so that the second round has only scene 1383 played.
        ScenePlayCounts()[played - 1] = 0;
    }
    CloseSceneFile();
}

TEST_F(PlayerClanTest, HomeZoneByTheLandClaim) {
    mapbuild::Map m = RowMap(4);
    for (int i = 1; i < 4; ++i) Link(m, i - 1, i);
    LoadTestMap(m);
    EXPECT_EQ(player->HomeZone(-1, 3, true), -1);  // the map names no home
    SetHomeZoneName(1, "zone0");
    // The map is loaded again after the home is named. The same request that failed above now
    // succeeds.
    LoadTestMap(m);
    // A claim of 3 takes the home zone 0 and then two neighbours along the row, 1 and 2. The
    // answer is the last zone taken.
    player->landClaim = 3;
    player->wildLand = 80;
    EXPECT_EQ(player->HomeZone(-1, 3, true), 2);
    EXPECT_EQ(player->zones, (CShortList{0, 1, 2}));
    // 80 + 100. The gain goes with the claim: 3 brings 100 here and in the next test, where one
    // zone fewer is found, and 4 brings 200 there.
    EXPECT_EQ(player->wildLand, 180);
    EXPECT_EQ(zoneOwner(2), 1);
    player->landClaim = 1;
    EXPECT_EQ(player->HomeZone(-1, 3, true), 0);  // a clan with land keeps its first zone
    ClearTestMap();
}

// With no free land beside the home the claim finds nothing, and the fourth claim's last ask,
// made from that failed answer, takes a free zone anywhere on the map.
TEST_F(PlayerClanTest, ALandClaimWithNoFreeNeighbourLooksAnywhere) {
    mapbuild::Map m = RowMap(5);
    // Zones 0, 1 and 2 form one chain, and 3 and 4 a separate pair that can't be reached from the
    // home by neighbours.
    Link(m, 0, 1), Link(m, 1, 2), Link(m, 3, 4);
    SetHomeZoneName(1, "zone0");
    // Both clans lose their zones before each run, since a clan with land would just get its first
    // zone back. Clan 2 then takes zone 2, the only way on from zone 1.
    auto start = [&](int16_t claim) {
        LoadTestMap(m);
        player->zones = CShortList{};
        base->zones = CShortList{};
        base->AddZone(2);
        player->landClaim = claim;
        player->wildLand = 80;
    };
    start(3);
    EXPECT_EQ(player->HomeZone(-1, 3, true), -1) << "the claim's answer, though the clan has land";
    EXPECT_EQ(player->zones, (CShortList{0, 1}));
    EXPECT_EQ(player->wildLand, 180);
    start(4);
    // The draw counts zones from 1, so a 4 is zone 3. It is made only for the fourth claim, after
    // the third has ended in -1.
    dice.Die(4);  // the draw anywhere: zone 3
    EXPECT_EQ(player->HomeZone(-1, 3, true), 3);
    EXPECT_EQ(player->zones, (CShortList{0, 1, 3}));
    EXPECT_EQ(player->wildLand, 280);
    EXPECT_TRUE(dice.queue.empty());
    ClearTestMap();
}

// Variable 1280 tells whether the seven seats hold seven healthy persons at home with seven
// different deities; lost wild land is remembered once while variable 196 or 535 is set.
TEST_F(PlayerClanTest, TheRingsDeitiesAndTheLostWildLand) {
    player->persons.clear();
    for (int d = 1; d <= 7; ++d) {
        // Seats 1 to 7 get deities 2 to 8, all different, so the ring passes until one thing is
        // spoiled.
        player->persons.push_back(MakePerson(1, "Seat", 'm', DeityBit(d + 1), {3, 3, 3, 3, 3, 3, 3}));
        player->ring[d - 1] = static_cast<int16_t>(d);
    }
    auto check = [&] {
        // The variable starts at 7, a value the check doesn't give, so a 0 or 1 read back was
        // really written by this call.
        ScriptVarSetInt(kVarSevenDeitiesRing, 7);
        player->CheckRingDeities();
        return ScriptVarGetInt(kVarSevenDeitiesRing);
    };
    EXPECT_EQ(check(), 1);
    player->Person(7)->SetSickSeasons(1);
    EXPECT_EQ(check(), 0) << "a sick seat";
    // Each fault is mended before the next is made, so every check fails for one reason only.
    player->Person(7)->SetSickSeasons(0);
    player->Person(6)->SetAbsentSeasons(1);
    EXPECT_EQ(check(), 0) << "an absent seat";
    player->Person(6)->SetAbsentSeasons(0);
    // Deity 2 is already held by person 1.
    player->Person(5)->deityMask = DeityBit(2);
    EXPECT_EQ(check(), 0) << "two seats of one deity";
    // Deity 20 is held by nobody else, which leaves the empty seat as the only fault.
    player->Person(5)->deityMask = DeityBit(20);
    player->ring[3] = -1;
    EXPECT_EQ(check(), 0) << "an empty seat";

    player->wildLand = 300;
    player->SetWildLand(250);
    EXPECT_EQ(ScriptVarGetInt(kVarBrokenPromiseWildland), 0) << "variables 196 and 535 unset";
    EXPECT_FALSE(IsScenePending(341));
    ScriptVarSetInt(kVarSecondWildlandPromise, 1);
    player->SetWildLand(260);
    EXPECT_EQ(ScriptVarGetInt(kVarBrokenPromiseWildland), 0) << "a gain";
    // The amount kept is the 260 held before the loss, not the new 200 or the difference of 60.
    player->SetWildLand(200);
    EXPECT_EQ(ScriptVarGetInt(kVarBrokenPromiseWildland), 260);
    EXPECT_TRUE(IsScenePending(341));
    EXPECT_EQ(player->wildLand, 200);
    // Scene 341 is still waiting from the loss before, so it has to be removed to show that the
    // next loss doesn't queue it again.
    ClearPendingQueue();
    player->SetWildLand(100);
    EXPECT_EQ(ScriptVarGetInt(kVarBrokenPromiseWildland), 260) << "remembered once";
    EXPECT_FALSE(IsScenePending(341));
    base->wildLand = 300;
    base->SetWildLand(100);
    EXPECT_EQ(ScriptVarGetInt(kVarBrokenPromiseWildland), 260) << "another clan's loss";
}

TEST_F(PlayerClanTest, PlayerPartRoundTrips) {
    // The qualified call skips the player's own override and writes only the part shared with
    // ordinary clans. Its size is the base for the 129 bytes the player's part adds, a number that
    // changes with any field added to the save.
    const std::vector<uint8_t> baseOnly = Written([&] { player->CClan::Save(); });
    player->goodsMadeThisYear = 11, player->dawnAnswer = 3, player->deityList = 0x12345;
    player->firstYear = false, player->harvestFlagB = true, player->landClaim = 4;
    // A negative number and one with its top bit set would come back changed if the width or the
    // sign were lost.
    player->yearStart[6] = -7, player->lastVar109 = 0xDEADBEEF, player->mythwalkDone[9] = true;
    player->startExploredHexes = 99, player->mysteryLevel[15] = 4, player->mysteryLevel[1] = -1;
    player->mapStartCount = 5, player->scene68Seen = true;
    const std::vector<uint8_t> bytes = Written([&] { player->Save(); });
    EXPECT_EQ(bytes.size(), baseOnly.size() + 129);

    ResetClans();
    auto* loaded = new CPlayerClan(false);
    ASSERT_EQ(ReadBack(bytes, [&] { loaded->Load(); }), 0);
    EXPECT_EQ(loaded->goodsMadeThisYear, 11);
    EXPECT_EQ(loaded->dawnAnswer, 3);
    EXPECT_EQ(loaded->deityList, 0x12345u);
    EXPECT_FALSE(loaded->firstYear);
    EXPECT_TRUE(loaded->harvestFlagB);
    EXPECT_EQ(loaded->landClaim, 4);
    EXPECT_EQ(loaded->yearStart[6], -7);
    EXPECT_EQ(loaded->lastVar109, 0xDEADBEEFu);
    EXPECT_TRUE(loaded->mythwalkDone[9]);
    EXPECT_EQ(loaded->startExploredHexes, 99);
    EXPECT_EQ(loaded->mysteryLevel[15], 4);
    EXPECT_EQ(loaded->mysteryLevel[1], -1);
    // The map start count and the scene 68 flag were set before saving but come back at their
    // starting values, because they aren't part of the save.
    EXPECT_EQ(loaded->mapStartCount, 0);
    EXPECT_FALSE(loaded->scene68Seen);
    // Saving the loaded clan must give the same bytes, which also covers the saved fields not
    // compared one by one.
    EXPECT_EQ(Written([&] { loaded->Save(); }), bytes);
}

TEST_F(PlayerClanTest, ScenesReachTheClansThroughTheAttributeTables) {
    // The variable fills the low 8 bits and the attribute the bits above, under the top bit.
    // Attribute 9 of variable 40 is 0x8928.
    auto word = [](int attribute, int variable) { return static_cast<uint16_t>(0x8000 | attribute << 8 | variable); };
    player->cows = 321;
    ScriptVarSetInt(kVarPlayerClanSlot, 5);  // variable 0 names the player's clan whatever it holds
    ScriptLoadOperand(word(9, 0));
    EXPECT_EQ(ScriptAccumulator.ToInt(), 321);
    ScriptVars[kVarWorldClan40] = ClanReference(3);
    ScriptLoadOperand(word(9, 40));
    EXPECT_EQ(ScriptAccumulator.ToInt(), ClanByIndex(3)->cows);
    EXPECT_EQ(player->relations.count(3), 0u);  // only relation words make a record
    ScriptAccumulator.AssignInt(100);
    ScriptStoreAccumulator(word(5, 40));
    // Attitude is cut to 75 when 100 is stored. Cows are held at 0 in the same way when -5 is
    // stored below.
    EXPECT_EQ(player->Relation(3).attitude, 75);
    ScriptAccumulator.AssignInt(-5);
    ScriptStoreAccumulator(word(9, 40));
    EXPECT_EQ(ClanByIndex(3)->cows, 0);
    ScriptAccumulator.AssignInt(1);
    ScriptStoreAccumulator(word(31, 40));
    EXPECT_EQ(player->Relation(3).feud, 1);
    ScriptLoadOperand(word(56, 40));
    EXPECT_EQ(ScriptAccumulator.OwnText(), ClanByIndex(3)->name);
    // Relation words of variable 0 make the player's record 0, which saves and loads.
    ScriptAccumulator.AssignInt(-20);
    ScriptStoreAccumulator(word(5, 0));
    // Without the record the later check would read a fresh entry made by the index operator, so
    // the test stops here if it is absent.
    ASSERT_EQ(player->relations.count(0), 1u);
    const std::vector<uint8_t> saved = Written([&] { SaveClanRelations(player->relations); });
    ClanRelationMap back;
    ASSERT_EQ(ReadBack(saved, [&] { LoadClanRelations(back, kMaxClans); }), 0);
    EXPECT_EQ(back[0].attitude, -20);
    // Queuing the reminder scene restarts the player's timer.
    ScriptAttributes().RestartReminder(777);
    EXPECT_EQ(player->lastReminder56, 777);
    // With no clans left, reading an attribute must give 0. The accumulator held -20 before, so
    // the 0 comes from this load.
    ResetClans();
    ScriptLoadOperand(word(9, 0));
    EXPECT_EQ(ScriptAccumulator.ToInt(), 0);
}

}  // namespace
}  // namespace clan_test
