#include <gtest/gtest.h>

#include "game/clan/world/exploration_grid.h"
#include "game/clan/world/map_model.h"
#include "game/scene/save/save_file.h"

namespace {

void ClearGrid() {
    for (int r = 0; r < kExplorationRows; ++r)
        for (int c = 0; c < kExplorationColumns; ++c) ClearExplorationCell(r, c);
}

TEST(ExplorationGrid, PixelsToHexesWithOddRowsShifted) {
    struct Case {
        int x, y, column, row;
    } cases[] = {{4, 4, 0, 0}, {33, 29, 0, 0}, {34, 4, 1, 0}, {4, 30, 0, 1}, {19, 30, 1, 1}, {814, 810, 27, 31}};
    for (const Case& c : cases) {
        int column = -1, row = -1;
        pixelToHex(c.x, c.y, column, row);
        EXPECT_EQ(column, c.column) << c.x << "," << c.y;
        EXPECT_EQ(row, c.row) << c.x << "," << c.y;
    }
}

TEST(ExplorationGrid, PlacesMarkTheHexUnderTheirLabelWithinTheGrid) {
    CMapModel m;
    m.zones.resize(3);
    m.zones[0].x = 40, m.zones[0].y = 10;  // column 1, row 0
    m.zones[1].x = 45, m.zones[1].y = 12;  // the same hex
    m.zones[2].x = 5000, m.zones[2].y = 5000;  // outside the grid
    SetMapModel(m);
    ClearGrid();
    CShortList zones;
    for (int16_t z : {0, 1, 2, 7}) zones.Add(z);
    markMapDirty(0);
    markPlacesExplored(zones);
    EXPECT_EQ(countExploredHexes(), 1);
    EXPECT_TRUE(ExplorationCell(0, 1));
    EXPECT_EQ(MapDirtyFlag(), 1);
    SetMapModel(CMapModel());
}

TEST(ExplorationGrid, SaveFormRoundTripsAndAShortOneChangesNothing) {
    ClearGrid();
    SetExplorationCell(0, 0, true);
    SetExplorationCell(31, 26, true);
    std::string bytes;
    SaveFileBindMemory(&bytes);
    SaveExplorationGrid();
    SaveFileBindMemory(nullptr);
    ASSERT_EQ(bytes.size(), 864u);
    EXPECT_EQ(static_cast<uint8_t>(bytes.back()), 0xFF);

    ClearGrid();
    SaveFileBindMemory(&bytes);
    LoadExplorationGrid();
    SaveFileBindMemory(nullptr);
    EXPECT_EQ(countExploredHexes(), 2);
    EXPECT_TRUE(ExplorationCell(31, 26));

    std::string shortBytes(863, '\0');
    SaveFileBindMemory(&shortBytes);
    EXPECT_THROW(LoadExplorationGrid(), int32_t);
    SaveFileBindMemory(nullptr);
    EXPECT_EQ(countExploredHexes(), 2);
}

}  // namespace
