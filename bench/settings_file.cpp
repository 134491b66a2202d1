// One setting changed in a settings file of 1000 keys (a lookup, then the whole text written
// to a temporary file that is synced and renamed over the old one) against fwrite, fsync and
// rename of the same bytes in the same run; and the growth of a load: reading files of
// 10,000 and 100,000 keys against reading their bytes alone, whose cost grows with the file
// (the two ratios stay alike when the load's cost grows linearly too). Prints the ratios.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "bench/interleaved_rounds.h"
#include "bench/ratio_reporter.h"
#include "game/shell/settings/ini_file.h"
#include "tests/support/engine_host.h"

using namespace wymr;

namespace {

constexpr int kKeys = 1000;
std::string g_dir;
CIniFile* g_settings = nullptr;

void SetIntOf1000Keys(benchmark::State& state) {
    int n = 0;
    for (auto _ : state) g_settings->setInt("key" + std::to_string(kKeys / 2), ++n);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(g_settings->text().size()));
}

void FwriteRename(benchmark::State& state) {
    const std::string bytes = g_settings->text();
    const std::string path = g_dir + "/plain.ini", temporary = path + ".tmp";
    const int folder = ::open(g_dir.c_str(), O_RDONLY | O_DIRECTORY);
    for (auto _ : state) {
        std::FILE* f = std::fopen(temporary.c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fflush(f);
        ::fsync(fileno(f));
        std::fclose(f);
        std::rename(temporary.c_str(), path.c_str());
        ::fsync(folder);
    }
    ::close(folder);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}

// A file of that many keys, written once.
std::string KeysFile(int keys) {
    const std::string name = "keys" + std::to_string(keys) + ".ini";
    if (!std::filesystem::exists(g_dir + "/" + name)) {
        CIniFile file("ram://" + name);
        for (int i = 0; i < keys; ++i) file.setValueInt(CIniFile::kGameSection, "key" + std::to_string(i), i);
        file.writeFile();
    }
    return name;
}

void ReadKeys(benchmark::State& state) {
    const std::string name = KeysFile(int(state.range(0)));
    for (auto _ : state) {
        CIniFile file("ram://" + name);
        benchmark::DoNotOptimize(file.readFile());
    }
}

void ReadBytes(benchmark::State& state) {
    const std::string path = g_dir + "/" + KeysFile(int(state.range(0)));
    std::string bytes;
    for (auto _ : state) {
        std::ifstream in(path, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
        benchmark::DoNotOptimize(bytes.data());
    }
}

BENCHMARK(SetIntOf1000Keys)->Unit(benchmark::kMicrosecond);
BENCHMARK(FwriteRename)->Unit(benchmark::kMicrosecond);
BENCHMARK(ReadKeys)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(ReadBytes)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    char pattern[] = "/tmp/settings_file_bench_XXXXXX";
    if (!mkdtemp(pattern)) return 1;
    g_dir = pattern;
    if (!zu::test::EngineHostStart(g_dir, g_dir, "[K7Q]\nMemSize=67108864\n")) return 1;
    g_settings = new CIniFile("ram://userdefaults.ini");
    for (int i = 0; i < kKeys; ++i) g_settings->setValueInt(CIniFile::kGameSection, "key" + std::to_string(i), i);

    bench::InterleavedRounds rounds(argc, argv);
    benchmark::Initialize(rounds.Argc(), rounds.Argv());
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("settings file of %zu bytes\n", g_settings->text().size());
    reporter.PrintTimeRatio("SetIntOf1000Keys", "FwriteRename");
    reporter.PrintTimeRatio("ReadKeys/10000", "ReadBytes/10000");
    reporter.PrintTimeRatio("ReadKeys/100000", "ReadBytes/100000");
    delete g_settings;
    std::filesystem::remove_all(g_dir);
    return 0;
}
