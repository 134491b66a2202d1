/*
 * Binds three scene opcodes to clan actions. Two take no operand and hand next back unchanged,
 * while the third reads two operands before it acts. Its operands are read even when there is no
 * player clan, so the script still goes on at the right index.
 */
#include "game/clan/flow/mission_sacrifice_builtins.h"

#include "game/clan/record/clan.h"
#include "game/clan/world/explored_routes.h"
#include "game/scene/interp/scene_interpreter.h"

namespace wymr {

namespace {

uint32_t ResumeMission(CSceneInterpreter&, uint16_t, uint32_t next) {
    if (CPlayerClan* p = ThePlayerClan()) p->ResumeMission();
    return next;
}

uint32_t MarkHeldRoute(CSceneInterpreter&, uint16_t, uint32_t next) {
    MarkHeldExploredRoute();
    return next;
}

// (deity bit, forced)
uint32_t SacrificeForDefaultBlessing(CSceneInterpreter& interp, uint16_t, uint32_t next) {
    bool bracketed = false;
    next = interp.EvalFirstArg(next, bracketed);
    // Copied out before the second operand is evaluated, because both results arrive in the same
    // ScriptAccumulator.
    const int32_t bit = ScriptAccumulator.ToInt();
    next = interp.EvalFinalArg(next, bracketed);
    const bool forced = ScriptAccumulator.NotEqualsInt(0);
    if (CPlayerClan* p = ThePlayerClan()) p->SacrificeForDefaultBlessing(static_cast<uint32_t>(bit), forced);
    return next;
}

}  // namespace

void InstallMissionSacrificeBuiltins() {
    SetSceneBuiltin(0x62E, ResumeMission);
    SetSceneBuiltin(0x73A, MarkHeldRoute);
    SetSceneBuiltin(0x733, SacrificeForDefaultBlessing);
}

}  // namespace wymr
