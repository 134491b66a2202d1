#include "game/clan/flow/map_builtins.h"

#include "game/clan/flow/builtin_operands.h"
#include "game/clan/record/clan.h"
#include "game/clan/season/season_rules.h"
#include "game/clan/world/explored_routes.h"
#include "game/clan/world/world_content.h"
#include "game/clan/world/zone_model.h"

namespace wymr {

namespace {

// Marks the way from the clan's map position to a zone bearing the name (one of them at
// random) and reports the explorer progress. A name that no zone bears marks nothing.
void MarkRouteToPlace(const CClan& from, const char* place, int width) {
    const CMapZone* z = *place ? MapZone(zonesNamed(place, false)) : nullptr;
    if (!z) return;
    int16_t x, y;
    from.MapPosition(x, y);
    markRouteExplored(x, y, z->labelX, z->labelY, width);
    Achievements::reportExplorerProgress();
}

// (set, x)
uint32_t SetContains(CSceneInterpreter& interp, uint16_t, uint32_t next) {
    CScriptValue v[2];
    next = ReadOperands(interp, next, v);
    ScriptSetBool(v[0].Contains(v[1].ToInt()));
    return next;
}

// The routes to the other clans of the player's tribe, each to its own place; then the
// membership test whose operands follow.
uint32_t TribeRoutes(CSceneInterpreter& interp, uint16_t opcode, uint32_t next) {
    if (const CClan* p = PlayerClan()) {
        int k = 0;
        for (int i = 8; i <= ClanCount(); ++i) {
            const CClan* c = ClanByIndex(i);
            if ((i >= 27 && i <= 44) || !c->active || c->tribe != p->tribe) continue;
            MarkRouteToPlace(*c, WorldTribeRoutePlace(k), 2);
            if (k == 2) ScriptVarSetInt(kVarTribeRoute3, 1);
            ++k;
        }
        ScriptVarSetInt(kVarTribeRoute2, 1);
        ScriptVarSetInt(kVarTribeRoute1, 1);
    }
    return SetContains(interp, opcode, next);
}

uint32_t RouteToFirstPlace(CSceneInterpreter&, uint16_t, uint32_t next) {
    if (const CClan* p = PlayerClan()) MarkRouteToPlace(*p, WorldTribeRoutePlace(0), 0);
    return next;
}

// Seven random areas of the map come to light, and every threat counter drops by one.
uint32_t RevealRandomAreas(CSceneInterpreter&, uint16_t, uint32_t next) {
    for (int i = 0; i < 7; ++i) {
        const int row = RollDie(31);
        markHexExplored(row, RollDie(26), 4);
    }
    Achievements::reportExplorerProgress();
    for (int16_t v : {80, 83, 107, 109}) ScriptVarSetInt(v, ScriptVarGetInt(v) - 1);
    return next;
}

// w (raw word): the scene has been played at least once.
uint32_t ScenePlayed(CSceneInterpreter& interp, uint16_t, uint32_t next) {
    const uint16_t scene = interp.ReadWord(next);
    ScriptSetBool(!season::NeverPlayed(scene));
    return next;
}

}  // namespace

void InstallMapBuiltins() {
    SetSceneBuiltin(0x726, TribeRoutes);
    SetSceneBuiltin(0x727, SetContains);
    SetSceneBuiltin(0x729, RouteToFirstPlace);
    SetSceneBuiltin(0x73B, RevealRandomAreas);
    SetSceneBuiltin(0x74A, ScenePlayed);
}

}  // namespace wymr
