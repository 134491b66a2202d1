// Span records as the walkers hand them to drawers, for tests that hold drawers against models.
#pragma once

#include <random>
#include <utility>
#include <vector>

#include "engine/swraster/sw_raster.h"

namespace zu::test {

// Every pair of boundary colours (carries and borrows at each channel edge) and random pairs.
inline std::vector<std::pair<uint32_t, uint32_t>> ColourPairs(uint32_t seed, int32_t randomPairs) {
    const uint32_t values[] = {0, 1, 0x1F, 0x10, 0x20, 0x7E0, 0x820, 0x0821, 0xF800, 0x8000, 0x7BEF, 0x8410, 0xFFFF, 0xFFDF, 0x841F};
    std::mt19937 random(seed);
    std::vector<std::pair<uint32_t, uint32_t>> pairs;
    for (uint32_t s : values)
        for (uint32_t d : values) pairs.push_back({s, d});
    for (int32_t i = 0; i < randomPairs; ++i) pairs.push_back({random() & 0xffff, random() & 0xffff});
    return pairs;
}

// An untextured Gouraud RGB span whose three channels give the constant colour c.
inline ZuSwSpan ConstantRgb(uint32_t c, uint16_t* dest, int32_t count) {
    ZuSwSpan s{};
    s.count = count, s.dest = dest;
    s.colour = c & 0xF800, s.green = (c & 0x7E0) << 5, s.blue = (c & 31) << 11;
    return s;
}

struct Texture {
    std::vector<uint32_t> texels = std::vector<uint32_t>(16 * 256);
    std::vector<uint16_t> palette = std::vector<uint16_t>(33 * 256);
};

// A random span over a 16 x 16 texture of the slot's format, as the walkers would hand it.
inline ZuSwSpan RandomSpan(std::mt19937& random, Texture& t, int32_t slot, int32_t round, uint16_t* dest) {
    int32_t f = slot & 7, mode = slot >> 3;
    ZuSwSpan s{};
    s.count = 1 + int32_t(random() % 33);
    s.dest = dest + (round & 1);
    s.u = random(), s.v = random();
    s.du = int32_t(random() % 0x300000) - 0x180000;
    s.dv = (round % 4 < 2) ? 0 : int32_t(random() % 0x40000) - 0x20000;
    int32_t unit = f == 7 ? 4 : f == 3 || f == 4 || f == 6 ? 2 : 1;
    s.mask = 15u << 20 | uint32_t(15 * (256 / unit));
    s.texels = t.texels.data();
    s.palette = t.palette.data();
    s.paletteShift = f == 1 ? 4 : 8;
    s.colour = random();
    if (round % 3 == 0) s.colour |= 31u << 23;
    if (mode == 1) s.colourStep = int32_t(random() % 0x200000) - 0x100000;
    if (mode == 1 && round % 5 != 0) s.colour &= 0x0fffffff, s.colour |= 8u << 23;
    if (mode == 3) {
        s.colour &= 0x7fff, s.green = random() & 0x7fff, s.blue = random() & 0x7fff;
        s.colourStep = int32_t(random() % 0x10000), s.greenStep = int32_t(random() % 0x10000);
        s.blueStep = round % 4 == 0 ? 0 : int32_t(random() % 0x10000);
    }
    s.alpha = round % 7 == 0 ? 0x07ff : random() & 0xffff;
    s.alphaStep = round % 2 ? 0 : int32_t(random() % 0x100);
    return s;
}

// The unblended slot whose lit colour a blending drawer of this slot combines. Flat intensity of
// the 16-bit formats converts level 31 directly in the unblended block (with dv = 0); a block
// without that shortcut lights every level through the table, as the unblended block's
// Gouraud-intensity drawer of the same format does for a span whose colour is not stepped.
// RandomSpan leaves colourStep 0 for flat intensity.
inline int32_t LitReferenceSlot(int32_t slot, bool fullIntensity) {
    return !fullIntensity && slot >= 3 && slot <= 6 ? slot + 8 : slot;
}

// The raw texel at (u, v) of a span by the format's addressing.
inline uint32_t TexelAt(const ZuSwSpan& s, int32_t f, uint32_t u, uint32_t v) {
    uint32_t m = s.mask;
    if (f == 1 || f == 5) {
        uint8_t b = static_cast<const uint8_t*>(s.texels)[((u >> 21) & (m >> 21)) | ((v >> 12) & m)];
        return (u & 0x100000) ? b >> 4 : b & 15u;
    }
    if (f == 2) return static_cast<const uint8_t*>(s.texels)[((u >> 20) & (m >> 20)) | ((v >> 12) & m)];
    if (f == 7) return static_cast<const uint32_t*>(s.texels)[((u >> 20) & (m >> 20)) | ((v >> 14) & m)];
    return static_cast<const uint16_t*>(s.texels)[((u >> 20) & (m >> 20)) | ((v >> 13) & m)];
}

}  // namespace zu::test
