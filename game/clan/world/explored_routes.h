// Routes the player's parties walked, marked on the exploration grid, and the explorer
// achievement that follows the share of the grid explored.
#pragma once

#include <cstdint>

namespace wymr {

// The cell and, step by step, its neighbours up to radius steps away (cells outside the
// grid are skipped); the map is marked for redraw.
void markHexExplored(int row, int column, int radius);
// Every cell of the straight line between the two cells, both ends included, with the
// cells within radius around each.
void markLineExplored(int row0, int column0, int row1, int column1, int radius);
// The line between two map points, each converted to its cell first.
void markRouteExplored(int x0, int y0, int x1, int y1, int radius);

// A route an exploration found but left for its scene to mark.
struct CExploredRoute {
    bool held = false;
    int16_t row0 = 0, column0 = 0, row1 = 0, column1 = 0, radius = 0;
};
CExploredRoute& HeldExploredRoute();
// Marks the held route (if any), forgets it and reports the explorer progress.
void MarkHeldExploredRoute();

namespace Achievements {
// Achievement 19 from the share of hexes explored since the game began and eight story marks.
void reportExplorerProgress();
}  // namespace Achievements

}  // namespace wymr
