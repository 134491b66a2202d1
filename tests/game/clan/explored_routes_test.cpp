// Routes on the exploration grid and the explorer achievement they feed.
#include <gtest/gtest.h>

#include <set>
#include <utility>

#include "game/clan/magic/achievement_progress.h"
#include "game/clan/world/exploration_grid.h"
#include "game/clan/world/explored_routes.h"
#include "game/scene/vars/script_vars.h"
#include "tests/game/clan/clan_fixture.h"
#include "game/clan/record/clan.h"

using namespace wymr;

namespace {

std::set<std::pair<int, int>> Explored() {
    std::set<std::pair<int, int>> cells;
    for (int r = 0; r < kExplorationRows; ++r)
        for (int c = 0; c < kExplorationColumns; ++c)
            if (ExplorationCell(r, c)) cells.insert({r, c});
    return cells;
}

TEST(ExploredRoutes, HexAreasStayInsideTheGrid) {
    ClearExplorationGrid();
    takeMapDirty();
    markHexExplored(0, 0, 1);
    EXPECT_EQ(Explored(), (std::set<std::pair<int, int>>{{0, 0}, {0, 1}, {1, 0}, {1, 1}}));
    EXPECT_EQ(MapDirtyFlag(), 1);

    // Odd rows lie half a cell to the left: their neighbours above and below are c - 1 and c.
    ClearExplorationGrid();
    markHexExplored(5, 10, 1);
    EXPECT_EQ(Explored(), (std::set<std::pair<int, int>>{{4, 9}, {4, 10}, {5, 9}, {5, 10}, {5, 11}, {6, 9}, {6, 10}}));

    ClearExplorationGrid();
    markHexExplored(5, 26, 2);
    for (const auto& [r, c] : Explored()) EXPECT_LE(c, 26);
    EXPECT_EQ(Explored().size(), 13u);  // 19 of a whole area less the 6 beyond column 26
    ClearExplorationGrid();
    markHexExplored(-1, 3, 3);
    EXPECT_TRUE(Explored().empty());
}

// The area is defined by steps between neighbours that stay on the grid: the walk gives the
// cells of that recursive definition from every cell of the grid, up to a radius past the corners.
void MarkByDefinition(std::set<std::pair<int, int>>& cells, int row, int column, int radius) {
    if (row < 0 || row >= kExplorationRows || column < 0 || column >= kExplorationColumns) return;
    cells.insert({row, column});
    if (radius <= 0) return;
    const int k = column - (row & 1);
    const int around[6][2] = {{row - 1, k}, {row - 1, k + 1}, {row, column - 1}, {row, column + 1}, {row + 1, k}, {row + 1, k + 1}};
    for (const auto& [r, c] : around) MarkByDefinition(cells, r, c, radius - 1);
}

TEST(ExploredRoutes, HexAreasAreEveryCellWithinTheRadius) {
    for (int radius : {-1, 0, 1, 2, 4})
        for (int r = 0; r < kExplorationRows; ++r)
            for (int c = 0; c < kExplorationColumns; ++c) {
                std::set<std::pair<int, int>> expected;
                MarkByDefinition(expected, r, c, radius);
                ClearExplorationGrid();
                markHexExplored(r, c, radius);
                ASSERT_EQ(Explored(), expected) << r << "," << c << " radius " << radius;
            }
    // Wider than the grid: all of it.
    ClearExplorationGrid();
    markHexExplored(31, 26, 80);
    EXPECT_EQ(Explored().size(), size_t(kExplorationRows * kExplorationColumns));
}

TEST(ExploredRoutes, LinesMarkEveryStepAndTheirWidth) {
    ClearExplorationGrid();
    markLineExplored(3, 4, 3, 4, 1);  // a single point: its area only
    EXPECT_EQ(Explored().size(), 7u);

    ClearExplorationGrid();
    markLineExplored(2, 0, 2, 5, 0);
    EXPECT_EQ(Explored(), (std::set<std::pair<int, int>>{{2, 0}, {2, 1}, {2, 2}, {2, 3}, {2, 4}, {2, 5}}));

    // Steep and backwards: one cell a row, the column following the error term.
    ClearExplorationGrid();
    markLineExplored(6, 2, 0, 0, 0);
    EXPECT_EQ(Explored(), (std::set<std::pair<int, int>>{{6, 2}, {5, 2}, {4, 1}, {3, 1}, {2, 1}, {1, 0}, {0, 0}}));

    // Map points are turned into cells first.
    ClearExplorationGrid();
    markRouteExplored(4, 4, 64, 4, 0);
    EXPECT_EQ(Explored(), (std::set<std::pair<int, int>>{{0, 0}, {0, 1}, {0, 2}}));
}

TEST(ExploredRoutes, ExplorerProgressFollowsTheShareOfTheGrid) {
    ScriptResetAllVars();
    struct Case {
        int cells;
        bool markers;
        int progress;
    } cases[] = {{0, false, 0}, {432, false, 58}, {760, false, 95}, {760, true, 97}, {864, false, 92}, {864, true, 94}};
    for (const Case& c : cases) {
        ClearAchievementProgress();
        ClearExplorationGrid();
        for (int i = 0; i < c.cells; ++i) SetExplorationCell(i / kExplorationColumns, i % kExplorationColumns, true);
        ScriptVarSetInt(kVarTribeRoute2, c.markers ? 1 : 0);
        ScriptVarSetInt(902, c.markers ? 1 : 0);
        Achievements::reportExplorerProgress();
        EXPECT_EQ(AchievementProgress(19), c.progress) << c.cells;
    }
    ScriptResetAllVars();
}

// Of 100 hexes left to explore at the start, 85 newly explored are r = 100: 92 and the markers,
// as full exploration gives; 73 and 72 are r = 85 and 84, which the markers do not raise.
using ExplorerProgress = clan_test::ClanTest;

TEST_F(ExplorerProgress, AtEightyFiveAndSeventyTwoPercentOfWhatWasLeft) {
    MakeWorld(2);
    CPlayerClan* player = ThePlayerClan();
    ASSERT_NE(player, nullptr);
    const int16_t before = player->startExploredHexes;
    player->startExploredHexes = 764;
    const struct {
        int gained;
        bool markers;
        int progress;
    } cases[] = {{85, false, 92}, {85, true, 98}, {73, true, 85}, {72, false, 84}, {72, true, 84}};
    for (const auto& c : cases) {
        ScriptResetAllVars();
        ClearAchievementProgress();
        ClearExplorationGrid();
        for (int i = 0; i < 764 + c.gained; ++i) SetExplorationCell(i / kExplorationColumns, i % kExplorationColumns, true);
        // The six markers that are variables (the two scene markers need a scene file).
        for (int16_t v : {404, 393, 902, 387, 401, 396}) ScriptVarSetInt(v, c.markers ? 1 : 0);
        Achievements::reportExplorerProgress();
        EXPECT_EQ(AchievementProgress(19), c.progress) << c.gained << " " << c.markers;
    }
    player->startExploredHexes = before;
    ScriptResetAllVars();
}

}  // namespace
