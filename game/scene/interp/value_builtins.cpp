// Built-ins that compute a value from constants, the date or their operands.
#include "game/scene/dice/dice.h"
#include "game/scene/interp/scene_interpreter.h"

namespace wymr {

bool CSceneInterpreter::IsValueBuiltin(uint16_t word) {
    // Keep in step with the cases below.
    return word == 0x600 || word == 0x601 || (word >= 0x608 && word <= 0x60E) || word == 0x682 ||
           word == 0x68D || word == 0x68E || word == 0x745;
}

// Leaves the result in ScriptAccumulator and returns the position after the operands it has read.
// Operands are evaluated through the same accumulator, so a case with two of them must copy the
// first before it evaluates the second.
uint32_t CSceneInterpreter::RunValueBuiltin(uint16_t word, uint32_t next) {
    switch (word) {
    case 0x600:
    case 0x601:
        ScriptAccumulator.Clear();
        ScriptAccumulator.AssignInt(word - 0x600);
        return next;
    case 0x608: {
        const uint16_t w0 = ReadWord(next), w1 = ReadWord(next), w2 = ReadWord(next);
        ScriptAccumulator.Clear();
        // The low word comes first, then the high word, then the fraction: 5, 1, 0 gives 0x10005
        // with no fraction.
        ScriptAccumulator = CScriptValue(static_cast<int32_t>(w0 | static_cast<uint32_t>(w1) << 16), w2);
        return next;
    }
    case 0x609: {
        std::string text;
        ReadString(text, next);
        ScriptAccumulator.Clear();
        ScriptAccumulator.AssignText(text);
        return next;
    }
    case 0x60A:
        next = EvalExpression(next);
        ScriptAccumulator = -ScriptAccumulator;
        return next;
    case 0x60B: {
        const uint16_t w = ReadWord(next);
        next = Dispatch(w, next);
        // A value that carries text does not count as zero, even when its number is 0.
        const bool zero = ScriptAccumulator.EqualsInt(0) && !ScriptAccumulator.HasText();
        ScriptAccumulator.Clear();
        ScriptAccumulator.AssignInt(zero ? 1 : 0);
        return next;
    }
    case 0x60C: {
        next = EvalExpression(next);
        // A plain number counts as having no members.
        const int n = ScriptAccumulator.IsNumber() ? 0 : ScriptAccumulator.CountMembers();
        ScriptAccumulator.Clear();
        ScriptAccumulator.AssignInt(n);
        return next;
    }
    case 0x60D:
    case 0x60E: {
        bool bracketed = false;
        next = EvalFirstArg(next, bracketed);
        const CScriptValue x = ScriptAccumulator;
        next = EvalFinalArg(next, bracketed);
        // 0x60D keeps the smaller value and 0x60E the larger. When the two are equal, the second
        // operand stays in the accumulator.
        const bool keepX = word == 0x60D ? x < ScriptAccumulator : x > ScriptAccumulator;
        if (keepX) ScriptAccumulator = x;
        return next;
    }
    case 0x682:
        ScriptAccumulator.Clear();
        // A year has 11 date units, and the division drops the part of a year: date 25 gives 2.
        ScriptAccumulator.AssignInt(ScriptGameDate / 11);
        return next;
    case 0x68D:
    case 0x68E: return RandomPick(word, next);
    case 0x745:
        next = EvalExpression(next);
        ScriptAccumulator.ClearFraction();
        return next;
    default: return next;
    }
}

uint32_t CSceneInterpreter::RandomPick(uint16_t word, uint32_t next) {
    if (word == 0x68D) {
        next = EvalExpression(next);
        const int count = ScriptAccumulator.CountMembers();
        // A single member needs no roll, and the value then stays as it was evaluated.
        if (count != 1) ScriptAccumulator = CScriptValue(ScriptAccumulator.Member(RollDie(count)), 0);
        return next;
    }
    bool bracketed = false;
    next = EvalFirstArg(next, bracketed);
    CScriptValue rest = ScriptAccumulator;
    next = EvalFinalArg(next, bracketed);
    const int n = ScriptAccumulator.ToShort();
    // Asking for as many members as there are, or more, returns the whole set, so the loop below
    // cannot run out of members.
    if (n >= rest.CountMembers()) {
        ScriptAccumulator = rest;
        return next;
    }
    ScriptAccumulator.Clear();
    for (int k = 0; k < n; ++k) {
        const int32_t member = rest.Member(RollDie(rest.CountMembers()));
        ScriptAccumulator.AddMember(member);
        // Removing the drawn member keeps the picks distinct. Two picks out of five roll a die of
        // 5, then one of 4. The mask strips the kind tag and leaves the index.
        rest.RemoveMember(member & 0xFFFF);
    }
    return next;
}

}  // namespace wymr
