/*
 * Holds the zone table and answers the clan rules' questions about owners, neighbours and free
 * land. Lookups go through MapZone, whose null for an index outside the table becomes each query's
 * empty answer. Owners are the only part written to a save; the rest of the table has to be in
 * place before a load.
 */
#include "game/clan/world/map_model.h"

#include "game/scene/dice/dice.h"
#include "game/scene/save/save_file.h"

namespace {

CMapModel g_map;

bool Open(const CMapZone& z) { return !(z.flags & CMapZone::kClosed); }

}  // namespace

CMapModel& MapModel() { return g_map; }
void SetMapModel(CMapModel model) { g_map = std::move(model); }

void ResetMapState() {
    for (CMapZone& z : g_map.zones) z.owner = 0;
}

CMapZone* MapZone(int zone) {
    if (zone < 0 || zone >= static_cast<int>(g_map.zones.size())) return nullptr;
    return &g_map.zones[static_cast<size_t>(zone)];
}

// A closed zone answers 0 even if SetZoneOwner stored a clan in it, because the stored value is
// not checked there.
int16_t zoneOwner(int zone) {
    const CMapZone* z = MapZone(zone);
    return z && Open(*z) ? z->owner : 0;
}

void SetZoneOwner(int zone, int16_t clan) {
    if (CMapZone* z = MapZone(zone)) z->owner = clan;
}

bool ZoneCanTakeClan(int zone) {
    const CMapZone* z = MapZone(zone);
    return z && Open(*z) && z->canTakeClan;
}

bool ZoneClosed(int zone) {
    const CMapZone* z = MapZone(zone);
    return z && !Open(*z);
}

CShortList neighbourZones(const CShortList& zones) {
    CShortList out;
    for (int16_t zone : zones.Items())
        if (const CMapZone* z = MapZone(zone))
            for (int16_t n : z->next) out.Add(n);
    out.SortUnique();
    return out;
}

// The list grows while it is walked, so each added zone has its own neighbours examined in turn.
// Each entry was found in the table before it was added, which is why the inner lookup is used
// without a null test. An unowned start collects the connected unowned zones.
CShortList clanLandZones(int zone) {
    CShortList land;
    const CMapZone* start = MapZone(zone);
    if (!start) return land;
    land.Add(static_cast<int16_t>(zone));
    for (int i = 0; i < land.Size(); ++i)
        for (int16_t n : MapZone(land[i])->next) {
            const CMapZone* z = MapZone(n);
            if (z && z->owner == start->owner && !land.Contains(n)) land.Add(n);
        }
    return land;
}

// Zones outside the table are left out of both the sums and the divisor.
void zoneLabelCentre(const CShortList& zones, int16_t& x, int16_t& y) {
    long sx = 0, sy = 0;
    int n = 0;
    for (int16_t zone : zones.Items())
        if (const CMapZone* z = MapZone(zone)) sx += z->x, sy += z->y, ++n;
    x = static_cast<int16_t>(n ? sx / n : 0);
    y = static_cast<int16_t>(n ? sy / n : 0);
}

int16_t zonesNamed(const std::string& name, bool unownedOnly) {
    CShortList found;
    for (size_t i = 0; i < g_map.zones.size(); ++i) {
        const CMapZone& z = g_map.zones[i];
        if (z.name == name && (!unownedOnly || z.owner == 0)) found.Add(static_cast<int16_t>(i));
    }
    if (found.Empty()) return -1;
    // A single match is returned without a roll, so it uses up no random number.
    return found.Size() == 1 ? found[0] : found[RollDie(found.Size()) - 1];
}

int16_t chooseFreeZone(int start, int, int kind) {
    const int count = static_cast<int>(g_map.zones.size());
    if (start < 0) {
        for (int tries = 0; count > 0 && tries < 10000; ++tries) {
            const int i = RollDie(count) - 1;
            const CMapZone& z = g_map.zones[static_cast<size_t>(i)];
            if (z.owner != 0 || !Open(z)) continue;
            const bool other = z.flags & CMapZone::kOtherKind;
            // Kind 2 wants the flag set; other kinds want it clear, and kind 1 also asks that the
            // zone can take a clan.
            if (kind == 2 ? other : !other && (kind != 1 || ZoneCanTakeClan(i))) return static_cast<int16_t>(i);
        }
        return 0;
    }
    // An unowned start zone is part of its own land and can itself be chosen; a start outside the
    // table gives an empty list and so -1.
    CShortList land = clanLandZones(start);
    land.AppendList(neighbourZones(land));
    land.SortUnique();
    CShortList free;
    for (int16_t zone : land.Items())
        if (const CMapZone* z = MapZone(zone); z && z->owner == 0 && Open(*z)) free.Add(zone);
    if (free.Empty()) return -1;
    return free.Size() == 1 ? free[0] : free[RollDie(free.Size()) - 1];
}

std::string HomeZoneName(int clan) {
    auto it = g_map.homeNames.find(static_cast<int16_t>(clan));
    return it == g_map.homeNames.end() ? std::string() : it->second;
}

void SaveMapState() {
    SaveFileWriteShort(static_cast<int16_t>(g_map.zones.size()));
    for (const CMapZone& z : g_map.zones) SaveFileWriteShort(z.owner);
}

void LoadMapState() {
    // The count is compared before any owner is written, so a refused save leaves the owners as
    // they were.
    if (SaveFileReadShort() != static_cast<int16_t>(g_map.zones.size())) throw SaveCode("frmt");
    for (CMapZone& z : g_map.zones) z.owner = SaveFileReadShort();
}
