#include "engine/ui/property/interpolate.h"

namespace zu {

int32_t ZuUIFraction(int32_t t, int32_t t0, int32_t t1) {
    if (t0 >= t1) return 4096;
    int32_t span = t1 - t0;
    // A span that is a whole number of 4096ths divides first, so long spans do not overflow.
    if (span & 0xfff) return int32_t(uint32_t(t - t0) << 12) / span;
    return (t - t0) / (span >> 12);
}

template <>
CZuColour ZuUIInterpolate(const CZuColour& a, const CZuColour& b, int32_t f) {
    f &= 0xffffff;
    auto mix = [f](uint8_t x, uint8_t y) { return uint8_t(x + (int64_t(y - x) * f >> 12)); };
    return {mix(a.r, b.r), mix(a.g, b.g), mix(a.b, b.b), mix(a.a, b.a)};
}

}  // namespace zu
