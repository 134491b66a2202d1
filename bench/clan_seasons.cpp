// The season update of the whole world: turns per second of the 44 clans (every clan's
// season update and seasonal action), and the random draws a turn takes, against the same
// number of bare draws from the rules' generator. For repeatable instruction counts run it
// under callgrind: valgrind --tool=callgrind build/bench/bench_clan_seasons --benchmark_filter=WorldTurn
#include <benchmark/benchmark.h>

#include "bench/clan_world.h"
#include "bench/ratio_reporter.h"
#include "game/clan/flow/scene_flow_link.h"
#include "game/clan/people/person.h"
#include "game/clan/record/clan.h"
#include "game/scene/calendar/game_calendar.h"
#include "game/scene/interp/scene_interpreter.h"
#include "game/scene/pending/pending_queue.h"
#include "game/scene/random/script_random.h"
#include "game/scene/value/clan_link.h"
#include "game/scene/vars/script_vars.h"

using namespace wymr;

namespace {

bench::CountingRandom g_random;
double g_drawsPerTurn = 0;

void NewWorld() {
    bench::NewClanWorld(g_random);
    InstallSceneFlow();
}

void Turn() {
    AdvanceTime(1);
    ClanLink().SeasonalAction();
    ClearPendingQueue();
}

void WorldTurn(benchmark::State& state) {
    NewWorld();
    long turns = 0;
    const long before = g_random.draws;
    for (auto _ : state) {
        Turn();
        // A century is a game's length: then the world starts afresh.
        if (++turns % 1100 == 0) {
            state.PauseTiming();
            NewWorld();
            state.ResumeTiming();
        }
    }
    g_drawsPerTurn = static_cast<double>(g_random.draws - before) / static_cast<double>(state.iterations());
    state.counters["draws/turn"] = g_drawsPerTurn;
    state.SetItemsProcessed(state.iterations());
}

// The bare draws of one turn, as many as the world's turns took on average.
void TurnDraws(benchmark::State& state) {
    CRandom15 random;
    const long n = g_drawsPerTurn > 0 ? static_cast<long>(g_drawsPerTurn) : 10000;
    for (auto _ : state) {
        int sum = 0;
        for (long i = 0; i < n; ++i) sum += random.Next();
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(WorldTurn);
BENCHMARK(TurnDraws);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintTimeRatio("WorldTurn", "TurnDraws");
    benchmark::Shutdown();
    return 0;
}
