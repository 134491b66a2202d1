// Saving and loading a game some years in through the game's file layer (the whole state
// encoded with its check, each of the game file and its saga written under a hidden name,
// synced, renamed in with its folder synced; read, checked and decoded), against fwrite and
// fread of the same two files in the same run, made as durable the plain POSIX way (fsync
// of the file, a rename over the old one, fsync of the folder); prints the ratio.
#include <benchmark/benchmark.h>
#include <fcntl.h>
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
std::string g_game, g_saga;  // the saved game with its check, and its saga

size_t SavedBytes() { return g_game.size() + g_saga.size(); }

// A durable replace: the bytes on the disk under a temporary name before it takes the name,
// and the rename on the disk before the call returns.
bool PlainReplace(const std::string& path, const std::string& bytes) {
    const std::string temporary = path + ".tmp";
    std::FILE* f = std::fopen(temporary.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size() && std::fflush(f) == 0 &&
              fsync(fileno(f)) == 0;
    ok = std::fclose(f) == 0 && ok;
    if (!ok || std::rename(temporary.c_str(), path.c_str()) != 0) return false;
    const int folder = open(g_dir.c_str(), O_RDONLY | O_DIRECTORY);
    ok = folder >= 0 && fsync(folder) == 0;
    if (folder >= 0) close(folder);
    return ok;
}

bool PlainRead(const std::string& path, std::string& back) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    const bool ok = std::fread(back.data(), 1, back.size(), f) == back.size();
    std::fclose(f);
    return ok;
}

void SaveLoad(benchmark::State& state) {
    for (auto _ : state) {
        if (!SaveGameFile("ram://bench") || !LoadGameFile("ram://bench.wymr")) {
            state.SkipWithError("save or load failed");
            return;
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(SavedBytes()));
}

void FwriteFread(benchmark::State& state) {
    const std::string game = g_dir + "/plain.wymr", saga = g_dir + "/plain.txt";
    std::string gameBack(g_game.size(), '\0'), sagaBack(g_saga.size(), '\0');
    for (auto _ : state) {
        if (!PlainReplace(game, g_game) || !PlainReplace(saga, g_saga) || !PlainRead(game, gameBack) ||
            !PlainRead(saga, sagaBack)) {
            state.SkipWithError("plain write or read failed");
            return;
        }
        benchmark::DoNotOptimize(gameBack.data());
        benchmark::DoNotOptimize(sagaBack.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(SavedBytes()));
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
    g_game = CheckedGameFile(GameFileBytes());
    g_saga = SagaLog().SavedText();

    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("saved game of %zu bytes and its saga of %zu\n", g_game.size(), g_saga.size());
    reporter.PrintTimeRatio("SaveLoad", "FwriteFread");
    std::filesystem::remove_all(g_dir);
    return 0;
}
