/*
 * Checks the 32 by 27 exploration grid from map points to hexes, from zones to explored cells,
 * through the save form and back, and out to screen rectangles. The grid and its redraw flag are
 * global, so the tests empty the grid or take the flag before relying on either.
 */
#include <gtest/gtest.h>

#include <array>
#include <set>
#include <utility>
#include <vector>

#include "game/clan/world/exploration_grid.h"
#include "tests/game/clan/map_fixture.h"
#include "game/scene/save/save_file.h"

using namespace wymr;

namespace {

void ClearGrid() {
    for (int r = 0; r < kExplorationRows; ++r)
        for (int c = 0; c < kExplorationColumns; ++c) SetExplorationCell(r, c, false);
}

// Columns are 30 wide and rows 26 high, starting at 4, and odd rows lie 15 to the left. So x 34
// opens column 1 in row 0, while x 19 already does in row 1. The last case gives column 27, one
// past the grid: the conversion does not clamp, so callers must check the range.
TEST(ExplorationGrid, PixelsToHexesWithOddRowsShifted) {
    struct Case {
        int x, y, column, row;
    } cases[] = {{4, 4, 0, 0}, {33, 29, 0, 0}, {34, 4, 1, 0}, {4, 30, 0, 1}, {19, 30, 1, 1}, {814, 810, 27, 31}};
    for (const Case& c : cases) {
        const CHexCell cell = pixelToHex(c.x, c.y);
        EXPECT_EQ(cell.column, c.column) << c.x << "," << c.y;
        EXPECT_EQ(cell.row, c.row) << c.x << "," << c.y;
    }
}

// Nine points of each zone: its edges and its label, across and down.
TEST(ExplorationGrid, ZonesMarkTheHexesOfTheirNinePointsWithinTheGrid) {
    mapbuild::Map m;
    m.zones = {mapbuild::BoxZone("a", 40, 10, 1, 1),  // column 1, row 0
               mapbuild::BoxZone("b", 45, 12, 1, 1),  // the same hex
               mapbuild::BoxZone("c", 5000, 5000, 1, 1),  // outside the grid
               mapbuild::BoxZone("d", 64, 56, 100, 60)};  // x 64, 114, 163 and y 56, 86, 115
    clan_test::LoadTestMap(m);
    // Index 7 names no zone of this four-zone map and must be skipped, like the zone outside the
    // grid. The large zone shows that points are sampled, not areas filled: row 2 gets columns 2,
    // 3 and 5, but not 4.
    const struct {
        std::vector<int16_t> zones;
        std::set<std::pair<int, int>> cells;
    } cases[] = {
        {{0, 1, 2, 7}, {{0, 1}}},
        {{3}, {{2, 2}, {2, 3}, {2, 5}, {3, 2}, {3, 4}, {3, 5}, {4, 2}, {4, 3}, {4, 5}}},
    };
    for (const auto& c : cases) {
        ClearGrid();
        // Drops an earlier redraw request, so the check below can only be met by the marking
        // itself.
        takeMapDirty();
        CShortList zones;
        for (int16_t z : c.zones) zones.Add(z);
        markZonesExplored(zones);
        std::set<std::pair<int, int>> cells;
        for (int r = 0; r < kExplorationRows; ++r)
            for (int col = 0; col < kExplorationColumns; ++col)
                if (ExplorationCell(r, col)) cells.insert({r, col});
        EXPECT_EQ(cells, c.cells) << c.zones.size();
        EXPECT_TRUE(takeMapDirty());
    }
    clan_test::ClearTestMap();
}

TEST(ExplorationGrid, SaveFormRoundTripsAndAShortOneChangesNothing) {
    ClearGrid();
    SetExplorationCell(0, 0, true);
    SetExplorationCell(31, 26, true);
    std::string bytes;
    SaveFileBindMemory(&bytes);
    saveExploration();
    SaveFileBindMemory(nullptr);
    // One byte per cell, 32 * 27 = 864. Stopping here on a mismatch also keeps back() from reading
    // an empty string.
    ASSERT_EQ(bytes.size(), 864u);
    // The last byte is cell (31, 26); an explored cell is stored as 0xFF, not 1.
    EXPECT_EQ(static_cast<uint8_t>(bytes.back()), 0xFF);

    // Emptied first, so the two cells counted below must come from the bytes.
    ClearGrid();
    SaveFileBindMemory(&bytes);
    loadExploration();
    SaveFileBindMemory(nullptr);
    EXPECT_EQ(countExploredHexes(), 2);
    EXPECT_TRUE(ExplorationCell(31, 26));

    std::string shortBytes(863, '\0');
    SaveFileBindMemory(&shortBytes);
    // One byte short throws an int32_t. The bytes are all zero, so a partial load would lower the
    // count of 2 checked afterwards.
    EXPECT_THROW(loadExploration(), int32_t);
    SaveFileBindMemory(nullptr);
    EXPECT_EQ(countExploredHexes(), 2);
}

}  // namespace

namespace {

TEST(ExplorationGrid, HexRectsOverlapTheirNeighboursAndShiftOnOddRows) {
    const struct {
        // A rectangle is 32 wide and 34 high on a 30 by 26 step, so neighbours share 2 across and
        // 8 down. Cell (31, 26) has top 31 * 26 = 806 and left 3 + 26 * 30 - 15 = 768.
        int row, column;
        CHexRect rect;
    } cases[] = {{0, 0, {0, 3, 34, 35}}, {0, 1, {0, 33, 34, 65}}, {1, 1, {26, 18, 60, 50}}, {31, 26, {806, 768, 840, 800}}};
    for (const auto& c : cases) {
        const CHexRect r = hexRect(c.row, c.column);
        EXPECT_EQ((std::array<int16_t, 4>{r.top, r.left, r.bottom, r.right}),
                  (std::array<int16_t, 4>{c.rect.top, c.rect.left, c.rect.bottom, c.rect.right}))
            << c.row << "," << c.column;
    }
}

TEST(ExplorationGrid, TakingTheRedrawFlagClearsIt) {
    takeMapDirty();
    EXPECT_FALSE(takeMapDirty());
    for (uint8_t any : {0, 1, 7}) {
        markMapDirty(any);
        EXPECT_TRUE(takeMapDirty()) << "any argument asks for the redraw: " << int(any);
    }
    SetExplorationCell(3, 3, false);
    touchExploration();
    EXPECT_TRUE(takeMapDirty());
    EXPECT_FALSE(takeMapDirty()) << "once per change";
}

}  // namespace
