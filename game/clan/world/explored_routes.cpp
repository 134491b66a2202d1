/*
 * Turns walked routes into explored cells and the explored share into an achievement percentage. A
 * route in map points becomes two cells, the line between them is walked cell by cell, and each
 * cell spreads to its surroundings by radius. One route can be held back and marked later, after
 * which the progress is reported from the grid's new count.
 */
#include "game/clan/world/explored_routes.h"

#include <cstdlib>

#include "game/clan/magic/achievement_progress.h"
#include "game/clan/record/clan.h"
#include "game/clan/season/season_rules.h"
#include "game/clan/world/exploration_grid.h"

namespace wymr {

// A centre outside the grid marks nothing, even where its radius would reach back in.
void markHexExplored(int row, int column, int radius) {
    if (row < 0 || row >= kExplorationRows || column < 0 || column >= kExplorationColumns) return;
    markMapDirty(1);
    // Every cell within `radius` steps that stay on the grid, each reached once: breadth-first,
    // one ring of the queue a step.
    constexpr int kCells = kExplorationRows * kExplorationColumns;
    bool seen[kCells] = {};
    // A cell enters the queue only when first seen, so one place per grid cell is enough.
    int16_t queue[kCells];
    int head = 0, tail = 0;
    queue[tail++] = int16_t(row * kExplorationColumns + column);
    seen[queue[0]] = true;
    SetExplorationCell(row, column, true);
    for (int step = 0; step < radius && head < tail; ++step) {
        // The ring's end is fixed before the loop, because cells added meanwhile belong to the
        // next step.
        for (const int ring = tail; head < ring; ++head) {
            const int r = queue[head] / kExplorationColumns, c = queue[head] % kExplorationColumns;
            // The rows above and below meet a cell in two columns; odd rows are shifted half a cell left.
            const int k = c - (r & 1);
            // Cell (3, 5) in an odd row touches columns 4 and 5 above and below; cell (2, 5)
            // touches 5 and 6.
            const int around[6][2] = {{r - 1, k}, {r - 1, k + 1}, {r, c - 1}, {r, c + 1}, {r + 1, k}, {r + 1, k + 1}};
            for (const auto& [nr, nc] : around) {
                if (nr < 0 || nr >= kExplorationRows || nc < 0 || nc >= kExplorationColumns) continue;
                const int at = nr * kExplorationColumns + nc;
                if (seen[at]) continue;
                seen[at] = true;
                SetExplorationCell(nr, nc, true);
                queue[tail++] = int16_t(at);
            }
        }
    }
}

// Steps along the longer axis and lets the error term decide when the shorter one moves. From (0,
// 0) to (2, 5) it visits (0, 0), (0, 1), (1, 2), (1, 3), (2, 4) and (2, 5).
void markLineExplored(int row0, int column0, int row1, int column1, int radius) {
    const int dr = std::abs(row1 - row0), dc = std::abs(column1 - column0);
    const int stepR = row1 < row0 ? -1 : 1, stepC = column1 < column0 ? -1 : 1;
    int r = row0, c = column0;
    if (dc < dr) {
        int error = 2 * dc - dr;
        for (int i = 0; i <= dr; ++i, r += stepR) {
            markHexExplored(r, c, radius);
            if (error >= 0) c += stepC, error += 2 * dc - 2 * dr;
            else error += 2 * dc;
        }
    } else {
        int error = 2 * dr - dc;
        for (int i = 0; i <= dc; ++i, c += stepC) {
            markHexExplored(r, c, radius);
            if (error >= 0) r += stepR, error += 2 * dr - 2 * dc;
            else error += 2 * dr;
        }
    }
}

void markRouteExplored(int x0, int y0, int x1, int y1, int radius) {
    const CHexCell from = pixelToHex(x0, y0), to = pixelToHex(x1, y1);
    markLineExplored(from.row, from.column, to.row, to.column, radius);
}

CExploredRoute& HeldExploredRoute() {
    static CExploredRoute route;
    return route;
}

// The progress report comes after the marking so that it counts the new cells, and it is made even
// when no route was held.
void MarkHeldExploredRoute() {
    CExploredRoute& route = HeldExploredRoute();
    if (route.held) markLineExplored(route.row0, route.column0, route.row1, route.column1, route.radius);
    route.held = false;
    Achievements::reportExplorerProgress();
}

namespace Achievements {

void reportExplorerProgress() {
    const auto set = [](int16_t n) { return ScriptVars[n].NotEqualsInt(0); };
    const auto played = [](int32_t scene) { return !season::NeverPlayed(scene); };
    const int markers = set(404) + set(393) + (played(851) || played(853)) + set(902) + set(387) + set(401) +
                        set(396) + played(703);
    const CPlayerClan* player = ThePlayerClan();
    const int16_t start = player ? player->startExploredHexes : 0;
    const int16_t gained = static_cast<int16_t>(countExploredHexes() - start);
    const int16_t room = static_cast<int16_t>(kExplorationRows * kExplorationColumns - start);
    int p;
    if (gained >= room) {
        p = 92 + markers;
    } else {
        // The factor is 100 / 0.85: 400 of 800 hexes give 58.8, cut to 58. Story marks count only
        // above 85, where 8 comes off and each mark returns one, so 90 with three marks gives 85.
        const auto r = static_cast<int16_t>(static_cast<float>(gained) / static_cast<float>(room) * 117.64705882352942);
        p = r <= 85 ? r : r - 8 + markers;
    }
    if (p > 100) ReportAchievement(19, 100);
    else if (p >= 1) ReportAchievement(19, p);
}

}  // namespace Achievements

}  // namespace wymr
