// The hardware rasteriser on GL ES 1.1 (Mesa's llvmpipe, a surfaceless context of the
// benchmark's own, adopted by the GL layer): a frame of 1000 textured UI quads over 5
// materials submitted, filed, drawn and finished, against the same quads drawn by a minimal
// direct GL ES program (one buffer, one draw). Driver calls per frame are counted once for
// each; the frame times are printed as a ratio.
#include <benchmark/benchmark.h>

#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "bench/mesa_context.h"
#include "bench/ratio_reporter.h"
#include "engine/gx/core/gx_context.h"
#include "engine/gx/core/gx_material.h"
#include "engine/gx/core/gx_texture.h"
#include "engine/gx/gl/gl_layer.h"
#include "engine/gx/stream/gx_stream.h"
#include "tests/support/engine_host.h"
#include "tests/support/gl_recorder.h"

namespace {

constexpr int kQuads = 1000, kMaterials = 5, kWidth = 640, kHeight = 480;
std::unique_ptr<zu::CZuTexture> g_textures[kMaterials];
std::unique_ptr<zu::CZuMaterial> g_materials[kMaterials];
GLuint g_buffer = 0, g_texture = 0;

zu::CZuSVec2 QuadPos(int i) { return {int16_t((i * 37) % (kWidth - 32)), int16_t((i * 53) % (kHeight - 32))}; }

void EngineFrame() {
    const zu::CZuColour white = {255, 255, 255, 255};
    const zu::CZuColour corners[4] = {white, white, white, white};
    for (int i = 0; i < kQuads; ++i) {
        // Panels of one material at a time, as a screen draws them.
        zu::ZuGxSetMaterial(g_materials[i * kMaterials / kQuads].get());
        zu::ZuGxDrawRectFull(QuadPos(i), {32, 32}, {0, 0}, {4096, 4096}, corners);
    }
    zu::ZuGxFlush();
    zu::ZuGxResetFrame();
    zu::ZuGLFinish();
}

// x, y, u, v as shorts and a colour: six vertices a quad, in one buffer.
struct Vertex {
    int16_t x, y, u, v;
    uint8_t colour[4];
};

void DirectFrame() {
    zu::ZuGLMatrixMode(GL_PROJECTION);
    zu::ZuGLLoadIdentity();
    zu::ZuGLOrthof(0, kWidth, kHeight, 0, -1, 1);
    zu::ZuGLMatrixMode(GL_TEXTURE);
    zu::ZuGLLoadIdentity();
    zu::ZuGLMatrixMode(GL_MODELVIEW);
    zu::ZuGLLoadIdentity();
    zu::ZuGLDisable(GL_DEPTH_TEST);
    zu::ZuGLEnable(GL_TEXTURE_2D);
    zu::ZuGLBindBuffer(GL_ARRAY_BUFFER, g_buffer);
    zu::ZuGLEnableClientState(GL_VERTEX_ARRAY);
    zu::ZuGLEnableClientState(GL_TEXTURE_COORD_ARRAY);
    zu::ZuGLEnableClientState(GL_COLOR_ARRAY);
    zu::ZuGLVertexPointer(2, GL_SHORT, sizeof(Vertex), reinterpret_cast<const void*>(0));
    zu::ZuGLTexCoordPointer(2, GL_SHORT, sizeof(Vertex), reinterpret_cast<const void*>(4));
    zu::ZuGLColorPointer(4, GL_UNSIGNED_BYTE, sizeof(Vertex), reinterpret_cast<const void*>(8));
    zu::ZuGLBindTexture(GL_TEXTURE_2D, g_texture);
    zu::ZuGLDrawArrays(GL_TRIANGLES, 0, kQuads * 6);
    zu::ZuGLBindBuffer(GL_ARRAY_BUFFER, 0);
    zu::ZuGLFinish();
}

void EngineQuads(benchmark::State& state) {
    for (auto _ : state) EngineFrame();
}

void DirectQuads(benchmark::State& state) {
    for (auto _ : state) DirectFrame();
}

int32_t GlVersion(int32_t property) { return property == 0 ? 0x101 : 0; }

// Mesa's EGL and GL ES 1 in the module's table, and a current surfaceless GL ES 1.1 context
// for the layer to adopt; false where Mesa cannot give one.
bool StartMesa() {
    return bench::StartMesaContext("libGLESv1_CM.so.1", EGL_OPENGL_ES_BIT, 1, kWidth, kHeight, &GlVersion);
}

void Nothing() {}

// The graphics library with the product's geometry components and GL back end.
bool StartGx() {
    static const zu::ZuGxHook kNothing[zu::kZuGxCandidateCount] = {&Nothing, &Nothing, &Nothing,
                                                                   &Nothing, &Nothing, &Nothing};
    zu::ZuGxProvideComponent(zu::kZuGxSwRaster, kNothing);
    for (int32_t k : {zu::kZuGxSwTransform, zu::kZuGxHwTransform, zu::kZuGxSwLighting, zu::kZuGxHwLighting})
        zu::ZuGxProvideComponent(zu::ZuGxComponent(k), zu::ZuGxGeometryComponent(k));
    zu::ZuGxInit();
    if (!(zu::g_zuGx->modeFlags & 0x400) || zu::g_zuGx->backEndKind != 2) return false;
    for (int m = 0; m < kMaterials; ++m) {
        g_textures[m] = std::make_unique<zu::CZuTexture>();
        zu::CZuImage im;
        if (!im.SetSize(zu::RGBA_8888, 2, 2)) return false;
        im.SetBuffers(nullptr, 0, nullptr);
        std::memset(im.texels, 0x40 * (m + 1), 16);
        g_textures[m]->CopyFromImage(im);
        g_textures[m]->SetMipMapping(false);
        g_textures[m]->Upload();
        g_materials[m] = std::make_unique<zu::CZuMaterial>();
        g_materials[m]->SetCullMode(2);
        g_materials[m]->SetAlphaBlend(m % 2);
        g_materials[m]->textures[0] = g_textures[m].get();
    }
    std::vector<Vertex> vertices;
    for (int i = 0; i < kQuads; ++i) {
        const zu::CZuSVec2 p = QuadPos(i);
        const int16_t x0 = p.x, y0 = p.y, x1 = int16_t(p.x + 32), y1 = int16_t(p.y + 32);
        const Vertex corner[6] = {{x0, y0, 0, 0, {255, 255, 255, 255}}, {x0, y1, 0, 1, {255, 255, 255, 255}},
                                  {x1, y0, 1, 0, {255, 255, 255, 255}}, {x1, y0, 1, 0, {255, 255, 255, 255}},
                                  {x0, y1, 0, 1, {255, 255, 255, 255}}, {x1, y1, 1, 1, {255, 255, 255, 255}}};
        vertices.insert(vertices.end(), corner, corner + 6);
    }
    zu::ZuGLGenBuffers(1, &g_buffer);
    zu::ZuGLBindBuffer(GL_ARRAY_BUFFER, g_buffer);
    zu::ZuGLBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertices.size() * sizeof(Vertex)), vertices.data(), GL_STATIC_DRAW);
    zu::ZuGLBindBuffer(GL_ARRAY_BUFFER, 0);
    g_texture = g_textures[0]->glName;
    return true;
}

// The centre of the last quad after a frame: both draws must reach the pixels.
uint32_t LastQuadPixel(void (*frame)()) {
    zu::ZuGLClearColor(0, 0, 0, 1);
    zu::ZuGLClear(GL_COLOR_BUFFER_BIT);
    frame();
    const zu::CZuSVec2 p = QuadPos(kQuads - 1);
    uint32_t pixel = 0;
    zu::ZuGLReadPixels(p.x + 16, kHeight - 1 - (p.y + 16), 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, &pixel);
    return pixel;
}

int CountCalls(void (*frame)()) {
    zu::test::GlRecorder& rec = zu::test::GlRecorder::Get();
    rec.ResetCounts();
    frame();
    return rec.GlCalls();
}

}  // namespace

BENCHMARK(EngineQuads)->Unit(benchmark::kMicrosecond);
BENCHMARK(DirectQuads)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    char pattern[] = "/tmp/gx_quads_bench_XXXXXX";
    if (!mkdtemp(pattern)) return 1;
    if (!zu::test::EngineHostStart(pattern, pattern, "[K7Q]\nMemSize = 0x4000000\nMemSize6 = 0x400000\n[GX]\n"
                                                     "DataCacheSizeHW = 0x100000\nVertCacheSizeHW = 8192\n"))
        return 1;
    benchmark::Initialize(&argc, argv);
    if (!StartMesa()) {
        std::printf("no surfaceless Mesa GL ES 1.1 context: nothing is measured\n");
        return 0;
    }
    zu::test::GlRecorder& rec = zu::test::GlRecorder::Get();
    rec.Install();
    rec.AnswerVersion(0x101);
    rec.AnswerSurface(kWidth, kHeight);
    if (!StartGx()) {
        std::printf("the graphics library did not start on GL ES 1.1\n");
        return 1;
    }
    EngineFrame();  // the first frame settles the caches
    const int engineCalls = CountCalls(&EngineFrame), directCalls = CountCalls(&DirectFrame);
    const uint32_t enginePixel = LastQuadPixel(&EngineFrame), directPixel = LastQuadPixel(&DirectFrame);
    rec.Uninstall();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintTimeRatio("EngineQuads", "DirectQuads");
    std::printf("driver calls a frame: %d vs %d direct, ratio %.1f\n", engineCalls, directCalls,
                directCalls ? double(engineCalls) / directCalls : 0.0);
    std::printf("last quad's centre: %08x drawn by the engine, %08x directly\n", enginePixel, directPixel);
    for (auto& m : g_materials) m.reset();
    for (auto& t : g_textures) t.reset();
    zu::ZuGxTerminate();
    rmdir(pattern);
    return 0;
}
