// Where each channel of a direct format sits in a texel value, worked out once per format,
// so that loops over whole images unpack and pack with a shift and a mask per channel
// instead of walking the format row for every texel.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "engine/core/image/image.h"

namespace zu {

class ZuChannelLayout {
public:
    explicit ZuChannelLayout(const ZuFormatRow& row) {
        const uint32_t bits[4] = {row.red, row.green, row.blue, row.alpha};
        const bool reversed = row.flags & kFormatReversed;
        // Reversed formats hold red in the low bits, the others alpha.
        uint32_t at = 0;
        for (int i = 0; i < 4; ++i) {
            int k = reversed ? i : 3 - i;
            shift_[k] = at;
            mask_[k] = bits[k] >= 32 ? 0xffffffffu : (1u << bits[k]) - 1;
            at += bits[k];
            // A channel past the top holds nothing.
            if (shift_[k] >= 32) shift_[k] = 0, mask_[k] = 0;
        }
        if (row.flags & kFormatRotated) unpackRotate_ = reversed ? 24 : 8;
        alphaFill_ = row.alpha == 0 ? 255 : 0;
    }

    void Unpack(uint32_t v, uint32_t out[4]) const {
        v = Rotate(v, unpackRotate_);
        out[0] = (v >> shift_[0]) & mask_[0];
        out[1] = (v >> shift_[1]) & mask_[1];
        out[2] = (v >> shift_[2]) & mask_[2];
        out[3] = ((v >> shift_[3]) & mask_[3]) | alphaFill_;
    }
    // The value whose channels are the means of four values' channels, rounded down: each
    // channel is summed in place and shifted back.
    uint32_t Mean4(uint32_t a, uint32_t b, uint32_t c, uint32_t d) const {
        a = Rotate(a, unpackRotate_), b = Rotate(b, unpackRotate_), c = Rotate(c, unpackRotate_),
        d = Rotate(d, unpackRotate_);
        auto mean = [&](int k) {
            auto channel = [&](uint32_t x) { return uint64_t((x >> shift_[k]) & mask_[k]); };
            return uint32_t(((channel(a) + channel(b) + channel(c) + channel(d)) >> 2) & mask_[k]) << shift_[k];
        };
        const uint32_t v = mean(0) | mean(1) | mean(2) | mean(3);
        return unpackRotate_ ? Rotate(v, 32 - unpackRotate_) : v;
    }
    uint32_t Alpha(uint32_t v) const { return ((Rotate(v, unpackRotate_) >> shift_[3]) & mask_[3]) | alphaFill_; }
    uint32_t Pack(const uint32_t c[4]) const {
        uint32_t v = (c[0] & mask_[0]) << shift_[0] | (c[1] & mask_[1]) << shift_[1] |
                     (c[2] & mask_[2]) << shift_[2] | (c[3] & mask_[3]) << shift_[3];
        return unpackRotate_ ? Rotate(v, 32 - unpackRotate_) : v;
    }

private:
    static uint32_t Rotate(uint32_t v, uint32_t s) { return s ? (v << s) | (v >> (32 - s)) : v; }

    uint32_t shift_[4], mask_[4];
    uint32_t unpackRotate_ = 0, alphaFill_ = 0;
};

// Unpacked channels of format s as those of format d (what ZuImageConvertValueBits does
// between unpacking and packing).
void ZuImageConvertChannels(uint32_t c[4], const ZuFormatRow& s, const ZuFormatRow& d);

// A texel value of n bytes, as ZuImageReadValue reads it, in one load.
template <uint32_t n>
uint32_t ZuLoadTexel(const uint8_t* p) {
    static_assert(std::endian::native == std::endian::little, "texel values are little-endian");
    if constexpr (n == 1) {
        return p[0];
    } else if constexpr (n == 2) {
        uint16_t v;
        std::memcpy(&v, p, 2);
        return v;
    } else if constexpr (n == 3) {
        uint16_t v;
        std::memcpy(&v, p, 2);
        return v | uint32_t(p[2]) << 16;
    } else {
        uint32_t v;
        std::memcpy(&v, p, 4);
        return v;
    }
}

template <uint32_t n>
void ZuStoreTexel(uint8_t* p, uint32_t v) {
    if constexpr (n == 3) {
        const uint16_t low = uint16_t(v);
        std::memcpy(p, &low, 2);
        p[2] = uint8_t(v >> 16);
    } else {
        const auto value = static_cast<std::conditional_t<n == 1, uint8_t, std::conditional_t<n == 2, uint16_t, uint32_t>>>(v);
        std::memcpy(p, &value, n);
    }
}

// Calls f with the texel byte count of a direct format as a compile-time constant, so that
// the loops inside read each value with one load.
template <typename F>
decltype(auto) ZuWithColourBytes(uint32_t bytes, F&& f) {
    switch (bytes) {
    case 1: return f(std::integral_constant<uint32_t, 1>{});
    case 2: return f(std::integral_constant<uint32_t, 2>{});
    case 3: return f(std::integral_constant<uint32_t, 3>{});
    default: return f(std::integral_constant<uint32_t, 4>{});
    }
}

// Whether some texel value of a direct image passes the test, row by row within the pitch.
template <typename Test>
bool ZuAnyTexelValue(const CZuImage& im, Test test) {
    return ZuWithColourBytes(im.GetColourBytes(), [&](auto bytes) {
        constexpr uint32_t n = decltype(bytes)::value;
        for (uint32_t y = 0; y < im.height; ++y) {
            const uint8_t* p = static_cast<const uint8_t*>(im.texels) + size_t(y) * im.pitch;
            bool hit = false;
            // No early exit inside a row: the loop stays free of branches.
            for (uint32_t x = 0; x < im.width; ++x) hit |= test(ZuLoadTexel<n>(p + size_t(x) * n));
            if (hit) return true;
        }
        return false;
    });
}

}  // namespace zu
