// Exec to exit of the launcher against programs that do the same work in the same run.
// Headless: running a module that returns at once against exec of /bin/true, and running the
// sample data's game to its menu, quitting at the first frame (the sample settings' timed quit
// set to 1 ms), against the plain start program without a window
// (bench/reference/minimal_start.cpp: the menu's JPEG decoded, its music through GStreamer
// with mpg123 ranked first into the launcher's kind of sink). With a display, the one a player
// gets: the same game start in a window of a private Xvfb to the menu's first frame, against
// the plain program with its X11 window, EGL context, texture and one presented frame. Each
// run is timed on the wall and by the child's own processor time (user + system, from wait4,
// which also gives its peak resident size). The two programs of a pair run in interleaved
// rounds, A B A B ..., after a warm-up round that is not counted, so that a change of load
// falls on both; the medians, their ranges and the ratios are printed after the rounds. The
// first sample run of a fresh home and data folder, which also builds GStreamer's plugin
// registry, the game's first stores and Mesa's shader cache, is timed once on its own before
// them.
//   bench_launcher_start [--rounds=N] [benchmark flags]   15 rounds unless told, 1 at the
//   shortest run
#include <benchmark/benchmark.h>

#include "bench/ratio_reporter.h"
#include "bench/shortest_run.h"
#include "tests/launcher/graphics/support/xvfb.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

namespace {

std::filesystem::path g_folder, g_sample, g_home;
// The private X server's display name; empty without one.
std::string g_display;

struct Program {
    std::string path;
    std::vector<std::string> arguments;
    const std::filesystem::path* folder;
    bool withDisplay;
};

struct Exit {
    double cpu = -1;  // processor seconds, negative unless it exited with 0
    double peakMiB = 0;
};

// Runs the program in its folder with its output thrown away.
Exit RunToExit(const Program& p) {
    const pid_t child = fork();
    if (child < 0) return {};
    if (child == 0) {
        if (chdir(p.folder->c_str()) != 0) _exit(127);
        if (p.withDisplay) setenv("DISPLAY", g_display.c_str(), 1);
        else unsetenv("DISPLAY");
        setenv("HOME", g_home.c_str(), 1);
        if (std::freopen("/dev/null", "w", stdout) == nullptr || std::freopen("/dev/null", "w", stderr) == nullptr)
            _exit(127);
        std::vector<char*> argv{const_cast<char*>(p.path.c_str())};
        for (const std::string& a : p.arguments) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(p.path.c_str(), argv.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return {};
    const auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) * 1e-6; };
    return {seconds(usage.ru_utime) + seconds(usage.ru_stime), double(usage.ru_maxrss) / 1024.0};
}

const std::string kLauncher = std::string(K7Q_BIN_DIR) + "/k7q_release";
const std::string kPlainStart = std::string(K7Q_BENCH_DIR) + "/reference/minimal_start";
// What the menu shows at desktop sizes and plays, inside the sample folder.
const std::vector<std::string> kPlainWork = {"WyMr/textures/Menu/MenuBackground1336_640.jpg",
                                             "WyMr/sound/IntroTheme.mp3", "640", "480"};

// Per run of one program: processor seconds, wall seconds, peak MiB.
struct Samples {
    std::vector<double> cpu, wall, peak;
};

struct Pair {
    std::string name, reference;
    Program a, b;
    Samples as, bs;
};

// One run, added to the samples unless it is a warm-up; false when it did not exit with 0.
bool RunOnce(const Program& p, Samples* samples, bool count) {
    timespec before{}, after{};
    clock_gettime(CLOCK_MONOTONIC, &before);
    const Exit exit = RunToExit(p);
    clock_gettime(CLOCK_MONOTONIC, &after);
    if (exit.cpu < 0) return false;
    if (count) {
        samples->cpu.push_back(exit.cpu);
        samples->wall.push_back(double(after.tv_sec - before.tv_sec) + double(after.tv_nsec - before.tv_nsec) * 1e-9);
        samples->peak.push_back(exit.peakMiB);
    }
    return true;
}

// The pair's rounds, A B A B ..., the first a warm-up; the iteration's time is A's median
// processor time.
void RunRounds(benchmark::State& state, Pair* pair, int rounds) {
    for (auto _ : state) {
        for (int round = 0; round <= rounds; ++round)
            if (!RunOnce(pair->a, &pair->as, round > 0) || !RunOnce(pair->b, &pair->bs, round > 0)) {
                state.SkipWithError("a program did not exit with 0");
                return;
            }
        std::vector<double> cpu = pair->as.cpu;
        std::sort(cpu.begin(), cpu.end());
        state.SetIterationTime(cpu[cpu.size() / 2]);
    }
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
    int rounds = bench::ShortestRun(argc, argv) ? 1 : 15;
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--rounds=", 9) == 0) {
            rounds = std::max(1, std::atoi(argv[i] + 9));
            for (int j = i; j < argc; ++j) argv[j] = argv[j + 1];
            --argc;
            break;
        }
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
    // The launcher's window at the sample settings' size.
    k7q::testing::Xvfb xvfb;
    if (k7q::testing::Xvfb::Installed() && xvfb.Start("640x480x24")) g_display = xvfb.Name();
    else std::printf("no Xvfb: the start with a display is not measured\n");
    const Program sample{kLauncher, {"autoquit"}, &g_sample, false};
    const Program sampleWindow{kLauncher, {"autoquit"}, &g_sample, true};
    std::vector<std::string> headless = {"--headless"};
    headless.insert(headless.end(), kPlainWork.begin(), kPlainWork.end());
    const Program plain{kPlainStart, headless, &g_sample, false};
    const Program plainWindow{kPlainStart, kPlainWork, &g_sample, true};

    // The first start of the sample, on its own (with a display when there is one, so that
    // Mesa's shader cache is written too).
    Samples first;
    if (!RunOnce(g_display.empty() ? sample : sampleWindow, &first, true) ||
        (!g_display.empty() && RunToExit(plainWindow).cpu < 0)) {
        std::fprintf(stderr, "the sample's or the plain program's first start did not exit with 0\n");
        return 1;
    }
    std::printf("first start of the sample in a fresh home: %.1f ms wall, %.1f ms processor\n", first.wall[0] * 1e3,
                first.cpu[0] * 1e3);
    std::vector<Pair> pairs;
    pairs.push_back({"LauncherExec", "TrueExec", {kLauncher, {}, &g_folder, false}, {"/bin/true", {}, &g_folder, false}, {}, {}});
    pairs.push_back({"SampleMenu", "PlainStart", sample, plain, {}, {}});
    if (!g_display.empty()) pairs.push_back({"SampleMenuWindow", "PlainStartWindow", sampleWindow, plainWindow, {}, {}});
    for (Pair& pair : pairs)
        benchmark::RegisterBenchmark((pair.name + "/" + pair.reference).c_str(),
                                     [&pair, rounds](benchmark::State& s) { RunRounds(s, &pair, rounds); })
            ->Iterations(1)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const struct {
        const char* title;
        std::vector<double> Samples::*values;
        const char* unit;
    } kinds[] = {{"wall time of the child, medians of the rounds:", &Samples::wall, "s"},
                 {"processor time of the child (the goals' ratio):", &Samples::cpu, "s"},
                 {"peak memory of the child:", &Samples::peak, "MiB"}};
    for (const auto& kind : kinds) {
        std::printf("%s\n", kind.title);
        for (const Pair& pair : pairs)
            RatioReporter::PrintRoundsRatio(pair.name.c_str(), pair.as.*kind.values, pair.reference.c_str(),
                                            pair.bs.*kind.values, kind.unit);
    }
    std::printf("goals: the start with a display <= 1.5x in processor time and <= 1.3x in peak memory, the headless "
                "start <= 1.5x in both\n");
    benchmark::Shutdown();
    std::filesystem::remove_all(g_folder, error);
    return 0;
}
