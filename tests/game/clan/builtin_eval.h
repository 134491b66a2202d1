// Runs built-in words through the interpreter, for the tables of the built-in families.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "game/clan/record/clan.h"
#include "game/scene/interp/scene_interpreter.h"

namespace clan_test {

using namespace wymr;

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

// The words must make one expression that uses them all; an end word follows them, since a
// contest rating without a person looks at the word after it.
inline CScriptValue EvalWords(std::vector<uint16_t> code) {
    const size_t size = code.size();
    code.push_back(0x400);
    CSceneInterpreter interp;
    interp.SetCode(code.data(), code.size());
    EXPECT_EQ(interp.EvalExpression(0), size);
    return ScriptAccumulator;
}

// The indices of a value's members (or the one reference), in member order.
inline std::vector<int> MemberIndices(CScriptValue v) {
    std::vector<int> ids;
    const int n = v.CountMembers();
    for (int k = 1; k <= n; ++k) ids.push_back(v.Member(k) & 0xFFFF);
    return ids;
}

// Table rows change the clan before their case.
using ClanSetter = void (*)(CClan&);
inline void Unchanged(CClan&) {}

}  // namespace clan_test

namespace builtin_test {

inline uint16_t Lit(int v) { return clan_test::L(v); }
inline uint16_t Var(int n) { return clan_test::V(n); }

// The accumulator the built-in leaves; every operand word must be read.
inline CScriptValue Eval(std::vector<uint16_t> code) {
    CSceneInterpreter interp;
    interp.SetCode(code.data(), code.size());
    EXPECT_EQ(interp.EvalExpression(0), code.size()) << "operands left unread";
    return ScriptAccumulator;
}

}  // namespace builtin_test
