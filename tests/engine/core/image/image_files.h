// Small writers of the image files the engine reads, for fixtures; libpng and libjpeg write
// their own formats.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <png.h>
#include <zlib.h>

#include "tools/pvrwrite/pvr_writer.h"
#include "tests/support/jpeg_writer.h"

namespace zu::test {

using Bytes = std::vector<uint8_t>;

// Stores only the low 16 bits, low byte first. Higher bits are dropped without notice, so 70000
// would be written as 4464.
inline void Le16(Bytes& b, uint32_t v) {
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}
inline void Le32(Bytes& b, uint32_t v) {
    Le16(b, v & 0xffff);
    Le16(b, v >> 16);
}
// PNG stores chunk lengths and checksums high byte first, unlike the little-endian fields of the
// other formats here.
inline void Be32(Bytes& b, uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) b.push_back(uint8_t(v >> s));
}
inline void Append(Bytes& b, const Bytes& more) { b.insert(b.end(), more.begin(), more.end()); }

// BMP: rows given top-down as file bytes without padding; palette as (b, g, r) triples.
inline Bytes Bmp(int32_t width, int32_t height, uint32_t bits, const std::vector<Bytes>& rows,
                 const std::vector<uint32_t>& palette = {}, uint32_t compression = 0, const Bytes& rle = {}) {
    Bytes pixels;
    // Run-length data is taken exactly as given and rows is ignored, so a caller can hand over
    // runs that overshoot the picture.
    if (compression == 1 || compression == 2) {
        pixels = rle;
    } else {
        // Each row is rounded up to whole 32-bit words: 3 texels of 24 bits are 72 bits, which
        // need 3 words, so 12 bytes.
        size_t stride = ((size_t(width) * bits + 31) / 32) * 4;
        // Bottom-up files list the last row first.
        for (size_t i = 0; i < rows.size(); ++i) {
            const Bytes& r = height > 0 ? rows[rows.size() - 1 - i] : rows[i];
            Bytes padded = r;
            // A short row is filled with zeros up to the stride, and a longer one is cut to it.
            padded.resize(stride, 0);
            Append(pixels, padded);
        }
    }
    Bytes b = {'B', 'M'};
    // The pixels follow a 14-byte file header, a 40-byte info header and four bytes per palette
    // entry, so two colours put them at 62.
    uint32_t offset = 54 + uint32_t(palette.size()) * 4;
    Le32(b, offset + uint32_t(pixels.size()));
    Le32(b, 0);
    Le32(b, offset);
    Le32(b, 40);
    Le32(b, uint32_t(width));
    // The sign survives the cast: -2 is stored as 0xfffffffe, which marks a top-down file.
    Le32(b, uint32_t(height));
    Le16(b, 1);
    Le16(b, bits);
    Le32(b, compression);
    Le32(b, uint32_t(pixels.size()));
    Le32(b, 2835);
    Le32(b, 2835);
    Le32(b, uint32_t(palette.size()));
    Le32(b, 0);
    // An entry is 0x00RRGGBB; written low byte first it becomes b, g, r, 0.
    for (uint32_t c : palette) Le32(b, c);
    Append(b, pixels);
    return b;
}

// TGA: pixels in file order (bottom-up unless topDown), already in file byte order.
inline Bytes Tga(uint32_t type, uint32_t width, uint32_t height, uint32_t bits, const Bytes& data,
                 const Bytes& map = {}, uint32_t mapFirst = 0, bool topDown = false, const Bytes& id = {}) {
    Bytes b = {uint8_t(id.size()), uint8_t(map.empty() ? 0 : 1), uint8_t(type)};
    Le16(b, mapFirst);
    // The map is given as bytes, three per entry, so 6 bytes count as 2 colours.
    Le16(b, uint32_t(map.size() / 3));
    b.push_back(map.empty() ? 0 : 24);
    Le16(b, 0);
    Le16(b, 0);
    Le16(b, width);
    Le16(b, height);
    b.push_back(uint8_t(bits));
    b.push_back(topDown ? 0x20 : 0);
    Append(b, id);
    Append(b, map);
    Append(b, data);
    return b;
}

// GIF with LZW codes that never grow the table: a clear code before every few indices keeps
// the code size at minimum + 1.
inline Bytes Gif(uint32_t width, uint32_t height, const std::vector<uint32_t>& rgb, const Bytes& indices,
                 bool interlaced = false) {
    // Finds the smallest power of two that holds the palette, but at least two entries: 3 colours
    // give 2 bits, 32 give 5.
    uint32_t bits = 1;
    while ((1u << bits) < rgb.size()) ++bits;
    // GIF wants a minimum code size of 2 even for two colours. Four colours give 3-bit codes, with
    // 4 as clear and 5 as end. Indices must stay below the clear code or they would be read as
    // control codes.
    uint32_t minSize = bits < 2 ? 2 : bits, codeSize = minSize + 1, clear = 1u << minSize;
    Bytes b = {'G', 'I', 'F', '8', '9', 'a'};
    Le16(b, width);
    Le16(b, height);
    b.push_back(uint8_t(0x80 | (bits - 1)));
    b.push_back(0);
    b.push_back(0);
    // The header can only state a power of two, so the missing entries are written as black.
    for (uint32_t i = 0; i < (1u << bits); ++i) {
        uint32_t c = i < rgb.size() ? rgb[i] : 0;
        b.push_back(uint8_t(c >> 16));
        b.push_back(uint8_t(c >> 8));
        b.push_back(uint8_t(c));
    }
    // A graphic control extension, skipped by the reader.
    Append(b, Bytes{0x21, 0xf9, 4, 0, 0, 0, 0, 0});
    b.push_back(0x2c);
    Le16(b, 0);
    Le16(b, 0);
    Le16(b, width);
    Le16(b, height);
    // Only the flag is set; interlaced indices must already come in pass order.
    b.push_back(interlaced ? 0x40 : 0);
    b.push_back(uint8_t(minSize));
    Bytes codes;
    uint32_t acc = 0, n = 0;
    // Packs codes from the lowest bit up. The 3-bit codes 4, 1, 2 make 0x8c and leave one bit in
    // acc for the next byte.
    auto put = [&](uint32_t code) {
        acc |= code << n;
        n += codeSize;
        while (n >= 8) {
            codes.push_back(uint8_t(acc));
            acc >>= 8;
            n -= 8;
        }
    };
    for (size_t i = 0; i < indices.size(); ++i) {
        // A decoder adds one entry for each index after the first since a clear. With a minimum
        // size of 2 that is one entry per two indices, number 6, so the table never reaches 8,
        // where codes would widen to 4 bits.
        if (i % ((1u << minSize) - 2) == 0) put(clear);
        put(indices[i]);
    }
    put(clear + 1);
    if (n) codes.push_back(uint8_t(acc));
    // The length of a data block is a single byte, so the codes are split into blocks of at most
    // 255.
    for (size_t i = 0; i < codes.size(); i += 255) {
        size_t len = std::min<size_t>(255, codes.size() - i);
        b.push_back(uint8_t(len));
        b.insert(b.end(), codes.begin() + long(i), codes.begin() + long(i + len));
    }
    b.push_back(0);
    b.push_back(0x3b);
    return b;
}

// PNG through libpng: rows of packed samples.
inline Bytes Png(uint32_t width, uint32_t height, int colourType, int depth, const std::vector<Bytes>& rows,
                 const std::vector<uint32_t>& palette = {}, const Bytes& trns = {},
                 int interlace = PNG_INTERLACE_NONE, int filters = PNG_ALL_FILTERS) {
    Bytes out;
    // No error handler and no setjmp are set up, so a libpng error ends the process instead of
    // returning.
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep data, png_size_t n) {
            auto* o = static_cast<Bytes*>(png_get_io_ptr(p));
            o->insert(o->end(), data, data + n);
        },
        [](png_structp) {});
    png_set_IHDR(png, info, width, height, depth, colourType, interlace, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    // Every filter kind unless told, so the unfiltering is exercised.
    png_set_filter(png, 0, filters);
    std::vector<png_color> pal;
    for (uint32_t c : palette) pal.push_back(png_color{uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c)});
    if (!pal.empty()) png_set_PLTE(png, info, pal.data(), int(pal.size()));
    // Alphas belong to the first palette entries in order; entries past the end of the list stay
    // opaque.
    if (!trns.empty()) png_set_tRNS(png, info, trns.data(), int(trns.size()), nullptr);
    // Writes the chunks set so far, so palette and transparency have to be set before this call.
    png_write_info(png, info);
    // Interlaced files take every row once per pass.
    const int passes = png_set_interlace_handling(png);
    for (int pass = 0; pass < passes; ++pass)
        for (const Bytes& r : rows) png_write_row(png, r.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

// A PNG made by hand, for chunks that libpng would refuse to write.
inline void PngChunk(Bytes& b, const char* type, const Bytes& data) {
    // The length counts the data alone, while the checksum below covers the type and the data.
    Be32(b, uint32_t(data.size()));
    Bytes body(type, type + 4);
    Append(body, data);
    Append(b, body);
    Be32(b, uint32_t(crc32(0, body.data(), uInt(body.size()))));
}

inline Bytes Jpeg(uint32_t width, uint32_t height, const Bytes& rgb, int quality = 95) {
    k7q::test::JpegSpec spec;
    spec.width = static_cast<int>(width);
    spec.height = static_cast<int>(height);
    spec.quality = quality;
    return k7q::test::JpegWrite(spec, [&](int x, int y, uint8_t* p) {
        // rgb must hold width * height * 3 bytes, rows top first without padding.
        std::memcpy(p, rgb.data() + (size_t(y) * width + size_t(x)) * 3, 3);
    });
}

inline Bytes Pvr2(uint32_t width, uint32_t height, uint32_t mips, uint32_t flags, uint32_t bits, uint32_t alphaMask,
                  const Bytes& data) {
    pvrwrite::Header h;
    h.width = width;
    h.height = height;
    h.mipmaps = mips;
    h.flags = flags;
    h.bits = bits;
    h.alpha = alphaMask;
    return pvrwrite::Write(h, data);
}

inline Bytes Pvr3(uint32_t low, uint32_t high, uint32_t space, uint32_t channel, uint32_t width, uint32_t height,
                  uint32_t faces, uint32_t mips, const Bytes& data, uint32_t metaSize = 0) {
    Bytes b;
    // Thirteen words make a 52-byte header, with height ahead of width and the metadata size last,
    // at byte 48.
    for (uint32_t v : {0x03525650u, 0u, low, high, space, channel, height, width, 1u, 1u, faces, mips, metaSize}) Le32(b, v);
    b.resize(b.size() + metaSize, 0);
    Append(b, data);
    return b;
}

inline Bytes Words(std::initializer_list<uint32_t> words, const Bytes& tail = {}) {
    Bytes b;
    for (uint32_t w : words) Le32(b, w);
    Append(b, tail);
    return b;
}

}  // namespace zu::test
