// DPixelBuffer: a plain rectangle of pixels in memory, as the picture decoders make it and
// the texture upload takes it, with its format codes (those of DPixelFormat), the
// conversions from RGBA8888 and the row flip. Every operation answers null or does nothing
// on bad input; none raises.
#pragma once

#include <cstdint>
#include <memory>

#include "framework/ostrel/src/gles/microedition/lcdui/texture_gl.h"

namespace qmt::microedition::lcdui {

struct DPixelBuffer {
    int32_t width = 0;
    int32_t height = 0;
    int32_t stride = 0;
    uint32_t format = 0;
    uint8_t* data = nullptr;
    bool ownsData = false;

    // 0 for an unknown format.
    static int32_t bytesPerPixel(uint32_t format);
    // Allocated stride: L8 rows padded to a multiple of 4, the others packed.
    static int64_t allocatedStride(int32_t width, uint32_t format);

    // Null for an unknown format, an empty or negative size or no memory.
    static DPixelBuffer* create(int32_t width, int32_t height, uint32_t format);
    // Same size, format and stride; null for a buffer without data, an empty size, an unknown
    // format or a stride below one packed row.
    static DPixelBuffer* copy(const DPixelBuffer* buffer);
    // Its own format gives a copy; from RGBA8888 to RGB565 or RGBA5551; null otherwise.
    static DPixelBuffer* convert(const DPixelBuffer* buffer, uint32_t format);
    static void flipRows(DPixelBuffer* buffer);
    static void destroy(DPixelBuffer* buffer);

    // Over existing memory, rows packed; nothing allocated.
    void wrap(int32_t w, int32_t h, uint32_t f, void* pixels, bool owns);
    // Zeroes the record, freeing data it owns.
    void reset();
    bool valid() const;
};

// The 16-bit words from 8-bit channels; the alpha bit as given.
inline uint16_t packRGB565(uint32_t r, uint32_t g, uint32_t b) {
    return static_cast<uint16_t>(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
}
inline uint16_t packRGBA5551(uint32_t r, uint32_t g, uint32_t b, bool alpha) {
    return static_cast<uint16_t>(((r >> 3) << 11) | ((g >> 3) << 6) | ((b >> 3) << 1) | (alpha ? 1 : 0));
}

struct DPixelBufferDeleter {
    void operator()(DPixelBuffer* buffer) const { DPixelBuffer::destroy(buffer); }
};
using DPixelBufferHolder = std::unique_ptr<DPixelBuffer, DPixelBufferDeleter>;

}  // namespace qmt::microedition::lcdui
