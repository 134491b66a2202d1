#include "game/scene/interp/scene_interpreter.h"

#include <utility>

#include "game/scene/words/scene_words.h"
#include "game/scene/dice/dice.h"
#include "game/scene/interp/scene_text.h"
#include "game/scene/scene/current_scene.h"
#include "game/scene/vars/script_vars.h"

namespace wymr {

CScriptValue ScriptAccumulator;
uint16_t ScriptLastOperandWord = 0;
int16_t ScriptRollModifier = 0;
int32_t ScriptDiceMode = 0;
int16_t ScriptGameDate = 0;

void ScriptSuspend(uint16_t resumeIndex) { throw resumeIndex; }

namespace {
SceneBuiltin g_builtins[0x1000] = {};
uint32_t g_stepBudget = kSceneDefaultStepBudget;
bool g_numberShortcuts = true;

// An operand word's effect: the accumulator becomes a literal, a variable's value or an
// attribute, or is cleared.
inline void LoadOperandWord(uint16_t word) {
    ScriptLastOperandWord = word;
    const SceneWordClass kind = SceneWordClassOf(word);
    if (kind == SceneWordClass::Variable && (word & 0xFFF) < kScriptVarCount) {
        // Copied whole over the accumulator: nothing to clear first.
        ScriptLoadVariable(word & 0xFFF);
        return;
    }
    ScriptAccumulator.Clear();
    if (kind == SceneWordClass::Literal) ScriptAccumulator.AssignInt(SceneLiteralValue(word));
    else if (kind == SceneWordClass::Attribute) ScriptLoadOperand(word);
}
}  // namespace

void SetSceneStepBudget(uint32_t steps) { g_stepBudget = steps ? steps : kSceneDefaultStepBudget; }
uint32_t SceneStepBudget() { return g_stepBudget; }
void SetSceneNumberShortcuts(bool on) { g_numberShortcuts = on; }

void SetSceneBuiltin(uint16_t opcode, SceneBuiltin builtin) { g_builtins[opcode & 0xFFF] = builtin; }

bool HasSceneBuiltin(uint16_t opcode) {
    return g_builtins[opcode & 0xFFF] != nullptr || CSceneInterpreter::IsValueBuiltin(opcode);
}

static bool IsOperator(uint16_t w) { return w >= kSceneOperatorFirst && w <= kSceneOperatorLast; }
// An operator word that binds tighter than operator op (precedence is in bits 4-7).
static bool BindsTighter(uint16_t w, uint16_t op) { return IsOperator(w) && (w & 0xF0) > (op & 0xF0); }


CSceneInterpreter::CSceneInterpreter() = default;

// A code word run through Dispatch counts against the step budget and, while it runs, the
// nesting.
struct CSceneInterpreter::CountedWord {
    explicit CountedWord(CSceneInterpreter& in) : interp(in) {
        if (++interp.steps_ > g_stepBudget) interp.Fail("scene code ran past its step budget");
        if (++interp.nesting_ > kSceneMaxNesting) interp.Fail("scene words nested too deeply");
    }
    ~CountedWord() { --interp.nesting_; }
    CSceneInterpreter& interp;
};

// The shortcuts take an operator whose left side is a plain number (and no operator waits
// for the answer to a choice).
inline bool CSceneInterpreter::NumbersApply() const {
    return g_numberShortcuts && !pendingLeft_ && ScriptAccumulator.IsPlainNumber();
}

inline uint32_t CSceneInterpreter::DispatchOperator(uint16_t op, uint32_t next, bool fold) {
    CountedWord counted(*this);
    if (!NumbersApply()) return GeneralBinaryOp(op, next);
    return fold ? NumberChain<true>(op, next) : NumberChain<false>(op, next);
}

void CSceneInterpreter::ResetForScene() {
    for (int n = 0; n < kScriptVarCount; ++n)
        if (ScriptVarIsSceneLocal(n)) ScriptVars[n].Clear();
    depth_ = 0;
    pendingLeft_ = pendingOp_ = 0;
    failed_ = false;
    error_.clear();
}

void CSceneInterpreter::Fail(const char* why) {
    failed_ = true;
    error_ = scene_ ? "scene " + std::to_string(scene_->sceneNumber) + ": " + why : why;
    throw Overflow{};
}

void CSceneInterpreter::DropFrames() {
    depth_ = 0;
    pendingLeft_ = pendingOp_ = 0;
}

int CSceneInterpreter::Run(uint16_t start, uint16_t continuation) {
    if (depth_ >= kSceneMaxFrames) {
        Fail("scene frames nested deeper than ten");
    }
    const bool outermost = depth_ == 0;
    if (outermost) steps_ = 0;
    const int own = depth_;
    slots_[depth_++] = start;
    uint32_t i = start;
    uint16_t word = 0;
    try {
        while (i <= kSceneCodeWords && word != kSceneOpEnd) {
            word = Peek(i++);
            if (word & 0xF000) LoadOperandWord(word);
            else if (IsOperator(word)) i = DispatchOperator(word, i, true);
            else i = Dispatch(word, i);
        }
    } catch (uint16_t resume) {
        slots_[own] = resume;
        throw continuation;
    } catch (Overflow&) {
        if (!outermost) throw;
        depth_ = 0;
        nesting_ = 0;
        return 0;
    }
    while (depth_ > 0 && slots_[depth_ - 1] == kSceneFrameFinished) --depth_;
    if (depth_ > 0) --depth_;
    return depth_;
}

void CSceneInterpreter::Resume() {
    if (depth_ >= kSceneMaxFrames) return;
    steps_ = 0;
    try {
        while (depth_ > 0) {
            while (depth_ > 0 && slots_[depth_ - 1] == kSceneFrameFinished) --depth_;
            if (depth_ == 0) return;
            --depth_;
            uint32_t b = slots_[depth_];
            if (pendingLeft_) b = ScriptBinaryOp(pendingOp_, b);
            Run(static_cast<uint16_t>(b), 0);
        }
    } catch (uint16_t) {
    } catch (Overflow&) {
        depth_ = 0;
        nesting_ = 0;
    }
}

uint32_t CSceneInterpreter::EvalExpression(uint32_t i) {
    const uint16_t w = Peek(i);
    i = Dispatch(w, i + 1);
    if (w == kSceneOpenBracket) return i;
    while (IsOperator(Peek(i)) && Peek(i) != 0x801) i = ScriptBinaryOp(Peek(i), i + 1);
    return i;
}

uint32_t CSceneInterpreter::EvalFirstArg(uint32_t i, bool& bracketed) {
    bracketed = false;
    if (Peek(i) != kSceneOpenBracket) return EvalExpression(i);
    ScriptRollModifier = 0;
    ScriptAccumulator.Clear();
    i = Dispatch(Peek(i + 1), i + 2);
    while (IsOperator(Peek(i))) i = ScriptBinaryOp(Peek(i), i + 1);
    if (Peek(i) == kSceneCloseBracket) {
        ++i;
        while (IsOperator(Peek(i))) i = ScriptBinaryOp(Peek(i), i + 1);
        return i;
    }
    bracketed = true;
    return i;
}

uint32_t CSceneInterpreter::EvalFinalArg(uint32_t i, bool bracketed) {
    i = EvalExpression(i);
    if (bracketed && Peek(i) == kSceneCloseBracket) ++i;
    return i;
}

void CSceneInterpreter::ReadString(std::string& out, uint32_t& i) {
    const uint16_t w = ReadWord(i);
    if (w >= 0x4000 && w <= 0x4FFF) {
        ScriptLoadOperand(w);
        out = ScriptAccumulator.Text();
        return;
    }
    uint32_t length = w < size_ ? code_[w] : 1999;
    if (length > 2000) length = 1999;
    if (static_cast<size_t>(w) + 1 + (length + 1) / 2 > size_) {
        out = "Internal String Error";
        return;
    }
    out.clear();
    for (uint32_t k = 0; k < length; ++k) {
        const uint16_t pair = code_[w + 1 + k / 2];
        out += static_cast<char>(k % 2 ? pair >> 8 : pair & 0xFF);
    }
    ExpandSceneText(out);
}

void CSceneInterpreter::ReadStringInto(char* buffer, size_t size, uint32_t& i) {
    std::string text;
    ReadString(text, i);
    if (size == 0) return;
    const size_t n = text.size() < size - 1 ? text.size() : size - 1;
    text.copy(buffer, n);
    buffer[n] = '\0';
}

uint32_t CSceneInterpreter::EvalBracket(uint32_t next) {
    ScriptRollModifier = 0;
    ScriptAccumulator.Clear();
    if (Peek(next) == kSceneCloseBracket) return next + 1;
    uint32_t i = next;
    while (i <= kSceneCodeWords && Peek(i) != kSceneCloseBracket) i = Dispatch(Peek(i), i + 1);
    return i + 1;
}

uint32_t CSceneInterpreter::ForEachMember(uint32_t next) {
    const uint16_t body = ReadWord(next), target = ReadWord(next), set = ReadWord(next);
    if (body == 0xFFFF) return next;
    ScriptLoadOperand(set);
    CScriptValue copy = ScriptAccumulator;
    const int count = copy.CountMembers();
    for (int k = 1; k <= count; ++k) {
        ScriptAccumulator = CScriptValue(copy.Member(k), 0);
        ScriptAccumulator.Text();  // a named reference
        ScriptStoreAccumulator(target);
        Run(body, static_cast<uint16_t>(next));
    }
    return next;
}

uint32_t CSceneInterpreter::Dispatch(uint16_t word, uint32_t next) {
    if (word & 0xF000) {
        LoadOperandWord(word);
        return next;
    }
    if (IsOperator(word)) return DispatchOperator(word, next, false);
    CountedWord counted(*this);
    switch (word) {
    case 0x401: {
        const uint16_t t = ReadWord(next);
        if (t != 0xFFFF) Run(t, static_cast<uint16_t>(next));
        return next;
    }
    case 0x402: {
        const uint16_t t = ReadWord(next);
        return t == 0xFFFF ? next : t;
    }
    case 0x403: return ForEachMember(next);
    case kSceneOpBranch: return Branch(next, ScriptAccumulator.IsTrue());
    case 0x405:
        if (depth_ > 0) slots_[depth_ - 1] = kSceneFrameFinished;
        return next;
    case 0x440:
        ScriptAccumulator.AssignInt(0);
        ScriptRollModifier = 0;
        return next;
    case kSceneOpenBracket: return EvalBracket(next);
    default: return RunBuiltin(word, next);
    }
}

// A branch word's true and false targets follow it; a missing target, or a true target that
// is the false target's own place, goes on after both.
[[gnu::always_inline]] static inline uint32_t BranchTarget(const uint16_t* code, size_t size, uint32_t next,
                                                           bool taken) {
    const uint16_t t = next < size ? code[next] : 0xFFFF, f = next + 1 < size ? code[next + 1] : 0xFFFF;
    if (taken) return t == 0xFFFF || t == next + 1 ? next + 2 : t;
    return f == 0xFFFF ? next + 2 : f;
}

inline uint32_t CSceneInterpreter::Branch(uint32_t next, bool taken) {
    return BranchTarget(code_, size_, next, taken);
}

uint32_t CSceneInterpreter::RunBuiltin(uint16_t word, uint32_t next) {
    // A statement word that a rule of its own has registered (0x208) goes to that rule.
    if (word >= 0x201 && word <= 0x260 && !g_builtins[word & 0xFFF]) return RunStatement(word, next);
    if (SceneBuiltin builtin = g_builtins[word & 0xFFF]) return builtin(*this, word, next);
    return RunValueBuiltin(word, next);
}

namespace {

// What Operate gives when both sides are plain numbers, with the right side (the
// accumulator's number part) passed in and out; false, before any change, for what is left
// to Operate.
[[gnu::always_inline]] inline bool OperateOnNumbers(uint16_t op, uint16_t leftWord, CScriptNumber left,
                                                   CScriptNumber& right) {
    const int n = leftWord & 0xFFF;
    switch (op) {
    case 0x800:
        if (leftWord & 0x8000) return false;  // an attribute's store reads the accumulator
        if (n < kScriptVarCount) ScriptVars[n].AssignPlain(right);
        return true;
    case 0x802:
    case 0x803: {
        if ((leftWord & 0x8000) || n >= kScriptVarCount || !ScriptVars[n].IsPlainNumber()) return false;
        CScriptValue& target = ScriptVars[n];
        const CScriptNumber t = target.Number();
        target.AssignNumber(op == 0x802 ? CScriptNumber::Difference(t, right) : CScriptNumber::Sum(t, right));
        right = target.Number();
        return true;
    }
    case 0x810: right = CScriptNumber::FromInt(right.IsTrue() && left.IsTrue()); return true;
    case 0x811: right = CScriptNumber::FromInt(right.IsTrue() || left.IsTrue()); return true;
    case 0x830: right = CScriptNumber::FromInt(right == left); return true;
    case 0x831: right = CScriptNumber::FromInt(!(right == left)); return true;
    case 0x832: right = CScriptNumber::FromInt(CScriptNumber::Less(right, left)); return true;
    case 0x833: right = CScriptNumber::FromInt(CScriptNumber::Less(left, right)); return true;
    case 0x834: right = CScriptNumber::FromInt(CScriptNumber::LessOrEqual(right, left)); return true;
    case 0x835: right = CScriptNumber::FromInt(CScriptNumber::LessOrEqual(left, right)); return true;
    case 0x836:
        ScriptRollModifier = static_cast<int16_t>(right.ToInt());
        right = left;
        return true;
    case 0x840: right = CScriptNumber::Sum(left, right); return true;
    case 0x841: right = CScriptNumber::Difference(left, right); return true;
    case 0x850: right = CScriptNumber::Product(right, left); return true;
    case 0x851: right = !right.IsTrue() ? left : CScriptNumber::Quotient(left, right); return true;
    default: return false;
    }
}

// What loading an operand word gives when that is a plain number: a literal, a variable
// holding one, or a word that clears the accumulator.
[[gnu::always_inline]] inline bool OperandNumber(uint16_t word, CScriptNumber& out) {
    switch (SceneWordClassOf(word)) {
    case SceneWordClass::Literal: out = CScriptNumber::FromInt(SceneLiteralValue(word)); return true;
    case SceneWordClass::Variable:
        if ((word & 0xFFF) < kScriptVarCount) {
            const CScriptValue& v = ScriptVars[word & 0xFFF];
            if (!v.IsPlainNumber()) return false;
            out = v.Number();
            return true;
        }
        out = CScriptNumber::FromInt(0);
        return true;
    case SceneWordClass::Cleared: out = CScriptNumber::FromInt(0); return true;
    default: return false;
    }
}

}  // namespace

inline uint32_t CSceneInterpreter::HigherOperators(uint16_t op, uint32_t next) {
    while (BindsTighter(Peek(next), op))
        next = ScriptBinaryOp(Peek(next), next + 1);
    return next;
}

uint32_t CSceneInterpreter::ScriptBinaryOp(uint16_t op, uint32_t next) {
    return NumbersApply() ? NumberChain<false>(op, next) : GeneralBinaryOp(op, next);
}

// The left side of an operator whose right side is still being worked out.
struct CSceneInterpreter::WaitingOperator {
    uint16_t op, leftWord;
    CScriptNumber left;
};

// ScriptBinaryOp on number parts while every operand is a plain number, without recursing:
// operators that bind tighter than the one before wait on a stack (precedences rise along
// it, so it holds at most 16). With fold, the operators that follow at the outermost level
// are taken too, each counted as Run counts it. Where the numbers cannot go on, the
// accumulator is written and the general path takes over at the point it would be at.
template <bool fold>
uint32_t CSceneInterpreter::NumberChain(uint16_t op, uint32_t next) {
    WaitingOperator waiting[16];
    int depth = 0;
    CScriptNumber acc = ScriptAccumulator.Number();
    uint16_t last = ScriptLastOperandWord;
    WaitingOperator current{op, last, acc};
    // The code, the step count and the budget in locals: the stores into the variables
    // might otherwise alias them and reload them at every word.
    const uint16_t* const code = code_;
    const size_t size = size_;
    const auto peek = [code, size](uint32_t i) -> uint16_t { return i < size ? code[i] : 0xFFFF; };
    uint32_t steps = steps_;
    const uint32_t budget = g_stepBudget;
    auto leave = [&] {
        ScriptAccumulator.AssignNumber(acc);  // it held a plain number: there is no text to clear
        ScriptLastOperandWord = last;
        steps_ = steps;
    };
    for (;;) {
        // current's right side starts at next.
        const uint16_t r = peek(next);
        if (!OperandNumber(r, acc)) {
            leave();
            next = GeneralBinaryOp(current.op, next);
            return FinishWaiting(waiting, depth, next);
        }
        last = r;
        // The word after the operand; it stays peek(next) while operators finish below.
        uint16_t w = peek(++next);
        for (;;) {
            if (BindsTighter(w, current.op)) {
                waiting[depth++] = current;
                current = {w, last, acc};
                break;
            }
            if (!OperateOnNumbers(current.op, current.leftWord, current.left, acc)) {
                leave();
                CScriptValue left;
                left.AssignNumber(current.left);
                Operate(current.op, current.leftWord, left);
                return FinishWaiting(waiting, depth, next);
            }
            if (!(acc.Whole() < kScriptRefFirst)) {  // the result reads as a reference
                leave();
                return FinishWaiting(waiting, depth, next);
            }
            if (depth > 0) {
                current = waiting[--depth];
                continue;
            }
            if constexpr (!fold) {
                leave();
                return next;
            }
            // The outermost operator is done. With fold, on as Run's loop would go while the
            // words are operands giving plain numbers, branches and operators; a branch or
            // an operator counts as a step (its nesting is that of the operator still
            // counted, so it cannot be too deep).
            for (;;) {
                if (next > kSceneCodeWords) {
                    leave();
                    return next;
                }
                if (w & 0xF000) {  // an operand word, as in Run's loop
                    if (!OperandNumber(w, acc)) {
                        leave();
                        return next;
                    }
                    last = w;
                    w = peek(++next);
                    continue;
                }
                if (!IsOperator(w) && w != kSceneOpBranch) {
                    leave();
                    return next;
                }
                if (++steps > budget) {
                    leave();
                    Fail("scene code ran past its step budget");
                }
                if (IsOperator(w)) break;
                next = BranchTarget(code, size, next + 1, acc.IsTrue());
                w = peek(next);
            }
            current = {w, last, acc};
            break;
        }
        ++next;  // past current's operator word
    }
}

// The waiting operators of NumberChain through the general path, innermost first, as the
// recursion would have finished them.
uint32_t CSceneInterpreter::FinishWaiting(const WaitingOperator* waiting, int depth, uint32_t next) {
    while (depth > 0) {
        const WaitingOperator& w = waiting[--depth];
        next = HigherOperators(w.op, next);
        if (ScriptAccumulator.IsPlainNumber()) {
            CScriptNumber right = ScriptAccumulator.Number();
            if (OperateOnNumbers(w.op, w.leftWord, w.left, right)) {
                ScriptAccumulator.AssignNumber(right);
                continue;
            }
        }
        CScriptValue left;
        left.AssignNumber(w.left);
        Operate(w.op, w.leftWord, left);
    }
    return next;
}

uint32_t CSceneInterpreter::GeneralBinaryOp(uint16_t op, uint32_t next) {
    uint16_t leftWord;
    CScriptValue left;
    if (pendingLeft_) {
        op = pendingOp_;
        leftWord = pendingLeft_;
        pendingLeft_ = pendingOp_ = 0;
    } else {
        leftWord = ScriptLastOperandWord;
        left = std::move(ScriptAccumulator);  // leaves the accumulator cleared
        const uint16_t r = Peek(next);
        if ((r >= 0x600 && r <= 0x7FF) || (r & 0xF000)) {
            pendingLeft_ = pendingOp_ = 0;
            try {
                next = Dispatch(r, next + 1);
            } catch (uint16_t) {
                pendingLeft_ = leftWord;
                pendingOp_ = op;
                throw;
            }
        } else if (r == kSceneOpenBracket) {
            next = EvalBracket(next + 1);
        } else {
            ScriptAccumulator.AssignInt(left.IsTrue() ? 1 : 0);
            return next;
        }
    }
    next = HigherOperators(op, next);
    Operate(op, leftWord, left);
    return next;
}

void CSceneInterpreter::Operate(uint16_t op, uint16_t leftWord, CScriptValue& left) {
    CScriptValue& right = ScriptAccumulator;
    auto setBool = [&](bool b) {
        right.Clear();
        right.AssignInt(b ? 1 : 0);
    };
    switch (op) {
    case 0x800: ScriptStoreAccumulator(leftWord); break;
    case 0x801: {
        int margin = 0;
        const int ours = left.ToInt() + ScriptVarGetInt(kVarRollBonusThisStep) + ScriptVarGetInt(kVarOpposedRollBonus) + ScriptRollModifier;
        const bool won = OpposedRoll(ours, right.ToInt(), margin);
        ScriptVarSetInt(kVarOpposedRollMargin, margin);
        setBool(won);
        break;
    }
    case 0x802:
    case 0x803: {
        const CScriptValue r = right;
        ScriptLoadOperand(leftWord);
        if (op == 0x802) ScriptAccumulator -= r;
        else ScriptAccumulator += r;
        ScriptStoreAccumulator(leftWord);
        break;
    }
    case 0x810: setBool(right.IsTrue() && left.IsTrue()); break;
    case 0x811: setBool(right.IsTrue() || left.IsTrue()); break;
    case 0x830: setBool(right == left); break;
    case 0x831: setBool(right != left); break;
    case 0x832: setBool(left > right); break;
    case 0x833: setBool(left < right); break;
    case 0x834: setBool(left >= right); break;
    case 0x835: setBool(left <= right); break;
    case 0x836:
        ScriptRollModifier = static_cast<int16_t>(right.ToInt());
        right = left;
        break;
    // left is a copy of its own: the result is made in it.
    case 0x840: right = std::move(left += right); break;
    case 0x841: right = std::move(left -= right); break;
    case 0x850: right *= left; break;
    case 0x851:
        if (right.EqualsInt(0) && !right.HasText()) right = left;
        else {
            CScriptValue result;
            left.DivideInto(right, result);
            right = std::move(result);
        }
        break;
    case 0x860: {
        const int count = left.ToInt(), sides = right.ToInt();
        int result;
        if (ScriptDiceMode == -1) result = count;
        else if (ScriptDiceMode != 0) break;
        else if (count == 1 && ScriptFixedDice()) result = (sides + 1) / 2;
        else result = RollDice(count, sides);
        right.Clear();
        right.AssignInt(result);
        break;
    }
    default: break;
    }
}

}  // namespace wymr
