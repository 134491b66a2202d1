// The framework's drawing layer: 10 000 quads of one texture per frame through the batch
// renderer on the fake GL (the draw itself reaches the launcher's do-nothing stubs) against a
// minimal batcher doing the same work (each quad's material set and compared with the
// batch's, room checked, its 6 x 32 bytes copied, one draw at the end); and a padded
// 1000 x 600 upload on Mesa's llvmpipe (a surfaceless EGL context of the benchmark's own,
// adopted by the GL layer) against glTexImage2D without data followed by glTexSubImage2D of
// the picture, each run for a second so that the steady state is measured, with the first
// upload of the process (when Mesa's fresh pages are zeroed) printed on its own. Ratios.
// The upload replaces a texture and keeps the one it had until the new one is made, so two
// textures' storage live at once: the replacing peer makes each texture before deleting the
// one before, as the upload must. Whether glibc's heap then grows and trims 8 MB every time
// (ten times the work) depends on what was allocated before, so the benchmark fixes its
// thresholds: every run measures the GL work.
#include <benchmark/benchmark.h>

#include <dlfcn.h>
#include <malloc.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "bench/fake_renderer.h"
#include "bench/mesa_context.h"
#include "bench/ratio_reporter.h"
#include "bench/shortest_run.h"
#include "engine/gx/gl/gl_layer.h"
#include "framework/ostrel/src/gles/microedition/lcdui/render.h"
#include "tests/support/engine_host.h"
#include "tests/support/fake_gles.h"

namespace {

using namespace qmt::microedition::lcdui;

constexpr int kQuads = 10000;
DVertex g_quad[6];
DTextureGLPtr g_texture;
std::vector<uint8_t> g_pixels(1000 * 600 * 4, 0x7f);

void QuadBatch(benchmark::State& state) {
    DRenderPtr r = DRender::get();
    for (auto _ : state) {
        for (int i = 0; i < kQuads; ++i) r->addVertices(g_texture, g_quad, 6, kPrimTriangles);
        r->flush();
    }
}

struct MinimalMaterial {
    const void* texture;
    int32_t primitive;
    bool scissorTest;
    bool operator==(const MinimalMaterial&) const = default;
};

void QuadMinimalBatch(benchmark::State& state) {
    std::vector<DVertex> buffer(kQuads * 6);
    MinimalMaterial current{nullptr, -1, false};
    size_t count = 0, draws = 0;
    const auto flush = [&] {
        if (count) ++draws, count = 0;
    };
    for (auto _ : state) {
        for (int i = 0; i < kQuads; ++i) {
            MinimalMaterial m{g_texture.raw(), kPrimTriangles, false};
            benchmark::DoNotOptimize(m);
            if (!(m == current)) flush(), current = m;
            if (count + 6 > buffer.size()) flush();
            std::memcpy(buffer.data() + count, g_quad, sizeof g_quad);
            count += 6;
        }
        flush();
        benchmark::DoNotOptimize(buffer.data());
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(draws);
}

void PaddedUpload(benchmark::State& state) {
    DTextureGLPtr t(new DTextureGL());
    for (auto _ : state) {
        t->upload(kPixelRGBA8888, 1000, 600, g_pixels.data());
        zu::ZuGLFinish();
    }
}

GLuint MinimalUpload() {
    GLuint name = 0;
    zu::ZuGLGenTextures(1, &name);
    zu::ZuGLBindTexture(GL_TEXTURE_2D, name);
    zu::ZuGLTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1024, 1024, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    zu::ZuGLTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 1000, 600, GL_RGBA, GL_UNSIGNED_BYTE, g_pixels.data());
    zu::ZuGLFinish();
    return name;
}

void TexImageThenSubImage(benchmark::State& state) {
    for (auto _ : state) {
        GLuint name = MinimalUpload();
        zu::ZuGLDeleteTextures(1, &name);
    }
}

void TexImageThenSubImageReplacing(benchmark::State& state) {
    GLuint previous = 0;
    for (auto _ : state) {
        const GLuint name = MinimalUpload();
        if (previous) zu::ZuGLDeleteTextures(1, &previous);
        previous = name;
    }
    if (previous) zu::ZuGLDeleteTextures(1, &previous);
}

bool StartFake() {
    if (!bench::StartFakeRenderer(640, 480)) return false;
    const uint8_t white[16] = {255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255};
    g_texture = DTextureGL::create(kPixelRGBA8888, 2, 2, white);
    for (int i = 0; i < 6; ++i) g_quad[i] = DVertex{float(i), float(i), 0, 255, 255, 255, 255, 0, 0, 0, 0};
    bench::EndFakeRendererSetUp();
    return true;
}

void StopFake() {
    g_texture = nullptr;
    DRender::shutdown();
    zu::ZuGLTerminate();
}

int32_t GlVersion(int32_t property) { return property == 0 ? 0x200 : 0; }

// Mesa's EGL and GL ES in the module's table, and a current surfaceless context for the
// layer to adopt; false where Mesa cannot give one.
bool StartMesa() {
    return bench::StartMesaContext("libGLESv2.so.2", EGL_OPENGL_ES2_BIT, 2, 16, 16, &GlVersion) && zu::ZuGLInit();
}

}  // namespace

BENCHMARK(QuadBatch)->Unit(benchmark::kMicrosecond);
BENCHMARK(QuadMinimalBatch)->Unit(benchmark::kMicrosecond);
int main(int argc, char** argv) {
    // Each upload case runs a second, well past the first uploads of the process.
    const bool shortest = bench::ShortestRun(argc, argv);
    for (auto [name, run] : {std::pair{"PaddedUpload", &PaddedUpload}, {"TexImageThenSubImage", &TexImageThenSubImage},
                             {"TexImageThenSubImageReplacing", &TexImageThenSubImageReplacing}}) {
        benchmark::internal::Benchmark* b = benchmark::RegisterBenchmark(name, run);
        b->Unit(benchmark::kMicrosecond);
        if (shortest) b->Iterations(1);
        else b->MinTime(1.0);
    }
    mallopt(M_MMAP_THRESHOLD, 64 << 20);
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
    char pattern[] = "/tmp/qmt_gles_bench_XXXXXX";
    if (!mkdtemp(pattern)) return 1;
    if (!zu::test::EngineHostStart(pattern, pattern, "[K7Q]\nMemSize = 0x4000000\nMemSize6 = 0x400000\n")) return 1;
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    if (!StartFake()) return 1;
    benchmark::RunSpecifiedBenchmarks(&reporter, "Quad.*");
    StopFake();
    if (StartMesa()) {
        {
            const auto start = std::chrono::steady_clock::now();
            DTextureGLPtr first(new DTextureGL());
            first->upload(kPixelRGBA8888, 1000, 600, g_pixels.data());
            zu::ZuGLFinish();
            const std::chrono::duration<double, std::micro> took = std::chrono::steady_clock::now() - start;
            std::printf("the process's first padded upload: %.0f us\n", took.count());
        }
        benchmark::RunSpecifiedBenchmarks(&reporter, ".*Upload|TexImage.*");
        zu::ZuGLTerminate();
    } else {
        std::printf("no surfaceless Mesa context: the upload is not measured\n");
    }
    reporter.PrintTimeRatio("QuadBatch", "QuadMinimalBatch");
    reporter.PrintTimeRatio("PaddedUpload/min_time:1.000", "TexImageThenSubImage/min_time:1.000");
    reporter.PrintTimeRatio("PaddedUpload/min_time:1.000", "TexImageThenSubImageReplacing/min_time:1.000");
    rmdir(pattern);
    return 0;
}
