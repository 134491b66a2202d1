// Which hexes of the map the player's clan has explored: 32 rows of 27 cells in an offset
// hex layout (odd rows shifted half a cell). The map screen draws from it and redraws when
// the dirty flag is set; a new game clears it and marks the clans' home zones.
#pragma once

#include <cstdint>

#include "game/clan/record/short_list.h"

namespace wymr {

constexpr int kExplorationRows = 32, kExplorationColumns = 27;

// Outside the grid: false, and setting it does nothing.
bool ExplorationCell(int row, int column);
void SetExplorationCell(int row, int column, bool explored);
// Asks the map for a redraw after a cell was cleared.
void touchExploration();
// Every cell unexplored (no redraw asked).
void ClearExplorationGrid();
struct CHexCell {
    int row, column;
};
CHexCell pixelToHex(int x, int y);
// The map pixels drawn for a hex (it overlaps its neighbours by a few pixels).
struct CHexRect {
    int16_t top, left, bottom, right;
};
CHexRect hexRect(int row, int column);
// The hexes under nine points of each zone become explored: its left edge, label x and right
// edge with its top edge, label y and bottom edge. The map is marked for redraw.
void markZonesExplored(const CShortList& zones);
int16_t countExploredHexes();

// The grid's section of the save file: the cells row by row, one bool each.
void saveExploration();
void loadExploration();

// The map screen's flags: updates on or off, and whether it must redraw.
void SetMapUpdateFlag(uint8_t flag);
uint8_t MapUpdateFlag();
// Asks the map for a redraw; whatever the argument, it sets the flag (takeMapDirty clears it).
void markMapDirty(uint8_t any = 1);
uint8_t MapDirtyFlag();
// The redraw flag, cleared by the read: the map view redraws its fog once per change.
bool takeMapDirty();

}  // namespace wymr
