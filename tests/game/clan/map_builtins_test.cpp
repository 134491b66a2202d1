// The scene code's map built-ins (routes, revealed areas), set membership and played scenes.
#include <vector>

#include "game/clan/flow/scene_flow_link.h"
#include "game/clan/world/exploration_grid.h"
#include "game/clan/world/explored_routes.h"
#include "game/scene/file/scene_file.h"
#include "tests/game/clan/builtin_eval.h"
#include "tests/game/clan/clan_fixture.h"
#include "tests/game/clan/map_fixture.h"

using namespace wymr;

namespace clan_test {
namespace {

// A place's position in the table below is also its zone number, so reordering the rows changes
// which zone a clan is given. An owner of 0 means that no clan holds the zone.
struct NamedMapPlace {
    const char* name;
    int x, y;  // its label; the cell in the comment
    int16_t owner;
};
// Clans 8, 10 and 11 share the player's tribe (0), clan 9 is in another.
constexpr NamedMapPlace kNamedMapPlaces[] = {
    {"Home", 64, 56, 1},     // (2, 2)
    {"P0", 304, 56, 0},      // (2, 10)
    {"C8", 64, 290, 8},      // (11, 2)
    {"P1", 604, 290, 0},     // (11, 20)
    {"C10", 64, 550, 10},    // (21, 2)
    {"P2", 604, 550, 0},     // (21, 20)
    {"C11", 604, 800, 11},   // (30, 20)
    {"C9", 304, 800, 9},     // (30, 10)
};

// Builds a map of small zones at known cells, so that a test can name the exact cells a built-in
// should reveal.
class MapBuiltinsTest : public ClanTest {
protected:
    void SetUp() override {
        ClanTest::SetUp();
        MakeWorld(11);
        InstallSceneFlow();
        mapbuild::Map m;
        for (const NamedMapPlace& p : kNamedMapPlaces) {
            m.zones.push_back(mapbuild::BoxZone(p.name, p.x, p.y, 1, 1));
            // Gives the zone a list of neighbours that is present but empty.
            m.zones.back().neighbours.emplace();
        }
        LoadTestMap(m);
        for (int16_t z = 0; z < static_cast<int16_t>(std::size(kNamedMapPlaces)); ++z)
            if (kNamedMapPlaces[z].owner > 0) ClanByIndex(kNamedMapPlaces[z].owner)->AddZone(z);
        for (int c = 1; c <= 11; ++c) ClanByIndex(c)->tribe = 0, ClanByIndex(c)->active = true;
        // Must come after the loop, which puts all eleven clans in tribe 0.
        ClanByIndex(9)->tribe = 3;
        WorldContent w = World();
        // P3 to P6 are named here but have no zone on the map, so routes can reach P0 to P2 alone.
        w.tribeRoutePlaces = {"P0", "P1", "P2", "P3", "P4", "P5", "P6"};
        SetWorldContent(std::move(w));
        ClearExplorationGrid();
    }
    void TearDown() override {
        ClearExplorationGrid();
        ClearTestMap();
        ClanTest::TearDown();
    }
};

// The built-in answers a membership question and, as a side effect, reveals the tribe's places and
// sets the route variables.
TEST_F(MapBuiltinsTest, RoutesOfTheTribe) {
    ScriptVars[1].Clear();
    for (int c : {2, 3}) ScriptVars[1].AddClan(c);
    ScriptVars[2] = ClanReference(3);
    EXPECT_TRUE(Eval({0x726, V(1), V(2)}).IsTrue());  // the membership test's answer
    // The last two cells stay hidden: clan 9 belongs to another tribe, and (2, 2) is the player's
    // own home.
    const struct {
        int row, column;
        bool explored;
    } cells[] = {{11, 2, true}, {2, 10, true}, {21, 2, true}, {11, 20, true}, {30, 20, true}, {21, 20, true},
                 {30, 10, false}, {2, 2, false}};
    for (const auto& c : cells) EXPECT_EQ(ExplorationCell(c.row, c.column), c.explored) << c.row << "," << c.column;
    for (int v : {401, 404, 396}) EXPECT_EQ(ScriptVarGetInt(static_cast<int16_t>(v)), 1) << v;

    ClearExplorationGrid();
    // This variable is set to 0 while kVarTribeRoute2 keeps its 1, so the checks below show that a
    // call without fellow members neither sets nor clears them.
    ScriptVarSetInt(kVarTribeRoute3, 0);
    PlayerClan()->tribe = 5;  // nobody else in it
    ScriptVars[2] = ClanReference(4);
    EXPECT_FALSE(Eval({0x726, V(1), V(2)}).IsTrue());
    EXPECT_EQ(countExploredHexes(), 0);
    EXPECT_EQ(ScriptVarGetInt(kVarTribeRoute3), 0);
    EXPECT_EQ(ScriptVarGetInt(kVarTribeRoute2), 1);
}

TEST_F(MapBuiltinsTest, RouteToTheFirstPlaceAndRandomAreas) {
    Eval({0x729});
    for (int column = 2; column <= 10; ++column) EXPECT_TRUE(ExplorationCell(2, column)) << column;
    EXPECT_FALSE(ExplorationCell(3, 2));  // width 0
    // From home at column 2 to P0 at column 10 along row 2 makes nine cells, and the count shows
    // that nothing else was marked.
    EXPECT_EQ(countExploredHexes(), 9);

    ClearExplorationGrid();
    ScriptVarSetInt(kVarThreatRoads, 0);
    ScriptVarSetInt(kVarThreatUndead, 5);
    // The first roll is the row and the second the column of the centre; radius 4 then reaches up
    // to row 20 - 4 = 16.
    dice.Die(20), dice.Die(15);
    Eval({0x73B});
    EXPECT_TRUE(ExplorationCell(20, 15));
    EXPECT_TRUE(ExplorationCell(16, 15));  // radius 4
    // The call lowers the threat variables by one, from 0 to -1 and from 5 to 4, with no stop at
    // zero.
    EXPECT_EQ(ScriptVarGetInt(kVarThreatRoads), -1);
    EXPECT_EQ(ScriptVarGetInt(kVarThreatChaos), -1);
    EXPECT_EQ(ScriptVarGetInt(kVarThreatUndead), 4);

    // The route an exploration left for its scene: marked once, then forgotten.
    ClearExplorationGrid();
    // Held, then from row 5, column 3 to row 5, column 6, with width 0: four cells.
    HeldExploredRoute() = {true, 5, 3, 5, 6, 0};
    Eval({0x73A});
    for (int column = 3; column <= 6; ++column) EXPECT_TRUE(ExplorationCell(5, column)) << column;
    EXPECT_EQ(countExploredHexes(), 4);
    EXPECT_FALSE(HeldExploredRoute().held);
}

TEST_F(MapBuiltinsTest, MembershipAndPlayedScenes) {
    ScriptVars[1].Clear();
    for (int c : {2, 5}) ScriptVars[1].AddClan(c);
    ScriptVars[2] = ClanReference(5);
    ScriptVars[kVarCaravanSize] = ClanReference(4);
    ScriptVars[4].AssignInt(7);
    const struct {
        const char* what;
        std::vector<uint16_t> code;
        bool answer;
    } cases[] = {
        {"a member", {0x727, V(1), V(2)}, true},
        {"not a member", {0x727, V(1), V(3)}, false},
        {"a number holds itself", {0x727, V(4), L(7)}, true},
        {"played", {0x74A, 1}, true},
        {"never played", {0x74A, 2}, false},
        {"no such scene", {0x74A, 999}, false},
    };
    LoadScenes(".scene 1\n end\n.scene 2\n end");
    // Play counts are stored by scene number less one, so this marks scene 1 as played and leaves
    // scene 2 at zero.
    ScenePlayCounts()[0] = 1;
    for (const auto& k : cases) EXPECT_EQ(Eval(k.code).IsTrue(), k.answer) << k.what;
}

}  // namespace
}  // namespace clan_test
