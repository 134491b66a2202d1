// The programmable GL back end on Mesa's llvmpipe (GL ES 2, a surfaceless context of the
// benchmark's own, adopted by the GL layer): a frame of 1000 textured UI quads over 5
// materials through the built-in programs, against the same quads drawn by one small
// program from one buffer in one draw. Frame times as a ratio, driver calls once each.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <array>
#include <cstdio>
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

using namespace zu;

// Draws the same 1000 quads in two ways and compares frame time and driver calls.
// ThroughTheLibrary submits them one by one under five materials, while Direct issues a single
// draw from a buffer that BuildDirect fills once. StartLibrary must succeed before either runs,
// since both use the textures it uploads. main counts the calls of one frame each with the
// recorder installed, then removes it and runs the timed benchmarks.
constexpr int kCount = 1000, kKinds = 5, kW = 640, kH = 480, kSide = 24;

struct Scene {
    std::unique_ptr<CZuTexture> texture[kKinds];
    std::unique_ptr<CZuMaterial> material[kKinds];
    GLuint program = 0, buffer = 0;
    GLint matrix = -1;
} g_scene;

// Quad i's top-left corner, spread over the screen.
CZuSVec2 Corner(int i) { return {int16_t(i * 29 % (kW - kSide)), int16_t(i * 43 % (kH - kSide))}; }

void ThroughTheLibrary() {
    static const CZuColour kWhite[4] = {{255, 255, 255, 255}, {255, 255, 255, 255}, {255, 255, 255, 255},
                                        {255, 255, 255, 255}};
    for (int i = 0; i < kCount; ++i) {
        // Each material covers 200 quads: quad 199 takes material 0, quad 200 takes 1 and quad 999
        // takes 4. kCount must stay a multiple of kKinds, as quad 1000 of 1001 would index
        // material 5, past the end.
        ZuGxSetMaterial(g_scene.material[i / (kCount / kKinds)].get());
        ZuGxDrawRectFull(Corner(i), {kSide, kSide}, {0, 0}, {4096, 4096}, kWhite);
    }
    ZuGxFlush();
    ZuGxResetFrame();
    // Waits until the driver is done, so the frame's time includes the rasterising; Direct ends
    // the same way.
    ZuGLFinish();
}

// Position and texture coordinate as shorts, then the colour: six corners a quad.
struct Corners {
    // The fields lie at bytes 0, 4 and 8 of a 12-byte corner, as the attribute pointers in Direct
    // assume.
    int16_t pos[2], uv[2];
    uint8_t rgba[4];
};

void Direct() {
    // (0, width) x (height, 0) to clip space, column-major.
    static const GLfloat kOrtho[16] = {2.0f / kW, 0, 0, 0, 0, -2.0f / kH, 0, 0, 0, 0, 1, 0, -1, 1, 0, 1};
    ZuGLUseProgram(g_scene.program);
    // GL ES 2 takes the matrix only untransposed. x = 640 maps to 2 - 1 = 1, and y = 480 to -2 + 1
    // = -1.
    ZuGLUniformMatrix4fv(g_scene.matrix, 1, GL_FALSE, kOrtho);
    // All quads use the first texture, which lets one draw cover them. The sampler uniform is not
    // set and stays at 0, so texture unit 0 must be the active one.
    ZuGLBindTexture(GL_TEXTURE_2D, g_scene.texture[0]->glName);
    ZuGLBindBuffer(GL_ARRAY_BUFFER, g_scene.buffer);
    for (GLuint a = 0; a < 3; ++a) ZuGLEnableVertexAttribArray(a);
    // With a buffer bound, the last argument is an offset into it. The shorts are not normalised,
    // so a texture coordinate of 1 arrives as 1.0; the colour bytes are, so 255 arrives as 1.0.
    ZuGLVertexAttribPointer(0, 2, GL_SHORT, GL_FALSE, sizeof(Corners), reinterpret_cast<const void*>(0));
    ZuGLVertexAttribPointer(1, 2, GL_SHORT, GL_FALSE, sizeof(Corners), reinterpret_cast<const void*>(4));
    ZuGLVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Corners), reinterpret_cast<const void*>(8));
    ZuGLDrawArrays(GL_TRIANGLES, 0, kCount * 6);
    // Unbound so that later attribute pointers are not taken as offsets into this buffer.
    ZuGLBindBuffer(GL_ARRAY_BUFFER, 0);
    ZuGLFinish();
}

void LibraryQuads(benchmark::State& state) {
    for (auto _ : state) ThroughTheLibrary();
}
void DirectQuads(benchmark::State& state) {
    for (auto _ : state) Direct();
}

GLuint Shader(GLenum type, const char* text) {
    const GLuint s = ZuGLCreateShader(type);
    ZuGLShaderSource(s, 1, &text, nullptr);
    ZuGLCompileShader(s);
    return s;
}

void BuildDirect() {
    const GLuint p = ZuGLCreateProgram();
    ZuGLAttachShader(p, Shader(GL_VERTEX_SHADER,
                               "attribute vec2 pos; attribute vec2 uv; attribute vec4 rgba; uniform mat4 ortho;"
                               "varying vec2 t; varying vec4 c;"
                               "void main() { gl_Position = ortho * vec4(pos, 0.0, 1.0); t = uv; c = rgba; }"));
    ZuGLAttachShader(p, Shader(GL_FRAGMENT_SHADER,
                               "precision mediump float; uniform sampler2D tex; varying vec2 t; varying vec4 c;"
                               "void main() { gl_FragColor = texture2D(tex, t) * c; }"));
    // Locations take effect at link time, so they are bound before it; they match the indices 0 to
    // 2 in Direct.
    ZuGLBindAttribLocation(p, 0, "pos");
    ZuGLBindAttribLocation(p, 1, "uv");
    ZuGLBindAttribLocation(p, 2, "rgba");
    ZuGLLinkProgram(p);
    g_scene.program = p;
    g_scene.matrix = ZuGLGetUniformLocation(p, "ortho");
    std::vector<Corners> corners;
    for (int i = 0; i < kCount; ++i) {
        // For i = 100 this is (2900 % 616, 4300 % 456) = (436, 196). The remainders end at 615 and
        // 455, so the far edges reach at most 639 and 479 and each quad stays on the screen.
        const CZuSVec2 c = Corner(i);
        const int16_t l = c.x, t = c.y, r = int16_t(c.x + kSide), b = int16_t(c.y + kSide);
        // Two triangles of the same winding, sharing the diagonal from top right to bottom left.
        for (const auto& [x, y, u, v] : {std::array<int16_t, 4>{l, t, 0, 0}, {r, t, 1, 0}, {l, b, 0, 1},
                                         {r, t, 1, 0}, {r, b, 1, 1}, {l, b, 0, 1}})
            corners.push_back({{x, y}, {u, v}, {255, 255, 255, 255}});
    }
    ZuGLGenBuffers(1, &g_scene.buffer);
    ZuGLBindBuffer(GL_ARRAY_BUFFER, g_scene.buffer);
    // 6000 corners of 12 bytes, 72,000 in all; the call copies them, so the vector may go
    // afterwards.
    ZuGLBufferData(GL_ARRAY_BUFFER, GLsizeiptr(corners.size() * sizeof(Corners)), corners.data(), GL_STATIC_DRAW);
    ZuGLBindBuffer(GL_ARRAY_BUFFER, 0);
}

void Idle() {}

// The library with the product's components on the adopted context; false without kind 3.
bool StartLibrary() {
    static const ZuGxHook kIdle[kZuGxCandidateCount] = {&Idle, &Idle, &Idle, &Idle, &Idle, &Idle};
    // Components are provided before ZuGxInit runs; the hooks given for this one do nothing.
    ZuGxProvideComponent(kZuGxSwRaster, kIdle);
    for (int32_t k : {kZuGxSwTransform, kZuGxHwTransform, kZuGxSwLighting, kZuGxHwLighting})
        ZuGxProvideComponent(ZuGxComponent(k), ZuGxGeometryComponent(k));
    ZuGxInit();
    if (!(g_zuGx->modeFlags & 0x400) || g_zuGx->backEndKind != 3) return false;
    for (int k = 0; k < kKinds; ++k) {
        CZuImage im;
        if (!im.SetSize(RGBA_8888, 2, 2)) return false;
        im.SetBuffers(nullptr, 0, nullptr);
        // 2 x 2 texels of four bytes make the 16. Every byte, alpha included, is 0x30 for k = 0
        // and rises to 0xB0 for k = 4.
        std::memset(im.texels, 0x30 + 0x20 * k, 16);
        auto& t = g_scene.texture[k];
        t = std::make_unique<CZuTexture>();
        t->CopyFromImage(im);
        t->SetMipMapping(false);
        t->Upload();
        auto& m = g_scene.material[k];
        m = std::make_unique<CZuMaterial>();
        m->SetCullMode(2);
        // On for materials 1 and 3 only, so each change of material within a frame also switches
        // blending.
        m->SetAlphaBlend(k & 1);
        m->textures[0] = t.get();
    }
    BuildDirect();
    return true;
}

int32_t Version(int32_t property) { return property == 0 ? 0x200 : 0; }

int Calls(void (*frame)()) {
    test::GlRecorder& rec = test::GlRecorder::Get();
    rec.ResetCounts();
    frame();
    return rec.GlCalls();
}

}  // namespace

BENCHMARK(LibraryQuads)->Unit(benchmark::kMicrosecond);
BENCHMARK(DirectQuads)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    // mkdtemp writes the name over the Xs in place, so this has to be a writable array.
    char folder[] = "/tmp/gx_prog_bench_XXXXXX";
    if (!mkdtemp(folder)) return 1;
    if (!test::EngineHostStart(folder, folder, "[K7Q]\nMemSize = 0x4000000\nMemSize6 = 0x400000\n[GX]\n"
                                               "DataCacheSizeHW = 0x100000\nVertCacheSizeHW = 8192\n"))
        return 1;
    benchmark::Initialize(&argc, argv);
    if (!bench::StartMesaContext("libGLESv2.so.2", EGL_OPENGL_ES2_BIT, 2, kW, kH, &Version)) {
        // A machine without such a context ends with exit code 0, unlike a failed start of the
        // library.
        std::printf("no surfaceless Mesa GL ES 2 context: nothing is measured\n");
        return 0;
    }
    test::GlRecorder& rec = test::GlRecorder::Get();
    rec.Install();
    rec.AnswerVersion(0x200);
    rec.AnswerSurface(kW, kH);
    if (!StartLibrary()) {
        std::printf("the graphics library did not start its programmable back end\n");
        return 1;
    }
    ThroughTheLibrary();  // builds the programs
    Direct();
    // Both frames have run once by now, so the building of programs stays out of the counts.
    const int library = Calls(&ThroughTheLibrary), direct = Calls(&Direct);
    // Removed before the timing, so that recording adds nothing to the measured frames.
    rec.Uninstall();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintTimeRatio("LibraryQuads", "DirectQuads");
    std::printf("driver calls a frame: %d vs %d direct, ratio %.1f\n", library, direct,
                direct ? double(library) / direct : 0.0);
    // Materials hold bare pointers to the textures, so they go first, and both go before the
    // library terminates.
    for (auto& m : g_scene.material) m.reset();
    for (auto& t : g_scene.texture) t.reset();
    ZuGxTerminate();
    rmdir(folder);
    return 0;
}
