// The drawing layer's picture decoding against the libraries doing the same work alone:
// PNG (1024 x 1024 RGBA, RGB and paletted patterns, and an RGB photo-like picture) against
// libpng's simplified reader, JPEG (photo-like, 1024 x 1024 and 2048 x 1536) against
// libjpeg-turbo reading its rows into a new picture, JNG with 8-bit zlib alpha against that
// plus an inflate of the alpha into a new plane, and the RGBA8888 conversions against memcpy. The photo-like pictures are light
// and shade with grain, as a photo is, so that the coders work as they do on one.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "bench/ratio_reporter.h"
#include "framework/ostrel/src/gles/microedition/lcdui/image_decode.h"
#include "bench/malloc_heap.h"
#include "tests/engine/core/image/image_files.h"
#include "tools/jngwrite/jng_writer.h"

namespace {

using qmt::microedition::lcdui::decodeImage;
using qmt::microedition::lcdui::DPixelBuffer;
using zu::test::Bytes;

// Builds its test pictures in memory, encodes them as PNG, JPEG and JNG, and times the decoder and
// the plain libraries on the same bytes. MakePictures fills the globals once; the benchmarks hold
// only pointers to them, so it must run before any benchmark does. The JNG's colour and alpha
// streams are also kept apart, so that the library side can work on them without a JNG reader. The
// ratios at the end are looked up by benchmark name.
constexpr uint32_t kSide = 1024, kJpegWidth = 2048, kJpegHeight = 1536;
Bytes g_rgba, g_rgb, g_palette, g_photoPng, g_jpeg, g_jpegSquare, g_jng, g_jngColour, g_jngAlpha;

// Limits the value before the cast, because converting a double outside the range of uint8_t is
// undefined. The fraction is dropped: -3.2 gives 0, 127.9 gives 127 and 300 gives 255.
uint8_t Clamp(double v) { return uint8_t(v < 0 ? 0 : v > 255 ? 255 : v); }

// RGB rows of smooth light and shade over a few shapes, with grain.
Bytes Photo(uint32_t width, uint32_t height) {
    Bytes rgb(size_t(width) * height * 3);
    uint32_t seed = 12345;
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            const double u = x / double(width), v = y / double(height);
            const double light = 128 + 70 * std::sin(u * 5.1 + v * 2.3) + 40 * std::cos(v * 7.7 - u * 1.9);
            // A disc of radius 0.2 in picture fractions, so an ellipse where width and height
            // differ. It adds 35 to red and takes 35 from green, which gives the coders a hard
            // edge among the smooth shades.
            const double edge = std::hypot(u - 0.4, v - 0.55) < 0.2 ? 35 : 0;
            seed = seed * 1664525u + 1013904223u;
            // The top four bits of the seed give 0 to 15, so the grain runs from -8 to 7. The seed
            // starts from a constant and wraps at 32 bits, so every run encodes the same picture.
            const int grain = int(seed >> 28) - 8;
            uint8_t* p = &rgb[(size_t(y) * width + x) * 3];
            p[0] = Clamp(light + grain + 30 * u + edge);
            p[1] = Clamp(light * 0.8 + grain + 20 * std::sin(v * 11) - edge);
            p[2] = Clamp(light * 0.6 + grain + 50 * v);
        }
    return rgb;
}

// k is the channel, 0 to 3, so 3 - k stays at or above zero in unsigned arithmetic. For x = 10, y
// = 2, k = 1 the sum is 20 + 4 = 24, and 24 ^ (10 >> 3) gives 25; larger results keep their low
// eight bits.
uint8_t Wave(uint32_t x, uint32_t y, uint32_t k) { return uint8_t((x * (k + 1) + y * (3 - k)) ^ (x >> 3)); }

void MakePictures() {
    std::vector<Bytes> rgba(kSide, Bytes(kSide * 4)), rgb(kSide, Bytes(kSide * 3)), indices(kSide, Bytes(kSide));
    for (uint32_t y = 0; y < kSide; ++y)
        for (uint32_t x = 0; x < kSide; ++x) {
            for (uint32_t k = 0; k < 4; ++k) rgba[y][x * 4 + k] = Wave(x, y, k);
            for (uint32_t k = 0; k < 3; ++k) rgb[y][x * 3 + k] = Wave(x, y, k);
            // Blocks of 4 x 4 pixels share an index, which rises by one per block to the right or
            // down and wraps after 255.
            indices[y][x] = uint8_t((x / 4 + y / 4) & 0xFF);
        }
    std::vector<uint32_t> palette(256);
    for (uint32_t i = 0; i < 256; ++i) palette[i] = i * 0x010307;
    g_rgba = zu::test::Png(kSide, kSide, PNG_COLOR_TYPE_RGBA, 8, rgba);
    g_rgb = zu::test::Png(kSide, kSide, PNG_COLOR_TYPE_RGB, 8, rgb);
    g_palette = zu::test::Png(kSide, kSide, PNG_COLOR_TYPE_PALETTE, 8, indices, palette);
    const Bytes photo = Photo(kJpegWidth, kJpegHeight), square = Photo(kSide, kSide);
    g_jpeg = zu::test::Jpeg(kJpegWidth, kJpegHeight, photo, 90);
    g_jpegSquare = zu::test::Jpeg(kSide, kSide, square, 90);
    std::vector<Bytes> squareRows(kSide);
    for (uint32_t y = 0; y < kSide; ++y) squareRows[y].assign(square.begin() + long(y) * kSide * 3, square.begin() + long(y + 1) * kSide * 3);
    g_photoPng = zu::test::Png(kSide, kSide, PNG_COLOR_TYPE_RGB, 8, squareRows);

    jngwrite::Options o;
    o.width = o.height = kSide, o.colourType = 14, o.alphaDepth = 8, o.quality = 90;
    Bytes colour(size_t(kSide) * kSide * 3);
    std::vector<uint16_t> alpha(size_t(kSide) * kSide);
    // The photo is 2048 pixels wide and this picture 1024, so one photo row fills two rows here:
    // its left half, then its right half. The 1024 rows use up the top 512 rows of the photo.
    for (size_t i = 0; i < colour.size(); ++i) colour[i] = photo[i % photo.size()];
    // A ramp across each row: x = 0 gives 0, x = 1023 gives 255, which fits the 8-bit alpha depth.
    for (size_t i = 0; i < alpha.size(); ++i) alpha[i] = uint16_t((i % kSide) / 4);
    const std::vector<jngwrite::Chunk> chunks = jngwrite::Chunks(o, colour, alpha);
    g_jng = jngwrite::Write(chunks);
    // Each assignment replaces the one before, so this counts on the writer putting each stream
    // into a single chunk.
    for (const jngwrite::Chunk& k : chunks) {
        if (k.type == "JDAT") g_jngColour = k.data;
        if (k.type == "IDAT") g_jngAlpha = k.data;
    }
}

void Ours(benchmark::State& state, const Bytes* file) {
    for (auto _ : state) {
        // The second argument points at the last byte of the file, not one past it.
        DPixelBuffer* b = decodeImage(file->data(), file->data() + file->size() - 1);
        if (!b) state.SkipWithError("decode");
        benchmark::DoNotOptimize(b);
        DPixelBuffer::destroy(b);
    }
}

void Libpng(benchmark::State& state, const Bytes* file, uint32_t format) {
    std::vector<uint8_t> out(size_t(kSide) * kSide * 4);
    for (auto _ : state) {
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        png_image_begin_read_from_memory(&image, file->data(), file->size());
        // Set after the begin call, which fills in the file's own format and would overwrite an
        // earlier choice. The buffer has room for four bytes a pixel, so it holds the RGB formats
        // too.
        image.format = format;
        if (!png_image_finish_read(&image, nullptr, out.data(), 0, nullptr)) state.SkipWithError("libpng");
        benchmark::DoNotOptimize(out.data());
    }
}

// What a plain program does with the library: a new picture for each file, the library's RGB
// rows read straight into it (as the JPEG and JNG paths make a new picture of their own).
uint8_t* JpegPicture(const Bytes& file) {
    jpeg_decompress_struct info;
    jpeg_error_mgr error;
    info.err = jpeg_std_error(&error);
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, file.data(), static_cast<unsigned long>(file.size()));
    jpeg_read_header(&info, TRUE);
    // Must stand between reading the header, which sets the default output colour space, and
    // starting the decompression, which fixes the output size and layout.
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    const size_t rowBytes = size_t(info.output_width) * 3;
    auto* picture = static_cast<uint8_t*>(std::malloc(rowBytes * info.output_height));
    while (picture && info.output_scanline < info.output_height) {
        // The library advances output_scanline as it delivers rows, so it serves both as the
        // loop's counter and as the row's place in the picture.
        JSAMPROW rows[1] = {picture + rowBytes * info.output_scanline};
        jpeg_read_scanlines(&info, rows, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return picture;
}

void Libjpeg(benchmark::State& state, const Bytes* file) {
    for (auto _ : state) {
        uint8_t* picture = JpegPicture(*file);
        if (!picture) state.SkipWithError("no memory");
        benchmark::DoNotOptimize(picture);
        std::free(picture);
    }
}

void LibjpegAndZlib(benchmark::State& state) {
    for (auto _ : state) {
        uint8_t* picture = JpegPicture(g_jngColour);
        // An inflated row is one filter byte and 1024 samples, hence 1024 x 1025 = 1049600 bytes.
        // The filter bytes stay in the plane, as only the inflate is timed.
        auto* alpha = static_cast<uint8_t*>(std::malloc(size_t(kSide) * (kSide + 1)));
        uLongf n = uLongf(size_t(kSide) * (kSide + 1));
        if (!picture || !alpha) state.SkipWithError("no memory");
        else uncompress(alpha, &n, g_jngAlpha.data(), uLong(g_jngAlpha.size()));
        benchmark::DoNotOptimize(alpha);
        std::free(picture);
        std::free(alpha);
    }
}

std::vector<uint8_t> g_pixels(size_t(kSide) * kSide * 4), g_copy(g_pixels.size());

void Convert(benchmark::State& state, uint32_t format) {
    // Filled before the timed loop, so that only the conversion and the release of its result are
    // measured.
    for (size_t i = 0; i < g_pixels.size(); ++i) g_pixels[i] = uint8_t(i * 31);
    DPixelBuffer in;
    in.wrap(kSide, kSide, qmt::microedition::lcdui::kPixelRGBA8888, g_pixels.data(), false);
    for (auto _ : state) {
        DPixelBuffer* out = DPixelBuffer::convert(&in, format);
        benchmark::DoNotOptimize(out);
        DPixelBuffer::destroy(out);
    }
}

void Memcpy(benchmark::State& state) {
    for (auto _ : state) {
        std::memcpy(g_copy.data(), g_pixels.data(), g_pixels.size());
        benchmark::DoNotOptimize(g_copy.data());
    }
}

// The registered name is function/case, here Ours/PngRgba, and the ratio calls in main must spell
// it the same way.
BENCHMARK_CAPTURE(Ours, PngRgba, &g_rgba);
BENCHMARK_CAPTURE(Libpng, PngRgba, &g_rgba, PNG_FORMAT_RGBA);
BENCHMARK_CAPTURE(Ours, PngRgb, &g_rgb);
BENCHMARK_CAPTURE(Libpng, PngRgb, &g_rgb, PNG_FORMAT_RGB);
BENCHMARK_CAPTURE(Ours, PngPalette, &g_palette);
// Asking for RGB makes libpng expand the palette instead of returning indices.
BENCHMARK_CAPTURE(Libpng, PngPalette, &g_palette, PNG_FORMAT_RGB);
BENCHMARK_CAPTURE(Ours, PngPhoto, &g_photoPng);
BENCHMARK_CAPTURE(Libpng, PngPhoto, &g_photoPng, PNG_FORMAT_RGB);
BENCHMARK_CAPTURE(Ours, Jpeg1024, &g_jpegSquare);
BENCHMARK_CAPTURE(Libjpeg, Jpeg1024, &g_jpegSquare);
BENCHMARK_CAPTURE(Ours, Jpeg, &g_jpeg);
BENCHMARK_CAPTURE(Libjpeg, Jpeg, &g_jpeg);
BENCHMARK_CAPTURE(Ours, Jng, &g_jng);
BENCHMARK(LibjpegAndZlib);
BENCHMARK_CAPTURE(Convert, To565, uint32_t(qmt::microedition::lcdui::kPixelRGB565));
BENCHMARK_CAPTURE(Convert, To5551, uint32_t(qmt::microedition::lcdui::kPixelRGBA5551));
BENCHMARK(Memcpy);


}  // namespace

int main(int argc, char** argv) {
    zu::test::FakeApi api;
    bench::BindMallocHeap(api);
    MakePictures();
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintTimeRatio("Ours/PngRgba", "Libpng/PngRgba");
    reporter.PrintTimeRatio("Ours/PngRgb", "Libpng/PngRgb");
    reporter.PrintTimeRatio("Ours/PngPalette", "Libpng/PngPalette");
    reporter.PrintTimeRatio("Ours/PngPhoto", "Libpng/PngPhoto");
    reporter.PrintTimeRatio("Ours/Jpeg1024", "Libjpeg/Jpeg1024");
    reporter.PrintTimeRatio("Ours/Jpeg", "Libjpeg/Jpeg");
    reporter.PrintTimeRatio("Ours/Jng", "LibjpegAndZlib");
    reporter.PrintTimeRatio("Convert/To565", "Memcpy");
    reporter.PrintTimeRatio("Convert/To5551", "Memcpy");
    return 0;
}
