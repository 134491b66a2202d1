// Saving and loading a game some years in through the game's file layer (the whole state
// encoded, written to a temporary file and renamed; read, checked and decoded), against
// fwrite and fread of the same bytes in the same run; prints the ratio.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "bench/ratio_reporter.h"
#include "game/clan/save/game_file.h"
#include "game/clan/world/world_content.h"
#include "tests/game/clan/save/mid_game.h"
#include "tests/support/engine_host.h"

using namespace wymr;

namespace {

std::string g_dir;
std::string g_bytes;  // the saved game and its saga

void SaveLoad(benchmark::State& state) {
    for (auto _ : state) {
        if (!SaveGameFile("ram://bench") || !LoadGameFile("ram://bench.wymr")) {
            state.SkipWithError("save or load failed");
            return;
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(g_bytes.size()));
}

void FwriteFread(benchmark::State& state) {
    const std::string path = g_dir + "/plain.bin";
    std::string back(g_bytes.size(), '\0');
    for (auto _ : state) {
        std::FILE* f = std::fopen(path.c_str(), "wb");
        std::fwrite(g_bytes.data(), 1, g_bytes.size(), f);
        std::fclose(f);
        f = std::fopen(path.c_str(), "rb");
        benchmark::DoNotOptimize(std::fread(back.data(), 1, back.size(), f));
        std::fclose(f);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(g_bytes.size()));
}

BENCHMARK(SaveLoad)->Unit(benchmark::kMicrosecond);
BENCHMARK(FwriteFread)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    char pattern[] = "/tmp/game_file_bench_XXXXXX";
    if (!mkdtemp(pattern)) return 1;
    g_dir = pattern;
    std::filesystem::create_directories(g_dir + "/WyMr");
    std::filesystem::copy_file(std::string(K7Q_SOURCE_DIR) + "/data/run/WyMr/world.txt", g_dir + "/WyMr/world.txt");
    if (!zu::test::EngineHostStart(g_dir, g_dir, "[K7Q]\nMemSize=67108864\n")) return 1;
    if (!LoadWorldContent("rom://WyMr/world.txt")) return 1;
    save_test::MakeMidGame();
    for (int i = 0; i < 40; ++i) ClanByIndex(1 + i % 44)->AddRandomPerson();
    for (int year = 1331; year < 1345; ++year) SagaLog().Append("The clan held a feast and traded with its neighbours.", year);
    g_bytes = GameFileBytes() + SagaLog().SavedText();

    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("saved game of %zu bytes\n", g_bytes.size());
    reporter.PrintTimeRatio("SaveLoad", "FwriteFread");
    std::filesystem::remove_all(g_dir);
    return 0;
}
