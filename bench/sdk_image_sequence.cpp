// An image sequence's frame during inertia: tick (the clamp, the physics step on a clock that
// moves 16 ms a call) and draw of a 30-picture row on a 480 x 320 screen, against drawing the
// same 30 pictures with drawImageAlpha directly. Both draw into a graphics context that only
// counts its calls, so the ratio is the sequence's own cost per picture drawn. Prints the ratio.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "bench/gui_bench_display.h"
#include "bench/ratio_reporter.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/async_image.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/bklib.h"
#include "sdk/guilib/gui_engine.h"
#include "sdk/screens/gui_controller.h"
#include "sdk/screens/image_sequence_widget_controller.h"
#include "tests/sdk/gamelib/gamelib_support.h"

namespace {

namespace sg = com::brightkeel::sdk::gui;
namespace bk = com::brightkeel::sdk;
using qmt::lang::DPtr;

constexpr int32_t kPictures = 30;
constexpr int32_t kWidth = 120, kHeight = 80;

int64_t g_clockMs = 0;
int64_t BenchClock() { return g_clockMs += 16; }

struct Strip {
    sg::GUIControllerPtr gui;
    DPtr<sg::ImageSequenceWidgetController> sequence;
    DPtr<qmt::test::RecordingGraphics> g{new qmt::test::RecordingGraphics};
};

Strip* g_strip;

Strip* makeStrip() {
    auto* strip = new Strip;
    sg::GUIController::screenWidth = 480;
    sg::GUIController::screenHeight = 320;
    strip->gui = sg::GUIController::create();
    DPtr<qmt::lang::DArrayOf<bk::AsyncImage>> pictures(new qmt::lang::DArrayOf<bk::AsyncImage>(kPictures));
    for (int32_t i = 0; i < kPictures; ++i)
        pictures->setElementAt(
            i, bk::AsyncImage::fromImage(qmt::microedition::lcdui::DImage::createImage(kWidth, kHeight)).raw());
    sg::ImageSequenceSettings settings;
    settings.horizontal = true;
    settings.spacing = 10;
    settings.appearDuration = 0;
    settings.showLoader = false;
    const sg::WindowControllerPtr w = strip->gui->showImageSequence(qmt::lang::DObjectPtr(pictures.raw()), settings,
                                                                    false, {240, 160}, 2, {}, {});
    strip->sequence = static_cast<sg::ImageSequenceWidgetController*>(w.raw());
    strip->gui->update(16);
    strip->g->quiet = true;
    return strip;
}

void TickAndDrawDuringInertia(benchmark::State& state) {
    Strip& s = *g_strip;
    auto* touch = static_cast<sg::TouchController*>(s.sequence->animation.raw());
    for (auto _ : state) {
        // The same frame each time: mid-strip, flung to the left.
        touch->current.x = -1000;
        touch->speedometer->speedX = -3000;
        s.sequence->tick(16);
        s.sequence->paint(s.g);
    }
    benchmark::DoNotOptimize(s.g->calls);
}

void DrawImageAlphaDirectly(benchmark::State& state) {
    Strip& s = *g_strip;
    const qmt::lang::DPtr<qmt::microedition::lcdui::DGraphics> g(s.g.raw());
    for (auto _ : state) {
        for (const sg::ImageSequenceItem& item : s.sequence->items)
            g->drawImageAlpha(item.image, -1000 + item.x, 120 + item.y, 255, 4 | 16, 0, nullptr);
    }
    benchmark::DoNotOptimize(s.g->calls);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    bench::GuiBenchDisplay display;
    // The display's table again, with a clock for the touch physics.
    zu::test::FakeApi api;
    api.Set("k7qMallocBase", &bench::MallocHeapAlloc)
        .Set("k7qReallocBase", &bench::MallocHeapRealloc)
        .Set("k7qFreeBase", &bench::MallocHeapFree)
        .Set("k7qTimerGetMs", &BenchClock);
    api.Bind();
    display.resize(480, 320);
    // The SDK's image sets from the sample data, served with and without the leading "/".
    qmt::lang::DPtr<qmt::test::MapLocator> files(new qmt::test::MapLocator);
    for (const auto& e : std::filesystem::directory_iterator(std::filesystem::path(BKSDK_SAMPLE_IMAGES) / "img")) {
        std::ifstream in(e.path(), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), {});
        files->files["img/" + e.path().filename().string()] = bytes;
        files->files["/img/" + e.path().filename().string()] = bytes;
    }
    com::brightkeel::sdk::BKLib::resourceLocator = qmt::io::DResourceLocatorPtr(files.raw());
    qmt::microedition::lcdui::DImage::setFactory(
        qmt::microedition::lcdui::DImageFactoryPtr(new qmt::test::PixelFactory));
    g_strip = makeStrip();
    if (g_strip->sequence->state != sg::ImageSequenceWidgetController::kShown) return 1;
    benchmark::RegisterBenchmark("TickAndDrawDuringInertia/30", TickAndDrawDuringInertia);
    benchmark::RegisterBenchmark("DrawImageAlphaDirectly/30", DrawImageAlphaDirectly);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintTimeRatio("TickAndDrawDuringInertia/30", "DrawImageAlphaDirectly/30");
    delete g_strip;
    com::brightkeel::sdk::BKLib::clearPauseListeners();
    com::brightkeel::sdk::BKLib::resourceLocator = nullptr;
    files = nullptr;
    qmt::microedition::lcdui::DImage::clearFactory();
    qmt::guilib::GUIEngine::shutdown();
    return 0;
}
