/*
 * Creates, converts and releases pixel rectangles. New buffers come from newBuffer, which makes
 * the record and its pixels as two separate zu::malloc blocks; destroy gives both back. Records
 * set up by wrap may borrow their pixels instead, and ownsData tells reset which case it has.
 */
#include "framework/ostrel/src/gles/microedition/lcdui/pixel_buffer.h"

#include <cstring>

#include "engine/core/crt/crt.h"

namespace qmt::microedition::lcdui {

namespace {

// A record owning a new block of height x stride bytes; null when either cannot be had.
DPixelBuffer* newBuffer(int32_t width, int32_t height, int64_t stride, uint32_t format) {
    const int64_t bytes = stride * height;
    if (stride > INT32_MAX || bytes > INT32_MAX) return nullptr;
    void* record = zu::malloc(sizeof(DPixelBuffer));
    if (!record) return nullptr;
    auto* b = ::new (record) DPixelBuffer();
    b->data = static_cast<uint8_t*>(zu::malloc(static_cast<size_t>(bytes)));
    if (!b->data) {
        zu::free(b);
        return nullptr;
    }
    b->width = width;
    b->height = height;
    b->stride = static_cast<int32_t>(stride);
    b->format = format;
    b->ownsData = true;
    return b;
}

}  // namespace

int32_t DPixelBuffer::bytesPerPixel(uint32_t format) {
    switch (format) {
        case kPixelRGB565:
        case kPixelRGBA5551:
        case kPixelLA88: return 2;
        case kPixelRGBA8888: return 4;
        case kPixelL8: return 1;
        default: return 0;
    }
}

int64_t DPixelBuffer::allocatedStride(int32_t width, uint32_t format) {
    const int64_t packed = int64_t(width) * bytesPerPixel(format);
    // An L8 row 5 pixels wide takes (5 + 3) & ~3 = 8 bytes, while an RGB565 row of that width
    // stays at 10.
    return format == kPixelL8 ? (packed + 3) & ~int64_t(3) : packed;
}

DPixelBuffer* DPixelBuffer::create(int32_t width, int32_t height, uint32_t format) {
    if (bytesPerPixel(format) == 0 || width <= 0 || height <= 0) return nullptr;
    return newBuffer(width, height, allocatedStride(width, format), format);
}

bool DPixelBuffer::valid() const {
    // The stride may exceed the packed row, so code that walks the pixels must step by stride and
    // not by width.
    return data && width > 0 && height > 0 && bytesPerPixel(format) != 0 &&
           int64_t(stride) >= int64_t(width) * bytesPerPixel(format);
}

DPixelBuffer* DPixelBuffer::copy(const DPixelBuffer* buffer) {
    if (!buffer || !buffer->valid()) return nullptr;
    // Taking the source's own stride, not allocatedStride, lets one memcpy move all rows with
    // their padding.
    DPixelBuffer* b = newBuffer(buffer->width, buffer->height, buffer->stride, buffer->format);
    if (b) std::memcpy(b->data, buffer->data, size_t(buffer->stride) * size_t(buffer->height));
    return b;
}

DPixelBuffer* DPixelBuffer::convert(const DPixelBuffer* buffer, uint32_t format) {
    if (!buffer || !buffer->valid() || format == 0) return nullptr;
    // This comes before the RGBA8888 test so that a valid buffer of another known format can still
    // be copied.
    if (format == buffer->format) return copy(buffer);
    if (buffer->format != kPixelRGBA8888 || (format != kPixelRGB565 && format != kPixelRGBA5551)) return nullptr;
    DPixelBuffer* out = create(buffer->width, buffer->height, format);
    if (!out) return nullptr;
    // Red sits in the lowest byte in both directions; any of the top five alpha bits makes
    // the pixel visible. One loop per target keeps the rows free of branches.
    for (int32_t y = 0; y < buffer->height; ++y) {
        // Source and target rows advance by their own strides, since the source may be padded and
        // the target is packed.
        const uint8_t* src = buffer->data + int64_t(y) * buffer->stride;
        auto* dst = reinterpret_cast<uint16_t*>(out->data + int64_t(y) * out->stride);
        if (format == kPixelRGB565) {
            for (int32_t x = 0; x < buffer->width; ++x, src += 4) dst[x] = packRGB565(src[0], src[1], src[2]);
        } else {
            // Alpha 7 gives a clear bit and 8 a set one. Channels 255, 128, 0, 8 become 31 << 11 |
            // 16 << 6 | 0 | 1, which is 0xFC01.
            for (int32_t x = 0; x < buffer->width; ++x, src += 4)
                dst[x] = packRGBA5551(src[0], src[1], src[2], src[3] >= 8);
        }
    }
    return out;
}

// Pixels held before are not freed here, so a record that owns some needs reset first.
void DPixelBuffer::wrap(int32_t w, int32_t h, uint32_t f, void* pixels, bool owns) {
    width = w;
    height = h;
    format = f;
    stride = w * bytesPerPixel(f);
    data = static_cast<uint8_t*>(pixels);
    ownsData = owns;
}

void DPixelBuffer::reset() {
    // Clearing the record afterwards also clears data, so a second reset frees nothing.
    if (ownsData && data) zu::free(data);
    *this = DPixelBuffer();
}

void DPixelBuffer::flipRows(DPixelBuffer* buffer) {
    if (!buffer || !buffer->data || buffer->stride <= 0 || buffer->height <= 1) return;
    const size_t stride = static_cast<size_t>(buffer->stride);
    auto* row = static_cast<uint8_t*>(zu::malloc(stride));
    // Without memory for the spare row the picture stays unflipped.
    if (!row) return;
    // With 5 rows this swaps 0 with 4 and 1 with 3; row 2 is already in place.
    for (int32_t i = 0; i < buffer->height / 2; ++i) {
        uint8_t* a = buffer->data + size_t(i) * stride;
        uint8_t* b = buffer->data + size_t(buffer->height - 1 - i) * stride;
        std::memcpy(row, a, stride);
        std::memcpy(a, b, stride);
        std::memcpy(b, row, stride);
    }
    zu::free(row);
}

// Only for records allocated with zu::malloc, as create, copy and convert make them; a record on
// the stack or inside another object takes reset instead.
void DPixelBuffer::destroy(DPixelBuffer* buffer) {
    if (!buffer) return;
    buffer->reset();
    zu::free(buffer);
}

}  // namespace qmt::microedition::lcdui
