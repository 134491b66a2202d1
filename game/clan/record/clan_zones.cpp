// A clan's land on the map, its leaders' fighting ratings, the share of new adults and its
// trade level.
#include "game/clan/record/clan.h"
#include "game/clan/world/world_content.h"
#include "game/clan/world/zone_model.h"
#include "game/scene/dice/dice.h"
#include "game/scene/text/text_buffer.h"
#include "game/scene/vars/script_vars.h"

namespace wymr {

namespace {

// Gives a clan its land and works out ratings, growth and trade from its people and relations.
// HomeZone picks named or free zones and passes them to AddZone, which keeps the clan's zone list
// and the owner on the map in step; the player's version then adds the claimed land.
// TradeRouteCount feeds CrafterLimit and MarketLevel, and CrafterLimit in turn decides whether
// GrowPopulation may add crafters. A negative zone number means no zone, and AddZone ignores it.
int16_t NamedZone(int clan) {
    const std::string name = HomeZoneName(clan);
    // A fixed home stays the clan's even when a clan set up earlier took it as extra land:
    // AddZone takes it back from that clan.
    return name.empty() ? -1 : zonesNamed(name, false);
}

}  // namespace

void CClan::AddZone(int16_t zone) {
    if (zone < 0) return;
    CMapZone* z = MapZone(zone);
    // A zone has one holder: the one it passes from lets go of it.
    if (z && z->owner > 0 && z->owner != index && z->owner <= ClanCount()) ClanByIndex(z->owner)->zones.RemoveAll(zone);
    // A zone the map does not know still joins the list; it just has no owner to set.
    zones.Add(zone);
    if (z) z->owner = index;
}

void CClan::MapPosition(int16_t& x, int16_t& y) const { zonesCentre(zones, x, y); }

bool CClan::HasMarkedZone() const {
    for (int16_t z : zones.Items())
        if (const CMapZone* m = MapZone(z); m && m->Has(CMapZone::kMarker)) return true;
    return false;
}

int16_t CClan::HomeZone(int16_t zoneHint, int extraZones, bool newGame) {
    // A clan with land gets no more from this method, so asking again is cheap and changes nothing
    // here.
    if (!zones.Empty()) return zones[0];
    int16_t z = -1;
    // These clans get at most one zone and leave before the harvest factor is set.
    if (index == 29 || index == 32 || index == 34 || index == 37 || index == 31) {
        z = index == 31 && newGame ? chooseFreeZone(-1, 0) : NamedZone(index);
        AddZone(z);
        return z;
    }
    // The remaining faction clans have no home, nor do clans 7 and 20 outside a new game.
    if (kind == kFactionClanKind || ((index == 7 || index == 20) && !newGame)) return -1;
    if (IsPlayer()) z = NamedZone(index);
    else if (index <= 6) {
        // Clans up to 6 prefer their named zone and fall back on a free one.
        z = NamedZone(index);
        if (z < 0) z = chooseFreeZone(-1, 1);
    }
    else z = zoneHint >= 0 ? zoneHint : chooseFreeZone(-1, index < 45 ? 1 : 2);
    if (z < 0) {
        harvestFactor = 1.0;
        return -1;
    }
    AddZone(z);
    const int16_t next = chooseFreeZone(z, 0);
    if (next >= 0) {
        AddZone(next);
        // The answer is the zone added last, while a later call returns zones[0].
        z = next;
        // The die is rolled only when the first two tests pass, so reordering them would change
        // the sequence of random numbers.
        if (index > 6 && extraZones > 2 && RollDie(2) == 1) {
            const int16_t more = chooseFreeZone(next, 0);
            if (more >= 0) AddZone(more), z = more;
        }
    }
    harvestFactor = 1.0;
    return z;
}

int16_t CPlayerClan::HomeZone(int16_t zoneHint, int extraZones, bool newGame) {
    int16_t z = CClan::HomeZone(zoneHint, extraZones, newGame);
    // The claim is applied on every call, even when the base method returns an existing home at
    // once. Claim 2 adds 50 wild land and no zone, claim 3 tries for one zone and adds 100, claim
    // 4 tries for two and adds 200.
    if (landClaim == 2) wildLand = Sat16(wildLand + 50);
    if (landClaim != 3 && landClaim != 4) return z;
    // The claimed zone becomes the answer even when none was free (-1); the next ask from -1
    // then looks anywhere on the map.
    auto claim = [&](int16_t near) {
        const int16_t found = chooseFreeZone(near, 0);
        AddZone(found);
        return found;
    };
    z = claim(z);
    wildLand = Sat16(wildLand + 100);
    if (landClaim == 4) {
        // The second search starts from the clan's first zone, or from 0 when it has no land. If
        // that finds nothing, one more search starts from the zone just claimed.
        const int16_t again = claim(zones.Empty() ? 0 : zones[0]);
        z = again >= 0 ? again : claim(z);
        wildLand = Sat16(wildLand + 100);
    }
    return z;
}

int16_t CClan::LeaderRating() {
    const CPerson* p = Person(EnsureWarLeader());
    // Without a leader the rating is 1. The cast at the end drops the fraction, so 3.9 counts as
    // 3.
    double r = p ? p->SkillRating(3) : 1.0;
    if (index == 31 || index == 32) r += ScriptVarGetInt(kVarClans31And32LeaderBonus);
    return static_cast<int16_t>(r);
}

int16_t CClan::LeaderRating2() {
    const CPerson* p = Person(EnsureWarLeader());
    double r = p ? p->Rating(18) : 1.0;
    if (index == 31 || index == 32) r += ScriptVarGetInt(kVarClans31And32LeaderBonus);
    return static_cast<int16_t>(r);
}

namespace {

// The acting leader a scene named in variable 229, or null.
const CPerson* ActingLeader(const CClan& clan) {
    const int id = ScriptVars[kVarActingLeader].PersonIndex();
    return id > 0 ? clan.Person(id) : nullptr;
}

}  // namespace

// A leader named by the scene goes before the war leader; if the variable names nobody in this
// clan, the usual rating applies.
int16_t CPlayerClan::LeaderRating() {
    const CPerson* p = ActingLeader(*this);
    return p ? static_cast<int16_t>(p->SkillRating(3)) : CClan::LeaderRating();
}

int16_t CPlayerClan::LeaderRating2() {
    const CPerson* p = ActingLeader(*this);
    return p ? static_cast<int16_t>(p->Rating(18)) : CClan::LeaderRating2();
}

void CClan::GrowPopulation(int16_t n) {
    if (n <= 0) return;
    // Room is settled once for the whole batch, not per person. Wild land of 50 gives 12.5, cut to
    // 12, so there is room with up to 11 healthy hunters.
    const bool huntersRoom = hunters.healthy < static_cast<int>(wildLand * 0.25);
    const bool craftersRoom = crafters.healthy < CrafterLimit();
    for (int i = 0; i < n; ++i) {
        const int g = RollDie(100);
        // With room everywhere, rolls 1 to 3 make nobles, 4 to 19 hunters, 20 to 29 crafters and
        // the rest farmers. Without room for hunters, their rolls pass to the crafters, and to the
        // farmers if those are full too.
        CPopulationGroup& to = g <= 3 ? nobles : g < 20 && huntersRoom ? hunters : g < 30 && craftersRoom ? crafters : farmers;
        to.healthy = Sat16(to.healthy + 1);
    }
}

void CPlayerClan::GrowPopulation(int16_t n) {
    adultsAdded = Sat16(adultsAdded + n);
    CClan::GrowPopulation(n);
}

int16_t CClan::TradeRouteCount() {
    // Other clans have a fixed number by index; the player's routes are counted from the
    // relations.
    if (!IsPlayer()) return index == 23 ? 8 : index == 10 ? 3 : 4;
    int n = 0;
    for (const auto& [c, r] : relations) {
        // The range test must come before the clan is looked up by that number.
        if (!r.tradeRoute || c < 1 || c > ClanCount()) continue;
        const CClan* other = ClanByIndex(c);
        // Faction clans are left out, except 31 and 32.
        n += other->active && (other->kind != kFactionClanKind || c == 31 || c == 32);
    }
    return static_cast<int16_t>(n);
}

int16_t CClan::CrafterLimit() {
    // Three routes, setup choice 7 and a tribe give 12 + 2 + 3 = 17.
    return static_cast<int16_t>(4 * TradeRouteCount() + (SetupChoice() == 7 ? 2 : 0) + (tribe != 0 ? 3 : 0));
}

int16_t CClan::MarketLevel() {
    if (index == 23) return 3;
    if (!IsPlayer()) return 2;
    const int n = TradeRouteCount();
    // For the player, 1 to 3 routes give level 1, 4 to 7 level 2, and 8 or more level 3.
    // MarketText uses the level as an index into four words, so it must stay within 0 to 3.
    return n == 0 ? 0 : n <= 3 ? 1 : n <= 7 ? 2 : 3;
}

const char* CClan::MarketText() {
    static constexpr const char* kWords[] = {"None", "Annual", "Seasonal", "Weekly"};
    SharedTextBuffer().Assign(kWords[MarketLevel()]);
    return SharedTextBuffer().Text();
}

}  // namespace wymr
