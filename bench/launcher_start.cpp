// Exec to exit of the launcher against programs that do the same work in the same run.
// Headless: running a module that returns at once and running the sample data's game to its
// menu, quitting at the first frame (the sample settings' timed quit set to 1 ms), against
// exec of /bin/true and against the plain start program without a window
// (bench/reference/minimal_start.cpp: the menu's JPEG decoded, its music through GStreamer
// into the launcher's kind of sink). With a display, the one a player gets: the same game
// start in a window of a private Xvfb to the menu's first frame, against the plain program
// with its X11 window, EGL context, texture and one presented frame, for processor time and
// peak memory. Each run is timed on the wall and by the child's own processor time (user +
// system, from wait4, which also gives its peak resident size); the ratios are printed after
// the runs. The first sample run of a fresh home and data folder, which also builds
// GStreamer's plugin registry, the game's first stores and Mesa's shader cache, is timed once
// on its own before them; the measured runs are those of every later start.
#include <benchmark/benchmark.h>

#include "bench/ratio_reporter.h"
#include "tests/launcher/graphics/support/xvfb.h"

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

// processorTime: the iteration's time is the child's processor time (manual time), and the
// mean peak resident size is a counter.
void Run(benchmark::State& state, const Program& program, bool processorTime) {
    double peak = 0;
    for (auto _ : state) {
        const Exit exit = RunToExit(program);
        if (exit.cpu < 0) {
            state.SkipWithError("the program did not exit with 0");
            return;
        }
        peak += exit.peakMiB;
        if (processorTime) state.SetIterationTime(exit.cpu);
    }
    if (processorTime) state.counters["peak_MiB"] = benchmark::Counter(peak, benchmark::Counter::kAvgIterations);
}

const std::string kLauncher = std::string(K7Q_BIN_DIR) + "/k7q_release";
const std::string kPlainStart = std::string(K7Q_BENCH_DIR) + "/reference/minimal_start";
// What the menu shows at desktop sizes and plays, inside the sample folder.
const std::vector<std::string> kPlainWork = {"WyMr/textures/Menu/MenuBackground1336_640.jpg",
                                             "WyMr/sound/IntroTheme.mp3", "640", "480"};

// minSeconds > 0: each case runs at least that long (runs of a few tenths of a second would
// otherwise be measured once or twice).
void Register(const char* name, const Program& program, double minSeconds) {
    auto* wall = benchmark::RegisterBenchmark((std::string(name) + "/wall").c_str(),
                                              [=](benchmark::State& s) { Run(s, program, false); });
    auto* cpu = benchmark::RegisterBenchmark((std::string(name) + "/cpu").c_str(),
                                             [=](benchmark::State& s) { Run(s, program, true); });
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
    timespec before{}, after{};
    clock_gettime(CLOCK_MONOTONIC, &before);
    const Exit first = RunToExit(g_display.empty() ? sample : sampleWindow);
    clock_gettime(CLOCK_MONOTONIC, &after);
    const double firstWall = double(after.tv_sec - before.tv_sec) + double(after.tv_nsec - before.tv_nsec) * 1e-9;
    if (first.cpu < 0 || (!g_display.empty() && RunToExit(plainWindow).cpu < 0)) {
        std::fprintf(stderr, "the sample's or the plain program's first start did not exit with 0\n");
        return 1;
    }
    std::printf("first start of the sample in a fresh home: %.1f ms wall, %.1f ms processor\n", firstWall * 1e3,
                first.cpu * 1e3);
    const double minSeconds = minimumGiven ? 0 : 3;
    Register("TrueExec", {"/bin/true", {}, &g_folder, false}, minSeconds);
    Register("LauncherExec", {kLauncher, {}, &g_folder, false}, minSeconds);
    Register("SampleMenu", sample, minSeconds);
    Register("PlainStart", plain, minSeconds);
    if (!g_display.empty()) {
        Register("SampleMenuWindow", sampleWindow, minSeconds);
        Register("PlainStartWindow", plainWindow, minSeconds);
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const std::string wall = minimumGiven ? "/wall/real_time" : "/wall/min_time:3.000/real_time";
    const std::string cpu = minimumGiven ? "/cpu/manual_time" : "/cpu/min_time:3.000/manual_time";
    for (const std::string* kind : {&wall, &cpu}) {
        if (kind == &cpu) std::printf("processor time of the child (the ratio column):\n");
        reporter.PrintTimeRatio(("LauncherExec" + *kind).c_str(), ("TrueExec" + *kind).c_str());
        reporter.PrintTimeRatio(("SampleMenu" + *kind).c_str(), ("LauncherExec" + *kind).c_str());
        reporter.PrintTimeRatio(("SampleMenu" + *kind).c_str(), ("PlainStart" + *kind).c_str());
        reporter.PrintTimeRatio(("SampleMenuWindow" + *kind).c_str(), ("PlainStartWindow" + *kind).c_str());
    }
    std::printf("peak memory of the child:\n");
    reporter.PrintCounterRatio(("SampleMenu" + cpu).c_str(), ("PlainStart" + cpu).c_str(), "peak_MiB", "MiB");
    reporter.PrintCounterRatio(("SampleMenuWindow" + cpu).c_str(), ("PlainStartWindow" + cpu).c_str(), "peak_MiB",
                               "MiB");
    std::printf("goals: headless start <= 1x, start with a display <= 2x in processor time and <= 1.3x in peak memory\n");
    benchmark::Shutdown();
    std::filesystem::remove_all(g_folder, error);
    return 0;
}
