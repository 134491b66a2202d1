// The framework's graphics context on the fake GL: 10 000 drawImage calls of one texture per
// frame against copying their 6 x 32 bytes each with memcpy (images clip on the processor
// and stay in one batch), and 1000 fillRect calls (each flushes and scissors) against 1000
// drawImage calls. Ratios.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "bench/fake_renderer.h"
#include "bench/ratio_reporter.h"
#include "framework/ostrel/src/gles/microedition/lcdui/graphics.h"
#include "tests/support/engine_host.h"

namespace {

using namespace qmt::microedition::lcdui;

// Times drawing calls on one graphics context with a 16 x 16 image, each pass ending in a flush so
// that queued work is handed on inside the timed loop. Start builds the renderer, then the image
// and context kept in the two globals, and must succeed before the benchmarks run. At the end the
// globals are let go first, then the renderer, then the GL layer.
constexpr int kImages = 10000, kFills = 1000;
DImagePtr g_image;
DGraphicsPtr g_graphics;

void DrawImages(benchmark::State& state) {
    for (auto _ : state) {
        // The remainders keep each image inside the 640 x 480 target: the furthest right edge is
        // 599 + 16 = 615, the furthest bottom edge 399 + 16 = 415.
        for (int i = 0; i < kImages; ++i) g_graphics->drawImage(g_image, i % 600, i % 400, 0, 0);
        g_graphics->flush();
    }
}

void VertexMemcpy(benchmark::State& state) {
    DVertex quad[6] = {};
    std::vector<DVertex> buffer(kImages * 6);
    for (auto _ : state) {
        for (int i = 0; i < kImages; ++i) std::memcpy(buffer.data() + i * 6, quad, sizeof quad);
        benchmark::DoNotOptimize(buffer.data());
        benchmark::ClobberMemory();
    }
}

void FillRects(benchmark::State& state) {
    for (auto _ : state) {
        for (int i = 0; i < kFills; ++i) g_graphics->fillRect(i % 600, i % 400, 16, 16);
        g_graphics->flush();
    }
}

// Loops kFills times over the same positions as FillRects, so the two times compare call for call.
void ThousandImages(benchmark::State& state) {
    for (auto _ : state) {
        for (int i = 0; i < kFills; ++i) g_graphics->drawImage(g_image, i % 600, i % 400, 0, 0);
        g_graphics->flush();
    }
}

bool Start() {
    if (!bench::StartFakeRenderer(640, 480)) return false;
    const std::vector<uint8_t> pixels(16 * 16 * 4, 255);
    qmt::lang::DPtr<DImageGLES> image(new DImageGLES());
    image->width = image->height = 16;
    image->texture = DTextureGL::create(kPixelRGBA8888, 16, 16, pixels.data());
    g_image = DImagePtr(image.raw());
    g_graphics = DGraphicsPtr(new DGraphicsGLES(DRender::get()->getRenderTarget(), nullptr));
    // Comes after the texture is created, so that the set-up is over before draws go to the stubs.
    bench::EndFakeRendererSetUp();
    return true;
}

}  // namespace

BENCHMARK(DrawImages)->Unit(benchmark::kMicrosecond);
BENCHMARK(VertexMemcpy)->Unit(benchmark::kMicrosecond);
BENCHMARK(FillRects)->Unit(benchmark::kMicrosecond);
BENCHMARK(ThousandImages)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    char pattern[] = "/tmp/qmt_graphics_bench_XXXXXX";
    if (!mkdtemp(pattern)) return 1;
    if (!zu::test::EngineHostStart(pattern, pattern, "[K7Q]\nMemSize = 0x4000000\nMemSize6 = 0x400000\n")) return 1;
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    if (!Start()) return 1;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // As globals these would otherwise hold their objects until static destruction, after the
    // renderer and the GL layer are gone.
    g_graphics = nullptr;
    g_image = nullptr;
    DRender::shutdown();
    zu::ZuGLTerminate();
    reporter.PrintTimeRatio("DrawImages", "VertexMemcpy");
    reporter.PrintTimeRatio("FillRects", "ThousandImages");
    rmdir(pattern);
    return 0;
}
