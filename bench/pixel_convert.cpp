// Each dedicated conversion loop in megapixels per second, against memcpy of the bytes that
// the loop writes. Source 640 x 480; "same", "double" (1280 x 960), "scaled" (800 x 600)
// and the unscaled quarter turns. The same-size 565 <-> 8888 loops also against pixman's SRC
// composite of the same picture.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench/ratio_reporter.h"
#include "launcher/graphics/pixels/pixel_types.h"

namespace {

constexpr uint32_t kW = 640, kH = 480;

// One row of the table: the name is both the benchmark's name and the key its time is looked up
// by, so it must be unique; dw and dh are the destination size after any rotation.
struct Loop {
    const char* name;
    uint32_t src, dst;
    int32_t rotation;
    uint32_t dw, dh;
};

// The source is 640 x 480 in every row. Rotations 1 and 3 therefore swap the destination to 480 x
// 640, while rotation 2 keeps the size; the scaled rows enlarge by 1.25 both ways.
const Loop kLoops[] = {
    {"565to565_double", 0x422, 0x422, 0, 2 * kW, 2 * kH},
    {"565to565_scaled", 0x422, 0x422, 0, 800, 600},
    {"8888to8888_double", 0x445, 0x445, 0, 2 * kW, 2 * kH},
    {"8888to8888_scaled", 0x445, 0x445, 0, 800, 600},
    {"565to666_same", 0x422, 0x444, 0, kW, kH},
    {"565to666_double", 0x422, 0x444, 0, 2 * kW, 2 * kH},
    {"565to666_scaled", 0x422, 0x444, 0, 800, 600},
    {"565to8888_same", 0x422, 0x445, 0, kW, kH},
    {"565to8888_double", 0x422, 0x445, 0, 2 * kW, 2 * kH},
    {"565to8888_scaled", 0x422, 0x445, 0, 800, 600},
    {"bgr8888to565_same", 0x845, 0x422, 0, kW, kH},
    {"bgr8888to565_double", 0x845, 0x422, 0, 2 * kW, 2 * kH},
    {"bgr8888to565_scaled", 0x845, 0x422, 0, 800, 600},
    {"bgr8888to8888_same", 0x845, 0x445, 0, kW, kH},
    {"bgr8888to8888_double", 0x845, 0x445, 0, 2 * kW, 2 * kH},
    {"bgr8888to8888_scaled", 0x845, 0x445, 0, 800, 600},
    {"444to565_same", 0x421, 0x422, 0, kW, kH},
    {"444to565_double", 0x421, 0x422, 0, 2 * kW, 2 * kH},
    {"444to565_scaled", 0x421, 0x422, 0, 800, 600},
    {"8888to565_same", 0x445, 0x422, 0, kW, kH},
    {"8888to565_double", 0x445, 0x422, 0, 2 * kW, 2 * kH},
    {"8888to565_scaled", 0x445, 0x422, 0, 800, 600},
    {"565to8888_rot1", 0x422, 0x445, 1, kH, kW},
    {"565to8888_rot2", 0x422, 0x445, 2, kW, kH},
    {"565to8888_rot3", 0x422, 0x445, 3, kH, kW},
    {"565to565_rot1", 0x422, 0x422, 1, kH, kW},
};

// The descriptors s and d point into src and dst, so those vectors must not be resized after
// construction, and a copied Buffers would still point at the original's memory.
struct Buffers {
    std::vector<uint8_t> src, dst, copy;
    k7q::SurfaceDescriptor s, d;
    Buffers(const Loop& loop) {
        uint32_t sb = k7q::PixelTypeBytes(loop.src), db = k7q::PixelTypeBytes(loop.dst);
        src.resize(size_t{kW} * kH * sb);
        // Fills the source with a varied, repeatable pattern (7, 138, 13, ...) that starts over
        // every 256 bytes.
        for (size_t i = 0; i < src.size(); ++i) src[i] = static_cast<uint8_t>(i * 131 + 7);
        dst.resize(size_t{loop.dw} * loop.dh * db);
        copy.resize(dst.size());
        // Rows are packed without padding, so the pitch is width times bytes per pixel: 1280 for a
        // 640 wide source of two bytes per pixel.
        s = {kW, kH, static_cast<int32_t>(kW * sb), loop.src, src.data()};
        d = {loop.dw, loop.dh, static_cast<int32_t>(loop.dw * db), loop.dst, dst.data()};
    }
};

void Convert(benchmark::State& state, const Loop* loop) {
    Buffers b(*loop);
    for (auto _ : state) {
        // The result is not checked here, because main has already made the same call once for
        // each row and stops if it is refused.
        k7q::SurfaceConvertDedicated(b.s, b.d, loop->rotation);
        benchmark::DoNotOptimize(b.dst.data());
    }
}

void Copy(benchmark::State& state, const Loop* loop) {
    Buffers b(*loop);
    for (auto _ : state) {
        // Copies as many bytes as the conversion writes, not as many as it reads, so the reference
        // depends on the destination's size and type.
        std::memcpy(b.copy.data(), b.dst.data(), b.dst.size());
        benchmark::DoNotOptimize(b.copy.data());
    }
}

void Pixman(benchmark::State& state, const Loop* loop) {
    Buffers b(*loop);
    // Every type other than 0x422 is taken as a8r8g8b8. That suffices for the rows in
    // kPixmanPeers, which use only 0x422 and 0x445; a row of another type needs its own case.
    auto format = [](uint32_t type) { return type == 0x422 ? PIXMAN_r5g6b5 : PIXMAN_a8r8g8b8; };
    pixman_image_t* src = pixman_image_create_bits(format(loop->src), int(kW), int(kH),
                                                   reinterpret_cast<uint32_t*>(b.src.data()), b.s.pitch);
    pixman_image_t* dst = pixman_image_create_bits(format(loop->dst), int(loop->dw), int(loop->dh),
                                                   reinterpret_cast<uint32_t*>(b.dst.data()), b.d.pitch);
    for (auto _ : state) {
        // No transform is set, so this compares only with rows of equal source and destination
        // size.
        pixman_image_composite32(PIXMAN_OP_SRC, src, nullptr, dst, 0, 0, 0, 0, 0, 0, int(loop->dw), int(loop->dh));
        benchmark::DoNotOptimize(b.dst.data());
    }
    pixman_image_unref(src);
    pixman_image_unref(dst);
}

// Each name must equal a name in kLoops; one that does not is silently neither registered nor
// printed.
const char* const kPixmanPeers[] = {"565to8888_same", "8888to565_same"};

}  // namespace

int main(int argc, char** argv) {
    for (const Loop& loop : kLoops) {
        // A trial run before registration, so that a call no loop accepts ends the program instead
        // of being timed as a very fast conversion.
        Buffers check(loop);
        if (!k7q::SurfaceConvertDedicated(check.s, check.d, loop.rotation)) {
            std::fprintf(stderr, "%s: no dedicated loop took the call\n", loop.name);
            return 1;
        }
        benchmark::RegisterBenchmark(loop.name, Convert, &loop);
        benchmark::RegisterBenchmark((std::string("memcpy_") + loop.name).c_str(), Copy, &loop);
    }
    for (const char* name : kPixmanPeers)
        for (const Loop& loop : kLoops)
            if (std::string(loop.name) == name)
                benchmark::RegisterBenchmark((std::string("pixman_") + name).c_str(), Pixman, &loop);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\n%-22s %10s %14s %8s\n", "loop", "Mpixel/s", "memcpy Mpix/s", "ratio");
    for (const Loop& loop : kLoops) {
        std::string copy = std::string("memcpy_") + loop.name;
        // Leaves out rows without a time of their own, such as those a benchmark filter excluded;
        // Has also demands a time above zero, which keeps the divisions below valid.
        if (!reporter.Has(loop.name) || !reporter.Has(copy.c_str())) continue;
        double pixels = double(loop.dw) * loop.dh;
        // Pixels per nanosecond times 1000 is megapixels per second: 307200 destination pixels in
        // 100000 ns give 3072.
        double fast = pixels / reporter.nsPerIteration[loop.name] * 1e3;
        double ref = pixels / reporter.nsPerIteration[copy] * 1e3;
        std::printf("%-22s %10.1f %14.1f %8.3f\n", loop.name, fast, ref, fast / ref);
    }
    // These are ratios of times, so below 1 means faster than pixman, whereas in the table above a
    // higher ratio is the faster loop.
    for (const char* name : kPixmanPeers) reporter.PrintTimeRatio(name, (std::string("pixman_") + name).c_str());
    benchmark::Shutdown();
    return 0;
}
