// Our PNG decoder against libpng decoding the same 512 x 512 RGBA file, and RGB_565 to
// RGBA_8888 conversion against memcpy of the same bytes; prints both ratios.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench/ratio_reporter.h"
#include "engine/core/image/image.h"
#include "launcher/core/compression/decompress.h"
#include "tests/engine/core/image/image_files.h"
#include "tests/support/engine_host.h"

namespace {

constexpr uint32_t kSide = 512;
zu::test::Bytes g_png;

void MakePng() {
    std::vector<zu::test::Bytes> rows(kSide, zu::test::Bytes(kSide * 4));
    for (uint32_t y = 0; y < kSide; ++y)
        for (uint32_t x = 0; x < kSide; ++x) {
            uint8_t* p = &rows[y][x * 4];
            p[0] = uint8_t(x), p[1] = uint8_t(y), p[2] = uint8_t(x ^ y), p[3] = uint8_t((x * y) >> 7);
        }
    g_png = zu::test::Png(kSide, kSide, PNG_COLOR_TYPE_RGBA, 8, rows);
}

void PngOurs(benchmark::State& state) {
    for (auto _ : state) {
        zu::CZuImage im;
        if (!im.LoadFromMemory(g_png.data(), g_png.size(), nullptr, 0, nullptr)) state.SkipWithError("decode");
        benchmark::DoNotOptimize(im.texels);
    }
}
BENCHMARK(PngOurs);

void PngLibpng(benchmark::State& state) {
    std::vector<uint8_t> out(kSide * kSide * 4);
    for (auto _ : state) {
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        png_image_begin_read_from_memory(&image, g_png.data(), g_png.size());
        image.format = PNG_FORMAT_RGBA;
        png_image_finish_read(&image, nullptr, out.data(), 0, nullptr);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(PngLibpng);

std::vector<uint8_t> g_565(kSide * kSide * 2), g_8888(kSide * kSide * 4);

void Convert565(benchmark::State& state) {
    for (size_t i = 0; i < g_565.size(); ++i) g_565[i] = uint8_t(i * 31);
    for (auto _ : state) {
        zu::ZuImageConvertTexels(g_565.data(), g_8888.data(), zu::RGB_565, zu::RGBA_8888, kSide, kSide);
        benchmark::DoNotOptimize(g_8888.data());
    }
}
BENCHMARK(Convert565);

void Memcpy565(benchmark::State& state) {
    for (auto _ : state) {
        std::memcpy(g_8888.data(), g_565.data(), g_565.size());
        benchmark::DoNotOptimize(g_8888.data());
    }
}
BENCHMARK(Memcpy565);

}  // namespace

int main(int argc, char** argv) {
    MakePng();
    char pattern[] = "/tmp/zu_image_bench_XXXXXX";
    if (!mkdtemp(pattern)) return 1;
    if (!zu::test::EngineHostStart(pattern, pattern, "[K7Q]\nMemSize=134217728\n")) return 1;
    k7q::SubsystemSetHandlers(k7q::kSubsystemCompression, k7q::CompressionDeviceStart, k7q::CompressionDeviceStop);
    if (k7q::SubsystemsStart(k7q::kSubsystemCompression) != 0) return 1;
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintTimeRatio("PngOurs", "PngLibpng");
    reporter.PrintTimeRatio("Convert565", "Memcpy565");
    rmdir(pattern);
    return 0;
}
