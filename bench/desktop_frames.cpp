// The sample game's menu in a window of a desktop's size under a private Xvfb, on Mesa's
// llvmpipe as shipped (its threads on): frames per second and the processor share of the
// whole process, the idle menu's own (the difference of a short and a long run, so that the
// start and the splash drop out). The display refreshes at 60 Hz: that rate is the
// reference, and the goals are at least 30 frames a second and at most 15% of a core.
#include <benchmark/benchmark.h>

#include "bench/ratio_reporter.h"
#include "tests/launcher/graphics/support/xvfb.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <system_error>

namespace {

std::filesystem::path g_folder;
// Per size: idle frames per second and processor share, for the summary after the table.
std::map<std::string, std::pair<double, double>> g_results;

struct RunResult {
    bool ok = false;
    double wall = 0, cpu = 0;
    long frames = 0;
};

std::string ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

bool Replace(std::string& text, const std::string& what, const std::string& with) {
    const size_t at = text.find(what);
    if (at == std::string::npos) return false;
    text.replace(at, what.size(), with);
    return true;
}

// The sample data linked into folder, with settings for a window of width x height that ends
// after ms.
bool Prepare(const std::filesystem::path& folder, int width, int height, int ms) {
    std::error_code error;
    std::filesystem::remove_all(folder, error);
    std::filesystem::create_directories(folder / "home", error);
    const std::filesystem::path data = K7Q_DATA_DIR;
    for (const auto& entry : std::filesystem::directory_iterator(data, error))
        if (entry.path().filename() != "k7q.ekv" && entry.path().filename() != "CMakeFiles")
            std::filesystem::create_symlink(entry.path(), folder / entry.path().filename(), error);
    std::string settings = ReadAll(data / "k7q.ekv");
    if (error || !Replace(settings, "WinWidth = 640", "WinWidth = " + std::to_string(width)) ||
        !Replace(settings, "WinHeight = 480", "WinHeight = " + std::to_string(height)) ||
        !Replace(settings, "SysQuitAfterTime = 10000", "SysQuitAfterTime = " + std::to_string(ms)))
        return false;
    std::ofstream(folder / "k7q.ekv") << settings;
    return true;
}

RunResult RunGame(const std::string& display, int width, int height, int ms) {
    RunResult result;
    const std::filesystem::path folder = g_folder / (std::to_string(width) + "x" + std::to_string(height));
    if (!Prepare(folder, width, height, ms)) return result;
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child < 0) return result;
    if (child == 0) {
        if (chdir(folder.c_str()) != 0) _exit(127);
        setenv("DISPLAY", display.c_str(), 1);
        setenv("HOME", (folder / "home").c_str(), 1);
        if (!std::freopen("/dev/null", "w", stdout) || !std::freopen("err.txt", "w", stderr)) _exit(127);
        const std::string launcher = std::string(K7Q_BIN_DIR) + "/k7q_release";
        execl(launcher.c_str(), launcher.c_str(), "autoquit", static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return result;
    result.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) * 1e-6; };
    result.cpu = seconds(usage.ru_utime) + seconds(usage.ru_stime);
    const std::string err = ReadAll(folder / "err.txt");
    const std::string mark = "the frame loop ran ";
    const size_t at = err.find(mark);
    if (at == std::string::npos) return result;
    result.frames = std::strtol(err.c_str() + at + mark.size(), nullptr, 10);
    result.ok = result.frames > 0;
    return result;
}

// One iteration: a run of 2 s and one of 2 s + seconds; the time per idle frame is the manual time.
void Menu(benchmark::State& state, int width, int height) {
    k7q::testing::Xvfb xvfb;
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    if (!xvfb.Start(screen.c_str())) {
        state.SkipWithError("Xvfb did not start");
        return;
    }
    const int seconds = int(state.range(0));
    double fps = 0, share = 0;
    for (auto _ : state) {
        const RunResult a = RunGame(xvfb.Name(), width, height, 2000);
        const RunResult b = RunGame(xvfb.Name(), width, height, 2000 + seconds * 1000);
        if (!a.ok || !b.ok || b.frames <= a.frames || b.wall <= a.wall) {
            state.SkipWithError("the game did not run to its frame count");
            break;
        }
        fps = double(b.frames - a.frames) / (b.wall - a.wall);
        share = (b.cpu - a.cpu) / (b.wall - a.wall);
        state.SetIterationTime(1.0 / fps);
    }
    state.counters["fps"] = fps;
    state.counters["cpu_share"] = share;
    if (fps > 0) g_results[std::to_string(width) + " x " + std::to_string(height)] = {fps, share};
}

}  // namespace

int main(int argc, char** argv) {
    if (!k7q::testing::Xvfb::Installed()) {
        std::fprintf(stderr, "Xvfb is not installed\n");
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    std::error_code error;
    g_folder = std::filesystem::temp_directory_path() / ("k7q_desktop_frames_" + std::to_string(getpid()));
    const std::pair<int, int> sizes[] = {{640, 480}, {1024, 768}, {1280, 1024}};
    for (auto [w, h] : sizes)
        benchmark::RegisterBenchmark(("menu/" + std::to_string(w) + "x" + std::to_string(h)).c_str(),
                                     [w = w, h = h](benchmark::State& s) { Menu(s, w, h); })
            ->Arg(6)
            ->Iterations(1)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The reference: the display's refresh, 60 frames a second.
    // The processor time of one idle frame: the share the refresh's 60 frames would take.
    for (const auto& [size, r] : g_results)
        std::printf("menu %-12s %6.1f fps  vs refresh 60 fps  ratio %.2f (goal >= 0.5)  cpu share %.2f of a core (goal <= 0.15),"
                    " %.1f ms a frame (%.2f of a core at 60 fps)\n",
                    size.c_str(), r.first, r.first / 60, r.second, 1e3 * r.second / r.first, 60 * r.second / r.first);
    std::filesystem::remove_all(g_folder, error);
    return 0;
}
