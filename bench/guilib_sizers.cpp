// Sizer passes over three nested flex grids: the update passes and arrangements until the
// tree is stable after one item's visibility toggles, and one pass over a stable tree (which
// arranges nothing), against an empty visit of the same tree. Prints the ratios.
#include <benchmark/benchmark.h>

#include "bench/gui_bench_display.h"
#include "bench/ratio_reporter.h"
#include "sdk/guilib/gui_engine.h"
#include "sdk/guilib/gui_grid_layout.h"

namespace {

namespace gl = qmt::guilib;
using gl::GUIWidget;
using gl::GUIWidgetPtr;

gl::GUIEnginePtr g_sizerEngine;
GUIWidgetPtr g_sizerRoot;
GUIWidgetPtr g_toggled;

// A 3 x 3 flex grid whose cells are leaves, or flex grids of the next depth.
qmt::lang::DPtr<gl::GUIFlexGridLayout> buildGrid(int depth) {
    qmt::lang::DPtr<gl::GUIFlexGridLayout> grid(new gl::GUIFlexGridLayout);
    grid->setCols(3);
    grid->setHGap(2);
    grid->setVGap(2);
    for (int i = 0; i < 9; ++i) {
        if (depth > 1) {
            grid->add(buildGrid(depth - 1), gl::GUISizerFlags::wxEXPAND, 1, true);
            continue;
        }
        GUIWidgetPtr leaf(new GUIWidget(i));
        leaf->setBounds(0, 0, 10 + i, 8);
        grid->add(leaf, gl::GUISizerFlags::wxALL, 1, true);
        if (!g_toggled) g_toggled = leaf;
    }
    return grid;
}

// Counts, before the pass, the sizers that will arrange.
int dirtySizers(GUIWidget& w) {
    int n = w.instanceOf("GUILayout") && static_cast<gl::GUILayout&>(w).dirty &&
            static_cast<gl::GUILayout&>(w).getItemCount() > 0;
    for (int l = 0; l < gl::GUILayer::kCount; ++l) {
        const qmt::util::DVectorPtr list = w.getLayerChildren(l);
        for (int i = 0; i < list->size(); ++i) n += dirtySizers(*static_cast<GUIWidget*>(list->elementAt(i)));
    }
    return n;
}

int sizerTreeVisit(GUIWidget& w) {
    int n = 1;
    for (int l = 0; l < gl::GUILayer::kCount; ++l) {
        const qmt::util::DVectorPtr list = w.getLayerChildren(l);
        for (int i = 0; i < list->size(); ++i) n += sizerTreeVisit(*static_cast<GUIWidget*>(list->elementAt(i)));
    }
    return n;
}

// One update pass and the drain; true when the pass queued anything.
bool sizerPass(int& arranged) {
    arranged += dirtySizers(*g_sizerRoot);
    g_sizerRoot->layoutTree(false, false);
    const bool queued = g_sizerEngine->queuedActionCount() > 0;
    while (gl::GUIActionPtr a = g_sizerEngine->nextAction()) g_sizerEngine->runAction(a);
    return queued;
}

int settleSizers(int& arranged) {
    int frames = 0;
    while (frames < 50 && sizerPass(arranged)) ++frames;
    return frames + 1;
}

void SizerToggleSettle(benchmark::State& state) {
    int frames = 0, arranged = 0, rounds = 0;
    for (auto _ : state) {
        g_toggled->setState(gl::GUIStateFlags::GUI_STATE_VISIBLE, !g_toggled->isInState(gl::GUIStateFlags::GUI_STATE_VISIBLE));
        g_toggled->commitState();
        frames += settleSizers(arranged);
        ++rounds;
    }
    state.counters["frames"] = double(frames) / rounds;
    state.counters["arranges"] = double(arranged) / rounds;
}

void SizerStableFrame(benchmark::State& state) {
    int arranged = 0;
    settleSizers(arranged);
    arranged = 0;
    for (auto _ : state) sizerPass(arranged);
    state.counters["arranges"] = arranged;
}

void SizerEmptyVisit(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(sizerTreeVisit(*g_sizerRoot));
}

BENCHMARK(SizerToggleSettle);
BENCHMARK(SizerStableFrame);
BENCHMARK(SizerEmptyVisit);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    bench::GuiBenchDisplay display;
    g_sizerEngine = gl::GUIEngine::getInstance();
    g_sizerRoot = new GUIWidget(100);
    g_sizerRoot->setBounds(0, 0, 240, 320);
    g_sizerRoot->addChild(buildGrid(3));
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintTimeRatio("SizerToggleSettle", "SizerEmptyVisit");
    reporter.PrintTimeRatio("SizerStableFrame", "SizerEmptyVisit");
    g_toggled = nullptr;
    g_sizerRoot->dispose();
    g_sizerRoot = nullptr;
    g_sizerEngine = nullptr;
    gl::GUIEngine::shutdown();
    return 0;
}
