/*
 * Keeps one bool per map hex for whether it has been explored, plus two flags that the map screen
 * reads. Marking zones and loading a save raise the redraw flag, which takeMapDirty hands over and
 * lowers again. Setting single cells or clearing the grid leaves that flag alone, so a caller
 * doing either must ask for the redraw itself.
 */
#include "game/clan/world/exploration_grid.h"

#include <algorithm>

#include "game/clan/world/zone_model.h"
#include "game/scene/save/save_file.h"

namespace wymr {

namespace {

bool g_cells[kExplorationRows][kExplorationColumns];
uint8_t g_updateFlag = 1;
uint8_t g_dirty = 0;

bool Inside(int row, int column) {
    return row >= 0 && row < kExplorationRows && column >= 0 && column < kExplorationColumns;
}

}  // namespace

bool ExplorationCell(int row, int column) { return Inside(row, column) && g_cells[row][column]; }

void SetExplorationCell(int row, int column, bool explored) {
    if (Inside(row, column)) g_cells[row][column] = explored;
}

// The map screen redraws cleared cells with its next frame.
void touchExploration() { g_dirty = 1; }

void ClearExplorationGrid() { std::fill(&g_cells[0][0], &g_cells[0][0] + kExplorationRows * kExplorationColumns, false); }

// Rows lie 26 pixels apart and columns 30, with odd rows drawn 15 further left. For (100, 40) the
// row is 36 / 26 = 1 and the column (100 + 15 - 4) / 30 = 3. Division rounds toward zero, so a
// point slightly above or left of the grid still lands in row or column 0.
CHexCell pixelToHex(int x, int y) {
    const int row = (y - 4) / 26;
    return {row, (x + 15 * (row & 1) - 4) / 30};
}

CHexRect hexRect(int row, int column) {
    const int shift = 15 * (row & 1);
    return {int16_t(26 * row), int16_t(30 * column - shift + 3), int16_t(26 * row + 34), int16_t(30 * column - shift + 35)};
}

void markZonesExplored(const CShortList& zones) {
    for (int16_t zone : zones.Items())
        if (const CMapZone* z = MapZone(zone))
            for (int16_t y : {z->top, z->labelY, z->bottom})
                for (int16_t x : {z->left, z->labelX, z->right}) {
                    const CHexCell cell = pixelToHex(x, y);
                    SetExplorationCell(cell.row, cell.column, true);
                }
    g_dirty = 1;
}

// The highest count is 32 x 27 = 864, which fits int16_t.
int16_t countExploredHexes() {
    int16_t n = 0;
    for (const auto& row : g_cells)
        for (bool cell : row) n = static_cast<int16_t>(n + cell);
    return n;
}

void saveExploration() {
    for (const auto& row : g_cells)
        for (bool cell : row) SaveFileWriteBool(cell);
}

void loadExploration() {
    bool cells[kExplorationRows][kExplorationColumns];
    for (auto& row : cells)
        for (bool& cell : row) cell = SaveFileReadBool();
    // Only a whole grid replaces the current one.
    std::copy(&cells[0][0], &cells[0][0] + kExplorationRows * kExplorationColumns, &g_cells[0][0]);
    g_dirty = 1;
}

void SetMapUpdateFlag(uint8_t flag) { g_updateFlag = flag; }
uint8_t MapUpdateFlag() { return g_updateFlag; }
void markMapDirty(uint8_t) { g_dirty = 1; }
uint8_t MapDirtyFlag() { return g_dirty; }
bool takeMapDirty() {
    const bool dirty = g_dirty != 0;
    g_dirty = 0;
    return dirty;
}

}  // namespace wymr
