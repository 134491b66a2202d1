#include "game/clan/combat/battle_debug.h"

namespace wymr {

BattleDebugValues& battleDebugValues() {
    static BattleDebugValues values;
    return values;
}

ScenePickerSwitches& scenePickerSwitches() {
    static ScenePickerSwitches switches;
    return switches;
}

}  // namespace wymr
