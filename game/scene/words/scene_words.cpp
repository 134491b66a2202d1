/*
 * Answers questions about scene code words from two tables, one of opcode ranges and one of
 * operators, both expanded from the same definition list with the macros for the other table's
 * rows left empty. Going from a word to its opcode uses an index built on the first such query.
 * Searches by mnemonic, by symbol and for operators walk their table from the start, so the first
 * match wins.
 */
#include "game/scene/words/scene_words.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <vector>

namespace wymr {

namespace {

constexpr SceneOpcodeInfo kOpcodes[] = {
#define SCENE_OPCODE(first, last, mnemonic, operands, family, effect) \
    {first, last, #mnemonic, operands, false, #family, SceneEffect::effect},
#define SCENE_BUILTIN(first, last, mnemonic, operands, family, effect) \
    {first, last, #mnemonic, operands, true, #family, SceneEffect::effect},
#define SCENE_OPERATOR(word, symbol, effect)
#include "game/scene/words/scene_opcodes.def"
#undef SCENE_OPCODE
#undef SCENE_BUILTIN
#undef SCENE_OPERATOR
};

struct OperatorRow {
    uint16_t word;
    const char* symbol;
    SceneEffect effect;
};

constexpr OperatorRow kOperators[] = {
#define SCENE_OPCODE(first, last, mnemonic, operands, family, effect)
#define SCENE_BUILTIN(first, last, mnemonic, operands, family, effect)
#define SCENE_OPERATOR(word, symbol, effect) {word, symbol, SceneEffect::effect},
#include "game/scene/words/scene_opcodes.def"
#undef SCENE_OPCODE
#undef SCENE_BUILTIN
#undef SCENE_OPERATOR
};

}  // namespace

std::span<const SceneOpcodeInfo> SceneOpcodes() { return kOpcodes; }

bool IsSceneBuiltinOpcode(uint16_t w) {
    const SceneOpcodeInfo* op = SceneOpcodeOf(w);
    return op && op->builtin;
}

namespace {

// The opcode of each word from the lowest first word to the highest last one, found in one
// step (the assembler and the disassembler ask for every word of a scene).
struct OpcodeWords {
    // Both start at the opposite extreme, so the first row replaces them.
    uint16_t low = 0xFFFF, high = 0;
    std::vector<int16_t> row;  // the row of kOpcodes, or -1
    OpcodeWords() {
        for (const SceneOpcodeInfo& op : kOpcodes) {
            low = std::min(low, op.first);
            high = std::max(high, op.last);
        }
        // An entry stays -1 where no range covers its word. With the ranges 0x400 to 0x404 and
        // 0x480 to 0x481 alone there would be 130 entries, and those for 0x405 to 0x47F would stay
        // -1.
        row.assign(size_t(high - low) + 1, -1);
        // Where ranges meet, the first row holds the word, as in the table's order.
        for (size_t i = std::size(kOpcodes); i-- > 0;)
            for (uint32_t w = kOpcodes[i].first; w <= kOpcodes[i].last; ++w) row[w - low] = int16_t(i);
    }
};

}  // namespace

const SceneOpcodeInfo* SceneOpcodeOf(uint16_t w) {
    static const OpcodeWords words;
    // Words outside the index must leave here, since the subtraction below gives no valid position
    // for them.
    if (w < words.low || w > words.high) return nullptr;
    const int16_t row = words.row[w - words.low];
    return row < 0 ? nullptr : &kOpcodes[row];
}

const SceneOpcodeInfo* SceneOpcodeByMnemonic(const char* mnemonic) {
    for (const SceneOpcodeInfo& op : kOpcodes)
        if (std::strcmp(op.mnemonic, mnemonic) == 0) return &op;
    return nullptr;
}

const char* SceneOperatorSymbol(uint16_t w) {
    for (const OperatorRow& op : kOperators)
        if (op.word == w) return op.symbol;
    return nullptr;
}

bool SceneOperatorChanges(uint16_t w) {
    for (const OperatorRow& op : kOperators)
        if (op.word == w) return op.effect == SceneEffect::Change;
    // A word that names no operator gets the same answer as an operator that only reads;
    // SceneOperatorSymbol tells the two apart.
    return false;
}

uint16_t SceneOperatorBySymbol(const char* symbol) {
    for (const OperatorRow& op : kOperators)
        if (std::strcmp(op.symbol, symbol) == 0) return op.word;
    return 0;
}

}  // namespace wymr
