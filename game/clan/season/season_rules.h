// Small rules that the season update, the yields and the economy share.
#pragma once

#include <cstdint>

#include "game/clan/record/clan.h"
#include "game/scene/dice/dice.h"
#include "game/scene/file/scene_file.h"
#include "game/scene/interp/scene_interpreter.h"
#include "game/scene/interp/script_loaders.h"
#include "game/scene/pending/pending_queue.h"
#include "game/scene/omen/year_omen.h"
#include "game/scene/vars/script_vars.h"

namespace wymr {

namespace season {

// A change of the herd whose result would leave 0..32000 is dropped.
inline void ChangeCows(CClan& c, int delta) {
    const int v = c.cows + delta;
    if (v >= 0 && v <= 32000) c.cows = static_cast<int16_t>(v);
}
inline int16_t Trunc(double x) { return Sat16(static_cast<int>(x)); }
// The player's year omen (the advisors call it the situation); other clans have none.
inline bool Situation(const CClan& c, int code) { return c.IsPlayer() && YearOmen == code; }
inline int Var(int16_t n) { return ScriptVarGetInt(n); }
inline bool VarSet(int16_t n) { return ScriptVars[n].IsTrue(); }
inline bool Owns(const CClan& c, int treasure) { return c.treasures.TreasureOwned(treasure); }
// Head count: adults and children.
inline int HeadCount(CClan& c) { return c.TotalPopulation() + c.ChildCount(); }
inline int SeasonOfDate(int date) { return date % 11 / 2 + 1; }
// Play counts are kept at index scene - 1.
inline bool NeverPlayed(int32_t scene) {
    const int16_t* plays = ScenePlayCounts();
    return !plays || scene < 1 || scene > SceneCount() || plays[scene - 1] == 0;
}

}  // namespace season

}  // namespace wymr
