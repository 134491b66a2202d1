// Dedicated conversion loops for the frequent type pairs. Each computes every pixel with the
// same inline codec as the general conversion, specialised at compile time for its pair, so
// the result is the general one byte for byte; a call whose sizes do not fit falls back.
#include <cstring>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

#include "launcher/graphics/pixels/pixel_codec.h"
#include "launcher/graphics/pixels/pixel_types.h"

namespace k7q {
namespace {

// Rows of the two pairs the surface flip takes every frame, eight pixels a step in SSE2 (every
// x86-64 has it); they return how many leading pixels they wrote, the codec does the rest. The
// shifts are the codec's Unpack and Pack for these layouts folded into one expression.
template <uint32_t S, uint32_t D>
struct WideRow {
    static uint32_t Run(const uint8_t*, uint8_t*, uint32_t) { return 0; }
};

#if defined(__SSE2__)
template <>
struct WideRow<kPixelRgb565x2, kPixelRgb888x4> {
    static uint32_t Run(const uint8_t* s, uint8_t* d, uint32_t n) {
        const __m128i zero = _mm_setzero_si128(), alpha = _mm_set1_epi32(int32_t(0xFF000000u));
        const __m128i red = _mm_set1_epi32(0xF800), green = _mm_set1_epi32(0x07E0), blue = _mm_set1_epi32(0x001F);
        auto widen = [&](__m128i p) {
            __m128i r = _mm_slli_epi32(_mm_and_si128(p, red), 8);
            __m128i g = _mm_slli_epi32(_mm_and_si128(p, green), 5);
            __m128i b = _mm_slli_epi32(_mm_and_si128(p, blue), 3);
            return _mm_or_si128(_mm_or_si128(alpha, r), _mm_or_si128(g, b));
        };
        uint32_t x = 0;
        for (; x + 8 <= n; x += 8) {
            __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 2 * x));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 4 * x), widen(_mm_unpacklo_epi16(p, zero)));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 4 * x + 16), widen(_mm_unpackhi_epi16(p, zero)));
        }
        return x;
    }
};

// 8888 to 565 sixteen pixels a step where the CPU has AVX2, with the SSE2 form's arithmetic
// (below).
__attribute__((target("avx2"))) inline __m256i NarrowAvx2(__m256i p) {
    const __m256i redBlue = _mm256_set1_epi32(0x00F800F8), green = _mm256_set1_epi32(0xFC00);
    const __m256i scale = _mm256_set1_epi32(0x20000004);
    __m256i v = _mm256_or_si256(_mm256_madd_epi16(_mm256_and_si256(p, redBlue), scale), _mm256_and_si256(p, green));
    return _mm256_srai_epi32(_mm256_slli_epi32(v, 11), 16);
}

__attribute__((target("avx2"))) uint32_t NarrowRowAvx2(const uint8_t* s, uint8_t* d, uint32_t n) {
    uint32_t x = 0;
    for (; x + 16 <= n; x += 16) {
        __m256i lo = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + 4 * x));
        __m256i hi = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + 4 * x + 32));
        // The pack works within each 128-bit half: put the quarters back in pixel order.
        __m256i packed = _mm256_permute4x64_epi64(_mm256_packs_epi32(NarrowAvx2(lo), NarrowAvx2(hi)), 0xD8);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + 2 * x), packed);
    }
    return x;
}

const bool g_avx2 = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
}();

template <>
struct WideRow<kPixelRgb888x4, kPixelRgb565x2> {
    static uint32_t Run(const uint8_t* s, uint8_t* d, uint32_t n) {
        // Red and blue (the top five bits of each 16-bit half) meet in one multiply-add as the
        // 565 value shifted left by 5, where green already is.
        const __m128i redBlue = _mm_set1_epi32(0x00F800F8), green = _mm_set1_epi32(0xFC00);
        const __m128i scale = _mm_set1_epi32(0x20000004);  // 8192 for the high half, 4 for the low
        auto narrow = [&](__m128i p) {
            __m128i v = _mm_or_si128(_mm_madd_epi16(_mm_and_si128(p, redBlue), scale), _mm_and_si128(p, green));
            // The value into the top half, then down with its sign so the signed pack keeps it.
            return _mm_srai_epi32(_mm_slli_epi32(v, 11), 16);
        };
        auto eight = [&](const uint8_t* from, uint8_t* to) {
            __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
            __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 16));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(to), _mm_packs_epi32(narrow(lo), narrow(hi)));
        };
        uint32_t x = g_avx2 ? NarrowRowAvx2(s, d, n) : 0;
        for (; x + 16 <= n; x += 16) {
            eight(s + 4 * x, d + 2 * x);
            eight(s + 4 * x + 32, d + 2 * x + 16);
        }
        if (x + 8 <= n) {
            eight(s + 4 * x, d + 2 * x);
            x += 8;
        }
        return x;
    }
};
#endif

template <uint32_t S, uint32_t D>
struct Pair {
    static constexpr uint32_t kSrcBytes = pixels::Bytes(S);
    static constexpr uint32_t kDstBytes = pixels::Bytes(D);

    static inline uint32_t At(const uint8_t* row, uint32_t x) {
        return pixels::Convert(S, D, pixels::Read(row + x * kSrcBytes, kSrcBytes));
    }
    static inline void Put(uint8_t* row, uint32_t x, uint32_t v) { pixels::Write(row + x * kDstBytes, kDstBytes, v); }

    static void SameSize(const SurfaceDescriptor& src, const SurfaceDescriptor& dst) {
        const auto* s = static_cast<const uint8_t*>(src.pixels);
        auto* d = static_cast<uint8_t*>(dst.pixels);
        for (uint32_t y = 0; y < dst.height; ++y, s += src.pitch, d += dst.pitch) Row(s, d, dst.width);
    }

    // Source and destination rows never overlap here (same-type pairs take the plain copy).
    static void Row(const uint8_t* __restrict s, uint8_t* __restrict d, uint32_t n) {
        for (uint32_t x = WideRow<S, D>::Run(s, d, n); x < n; ++x) Put(d, x, At(s, x));
    }

    // Every source pixel becomes a 2 x 2 block: convert one row, copy it below.
    static void Double(const SurfaceDescriptor& src, const SurfaceDescriptor& dst) {
        const auto* s = static_cast<const uint8_t*>(src.pixels);
        auto* d = static_cast<uint8_t*>(dst.pixels);
        const size_t rowBytes = static_cast<size_t>(dst.width) * kDstBytes;
        for (uint32_t y = 0; y < src.height; ++y, s += src.pitch, d += 2 * static_cast<int64_t>(dst.pitch)) {
            for (uint32_t x = 0; x < src.width; ++x) {
                uint32_t v = At(s, x);
                Put(d, 2 * x, v);
                Put(d, 2 * x + 1, v);
            }
            std::memcpy(d + dst.pitch, d, rowBytes);
        }
    }

    // Any other size, with the general conversion's rounded-up 16.16 steps. Rows that repeat
    // a source row are copied from the row above.
    static void Scaled(const SurfaceDescriptor& src, const SurfaceDescriptor& dst) {
        const uint32_t stepX = pixels::Step(src.width, dst.width);
        const uint32_t stepY = pixels::Step(src.height, dst.height);
        const auto* s = static_cast<const uint8_t*>(src.pixels);
        auto* d = static_cast<uint8_t*>(dst.pixels);
        const size_t rowBytes = static_cast<size_t>(dst.width) * kDstBytes;
        uint32_t accY = 0;
        bool sameRow = false;
        for (uint32_t y = 0; y < dst.height; ++y, d += dst.pitch) {
            if (sameRow) {
                std::memcpy(d, d - dst.pitch, rowBytes);
            } else {
                uint32_t acc = 0, sx = 0;
                for (uint32_t x = 0; x < dst.width; ++x) {
                    Put(d, x, At(s, sx));
                    acc += stepX;
                    sx += acc >> 16;
                    acc &= 0xFFFF;
                }
            }
            accY += stepY;
            uint32_t rows = accY >> 16;
            accY &= 0xFFFF;
            s += static_cast<int64_t>(rows) * src.pitch;
            sameRow = rows == 0;
        }
    }

    // Quarter turns without scaling: destination extent equals the turned source extent.
    static void Turned(const SurfaceDescriptor& src, const SurfaceDescriptor& dst, int32_t rotation) {
        const int64_t px = kSrcBytes, row = src.pitch;
        const int64_t w = src.width, h = src.height;
        int64_t start, along, across;
        switch (rotation) {
            case 1: start = (h - 1) * row; along = -row; across = px; break;
            case 2: start = (h - 1) * row + (w - 1) * px; along = -px; across = -row; break;
            default: start = (w - 1) * px; along = row; across = -px; break;
        }
        const auto* s = static_cast<const uint8_t*>(src.pixels);
        auto* d = static_cast<uint8_t*>(dst.pixels);
        for (uint32_t y = 0; y < dst.height; ++y, d += dst.pitch, start += across) {
            const uint8_t* at = s + start;
            for (uint32_t x = 0; x < dst.width; ++x, at += along)
                Put(d, x, pixels::Convert(S, D, pixels::Read(at, kSrcBytes)));
        }
    }

    static bool Unrotated(const SurfaceDescriptor& src, const SurfaceDescriptor& dst, int32_t rotation) {
        if (rotation != 0 || dst.width == 0 || dst.height == 0) return false;
        if (dst.width == src.width && dst.height == src.height) {
            if (S == D) return false;  // the plain copy
            SameSize(src, dst);
        } else if (dst.width == 2 * src.width && dst.height == 2 * src.height) {
            Double(src, dst);
        } else {
            Scaled(src, dst);
        }
        return true;
    }

    static bool Rotated(const SurfaceDescriptor& src, const SurfaceDescriptor& dst, int32_t rotation) {
        const bool across = rotation == 1 || rotation == 3;
        const uint32_t w = across ? src.height : src.width, h = across ? src.width : src.height;
        if (dst.width != w || dst.height != h || w == 0 || h == 0) return false;
        Turned(src, dst, rotation);
        return true;
    }
};

using LoopFn = bool (*)(const SurfaceDescriptor&, const SurfaceDescriptor&, int32_t);

struct LoopRow {
    uint32_t src;
    uint32_t dst;
    uint32_t rotations;  // bit per rotation
    LoopFn loop;
};

template <uint32_t S, uint32_t D>
constexpr LoopRow Unrotated() { return {S, D, 1u, Pair<S, D>::Unrotated}; }
template <uint32_t S, uint32_t D>
constexpr LoopRow Rotated(uint32_t rotations) { return {S, D, rotations, Pair<S, D>::Rotated}; }

constexpr LoopRow kLoops[] = {
    Unrotated<kPixelRgb565x2, kPixelRgb565x2>(),
    Unrotated<kPixelRgb888x4, kPixelRgb888x4>(),
    Unrotated<kPixelRgb565x2, kPixelRgb666x4>(),
    Unrotated<kPixelRgb565x2, kPixelRgb888x4>(),
    Unrotated<kPixelBgr888x4, kPixelRgb565x2>(),
    Unrotated<kPixelBgr888x4, kPixelRgb888x4>(),
    Unrotated<kPixelRgb444x2, kPixelRgb565x2>(),
    Unrotated<kPixelRgb888x4, kPixelRgb565x2>(),
    Rotated<kPixelRgb565x2, kPixelRgb888x4>(0b1110),
    Rotated<kPixelRgb565x2, kPixelRgb565x2>(0b0010),
};

}  // namespace

bool SurfaceConvertDedicated(const SurfaceDescriptor& src, const SurfaceDescriptor& dst, int32_t rotation) {
    if (rotation < 0 || rotation > 3 || src.width == 0 || src.height == 0) return false;
    for (const LoopRow& row : kLoops)
        if (row.src == src.type && row.dst == dst.type && (row.rotations >> rotation & 1))
            return row.loop(src, dst, rotation);
    return false;
}

}  // namespace k7q
