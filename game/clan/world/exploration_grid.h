// Which hexes of the map the clan has explored: 32 rows of 27 cells in an offset hex layout
// (odd rows shifted half a cell). The map screen draws the unexplored ones dark.
#pragma once

#include <cstdint>

constexpr int kExplorationRows = 32;
constexpr int kExplorationColumns = 27;

// false outside the grid.
bool ExplorationCell(int row, int column);
// Cells outside the grid are ignored.
void SetExplorationCell(int row, int column, bool explored);
void ClearExplorationGrid();
int16_t countExploredHexes();

// The exploration section of the save file: every cell row by row as a bool byte.
void SaveExplorationGrid();
void LoadExplorationGrid();
