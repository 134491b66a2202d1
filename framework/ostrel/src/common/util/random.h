// The classic 48-bit linear congruential generator (multiplier 0x5DEECE66D, addend 11).
#pragma once

#include <cstdint>

#include "framework/ostrel/src/common/lang/object.h"

namespace qmt::util {

class DRandom final : public lang::DObject {
public:
    static constexpr uint64_t kMultiplier = 0x5DEECE66DULL;
    static constexpr uint64_t kMask = (1ULL << 48) - 1;

    explicit DRandom(int64_t seed) { setSeed(seed); }
    QMT_CLASS_NAME(DRandom)

    void setSeed(int64_t seed) { state_ = (static_cast<uint64_t>(seed) ^ kMultiplier) & kMask; }
    // One step; bits 16 to 47 of the new state as a signed 32-bit number.
    int32_t nextInt() {
        state_ = (state_ * kMultiplier + 11) & kMask;
        return static_cast<int32_t>(static_cast<uint32_t>(state_ >> 16));
    }
    uint64_t state() const { return state_; }

private:
    uint64_t state_ = 0;
};
using DRandomPtr = lang::DPtr<DRandom>;

}  // namespace qmt::util
