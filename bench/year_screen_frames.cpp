// The game's frame over two screens of the sample year, on Mesa's llvmpipe (a surfaceless GL
// ES 2 context of the benchmark's own, 640 x 480 as the played year runs): the Clan screen of
// Sea Season 1330 and the story scene of smoke on the ridge, both from the built data folder
// (game group, world, counsel, map and scene file) after a new game seeded as the played year
// seeds it. Against a bare loop that only clears and swaps; prints p50 and p95 of each and
// their ratios to the bare loop's.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <vector>

#include "bench/frame_times.h"
#include "bench/mesa_graphics.h"
#include "bench/ratio_reporter.h"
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
#include "tests/game/shell/sample_group.h"
#include "tests/support/engine_host.h"

namespace {

constexpr int kWidth = 640, kHeight = 480;
// The played year's seed, its first season and the story scene that warns of the raid.
constexpr uint32_t kSeed = 1330;
constexpr int32_t kSeaSeason1330 = 11 * 1330;
constexpr int kRidgeScene = 600;

enum class Shown { kNone, kClan, kScene };
Shown g_shown = Shown::kNone;
zu::CZuUIElement* g_screen = nullptr;
std::vector<double> g_clanMs, g_sceneMs, g_bareMs;
int g_clanBatches = 0, g_sceneBatches = 0;

void GameFrame() {
    wymr::RunFrame();
    zu::ZuGLFinish();
}

// The screen in the view in place of the one before, its fades and first pictures settled by a
// second of frames.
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
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    while (std::chrono::steady_clock::now() < end) GameFrame();
}

void ClanScreenFrames(benchmark::State& state) {
    Show(Shown::kClan);
    bench::TimeFrames(state, &GameFrame, &g_clanMs);
    g_clanBatches = zu::ZuUIGetRenderStats().batches;
}
void SceneScreenFrames(benchmark::State& state) {
    Show(Shown::kScene);
    bench::TimeFrames(state, &GameFrame, &g_sceneMs);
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

}  // namespace

BENCHMARK(ClanScreenFrames)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(SceneScreenFrames)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BareFrames)->UseManualTime()->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    char ram[] = "/tmp/wymr_year_frames_bench_XXXXXX";
    if (!mkdtemp(ram)) return 1;
    // A management frame holds a few hundred draws.
    if (!zu::test::EngineHostStart(K7Q_DATA_DIR, ram, "[K7Q]\nMemSize = 0x8000000\nMemSize6 = 0x800000\n[GX]\n"
                                                      "DataCacheSizeHW = 0x400000\nVertCacheSizeHW = 16384\n"))
        return 1;
    benchmark::Initialize(&argc, argv);
    int exitCode = 0;
    if (!bench::StartMesaGraphics(kWidth, kHeight, &exitCode)) return exitCode;
    zu::ZuUtilInit();
    zu::ZuUIInit();
    auto* controller = new zu::CZuUIController();
    auto* view = new zu::CZuUIView();
    view->Layout();
    if (!zu::test::LoadGameGroup("WyMR.group") || !StartYear()) {
        std::printf("no game group, world or map in %s: nothing is measured\n", K7Q_DATA_DIR);
        return 0;
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintTimeRatio("ClanScreenFrames/manual_time", "BareFrames/manual_time");
    reporter.PrintTimeRatio("SceneScreenFrames/manual_time", "BareFrames/manual_time");
    bench::PrintPercentileRatios("clan screen", g_clanMs, g_bareMs);
    bench::PrintPercentileRatios("scene screen", g_sceneMs, g_bareMs);
    std::printf("batches a frame: clan screen %d, scene screen %d\n", g_clanBatches, g_sceneBatches);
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
    return 0;
}
