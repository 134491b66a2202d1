// Set filters that look past the relation records: the player's recent raids, the clans away
// from a set, and the other tribes with their kings.
#include <algorithm>
#include <vector>

#include "game/clan/flow/builtin_rows.h"
#include "game/clan/flow/clan_world_builtins.h"
#include "game/clan/record/tribe.h"
#include "game/scene/interp/scene_interpreter.h"

namespace wymr {

using clan_world::MembersOfKind;
using clan_world::SetOf;

namespace {

// Raids made on or after this many date units ago count as recent.
constexpr int kRecentRaidUnits = 22;

// Tribes with at least two member clans are the ones scenes speak of.
bool IsNamedTribe(const CTribe& t) { return t.members.size() >= 2; }

using TribeTest = bool (*)(const CTribe& t);

struct TribeFilter {
    uint16_t opcode;
    TribeTest test;
};

constexpr TribeFilter kTribeFilters[] = {
    {0x6D2, [](const CTribe& t) { return IsNamedTribe(t) && t.scriptValue < -5; }},
    {0x6D9, [](const CTribe& t) { return IsNamedTribe(t) && t.KingSex() == 1; }},
    {0x6DA, [](const CTribe& t) { return IsNamedTribe(t) && t.KingSex() == 2; }},
};

uint32_t FilterTribes(CSceneInterpreter& interp, uint16_t opcode, uint32_t next) {
    next = interp.EvalExpression(next);
    std::vector<int> kept;
    for (int i : MembersOfKind(ScriptAccumulator, kScriptTribeTag))
        if (const CTribe* t = TribeById(i); t && FindRow(kTribeFilters, opcode)->test(*t)) kept.push_back(i);
    ScriptAccumulator = SetOf(kept, kScriptTribeTag);
    return next;
}

// The other tribes of two or more clans.
uint32_t OtherTribes(CSceneInterpreter&, uint16_t, uint32_t next) {
    const int own = PlayerClan() ? PlayerClan()->tribe : 0;
    std::vector<int> ids;
    for (const CTribe* t : Tribes())
        if (t->id != own && IsNamedTribe(*t)) ids.push_back(t->id);
    ScriptAccumulator = SetOf(ids, kScriptTribeTag);
    return next;
}

// The clans the player raided lately that are also in x; 0x6A2 leaves out the special factions.
uint32_t RecentlyRaided(CSceneInterpreter& interp, uint16_t opcode, uint32_t next) {
    next = interp.EvalExpression(next);
    const CScriptValue x = ScriptAccumulator;
    CClan* p = PlayerClan();
    const std::vector<RaidRecord> raids = p ? p->raidsMade : std::vector<RaidRecord>{};
    std::vector<int> raided;
    for (auto it = raids.rbegin(); it != raids.rend(); ++it) {
        if (it->date < ScriptGameDate - kRecentRaidUnits || it->clan < 1 || it->clan > ClanCount()) continue;
        if (opcode == 0x6A2 && ClanByIndex(it->clan)->kind == kFactionClanKind) continue;
        raided.push_back(it->clan);
    }
    CScriptValue out = SetOf(raided, kScriptClanTag);
    if (!raided.empty()) out &= x;
    ScriptAccumulator = out;
    return next;
}

// (x, y): x without y and without the clans next to y, unless that would leave nobody.
uint32_t AwayFrom(CSceneInterpreter& interp, uint16_t, uint32_t next) {
    bool bracketed = false;
    next = interp.EvalFirstArg(next, bracketed);
    const CScriptValue x = ScriptAccumulator;
    next = interp.EvalFinalArg(next, bracketed);
    const CScriptValue y = ScriptAccumulator;
    const std::vector<int> ys = MembersOfKind(y, kScriptClanTag);
    const CShortList adjacent = PlayerClan() ? ClanByIndex(y.ClanIndex())->AdjacentClans() : CShortList{};
    std::vector<int> withoutY, far;
    for (int c : MembersOfKind(x, kScriptClanTag)) {
        if (std::find(ys.begin(), ys.end(), c) != ys.end()) continue;
        withoutY.push_back(c);
        if (!adjacent.Contains(static_cast<int16_t>(c))) far.push_back(c);
    }
    ScriptAccumulator = SetOf(far.empty() ? withoutY : far, kScriptClanTag);
    return next;
}

}  // namespace

void InstallClanFilterBuiltins() {
    for (const TribeFilter& f : kTribeFilters) SetSceneBuiltin(f.opcode, FilterTribes);
    SetSceneBuiltin(0x6CF, OtherTribes);
    SetSceneBuiltin(0x6A2, RecentlyRaided);
    SetSceneBuiltin(0x6B3, RecentlyRaided);
    SetSceneBuiltin(0x6AD, AwayFrom);
}

}  // namespace wymr
