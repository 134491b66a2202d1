// Preparing 1024 x 1024 textures for the GL upload (conversion check, power-of-two rule and
// the whole mip chain; for a sprite also the colours under its clear texels, for RGBA_8888
// the conversion into GL's byte order), against memcpy of the same bytes (level 0 and every
// mip level).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <vector>

#include "bench/ratio_reporter.h"
#include "engine/gx/core/gx_texture.h"
#include "tests/support/engine_host.h"

namespace {

constexpr uint32_t kSide = 1024;

zu::CZuTexture* MakeTexture(int32_t format, bool sprite = false) {
    auto* t = new zu::CZuTexture();
    zu::CZuImage im;
    im.SetSize(format, kSide, kSide);
    im.SetBuffers(nullptr, 0, nullptr);
    auto* p = static_cast<uint8_t*>(im.texels);
    for (uint32_t i = 0; i < im.GetDataSize(); ++i) p[i] = static_cast<uint8_t>(i * 131 + 7);
    if (format == zu::ABGR_8888)
        for (uint32_t i = 3; i < im.GetDataSize(); i += 4) {
            // Opaque, or a sprite: a disc with a clear surround.
            int32_t x = int32_t(i / 4 % kSide) - int32_t(kSide / 2), y = int32_t(i / 4 / kSide) - int32_t(kSide / 2);
            p[i] = !sprite || x * x + y * y < int32_t(kSide * kSide / 5) ? 255 : 0;
        }
    if (format == zu::RGBA_8888)
        for (uint32_t i = 0; i < im.GetDataSize(); i += 4) p[i] = 255;  // opaque, converted for GL
    t->CopyFromImage(im);
    return t;
}

void Prepare(benchmark::State& state, int32_t format, bool sprite = false) {
    zu::CZuTexture* t = MakeTexture(format, sprite);
    for (auto _ : state) {
        zu::ZuGLUploadPlan plan;
        bool ok = zu::ZuGxPrepareGLUpload(t, 4096, &plan);
        benchmark::DoNotOptimize(ok);
        benchmark::DoNotOptimize(plan.chain);
        zu::ZuGxReleaseGLUpload(&plan);
    }
    delete t;
}

void Copy(benchmark::State& state, uint32_t bytesPerTexel) {
    size_t level0 = size_t(kSide) * kSide * bytesPerTexel, chain = 0;
    for (uint32_t s = kSide / 2; s; s /= 2) chain += size_t(s) * s * bytesPerTexel;
    std::vector<uint8_t> source(level0, 7), destination(level0 + chain);
    for (auto _ : state) {
        std::memcpy(destination.data(), source.data(), level0);
        std::memcpy(destination.data() + level0, source.data(), chain);
        benchmark::DoNotOptimize(destination.data());
    }
}

void Prepare8888(benchmark::State& s) { Prepare(s, zu::ABGR_8888); }
void PrepareSprite8888(benchmark::State& s) { Prepare(s, zu::ABGR_8888, true); }
void PrepareRgba8888(benchmark::State& s) { Prepare(s, zu::RGBA_8888); }
void Prepare565(benchmark::State& s) { Prepare(s, zu::RGB_565); }
void Memcpy8888(benchmark::State& s) { Copy(s, 4); }
void Memcpy565(benchmark::State& s) { Copy(s, 2); }
BENCHMARK(Prepare8888)->Unit(benchmark::kMillisecond);
BENCHMARK(Memcpy8888)->Unit(benchmark::kMillisecond);
BENCHMARK(PrepareSprite8888)->Unit(benchmark::kMillisecond);
BENCHMARK(PrepareRgba8888)->Unit(benchmark::kMillisecond);
BENCHMARK(Prepare565)->Unit(benchmark::kMillisecond);
BENCHMARK(Memcpy565)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    char pattern[] = "/tmp/zu_texture_bench_XXXXXX";
    if (!mkdtemp(pattern)) return 1;
    if (!zu::test::EngineHostStart(pattern, pattern, "[K7Q]\nMemSize=268435456\n")) return 1;
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintTimeRatio("Prepare8888", "Memcpy8888");
    reporter.PrintTimeRatio("PrepareSprite8888", "Memcpy8888");
    reporter.PrintTimeRatio("PrepareRgba8888", "Memcpy8888");
    reporter.PrintTimeRatio("Prepare565", "Memcpy565");
    rmdir(pattern);
    return 0;
}
