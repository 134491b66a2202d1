// The developer's hold on battles: two test values the battle rules may read and the last
// seven outcomes (1 win, -1 loss, newest first).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace wymr {

struct BattleDebugValues {
    int16_t firstTestValue = 0;
    int16_t secondTestValue = 0;
    std::array<int8_t, 7> outcomes{};

    // The newest outcome first; the oldest drops out.
    void pushOutcome(int8_t outcome) {
        for (size_t i = outcomes.size() - 1; i > 0; --i) outcomes[i] = outcomes[i - 1];
        outcomes[0] = outcome;
    }
};

BattleDebugValues& battleDebugValues();

}  // namespace wymr
