// Ids of the script variables with a fixed meaning, from script_vars.def.
#pragma once

#include <cstdint>

namespace wymr {

enum ScriptVarId : int16_t {
#define SCRIPT_VAR(number, name, kind) kVar##name = number,
#include "game/scene/vars/script_vars.def"
#undef SCRIPT_VAR
};

enum class ScriptVarKind : uint8_t {
    Free, Number, Flag, Text, Clan, ClanSet, Person, PersonSet, Tribe, Treasure, Value,
};

}  // namespace wymr
