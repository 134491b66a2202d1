/*
 * Answers scene questions about time from the global game date and leaves each answer in the
 * accumulator. Handlers that serve several opcodes look their season up in a small table, and the
 * installer walks the same tables, so a row both registers and defines its opcode. No handler
 * reads operands, so the script index is returned unchanged.
 */
#include "game/clan/flow/calendar_builtins.h"

#include <algorithm>
#include <cstddef>

#include "game/clan/record/clan.h"
#include "game/clan/season/season_rules.h"
#include "game/scene/interp/scene_interpreter.h"
#include "game/scene/interp/script_loaders.h"
#include "game/scene/vars/script_vars.h"

namespace wymr {

namespace {

// 0..4 for the five seasons, 5 for Sacred Time.
int SeasonIndex() { return season::SeasonOfDate(ScriptGameDate) - 1; }
// Eleven date units make a year; the division drops the position within it.
int Year() { return ScriptGameDate / 11; }

struct SeasonRow {
    uint16_t opcode;
    int season;
};
constexpr SeasonRow kIsSeason[] = {{0x679, 0}, {0x677, 1}, {0x676, 2}, {0x675, 3}, {0x67A, 4}, {0x678, 5}};
// Seasons until that season comes again (0 in Sacred Time for season 0's row).
constexpr SeasonRow kSeasonsUntil[] = {{0x67D, 1}, {0x67C, 2}, {0x67B, 3}, {0x67F, 0}};
constexpr uint16_t kUntilLastSeason = 0x680;
constexpr uint16_t kToSacredTime = 0x67E;
constexpr uint16_t kLateInGame = 0x681;
constexpr uint16_t kYearsLeft = 0x683;

template <size_t N>
int SeasonOf(const SeasonRow (&rows)[N], uint16_t opcode) {
    for (const SeasonRow& r : rows)
        if (r.opcode == opcode) return r.season;
    // Matches no season, since SeasonIndex starts at 0.
    return -1;
}

uint32_t IsSeason(CSceneInterpreter&, uint16_t opcode, uint32_t next) {
    ScriptSetBool(SeasonIndex() == SeasonOf(kIsSeason, opcode));
    return next;
}

uint32_t SeasonsUntil(CSceneInterpreter&, uint16_t opcode, uint32_t next) {
    const int s = SeasonIndex();
    int a;
    if (opcode == kUntilLastSeason) {
        // Counts down to season 4: from season 1 it gives 3. In season 4 itself the 0 becomes 5,
        // and in Sacred Time -1 becomes 5.
        a = 4 - s;
        if (a < 0) a += 6;
        if (a == 0) a = 5;
    } else {
        a = SeasonOf(kSeasonsUntil, opcode) - s;
        // The cycle is five, as Sacred Time is not counted: season 1 asked for in season 3 gives
        // -2 + 5 = 3, and the current season gives 5.
        if (a <= 0) a += 5;
    }
    ScriptSetInt(a);
    return next;
}

// The delay marker that queues a scene for the next Sacred Time.
uint32_t ToSacredTime(CSceneInterpreter&, uint16_t, uint32_t next) {
    ScriptAccumulator = CScriptValue(0, 0x7FFF);
    return next;
}

uint32_t LateInGame(CSceneInterpreter&, uint16_t, uint32_t next) {
    const CClan* p = PlayerClan();
    // Either condition is enough: belonging to a tribe, or year 1361 onwards.
    ScriptSetInt((p && p->tribe > 0) || Year() > 1360 ? 1 : 0);
    return next;
}

uint32_t YearsLeft(CSceneInterpreter&, uint16_t, uint32_t next) {
    const int b = 1380 - Year();
    // The floor is 7, 17 or 27, with the short flag tested first. In year 1370 the 10 years left
    // are reported as 10, 17 or 27 accordingly.
    const int least = ScriptVars[kVarShortYearsLeft].IsTrue() ? 7 : ScriptVarGetInt(kVarYearsLeft17) > 0 ? 17 : 27;
    ScriptSetInt(std::max(b, least));
    return next;
}

}  // namespace

void InstallCalendarBuiltins() {
    for (const SeasonRow& r : kIsSeason) SetSceneBuiltin(r.opcode, IsSeason);
    for (const SeasonRow& r : kSeasonsUntil) SetSceneBuiltin(r.opcode, SeasonsUntil);
    SetSceneBuiltin(kUntilLastSeason, SeasonsUntil);
    SetSceneBuiltin(kToSacredTime, ToSacredTime);
    SetSceneBuiltin(kLateInGame, LateInGame);
    SetSceneBuiltin(kYearsLeft, YearsLeft);
}

}  // namespace wymr
