/*
 * Lets scene code change the player clan's battle and raid records. A handler evaluates its
 * operands through the interpreter, which leaves each result in the shared accumulator, and then
 * calls the player clan if there is one. Operands are consumed even without a player clan, so the
 * returned index always lies past them.
 */
#include "game/clan/flow/battle_builtins.h"

#include "game/clan/record/clan.h"
#include "game/scene/interp/scene_interpreter.h"
#include "game/scene/interp/script_loaders.h"

namespace wymr {

namespace {

// (side, n): hits on one side of the current battle.
uint32_t Casualties(CSceneInterpreter& interp, uint16_t, uint32_t next) {
    bool bracketed = false;
    next = interp.EvalFirstArg(next, bracketed);
    // Copied out now, because evaluating the second operand replaces the accumulator.
    const int side = ScriptAccumulator.ToInt();
    next = interp.EvalFinalArg(next, bracketed);
    if (CPlayerClan* p = ThePlayerClan()) p->ScriptCasualties(side, ScriptAccumulator.ToInt());
    return next;
}

uint32_t FinishBattle(CSceneInterpreter&, uint16_t, uint32_t next) {
    CPlayerClan* p = ThePlayerClan();
    // With no player clan the result is false.
    ScriptSetBool(p && p->FinishBattle());
    return next;
}

uint32_t DecideCaptives(CSceneInterpreter& interp, uint16_t, uint32_t next) {
    next = interp.EvalExpression(next);
    if (CPlayerClan* p = ThePlayerClan()) p->DecideCaptives(ScriptAccumulator.ToShort());
    return next;
}

// (a, clan, won, k): a -1 records a raid suffered, anything else a raid made; k 1 a cattle raid.
uint32_t RecordRaid(CSceneInterpreter& interp, uint16_t, uint32_t next) {
    bool bracketed = false;
    next = interp.EvalFirstArg(next, bracketed);
    const int a = ScriptAccumulator.ToInt();
    next = interp.EvalExpression(next);
    const int clan = ScriptAccumulator.ClanIndex();
    next = interp.EvalExpression(next);
    const bool won = ScriptAccumulator.IsTrue();
    next = interp.EvalFinalArg(next, bracketed);
    // Exactly 1 selects -9; 0, 2 or any other value selects -4.
    const int32_t kind = ScriptAccumulator.ToInt() == 1 ? -9 : -4;
    CPlayerClan* p = ThePlayerClan();
    if (!p) return next;
    // The outcome is stored as 1 or -1, not as 1 or 0.
    if (a == -1) p->RecordRaidSuffered(static_cast<int16_t>(clan), kind, won ? 1 : -1);
    else p->RecordRaidMade(static_cast<int16_t>(clan), kind, won ? 1 : -1);
    return next;
}

}  // namespace

void InstallBattleBuiltins() {
    SetSceneBuiltin(0x6DD, Casualties);
    SetSceneBuiltin(0x72A, FinishBattle);
    SetSceneBuiltin(0x72B, DecideCaptives);
    SetSceneBuiltin(0x740, RecordRaid);
}

}  // namespace wymr
