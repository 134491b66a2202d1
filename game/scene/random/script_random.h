// The game rules' one random sequence: 15-bit draws (0..32767) from a seedable linear
// congruential generator, so that dice, shuffles and picks repeat exactly for a seed.
// Tests install a generator of their own with SetScriptRandom.
#pragma once

#include <cstdint>

namespace wymr {

class CRandom15 {
public:
    static constexpr int kMax = 32767;

    virtual ~CRandom15() = default;
    virtual void Seed(uint32_t seed) { state_ = seed; }
    // The next draw, 0..kMax.
    virtual int Next() {
        state_ = state_ * 1103515245u + 12345u;
        return static_cast<int>((state_ >> 16) & 0x7FFF);
    }

private:
    uint32_t state_ = 1;
};

// The generator that the rules draw from (the built-in one unless a test installed another).
CRandom15& ScriptRandom();
// Installs a generator (nullptr restores the built-in one); returns the previous one.
CRandom15* SetScriptRandom(CRandom15* generator);

// rand() and srand() of the rules.
inline int ScriptRand() { return ScriptRandom().Next(); }
inline void ScriptSrand(uint32_t seed) { ScriptRandom().Seed(seed); }

}  // namespace wymr
