/*
 * Holds the script variables in one array, sets them by number, and writes them to and reads them
 * from the save file in index order.
 */
#include "game/scene/vars/script_vars.h"

#include "game/scene/save/save_file.h"

namespace wymr {

CScriptValue ScriptVars[kScriptVarCount];

int32_t ScriptVarGetInt(int16_t n) { return ScriptVars[n].ToInt(); }

void ScriptVarSetInt(int16_t n, int32_t value) {
    // AssignInt leaves the old text in place, so the text is replaced in a step of its own.
    ScriptVars[n].AssignInt(value);
    ScriptVars[n].AssignText("");
}

void ScriptVarSetBool(int16_t n, bool value) { ScriptVars[n].AssignBool(value); }

void ScriptVarSetDouble(int16_t n, double value) {
    ScriptVars[n].AssignDouble(value);
    ScriptVars[n].AssignText("");
}

void ScriptVarSetText(int16_t n, const std::string& text) {
    ScriptVars[n].Clear();
    ScriptVars[n].SetText(text);
}

void ScriptVarSetValueWithText(int16_t n, int32_t value, const std::string& text) {
    ScriptVars[n].AssignInt(value);
    ScriptVars[n].SetText(text);
}

void ScriptResetAllVars() {
    for (CScriptValue& v : ScriptVars) v.Clear();
}

void SaveScriptVars() {
    SaveFileWriteShort(kScriptVarCount);
    for (const CScriptValue& v : ScriptVars) v.Save();
}

void LoadScriptVars() {
    int16_t count = SaveFileReadShort();
    bool accepted = false;
    for (int16_t n : kScriptVarCountsAccepted) accepted = accepted || n == count;
    // The count is checked before the first variable is loaded, so a refused section leaves the
    // variables as they were. After a count of 1420, variables 1420 to 1464 keep the values they
    // had.
    if (!accepted) throw SaveCode("OSLv");
    for (int i = 0; i < count; ++i) ScriptVars[i].Load();
}

}  // namespace wymr
