// Built-ins that read one operand or an (x, y) list and then act on the player clan, kept as
// rows of (opcode, effect) so that a family reads as its table.
#pragma once

#include <span>

#include "game/clan/flow/builtin_operands.h"
#include "game/clan/record/clan.h"
#include "game/scene/interp/scene_interpreter.h"

namespace wymr {

struct OperandPair {
    CScriptValue first;
    CScriptValue second;
};

// Reads both arguments from next on; returns the index after them.
inline uint32_t ReadOperandPair(CSceneInterpreter& interp, uint32_t next, OperandPair& out) {
    CScriptValue v[2];
    next = ReadOperands(interp, next, v);
    out = {v[0], v[1]};
    return next;
}

struct PlayerRule {
    uint16_t opcode;
    void (*apply)(CPlayerClan& p, const CScriptValue& x);
};
struct PlayerPairRule {
    uint16_t opcode;
    void (*apply)(CPlayerClan& p, const OperandPair& args);
};

// The operands are read even without a player clan, so that the code goes on after them.
inline uint32_t RunPlayerRule(std::span<const PlayerRule> rules, CSceneInterpreter& interp, uint16_t opcode,
                              uint32_t next) {
    next = interp.EvalExpression(next);
    const CScriptValue x = ScriptAccumulator;
    CPlayerClan* p = ThePlayerClan();
    for (const PlayerRule& r : rules)
        if (r.opcode == opcode && p) r.apply(*p, x);
    return next;
}

inline uint32_t RunPlayerPairRule(std::span<const PlayerPairRule> rules, CSceneInterpreter& interp, uint16_t opcode,
                                  uint32_t next) {
    OperandPair args;
    next = ReadOperandPair(interp, next, args);
    CPlayerClan* p = ThePlayerClan();
    for (const PlayerPairRule& r : rules)
        if (r.opcode == opcode && p) r.apply(*p, args);
    return next;
}

}  // namespace wymr
