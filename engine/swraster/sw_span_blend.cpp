// The blending drawers of blocks 1-3 and 5: the lit texel colour of the unblended block, averaged
// with, added to or subtracted from the frame pixel on whole 16-bit or 32-bit words; the
// environment-mapped block adds a quarter of a frame pixel looked up through its table.
#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

#include "engine/swraster/sw_lit_texel.h"
#include "engine/swraster/sw_raster.h"

namespace zu {

namespace {

// Each rule works on one pixel in a 16-bit word or two in a 32-bit word (first pixel low); the
// 64-bit sums keep the carry or borrow out of the second pixel's red.
struct HalfRule {
    static constexpr bool kKeyed = true, kFullIntensity = false;
    static uint16_t One(uint32_t s, uint32_t d) { return uint16_t(((s + d) >> 1) ^ (((s >> 1) ^ (d >> 1)) & 0x410)); }
    // The second pixel's blue also takes the first pixel's red carry.
    static uint32_t Pair(uint32_t s, uint32_t d) {
        uint64_t sum = uint64_t(s) + d;
        return uint32_t((sum ^ ((s ^ d) & 0x08210820u)) >> 1);
    }
    // Flat RGB draws nothing under a tiny alpha; Gouraud RGB only with the key on and constant alpha.
    template <int F, int L>
    static bool Draws(const ZuSwSpan* s) {
        if constexpr (F != 0 && L == 2) return (s->colour >> 27) != 0;
        if constexpr (F != 0 && L == 3)
            return g_zuSwState.keyOff != 0 || s->alphaStep != 0 || ((s->alpha >> 11) & 31) != 0;
        return true;
    }
};

struct AddRule {
    static constexpr bool kKeyed = false, kFullIntensity = true;
    static uint64_t Saturate(uint64_t s, uint64_t d, uint64_t carryBits, uint64_t greenTops) {
        uint64_t sum = s + d;
        uint64_t carries = (s ^ d ^ sum) & carryBits;
        uint64_t full = carries - (carries >> 5) + ((carries >> 6) & greenTops);
        return (sum | full) - (carries & ~full);
    }
    static uint16_t One(uint32_t s, uint32_t d) { return uint16_t(Saturate(s, d, 0x10820u, 0x20u)); }
    static uint32_t Pair(uint32_t s, uint32_t d) { return uint32_t(Saturate(s, d, 0x108210820ull, 0x200020ull)); }
    template <int, int>
    static bool Draws(const ZuSwSpan*) {
        return true;
    }
};

struct SubRule {
    static constexpr bool kKeyed = false, kFullIntensity = false;
    static uint64_t Saturate(uint64_t d, uint64_t s, uint64_t borrowBits, uint64_t greenTops) {
        uint64_t x = d - s;
        uint64_t borrows = (d ^ x ^ s) & borrowBits;
        uint64_t m = borrows - (borrows >> 5) + ((borrows >> 6) & greenTops);
        return (x & ~m) + (borrows & ~m);
    }
    static uint16_t One(uint32_t s, uint32_t d) { return uint16_t(Saturate(d, s, 0x10820u, 0x20u)); }
    static uint32_t Pair(uint32_t s, uint32_t d) { return uint32_t(Saturate(d, s, 0x108210820ull, 0x200020ull)); }
    template <int, int>
    static bool Draws(const ZuSwSpan*) {
        return true;
    }
};

template <class Op, int F, int L, bool Pairs, bool Dither = false>
void Blend(const ZuSwSpan* s) {
    static_assert(!(Pairs && Op::kKeyed && F != 0), "keyed drawers write single pixels");
    if (!Op::template Draws<F, L>(s)) return;
    const bool keyed = Op::kKeyed && F != 0 && g_zuSwState.keyOff == 0;
    ZuSwLitWalk<F, L, Op::kFullIntensity, Dither> lit(s);
    uint16_t* d = s->dest;
    int32_t n = s->count;
    auto one = [&](uint16_t* p) {
        uint32_t raw;
        uint16_t c = lit.Next(p, &raw);
        if (!keyed || raw != 0) *p = Op::One(c, *p);
    };
    if constexpr (Pairs) {
        if (reinterpret_cast<uintptr_t>(d) & 2) one(d++), --n;
        for (; n >= 2; n -= 2, d += 2) {
            uint32_t raw, w;
            uint32_t c0 = lit.Next(d, &raw);
            uint32_t c1 = lit.Next(d + 1, &raw);
            std::memcpy(&w, d, 4);
            w = Op::Pair(c0 | c1 << 16, w);
            std::memcpy(d, &w, 4);
        }
        if (n) one(d);
    } else {
        for (int32_t i = 0; i < n; ++i) one(d + i);
    }
}

template <class Op, uint32_t PairSlots, int Slot>
constexpr ZuSwSpanDrawer Entry() {
    constexpr int F = Slot & 7, L = Slot >> 3;
    if constexpr (F == 0 && (L == 1 || L == 2))
        return &ZuSwSpanEmpty;
    else
        return &Blend<Op, F, L, ((PairSlots >> Slot) & 1) != 0>;
}

template <class Op, uint32_t PairSlots, size_t... I>
constexpr std::array<ZuSwSpanDrawer, 32> Block(std::index_sequence<I...>) {
    return {Entry<Op, PairSlots, int(I)>()...};
}

constexpr uint32_t Bits(std::initializer_list<int> slots) {
    uint32_t r = 0;
    for (int s : slots) r |= 1u << s;
    return r;
}

// Slots (format + 8 x lighting) that write two-pixel words.
constexpr uint32_t kHalfPairs = Bits({24});
constexpr uint32_t kAddPairs = Bits({1, 2, 3, 4, 5, 6, 7, 9, 10, 11, 12, 13, 14, 15, 17, 23, 24});
constexpr uint32_t kSubPairs = Bits({1, 10, 15, 24});

constexpr auto kHalf = Block<HalfRule, kHalfPairs>(std::make_index_sequence<32>());
constexpr auto kAdd = Block<AddRule, kAddPairs>(std::make_index_sequence<32>());
constexpr auto kSub = Block<SubRule, kSubPairs>(std::make_index_sequence<32>());

// Block 5: the lit colour plus a quarter of the frame pixel that the environment table maps the
// pixel's cell to, saturated. Without a table (UseEnvMap 0) the lit colour is drawn alone.
template <int F, int L, bool Keyed, bool Mapped>
void EnvLoop(const ZuSwSpan* s, const int32_t* table) {
    const uint16_t* S = g_zuSw.lighting;
    const uint16_t* frame = reinterpret_cast<const uint16_t*>(g_zuSw.target.pixels);
    uint32_t u = s->u, v = s->v, c = s->colour;
    // Bit 31: both ends in one level, nothing stepped.
    const uint32_t step = L == 1 && !(c & 0x80000000u) ? uint32_t(s->colourStep) : 0;
    // Cells are 7.9 fixed point and wrap every 128.
    uint32_t row = (s->green & 0xffff) << 12, column = (s->blue & 0xffff) << 12;
    uint16_t* d = s->dest;
    for (int32_t i = 0; i < s->count; ++i) {
        uint32_t t = ZuSwTexel<F>(s, u, v);
        if (!Keyed || t != 0) {
            uint16_t lit = ZuSwLitIntensity<F>(s, S, t, int32_t((c >> 23) & 31));
            if constexpr (Mapped) {
                uint32_t e = frame[table[((row >> 21) & 127) * 128 + ((column >> 21) & 127)]];
                lit = AddRule::One(lit, (e >> 2) & 0x39E7);
            }
            d[i] = lit;
        }
        u += uint32_t(s->du), v += uint32_t(s->dv), c += step;
        row += uint32_t(s->greenStep), column += uint32_t(s->blueStep);
    }
}

template <int F, int L, bool Keyed>
void EnvMapped(const ZuSwSpan* s) {
    if (const int32_t* table = g_zuSw.envTable)
        EnvLoop<F, L, Keyed, true>(s, table);
    else
        EnvLoop<F, L, Keyed, false>(s, nullptr);
}

// Format bits of block 5: 1, 2, 3 the 4-bit, 8-bit and ABGR_1555 texels, plus 4 with the key;
// the 16-bit drawer always keys. Formats 0 and 4 have no drawer here.
template <int L>
constexpr ZuSwSpanDrawer kEnvMapped[8] = {&ZuSwSpanDefault,        &EnvMapped<1, L, false>, &EnvMapped<2, L, false>,
                                          &EnvMapped<3, L, true>,  &ZuSwSpanDefault,        &EnvMapped<1, L, true>,
                                          &EnvMapped<2, L, true>,  &EnvMapped<3, L, true>};

constexpr ZuSwSpanDrawer kDithered[3] = {&Blend<HalfRule, 1, 1, false, true>, &Blend<AddRule, 1, 1, true, true>,
                                         &Blend<SubRule, 1, 1, false, true>};

}  // namespace

ZuSwSpanDrawer ZuSwBlendDrawer(int32_t block, int32_t slot, bool dithered) {
    if (block == 4) return ZuSwAlphaDrawer(slot, dithered);
    if (block < 1 || block > 3 || slot < 0 || slot >= 32) return &ZuSwSpanDefault;
    if (dithered && slot == 9) return kDithered[block - 1];
    const auto& table = block == 1 ? kHalf : block == 2 ? kAdd : kSub;
    return table[size_t(slot)];
}

ZuSwSpanDrawer ZuSwEnvMapDrawer(int32_t slot) {
    if (slot < 0 || slot >= 16) return &ZuSwSpanDefault;
    return slot < 8 ? kEnvMapped<0>[slot] : kEnvMapped<1>[slot - 8];
}

}  // namespace zu
