// The GL layer's state cache: driver calls per frame of a UI-like call stream with the cache
// off and on (counted through the recording table), then the time of that frame and of one
// redundant cached call against a direct table call, as ratios. Headless: a fake current
// context is adopted and the driver entries are the launcher's do-nothing stubs, so the
// times are the layer's own cost.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>

#include "bench/ratio_reporter.h"
#include "engine/gx/gl/gl_layer.h"
#include "tests/support/engine_host.h"
#include "tests/support/gl_recorder.h"

namespace {

const float kQuad[16] = {};
const GLushort kIndices[6] = {0, 1, 2, 0, 2, 3};

// One frame of a UI: 60 batches over 3 textures and 2 blend modes, as the renderer emits
// them in tree order.
void UiFrame() {
    using namespace zu;
    ZuGLBindFramebuffer(GL_FRAMEBUFFER, 0);
    ZuGLViewport(0, 0, 640, 480);
    ZuGLClearColor(0, 0, 0, 1);
    ZuGLClear(GL_COLOR_BUFFER_BIT);
    ZuGLDisable(GL_DEPTH_TEST);
    ZuGLDisable(GL_CULL_FACE);
    for (int batch = 0; batch < 60; ++batch) {
        ZuGLUseProgram(1);
        ZuGLActiveTexture(GL_TEXTURE0);
        ZuGLBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(1 + batch / 20));
        ZuGLEnable(GL_BLEND);
        if (batch % 10 == 9)
            ZuGLBlendFunc(GL_ONE, GL_ONE);
        else
            ZuGLBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        ZuGLBindBuffer(GL_ARRAY_BUFFER, 0);
        ZuGLVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 16, kQuad);
        ZuGLVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 16, kQuad + 2);
        ZuGLEnableVertexAttribArray(0);
        ZuGLEnableVertexAttribArray(1);
        ZuGLUniform4f(2, 1, 1, 1, 1);
        ZuGLDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, kIndices);
    }
}

void FrameCached(benchmark::State& state) {
    zu::ZuGLSetStateCacheOn(true);
    for (auto _ : state) UiFrame();
}

void FrameUncached(benchmark::State& state) {
    zu::ZuGLSetStateCacheOn(false);
    for (auto _ : state) UiFrame();
    zu::ZuGLSetStateCacheOn(true);
}

void CachedRedundantCall(benchmark::State& state) {
    zu::ZuGLSetStateCacheOn(true);
    zu::ZuGLBlendFunc(GL_ONE, GL_ZERO);
    for (auto _ : state) zu::ZuGLBlendFunc(GL_ONE, GL_ZERO);
}

void DirectTableCall(benchmark::State& state) {
    for (auto _ : state) ZU_DRIVER(glBlendFunc)(GL_ONE, GL_ZERO);
}

BENCHMARK(FrameCached);
BENCHMARK(FrameUncached);
BENCHMARK(CachedRedundantCall);
BENCHMARK(DirectTableCall);

int DriverCallsPerFrame(bool cached) {
    zu::test::GlRecorder& rec = zu::test::GlRecorder::Get();
    zu::ZuGLSetStateCacheOn(cached);
    UiFrame();  // the first frame after a switch sets the state
    rec.ResetCounts();
    UiFrame();
    zu::ZuGLSetStateCacheOn(true);
    return rec.GlCalls();
}

}  // namespace

int main(int argc, char** argv) {
    char pattern[] = "/tmp/zu_gl_bench_XXXXXX";
    if (!mkdtemp(pattern)) return 1;
    if (!zu::test::EngineHostStart(pattern, pattern, "[K7Q]\nMemSize6 = 0x100000\n")) return 1;
    zu::test::GlRecorder& rec = zu::test::GlRecorder::Get();
    rec.Install();
    rec.FakeContext(0x300, "OpenGL ES 3.0 fake");
    rec.AnswerSurface(640, 480);
    if (!zu::ZuGLInit()) return 1;
    int cached = DriverCallsPerFrame(true), uncached = DriverCallsPerFrame(false);
    std::printf("driver calls per frame: cache on %d, cache off %d, ratio %.2f\n", cached, uncached,
                uncached > 0 ? double(cached) / uncached : 0.0);
    // The recorder's counting is not part of what is measured.
    rec.Uninstall();
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintTimeRatio("FrameCached", "FrameUncached");
    reporter.PrintTimeRatio("CachedRedundantCall", "DirectTableCall");
    zu::ZuGLTerminate();
    rmdir(pattern);
    return 0;
}
