// The machine that runs scene code: 16-bit words on one accumulator and the script
// variables, with up to ten frames that a suspension leaves resumable.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "game/scene/file/scene_file_format.h"
#include "game/scene/value/script_value.h"
#include "game/scene/vars/script_vars.h"

namespace wymr {

constexpr int kSceneMaxFrames = 10;
constexpr uint16_t kSceneFrameFinished = 0xDEAD;
// Words that execute words (brackets, negation, operators) nest on the machine's stack; a
// crafted scene deeper than this ends its run instead of the process.
constexpr int kSceneMaxNesting = 256;
// Scene code may come from a download: a run (a start or a resume) that executes more words
// than this ends with an error instead of hanging the game. Far above what any scene needs.
constexpr uint32_t kSceneDefaultStepBudget = 2000000;
// 0 restores the default.
void SetSceneStepBudget(uint32_t steps);
uint32_t SceneStepBudget();
// The interpreter's shortcuts for operators between plain numbers, on by default; tests turn
// them off to compare them with the general path.
void SetSceneNumberShortcuts(bool on);

extern CScriptValue ScriptAccumulator;
extern uint16_t ScriptLastOperandWord;
extern int16_t ScriptRollModifier;
extern int32_t ScriptDiceMode;
// The signed 16-bit game date; the calendar keeps it.
extern int16_t ScriptGameDate;

// Ends the current scene step; the screen resumes the scene later.
[[noreturn]] void ScriptSuspend(uint16_t resumeIndex);

// Operand words: a variable (bit 15 clear) or an attribute of the object a variable holds.
void ScriptLoadOperand(uint16_t word);
void ScriptStoreAccumulator(uint16_t word);
// ScriptLoadOperand of variable n (below kScriptVarCount): its value, with a set counted
// and a person's sex taken as the subject's.
inline void ScriptLoadVariable(int n) {
    CScriptValue& acc = ScriptAccumulator;
    acc = ScriptVars[n];
    if (acc.IsNumber()) return;
    acc.CountMembers();
    if (acc.IsReference() && acc.KindTag() == kScriptPersonTag) ScriptSubjectSex = acc.Fraction();
}

class CScene;
class CSceneInterpreter;

// Built-ins that live with the rules they serve (clan sets, choices, contests, ...) register
// here. Each reads its operands from next on and returns the index after them.
using SceneBuiltin = uint32_t (*)(CSceneInterpreter& interp, uint16_t opcode, uint32_t next);
// Opcodes 0x000-0xFFF; nullptr removes the entry.
void SetSceneBuiltin(uint16_t opcode, SceneBuiltin builtin);
// True when a built-in opcode (0x600 on) has its effect: registered, or one the interpreter
// computes itself.
bool HasSceneBuiltin(uint16_t opcode);

class CSceneInterpreter {
public:
    CSceneInterpreter();
    // The built-ins that RunValueBuiltin computes without a registered rule.
    static bool IsValueBuiltin(uint16_t word);
    // The code is not owned; words at or beyond size read 0xFFFF.
    void SetCode(const uint16_t* code, size_t size) { code_ = code, size_ = size; }
    // The scene that the statements fill (null: they read their operands and do nothing).
    void SetScene(CScene* scene) { scene_ = scene; }
    CScene* Scene() const { return scene_; }
    void ResetForScene();
    // Forgets an operator interrupted by a choice, so that the answer stands alone.
    void ClearPendingOperator() { pendingLeft_ = pendingOp_ = 0; }
    // Forgets suspended frames and any interrupted operator.
    void DropFrames();
    // Runs a frame from start; returns the depth after it. A suspension passes on
    // continuation as a u16. A frame stack deeper than ten, or words nested deeper than
    // kSceneMaxNesting, end the whole run: depth 0, Failed() true.
    int Run(uint16_t start, uint16_t continuation);
    void Resume();
    uint32_t Dispatch(uint16_t word, uint32_t next);
    uint32_t EvalExpression(uint32_t i);
    uint32_t EvalFirstArg(uint32_t i, bool& bracketed);
    uint32_t EvalFinalArg(uint32_t i, bool bracketed);
    uint16_t ReadWord(uint32_t& i) const { return i < size_ ? code_[i++] : (++i, 0xFFFF); }
    bool InCode(uint32_t i) const { return i < size_; }
    // A string operand: a variable's display text, or a string stored in the code, expanded.
    void ReadString(std::string& out, uint32_t& i);
    // ReadString, at most size - 1 characters of it, terminated.
    void ReadStringInto(char* buffer, size_t size, uint32_t& i);
    uint32_t ScriptBinaryOp(uint16_t op, uint32_t next);

    int Depth() const { return depth_; }
    uint16_t Slot(int n) const { return slots_[n]; }
    bool Failed() const { return failed_; }
    const std::string& Error() const { return error_; }
    // Ends the whole run: depth 0, Failed() true, Error() the reason with the scene's number.
    [[noreturn]] void Fail(const char* why);

private:
    struct Overflow {};
    struct CountedWord;
    struct WaitingOperator;
    bool NumbersApply() const;
    // An operator dispatched as a code word; with fold, from Run's loop.
    uint32_t DispatchOperator(uint16_t op, uint32_t next, bool fold);
    uint16_t Peek(uint32_t i) const { return i < size_ ? code_[i] : 0xFFFF; }
    uint32_t EvalBracket(uint32_t next);
    uint32_t ForEachMember(uint32_t next);
    uint32_t RunBuiltin(uint16_t word, uint32_t next);
    uint32_t RunValueBuiltin(uint16_t word, uint32_t next);
    uint32_t RunStatement(uint16_t word, uint32_t next);
    uint32_t RandomPick(uint16_t word, uint32_t next);
    // Operators of higher precedence than op from next on, each on the value before it.
    uint32_t HigherOperators(uint16_t op, uint32_t next);
    // Starts on a cache line: where the linker happened to place it has moved the time of
    // a loop of arithmetic by a tenth.
    template <bool fold>
    [[gnu::aligned(64)]] uint32_t NumberChain(uint16_t op, uint32_t next);
    uint32_t Branch(uint32_t next, bool taken);
    uint32_t FinishWaiting(const WaitingOperator* waiting, int depth, uint32_t next);
    uint32_t GeneralBinaryOp(uint16_t op, uint32_t next);
    // op between left and the accumulator, the result in the accumulator.
    void Operate(uint16_t op, uint16_t leftWord, CScriptValue& left);

    uint16_t slots_[kSceneMaxFrames] = {};
    int16_t depth_ = 0;
    uint16_t pendingLeft_ = 0;
    uint16_t pendingOp_ = 0;
    const uint16_t* code_ = nullptr;
    size_t size_ = 0;
    CScene* scene_ = nullptr;
    int nesting_ = 0;
    uint32_t steps_ = 0;
    bool failed_ = false;
    std::string error_;
};

}  // namespace wymr
