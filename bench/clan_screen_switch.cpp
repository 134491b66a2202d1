// The frame that switches to the clan screen (the screen built from its template, refreshed
// from the clan, its pictures taken, then updated and drawn) against a steady frame of the
// same screen, headless over the sample data's game group. Prints the ratio and how many
// pictures each switch had to load that the screen before it did not hold.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "bench/ratio_reporter.h"
#include "engine/core/util/file_search.h"
#include "engine/gx/core/gx_context.h"
#include "engine/ui/render/ui_render.h"
#include "engine/ui/ui_init.h"
#include "engine/ui/view/ui_controller.h"
#include "engine/ui/view/ui_view.h"
#include "game/clan/counsel/counsel_texts.h"
#include "game/clan/people/person.h"
#include "game/clan/record/clan.h"
#include "game/clan/world/world_content.h"
#include "game/scene/interp/scene_interpreter.h"
#include "game/screens/clan/clan_controller.h"
#include "game/shell/frame/screen_metrics.h"
#include "game/shell/widgets/advice_view.h"
#include "tests/game/screens/sample_group.h"
#include "tests/support/engine_host.h"

namespace {

wymr::ClanController* g_screen = nullptr;

wymr::ClanController* MakeScreen() {
    zu::CZuUIElementBucketScope bucket;
    return new wymr::ClanController();
}

void Frame(zu::CZuUIView* view) {
    zu::ZuGxResetFrame();
    zu::CZuUIController::Get()->Update();
    view->Update(320);
    view->Layout();
    view->Render();
    zu::ZuGxFlush();
}

// The new screen is made before the old one goes, as the root controller switches: pictures
// both hold stay in the cache.
void SwitchToClanScreen(benchmark::State& state) {
    zu::CZuUIView* view = zu::CZuUIView::Get();
    int64_t uploads = 0;
    for (auto _ : state) {
        wymr::ClanController* next = MakeScreen();
        const std::vector<zu::CZuTexture*>& held = g_screen->textures();
        for (zu::CZuTexture* t : next->textures()) uploads += std::find(held.begin(), held.end(), t) == held.end();
        view->AddElement(next);
        delete g_screen;
        g_screen = next;
        Frame(view);
    }
    state.counters["uploads"] = benchmark::Counter(double(uploads), benchmark::Counter::kAvgIterations);
}

void SteadyClanFrame(benchmark::State& state) {
    zu::CZuUIView* view = zu::CZuUIView::Get();
    for (auto _ : state) Frame(view);
    state.counters["batches"] = zu::ZuUIGetRenderStats().batches;
}

BENCHMARK(SwitchToClanScreen)->Unit(benchmark::kMicrosecond);
BENCHMARK(SteadyClanFrame)->Unit(benchmark::kMicrosecond);

bool MakeClan() {
    if (!wymr::LoadWorldContent()) return false;
    wymr::LoadCounselTexts();
    wymr::ResetClans();
    wymr::ResetPersonPools();
    wymr::ResetNamePools();
    wymr::FillNamePool(false);
    auto* clan = new wymr::CPlayerClan(true);
    clan->CreateStartingPersons(0);
    clan->deityList = 0xFFFFF;
    wymr::ScriptGameDate = 11 * 1300 + 4;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    char ram[] = "/tmp/wymr_clan_switch_bench_XXXXXX";
    if (!mkdtemp(ram)) return 1;
    if (!zu::test::EngineHostStart(K7Q_DATA_DIR, ram, "[K7Q]\nMemSize=134217728\n[GX]\nDataCacheSize=4194304\nVertCacheSize=16384\n"))
        return 1;
    zu::ZuUtilInit();
    zu::ZuUIInit();
    zu::g_zuGx->screenWidth = 1024;
    zu::g_zuGx->screenHeight = 768;
    zu::g_zuGx->flags2 &= ~zu::kZuGxFlag2NoDraw;
    auto* controller = new zu::CZuUIController();
    auto* view = new zu::CZuUIView();
    if (!zu::test::LoadGameGroup("WyMR.group") || !MakeClan()) {
        std::printf("no game group or world in %s: nothing is measured\n", K7Q_DATA_DIR);
        return 0;
    }
    g_screen = MakeScreen();
    view->AddElement(g_screen);
    view->Layout();
    view->Reactivate();
    Frame(view);
    if (!g_screen->IsActive()) {
        std::printf("the screen did not become active: nothing is measured\n");
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Above 1: what building, refreshing and loading a clan screen adds to its frame.
    reporter.PrintTimeRatio("SwitchToClanScreen", "SteadyClanFrame");
    delete g_screen;
    wymr::deleteAdviceView();
    wymr::ResetClans();
    zu::test::RemoveTemplateClasses();
    delete view;
    delete controller;
    zu::ZuUITerminate();
    rmdir(ram);
    return 0;
}
