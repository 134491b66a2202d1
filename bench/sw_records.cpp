// The software back end's hot paths: building the records of a 2000-triangle textured gouraud
// scene, against a plain loop doing the same work (each triangle's points, texture coordinates
// and colours read, its facing and screen bounds tested, a record of a header and three packed
// vertices written and linked at the head of the ordering table); and building one lit
// 256-colour palette (32 levels through the lighting tables), against a plain one-table lookup
// loop of the same size.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <unistd.h>
#include <vector>

#include "bench/ratio_reporter.h"
#include "engine/gx/core/gx_material.h"
#include "engine/gx/core/gx_texture.h"
#include "engine/gx/soft/gx_palette_cache.h"
#include "engine/gx/soft/gx_sw_builder.h"
#include "engine/gx/soft/gx_sw_pipeline.h"
#include "engine/gx/stream/gx_stream.h"
#include "tests/support/engine_host.h"

namespace {

constexpr int32_t kTriangles = 2000, kVertices = kTriangles * 3;

std::vector<zu::CZuSVec2> g_points(kVertices);
std::vector<zu::CZuSVec2> g_uvs(kVertices);
std::vector<zu::CZuColour> g_colours(kVertices);

void Scene() {
    zu::ZuGxResetFrame();
    zu::ZuGxSetVertStreamScreenSpace(g_points.data(), kVertices, 3);
    zu::ZuGxSetUVStream(g_uvs.data(), 0);
    zu::ZuGxSetColStream(g_colours.data(), kVertices);
}

// Each frame sets its streams again, as a game does: the screen-space transform is part of it.
void BuildRecords(benchmark::State& state) {
    for (auto _ : state) {
        Scene();
        zu::ZuGxDrawPrims(zu::kZuGxTriangleList, nullptr, kVertices);
        benchmark::DoNotOptimize(zu::g_zuGx->ot.recordCursor);
    }
    state.SetItemsProcessed(state.iterations() * kTriangles);
}

void PlainRecords(benchmark::State& state) {
    constexpr size_t kWords = 11;  // link, kind, 3 x (x y, u v, colour)
    std::vector<uint32_t> records(size_t(kTriangles) * kWords);
    uint32_t head = 0;
    for (auto _ : state) {
        size_t at = 0;
        head = ~0u;
        for (int32_t t = 0; t < kTriangles; ++t) {
            const zu::CZuSVec2* p = &g_points[size_t(t) * 3];
            const zu::CZuSVec2* uv = &g_uvs[size_t(t) * 3];
            const zu::CZuColour* c = &g_colours[size_t(t) * 3];
            const int32_t area = (p[1].x - p[0].x) * (p[2].y - p[0].y) - (p[2].x - p[0].x) * (p[1].y - p[0].y);
            const int32_t left = std::min({p[0].x, p[1].x, p[2].x}), right = std::max({p[0].x, p[1].x, p[2].x});
            const int32_t top = std::min({p[0].y, p[1].y, p[2].y}), bottom = std::max({p[0].y, p[1].y, p[2].y});
            if (area == 0 || right < 0 || left >= 320 || bottom < 0 || top >= 240) continue;
            uint32_t* r = &records[at];
            r[0] = head, r[1] = 0x2C000000u | uint32_t(area < 0);
            for (int k = 0; k < 3; ++k) {
                r[2 + k * 3] = uint32_t(uint16_t(p[k].x)) | uint32_t(uint16_t(p[k].y)) << 16;
                r[3 + k * 3] = uint32_t(uint16_t(uv[k].x)) | uint32_t(uint16_t(uv[k].y)) << 16;
                r[4 + k * 3] = uint32_t(c[k].r) | uint32_t(c[k].g) << 8 | uint32_t(c[k].b) << 16 | uint32_t(c[k].a) << 24;
            }
            head = uint32_t(at);
            at += kWords;
        }
        benchmark::DoNotOptimize(records.data());
        benchmark::DoNotOptimize(head);
    }
    state.SetItemsProcessed(state.iterations() * kTriangles);
}

uint16_t g_palette[256];
zu::ZuGxPaletteSource g_source{g_palette, nullptr};

void LitPalette(benchmark::State& state) {
    zu::ZuGxPaletteEntry* e = zu::ZuGxPaletteCacheGetEntry(1, &g_source, 256, false);
    zu::ZuGxPaletteCacheBuildEntry(e);
    for (auto _ : state) {
        zu::ZuGxBuildLitPalette(e, false);
        benchmark::DoNotOptimize(e->memory);
    }
}

void PlainLookup(benchmark::State& state) {
    std::vector<uint16_t> table(32768), out(32 * 256);
    for (size_t i = 0; i < table.size(); ++i) table[i] = uint16_t(i * 3);
    for (auto _ : state) {
        for (int32_t level = 0; level < 32; ++level)
            for (int32_t i = 0; i < 256; ++i) out[size_t(level * 256 + i)] = table[(g_palette[i] + level) & 32767];
        benchmark::DoNotOptimize(out.data());
    }
}

BENCHMARK(BuildRecords);
BENCHMARK(PlainRecords);
BENCHMARK(LitPalette);
BENCHMARK(PlainLookup);

}  // namespace

int main(int argc, char** argv) {
    char pattern[] = "/tmp/zu_sw_bench_XXXXXX";
    if (!mkdtemp(pattern)) return 1;
    if (!zu::test::EngineHostStart(pattern, pattern,
                                   "[K7Q]\nMemSize=268435456\n[GX]\nRasterisation=SW\nUnIndexedStreamMax=8192\n"
                                   "VertCacheSize=8192\nPolyBufferSize=1048576\nDataCacheSize=262144\n"))
        return 1;
    zu::ZuGxInit();
    if (!zu::g_zuGx->ot.block) return 1;
    // No launcher surface here: a 320 x 240 screen for the clip tests.
    zu::g_zuGx->surfaceWidth = 320, zu::g_zuGx->surfaceHeight = 240;
    zu::ZuGxApplySurfaceInfo();
    zu::ZuGxSetClipRectFullScreen();
    for (int32_t i = 0; i < kVertices; ++i) {
        int32_t t = i / 3, corner = i % 3;
        int16_t x = int16_t(8 + (t * 37) % 280), y = int16_t(8 + (t * 53) % 200);
        g_points[size_t(i)] = {int16_t(x + (corner == 2 ? 12 : 0)), int16_t(y + (corner == 1 ? 12 : 0))};
        g_uvs[size_t(i)] = {int16_t(corner * 2048), int16_t(corner == 1 ? 4096 : 0)};
        g_colours[size_t(i)] = {uint8_t(i), uint8_t(i * 3), uint8_t(i * 7), 255};
    }
    for (int32_t i = 0; i < 256; ++i) g_palette[i] = uint16_t(i * 129) & 0x7fff;
    zu::CZuTexture texture;
    zu::CZuMaterial material;
    material.SetCullMode(2);
    texture.flags |= zu::kTexUploaded;  // drawn only once uploaded
    material.textures[0] = &texture;
    zu::ZuGxSetMaterial(&material);
    Scene();
    zu::ZuGxDrawPrims(zu::kZuGxTriangleList, nullptr, kVertices);
    std::printf("record bytes per frame: %zu\n", size_t(zu::g_zuGx->ot.recordCursor - zu::g_zuGx->ot.records));
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintTimeRatio("BuildRecords", "PlainRecords");
    reporter.PrintTimeRatio("LitPalette", "PlainLookup");
    material.textures[0] = nullptr;
    zu::ZuGxTerminate();
    rmdir(pattern);
    return 0;
}
