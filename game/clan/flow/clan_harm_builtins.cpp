#include "game/clan/flow/clan_harm_builtins.h"

#include <algorithm>
#include <bit>

#include "game/clan/flow/builtin_operands.h"
#include "game/clan/record/clan.h"
#include "game/clan/world/zone_model.h"
#include "game/scene/interp/script_loaders.h"

namespace wymr {

namespace {

constexpr int kMaxCount = 32000;

// A clan operand inside the registry, or null.
CClan* ClanOf(const CScriptValue& v) {
    const int i = v.ClanIndex();
    return i >= 1 && i <= ClanCount() ? ClanByIndex(i) : nullptr;
}

void StoreWithinCount(CClan& c, int16_t CClan::*field, int v) {
    if (v <= kMaxCount) c.*field = static_cast<int16_t>(v);
}
void StoreGoods(CClan& c, int16_t CClan::*, int v) { c.SetGoods(v); }
void StoreHorses(CClan& c, int16_t CClan::*, int v) { c.SetHorses(Sat16(v)); }

struct Gift {
    uint16_t opcode;
    int16_t CClan::*field;
    void (*store)(CClan&, int16_t CClan::*, int);
};
constexpr Gift kGifts[] = {
    {0x634, &CClan::cows, StoreWithinCount},
    {0x635, &CClan::food, StoreWithinCount},
    {0x636, &CClan::goods, StoreGoods},
    {0x637, &CClan::horses, StoreHorses},
};

// (clan, a): the player clan gives a, or all it has; the other clan receives the full a.
uint32_t GiveToClan(CSceneInterpreter& interp, uint16_t opcode, uint32_t next) {
    CScriptValue v[2];
    next = ReadOperands(interp, next, v);
    CClan* to = ClanOf(v[0]);
    CClan* from = PlayerClan();
    const int a = v[1].ToShort();
    for (const Gift& g : kGifts) {
        if (g.opcode != opcode || !to || !from) continue;
        const int own = from->*g.field;
        g.store(*from, g.field, own < a ? 0 : own - a);
        g.store(*to, g.field, std::max(0, to->*g.field + a));
    }
    return next;
}

struct Harm {
    uint16_t opcode;
    bool (CClan::*harm)(int16_t);
};
constexpr Harm kHarms[] = {
    {0x6EF, &CClan::WeaponthanesFallSick},
    {0x702, &CClan::WeaponthanesWounded},
    {0x704, &CClan::WoundAdults},
};

// (clan, n)
uint32_t HarmClan(CSceneInterpreter& interp, uint16_t opcode, uint32_t next) {
    CScriptValue v[2];
    next = ReadOperands(interp, next, v);
    CClan* c = ClanOf(v[0]);
    for (const Harm& h : kHarms)
        if (h.opcode == opcode && c) (c->*h.harm)(v[1].ToShort());
    return next;
}

// The towers and walls fall in this order; the first is lost whatever the share.
constexpr uint16_t kWreckOrder[] = {0x40, 0x08, 0x10, 0x01, 0x20, 0x04, 0x80, 0x02};

void WreckFortifications(CClan& c, int share) {
    if (share >= 100) {
        c.fortifications = 0;
        return;
    }
    const int n = std::popcount(static_cast<unsigned>(c.fortifications & 0xFF));
    if (n == 0) return;
    int k = share < 10 ? std::min(n, share) : std::max(1, n * share / 100);
    for (uint16_t bit : kWreckOrder) {
        if ((c.fortifications & bit) == 0 || (k <= 0 && bit != kWreckOrder[0])) continue;
        c.fortifications = static_cast<uint16_t>(c.fortifications & ~bit);
        --k;
    }
}

// (clan, p): the first clan stands in for an index outside the registry.
uint32_t WreckClanFortifications(CSceneInterpreter& interp, uint16_t, uint32_t next) {
    CScriptValue v[2];
    next = ReadOperands(interp, next, v);
    if (CClan* c = ClanByIndex(v[0].ClanIndex())) WreckFortifications(*c, v[1].ToShort());
    return next;
}

// The map answers 0 when its random search found nothing; zone 0 may well be someone's, so
// only a zone that is really free is taken.
bool IsFreeZone(int16_t zone) {
    const CMapZone* z = MapZone(zone);
    return z && z->owner == 0 && !z->Has(CMapZone::kReserved);
}

uint32_t TakeFreeZone(CSceneInterpreter& interp, uint16_t, uint32_t next) {
    next = interp.EvalExpression(next);
    CClan* c = ClanOf(ScriptAccumulator);
    if (!c) return next;
    const int16_t z = c->zones.Empty() ? chooseFreeZone(-1, 2) : chooseFreeZone(c->zones[0], 1);
    if (IsFreeZone(z)) c->AddZone(z);
    return next;
}

uint32_t LoseLastZone(CSceneInterpreter& interp, uint16_t, uint32_t next) {
    next = interp.EvalExpression(next);
    CClan* c = ClanOf(ScriptAccumulator);
    if (c && !c->zones.Empty()) {
        const int16_t z = c->zones.Last();
        if (zoneOwner(z) == c->index) MapZone(z)->owner = 0;
        c->zones.RemoveAll(z);
    }
    if (CClan* p = PlayerClan()) p->RecomputeNeighbours();
    return next;
}

// (from, to): whether the second clan seized a zone of the first.
uint32_t SeizeZoneOf(CSceneInterpreter& interp, uint16_t, uint32_t next) {
    CScriptValue v[2];
    next = ReadOperands(interp, next, v);
    CClan* from = ClanOf(v[0]);
    CClan* to = ClanOf(v[1]);
    ScriptSetBool(from && to && to->SeizeZone(from->index));
    return next;
}

}  // namespace

void InstallClanHarmBuiltins() {
    for (const Gift& g : kGifts) SetSceneBuiltin(g.opcode, GiveToClan);
    for (const Harm& h : kHarms) SetSceneBuiltin(h.opcode, HarmClan);
    SetSceneBuiltin(0x624, WreckClanFortifications);
    SetSceneBuiltin(0x620, TakeFreeZone);
    SetSceneBuiltin(0x627, LoseLastZone);
    SetSceneBuiltin(0x639, SeizeZoneOf);
}

}  // namespace wymr
