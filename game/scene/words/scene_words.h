// Classes of the 16-bit scene code words and the named opcodes and operators.
#pragma once

#include <cstdint>
#include <span>

namespace wymr {

enum class SceneWordClass : uint8_t { Opcode, Literal, Variable, Attribute, Cleared };

constexpr SceneWordClass SceneWordClassOf(uint16_t w) {
    if (w >= 0x8000) return SceneWordClass::Attribute;
    if (w >= 0x4000 && w <= 0x4FFF) return SceneWordClass::Variable;
    if (w >= 0x1000 && w <= 0x1FFF) return SceneWordClass::Literal;
    if (w >= 0x1000) return SceneWordClass::Cleared;
    return SceneWordClass::Opcode;
}

enum : uint16_t {
    kSceneWordLiteral = 0x1000,
    kSceneWordVariable = 0x4000,
    kSceneWordAttribute = 0x8000,
    kSceneOpEnd = 0x400,
    kSceneOpBranch = 0x404,
    kSceneOpConstant = 0x608,
    kSceneOpenBracket = 0x480,
    kSceneCloseBracket = 0x481,
    kSceneOperatorFirst = 0x800,
    kSceneOperatorLast = 0x9FF,
};

constexpr int SceneLiteralValue(uint16_t w) { return (w & 0x800) ? (w & 0xFFF) - 4096 : (w & 0xFFF); }
constexpr uint16_t SceneLiteralWord(int n) { return static_cast<uint16_t>(kSceneWordLiteral | (n & 0xFFF)); }
constexpr uint16_t SceneVariableWord(int n) { return static_cast<uint16_t>(kSceneWordVariable | (n & 0xFFF)); }
constexpr uint16_t SceneAttributeWord(int attribute, int variable) {
    return static_cast<uint16_t>(kSceneWordAttribute | (attribute & 0x7F) << 8 | (variable & 0xFF));
}

// Whether a word changes the game or only reads it (scene_opcodes.def).
enum class SceneEffect : uint8_t { Read, Change };

struct SceneOpcodeInfo {
    uint16_t first, last;
    const char* mnemonic;
    const char* operands;  // raw operand forms, see scene_opcodes.def
    bool builtin;          // a built-in rather than a statement or control word
    const char* family;    // the interpreter's group of operations
    SceneEffect effect;
};

// Every named opcode, statements and built-ins, in the order of scene_opcodes.def.
std::span<const SceneOpcodeInfo> SceneOpcodes();
// True for the opcodes that scene_opcodes.def lists as built-ins.
bool IsSceneBuiltinOpcode(uint16_t w);

// The named opcode that covers w, or null.
const SceneOpcodeInfo* SceneOpcodeOf(uint16_t w);
const SceneOpcodeInfo* SceneOpcodeByMnemonic(const char* mnemonic);
// The symbol of a named operator, or null.
const char* SceneOperatorSymbol(uint16_t w);
// True for the operators that store (the assignments).
bool SceneOperatorChanges(uint16_t w);
// The word of an operator symbol, or 0.
uint16_t SceneOperatorBySymbol(const char* symbol);

}  // namespace wymr
