// The developer's hold on battles: two test values the battle rules may read, the last seven
// outcomes (1 win, -1 loss, newest first), and the scene switches of the scene picker.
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

struct ScenePickerSwitches {
    uint8_t noRandomScenes = 0;
    uint8_t landGrab = 0;
    int8_t diceBias = 0;  // 1 high, -1 low, 0 normal
};

ScenePickerSwitches& scenePickerSwitches();

}  // namespace wymr
