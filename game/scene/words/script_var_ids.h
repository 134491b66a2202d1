// Ids of the script variables with a fixed meaning, from script_vars.def.
#pragma once

#include <cstdint>

namespace wymr {

enum ScriptVarId : int16_t {
#define SCRIPT_VAR(number, name, kind) kVar##name = number,
#include "game/scene/words/script_vars.def"
#undef SCRIPT_VAR
};

enum class ScriptVarKind : uint8_t {
    Free, Number, Flag, Text, Clan, ClanSet, Person, PersonSet, Tribe, Treasure, Value,
};

// The fixed meaning of a number: its name (null for a free number) and kind.
struct ScriptVarInfo {
    const char* name;
    ScriptVarKind kind;
};
ScriptVarInfo ScriptVarInfoOf(int n);
// The number of a fixed variable by name, or -1.
int ScriptVarByName(const char* name);

}  // namespace wymr
