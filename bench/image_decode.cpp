// Our PNG decoder against libpng decoding the same 1024 x 1024 RGBA photo-like file (smooth
// light and shade with grain, so the encoder picks the predicting filters as it does for a
// photo), and RGB_565 to RGBA_8888 conversion against memcpy of the same bytes; prints both
// ratios.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <ctime>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/ratio_reporter.h"
#include "engine/core/image/image.h"
#include "launcher/core/compression/decompress.h"
#include "tests/engine/core/image/image_files.h"
#include "tests/support/engine_host.h"

namespace {

// Builds one PNG in memory, then times three ways of decoding it and two ways of filling an RGBA
// buffer from 565 texels. MakePng fills g_png once, before anything reads it, and every decoder
// works from those same bytes. The engine host and the compression subsystem start next, ahead of
// the first decode by CZuImage. Two single decodes are clocked by hand before Google Benchmark
// runs, so the first really is the process's first; the ratios come last, from the reporter's
// collected runs.
constexpr uint32_t kSide = 1024;
zu::test::Bytes g_png;

// Limits the value before the cast, because converting an out-of-range double to uint8_t is
// undefined. The fraction is cut off, so 254.9 gives 254.
uint8_t Clamp(double v) { return uint8_t(v < 0 ? 0 : v > 255 ? 255 : v); }

void MakePng() {
    std::vector<zu::test::Bytes> rows(kSide, zu::test::Bytes(kSide * 4));
    uint32_t seed = 12345;
    for (uint32_t y = 0; y < kSide; ++y)
        for (uint32_t x = 0; x < kSide; ++x) {
            const double u = x / double(kSide), v = y / double(kSide);
            const double light = 128 + 70 * std::sin(u * 5.1 + v * 2.3) + 40 * std::cos(v * 7.7 - u * 1.9);
            // A fixed seed and unsigned wrap-around give the same grain, and so the same picture,
            // on every run.
            seed = seed * 1664525u + 1013904223u;
            // The top four bits give 0 to 15, so grain runs from -8 to 7. All three colours of a
            // pixel share it.
            const int grain = int(seed >> 28) - 8;
            uint8_t* p = &rows[y][x * 4];
            p[0] = Clamp(light + grain + 30 * u);
            p[1] = Clamp(light * 0.8 + grain + 20 * std::sin(v * 11));
            p[2] = Clamp(light * 0.6 + grain + 50 * v);
            // A soft vignette in alpha.
            const double r = std::hypot(u - 0.5, v - 0.5);
            // Opaque up to 0.35 from the centre, then falling: at the corner r is about 0.707, so
            // alpha is 255 - 107.1, stored as 147.
            p[3] = Clamp(255 - 300 * std::max(0.0, r - 0.35));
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
        // libpng's simplified API refuses an image whose version is not set before the read
        // begins.
        image.version = PNG_IMAGE_VERSION;
        png_image_begin_read_from_memory(&image, g_png.data(), g_png.size());
        // Set after the header is read, since that call stores the file's own format here; the
        // finishing call converts to whatever it then holds.
        image.format = PNG_FORMAT_RGBA;
        // A row stride of 0 means tightly packed rows, here kSide * 4 bytes each.
        png_image_finish_read(&image, nullptr, out.data(), 0, nullptr);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(PngLibpng);

// libpng's own row loop, with no format transforms (the file is already RGBA 8).
void PngLibpngRows(benchmark::State& state) {
    std::vector<uint8_t> out(kSide * kSide * 4);
    std::vector<png_bytep> rows(kSide);
    // The row pointers lead into one block, so libpng writes each row straight to its final place.
    for (uint32_t y = 0; y < kSide; ++y) rows[y] = &out[size_t(y) * kSide * 4];
    struct Reader {
        const uint8_t* at;
    };
    for (auto _ : state) {
        png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png_create_info_struct(png);
        // A new cursor for each pass, so that every decode begins at the file's first byte.
        Reader reader{g_png.data()};
        // The callback has to be a plain function pointer, so the lambda captures nothing and gets
        // its cursor through libpng's io pointer.
        png_set_read_fn(png, &reader, [](png_structp p, png_bytep data, png_size_t n) {
            auto* r = static_cast<Reader*>(png_get_io_ptr(p));
            std::memcpy(data, r->at, n);
            r->at += n;
        });
        png_read_info(png, info);
        png_read_image(png, rows.data());
        png_read_end(png, nullptr);
        png_destroy_read_struct(&png, &info, nullptr);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(PngLibpngRows);

std::vector<uint8_t> g_565(kSide * kSide * 2), g_8888(kSide * kSide * 4);

void Convert565(benchmark::State& state) {
    // Done before the timed loop. As 31 is odd, the bytes go through all 256 values before
    // repeating.
    for (size_t i = 0; i < g_565.size(); ++i) g_565[i] = uint8_t(i * 31);
    for (auto _ : state) {
        zu::ZuImageConvertTexels(g_565.data(), g_8888.data(), zu::RGB_565, zu::RGBA_8888, kSide, kSide);
        benchmark::DoNotOptimize(g_8888.data());
    }
}
BENCHMARK(Convert565);

void Memcpy565(benchmark::State& state) {
    for (auto _ : state) {
        // Copies only the 2 MiB of source, half of what the conversion writes.
        std::memcpy(g_8888.data(), g_565.data(), g_565.size());
        benchmark::DoNotOptimize(g_8888.data());
    }
}
BENCHMARK(Memcpy565);

// Processor seconds of one decode of ours.
double DecodeSeconds() {
    timespec a{}, b{};
    // This clock adds up the processor time of all the process's threads and leaves out time spent
    // waiting.
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &a);
    zu::CZuImage im;
    const bool ok = im.LoadFromMemory(g_png.data(), g_png.size(), nullptr, 0, nullptr);
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &b);
    // The nanosecond difference may be negative and still sums correctly: from 1.9 s to 2.1 s is 1
    // - 0.8 = 0.2. A failed decode gives -1.
    return ok ? double(b.tv_sec - a.tv_sec) + double(b.tv_nsec - a.tv_nsec) * 1e-9 : -1;
}

}  // namespace

int main(int argc, char** argv) {
    MakePng();
    // A writable array, because mkdtemp replaces the X characters in place.
    char pattern[] = "/tmp/zu_image_bench_XXXXXX";
    if (!mkdtemp(pattern)) return 1;
    if (!zu::test::EngineHostStart(pattern, pattern, "[K7Q]\nMemSize=134217728\n")) return 1;
    k7q::SubsystemSetHandlers(k7q::kSubsystemCompression, k7q::CompressionDeviceStart, k7q::CompressionDeviceStop);
    if (k7q::SubsystemsStart(k7q::kSubsystemCompression) != 0) return 1;
    // The first decode of the process on its own (what a game's start pays), against the next.
    const double first = DecodeSeconds(), second = DecodeSeconds();
    std::printf("first decode of the process %.2f ms, the next %.2f ms (cpu), ratio %.2f\n", first * 1e3, second * 1e3,
                first / second);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The names must match the registered benchmark functions.
    reporter.PrintTimeRatio("PngOurs", "PngLibpng");
    reporter.PrintTimeRatio("PngOurs", "PngLibpngRows");
    reporter.PrintTimeRatio("Convert565", "Memcpy565");
    rmdir(pattern);
    return 0;
}
