#include "game/clan/world/exploration_grid.h"

#include "game/scene/save/save_file.h"

namespace {

bool g_cells[kExplorationRows][kExplorationColumns];

bool Inside(int row, int column) {
    return row >= 0 && row < kExplorationRows && column >= 0 && column < kExplorationColumns;
}

}  // namespace

bool ExplorationCell(int row, int column) { return Inside(row, column) && g_cells[row][column]; }

void SetExplorationCell(int row, int column, bool explored) {
    if (Inside(row, column)) g_cells[row][column] = explored;
}

void ClearExplorationGrid() {
    for (auto& row : g_cells)
        for (bool& cell : row) cell = false;
}

int16_t countExploredHexes() {
    int16_t n = 0;
    for (const auto& row : g_cells)
        for (bool cell : row) n = static_cast<int16_t>(n + cell);
    return n;
}

void SaveExplorationGrid() {
    for (const auto& row : g_cells)
        for (bool cell : row) SaveFileWriteBool(cell);
}

void LoadExplorationGrid() {
    for (auto& row : g_cells)
        for (bool& cell : row) cell = SaveFileReadBool();
}
