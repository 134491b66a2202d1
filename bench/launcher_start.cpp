// Exec to exit of the launcher running a module that returns at once, headless, against exec
// of /bin/true; the ratio (launcher / true, wall time) is printed after the runs.
#include <benchmark/benchmark.h>

#include "bench/ratio_reporter.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <system_error>

namespace {

std::filesystem::path g_folder;

// Runs program in folder with its output thrown away; false unless it exits with 0.
bool RunToExit(const char* program, const std::filesystem::path& folder) {
    const pid_t child = fork();
    if (child < 0) return false;
    if (child == 0) {
        if (chdir(folder.c_str()) != 0) _exit(127);
        unsetenv("DISPLAY");
        if (std::freopen("/dev/null", "w", stdout) == nullptr || std::freopen("/dev/null", "w", stderr) == nullptr)
            _exit(127);
        execl(program, program, static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void Run(benchmark::State& state, const char* program) {
    for (auto _ : state)
        if (!RunToExit(program, g_folder)) {
            state.SkipWithError("the program did not exit with 0");
            break;
        }
}

void TrueExec(benchmark::State& state) { Run(state, "/bin/true"); }
void LauncherExec(benchmark::State& state) { Run(state, (std::string(K7Q_BIN_DIR) + "/k7q_release").c_str()); }

}  // namespace

BENCHMARK(TrueExec)->UseRealTime();
BENCHMARK(LauncherExec)->UseRealTime();

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    std::error_code error;
    g_folder = std::filesystem::temp_directory_path() / ("k7q_launcher_start_" + std::to_string(getpid()));
    std::filesystem::create_directories(g_folder, error);
    std::filesystem::copy_file(std::string(K7Q_TEST_MODULE_DIR) + "/v4_40.q86", g_folder / "v4_40.q86", error);
    if (error) {
        std::fprintf(stderr, "cannot prepare %s: %s\n", g_folder.c_str(), error.message().c_str());
        return 1;
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintTimeRatio("LauncherExec/real_time", "TrueExec/real_time");
    benchmark::Shutdown();
    std::filesystem::remove_all(g_folder, error);
    return 0;
}
