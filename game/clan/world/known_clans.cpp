#include "game/clan/world/known_clans.h"

#include "game/clan/record/clan.h"
#include "game/clan/world/zone_model.h"

namespace wymr {

namespace {

CShortList KnownOwners(const CShortList& zones, int a, int b) {
    CShortList out;
    CClan* player = PlayerClan();
    for (int16_t zone : zones.Items()) {
        const int16_t o = zoneOwner(zone);
        if (o <= 0 || o == a || o == b || o > ClanCount() || !ClanByIndex(o)->active) continue;
        // The lookup gives a clan with no record yet an empty one, as the relation map does.
        if (player && player->Relation(o).contact > 0) out.Add(o);
    }
    out.SortUnique();
    return out;
}

}  // namespace

CShortList knownClansBetween(int a, int b) {
    if (a == 0 || b == 0 || !PlayerClan()) return {};
    return KnownOwners(zonesBetween(ClanByIndex(a)->zones, ClanByIndex(b)->zones), a, b);
}

CShortList knownClansToward(int clan, int x, int y) {
    const int16_t t = zoneAt(x, y);
    if (t < 0 || !PlayerClan()) return {};
    return KnownOwners(zonesBetween(ClanByIndex(clan)->zones, CShortList{t}), clan, clan);
}

}  // namespace wymr
