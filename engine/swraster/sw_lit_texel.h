// The lit texel colour: a texel fetched by the span's addressing and lit through the shade
// table, one rule per texel format and lighting mode. Every drawer block computes this colour
// before it combines it with the frame.
#pragma once

#include <algorithm>
#include <cstdint>

#include "engine/swraster/sw_raster.h"

namespace zu {

template <int F>
inline uint32_t ZuSwTexel(const ZuSwSpan* s, uint32_t u, uint32_t v) {
    uint32_t m = s->mask;
    if constexpr (F == 1 || F == 5) {
        uint8_t b = static_cast<const uint8_t*>(s->texels)[((u >> 21) & (m >> 21)) | ((v >> 12) & m)];
        return (u & 0x100000) ? b >> 4 : b & 15u;
    } else if constexpr (F == 2) {
        return static_cast<const uint8_t*>(s->texels)[((u >> 20) & (m >> 20)) | ((v >> 12) & m)];
    } else if constexpr (F == 7) {
        return static_cast<const uint32_t*>(s->texels)[((u >> 20) & (m >> 20)) | ((v >> 14) & m)];
    } else {
        return static_cast<const uint16_t*>(s->texels)[((u >> 20) & (m >> 20)) | ((v >> 13) & m)];
    }
}

// Blue and green index (blue << 5 | green) and the 5-bit red of a texel of formats 3, 4 and 7.
struct ZuSwTexelChannels {
    uint32_t low, red;
};
template <int F>
inline ZuSwTexelChannels ZuSwChannelsOf(uint32_t t) {
    if constexpr (F == 4) return {((t & 31) << 5) | ((t >> 6) & 31), t >> 11};
    if constexpr (F == 7) return {(((t & 0xff) >> 3) << 5) | ((t >> 11) & 31), (t >> 19) & 31};
    return {(t >> 5) & 1023, t & 31};
}

inline uint16_t ZuSwShade(const uint16_t* S, int32_t level, ZuSwTexelChannels c) {
    const uint16_t* block = S + level * 1024;
    return uint16_t((block[c.red * 32] << 11) | block[c.low]);
}

// 4444 nibbles, each doubled into a 5-bit index.
inline uint16_t ZuSwShade4444(const uint16_t* S, int32_t level, uint32_t t) {
    const uint16_t* block = S + level * 1024;
    uint32_t c0 = t & 15, c1 = (t >> 4) & 15, c2 = (t >> 8) & 15;
    return uint16_t((block[c0 * 64] << 11) | block[(c2 << 6) | (c1 << 1)]);
}

template <int F>
inline uint16_t ZuSwLitIntensity(const ZuSwSpan* s, const uint16_t* S, uint32_t t, int32_t level) {
    if constexpr (F == 1 || F == 2) return s->palette[(level << s->paletteShift) + t];
    if constexpr (F == 5) return ZuSwShade4444(S, level, s->palette[t]);
    if constexpr (F == 6) return ZuSwShade4444(S, level, t);
    if constexpr (F == 3 || F == 4 || F == 7) return ZuSwShade(S, level, ZuSwChannelsOf<F>(t));
    return 0;
}

// Levels of the three channels, and the light channels the 4444 formats multiply by.
struct ZuSwLight {
    int32_t red, green, blue;  // levels 0-31
    uint32_t r5, g6, b5;
};
inline ZuSwLight ZuSwFlatLight(uint32_t c) {
    return {int32_t((c >> 11) & 31), int32_t((c >> 6) & 31), int32_t(c & 31), (c >> 11) & 31, (c >> 5) & 63, c & 31};
}
inline ZuSwLight ZuSwAccumulatorLight(uint32_t r, uint32_t g, uint32_t b) {
    return {int32_t((r >> 23) & 31), int32_t((g >> 23) & 31), int32_t((b >> 23) & 31),
            (r >> 23) & 31,          (g >> 22) & 63,          (b >> 23) & 31};
}

template <int F>
inline uint16_t ZuSwLitRgb(const ZuSwSpan* s, const uint16_t* S, uint32_t t, const ZuSwLight& l) {
    if constexpr (F == 5 || F == 6) {
        uint32_t c = F == 5 ? s->palette[t] : t;
        uint32_t c0 = c & 15, c1 = (c >> 4) & 15, c2 = (c >> 8) & 15;
        return uint16_t(((c0 * l.r5) >> 4) << 11 | ((c1 * l.g6) >> 4) << 5 | ((c2 * l.b5) >> 4));
    } else {
        ZuSwTexelChannels c = (F == 1 || F == 2) ? ZuSwChannelsOf<3>(s->palette[t]) : ZuSwChannelsOf<F>(t);
        return uint16_t((S[l.blue * 1024 + c.low] & 0x1F) | (S[l.green * 1024 + c.low] & 0xFFE0) |
                        S[32768 + l.red * 32 + c.red]);
    }
}

// Full intensity without the table: the level-31 path of the flat drawers with dv = 0.
// ARGB_8888 keeps six bits of green.
template <int F>
inline uint16_t ZuSwFullIntensity(const ZuSwSpan* s, uint32_t t) {
    if constexpr (F == 3) return uint16_t((t & 31) << 11 | ((t >> 5) & 31) << 6 | ((t >> 10) & 31));
    if constexpr (F == 4) return uint16_t(t);
    if constexpr (F == 7) return uint16_t(((t >> 19) & 31) << 11 | ((t >> 10) & 63) << 5 | ((t >> 3) & 31));
    uint32_t c = F == 5 ? s->palette[t] : t;
    return uint16_t((c & 15) << 12 | ((c >> 4) & 15) << 7 | ((c >> 8) & 15) << 1);
}

// Walks a span's pixels, giving each one's lit colour and raw texel (the key tests the raw value).
// FullIntensity: the block's flat-intensity drawers of the 16-bit and 32-bit formats skip the
// table at level 31 with dv = 0 (the additive block does; the half, subtractive and alpha blocks
// light level 31 through the table like any other).
template <int F, int L, bool FullIntensity, bool Dither>
struct ZuSwLitWalk {
    const ZuSwSpan* s;
    const uint16_t* S = g_zuSw.lighting;
    uint32_t u, v, c, step = 0, g = 0, b = 0, y = 0;
    ZuSwLight light{};
    bool full = false;

    explicit ZuSwLitWalk(const ZuSwSpan* span) : s(span), u(span->u), v(span->v), c(span->colour) {
        if constexpr (L == 1) step = (Dither || !(c & 0x80000000u)) ? uint32_t(s->colourStep) : 0;
        if constexpr (L == 2) light = ZuSwFlatLight(c);
        if constexpr (L == 3) c = (c & 0xffff) << 12, g = (s->green & 0xffff) << 12, b = (s->blue & 0xffff) << 12;
        if constexpr (L == 0 && F >= 3 && FullIntensity) full = s->dv == 0 && ((c >> 23) & 31) == 31;
        if constexpr (Dither) y = uint32_t(g_zuSwState.scanLine) & 1;
    }

    uint16_t Next(const uint16_t* at, uint32_t* raw) {
        uint16_t lit;
        if constexpr (F == 0) {
            *raw = 1;
            if constexpr (L == 0) {
                lit = uint16_t(c);
            } else {
                lit = uint16_t(((c >> 12) & 0xF800) | ((g >> 17) & 0x7E0) | (b >> 23));
                c += uint32_t(s->colourStep), g += uint32_t(s->greenStep), b += uint32_t(s->blueStep);
            }
            return lit;
        } else {
            uint32_t t = ZuSwTexel<F>(s, u, v);
            *raw = t;
            if constexpr (L == 0) {
                if constexpr (F >= 3 && FullIntensity)
                    lit = full ? ZuSwFullIntensity<F>(s, t) : ZuSwLitIntensity<F>(s, S, t, int32_t((c >> 23) & 31));
                else
                    lit = ZuSwLitIntensity<F>(s, S, t, int32_t((c >> 23) & 31));
            } else if constexpr (L == 1) {
                int32_t level = int32_t((c >> 23) & 31);
                if constexpr (Dither) {
                    static constexpr uint32_t kThreshold[2][2] = {{0, 2}, {3, 1}};
                    uint32_t x = uint32_t(reinterpret_cast<uintptr_t>(at) >> 1) & 1;
                    // The lit palette has 32 levels: a raised 32 stays at 31.
                    level = std::min(level + (((c >> 21) & 3) > kThreshold[y][x] ? 1 : 0), 31);
                }
                lit = ZuSwLitIntensity<F>(s, S, t, level);
                c += step;
            } else if constexpr (L == 2) {
                lit = ZuSwLitRgb<F>(s, S, t, light);
            } else {
                lit = ZuSwLitRgb<F>(s, S, t, ZuSwAccumulatorLight(c, g, b));
                c += uint32_t(s->colourStep), g += uint32_t(s->greenStep), b += uint32_t(s->blueStep);
            }
            u += uint32_t(s->du), v += uint32_t(s->dv);
            return lit;
        }
    }
};

}  // namespace zu
