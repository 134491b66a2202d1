// The alpha-blend drawers of block 4: the lit texel colour drawn over the frame through the
// colour key, the texel's own alpha and the polygon's alpha. What holds for a whole span (the
// key, polygon alpha 0 or 31, a constant alpha level) is decided before its pixel loop.
#include <algorithm>
#include <array>
#include <utility>

#include "engine/swraster/sw_lit_texel.h"
#include "engine/swraster/sw_raster.h"

namespace zu {

namespace {

// Red and blue stay in the low half, green moves to bits 21-26: one multiply weighs all three.
uint32_t Spread(uint32_t x) { return (x * 0x10001u) & 0x7E0F81Fu; }

// Per channel (w S + (one - w) D) / one, one = 1 << Shift, truncated.
template <int Shift>
uint16_t Mix(uint32_t s, uint32_t d, uint32_t w) {
    uint32_t r = ((Spread(s) * w + Spread(d) * ((1u << Shift) - w)) >> Shift) & 0x7E0F81Fu;
    return uint16_t(r | (r >> 16));
}

// A texel's own alpha: four bits (formats 5, 6) or five (format 7).
template <int F>
struct TexelAlpha {
    static constexpr uint32_t kFull = F == 7 ? 31 : 15;
    static constexpr int kShift = F == 7 ? 5 : 4;
    static uint32_t Of(const ZuSwSpan* s, uint32_t raw) {
        if constexpr (F == 5) return uint32_t(s->palette[raw]) >> 12;
        if constexpr (F == 7) return raw >> 27;
        return (raw >> 12) & 15;
    }
    // Weight out of 32 of polygon level p and texel alpha a; full alpha counts as a whole.
    static uint32_t Scaled(uint32_t p, uint32_t a) { return (p * (a == kFull ? 1u << kShift : a)) >> kShift; }
};

// Every pixel's lit colour through one rule; a keyed texel leaves its pixel, though the rule
// still runs so that stepped values advance.
template <int F, int L, bool Dither, bool Keyed, class Rule>
void Each(const ZuSwSpan* s, Rule& rule) {
    ZuSwLitWalk<F, L, false, Dither> lit(s);
    uint16_t* d = s->dest;
    for (int32_t i = 0; i < s->count; ++i) {
        uint32_t raw;
        uint16_t c = lit.Next(d + i, &raw);
        uint16_t out = rule(c, d[i], raw);
        if (!Keyed || raw != 0) d[i] = out;
    }
}

template <int F, int L, bool Dither, class Rule>
void Run(const ZuSwSpan* s, bool keyed, Rule rule) {
    if (keyed)
        Each<F, L, Dither, true>(s, rule);
    else
        Each<F, L, Dither, false>(s, rule);
}

uint16_t Opaque(uint32_t c, uint32_t, uint32_t) { return uint16_t(c); }

uint32_t Level(uint32_t accumulator) { return std::min(accumulator >> 23, 31u); }

template <int F, int L, bool Dither = false>
void Alpha(const ZuSwSpan* s) {
    constexpr bool kTexelAlpha = F >= 5;
    using A = TexelAlpha<F>;
    const bool keyed = g_zuSwState.keyOff == 0;
    // The texel's alpha alone: opaque at full alpha, else weighed by it.
    auto byTexel = [s](uint32_t c, uint32_t d, uint32_t raw) {
        uint32_t a = A::Of(s, raw);
        return a == A::kFull ? uint16_t(c) : Mix<A::kShift>(c, d, a);
    };
    auto weighed = [s](uint32_t p) {
        return [s, p](uint32_t c, uint32_t d, uint32_t raw) {
            return Mix<5>(c, d, kTexelAlpha ? A::Scaled(p, A::Of(s, raw)) : p);
        };
    };
    auto full = [&]() {
        if constexpr (kTexelAlpha)
            Run<F, L, Dither>(s, keyed, byTexel);
        else
            Run<F, L, Dither>(s, keyed, &Opaque);
    };
    if constexpr (L <= 1) {
        // With no key the texel alpha is ignored too.
        if (kTexelAlpha && keyed)
            full();
        else
            Run<F, L, Dither>(s, keyed, &Opaque);
    } else if constexpr (L == 2) {
        uint32_t p = s->colour >> 27;
        if (p == 0) return;
        if (p == 31) {
            full();
            return;
        }
        Run<F, L, Dither>(s, keyed, weighed(p));
    } else {
        uint32_t alpha = s->alpha & 0xffff;
        if (s->alphaStep == 0) {
            if (alpha >= 0xF800) {
                full();
                return;
            }
            // Level 0 draws nothing, keyed or not.
            if (alpha < 2048) return;
            Run<F, L, Dither>(s, keyed, weighed(alpha >> 11));
            return;
        }
        Run<F, L, Dither>(s, keyed, [s, a = alpha << 12, step = uint32_t(s->alphaStep)](uint32_t c, uint32_t d, uint32_t raw) mutable {
            uint32_t q = Level(a);
            a += step;
            return Mix<5>(c, d, kTexelAlpha ? A::Scaled(q, A::Of(s, raw)) : q);
        });
    }
}

void FlatUntextured(const ZuSwSpan* s) {
    uint32_t p = s->colour >> 27;
    if (p == 0) return;
    if (p == 31) {
        ZuSwFillSpan(s->dest, s->count, uint16_t(s->colour));
        return;
    }
    Run<0, 0, false>(s, false, [p](uint32_t c, uint32_t d, uint32_t) { return Mix<5>(c, d, p); });
}

void GouraudRgbUntexturedAlpha(const ZuSwSpan* s) {
    uint32_t alpha = s->alpha & 0xffff, a = alpha << 12, step = uint32_t(s->alphaStep);
    if (step == 0 && alpha < 2048) return;
    // Opaque when the alpha starts near full and stays in one top-ten-bit band to the last pixel.
    if (alpha > 64511 && (a & 0xFFC00000u) == ((a + uint32_t(s->count - 1) * step) & 0xFFC00000u)) {
        if (!s->colourStep && !s->greenStep && !s->blueStep) {
            uint32_t raw;
            ZuSwFillSpan(s->dest, s->count, ZuSwLitWalk<0, 3, false, false>(s).Next(s->dest, &raw));
        } else {
            Run<0, 3, false>(s, false, &Opaque);
        }
        return;
    }
    Run<0, 3, false>(s, false, [a, step](uint32_t c, uint32_t d, uint32_t) mutable {
        uint32_t at = a;
        a += step;
        return at >= 0xFC00000u && at <= 0xFFFFFFFu ? uint16_t(c) : Mix<5>(c, d, Level(at));
    });
}

template <int Slot>
constexpr ZuSwSpanDrawer Entry() {
    constexpr int F = Slot & 7, L = Slot >> 3;
    if constexpr (Slot == 0)
        return &FlatUntextured;
    else if constexpr (Slot == 24)
        return &GouraudRgbUntexturedAlpha;
    else if constexpr (F == 0)
        return &ZuSwSpanEmpty;
    else
        return &Alpha<F, L>;
}

template <size_t... I>
constexpr std::array<ZuSwSpanDrawer, 32> Block(std::index_sequence<I...>) {
    return {Entry<int(I)>()...};
}

constexpr auto kAlpha = Block(std::make_index_sequence<32>());

}  // namespace

ZuSwSpanDrawer ZuSwAlphaDrawer(int32_t slot, bool dithered) {
    if (slot < 0 || slot >= 32) return &ZuSwSpanDefault;
    if (dithered && slot == 9) return &Alpha<1, 1, true>;
    return kAlpha[size_t(slot)];
}

}  // namespace zu
