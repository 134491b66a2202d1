// One setting changed in a settings file of 1000 keys (a linear lookup, then the whole text
// written to a temporary file and renamed over the old one) against fwrite and rename of the
// same bytes in the same run; prints the ratio.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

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
    for (auto _ : state) {
        std::FILE* f = std::fopen(temporary.c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
        std::rename(temporary.c_str(), path.c_str());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}

BENCHMARK(SetIntOf1000Keys)->Unit(benchmark::kMicrosecond);
BENCHMARK(FwriteRename)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    char pattern[] = "/tmp/settings_file_bench_XXXXXX";
    if (!mkdtemp(pattern)) return 1;
    g_dir = pattern;
    if (!zu::test::EngineHostStart(g_dir, g_dir, "[K7Q]\nMemSize=67108864\n")) return 1;
    g_settings = new CIniFile("ram://userdefaults.ini");
    for (int i = 0; i < kKeys; ++i) g_settings->setValueInt(CIniFile::kGameSection, "key" + std::to_string(i), i);

    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("settings file of %zu bytes\n", g_settings->text().size());
    reporter.PrintTimeRatio("SetIntOf1000Keys", "FwriteRename");
    delete g_settings;
    std::filesystem::remove_all(g_dir);
    return 0;
}
