/*
 * Holds the single set of battle debug values, created on first call.
 */
#include "game/clan/combat/battle_debug.h"

namespace wymr {

BattleDebugValues& battleDebugValues() {
    static BattleDebugValues values;
    return values;
}

}  // namespace wymr
