// The GUI engine's frame (input, the update pass, the tick and the drain) over a 60- and a
// 1000-widget tree, idle and dragging, against an empty visit of the same tree; and 10,000
// actions posted and drained against pushes and pops of a reserved vector. Prints the ratios.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/gui_bench_display.h"
#include "bench/ratio_reporter.h"
#include "sdk/guilib/gui_engine.h"

namespace {

namespace gl = qmt::guilib;
using gl::GUIWidget;
using gl::GUIWidgetPtr;

// Times the GUI engine's frame on two widget trees against a plain recursive walk of the same
// tree. main builds the trees once; showOnly makes one of them the engine's sole window, and frame
// runs an input pass and then drains the action queue. A second pair sets 10,000 posted and
// drained actions against as many vector pushes and pops.
gl::GUIEnginePtr g_engine;
GUIWidgetPtr g_trees[2];
constexpr int kTreeSizes[2] = {60, 1000};
constexpr int kActions = 10000;

// A window of panels of ten buttons each, every button with a handler on touching and
// dragging; n widgets in all.
GUIWidgetPtr buildTree(int n) {
    GUIWidgetPtr window(new GUIWidget(0));
    window->setBounds(0, 0, 240, 320);
    window->setContentRect(0, 0, 240, 320, false);
    window->allowDrag = true;
    window->createAction(gl::GUISpotEvent::GUI_SPOT_DRAG, gl::GUIActionType::GUI_ACTION_DRAG_SCROLL, 0, nullptr,
                         nullptr);
    GUIWidgetPtr panel;
    // i = 1 opens a panel, so panel is set before the first button needs it. For n = 60 the panels
    // are i = 1, 12, 23, 34, 45 and 56, the last with three buttons; i = 12 sits at y = 12 / 11 *
    // 30 = 30.
    for (int i = 1; i < n; ++i) {
        if ((i - 1) % 11 == 0) {
            panel = window->addChild(GUIWidgetPtr(new GUIWidget(i)));
            panel->setBounds(0, (i / 11) * 30, 240, 30);
            panel->setContentRect(0, 0, 240, 30, false);
            continue;
        }
        GUIWidgetPtr button = panel->addChild(GUIWidgetPtr(new GUIWidget(i)));
        button->setBounds(((i - 1) % 11) * 22, 0, 20, 20);
        button->setContentRect(0, 0, 20, 20, false);
        button->createAction(gl::GUISpotEvent::GUI_SPOT_TOUCHING, 0x10001, 0, nullptr, nullptr);
    }
    return window;
}

void showOnly(const GUIWidgetPtr& window) {
    while (g_engine->getTopWindow()) g_engine->removeWindow(g_engine->getTopWindow());
    // Actions queued by the swap are run here, outside the timed frames.
    g_engine->addWindow(window, -1);
    while (gl::GUIActionPtr a = g_engine->nextAction()) g_engine->runAction(a);
}

void frame() {
    g_engine->processInput();
    while (gl::GUIActionPtr a = g_engine->nextAction()) g_engine->runAction(a);
}

void GuiFrameIdle(benchmark::State& state) {
    showOnly(g_trees[state.range(0)]);
    for (auto _ : state) frame();
}

void GuiFrameDragging(benchmark::State& state) {
    showOnly(g_trees[state.range(0)]);
    gl::GUIEngine::pointerPressed(100, 100);
    frame();
    int step = 0;
    for (auto _ : state) {
        // Odd steps go to x = 106 and even ones to 100, so the pointer moves in every timed frame.
        gl::GUIEngine::pointerDragged(100 + (++step & 1 ? 6 : 0), 100);
        frame();
    }
    // The release is handled here so that no drag carries over into the next benchmark.
    gl::GUIEngine::pointerReleased(100, 100);
    frame();
    frame();
}

int visit(GUIWidget& w) {
    int n = 1;
    for (int l = 0; l < gl::GUILayer::kCount; ++l) {
        // Each element must be a GUIWidget, as the cast below is unchecked.
        const qmt::util::DVectorPtr list = w.getLayerChildren(l);
        for (int i = 0; i < list->size(); ++i) n += visit(*static_cast<GUIWidget*>(list->elementAt(i)));
    }
    return n;
}

void EmptyVisit(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(visit(*g_trees[state.range(0)]));
}

void ActionsPostAndDrain(benchmark::State& state) {
    GUIWidgetPtr source = g_trees[0];
    gl::GUIActionPtr action(new gl::GUIAction(0x10001, 0, nullptr, nullptr));
    for (auto _ : state) {
        // One action object is queued 10,000 times, and the drain takes each entry without running
        // it, so handler cost stays out.
        for (int i = 0; i < kActions; ++i) action->post(source, gl::GUISpotEvent::GUI_SPOT_CLICK, nullptr, nullptr);
        g_engine->processInput();
        while (gl::GUIActionPtr a = g_engine->nextAction()) benchmark::DoNotOptimize(a.raw());
    }
}

void VectorPushPop(benchmark::State& state) {
    std::vector<void*> queue;
    // With this reserve, and as pop_back keeps the capacity, no iteration reallocates.
    queue.reserve(kActions);
    for (auto _ : state) {
        for (int i = 0; i < kActions; ++i) queue.push_back(&queue);
        while (!queue.empty()) {
            benchmark::DoNotOptimize(queue.back());
            queue.pop_back();
        }
    }
}

// The arguments index g_trees and form the /0 and /1 of the names given to PrintTimeRatio.
BENCHMARK(GuiFrameIdle)->Arg(0)->Arg(1);
BENCHMARK(GuiFrameDragging)->Arg(0)->Arg(1);
BENCHMARK(EmptyVisit)->Arg(0)->Arg(1);
BENCHMARK(ActionsPostAndDrain);
BENCHMARK(VectorPushPop);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // Made before the engine, for the heap binding, and destroyed after the shutdown.
    bench::GuiBenchDisplay display;
    g_engine = gl::GUIEngine::getInstance();
    for (int i = 0; i < 2; ++i) g_trees[i] = buildTree(kTreeSizes[i]);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintTimeRatio("GuiFrameIdle/0", "EmptyVisit/0");
    reporter.PrintTimeRatio("GuiFrameIdle/1", "EmptyVisit/1");
    reporter.PrintTimeRatio("GuiFrameDragging/0", "EmptyVisit/0");
    reporter.PrintTimeRatio("GuiFrameDragging/1", "EmptyVisit/1");
    reporter.PrintTimeRatio("ActionsPostAndDrain", "VectorPushPop");
    // These globals outlive main's locals, so they are cleared before the shutdown, while the
    // display still exists.
    g_engine = nullptr;
    for (GUIWidgetPtr& t : g_trees) t = nullptr;
    gl::GUIEngine::shutdown();
    return 0;
}
