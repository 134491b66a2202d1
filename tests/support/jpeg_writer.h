// JPEG pictures for tests, written with libjpeg: colour (RGB in), grey, CMYK, with an Exif
// block in place of the JFIF one.
#pragma once

#include <cstdio>

#include <jpeglib.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

namespace k7q::test {

struct JpegSpec {
    int width = 16;
    int height = 16;
    J_COLOR_SPACE space = JCS_RGB;  // JCS_GRAYSCALE or JCS_CMYK for the others
    int quality = 95;
    bool exif = false;
    bool progressive = false;
};

// pixel(x, y, out) fills the components of one pixel (3 for RGB, 1 grey, 4 CMYK).
inline std::vector<uint8_t> JpegWrite(const JpegSpec& spec, const std::function<void(int, int, uint8_t*)>& pixel) {
    jpeg_compress_struct info;
    jpeg_error_mgr error;
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &out, &size);
    const int components = spec.space == JCS_GRAYSCALE ? 1 : spec.space == JCS_CMYK ? 4 : 3;
    info.image_width = static_cast<JDIMENSION>(spec.width);
    info.image_height = static_cast<JDIMENSION>(spec.height);
    info.input_components = components;
    info.in_color_space = spec.space;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, spec.quality, TRUE);
    if (spec.exif) info.write_JFIF_header = FALSE;
    if (spec.progressive) jpeg_simple_progression(&info);
    jpeg_start_compress(&info, TRUE);
    if (spec.exif) {
        const uint8_t exif[] = {'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 42, 0, 8, 0, 0, 0, 0, 0};
        jpeg_write_marker(&info, JPEG_APP0 + 1, exif, sizeof exif);
    }
    std::vector<uint8_t> row(static_cast<size_t>(spec.width) * components);
    while (info.next_scanline < info.image_height) {
        for (int x = 0; x < spec.width; ++x)
            pixel(x, static_cast<int>(info.next_scanline), row.data() + static_cast<size_t>(x) * components);
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    std::vector<uint8_t> bytes(out, out + size);
    jpeg_destroy_compress(&info);
    std::free(out);
    return bytes;
}

// The same stream with its frame header (baseline, extended or progressive) declaring
// another size, as a hostile file would; false when the stream has no frame header.
inline bool JpegDeclareSize(std::vector<uint8_t>& jpeg, uint16_t width, uint16_t height) {
    for (size_t at = 2; at + 9 <= jpeg.size(); ++at) {
        if (jpeg[at] != 0xFF || jpeg[at + 1] < 0xC0 || jpeg[at + 1] > 0xC2) continue;
        jpeg[at + 5] = static_cast<uint8_t>(height >> 8), jpeg[at + 6] = static_cast<uint8_t>(height);
        jpeg[at + 7] = static_cast<uint8_t>(width >> 8), jpeg[at + 8] = static_cast<uint8_t>(width);
        return true;
    }
    return false;
}

// A horizontal and vertical gradient in red and green, blue fixed.
inline std::vector<uint8_t> JpegGradient(int width, int height, bool exif = false) {
    JpegSpec spec;
    spec.width = width;
    spec.height = height;
    spec.exif = exif;
    return JpegWrite(spec, [=](int x, int y, uint8_t* p) {
        p[0] = static_cast<uint8_t>(x * 255 / (width > 1 ? width - 1 : 1));
        p[1] = static_cast<uint8_t>(y * 255 / (height > 1 ? height - 1 : 1));
        p[2] = 96;
    });
}

}  // namespace k7q::test
