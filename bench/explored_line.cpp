// Marking a line across the map with radius 5: the game's walk takes the line's points by
// Bresenham and marks each point's cells within 5 steps that stay on the grid breadth-first,
// one ring of its queue a step, each cell reached once per point. The reference is the same
// walk written plainly with vectors for the rings; checks that both mark the same cells,
// then prints the ratio.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdio>
#include <utility>
#include <vector>

#include "bench/ratio_reporter.h"
#include "game/clan/world/exploration_grid.h"
#include "game/clan/world/explored_routes.h"

using namespace wymr;

namespace {

constexpr int kRadius = 5;
using Grid = std::array<std::array<bool, kExplorationColumns>, kExplorationRows>;

// The same line of points as the game's walk: Bresenham in (row, column), ends included.
std::vector<std::pair<int, int>> LinePoints(int r0, int c0, int r1, int c1) {
    std::vector<std::pair<int, int>> points;
    const int dr = std::abs(r1 - r0), dc = std::abs(c1 - c0), sr = r1 >= r0 ? 1 : -1, sc = c1 >= c0 ? 1 : -1;
    int r = r0, c = c0;
    if (dc < dr) {
        int e = 2 * dc - dr;
        for (int i = 0; i <= dr; ++i, r += sr) {
            points.emplace_back(r, c);
            if (e >= 0) c += sc, e += 2 * dc - 2 * dr;
            else e += 2 * dc;
        }
    } else {
        int e = 2 * dr - dc;
        for (int i = 0; i <= dc; ++i, c += sc) {
            points.emplace_back(r, c);
            if (e >= 0) r += sr, e += 2 * dr - 2 * dc;
            else e += 2 * dr;
        }
    }
    return points;
}

void BreadthFirstLine(Grid& grid, int r0, int c0, int r1, int c1) {
    std::vector<std::pair<int, int>> frontier, next;
    for (auto [r, c] : LinePoints(r0, c0, r1, c1)) {
        if (r < 0 || r >= kExplorationRows || c < 0 || c >= kExplorationColumns) continue;
        Grid seen{};
        frontier.assign(1, {r, c});
        seen[r][c] = grid[r][c] = true;
        for (int step = 0; step < kRadius; ++step) {
            next.clear();
            for (auto [fr, fc] : frontier) {
                const int k = (fr & 1) ? fc - 1 : fc;
                const std::pair<int, int> around[] = {{fr - 1, k}, {fr - 1, k + 1}, {fr, fc - 1},
                                                      {fr, fc + 1}, {fr + 1, k},     {fr + 1, k + 1}};
                for (auto [nr, nc] : around) {
                    if (nr < 0 || nr >= kExplorationRows || nc < 0 || nc >= kExplorationColumns || seen[nr][nc]) continue;
                    seen[nr][nc] = grid[nr][nc] = true;
                    next.emplace_back(nr, nc);
                }
            }
            frontier.swap(next);
        }
    }
}

void MarkLineRadius5(benchmark::State& state) {
    for (auto _ : state) {
        ClearExplorationGrid();
        markLineExplored(0, 0, kExplorationRows - 1, kExplorationColumns - 1, kRadius);
    }
}

void BreadthFirstReference(benchmark::State& state) {
    for (auto _ : state) {
        Grid grid{};
        BreadthFirstLine(grid, 0, 0, kExplorationRows - 1, kExplorationColumns - 1);
        benchmark::DoNotOptimize(grid);
    }
}

BENCHMARK(MarkLineRadius5)->Unit(benchmark::kMicrosecond);
BENCHMARK(BreadthFirstReference)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    ClearExplorationGrid();
    markLineExplored(0, 0, kExplorationRows - 1, kExplorationColumns - 1, kRadius);
    Grid reference{};
    BreadthFirstLine(reference, 0, 0, kExplorationRows - 1, kExplorationColumns - 1);
    int differ = 0;
    for (int r = 0; r < kExplorationRows; ++r)
        for (int c = 0; c < kExplorationColumns; ++c) differ += ExplorationCell(r, c) != reference[r][c];
    std::printf("cells marked differently: %d\n", differ);

    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintTimeRatio("MarkLineRadius5", "BreadthFirstReference");
    return differ == 0 ? 0 : 1;
}
