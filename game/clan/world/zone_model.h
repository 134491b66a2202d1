// The home region's zones: the map file loaded once into one table, each zone's owner as
// game state (a block of the save file), and the questions the clan model, the scene engine
// and the map screens ask of it. Runs on the game's thread only.
//
// Map file (little-endian, no magic): u16 zone count, then per zone u16 width, height,
// left, top, label x and y (relative to left and top), u8 name length (0..99) and the name,
// u16 attributes low and high half, u16 neighbour count and the u16 indices, then height
// rows of stride bytes of hit mask (leftmost column in the top bit of a byte).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/crt/crt.h"
#include "game/clan/record/short_list.h"

namespace wymr {

constexpr const char* kMapFileName = "WyMr/Map.tirnmap";
constexpr size_t kMaxZoneName = 99;
constexpr int kMaxZones = 32767;
constexpr size_t kMaxZoneMask = 65535;

// One horizontal stretch of a zone's mask, absolute map pixels, last x inclusive.
struct ZoneRun {
    int16_t firstX;
    int16_t lastX;
    int16_t y;
};
static_assert(sizeof(ZoneRun) == 6);

struct CMapZone {
    static constexpr uint32_t kMarker = 0x02;     // asked for by the scene engine
    static constexpr uint32_t kOtherKind = 0x10;  // the land kind chooseFreeZone tells apart
    static constexpr uint32_t kReserved = 0x8000;  // never free land

    std::vector<uint8_t> mask;  // height rows of stride bytes
    std::vector<ZoneRun> runs;  // built by zoneRuns on first use
    int16_t left = 0, top = 0, stride = 0, width = 0, height = 0;
    int16_t labelX = 0, labelY = 0, bottom = 0, right = 0;
    std::string name;
    uint32_t attributes = 0;  // low half: the file's first value
    std::vector<int16_t> neighbours;  // file order, never the zone itself
    int16_t owner = 0;  // clan index, 0 nobody
    int16_t index = 0;

    bool Has(uint32_t bit) const { return (attributes & bit) != 0; }
    // Whether the mask covers column and row of the zone's rectangle (false outside it).
    bool Covers(int column, int row) const;
};

// The zone table in file order.
extern std::vector<CMapZone> mapZones;
// Set when the game data was downloaded: game files are opened below it.
extern std::string downloadedDataRoot;
// The file a game path is read from: with a data root, the root takes the place of the
// path's first four characters (the shipped data folder), unless localOnly.
std::string GameDataPath(const std::string& path, bool localOnly);

zu::FILE* openGameDataFile(const char* path, const char* mode);

// Reads the map file into the table. A missing or malformed file leaves the table empty and
// answers false; the reason goes to the debug output and to MapLoadError.
bool loadMap(const char* path = kMapFileName);
const std::string& MapLoadError();
// The same from bytes in memory; name only labels the error.
bool loadMapBytes(const uint8_t* data, size_t size, const char* name);

// Null outside the table.
CMapZone* MapZone(int zone);
int ZoneCount();

int16_t zoneAt(int x, int y);
// 0 when unowned or outside the table.
int16_t zoneOwner(int zone);
CShortList neighbourZones(const CShortList& zones);
CShortList clanLandZones(int zone);
bool hasFreeNeighbour(int zone);
// near -1: a random free zone of the kind, 0 after 10000 misses (-1 with no map). Otherwise
// a free zone around the land of near's owner, -1 when none.
int16_t chooseFreeZone(int near, int kind);
int16_t zonesNamed(const std::string& name, bool unownedOnly);
void zonesCentre(const CShortList& zones, int16_t& x, int16_t& y);
const char* compassDirection(int zone, int x, int y);
CShortList zonesBetween(const CShortList& a, const CShortList& b);
const std::vector<ZoneRun>& zoneRuns(int zone);

// The save file's map block: the zone count, then each owner. A count unlike the map's
// throws 'frmt' before any owner changes.
void saveMapState();
void loadMapState();
void resetMapState();

}  // namespace wymr
