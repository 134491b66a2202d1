/*
 * Loads numbers, truth values and references to clans, persons and tribes into the shared
 * ScriptAccumulator, replacing what it held. A reference packs a kind tag into the high 16 bits
 * and an index into the low 16, with the name as its text. Loading a person also sets
 * ScriptSubjectSex, so it changes the wording of texts expanded later.
 */
#include "game/scene/interp/script_loaders.h"

#include "game/scene/interp/scene_interpreter.h"
#include "game/scene/value/clan_link.h"
#include "game/scene/value/script_world.h"
#include "game/scene/vars/script_vars.h"

namespace wymr {

void ScriptSetInt(int32_t n) {
    ScriptAccumulator.AssignInt(n);
    ScriptAccumulator.SetText("");
}

void ScriptSetBool(bool b) {
    ScriptAccumulator.AssignBool(b);
    ScriptAccumulator.SetText("");
}

void ScriptLoadClan(int16_t n) {
    ScriptAccumulator.Clear();
    if (n < 1 || n > ScriptWorld().ClanCount()) return;
    ScriptAccumulator.AssignInt(static_cast<int32_t>(kScriptClanTag) << 16 | n);
    ScriptAccumulator.SetText(ScriptWorld().ClanName(n));
}

void ScriptLoadPerson(int16_t clan, int16_t id) {
    ScriptAccumulator.Clear();
    uint16_t sex = 0;
    const char* name = ClanLink().PersonName(clan, id, &sex);
    if (!name) {
        // The sex is reset too, or later words would still follow the former subject.
        ScriptSubjectSex = 0;
        return;
    }
    // The id is cast to unsigned so that a negative one cannot spread its sign bits over the tag.
    ScriptAccumulator = CScriptValue(static_cast<int32_t>(kScriptPersonTag) << 16 | static_cast<uint16_t>(id), sex);
    ScriptAccumulator.SetText(name);
    ScriptSubjectSex = sex;
}

void ScriptLoadTribe(int16_t n) {
    ScriptAccumulator.Clear();
    if (n < 1 || n > ScriptWorld().TribeCount()) {
        ScriptAccumulator.AssignInt(n);
        return;
    }
    ScriptAccumulator.AssignInt(static_cast<int32_t>(kScriptTribeTag) << 16 | n);
    ScriptAccumulator.SetText(ScriptWorld().TribeName(n));
}

int ConsumeCounter(int16_t v) {
    const int32_t n = ScriptVarGetInt(v);
    // A counter at 0 or below is left as it is, so this call cannot push it further down.
    if (n <= 0) return 0;
    ScriptVarSetInt(v, n - 1);
    return 1;
}

int32_t ScriptThreatTotal() {
    return ScriptVarGetInt(kVarThreatUndead) + ScriptVarGetInt(kVarThreatThird) + ScriptVarGetInt(kVarThreatChaos) + ScriptVarGetInt(kVarThreatRoads);
}

}  // namespace wymr
