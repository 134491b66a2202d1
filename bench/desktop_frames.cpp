// The sample game in a window of a desktop's size under a private Xvfb, on Mesa's llvmpipe as
// shipped (its threads on), run by the built launcher, against a plain GL ES 2 program on the
// same server (bench/reference/menu_at_60.cpp: the menu's own frame at the size, as a GL trace
// of the game shows it, drawn at 60 frames a second). For each, the frames that reach the window
// (the area of its damage reports, so that a frame put in pieces still counts once) and the
// processor share of the whole process over the same seconds. The menu: the launcher started at
// the size, counted once the splash is over and the root takes input, so that only the menu's
// own frames count. The Clan screen as a player reaches it: a new game is played once from the
// menu to its first Clan screen (the played year's clicks), then each size up to 1280 x 1024
// starts from that player's folder, resumes the game with the menu's Play and, once the screen
// takes input and has run a second more, is counted the same way. The goals: the idle menu
// within 1.05 times the plain program's share of a core at each size, the Clan screen at least
// 30 frames a second. At the shortest run (scripts/bench --once) only the menu at 640 x 480
// runs, briefly.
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
// The played year's dice, so that the intro's answers stand where its clicks go.
constexpr const char* kSeedSettings = "\n[WyMR]\nScriptSrand = 1330\n";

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
    // The runs wait for the root's developer traces.
    std::ofstream(folder / "k7q.ekv") << settings << "\n[K7Q]\nSysTraceLevel = 1\n";
    std::ofstream(folder / "game.ekv") << ReadAll(data / "game.ekv") << gameSettings;
    return true;
}

// What a run of seconds gave: frames per second and the share of a core.
struct Rate {
    double fps = 0, share = 0;
};

void Report(benchmark::State& state, Rate game, Rate plain) {
    state.counters["fps"] = game.fps;
    state.counters["cpu_share"] = game.share;
    state.counters["plain_fps"] = plain.fps;
    state.counters["plain_cpu_share"] = plain.share;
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

// The player's folder of the game played to the Clan screen, played once at the first call.
const fs::path& ClanPlayer() {
    static const fs::path user = PlayToClanScreen();
    return user;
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

// The frames of the window and the processor share of the process over the seconds.
Rate Measure(k7q::testing::XWatch& x, Window window, pid_t pid, int width, int height, std::chrono::seconds seconds) {
    const auto start = Clock::now();
    const double cpu = ProcessSeconds(pid);
    const double frames = FramesPresented(x.display(), window, width, height, seconds);
    const double wall = std::chrono::duration<double>(Clock::now() - start).count();
    return {frames / wall, (ProcessSeconds(pid) - cpu) / wall};
}

// The plain program's rate on the watched server, once its window has shown a frame.
Rate PlainMenu(k7q::testing::XWatch& x, int width, int height, std::chrono::seconds seconds) {
    const std::string program = std::string(K7Q_BENCH_DIR) + "/reference/menu_at_60";
    const std::string w = std::to_string(width), h = std::to_string(height);
    const std::string runFor = std::to_string(seconds.count() + 30);
    const pid_t child = fork();
    if (child < 0) return {};
    if (child == 0) {
        setenv("DISPLAY", x.Name().c_str(), 1);
        if (!std::freopen("/dev/null", "w", stdout) || !std::freopen("/dev/null", "w", stderr)) _exit(127);
        execl(program.c_str(), program.c_str(), w.c_str(), h.c_str(), runFor.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    Rate rate;
    if (const Window window = x.AwaitWindowSized(width, height)) {
        // Drawing: a frame has reached the window.
        const auto deadline = Clock::now() + std::chrono::seconds(10);
        while (Clock::now() < deadline && FramesPresented(x.display(), window, width, height, std::chrono::milliseconds(100)) <= 0) {
        }
        rate = Measure(x, window, child, width, height, seconds);
    }
    kill(child, SIGTERM);
    waitpid(child, nullptr, 0);
    return rate;
}

// One iteration: the plain program's run, then the launcher's at the size, counted once the
// screen takes input (the menu once the splash is over; the Clan screen, resumed from the
// played game by the menu's Play, a second later, past its first pictures and text layouts);
// the time per frame of the screen is the manual time.
void MeasureScreen(benchmark::State& state, int width, int height, bool clan) {
    const fs::path user = clan ? ClanPlayer() : fs::path();
    if (clan && user.empty()) {
        state.SkipWithError("no game played to the Clan screen");
        return;
    }
    k7q::testing::XWatch x;
    if (!x.Start((SizeName(width, height) + "x24").c_str())) {
        state.SkipWithError("Xvfb did not start");
        return;
    }
    const std::chrono::seconds seconds(state.range(0));
    const fs::path folder = g_folder / ((clan ? "clan_" : "menu_") + SizeName(width, height));
    std::vector<played::Step> steps = {{"menu", -1, 0, played::kSplashOver, 1}};
    if (clan) steps.push_back({"clan", played::kPlayX, played::kPlayY, played::kClanShown, 1});
    Rate game, plain;
    for (auto _ : state) {
        plain = PlainMenu(x, width, height, seconds);
        std::error_code error;
        const bool prepared = Prepare(folder, width, height, 0, clan ? kSeedSettings : "");
        if (prepared && clan) fs::copy(user, folder / "user", fs::copy_options::recursive, error);
        if (plain.fps <= 0 || !prepared || error) {
            state.SkipWithError("the plain program drew no frames, or no folder to run in");
            break;
        }
        GameUnderX run(x, folder, 120 + int(seconds.count()));
        if (!run.Play(steps, width) || !run.run.AwaitState(played::kReady, played::kBusy, std::chrono::seconds(60))) {
            state.SkipWithError("the game did not come to the screen");
            break;
        }
        const Window window = x.AwaitWindowSized(width, height);
        const pid_t launcher = LauncherIn(folder);
        if (clan) std::this_thread::sleep_for(std::chrono::seconds(1));
        if (window && launcher) game = Measure(x, window, launcher, width, height, seconds);
        if (game.fps <= 0 || !run.Close(width, height)) {
            state.SkipWithError("no frames of the screen counted");
            break;
        }
        state.SetIterationTime(1.0 / game.fps);
    }
    Report(state, game, plain);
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
    const auto add = [](const char* screen, bool clan, int w, int h, int seconds) {
        benchmark::RegisterBenchmark((std::string(screen) + "/" + SizeName(w, h)).c_str(),
                                     [clan, w, h](benchmark::State& s) { MeasureScreen(s, w, h, clan); })
            ->Arg(seconds)
            ->Iterations(1)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    };
    const std::pair<int, int> sizes[] = {{640, 480}, {1024, 768}, {1280, 1024}, {1920, 1080}};
    for (auto [w, h] : sizes)
        if (!quick || w == 640) add("menu", false, w, h, quick ? 1 : 6);
    // The Clan screen needs a game played to it first: not at the shortest run.
    for (auto [w, h] : sizes)
        if (!quick && w != 1920) add("clan", true, w, h, 6);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The menu's goal is its share of a core, the Clan screen's its frames.
    for (const auto& [run, values] : reporter.counters) {
        reporter.PrintCountersRatio(run, "cpu_share", "plain_cpu_share");
        reporter.PrintCountersRatio(run, "fps", "plain_fps");
    }
    std::printf("goals: the menu's cpu_share ratio <= 1.05 at each size; the Clan screen >= 30 fps\n");
    if (quick) std::printf("clan screen: not measured at the shortest run (a game is played to it first)\n");
    fs::remove_all(g_folder, error);
    return 0;
}
