// The game object's continue step (the season turn, the season loop and the snapshot written
// through its temporary file) on a tmpfs folder, against writing the same game with
// SaveGameFile alone; prints the ratio.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "bench/clan_world.h"
#include "bench/ratio_reporter.h"
#include "game/clan/flow/scene_flow_link.h"
#include "game/clan/save/game_file.h"
#include "game/clan/world/world_content.h"
#include "game/scene/interp/scene_interpreter.h"
#include "game/shell/game/game.h"
#include "tests/support/engine_host.h"

using namespace wymr;

namespace {

bench::CountingRandom g_random;

void ContinueStep(benchmark::State& state) {
    Game& game = Game::instance();
    for (auto _ : state) {
        ClearPendingQueue();  // nothing due: the step ends in the snapshot
        game.continueAfterDecision();
    }
}

void SaveGameFileAlone(benchmark::State& state) {
    for (auto _ : state)
        if (!SaveGameFile("ram://Save/plain")) {
            state.SkipWithError("save failed");
            return;
        }
}

BENCHMARK(ContinueStep)->Unit(benchmark::kMicrosecond);
BENCHMARK(SaveGameFileAlone)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    char pattern[] = "/dev/shm/continue_step_bench_XXXXXX";
    if (!mkdtemp(pattern)) return 1;
    const std::string dir = pattern;
    std::filesystem::create_directories(dir + "/WyMr");
    std::filesystem::create_directories(dir + "/Save");
    std::filesystem::copy_file(std::string(K7Q_SOURCE_DIR) + "/data/run/WyMr/world.txt", dir + "/WyMr/world.txt");
    if (!zu::test::EngineHostStart(dir, dir, "[K7Q]\nMemSize=67108864\n")) return 1;
    if (!LoadWorldContent("rom://WyMr/world.txt")) return 1;
    Game::instance();  // its own new game first, then the benchmark's world
    bench::NewClanWorld(g_random);
    InstallSceneFlow();
    ScriptGameDate = 14630;

    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintTimeRatio("ContinueStep", "SaveGameFileAlone");
    std::printf("snapshot: %s\n", Game::snapshotPath().c_str());
    std::filesystem::remove_all(dir);
    return 0;
}
