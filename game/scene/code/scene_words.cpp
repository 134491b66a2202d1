/*
 * Answers what a scene code word means, from two constant tables generated out of
 * scene_opcodes.def: one of opcode ranges, one of operators. Lookups scan a table from the top and
 * return the first match, so row order matters if ranges overlap. The tables are never written,
 * and the pointers handed out stay valid for the whole run.
 */
#include "game/scene/code/scene_words.h"

#include <cstring>

namespace wymr {

namespace {

// The .def file is included twice with different macro bodies. Here operator rows expand to
// nothing; in kOperators the opcode and builtin rows do. The #undefs allow the second definition.
constexpr SceneOpcodeInfo kOpcodes[] = {
#define SCENE_OPCODE(first, last, mnemonic, operands, family, effect) \
    {first, last, #mnemonic, operands, false, #family, SceneEffect::effect},
#define SCENE_BUILTIN(first, last, mnemonic, operands, family, effect) \
    {first, last, #mnemonic, operands, true, #family, SceneEffect::effect},
#define SCENE_OPERATOR(word, symbol, effect)
#include "game/scene/code/scene_opcodes.def"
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
#include "game/scene/code/scene_opcodes.def"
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

// Both ends of a range belong to it; a word in no range gives null.
const SceneOpcodeInfo* SceneOpcodeOf(uint16_t w) {
    for (const SceneOpcodeInfo& op : kOpcodes)
        if (w >= op.first && w <= op.last) return &op;
    return nullptr;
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
    return false;
}

// An unknown symbol gives 0, so callers can't tell it from an operator whose word is 0.
uint16_t SceneOperatorBySymbol(const char* symbol) {
    for (const OperatorRow& op : kOperators)
        if (std::strcmp(op.symbol, symbol) == 0) return op.word;
    return 0;
}

}  // namespace wymr
