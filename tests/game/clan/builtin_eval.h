// Runs one built-in word with its operand words on a bare interpreter, for the tables of
// the built-in families.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "game/scene/interp/scene_interpreter.h"

namespace builtin_test {

// A literal word (-2048..2047) and a variable load word.
inline uint16_t Lit(int v) { return static_cast<uint16_t>(0x1000 | (v & 0xFFF)); }
inline uint16_t Var(int n) { return static_cast<uint16_t>(0x4000 | n); }

// The accumulator the built-in leaves; every operand word must be read.
inline CScriptValue Eval(std::vector<uint16_t> code) {
    CSceneInterpreter interp;
    interp.SetCode(code.data(), code.size());
    EXPECT_EQ(interp.EvalExpression(0), code.size()) << "operands left unread";
    return ScriptAccumulator;
}

}  // namespace builtin_test
