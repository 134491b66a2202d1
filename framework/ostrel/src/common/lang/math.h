// Small static number functions of the framework.
#pragma once

#include <cmath>
#include <cstdint>

namespace qmt::lang {

class DMath {
public:
    // Two's complement: the most negative value stays as it is.
    static int32_t abs(int32_t a) { return a >= 0 ? a : static_cast<int32_t>(0u - static_cast<uint32_t>(a)); }
    static int64_t abs(int64_t a) { return a >= 0 ? a : static_cast<int64_t>(0ull - static_cast<uint64_t>(a)); }
    static int32_t max(int32_t a, int32_t b) { return b < a ? a : b; }
    static int64_t max(int64_t a, int64_t b) { return b >= a ? b : a; }
    static int32_t min(int32_t a, int32_t b) { return a < b ? a : b; }
    static int64_t min(int64_t a, int64_t b) { return b <= a ? b : a; }
    static float sin(float x) { return static_cast<float>(std::sin(static_cast<double>(x))); }
    static float cos(float x) { return static_cast<float>(std::cos(static_cast<double>(x))); }
    // The float nearest pi/180, taken as a double.
    static float toRadians(float degrees) { return static_cast<float>(degrees * 0.017453292384743690); }
};

}  // namespace qmt::lang
