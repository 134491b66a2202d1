// Exec to exit of the launcher, headless, against exec of /bin/true: running a module that
// returns at once, and running the sample data's game to its menu, quitting at the first frame
// (the sample settings' timed quit set to 1 ms). Each run is timed on the wall and by the
// child's own processor time (user + system, from wait4); the ratios to /bin/true and of the
// sample run to the empty module are printed after the runs. The first sample run of a fresh
// home and data folder, which also builds GStreamer's plugin registry and the game's first
// stores, is timed once on its own before them; the measured runs are those of every later
// start.
#include <benchmark/benchmark.h>

#include "bench/ratio_reporter.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>

namespace {

std::filesystem::path g_folder, g_sample, g_home;

// Runs program (with one argument, when given) in folder with its output thrown away; the
// child's processor seconds, or a negative number unless it exits with 0.
double RunToExit(const char* program, const char* argument, const std::filesystem::path& folder) {
    const pid_t child = fork();
    if (child < 0) return -1;
    if (child == 0) {
        if (chdir(folder.c_str()) != 0) _exit(127);
        unsetenv("DISPLAY");
        setenv("HOME", g_home.c_str(), 1);
        if (std::freopen("/dev/null", "w", stdout) == nullptr || std::freopen("/dev/null", "w", stderr) == nullptr)
            _exit(127);
        execl(program, program, argument, static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
    const auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) * 1e-6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// processorTime: the iteration's time is the child's processor time (manual time).
void Run(benchmark::State& state, const std::string& program, const char* argument,
         const std::filesystem::path& folder, bool processorTime) {
    for (auto _ : state) {
        const double cpu = RunToExit(program.c_str(), argument, folder);
        if (cpu < 0) {
            state.SkipWithError("the program did not exit with 0");
            break;
        }
        if (processorTime) state.SetIterationTime(cpu);
    }
}

const std::string kLauncher = std::string(K7Q_BIN_DIR) + "/k7q_release";

// minSeconds > 0: each case runs at least that long (runs of a few tenths of a second would
// otherwise be measured once or twice).
void Register(const char* name, const std::string& program, const char* argument, const std::filesystem::path* folder,
              double minSeconds) {
    auto* wall = benchmark::RegisterBenchmark((std::string(name) + "/wall").c_str(), [=](benchmark::State& s) {
        Run(s, program, argument, *folder, false);
    });
    auto* cpu = benchmark::RegisterBenchmark((std::string(name) + "/cpu").c_str(), [=](benchmark::State& s) {
        Run(s, program, argument, *folder, true);
    });
    wall->UseRealTime();
    cpu->UseManualTime();
    if (minSeconds > 0) wall->MinTime(minSeconds), cpu->MinTime(minSeconds);
}

// The sample run's folder: the built data linked in, with its own settings whose timed quit
// ends the run after the first frame of the menu.
bool PrepareSample(std::error_code& error) {
    const std::filesystem::path data = K7Q_DATA_DIR;
    std::filesystem::create_directories(g_sample, error);
    for (const auto& entry : std::filesystem::directory_iterator(data, error))
        if (entry.path().filename() != "k7q.ekv" && entry.path().filename() != "CMakeFiles")
            std::filesystem::create_symlink(entry.path(), g_sample / entry.path().filename(), error);
    std::ifstream in(data / "k7q.ekv");
    std::stringstream text;
    text << in.rdbuf();
    std::string settings = text.str();
    const std::string timed = "SysQuitAfterTime = 10000";
    const size_t at = settings.find(timed);
    if (error || at == std::string::npos) return false;
    settings.replace(at, timed.size(), "SysQuitAfterTime = 1");
    std::ofstream(g_sample / "k7q.ekv") << settings;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    // Unless the command line sets a minimum time, each case runs at least 3 s.
    bool minimumGiven = false;
    for (int i = 1; i < argc; ++i) minimumGiven |= std::strncmp(argv[i], "--benchmark_min_time", 20) == 0;
    benchmark::Initialize(&argc, argv);
    std::error_code error;
    g_folder = std::filesystem::temp_directory_path() / ("k7q_launcher_start_" + std::to_string(getpid()));
    g_sample = g_folder / "sample", g_home = g_folder / "home";
    std::filesystem::create_directories(g_home, error);
    std::filesystem::copy_file(std::string(K7Q_TEST_MODULE_DIR) + "/v4_40.q86", g_folder / "v4_40.q86", error);
    if (error || !PrepareSample(error)) {
        std::fprintf(stderr, "cannot prepare %s: %s\n", g_folder.c_str(), error.message().c_str());
        return 1;
    }
    // The first start of the sample, on its own.
    timespec before{}, after{};
    clock_gettime(CLOCK_MONOTONIC, &before);
    const double firstCpu = RunToExit(kLauncher.c_str(), "autoquit", g_sample);
    clock_gettime(CLOCK_MONOTONIC, &after);
    const double firstWall = double(after.tv_sec - before.tv_sec) + double(after.tv_nsec - before.tv_nsec) * 1e-9;
    if (firstCpu < 0) {
        std::fprintf(stderr, "the sample's first start did not exit with 0\n");
        return 1;
    }
    std::printf("first start of the sample in a fresh home: %.1f ms wall, %.1f ms processor\n", firstWall * 1e3,
                firstCpu * 1e3);
    const double minSeconds = minimumGiven ? 0 : 3;
    Register("TrueExec", "/bin/true", nullptr, &g_folder, minSeconds);
    Register("LauncherExec", kLauncher, nullptr, &g_folder, minSeconds);
    Register("SampleMenu", kLauncher, "autoquit", &g_sample, minSeconds);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const std::string wall = minimumGiven ? "/wall/real_time" : "/wall/min_time:3.000/real_time";
    const std::string cpu = minimumGiven ? "/cpu/manual_time" : "/cpu/min_time:3.000/manual_time";
    for (const std::string* kind : {&wall, &cpu}) {
        if (kind == &cpu) std::printf("processor time of the child (the ratio column):\n");
        reporter.PrintTimeRatio(("LauncherExec" + *kind).c_str(), ("TrueExec" + *kind).c_str());
        reporter.PrintTimeRatio(("SampleMenu" + *kind).c_str(), ("TrueExec" + *kind).c_str());
        reporter.PrintTimeRatio(("SampleMenu" + *kind).c_str(), ("LauncherExec" + *kind).c_str());
    }
    benchmark::Shutdown();
    std::filesystem::remove_all(g_folder, error);
    return 0;
}
