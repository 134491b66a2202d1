// The unblended drawers: every texel format under every lighting mode written straight into the
// RGB565 frame, and the lit texel colour that the blending drawers share.
#include <algorithm>
#include <cstring>
#include <cwchar>

#include "engine/swraster/sw_lit_texel.h"
#include "engine/swraster/sw_raster.h"

namespace zu {

namespace {

// One light level, bits 23-27 of the colour, holds for the whole span. At level 31 with a constant
// v, formats 3 to 6 take a shorter path that never reads the lighting table.
template <int F>
void Flat(const ZuSwSpan* s) {
    const uint16_t* S = g_zuSw.lighting;
    int32_t level = int32_t((s->colour >> 23) & 31);
    uint32_t u = s->u, v = s->v;
    uint16_t* d = s->dest;
    if constexpr (F >= 3 && F <= 6) {
        if (s->dv == 0 && level == 31) {
            if constexpr (F == 4) {
                // One texel a pixel without wrapping: the row is copied as it stands.
                uint32_t columns = s->mask >> 20, first = (u >> 20) & columns;
                // A step of 1 << 20 is one texel a pixel. With 64 columns the limit is 63:
                // starting at column 60, a count of 4 ends on 63 and is copied, while 5 would wrap
                // and goes through the loop.
                if (s->du == 1 << 20 && first + uint32_t(s->count) - 1 <= columns) {
                    const auto* row = static_cast<const uint16_t*>(s->texels) + ((v >> 13) & s->mask);
                    std::memcpy(d, row + first, size_t(s->count) * 2);
                    return;
                }
            }
            for (int32_t i = 0; i < s->count; ++i, u += uint32_t(s->du)) d[i] = ZuSwFullIntensity<F>(s, ZuSwTexel<F>(s, u, v));
            return;
        }
    }
    for (int32_t i = 0; i < s->count; ++i, u += uint32_t(s->du), v += uint32_t(s->dv))
        d[i] = ZuSwLitIntensity<F>(s, S, ZuSwTexel<F>(s, u, v), level);
}

// The level is read from bits 23-27 before each step, so the first pixel gets the start colour
// unchanged. A step of 1 << 22 changes the level every second pixel.
template <int F>
void Gouraud(const ZuSwSpan* s) {
    const uint16_t* S = g_zuSw.lighting;
    uint32_t u = s->u, v = s->v, c = s->colour;
    // Bit 31: both ends in one level, nothing stepped.
    uint32_t step = (c & 0x80000000u) ? 0 : uint32_t(s->colourStep);
    uint16_t* d = s->dest;
    for (int32_t i = 0; i < s->count; ++i, u += uint32_t(s->du), v += uint32_t(s->dv), c += step)
        d[i] = ZuSwLitIntensity<F>(s, S, ZuSwTexel<F>(s, u, v), int32_t((c >> 23) & 31));
}

template <int F>
void FlatRgb(const ZuSwSpan* s) {
    const uint16_t* S = g_zuSw.lighting;
    // The light is constant over the span, so it is worked out once, outside the loop.
    ZuSwLight light = ZuSwFlatLight(s->colour);
    uint32_t u = s->u, v = s->v;
    uint16_t* d = s->dest;
    for (int32_t i = 0; i < s->count; ++i, u += uint32_t(s->du), v += uint32_t(s->dv))
        d[i] = ZuSwLitRgb<F>(s, S, ZuSwTexel<F>(s, u, v), light);
}

template <int F>
void GouraudRgb(const ZuSwSpan* s) {
    const uint16_t* S = g_zuSw.lighting;
    uint32_t u = s->u, v = s->v;
    // Moving the 16-bit channels up by 12 puts their top five bits at 23-27, the scale the steps
    // are added at: 0xF800 becomes 0xF800000, level 31. Negative steps work through unsigned
    // wraparound.
    uint32_t r = (s->colour & 0xffff) << 12, g = (s->green & 0xffff) << 12, b = (s->blue & 0xffff) << 12;
    uint16_t* d = s->dest;
    for (int32_t i = 0; i < s->count; ++i) {
        d[i] = ZuSwLitRgb<F>(s, S, ZuSwTexel<F>(s, u, v), ZuSwAccumulatorLight(r, g, b));
        u += uint32_t(s->du), v += uint32_t(s->dv);
        r += uint32_t(s->colourStep), g += uint32_t(s->greenStep), b += uint32_t(s->blueStep);
    }
}

// g++ -O2 stores a uint16_t fill two bytes at a time; the C library's wide fill stores 32 bytes
// at a time, so a pixel pair is filled as one 32-bit character.
static_assert(sizeof(wchar_t) == 4);
// A zero or negative count ends in the short loop, so the size passed to the wide fill is never
// negative.
void Fill565(uint16_t* d, int32_t count, uint16_t colour) {
    if (count < 16) {
        for (int32_t i = 0; i < count; ++i) d[i] = colour;
        return;
    }
    // The wide fill needs a 4-byte aligned start, so an odd leading pixel is written first. From
    // such an address, 17 pixels become one single and eight pairs; from an aligned one, eight
    // pairs and a last single.
    if (reinterpret_cast<uintptr_t>(d) & 2) *d++ = colour, --count;
    const uint32_t pair = colour | uint32_t(colour) << 16;
    std::wmemset(reinterpret_cast<wchar_t*>(d), static_cast<wchar_t>(pair), size_t(count) >> 1);
    if (count & 1) d[count - 1] = colour;
}

void FillColour(const ZuSwSpan* s) { Fill565(s->dest, s->count, uint16_t(s->colour)); }

// Without steps the colour is packed once and filled. Otherwise the same top bits, five of red,
// six of green and five of blue, are packed again for each pixel.
void GouraudRgbUntextured(const ZuSwSpan* s) {
    uint32_t r = s->colour & 0xffff, g = s->green & 0xffff, b = s->blue & 0xffff;
    if (!s->colourStep && !s->greenStep && !s->blueStep) {
        Fill565(s->dest, s->count, uint16_t((r & 0xF800) | ((g >> 10) << 5) | (b >> 11)));
        return;
    }
    r <<= 12, g <<= 12, b <<= 12;
    for (int32_t i = 0; i < s->count; ++i) {
        // Blue has no mask: its accumulator must stay below 1 << 28, or its high bits would spill
        // into green.
        s->dest[i] = uint16_t(((r >> 12) & 0xF800) | ((g >> 17) & 0x7E0) | (b >> 23));
        r += uint32_t(s->colourStep), g += uint32_t(s->greenStep), b += uint32_t(s->blueStep);
    }
}

// The order is the lighting number, 0 to 3, that forms the upper part of a slot.
template <int F>
constexpr ZuSwSpanDrawer kByLighting[4] = {&Flat<F>, &Gouraud<F>, &FlatRgb<F>, &GouraudRgb<F>};

// Indexed by format + 8 x lighting: slot 21 is format 5 under lighting 2, FlatRgb<5>. Format 0 has
// no texture, so its column holds fills or the empty drawer.
constexpr ZuSwSpanDrawer kOpaque[32] = {
    &FillColour,           kByLighting<1>[0], kByLighting<2>[0], kByLighting<3>[0],
    kByLighting<4>[0],     kByLighting<5>[0], kByLighting<6>[0], kByLighting<7>[0],
    &ZuSwSpanEmpty,        kByLighting<1>[1], kByLighting<2>[1], kByLighting<3>[1],
    kByLighting<4>[1],     kByLighting<5>[1], kByLighting<6>[1], kByLighting<7>[1],
    &ZuSwSpanEmpty,        kByLighting<1>[2], kByLighting<2>[2], kByLighting<3>[2],
    kByLighting<4>[2],     kByLighting<5>[2], kByLighting<6>[2], kByLighting<7>[2],
    &GouraudRgbUntextured, kByLighting<1>[3], kByLighting<2>[3], kByLighting<3>[3],
    kByLighting<4>[3],     kByLighting<5>[3], kByLighting<6>[3], kByLighting<7>[3],
};

}  // namespace

ZuSwSpanDrawer ZuSwOpaqueDrawer(int32_t slot) { return slot >= 0 && slot < 32 ? kOpaque[slot] : &ZuSwSpanDefault; }

// The two bits below the level are its fraction, compared with a 2x2 threshold pattern. A fraction
// of 2 exceeds thresholds 0 and 1 and raises half the pixels; 3 raises three in four; 0 raises
// none.
void ZuSwSpanPal4GouraudDither(const ZuSwSpan* s) {
    static constexpr uint32_t kThreshold[2][2] = {{0, 2}, {3, 1}};
    uint32_t u = s->u, v = s->v, c = s->colour;
    uint32_t y = uint32_t(g_zuSwState.scanLine) & 1;
    for (int32_t i = 0; i < s->count; ++i, u += uint32_t(s->du), v += uint32_t(s->dv), c += uint32_t(s->colourStep)) {
        // The column parity comes from the pixel's address, not from i, so the pattern does not
        // shift with the span's starting pixel.
        uint32_t x = uint32_t(reinterpret_cast<uintptr_t>(s->dest + i) >> 1) & 1;
        int32_t level = int32_t((c >> 23) & 31) + (((c >> 21) & 3) > kThreshold[y][x] ? 1 : 0);
        // The lit palette has 32 levels: a raised 32 stays at 31.
        level = std::min(level, 31);
        s->dest[i] = s->palette[(level << s->paletteShift) + ZuSwTexel<1>(s, u, v)];
    }
}

}  // namespace zu
