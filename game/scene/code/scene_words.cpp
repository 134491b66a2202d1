#include "game/scene/code/scene_words.h"

#include <cstring>

namespace wymr {

namespace {

constexpr SceneOpcodeInfo kOpcodes[] = {
#define SCENE_OPCODE(first, last, mnemonic, operands) {first, last, #mnemonic, operands, false},
#define SCENE_BUILTIN(first, last, mnemonic, operands) {first, last, #mnemonic, operands, true},
#define SCENE_OPERATOR(word, symbol)
#include "game/scene/code/scene_opcodes.def"
#undef SCENE_OPCODE
#undef SCENE_BUILTIN
#undef SCENE_OPERATOR
};

struct OperatorRow {
    uint16_t word;
    const char* symbol;
};

constexpr OperatorRow kOperators[] = {
#define SCENE_OPCODE(first, last, mnemonic, operands)
#define SCENE_BUILTIN(first, last, mnemonic, operands)
#define SCENE_OPERATOR(word, symbol) {word, symbol},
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

uint16_t SceneOperatorBySymbol(const char* symbol) {
    for (const OperatorRow& op : kOperators)
        if (std::strcmp(op.symbol, symbol) == 0) return op.word;
    return 0;
}

}  // namespace wymr
