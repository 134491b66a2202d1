// Exploring parties coming home on a small map: the places they reach choose the scene, the
// dangers of the road, and the routes marked on the exploration grid.
#include <gtest/gtest.h>

#include <string>

#include "game/clan/flow/scene_flow_link.h"
#include "game/clan/magic/achievement_progress.h"
#include "game/clan/world/exploration_grid.h"
#include "game/clan/world/explored_routes.h"
#include "game/scene/file/scene_file.h"
#include "game/scene/omen/year_omen.h"
#include "game/scene/pending/pending_queue.h"
#include "game/scene/scene/current_scene.h"
#include "game/scene/value/clan_link.h"
#include "tests/game/clan/clan_fixture.h"
#include "tests/game/clan/map_fixture.h"
#include "tools/sceneasm/sceneasm.h"

using namespace wymr;

namespace clan_test {
namespace {

// Zone i lies at x = 300 i, y = 300 (row), its label in the middle of its box.
struct Place {
    const char* name;
    int16_t owner;
};
constexpr Place kPlaces[] = {{"Stonehollow", 1}, {"Grey Wastes", 0}, {"Thornwood", 0}, {"Plainfield", 3},
                             {"Nowhere", 0},     {"Twin Meads", 0},  {"Wildwood", 0},  {"Mossdeep", 0},
                             {"Elkmoor", 0}};
constexpr int kHome = 0, kGreyWastes = 1, kPlainfield = 3, kNowhere = 4;

class ExplorationTest : public ClanTest {
protected:
    void SetUp() override {
        ClanTest::SetUp();
        LoadScenes(".scene 1\n end");
        YearOmen = kOmenNone;
        MakeWorld(4);
        ClearPendingScenes();
        InstallSceneFlow();
        mapbuild::Map m;
        for (size_t i = 0; i < std::size(kPlaces); ++i) {
            m.zones.push_back(mapbuild::BoxZone(kPlaces[i].name, static_cast<int>(300 * (i % 3)),
                                                static_cast<int>(300 * (i / 3)), 60, 52));
            m.zones.back().labelX = m.zones.back().left + 30;
            m.zones.back().labelY = m.zones.back().top + 26;
            m.zones.back().neighbours.emplace();
        }
        LoadTestMap(m);
        for (CClan* c : Clans()) c->zones = CShortList();
        for (size_t i = 0; i < std::size(kPlaces); ++i)
            if (kPlaces[i].owner) ClanByIndex(kPlaces[i].owner)->AddZone(static_cast<int16_t>(i));
        player = ThePlayerClan();
        player->persons.clear();
        player->persons.push_back(MakePerson(1, "Leader", 'm', 0, {3, 3, 3, 3, 3, 3, 3}));
        player->weaponthanes = {7, 0, 0, 0};
        player->farmers = {35, 0, 0, 0};
        player->horses = 30;
        player->magic = 3;
        player->startExploredHexes = 0;
        ClearExplorationGrid();
        HeldExploredRoute() = {};
        ClearAchievementProgress();
        ScriptVarSetInt(kVarThreatRoads, 0);
        ScriptVarSetInt(kVarRoadDanger, 0);
        ScriptGameDate = 1335 * 11 + 4;
    }
    void TearDown() override {
        ClearPendingScenes();
        ClearTestMap();
        CloseSceneFile();
        SetClanLink(nullptr);
        ClanTest::TearDown();
    }
    static void Label(int zone, int16_t& x, int16_t& y) {
        x = MapZone(zone)->labelX;
        y = MapZone(zone)->labelY;
    }
    // A party of 3 weaponthanes and 5 footmen back from the zone, through the pending queue.
    const CPendingScene& Return(int zone, int32_t purpose = 1, int16_t footmen = 5, int16_t weaponthanes = 3) {
        CMissionInfo m;
        m.leader = 1;
        m.purpose = purpose;
        m.footmen = footmen;
        m.weaponthanes = weaponthanes;
        m.exploreZone = 2;
        Label(zone, m.destX, m.destY);
        QueueMissionEntry(kMissionExploration, m);
        const CPendingScene* due = TakeDuePendingEntry(1);
        EXPECT_NE(due, nullptr);
        returned = due ? *due : CPendingScene();
        ClearPendingQueue();
        return returned;
    }
    static void Played(int32_t scene) { ScenePlayCounts()[scene - 1] = 1; }
    CPlayerClan* player = nullptr;
    CPendingScene returned;
};

TEST_F(ExplorationTest, PartyWithoutEscortOrLostAtDepartureFindsNothing) {
    EXPECT_EQ(Return(kGreyWastes, 1, 0, 0).id, 131);
    EXPECT_EQ(returned.kind, -2);
    EXPECT_EQ(countExploredHexes(), 0);

    struct Case {
        int32_t purpose, scene;
    } cases[] = {{2, 109}, {3, 1701}};
    for (const Case& c : cases) {
        Return(kGreyWastes, c.purpose);
        EXPECT_EQ(returned.id, c.scene);
        EXPECT_EQ(returned.kind, -2);
        // The escort that left never comes back.
        EXPECT_EQ(player->weaponthanes.healthy, 7);
        EXPECT_EQ(player->farmers.healthy, 35);
        EXPECT_EQ(countExploredHexes(), 0);
    }
}

TEST_F(ExplorationTest, NamedPlacesChooseTheirScenes) {
    struct Case {
        const char* place;
        int16_t magic, weaponthanes;
        int32_t scene;
        bool held;
    } cases[] = {
        {"Grey Wastes", 3, 3, 653, false}, {"Twin Meads", 3, 3, 892, true}, {"Wildwood", 0, 3, 130, true},
        {"Wildwood", 3, 3, 1412, false},   {"Mossdeep", 3, 0, 124, true},   {"Elkmoor", 3, 3, 1414, false},
    };
    for (const Case& c : cases) {
        int zone = 0;
        while (std::string(kPlaces[zone].name) != c.place) ++zone;
        ClearExplorationGrid();
        HeldExploredRoute() = {};
        player->magic = c.magic;
        dice.queue.clear();
        dice.Die(2), dice.Die(1);  // the roads stay as they were; safe passage
        Return(zone, 1, 5, c.weaponthanes);
        EXPECT_EQ(returned.id, c.scene) << c.place;
        EXPECT_EQ(returned.kind, 1) << c.place;
        EXPECT_EQ(HeldExploredRoute().held, c.held) << c.place;
        EXPECT_EQ(countExploredHexes() == 0, c.held) << c.place;
        EXPECT_EQ(player->lastEventDraw, ScriptGameDate);
    }
    // The held route is the scene's to mark: from home (row 1) to Elkmoor's row 10 cell and around it.
    ClearExplorationGrid();
    HeldExploredRoute() = {true, 1, 1, 10, 10, 1};
    RunSceneCode(" mark_route_explored end");
    EXPECT_FALSE(HeldExploredRoute().held);
    EXPECT_TRUE(ExplorationCell(1, 1));
    EXPECT_TRUE(ExplorationCell(10, 10));
    EXPECT_TRUE(ExplorationCell(10, 11));
    EXPECT_FALSE(ExplorationCell(10, 12));
    EXPECT_GT(AchievementProgress(19), 0);
}

TEST_F(ExplorationTest, GuidedPartyIsSafeAndTakesTheFixedFallback) {
    ScriptVarSetBool(kVarTutorial, true);
    ScriptVarSetInt(kVarThreatRoads, 500);  // no escort could get through this
    dice.Die(2), dice.Die(10);
    EXPECT_EQ(Return(kGreyWastes).id, 1141);
    EXPECT_EQ(returned.kind, 1);
    EXPECT_STREQ(ScriptVars[kVarExplorationDirection].Text(), "east");
    EXPECT_GT(countExploredHexes(), 0);

    // Once played, the fallback scene is never chosen again: a quiet journey instead.
    Played(1141);
    dice.queue.clear();
    dice.Die(2), dice.Die(10), dice.Die(4);
    EXPECT_EQ(Return(kGreyWastes).id, 100);
    EXPECT_EQ(returned.kind, -2);
}

TEST_F(ExplorationTest, StrangersLandAndTheFallbackRoll) {
    dice.Die(2), dice.Die(1), dice.Die(1);
    EXPECT_EQ(Return(kPlainfield).id, 1660);
    EXPECT_EQ(ScriptVars[kVarOpponent].ClanIndex(), 3);
    player->SetFeud(3, 1);
    dice.queue.clear();
    dice.Die(2), dice.Die(1), dice.Die(3);  // not to a feuding clan: the fallback's 781
    EXPECT_EQ(Return(kPlainfield).id, 781);
    Played(781);
    dice.queue.clear();
    dice.Die(2), dice.Die(1), dice.Die(3), dice.Die(4);
    EXPECT_EQ(Return(kNowhere).id, 100);
}

// The fallback roll of a place that chose nothing, in the year 1335: each die's scene and
// the conditions of dice 4 (the clan's early years, from variable 305) and 8 (clan 35's hate).
TEST_F(ExplorationTest, TheFallbackRollByItsDie) {
    struct Row {
        int roll, v305, attitude35;
        int32_t scene;
    } rows[] = {{1, 0, 0, 698},  {2, 0, 0, 1141}, {3, 0, 0, 781},   {4, 1, 0, 1108}, {4, 2, 0, 100},
                {5, 0, 0, 1213}, {6, 0, 0, 1263}, {7, 0, 0, 1430},  {8, 0, -26, 1344}, {8, 0, -25, 100}};
    for (const Row& r : rows) {
        ScriptVarSetInt(kVarDifficultyBonus, r.v305);
        player->Relation(35).attitude = static_cast<int16_t>(r.attitude35);
        dice.queue.clear();
        dice.Die(2), dice.Die(1), dice.Die(r.roll), dice.Die(4);  // roads, passage, the roll, no other report
        EXPECT_EQ(Return(kNowhere).id, r.scene) << r.roll << " " << r.v305 << " " << r.attitude35;
        EXPECT_EQ(returned.kind, r.scene == 100 ? -2 : 1) << r.roll;
    }
    ScriptVarSetInt(kVarDifficultyBonus, 0);
}

// The passage: the escort against the roads' danger (variable 80, 100 more with variable 413)
// and a die of 10; a party that cannot be waylaid always gets through.
TEST_F(ExplorationTest, ThePassageByStrengthAndDanger) {
    struct Row {
        const char* what;
        int v80, v413, purpose, die;
        bool safe;
    } rows[] = {
        {"8 against 0, a die of 8", 0, 0, 1, 8, true},
        {"8 against 0, a die of 9", 0, 0, 1, 9, false},
        {"8 against 3, a die of 5", 3, 0, 1, 5, true},
        {"8 against 3, a die of 6", 3, 0, 1, 6, false},
        {"variable 413 adds 100", -99, 1, 1, 7, true},
        {"variable 413 adds 100, a die of 8", -99, 1, 1, 8, false},
        {"a party that cannot be waylaid", 900, 0, 4, 10, true},
    };
    for (const Row& r : rows) {
        ScriptVarSetInt(kVarThreatRoads, r.v80);
        ScriptVarSetInt(kVarRoadDanger, r.v413);
        dice.queue.clear();
        dice.Die(2), dice.Die(r.die), dice.Die(7), dice.Die(4);  // roads, passage, fallback 1430
        const int32_t scene = Return(kNowhere, r.purpose).id;
        EXPECT_EQ(scene != 108 && scene != 143, r.safe) << r.what << ": " << scene;
    }
    ScriptVarSetInt(kVarThreatRoads, 0);
    ScriptVarSetInt(kVarRoadDanger, 0);
}

TEST_F(ExplorationTest, KnownPlaceTellsOfACraft) {
    player->crafts[3] = -1;
    dice.Die(1), dice.Die(5);
    EXPECT_EQ(Return(kHome).id, 104);
    EXPECT_EQ(returned.kind, -2);
    EXPECT_EQ(player->crafts[3], 0);
    EXPECT_STRNE(ScriptVars[kVarExplorationDirection].Text(), "unknown");
    EXPECT_TRUE(ExplorationCell(0, 0));
    Played(104);
    dice.queue.clear();
    dice.Die(1), dice.Die(5), dice.Die(2);
    EXPECT_EQ(Return(kHome).id, 102);
}

TEST_F(ExplorationTest, PartyForOurOwnLandsLeavesQuickerAndIsNotLost) {
    CMissionInfo m;
    m.leader = 1;
    m.purpose = 1;
    m.travelTime = 3;
    m.footmen = 2;
    Label(kHome, m.destX, m.destY);
    dice.Die(101);  // a roll of 1 for any danger of 100 but its own lands' 100 more
    EXPECT_TRUE(player->DispatchMission(kMissionExploration, m));
    EXPECT_EQ(m.travelTime, 1);  // near, and known
    EXPECT_EQ(m.purpose, 1);
    EXPECT_TRUE(PendingScenes().empty());
}

TEST_F(ExplorationTest, TheDepartureGoesByTheZoneAtTheDestination) {
    // Our home zone's label point lies inside the Grey Wastes: leaving, the party is bound for
    // the wastes (not our lands); back, the label point still counts as a known place.
    int16_t x = 0, y = 0;
    Label(kGreyWastes, x, y);
    mapZones[kHome].labelX = x, mapZones[kHome].labelY = y;
    ASSERT_EQ(zoneAt(x, y), kGreyWastes);
    CMissionInfo m;
    m.leader = 1;
    m.purpose = 1;
    m.travelTime = 3;
    m.footmen = 2;
    m.destX = x, m.destY = y;
    dice.queue.clear();
    dice.Die(3);
    EXPECT_TRUE(player->DispatchMission(kMissionExploration, m));
    EXPECT_EQ(m.travelTime, 2);  // near, but not our own lands
    ClearPendingQueue();
    dice.queue.clear();
    dice.Die(1), dice.Die(1);  // safe, then the known place's first scene
    EXPECT_EQ(Return(kHome).id, 1415);
}

TEST_F(ExplorationTest, WaylaidPartyTakesLossesAndCanGoOn) {
    ScriptVarSetInt(kVarThreatRoads, 50);
    player->farmers = {20, 0, 0, 0};
    player->weaponthanes = {0, 0, 0, 0};
    dice.Die(2), dice.Die(10), dice.Die(1);  // roads, passage lost, not waylaid by a clan
    dice.Die(3), dice.Die(11), dice.Die(2), dice.Die(5);
    Return(kNowhere, 1, 20, 10);
    EXPECT_EQ(returned.id, 143);
    EXPECT_EQ(returned.kind, -12);
    EXPECT_EQ(ScriptVarGetInt(kVarOurFootmenKilled), 3);
    EXPECT_EQ(ScriptVarGetInt(kVarOurFootmenWounded), 11);
    EXPECT_EQ(ScriptVarGetInt(kVarOurWeaponthanesKilled), 1);
    EXPECT_EQ(ScriptVarGetInt(kVarOurWeaponthanesWounded), 2);
    EXPECT_EQ(InterruptedMission().kind, kMissionExploration);
    EXPECT_LT(player->weaponthanes.healthy, 10);

    // The scene sends it on: the road is behind it now.
    InstallSceneFlow();
    RunSceneCode(" resume_mission end");
    ASSERT_EQ(PendingScenes().size(), 1u);
    EXPECT_EQ(PendingScenes()[0].countdown, -50);
    dice.queue.clear();
    dice.Die(2), dice.Die(10), dice.Die(8);
    const CPendingScene* due = TakeDuePendingEntry(1);
    ASSERT_NE(due, nullptr);
    EXPECT_NE(due->id, 143);
    EXPECT_GT(countExploredHexes(), 0);
}

}  // namespace
}  // namespace clan_test
