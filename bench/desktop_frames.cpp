// The sample game in a window of a desktop's size under a private Xvfb, on Mesa's llvmpipe as
// shipped (its threads on), run by the built launcher: frames per second and the processor
// share of the whole launcher process, for two screens. The menu: the difference of a short
// and a long run, so that the start and the splash drop out. The Clan screen as a player
// reaches it: a new game is played once from the menu to its first Clan screen (the played
// year's clicks), then each size starts from that player's folder, resumes the game with the
// menu's Play and, once the screen takes input and has run a second more, counts the frames
// that reach the window (the area of its damage) and the launcher's processor time. The
// display refreshes at 60 Hz: that rate is the reference, and the goals are at least 30 frames
// a second and, for the idle menu, at most 15% of a core. At the shortest run (scripts/bench
// --once) only the menu at 640 x 480 runs, briefly.
#include <benchmark/benchmark.h>

#include <X11/extensions/Xdamage.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "bench/ratio_reporter.h"
#include "bench/shortest_run.h"
#include "tests/game/shell/x11/played_year_steps.h"
#include "tests/launcher/graphics/support/x_watch.h"
#include "tests/support/launch.h"

namespace {

namespace fs = std::filesystem;
namespace played = zu::test::played_year;
using Clock = std::chrono::steady_clock;

fs::path g_folder;
// Per screen and size: frames per second and processor share, for the summary after the table.
std::vector<std::pair<std::string, std::pair<double, double>>> g_results;
// The played year's dice, so that the intro's answers stand where its clicks go.
constexpr const char* kSeedSettings = "\n[WyMR]\nScriptSrand = 1330\n";
constexpr double kRefreshFps = 60;

struct RunResult {
    bool ok = false;
    double wall = 0, cpu = 0;
    long frames = 0;
};

std::string ReadAll(const fs::path& path) {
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

std::string SizeName(int width, int height) { return std::to_string(width) + "x" + std::to_string(height); }

// The sample data linked into folder (without what runs left there), with settings for a window
// of width x height that an "autoquit" run ends after ms, and gameSettings after the game's own.
bool Prepare(const fs::path& folder, int width, int height, int ms, const char* gameSettings = "") {
    std::error_code error;
    fs::remove_all(folder, error);
    fs::create_directories(folder / "home", error);
    const fs::path data = K7Q_DATA_DIR;
    for (const auto& entry : fs::directory_iterator(data, error)) {
        const std::string name = entry.path().filename().string();
        if (name != "k7q.ekv" && name != "game.ekv" && name != "CMakeFiles" && name != "rms" && name != "langid")
            fs::create_symlink(entry.path(), folder / name, error);
    }
    std::string settings = ReadAll(data / "k7q.ekv");
    if (error || !Replace(settings, "WinWidth = 640", "WinWidth = " + std::to_string(width)) ||
        !Replace(settings, "WinHeight = 480", "WinHeight = " + std::to_string(height)) ||
        !Replace(settings, "SysQuitAfterTime = 10000", "SysQuitAfterTime = " + std::to_string(ms)))
        return false;
    std::ofstream(folder / "k7q.ekv") << settings;
    std::ofstream(folder / "game.ekv") << ReadAll(data / "game.ekv") << gameSettings;
    return true;
}

RunResult RunGame(const std::string& display, int width, int height, int ms) {
    RunResult result;
    const fs::path folder = g_folder / SizeName(width, height);
    if (!Prepare(folder, width, height, ms)) return result;
    const auto start = Clock::now();
    const pid_t child = fork();
    if (child < 0) return result;
    if (child == 0) {
        if (chdir(folder.c_str()) != 0) _exit(127);
        setenv("DISPLAY", display.c_str(), 1);
        setenv("HOME", (folder / "home").c_str(), 1);
        if (!std::freopen("/dev/null", "w", stdout) || !std::freopen("err.txt", "w", stderr)) _exit(127);
        const std::string launcher = std::string(K7Q_TEST_BIN_DIR) + "/k7q_release";
        execl(launcher.c_str(), launcher.c_str(), "autoquit", static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return result;
    result.wall = std::chrono::duration<double>(Clock::now() - start).count();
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

void Report(benchmark::State& state, const std::string& screen, int width, int height, double fps, double share) {
    state.counters["fps"] = fps;
    state.counters["cpu_share"] = share;
    if (fps > 0)
        g_results.push_back({screen + " " + std::to_string(width) + " x " + std::to_string(height), {fps, share}});
}

// One iteration: a run of 2 s and one of 2 s + seconds; the time per idle frame is the manual time.
void Menu(benchmark::State& state, int width, int height) {
    k7q::testing::Xvfb xvfb;
    if (!xvfb.Start((SizeName(width, height) + "x24").c_str())) {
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
    Report(state, "menu", width, height, fps, share);
}

// The environment a launcher starts with: the watched display, and its player's folder
// folder/user.
const fs::path& Environment(const k7q::testing::XWatch& x, const fs::path& folder) {
    setenv("DISPLAY", x.Name().c_str(), 1);
    setenv("XDG_DATA_HOME", (folder / "user").c_str(), 1);
    return folder;
}

// A launcher run in folder under the watched display, ended within the seconds.
struct GameUnderX {
    GameUnderX(k7q::testing::XWatch& x, const fs::path& folder, int seconds)
        : x(x), run(Environment(x, folder), folder / "out.txt", seconds) {
        unsetenv("DISPLAY");
        unsetenv("XDG_DATA_HOME");
    }

    // The steps, each done and its trace seen; false (and why on standard error) when one is not.
    bool Play(const std::vector<played::Step>& steps, int width) {
        for (const played::Step& step : steps)
            if (!played::Act(run, x.display(), step, float(width) / 1024.0f) ||
                !run.AwaitTrace(step.trace, step.count, std::chrono::seconds(60))) {
                std::fprintf(stderr, "the game did not get past %s:\n%s\n", step.name, run.Tail().c_str());
                return false;
            }
        return true;
    }
    bool Close(int width, int height) {
        if (const Window w = x.AwaitWindowSized(width, height)) k7q::testing::AskToClose(x.display(), w);
        return run.AwaitExit(std::chrono::seconds(30)) == 0;
    }

    k7q::testing::XWatch& x;
    k7q::test::LauncherRun run;
};

// A new game played from the menu to its first Clan screen at 640 x 480; the player's folder
// it leaves, or empty when it did not get there.
fs::path PlayToClanScreen() {
    k7q::testing::XWatch x;
    const fs::path folder = g_folder / "clan_play";
    std::error_code error;
    if (!x.Start("640x480x24") || !Prepare(folder, 640, 480, 0, kSeedSettings) ||
        !fs::create_directories(folder / "user", error))
        return {};
    GameUnderX game(x, folder, 240);
    if (!game.Play(played::FirstClanScreenSteps(), 640)) return {};
    if (!game.Close(640, 480) || !fs::exists(folder / "user" / "WyMR" / "Save" / "WyMR-Snapshot.wymr")) {
        std::fprintf(stderr, "the game played to the Clan screen ended without its snapshot:\n%s\n",
                     game.run.Tail().c_str());
        return {};
    }
    return folder / "user";
}

// The launcher's own process among those working in folder (timeout, its parent, works there too).
pid_t LauncherIn(const fs::path& folder) {
    for (const pid_t pid : k7q::test::ProcessesWorkingIn(folder))
        if (ReadAll("/proc/" + std::to_string(pid) + "/comm") == "k7q_release\n") return pid;
    return 0;
}

// The process's processor time so far, all its threads.
double ProcessSeconds(pid_t pid) {
    const std::string stat = ReadAll("/proc/" + std::to_string(pid) + "/stat");
    const size_t name = stat.rfind(')');
    if (name == std::string::npos) return 0;
    // After the name: state, then fields 4 to 13, then utime and stime.
    std::istringstream fields(stat.substr(name + 2));
    std::string field;
    for (int i = 3; i <= 13; ++i) fields >> field;
    double user = 0, system = 0;
    fields >> user >> system;
    return (user + system) / double(sysconf(_SC_CLK_TCK));
}

// Frames that reach the window over the time: the area of its damage reports in windows, so
// that a frame put in pieces still counts once.
double FramesPresented(Display* display, Window window, int width, int height, std::chrono::duration<double> time) {
    int eventBase = 0, errorBase = 0;
    if (!XDamageQueryExtension(display, &eventBase, &errorBase)) return 0;
    const Damage damage = XDamageCreate(display, window, XDamageReportRawRectangles);
    XSync(display, False);
    double area = 0;
    const auto end = Clock::now() + std::chrono::duration_cast<Clock::duration>(time);
    for (auto now = Clock::now(); now < end; now = Clock::now()) {
        pollfd p{ConnectionNumber(display), POLLIN, 0};
        poll(&p, 1, int(std::chrono::duration_cast<std::chrono::milliseconds>(end - now).count()) + 1);
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == eventBase + XDamageNotify) {
                const auto& notify = reinterpret_cast<const XDamageNotifyEvent&>(event);
                area += double(notify.area.width) * double(notify.area.height);
            }
        }
    }
    XDamageDestroy(display, damage);
    XSync(display, False);
    return area / (double(width) * double(height));
}

// One iteration: a run that resumes the played game's Clan screen and counts its frames over
// the seconds; the time per frame is the manual time.
void ClanScreen(benchmark::State& state, int width, int height) {
    static const fs::path user = PlayToClanScreen();
    if (user.empty()) {
        state.SkipWithError("no game played to the Clan screen");
        return;
    }
    k7q::testing::XWatch x;
    if (!x.Start((SizeName(width, height) + "x24").c_str())) {
        state.SkipWithError("Xvfb did not start");
        return;
    }
    const std::chrono::seconds seconds(state.range(0));
    const fs::path folder = g_folder / ("clan_" + SizeName(width, height));
    double fps = 0, share = 0;
    for (auto _ : state) {
        std::error_code error;
        const bool prepared = Prepare(folder, width, height, 0, kSeedSettings);
        if (prepared) fs::copy(user, folder / "user", fs::copy_options::recursive, error);
        if (!prepared || error) {
            state.SkipWithError("no folder to run in");
            break;
        }
        GameUnderX game(x, folder, 120 + int(seconds.count()));
        const std::vector<played::Step> resume = {{"menu", -1, 0, played::kSplashOver, 1},
                                                  {"clan", played::kPlayX, played::kPlayY, played::kClanShown, 1}};
        if (!game.Play(resume, width) ||
            !game.run.AwaitState(played::kReady, played::kBusy, std::chrono::seconds(60))) {
            state.SkipWithError("the game did not resume on the Clan screen");
            break;
        }
        const Window window = x.AwaitWindowSized(width, height);
        const pid_t launcher = LauncherIn(folder);
        // Past the screen's first pictures and text layouts.
        std::this_thread::sleep_for(std::chrono::seconds(1));
        const auto start = Clock::now();
        const double cpu = ProcessSeconds(launcher);
        const double frames = FramesPresented(x.display(), window, width, height, seconds);
        const double wall = std::chrono::duration<double>(Clock::now() - start).count();
        share = (ProcessSeconds(launcher) - cpu) / wall;
        fps = frames / wall;
        if (!window || !launcher || fps <= 0 || !game.Close(width, height)) {
            state.SkipWithError("no frames of the Clan screen counted");
            break;
        }
        state.SetIterationTime(1.0 / fps);
    }
    Report(state, "clan", width, height, fps, share);
}

}  // namespace

int main(int argc, char** argv) {
    if (!k7q::testing::Xvfb::Installed()) {
        std::fprintf(stderr, "Xvfb is not installed\n");
        return 0;
    }
    const bool quick = bench::ShortestRun(argc, argv);
    benchmark::Initialize(&argc, argv);
    std::error_code error;
    g_folder = fs::temp_directory_path() / ("k7q_desktop_frames_" + std::to_string(getpid()));
    const auto add = [](const char* screen, void (*run)(benchmark::State&, int, int), int w, int h, int seconds) {
        benchmark::RegisterBenchmark((std::string(screen) + "/" + SizeName(w, h)).c_str(),
                                     [run, w, h](benchmark::State& s) { run(s, w, h); })
            ->Arg(seconds)
            ->Iterations(1)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    };
    const std::pair<int, int> sizes[] = {{640, 480}, {1024, 768}, {1280, 1024}};
    for (auto [w, h] : sizes)
        if (!quick || w == 640) add("menu", &Menu, w, h, quick ? 1 : 6);
    // The Clan screen needs a game played to it first: not at the shortest run.
    for (auto [w, h] : sizes)
        if (!quick) add("clan", &ClanScreen, w, h, 6);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The reference: the display's refresh, 60 frames a second.
    // The processor time of one frame: the share the refresh's 60 frames would take.
    for (const auto& [name, r] : g_results)
        std::printf("%-17s %6.1f fps  vs refresh 60 fps  ratio %.2f (goal >= 0.5)  cpu share %.2f of a core%s,"
                    " %.1f ms a frame (%.2f of a core at 60 fps)\n",
                    name.c_str(), r.first, r.first / kRefreshFps, r.second,
                    name.rfind("menu", 0) == 0 ? " (goal <= 0.15)" : "", 1e3 * r.second / r.first,
                    kRefreshFps * r.second / r.first);
    if (quick) std::printf("clan screen: not measured at the shortest run (a game is played to it first)\n");
    fs::remove_all(g_folder, error);
    return 0;
}
