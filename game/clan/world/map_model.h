// What the clan rules need of the map: its zones with their owners, label positions, flags
// and neighbour lists. The map screen fills the table from its map data; until then (and in
// a world without a map) it is empty and every query answers "no zone".
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "game/clan/record/short_list.h"

struct CMapZone {
    static constexpr uint16_t kClosed = 0x8000;  // takes no owner
    static constexpr uint16_t kOtherKind = 0x10;  // the kind chooseFreeZone tells apart
    static constexpr uint8_t kMarker = 2;

    std::string name;
    int16_t owner = 0;  // clan index, 0 none
    int16_t x = 0, y = 0;  // label position in map pixels
    uint16_t flags = 0;
    uint8_t marks = 0;
    bool canTakeClan = true;
    std::vector<int16_t> next;  // zones next to this one
};

struct CMapModel {
    std::vector<CMapZone> zones;
    // The fixed home zone's name of a clan (the player's home, the factions' places).
    std::map<int16_t, std::string> homeNames;
};

CMapModel& MapModel();
// Replaces the map (an empty model removes it).
void SetMapModel(CMapModel model);
// A new game's map: every zone without an owner.
void ResetMapState();

// The zone record, or null outside the table.
CMapZone* MapZone(int zone);
// 0 for no owner, for a zone outside the table and for a closed zone.
int16_t zoneOwner(int zone);
void SetZoneOwner(int zone, int16_t clan);
bool ZoneCanTakeClan(int zone);
bool ZoneClosed(int zone);
// The union of the neighbour lists, sorted, without repeats.
CShortList neighbourZones(const CShortList& zones);
// The zones reachable from the zone through zones of the same owner (the zone first).
CShortList clanLandZones(int zone);
// Mean label position (integer division); 0, 0 for an empty list.
void zoneLabelCentre(const CShortList& zones, int16_t& x, int16_t& y);
// A zone of that name (one at random among several); unownedOnly counts only zones without
// an owner; -1 when none.
int16_t zonesNamed(const std::string& name, bool unownedOnly);
// start -1: a random unowned open zone of the kind (1: bit 0x10 clear and able to take a
// clan; 2: bit 0x10 set; other: bit 0x10 clear), 0 after 10000 misses. Otherwise an unowned
// zone of the start zone's land or next to it, at random, -1 when none.
int16_t chooseFreeZone(int start, int sizeValue, int kind);
// The fixed home name of a clan, empty when the map gives it none.
std::string HomeZoneName(int clan);

// The map section of the save file: the zone count, then each zone's owner. A load refuses
// ('frmt') a count other than the map's own.
void SaveMapState();
void LoadMapState();
