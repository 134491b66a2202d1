// The software transform and lighting (diffuse, specular and fog) of a 64k-vertex model-space
// stream against a plain float loop doing the same work (3x4 transform of the vertex and its
// normal, diffuse and a specular power from one light, linear fog from the depth, a packed
// colour), and merging 1000 small software-transformed batches against memcpy of their vertex
// bytes.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <unistd.h>
#include <vector>

#include "bench/ratio_reporter.h"
#include "engine/gx/core/gx_context.h"
#include "engine/gx/core/gx_material.h"
#include "engine/gx/stream/gx_stream.h"
#include "engine/gx/stream/gx_transform.h"
#include "tests/support/engine_host.h"

namespace {

// Times two jobs of the geometry layer, each against a plain loop. TransformAndLight hands a
// generated point stream to the software lighting through the global context, and
// FloatTransformLightFog runs over the same points and normals. MergeBatches relinks a list of
// small batches and merges it, while MemcpyBatchBytes copies the same arrays. main has to start
// the host and provide the raster hooks before ZuGxInit, and the benchmarks need that initialised
// context.
constexpr int32_t kVerts = 65535;  // draw counts are 16-bit
constexpr int32_t kBatches = 1000, kBatchVerts = 4, kBatchIndices = 6;

// Fills the raster hook slots; the benchmarks measure the work ahead of rasterising.
void Nothing() {}

// Makes the same points on each call, so both lighting loops see equal input. The remainders keep
// x in -200 to 199, y in -150 to 149 and z in 200 to 3199, well within 16 bits. Point 10 is 170,
// -140, 330.
std::vector<zu::CZuSVec3> Points() {
    std::vector<zu::CZuSVec3> v(kVerts);
    for (int32_t i = 0; i < kVerts; ++i)
        v[i] = {int16_t((i * 37) % 400 - 200), int16_t((i * 91) % 300 - 150), int16_t(200 + (i * 13) % 3000)};
    return v;
}

void TransformAndLight(benchmark::State& state) {
    // 4096 stands for 1.0 in a normal, as the float loop's division by 4096 shows; each normal is
    // a unit vector along -z.
    std::vector<zu::CZuSVec3> points = Points(), normals(kVerts, zu::CZuSVec3{0, 0, -4096});
    zu::CZuGxContext& c = *zu::g_zuGx;
    // The flags belong to the shared context, so they are cleared again after the loop and do not
    // carry over into the merge benchmarks.
    c.modeFlags |= zu::kZuGxModeDiffuse | zu::kZuGxModeSpecular | zu::kZuGxModeFog;
    c.xf.lightDir[0] = 1000, c.xf.lightDir[2] = 3000;
    zu::ZuGxSetFogRange(2000, 400);
    zu::CZuMaterial material;
    material.specular = 0x0affffff;
    zu::ZuGxSetMaterial(&material);
    for (auto _ : state) {
        zu::ZuGxResetFrame();
        zu::ZuGxSetVertStreamModelSpace(points.data(), kVerts);
        zu::ZuGxSetNormStream(normals.data(), kVerts);
        c.streams.drawIndices = nullptr;
        c.streams.drawCount = kVerts;
        // Drops the lit stream an earlier round may have left in the context.
        c.streams.lit = nullptr;
        benchmark::DoNotOptimize(zu::ZuGxLightSW(&material));
    }
    c.modeFlags &= ~(zu::kZuGxModeDiffuse | zu::kZuGxModeSpecular | zu::kZuGxModeFog);
}

void FloatTransformLightFog(benchmark::State& state) {
    std::vector<zu::CZuSVec3> points = Points(), normals(kVerts, zu::CZuSVec3{0, 0, -4096});
    std::vector<float> out(size_t(kVerts) * 3);
    std::vector<uint32_t> colours(kVerts);
    // Each group of three holds what one input axis adds to the outputs, and the last three are
    // the translation. The point 100, 50, 2000 becomes 90, 61 and depth 2007.
    const float m[12] = {0.9f, 0.1f, 0, -0.1f, 0.9f, 0, 0, 0, 1, 5, 6, 7};
    // The light 1000, 0, 3000 normalised, the half vector towards a viewer on -z, fog from
    // 2000 over 400.
    const float light[3] = {0.316f, 0, 0.949f}, half[3] = {0.164f, 0, -0.986f};
    const float fogStart = 2000, fogRange = 400;
    for (auto _ : state) {
        for (int32_t i = 0; i < kVerts; ++i) {
            const float x = points[i].x, y = points[i].y, z = points[i].z;
            out[i * 3] = x * m[0] + y * m[3] + z * m[6] + m[9];
            out[i * 3 + 1] = x * m[1] + y * m[4] + z * m[7] + m[10];
            const float depth = x * m[2] + y * m[5] + z * m[8] + m[11];
            out[i * 3 + 2] = depth;
            // Brings the normal back to unit scale. The translation is left out, since a normal is
            // a direction.
            const float s = 1.0f / 4096;
            const float nx = (normals[i].x * m[0] + normals[i].y * m[3] + normals[i].z * m[6]) * s;
            const float ny = (normals[i].x * m[1] + normals[i].y * m[4] + normals[i].z * m[7]) * s;
            const float nz = (normals[i].x * m[2] + normals[i].y * m[5] + normals[i].z * m[8]) * s;
            // The light vector points the way the light travels, so a surface facing it gives a
            // negative dot product and the sign is turned. Here nz is -1 and diffuse is 0.949.
            const float diffuse = std::max(0.0f, -(nx * light[0] + ny * light[1] + nz * light[2]));
            // Clamped before the squaring, which would otherwise turn a negative value into a
            // highlight.
            float specular = std::max(0.0f, nx * half[0] + ny * half[1] + nz * half[2]);
            specular *= specular, specular *= specular, specular *= specular;  // the 8th power
            // Depth 2000 or less has no fog and 2400 or more is all fog; depth 2300 gives 0.75.
            const float fog = std::clamp((depth - fogStart) / fogRange, 0.0f, 1.0f);
            const auto channel = [&](float base) {
                // The cap keeps a bright channel from spilling into its neighbour when packed. For
                // base 200 the lit sum is about 418, which gives 255 without fog; at fog 0.75 it
                // is about 104 + 96, so 200.
                return uint32_t(std::min(255.0f, (base * diffuse + 255 * specular) * (1 - fog) + 128 * fog));
            };
            colours[i] = channel(200) << 16 | channel(180) << 8 | channel(160) | 0xFF000000u;
        }
        // Exposing both buffers and clobbering memory makes the compiler keep the stores, though
        // nothing reads them.
        benchmark::DoNotOptimize(out.data());
        benchmark::DoNotOptimize(colours.data());
        benchmark::ClobberMemory();
    }
}

// A thousand quads of four vertices and six indices, all sharing one index array. After Link the
// batches point into this object and the list runs through its head, so it must not be copied or
// moved while linked.
struct SmallBatches {
    std::vector<zu::ZuGxBatch> batches = std::vector<zu::ZuGxBatch>(kBatches);
    std::vector<zu::ZuGxTransformedVertex> verts = std::vector<zu::ZuGxTransformedVertex>(kBatches * kBatchVerts);
    std::vector<zu::CZuColour> colours = std::vector<zu::CZuColour>(kBatches * kBatchVerts, zu::CZuColour{1, 2, 3, 4});
    uint16_t indices[kBatchIndices] = {0, 1, 2, 2, 1, 3};
    zu::ZuGxListNode head{};

    // Rebuilds the whole circular list from nothing. MergeBatches calls it each round, so whatever
    // the last merge did to the batches or links does not reach the next; the relinking is
    // therefore part of the measured time.
    void Link(zu::CZuMaterial* material) {
        head.prev = head.next = &head;
        for (int32_t i = 0; i < kBatches; ++i) {
            zu::ZuGxBatch& b = batches[i];
            // Comes before the assignments, so that any field not set below is zero.
            std::memset(&b, 0, sizeof(b));
            b.type = zu::kZuGxTriangleList;
            b.material = material;
            b.transformed = verts.data() + i * kBatchVerts;
            b.vertexCount = kBatchVerts;
            b.indexCount = kBatchIndices;
            b.streams[zu::kZuGxBatchIndices] = indices;
            b.streams[zu::kZuGxBatchColours] = colours.data() + i * kBatchVerts;
            // Inserts the batch at the tail, between the old last node and the head. The old last
            // node has to be linked forward before head.prev is overwritten; for the first batch
            // that node is the head itself, so head.next becomes batch 0.
            b.header.prev = head.prev, b.header.next = &head;
            head.prev->next = &b.header, head.prev = &b.header;
        }
    }
};

void MergeBatches(benchmark::State& state) {
    SmallBatches set;
    zu::CZuMaterial material;
    for (auto _ : state) {
        zu::ZuGxResetFrame();
        set.Link(&material);
        // Set anew each round, because the merge receives the pointer's address and may move it.
        zu::ZuGxBatch* first = &set.batches[0];
        zu::ZuGxBatch* out = nullptr;
        if (!zu::ZuGxMergeBatches(&first, &set.head, &out)) state.SkipWithError("not merged");
        benchmark::DoNotOptimize(out);
    }
}

void MemcpyBatchBytes(benchmark::State& state) {
    SmallBatches set;
    // Room for all vertices, 4 bytes a colour and 2 bytes an index, which is exactly what the loop
    // below writes.
    std::vector<uint8_t> out(set.verts.size() * sizeof(zu::ZuGxTransformedVertex) + set.colours.size() * 4 +
                             kBatches * kBatchIndices * 2);
    for (auto _ : state) {
        uint8_t* p = out.data();
        for (int32_t i = 0; i < kBatches; ++i) {
            std::memcpy(p, set.verts.data() + i * kBatchVerts, sizeof(zu::ZuGxTransformedVertex) * kBatchVerts);
            p += sizeof(zu::ZuGxTransformedVertex) * kBatchVerts;
            std::memcpy(p, set.colours.data() + i * kBatchVerts, 4 * kBatchVerts);
            p += 4 * kBatchVerts;
            // The indices go over as they stand, without being offset for the batch's place in the
            // output.
            std::memcpy(p, set.indices, sizeof(set.indices));
            p += sizeof(set.indices);
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
}

BENCHMARK(TransformAndLight)->Unit(benchmark::kMicrosecond);
BENCHMARK(FloatTransformLightFog)->Unit(benchmark::kMicrosecond);
BENCHMARK(MergeBatches)->Unit(benchmark::kMicrosecond);
BENCHMARK(MemcpyBatchBytes)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    // An array and not a literal pointer, because mkdtemp writes the final name into it.
    char pattern[] = "/tmp/zu_geometry_bench_XXXXXX";
    if (!mkdtemp(pattern)) return 1;
    if (!zu::test::EngineHostStart(pattern, pattern,
                                   "[K7Q]\nMemSize=268435456\n[GX]\nRasterisation = SW\nVertCacheSize = 70000\n"
                                   "DataCacheSize = 4000000\n"))
        return 1;
    static const zu::ZuGxHook kRaster[zu::kZuGxCandidateCount] = {&Nothing, &Nothing, &Nothing,
                                                                 &Nothing, &Nothing, &Nothing};
    zu::ZuGxProvideComponent(zu::kZuGxSwRaster, kRaster);
    zu::ZuGxInit();
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintTimeRatio("TransformAndLight", "FloatTransformLightFog");
    reporter.PrintTimeRatio("MergeBatches", "MemcpyBatchBytes");
    zu::ZuGxTerminate();
    // rmdir removes the folder only if it is empty.
    rmdir(pattern);
    return 0;
}
