// Loading a generated k7q.ekv of 10 000 and of 100 000 settings from a file: the time per
// setting should not grow with the number of settings already stored.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/ratio_reporter.h"
#include "launcher/core/config/config.h"
#include "launcher/core/files/drives.h"
#include "launcher/core/threads/thread_record.h"

namespace {

namespace fs = std::filesystem;
fs::path g_folder;

// Settings in a few sections, values of about 200 bytes, every tenth value repeated.
void WriteSettings(const fs::path& path, int keys) {
    std::ofstream out(path, std::ios::binary);
    std::string filler(180, 'v');
    for (int i = 0; i < keys; ++i) {
        if (i % 1000 == 0) out << "[Section" << i / 1000 << "]\n";
        out << "key" << i << " = " << (i % 10 == 0 ? 0 : i) << filler << "\n";
    }
}

void ConfigLoadKeys(benchmark::State& state) {
    int keys = static_cast<int>(state.range(0));
    fs::path folder = g_folder / std::to_string(keys);
    fs::create_directories(folder);
    WriteSettings(folder / "k7q.ekv", keys);
    // The files are found through the drives, as the launcher finds them.
    k7q::FileSystemInit();
    k7q::DriveSetRoot("ram://", folder.c_str());
    auto load = [] {
        k7q::ConfigDeviceStart();
        k7q::ConfigLoad(nullptr, nullptr, k7q::ConfigHostFiles());
        int32_t value = 0;
        benchmark::DoNotOptimize(k7q::k7qConfigGetInt("Section0", "key1", &value));
        k7q::ConfigDeviceStop();
    };
    // One untimed load first: both sizes are then measured with the file in the page cache
    // and the loader heap's segments in place, however many iterations each gets.
    load();
    for (auto _ : state) load();
    k7q::FileSystemTerminate();
}
BENCHMARK(ConfigLoadKeys)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    g_folder = fs::temp_directory_path() / ("k7q_bench_config_" + std::to_string(getpid()));
    k7q::ThreadRecordCreate();
    // app.ekv and game.ekv are missing: their report would only add noise.
    std::fclose(stderr);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const char* small = "ConfigLoadKeys/10000";
    const char* large = "ConfigLoadKeys/100000";
    if (reporter.Has(small) && reporter.Has(large)) {
        double a = reporter.nsPerIteration[large] / 100000, b = reporter.nsPerIteration[small] / 10000;
        std::printf("time per setting: %-14s %9.2f ns  vs %-14s %9.2f ns  ratio %.2f\n", "100000 keys", a,
                    "10000 keys", b, a / b);
    }
    fs::remove_all(g_folder);
    benchmark::Shutdown();
    return 0;
}
