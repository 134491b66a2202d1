// Preparing 1024 x 1024 textures for the GL upload (conversion check, power-of-two rule and
// the whole mip chain; for a sprite also the colours under its clear texels, for RGBA_8888
// the conversion into GL's byte order), against a plain loop doing the same work: level 0
// copied (for RGBA_8888 with its bytes turned into GL's order) and every mip level averaged
// from the one above, 2 x 2 texels per channel.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <vector>

#include "bench/ratio_reporter.h"
#include "engine/gx/core/gx_texture.h"
#include "tests/support/engine_host.h"

namespace {

// Pairs of runs time the engine's texture preparation against a hand-written loop, both starting
// from the same byte pattern. The engine side builds its texture once, then makes and releases an
// upload plan on every iteration; the plain side writes level 0 and the smaller levels into one
// buffer allocated beforehand. Thin wrappers fix the format of each run. The engine host has to be
// started before the runs, and the ratios are then looked up by the wrappers' names.
constexpr uint32_t kSide = 1024;

// The caller owns the returned texture. The byte pattern also lands in the alpha bytes, so the
// 8888 formats overwrite those afterwards: byte 3 of a texel for ABGR_8888, byte 0 for RGBA_8888.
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
            // The squared radius is 1024 * 1024 / 5 = 209715, a radius of about 458 texels, so the
            // disc stays inside the 512-texel half side and roughly 63% of the sprite is opaque.
            p[i] = !sprite || x * x + y * y < int32_t(kSide * kSide / 5) ? 255 : 0;
        }
    if (format == zu::RGBA_8888)
        for (uint32_t i = 0; i < im.GetDataSize(); i += 4) p[i] = 255;  // opaque, converted for GL
    t->CopyFromImage(im);
    return t;
}

// Building the texture stays outside the timed loop, while releasing the plan is inside it and
// counts towards the measured time.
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

// The chain of 8888 (four byte channels) or 565 levels, each the 2 x 2 mean of the one above.
void BoxChain(benchmark::State& state, uint32_t bytesPerTexel, bool swapBytes) {
    size_t level0 = size_t(kSide) * kSide * bytesPerTexel, chain = 0;
    // Sides 512 down to 1 add up to 349525 texels, 1398100 bytes at four bytes each; halving 1
    // gives 0 and ends the loop.
    for (uint32_t s = kSide / 2; s; s /= 2) chain += size_t(s) * s * bytesPerTexel;
    std::vector<uint8_t> source(level0), destination(level0 + chain);
    for (size_t i = 0; i < level0; ++i) source[i] = static_cast<uint8_t>(i * 131 + 7);
    for (auto _ : state) {
        if (swapBytes) {
            // Reversing each texel moves the alpha of RGBA_8888 from byte 0 to byte 3.
            for (size_t i = 0; i < level0; i += 4)
                for (size_t k = 0; k < 4; ++k) destination[i + k] = source[i + 3 - k];
        } else {
            std::memcpy(destination.data(), source.data(), level0);
        }
        const uint8_t* above = destination.data();
        uint8_t* at = destination.data() + level0;
        for (uint32_t side = kSide / 2; side; side /= 2) {
            const size_t abovePitch = size_t(side) * 2 * bytesPerTexel;
            for (uint32_t y = 0; y < side; ++y)
                for (uint32_t x = 0; x < side; ++x) {
                    // a is the upper left texel of the 2 x 2 block and b the one below it, a full
                    // row of the larger level further on.
                    const uint8_t* a = above + y * 2 * abovePitch + x * 2 * bytesPerTexel;
                    const uint8_t* b = a + abovePitch;
                    uint8_t* out = at + (size_t(y) * side + x) * bytesPerTexel;
                    if (bytesPerTexel == 4) {
                        for (int k = 0; k < 4; ++k) out[k] = uint8_t((a[k] + a[k + 4] + b[k] + b[k + 4]) >> 2);
                    } else {
                        const auto word = [](const uint8_t* p) { return uint32_t(p[0] | p[1] << 8); };
                        const uint32_t w[4] = {word(a), word(a + 2), word(b), word(b + 2)};
                        uint32_t r = 0, g = 0, bl = 0;
                        // Fields are summed apart so that none carries into its neighbour: four
                        // full greens give 252, and 252 >> 2 is 63 again. The shift rounds down.
                        for (uint32_t v : w) r += v >> 11, g += (v >> 5) & 63, bl += v & 31;
                        const uint32_t v = (r >> 2) << 11 | (g >> 2) << 5 | (bl >> 2);
                        out[0] = uint8_t(v), out[1] = uint8_t(v >> 8);
                    }
                }
            // The level just written becomes the next source, so this must come before at moves
            // past it.
            above = at;
            at += size_t(side) * side * bytesPerTexel;
        }
        benchmark::DoNotOptimize(destination.data());
    }
}

void Prepare8888(benchmark::State& s) { Prepare(s, zu::ABGR_8888); }
void PrepareSprite8888(benchmark::State& s) { Prepare(s, zu::ABGR_8888, true); }
void PrepareRgba8888(benchmark::State& s) { Prepare(s, zu::RGBA_8888); }
void Prepare565(benchmark::State& s) { Prepare(s, zu::RGB_565); }
void BoxChain8888(benchmark::State& s) { BoxChain(s, 4, false); }
void BoxChainSwapped8888(benchmark::State& s) { BoxChain(s, 4, true); }
void BoxChain565(benchmark::State& s) { BoxChain(s, 2, false); }
// The registered function names are the keys main passes to PrintTimeRatio; rename both together.
BENCHMARK(Prepare8888)->Unit(benchmark::kMillisecond);
BENCHMARK(BoxChain8888)->Unit(benchmark::kMillisecond);
BENCHMARK(BoxChainSwapped8888)->Unit(benchmark::kMillisecond);
BENCHMARK(PrepareSprite8888)->Unit(benchmark::kMillisecond);
BENCHMARK(PrepareRgba8888)->Unit(benchmark::kMillisecond);
BENCHMARK(Prepare565)->Unit(benchmark::kMillisecond);
BENCHMARK(BoxChain565)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // A writable array, because mkdtemp replaces the X characters in place; the later calls then
    // use the finished path.
    char pattern[] = "/tmp/zu_texture_bench_XXXXXX";
    if (!mkdtemp(pattern)) return 1;
    if (!zu::test::EngineHostStart(pattern, pattern, "[K7Q]\nMemSize=268435456\n")) return 1;
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintTimeRatio("Prepare8888", "BoxChain8888");
    // The plain loop has no step for clear texels, so this ratio includes that extra work.
    reporter.PrintTimeRatio("PrepareSprite8888", "BoxChain8888");
    reporter.PrintTimeRatio("PrepareRgba8888", "BoxChainSwapped8888");
    reporter.PrintTimeRatio("Prepare565", "BoxChain565");
    rmdir(pattern);
    return 0;
}
