// The video API's picture scaling: a decoded 640 x 480 picture scaled bilinearly into an
// RGB 565 surface of 1280 x 720 and of 320 x 480, against pixman's bilinear scaling of the
// same picture into the same surface type.
#include <pixman.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench/ratio_reporter.h"
#include "launcher/graphics/pixels/pixel_types.h"
#include "launcher/media/video/picture_display.h"
#include "tests/support/jpeg_writer.h"

namespace {

struct Size {
    const char* name;
    int width, height;
};
constexpr Size kSizes[] = {{"to_1280x720", 1280, 720}, {"to_320x480", 320, 480}};
constexpr int kW = 640, kH = 480;

// Both statics are built once, on the first call, which main makes before any benchmark runs, so
// decoding is never timed. The JPEG bytes are declared first and so outlive the decoder that was
// given a pointer to them.
const k7q::JpegDecoder& Picture() {
    static const std::vector<uint8_t> jpeg = k7q::test::JpegGradient(kW, kH);
    static const k7q::JpegDecoder decoder(jpeg.data(), jpeg.size(), true);
    return decoder;
}

void Ours(benchmark::State& state, const Size* size) {
    std::vector<uint16_t> surface(static_cast<size_t>(size->width) * size->height);
    // The pitch is in bytes at two per pixel, so 2560 for the 1280 wide surface.
    const k7q::PictureTarget target = k7q::PictureTargetMake(surface.data(), size->width, size->height, size->width * 2,
                                                             k7q::kPixelRgb565x2, 0, 0, size->width, size->height);
    for (auto _ : state) {
        k7q::PictureScaleBlit(Picture(), target);
        benchmark::DoNotOptimize(surface.data());
    }
}

void Pixman(benchmark::State& state, const Size* size) {
    const k7q::JpegDecoder& d = Picture();
    // Repacks the picture's three bytes per pixel into 32-bit words before the timed loop, so
    // pixman is not charged for it: bytes 12, 34, 56 in hex become 0xFF123456.
    std::vector<uint32_t> source(static_cast<size_t>(kW) * kH);
    for (size_t i = 0; i < source.size(); ++i) {
        const uint8_t* p = d.Picture() + 3 * i;
        source[i] = 0xFF000000u | uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2];
    }
    std::vector<uint16_t> surface(static_cast<size_t>(size->width) * size->height);
    pixman_image_t* src = pixman_image_create_bits(PIXMAN_x8r8g8b8, kW, kH, source.data(), kW * 4);
    pixman_image_t* dst = pixman_image_create_bits(PIXMAN_r5g6b5, size->width, size->height,
                                                   reinterpret_cast<uint32_t*>(surface.data()), size->width * 2);
    pixman_transform_t scale;
    // Pixman's transform maps destination coordinates back to source ones, so the factors are
    // source over destination: 0.5 and about 0.67 for 1280 x 720, 2 and 1 for 320 x 480.
    pixman_transform_init_scale(&scale, pixman_double_to_fixed(double(kW) / size->width),
                                pixman_double_to_fixed(double(kH) / size->height));
    pixman_image_set_transform(src, &scale);
    pixman_image_set_filter(src, PIXMAN_FILTER_BILINEAR, nullptr, 0);
    for (auto _ : state) {
        pixman_image_composite32(PIXMAN_OP_SRC, src, nullptr, dst, 0, 0, 0, 0, 0, 0, size->width, size->height);
        benchmark::DoNotOptimize(surface.data());
    }
    // The images only borrow the vectors' memory, so they are released while source and surface
    // still exist.
    pixman_image_unref(src);
    pixman_image_unref(dst);
}

}  // namespace

int main(int argc, char** argv) {
    if (!Picture().Ok()) {
        std::fprintf(stderr, "the picture did not decode\n");
        return 1;
    }
    std::vector<std::string> names;
    for (const Size& s : kSizes) {
        // The benchmarks run later through this pointer, which stays valid because kSizes has
        // static storage. The names must match those built for the ratios below, which print
        // nothing for a name without a result.
        benchmark::RegisterBenchmark((std::string("blit_") + s.name).c_str(), Ours, &s);
        benchmark::RegisterBenchmark((std::string("pixman_") + s.name).c_str(), Pixman, &s);
    }
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\n");
    for (const Size& s : kSizes)
        reporter.PrintTimeRatio((std::string("blit_") + s.name).c_str(), (std::string("pixman_") + s.name).c_str());
    benchmark::Shutdown();
    return 0;
}
