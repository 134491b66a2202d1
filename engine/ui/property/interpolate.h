// How animations mix two key-frame values of a property by a factor in 4096ths.
#pragma once

#include <cstdint>

#include "engine/ui/property/property.h"

namespace zu {

// The factor at time t between key times t0 and t1, 4096 at or past the end.
int32_t ZuUIFraction(int32_t t, int32_t t0, int32_t t1);

// a + (b - a) * f / 4096, the product taken in 64 bits so that wide spans do not overflow.
inline int32_t ZuUIMix(int32_t a, int32_t b, int32_t f) {
    return int32_t(int64_t(a) + ((int64_t(b) - a) * f >> 12));
}

// Values that cannot be mixed step from a to b when f reaches 4096.
template <typename T>
T ZuUIInterpolate(const T& a, const T& b, int32_t f) {
    return f < 4096 ? a : b;
}
template <>
inline int32_t ZuUIInterpolate(const int32_t& a, const int32_t& b, int32_t f) { return ZuUIMix(a, b, f); }
template <>
inline int16_t ZuUIInterpolate(const int16_t& a, const int16_t& b, int32_t f) { return int16_t(ZuUIMix(a, b, f)); }
template <>
inline ZuPropFixed ZuUIInterpolate(const ZuPropFixed& a, const ZuPropFixed& b, int32_t f) { return {ZuUIMix(a.v, b.v, f)}; }
template <>
inline ZuPropSFixed ZuUIInterpolate(const ZuPropSFixed& a, const ZuPropSFixed& b, int32_t f) {
    return {int16_t(ZuUIMix(a.v, b.v, f))};
}
template <>
inline ZuPropAngle ZuUIInterpolate(const ZuPropAngle& a, const ZuPropAngle& b, int32_t f) { return {ZuUIMix(a.v, b.v, f)}; }
template <>
inline CZuVec2 ZuUIInterpolate(const CZuVec2& a, const CZuVec2& b, int32_t f) {
    return {ZuUIMix(a.x, b.x, f), ZuUIMix(a.y, b.y, f)};
}
template <>
inline CZuSVec2 ZuUIInterpolate(const CZuSVec2& a, const CZuSVec2& b, int32_t f) {
    return {int16_t(ZuUIMix(a.x, b.x, f)), int16_t(ZuUIMix(a.y, b.y, f))};
}
template <>
CZuColour ZuUIInterpolate(const CZuColour& a, const CZuColour& b, int32_t f);

}  // namespace zu
