/*
 * Converts blocks of pixels between types, sizes and quarter turns. SurfaceConvert refuses
 * descriptors it cannot walk, offers the call to the dedicated loops, then copies rows when
 * nothing changes, and leaves the rest to SurfaceConvertGeneral. SurfaceConvertRect cuts a part
 * out of both surfaces and sends the two parts down the same path. Rotation is expressed twice and
 * the two forms must agree: WalkFor turns it into byte steps through the source, MapPoint into
 * destination coordinates.
 */
#include "launcher/graphics/pixels/pixel_types.h"

#include <cstring>

#include "launcher/graphics/pixels/pixel_codec.h"

namespace k7q {
namespace {

using pixels::Read;
using pixels::Write;

// Where the walk over the source starts and how it moves, in bytes, for one step along a
// destination row and one step across to the next row.
struct SourceWalk {
    int64_t start;
    int64_t along;
    int64_t across;
    uint32_t extentAlong;
    uint32_t extentAcross;
};

// For one clockwise turn the first destination pixel is the source's bottom left one: the walk
// starts h - 1 rows down, climbs a column along the destination row and moves one pixel right for
// the next row. Odd turns swap the extents. The mask wraps the count, so -1 walks like 3.
SourceWalk WalkFor(const SurfaceDescriptor& s, int32_t rotation) {
    const int64_t px = pixels::Bytes(s.type), row = s.pitch;
    const int64_t w = s.width, h = s.height;
    switch (rotation & 3) {
        case 1: return {(h - 1) * row, -row, px, s.height, s.width};
        case 2: return {(h - 1) * row + (w - 1) * px, -px, -row, s.width, s.height};
        case 3: return {(w - 1) * px, row, -px, s.height, s.width};
        default: return {0, px, row, s.width, s.height};
    }
}

// Gives the destination of one source pixel, the inverse of the walk in WalkFor. With h = 3 and
// one turn, (0, 2) lands on (0, 0).
void MapPoint(int32_t rotation, int32_t w, int32_t h, int32_t x, int32_t y, int32_t* a, int32_t* b) {
    switch (rotation) {
        case 1: *a = h - 1 - y; *b = x; break;
        case 2: *a = w - 1 - x; *b = h - 1 - y; break;
        case 3: *a = y; *b = w - 1 - x; break;
        default: *a = x; *b = y; break;
    }
}

// The end of a range is exclusive, and mirroring makes it the lower bound while it is still
// exclusive. Adding 1 to both ends restores the usual form: rows 2 to 5 of a height of 10 map to 7
// and 4, which become 5 and 8.
void OrderPair(int32_t* lo, int32_t* hi) {
    if (*hi < *lo) {
        int32_t old = *lo;
        *lo = *hi + 1;
        *hi = old + 1;
    }
}

SurfaceDescriptor Part(const SurfaceDescriptor& s, uint32_t x, uint32_t y, uint32_t w, uint32_t h) {
    auto* base = static_cast<uint8_t*>(s.pixels);
    // Computed in 64 bits so that a negative pitch steps backwards. The part keeps the pitch of
    // the whole surface and borrows its pixels.
    int64_t offset = static_cast<int64_t>(y) * s.pitch + static_cast<int64_t>(x) * pixels::Bytes(s.type);
    return {w, h, s.pitch, s.type, base + offset};
}

// The 16.16 steps hold extents below 65536; a pitch shorter than a row would make rows
// overlap. Such descriptors are refused: nothing is written.
bool Describable(const SurfaceDescriptor& d) {
    const int64_t row = static_cast<int64_t>(d.width) * pixels::Bytes(d.type);
    // The sign of a pitch only gives the direction of the rows, so its magnitude is compared with
    // the row.
    const int64_t pitch = d.pitch < 0 ? -static_cast<int64_t>(d.pitch) : d.pitch;
    return d.pixels && d.width <= 0xFFFF && d.height <= 0xFFFF && (d.height <= 1 || pitch >= row);
}

}  // namespace

uint32_t PixelPack(uint32_t type, uint32_t r, uint32_t g, uint32_t b) {
    return pixels::Pack(type, r & 0xFF, g & 0xFF, b & 0xFF);
}

void PixelUnpack(uint32_t type, uint32_t pixel, uint32_t* r, uint32_t* g, uint32_t* b) {
    if (!pixels::Defined(type)) return;
    uint32_t cr = 0, cg = 0, cb = 0;
    pixels::Unpack(type, pixel, cr, cg, cb);
    *r = cr;
    *g = cg;
    *b = cb;
}

uint32_t PixelTypeBytes(uint32_t type) { return pixels::Bytes(type); }
uint32_t PixelTypeBits(uint32_t type) { return pixels::Bytes(type) * 8; }

void RectRotate(int32_t rotation, int32_t width, int32_t height, int32_t* x, int32_t* y, int32_t* w,
                int32_t* h) {
    if (rotation < 1 || rotation > 3) return;
    int32_t a0, b0, a1, b1;
    MapPoint(rotation, width, height, *x, *y, &a0, &b0);
    MapPoint(rotation, width, height, *x + *w, *y + *h, &a1, &b1);
    OrderPair(&a0, &a1);
    OrderPair(&b0, &b1);
    *x = a0;
    *y = b0;
    *w = a1 - a0;
    *h = b1 - b0;
}

void SurfaceConvertGeneral(const SurfaceDescriptor& src, const SurfaceDescriptor& dst, int32_t rotation) {
    if (dst.width == 0 || dst.height == 0 || src.width == 0 || src.height == 0) return;
    const SourceWalk walk = WalkFor(src, rotation);
    const uint32_t stepX = pixels::Step(walk.extentAlong, dst.width);
    const uint32_t stepY = pixels::Step(walk.extentAcross, dst.height);
    const uint32_t sb = pixels::Bytes(src.type), db = pixels::Bytes(dst.type);
    const auto* s = static_cast<const uint8_t*>(src.pixels);
    auto* d = static_cast<uint8_t*>(dst.pixels);
    int64_t rowAt = walk.start;
    uint32_t accY = 0;
    for (uint32_t dy = 0; dy < dst.height; ++dy) {
        int64_t at = rowAt;
        uint32_t accX = 0;
        uint8_t* out = d;
        for (uint32_t dx = 0; dx < dst.width; ++dx) {
            Write(out, db, pixels::Convert(src.type, dst.type, Read(s + at, sb)));
            out += db;
            // The whole part moves the source and the fraction is carried on. A step of 0x8000
            // shows a source pixel twice: the first addition moves by 0, the second reaches
            // 0x10000 and moves by 1.
            accX += stepX;
            at += static_cast<int64_t>(accX >> 16) * walk.along;
            accX &= 0xFFFF;
        }
        accY += stepY;
        rowAt += static_cast<int64_t>(accY >> 16) * walk.across;
        accY &= 0xFFFF;
        d += dst.pitch;
    }
}

int SurfaceConvert(const SurfaceDescriptor& src, const SurfaceDescriptor& dst, int32_t rotation) {
    if (src.width == 0 || src.height == 0 || !Describable(src) || !Describable(dst)) return 0;
    if (SurfaceConvertDedicated(src, dst, rotation)) return 0;
    if (src.type == dst.type && (rotation & 3) == 0 && src.width == dst.width && src.height == dst.height) {
        const size_t row = static_cast<size_t>(src.width) * pixels::Bytes(src.type);
        const auto* s = static_cast<const uint8_t*>(src.pixels);
        auto* d = static_cast<uint8_t*>(dst.pixels);
        // A negative pitch becomes a huge size_t and cannot equal the row, so such surfaces are
        // copied row by row.
        if (src.pitch == dst.pitch && static_cast<size_t>(src.pitch) == row) {
            std::memmove(d, s, row * src.height);
        } else {
            for (uint32_t y = 0; y < src.height; ++y, s += src.pitch, d += dst.pitch) std::memmove(d, s, row);
        }
        return 0;
    }
    SurfaceConvertGeneral(src, dst, rotation);
    return 0;
}

int SurfaceConvertRect(const SurfaceDescriptor& src, const SurfaceDescriptor& dst, int32_t rotation, int32_t x,
                       int32_t y, int32_t w, int32_t h) {
    if (x == -1) return SurfaceConvert(src, dst, rotation);
    if (w == 0 || h == 0) return 0;
    // Cut from the source while x, y, w and h still hold source coordinates; RectRotate overwrites
    // them with the turned rectangle.
    SurfaceDescriptor from = Part(src, static_cast<uint32_t>(x), static_cast<uint32_t>(y), static_cast<uint32_t>(w),
                                  static_cast<uint32_t>(h));
    RectRotate(rotation, static_cast<int32_t>(src.width), static_cast<int32_t>(src.height), &x, &y, &w, &h);
    const bool turned = rotation == 1 || rotation == 3;
    const uint32_t fullW = turned ? src.height : src.width, fullH = turned ? src.width : src.height;
    uint32_t ux = static_cast<uint32_t>(x), uy = static_cast<uint32_t>(y);
    uint32_t uw = static_cast<uint32_t>(w), uh = static_cast<uint32_t>(h);
    if (dst.width != fullW && fullW != 0) {
        // Scaled by destination size over turned source size and truncated: from a width of 320
        // into 640, x 10 and width 20 become 20 and 40.
        uw = dst.width * uw / fullW;
        ux = dst.width * ux / fullW;
    }
    if (dst.height != fullH && fullH != 0) {
        uh = dst.height * uh / fullH;
        uy = dst.height * uy / fullH;
    }
    return SurfaceConvert(from, Part(dst, ux, uy, uw, uh), rotation);
}

}  // namespace k7q
