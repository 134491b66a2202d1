// The game's frame over two screens of the sample year, on Mesa's llvmpipe (a surfaceless GL
// ES 2 context of the benchmark's own): the Clan screen of Sea Season 1330 and the story scene
// of smoke on the ridge, both from the built data folder (the top and screen groups, world,
// counsel, map and scene file) after a new game seeded as the played year seeds it. At 640 x 480,
// as the played year runs, on llvmpipe without its threads (LP_NUM_THREADS=0 unless given), so
// that a frame's time is its processor time on any machine: against a bare loop that only clears
// and swaps, p50 and p95 of each and their ratios to the bare loop's, and the Clan screen's
// processor time against its goal of 9 ms. Then the Clan screen at the desktop's sizes with
// llvmpipe's threads on as shipped, each size in a process of its own (the screen's layout
// class is fixed by the first screen of a process): its frames a second against the bare loop's
// and the goal of 30.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/frame_times.h"
#include "bench/mesa_graphics.h"
#include "bench/ratio_reporter.h"
#include "bench/shortest_run.h"
#include "engine/core/objects/managed.h"
#include "engine/core/util/file_search.h"
#include "engine/ui/render/ui_render.h"
#include "engine/ui/ui_init.h"
#include "engine/ui/view/ui_controller.h"
#include "engine/ui/view/ui_view.h"
#include "game/clan/counsel/counsel_texts.h"
#include "game/clan/flow/scene_flow_link.h"
#include "game/clan/newgame/new_game.h"
#include "game/clan/record/clan.h"
#include "game/clan/world/world_content.h"
#include "game/scene/interp/scene_interpreter.h"
#include "game/screens/clan/clan_controller.h"
#include "game/screens/scene/scene_controller.h"
#include "game/shell/frame/screen_metrics.h"
#include "game/shell/game/game.h"
#include "game/shell/ui_frame.h"
#include "game/shell/widgets/advice_view.h"
#include "tests/game/screens/sample_group.h"
#include "tests/support/engine_host.h"

namespace {

constexpr int kWidth = 640, kHeight = 480;
// The Clan screen's processor time a frame that the single-threaded run aims at, and the frames
// a second the desktop's sizes aim at.
constexpr double kClanGoalMs = 9.0, kDesktopGoalFps = 30.0;
// Frames timed a size in the desktop runs (a handful when the benchmark runs at its shortest).
constexpr int kDesktopFrames = 90, kDesktopQuickFrames = 3;
// The played year's seed, its first season and the story scene that warns of the raid.
constexpr uint32_t kSeed = 1330;
constexpr int32_t kSeaSeason1330 = 11 * 1330;
constexpr int kRidgeScene = 600;

enum class Shown { kNone, kClan, kScene };
Shown g_shown = Shown::kNone;
zu::CZuUIElement* g_screen = nullptr;
std::vector<double> g_clanMs, g_sceneMs, g_bareMs, g_clanCpuMs, g_sceneCpuMs;
int g_clanBatches = 0, g_sceneBatches = 0;
// At the shortest run a screen settles by its three frames alone.
bool g_quick = false;

void GameFrame() {
    wymr::RunFrame();
    zu::ZuGLFinish();
}

// The screen in the view in place of the one before, its fades and first pictures settled by a
// second of frames, and by three at least (its shaders made before any frame is timed); by the
// three alone at the shortest run.
void Show(Shown which) {
    if (g_shown == which) return;
    delete g_screen;
    zu::CZuUIView* view = zu::CZuUIView::Get();
    wymr::SceneController* scene = nullptr;
    {
        zu::CZuUIElementBucketScope bucket;
        if (which == Shown::kClan) g_screen = new wymr::ClanController();
        else g_screen = scene = new wymr::SceneController(kRidgeScene);
    }
    g_screen->SetTransform(wymr::ScreenMetrics::instance().rootTransform());
    view->AddElement(g_screen);
    view->Reactivate();
    if (scene) {
        scene->viewWillAppear(false);
        scene->viewDidLoad();
        scene->viewDidAppear(false);
    }
    g_shown = which;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(g_quick ? 0 : 1);
    for (int frames = 0; frames < 3 || std::chrono::steady_clock::now() < end; ++frames) GameFrame();
}

void ClanScreenFrames(benchmark::State& state) {
    Show(Shown::kClan);
    bench::TimeFrames(state, &GameFrame, &g_clanMs, &g_clanCpuMs);
    g_clanBatches = zu::ZuUIGetRenderStats().batches;
}
void SceneScreenFrames(benchmark::State& state) {
    Show(Shown::kScene);
    bench::TimeFrames(state, &GameFrame, &g_sceneMs, &g_sceneCpuMs);
    g_sceneBatches = zu::ZuUIGetRenderStats().batches;
}
void BareFrames(benchmark::State& state) { bench::TimeFrames(state, &bench::BareFrame, &g_bareMs); }

// The game's model from the data folder as the game starts, then a new game as the intro's
// Play sets it up after the tutorial, in the year's first season.
bool StartYear() {
    if (!wymr::LoadWorldContent() || !wymr::LoadCounselTexts()) return false;
    wymr::InstallSceneFlow();
    wymr::SetNewGameSeed(kSeed);
    wymr::Game::instance();
    wymr::SetupNewGameWorld(0);
    wymr::ScriptGameDate = kSeaSeason1330;
    return wymr::ThePlayerClan() != nullptr;
}

// The groups the game loads for the screen's class, the top group first.
bool LoadScreenGroups() {
    zu::ZuResManager()->LoadGroup("WyMR_res.group", false);
    const bool large = wymr::ScreenMetrics::instance().deviceClass() == wymr::kDeviceLarge;
    return zu::test::LoadGameGroup(large ? "WyMR1024.group" : "WyMR.group") != nullptr;
}

// Frames a second of the Clan screen and of the bare loop, frames timed each.
std::pair<double, double> DesktopRates(int frames) {
    Show(Shown::kClan);
    const auto rate = [frames](void (*frame)()) {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < frames; ++i) frame();
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        return took.count() > 0 ? frames / took.count() : 0.0;
    };
    const double clan = rate(&GameFrame);
    return {clan, rate(&bench::BareFrame)};
}

// The desktop run of one size in a process of its own (this program with "--clan-at WxH
// FRAMES", and "quick" at the shortest run): its line "fps CLAN BARE", or false.
bool RunDesktopSize(int width, int height, int frames, double* clan, double* bare) {
    const std::string command = "/proc/" + std::to_string(getpid()) + "/exe --clan-at " + std::to_string(width) +
                                "x" + std::to_string(height) + " " + std::to_string(frames) +
                                (g_quick ? " quick" : "") + " 2>/dev/null";
    FILE* child = popen(command.c_str(), "r");
    if (!child) return false;
    char line[256];
    bool found = false;
    while (std::fgets(line, sizeof line, child))
        if (std::sscanf(line, "fps %lf %lf", clan, bare) == 2) found = true;
    return pclose(child) == 0 && found;
}

}  // namespace

BENCHMARK(ClanScreenFrames)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(SceneScreenFrames)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BareFrames)->UseManualTime()->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    // "--clan-at WxH FRAMES [quick]": one desktop size, llvmpipe's threads as the environment
    // has them.
    int width = kWidth, height = kHeight, desktopFrames = 0;
    if ((argc == 4 || argc == 5) && std::strcmp(argv[1], "--clan-at") == 0) {
        if (std::sscanf(argv[2], "%dx%d", &width, &height) != 2 || (desktopFrames = std::atoi(argv[3])) <= 0) return 2;
        g_quick = argc == 5 && std::strcmp(argv[4], "quick") == 0;
    }
    const bool desktop = desktopFrames > 0;
    // The single-threaded run sets LP_NUM_THREADS itself unless it was given; the desktop runs
    // then go without it.
    const bool threadsGiven = std::getenv("LP_NUM_THREADS") != nullptr;
    if (!desktop && !threadsGiven) setenv("LP_NUM_THREADS", "0", 1);
    g_quick = g_quick || bench::ShortestRun(argc, argv);
    char ram[] = "/tmp/wymr_year_frames_bench_XXXXXX";
    if (!mkdtemp(ram)) return 1;
    // A management frame holds a few hundred draws; heap 6 as the sample settings have it, for the
    // large screens' group at the desktop's sizes.
    if (!zu::test::EngineHostStart(K7Q_DATA_DIR, ram, "[K7Q]\nMemSize = 0x8000000\nMemSize6 = 0x2000000\n[GX]\n"
                                                      "DataCacheSizeHW = 0x400000\nVertCacheSizeHW = 16384\n"))
        return 1;
    if (!desktop) benchmark::Initialize(&argc, argv);
    int exitCode = 0;
    if (!bench::StartMesaGraphics(width, height, &exitCode)) return exitCode;
    exitCode = 0;
    zu::ZuUtilInit();
    zu::ZuUIInit();
    auto* controller = new zu::CZuUIController();
    auto* view = new zu::CZuUIView();
    view->Layout();
    if (!LoadScreenGroups() || !StartYear()) {
        std::printf("no game group, world or map in %s: nothing is measured\n", K7Q_DATA_DIR);
        return 0;
    }
    if (desktop) {
        const auto [clan, bare] = DesktopRates(desktopFrames);
        std::printf("fps %.2f %.2f\n", clan, bare);
    } else {
        RatioReporter reporter;
        benchmark::RunSpecifiedBenchmarks(&reporter);
        reporter.PrintTimeRatio("ClanScreenFrames/manual_time", "BareFrames/manual_time");
        reporter.PrintTimeRatio("SceneScreenFrames/manual_time", "BareFrames/manual_time");
        bench::PrintPercentileRatios("clan screen", g_clanMs, g_bareMs);
        bench::PrintPercentileRatios("scene screen", g_sceneMs, g_bareMs);
        std::printf("batches a frame: clan screen %d, scene screen %d\n", g_clanBatches, g_sceneBatches);
        const char* threads = threadsGiven ? "LP_NUM_THREADS as given" : "single-threaded";
        if (!g_clanCpuMs.empty())
            std::printf("clan screen %.2f ms of processor time a frame (p50, %s) vs goal %.1f ms, ratio %.2f\n",
                        bench::Percentile(g_clanCpuMs, 0.5), threads, kClanGoalMs,
                        bench::Percentile(g_clanCpuMs, 0.5) / kClanGoalMs);
        if (!g_sceneCpuMs.empty())
            std::printf("scene screen %.2f ms of processor time a frame (p50, %s)\n",
                        bench::Percentile(g_sceneCpuMs, 0.5), threads);
    }
    delete g_screen;
    wymr::deleteAdviceView();
    wymr::ResetClans();
    zu::test::RemoveTemplateClasses();
    view->DestroyElements();
    delete view;
    delete controller;
    zu::ZuUITerminate();
    zu::ZuGxTerminate();
    rmdir(ram);
    if (desktop) return 0;
    if (!threadsGiven) unsetenv("LP_NUM_THREADS");
    const std::pair<int, int> sizes[] = {{640, 480}, {1024, 768}, {1280, 1024}};
    for (auto [w, h] : sizes) {
        double clan = 0, bare = 0;
        if (!RunDesktopSize(w, h, g_quick ? kDesktopQuickFrames : kDesktopFrames, &clan, &bare)) {
            std::printf("clan screen at %d x %d: the run did not finish\n", w, h);
            exitCode = 1;
            continue;
        }
        std::printf("clan screen at %4d x %-4d %6.1f fps (llvmpipe's threads on) vs bare loop %6.1f fps, ratio %.2f; "
                    "goal >= %.0f fps\n",
                    w, h, clan, bare, bare > 0 ? clan / bare : 0, kDesktopGoalFps);
    }
    return exitCode;
}
