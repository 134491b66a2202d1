// The 1465 numbered script variables that the scene scripts, the clan model and the screens
// share. Callers pass only numbers 0..1464 (the fixed ones are in script_var_ids.h).
#pragma once

#include <cstdint>
#include <string>

#include "game/scene/value/script_value.h"
#include "game/scene/words/script_var_ids.h"

namespace wymr {

constexpr int kScriptVarCount = 1465;
// The counts of the variable section that older saves hold.
constexpr int16_t kScriptVarCountsAccepted[] = {1420, 1440, kScriptVarCount};

extern CScriptValue ScriptVars[kScriptVarCount];

int32_t ScriptVarGetInt(int16_t n);
void ScriptVarSetInt(int16_t n, int32_t value);
void ScriptVarSetBool(int16_t n, bool value);
void ScriptVarSetDouble(int16_t n, double value);
void ScriptVarSetText(int16_t n, const std::string& text);
void ScriptVarSetValueWithText(int16_t n, int32_t value, const std::string& text);
void ScriptResetAllVars();

// Scene-local variables (1..26 and 126) are cleared before every scene.
constexpr bool ScriptVarIsSceneLocal(int n) { return (n >= 1 && n <= 26) || n == 126; }

// The variable section of the save file, through the current save file; a count that no
// version wrote is refused with the code 'OSLv'.
void SaveScriptVars();
void LoadScriptVars();

}  // namespace wymr
