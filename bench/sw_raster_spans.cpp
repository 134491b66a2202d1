// The span rasteriser: triangles of 4 to 16384 pixels (flat, Gouraud, affine and perspective
// textured) drawn into a 256 x 256 RGB565 surface, against Mesa's llvmpipe drawing the same
// triangles through a surfaceless EGL context into an RGB565 renderbuffer (LP_NUM_THREADS=0:
// one thread); and the flat fill and the RGB565 copy span against memset and memcpy (the fill
// also against pixman_fill).
#include <benchmark/benchmark.h>

#include <dlfcn.h>
#include <pixman.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/mesa_context.h"
#include "bench/ratio_reporter.h"
#include "engine/core/api.h"
#include "engine/gx/soft/gx_sw_pipeline.h"
#include "engine/gx/stream/gx_stream.h"
#include "engine/swraster/sw_raster.h"
#include "tests/support/engine_host.h"

namespace {

using namespace zu;

// Draws the same triangles with the software rasteriser and with Mesa's renderer, and times single
// spans against library fills and copies. Triangles builds each triangle twice: as a packed
// record, which Software passes to the handler its header selects, and as eight floats per vertex,
// which Llvmpipe draws. main runs StartRasteriser first, since it fills the texture StartGl
// uploads, and g_glReady then decides whether the Mesa cases run or report an error. The software
// cases and the span cases write to g_surface.
constexpr int32_t kSize = 256, kTexture = 64;
enum Kind { kFlat, kGouraud, kAffine, kPerspective };
const char* const kKindNames[4] = {"flat", "gouraud", "affine", "perspective"};

std::vector<uint16_t> g_surface(size_t(kSize) * kSize);
std::vector<uint16_t> g_texels(size_t(128) * kTexture);
std::vector<int32_t> g_reciprocals(0x8000);
ZuSwMaterial g_material{};

void StartRasteriser() {
    // Entry i holds 2^30 / i rounded down, so entry 3 is 357913941. The loop begins at 1 to avoid
    // dividing by zero, and entry 0 stays 0.
    for (int32_t i = 1; i < 0x8000; ++i) g_reciprocals[size_t(i)] = 0x40000000 / i;
    g_zuSw.reciprocals = g_reciprocals.data();
    g_zuGxSw.ramp = 8;
    ZuGxBuildLightingTables();
    ZuGxSetRasterTarget(kSize, kSize, kSize * 2, 0x22, g_surface.data());
    ZuSwAllocBuffers();
    ZuSwInstallSpanTable(false, true);
    for (size_t i = 0; i < g_texels.size(); ++i) g_texels[i] = uint16_t(i * 2654435761u >> 16);
    g_material = ZuSwMaterial{0x40, kTexture, kTexture, g_texels.data(), 4, nullptr};
    const void* level0 = g_texels.data();
    ZuSwSetMaterialLevels(&g_material, kTexture, kTexture, 256, &level0, 1);
    g_zuSw.pixelBudget = g_zuSw.pixelBudgetReload = 0x7fffffff;
    // Long runs spend the pixel budget; the rasteriser then yields as it would to the launcher.
    g_api[kApi_k7qDeviceYield].function = reinterpret_cast<void (*)()>(+[](int32_t) -> int64_t { return 0; });
}

// Right triangles of about `pixels` pixels laid over the surface.
struct Triangles {
    // records hold addresses of these elements, so the vector gets its full size before they are
    // filled. Growing it later, or outliving the original with a copy of the struct, would leave
    // the records pointing at freed memory.
    std::vector<ZuGxTransformedVertex> vertices;
    std::vector<std::vector<ZuSwWord>> records;
    std::vector<float> gl;  // x, y, w, r, g, b, s, t per vertex
    Triangles(Kind kind, int32_t pixels) {
        // A right triangle with equal legs covers half of leg squared, so 64 pixels give a leg of
        // 11 and an area of 60.5.
        int32_t leg = std::max(2, int32_t(std::lround(std::sqrt(2.0 * pixels))));
        // Every size covers about 65536 pixels per iteration: 16384 triangles of 4 pixels, or 4 of
        // 16384.
        int32_t count = std::max(1, 65536 / pixels);
        vertices.resize(size_t(count) * 3);
        for (int32_t i = 0; i < count; ++i) {
            // The remainder keeps x + leg and y + leg at 255 or less, inside the surface, and the
            // different factors spread the triangles: with leg 181, the third one starts at (74,
            // 31).
            int32_t x = (i * 37) % (kSize - leg), y = (i * 53) % (kSize - leg);
            const int32_t corner[3][2] = {{x, y}, {x, y + leg}, {x + leg, y + leg}};
            // The end marker sits in front of the header word, which is why Software passes
            // r.data() + 1.
            std::vector<ZuSwWord> r = {kZuSwEnd, 0};
            // Affine and perspective share code 36; their records differ only in the depth of the
            // third corner.
            uint32_t kindCode = kind == kFlat ? 32 : kind == kGouraud ? 33 : 36;
            r[1] = ZuSwWord(kindCode << 25 | 3u << 19);
            // Gouraud records carry a colour before each vertex; the other kinds have this single
            // one for the whole triangle.
            if (kind != kGouraud) r.push_back(0xff80c0ff);
            if (kind >= kAffine) r.push_back(reinterpret_cast<ZuSwWord>(&g_material));
            for (int32_t k = 0; k < 3; ++k) {
                ZuGxTransformedVertex& v = vertices[size_t(i * 3 + k)];
                // The third corner is ten times as deep as the others, the same ratio as w = 10
                // against 1 on the GL side.
                int32_t z = kind == kPerspective && k == 2 ? 6400 : 640;
                // Coordinates are scaled by 8; the largest, 255 * 8 = 2040, fits in int16_t.
                v = ZuGxTransformedVertex{int16_t(corner[k][0] * 8), int16_t(corner[k][1] * 8), 0, 0, z, kZuSwCodeScreen, 0};
                if (kind == kGouraud) r.push_back(0xff000000u | uint32_t(k * 0x7f) << (8 * k));
                r.push_back(reinterpret_cast<ZuSwWord>(&v));
                // u is in the low half and v in the high half, giving corners (0, 0), (0, 4096)
                // and (4096, 4096) where the GL side has (0, 0), (0, 1) and (1, 1).
                if (kind >= kAffine) r.push_back(ZuSwWord(uint32_t(k == 2 ? 4096 : 0) | uint32_t(k >= 1 ? 4096 : 0) << 16));
                float w = kind == kPerspective && k == 2 ? 10.0f : 1.0f;
                float cx = corner[k][0] * 2.0f / kSize - 1.0f, cy = corner[k][1] * 2.0f / kSize - 1.0f;
                // Position and texture coordinates are multiplied by w in advance. GL's division
                // by w puts the corner back on its pixel, and the vertex shader's t / p.z brings s
                // and t back to 0 or 1. Without this the perspective triangle would cover a
                // different area.
                gl.insert(gl.end(), {cx * w, cy * w, w, k == 0 ? 1.0f : 0.5f, k == 1 ? 1.0f : 0.5f, k == 2 ? 1.0f : 0.5f,
                                     k == 2 ? w : 0.0f, k >= 1 ? w : 0.0f});
            }
            records.push_back(std::move(r));
        }
    }
};

void Software(benchmark::State& state, Kind kind) {
    Triangles t(kind, int32_t(state.range(0)));
    for (auto _ : state) {
        ZuSwBeginFrame();
        for (auto& r : t.records) g_zuSwHandlers[ZuSwHandlerOf(uint32_t(r[1]))](r.data() + 1);
        ZuSwEndFrame();
        benchmark::DoNotOptimize(g_surface.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(t.records.size()));
}

// ---- llvmpipe ---------------------------------------------------------------------------------

template <typename F>
F Gl(const char* name) {
    // Finds a symbol in the libraries already loaded for the whole process, so it is of use only
    // once StartMesaContext has succeeded. A missing name gives null, and F has to match the GL
    // function's real signature, which nothing checks.
    return reinterpret_cast<F>(dlsym(RTLD_DEFAULT, name));
}

bool g_glReady = false;
GLuint g_programs[2] = {};

GLuint Program(const char* fragment) {
    const char* vertex =
        "attribute vec3 p; attribute vec3 c; attribute vec2 t; varying vec3 vc; varying vec2 vt;\n"
        "void main() { vc = c; vt = t / p.z; gl_Position = vec4(p.xy, 0.0, p.z); }\n";
    auto create = Gl<GLuint (*)(GLenum)>("glCreateShader");
    auto source = Gl<void (*)(GLuint, GLsizei, const GLchar* const*, const GLint*)>("glShaderSource");
    auto compile = Gl<void (*)(GLuint)>("glCompileShader");
    auto attach = Gl<void (*)(GLuint, GLuint)>("glAttachShader");
    GLuint program = Gl<GLuint (*)()>("glCreateProgram")();
    for (auto [type, text] : {std::pair{GLenum(GL_VERTEX_SHADER), vertex}, std::pair{GLenum(GL_FRAGMENT_SHADER), fragment}}) {
        GLuint s = create(type);
        source(s, 1, &text, nullptr);
        compile(s);
        attach(program, s);
    }
    auto bind = Gl<void (*)(GLuint, GLuint, const GLchar*)>("glBindAttribLocation");
    // Locations take effect at link time, so they are set before glLinkProgram. Llvmpipe passes
    // its arrays under the same 0, 1 and 2.
    bind(program, 0, "p"), bind(program, 1, "c"), bind(program, 2, "t");
    Gl<void (*)(GLuint)>("glLinkProgram")(program);
    return program;
}

bool StartGl() {
    // Has to be in the environment before the driver starts, as that is when its threads are set
    // up.
    setenv("LP_NUM_THREADS", "0", 1);
    if (!bench::StartMesaContext("libGLESv2.so.2", EGL_OPENGL_ES2_BIT, 2, kSize, kSize,
                                 +[](int32_t) -> int32_t { return 0x200; }))
        return false;
    GLuint fbo = 0, colour = 0, texture = 0;
    Gl<void (*)(GLsizei, GLuint*)>("glGenFramebuffers")(1, &fbo);
    Gl<void (*)(GLenum, GLuint)>("glBindFramebuffer")(GL_FRAMEBUFFER, fbo);
    Gl<void (*)(GLsizei, GLuint*)>("glGenRenderbuffers")(1, &colour);
    Gl<void (*)(GLenum, GLuint)>("glBindRenderbuffer")(GL_RENDERBUFFER, colour);
    Gl<void (*)(GLenum, GLenum, GLsizei, GLsizei)>("glRenderbufferStorage")(GL_RENDERBUFFER, GL_RGB565, kSize, kSize);
    Gl<void (*)(GLenum, GLenum, GLenum, GLuint)>("glFramebufferRenderbuffer")(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0,
                                                                            GL_RENDERBUFFER, colour);
    if (Gl<GLenum (*)(GLenum)>("glCheckFramebufferStatus")(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) return false;
    Gl<void (*)(GLint, GLint, GLsizei, GLsizei)>("glViewport")(0, 0, kSize, kSize);
    Gl<void (*)(GLsizei, GLuint*)>("glGenTextures")(1, &texture);
    Gl<void (*)(GLenum, GLuint)>("glBindTexture")(GL_TEXTURE_2D, texture);
    Gl<void (*)(GLenum, GLint, GLint, GLsizei, GLsizei, GLint, GLenum, GLenum, const void*)>("glTexImage2D")(
        GL_TEXTURE_2D, 0, GL_RGB, kTexture, kTexture, 0, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, g_texels.data());
    auto parameter = Gl<void (*)(GLenum, GLenum, GLint)>("glTexParameteri");
    // GL's default minifying filter expects mipmaps, and only level 0 is uploaded; left alone, the
    // texture would be incomplete and sample as black.
    parameter(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    parameter(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    g_programs[0] = Program("precision mediump float; varying vec3 vc; void main() { gl_FragColor = vec4(vc, 1.0); }\n");
    g_programs[1] = Program(
        "precision mediump float; uniform sampler2D s; varying vec3 vc; varying vec2 vt;\n"
        "void main() { gl_FragColor = texture2D(s, vt); }\n");
    return true;
}

void Llvmpipe(benchmark::State& state, Kind kind) {
    if (!g_glReady) {
        state.SkipWithError("no Mesa GL ES 2 context");
        return;
    }
    Triangles t(kind, int32_t(state.range(0)));
    Gl<void (*)(GLuint)>("glUseProgram")(g_programs[kind >= kAffine ? 1 : 0]);
    auto pointer = Gl<void (*)(GLuint, GLint, GLenum, GLboolean, GLsizei, const void*)>("glVertexAttribPointer");
    auto enable = Gl<void (*)(GLuint)>("glEnableVertexAttribArray");
    const GLsizei stride = 8 * sizeof(float);
    // The pointers go straight into t.gl with no buffer object, so t must stay alive and unchanged
    // through the draws. The eight floats of a vertex split into 3 for position, 3 for colour and
    // 2 for texture.
    pointer(0, 3, GL_FLOAT, GL_FALSE, stride, t.gl.data());
    pointer(1, 3, GL_FLOAT, GL_FALSE, stride, t.gl.data() + 3);
    pointer(2, 2, GL_FLOAT, GL_FALSE, stride, t.gl.data() + 6);
    enable(0), enable(1), enable(2);
    auto draw = Gl<void (*)(GLenum, GLint, GLsizei)>("glDrawArrays");
    auto finish = Gl<void (*)()>("glFinish");
    for (auto _ : state) {
        draw(GL_TRIANGLES, 0, GLsizei(t.records.size() * 3));
        // Waits for the rendering to end; without it the loop could time little more than queuing
        // the commands.
        finish();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(t.records.size()));
}

// ---- spans against the C library ----------------------------------------------------------------

void FlatFill(benchmark::State& state) {
    ZuSwSpan s{};
    s.count = kSize, s.colour = 0x1234;
    for (auto _ : state) {
        for (int32_t y = 0; y < kSize; ++y) s.dest = g_surface.data() + y * kSize, g_zuSwSpanTable[0](&s);
        benchmark::DoNotOptimize(g_surface.data());
    }
}
void Memset(benchmark::State& state) {
    // A row length the compiler cannot see calls the C library's memset, not an inlined rep stos.
    size_t row = kSize * 2;
    benchmark::DoNotOptimize(row);
    for (auto _ : state) {
        for (int32_t y = 0; y < kSize; ++y) std::memset(g_surface.data() + y * kSize, 0x12, row);
        benchmark::DoNotOptimize(g_surface.data());
    }
}
void PixmanFill(benchmark::State& state) {
    auto* bits = reinterpret_cast<uint32_t*>(g_surface.data());
    for (auto _ : state) {
        // pixman counts the stride in 32-bit words, so 512 bytes a row are 128.
        pixman_fill(bits, kSize * 2 / 4, 16, 0, 0, kSize, kSize, 0x1234);
        benchmark::DoNotOptimize(g_surface.data());
    }
}
void Copy565(benchmark::State& state) {
    ZuSwSpan s{};
    s.count = kTexture, s.colour = 31u << 23, s.du = 1 << 20, s.dv = 0;
    s.mask = g_material.mip[0].mask, s.texels = g_texels.data();
    for (auto _ : state) {
        for (int32_t y = 0; y < kSize; ++y) {
            s.v = uint32_t(y % kTexture) << 20;
            // Each row takes four copies of a 64-texel source row, with u back at 0 for each. Row
            // 70 reads texture row 6, the same texels Memcpy takes from index 768.
            for (int32_t x = 0; x < kSize; x += kTexture) s.dest = g_surface.data() + y * kSize + x, s.u = 0, g_zuSwSpanTable[4](&s);
        }
        benchmark::DoNotOptimize(g_surface.data());
    }
}
void Memcpy(benchmark::State& state) {
    for (auto _ : state) {
        for (int32_t y = 0; y < kSize; ++y)
            for (int32_t x = 0; x < kSize; x += kTexture)
                std::memcpy(g_surface.data() + y * kSize + x, g_texels.data() + (y % kTexture) * 128, kTexture * 2);
        benchmark::DoNotOptimize(g_surface.data());
    }
}

}  // namespace

int main(int argc, char** argv) {
    // The graphics library's tables come from the module's C layer.
    const std::string home = zu::test::EngineHostStartInTemp("zu_sw_raster_bench_", "[K7Q]\nMemSize=67108864\n");
    if (home.empty()) return 1;
    StartRasteriser();
    g_glReady = StartGl();
    const int64_t sizes[] = {4, 64, 1024, 16384};
    for (int32_t k = 0; k < 4; ++k) {
        for (int64_t n : sizes) {
            Kind kind = Kind(k);
            std::string sw = std::string("sw/") + kKindNames[k] + "/" + std::to_string(n);
            std::string gl = std::string("llvmpipe/") + kKindNames[k] + "/" + std::to_string(n);
            // Arg appends the size to a name that already ends in it, giving sw/flat/64/64, which
            // is why the lookups after the run add n twice.
            benchmark::RegisterBenchmark(sw.c_str(), [kind](benchmark::State& s) { Software(s, kind); })->Arg(n);
            benchmark::RegisterBenchmark(gl.c_str(), [kind](benchmark::State& s) { Llvmpipe(s, kind); })->Arg(n);
        }
    }
    benchmark::RegisterBenchmark("sw/flat_fill", FlatFill);
    benchmark::RegisterBenchmark("memset", Memset);
    benchmark::RegisterBenchmark("pixman_fill", PixmanFill);
    benchmark::RegisterBenchmark("sw/copy565", Copy565);
    benchmark::RegisterBenchmark("memcpy", Memcpy);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (int32_t k = 0; k < 4; ++k) {
        for (int64_t n : sizes) {
            std::string sw = std::string("sw/") + kKindNames[k] + "/" + std::to_string(n) + "/" + std::to_string(n);
            std::string gl = std::string("llvmpipe/") + kKindNames[k] + "/" + std::to_string(n) + "/" + std::to_string(n);
            reporter.PrintTimeRatio(sw.c_str(), gl.c_str());
        }
    }
    reporter.PrintTimeRatio("sw/flat_fill", "memset");
    reporter.PrintTimeRatio("sw/flat_fill", "pixman_fill");
    reporter.PrintTimeRatio("sw/copy565", "memcpy");
    std::filesystem::remove_all(home);
    return 0;
}
