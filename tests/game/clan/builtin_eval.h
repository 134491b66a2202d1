// Running one built-in word with its operands through the interpreter, for the tables of
// built-in cases.
#pragma once

#include <cstdint>
#include <vector>

#include "game/scene/interp/scene_interpreter.h"

namespace clan_test {

// A literal word (-2048..2047) and a variable load word.
constexpr uint16_t L(int n) { return static_cast<uint16_t>(0x1000 | (n & 0xFFF)); }
constexpr uint16_t V(int k) { return static_cast<uint16_t>(0x4000 | k); }

// Runs the words as one expression; gives the accumulator.
inline CScriptValue Eval(std::vector<uint16_t> code) {
    CSceneInterpreter interp;
    interp.SetCode(code.data(), code.size());
    interp.EvalExpression(0);
    return ScriptAccumulator;
}

// The indices of a value's members, in member order.
inline std::vector<int> MemberIndices(CScriptValue v) {
    std::vector<int> ids;
    const int n = v.CountMembers();
    for (int k = 1; k <= n; ++k) ids.push_back(v.Member(k) & 0xFFFF);
    return ids;
}

}  // namespace clan_test
