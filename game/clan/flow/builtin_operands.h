// Reading a built-in's operands into values: one expression, or an argument list of two or
// more. Shared by the person, harm and map built-ins and the player rules.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/scene/interp/scene_interpreter.h"

namespace wymr {

// Fills out[0..N-1] in order; the accumulator then holds the last operand. Returns the index
// after the operands.
template <size_t N>
uint32_t ReadOperands(CSceneInterpreter& interp, uint32_t next, CScriptValue (&out)[N]) {
    static_assert(N >= 1);
    if constexpr (N == 1) {
        next = interp.EvalExpression(next);
        out[0] = ScriptAccumulator;
    } else {
        bool bracketed = false;
        next = interp.EvalFirstArg(next, bracketed);
        out[0] = ScriptAccumulator;
        for (size_t k = 1; k + 1 < N; ++k) {
            next = interp.EvalExpression(next);
            out[k] = ScriptAccumulator;
        }
        next = interp.EvalFinalArg(next, bracketed);
        out[N - 1] = ScriptAccumulator;
    }
    return next;
}

}  // namespace wymr
