// Small maps for the clan rules, written by the map writer and loaded through the zone
// model's own reader: zones with owners and neighbour lists, one pixel each, in a row.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <utility>

#include "game/clan/record/clan.h"
#include "game/clan/world/world_content.h"
#include "game/clan/world/zone_model.h"
#include "tools/mapbuild/mapbuild.h"

namespace clan_test {

using namespace wymr;

// Writes the map and loads it as the game's zone table. A fixture the writer or the reader
// refuses is a broken test (the fuzz targets share it, so no test framework here): stop.
inline void LoadTestMap(const mapbuild::Map& map) {
    std::string error;
    const std::string bytes = mapbuild::Write(map, error);
    if (error.empty() && !loadMapBytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), "test map"))
        error = MapLoadError();
    if (!error.empty()) {
        std::fprintf(stderr, "test map refused: %s\n", error.c_str());
        std::abort();
    }
}

inline void ClearTestMap() { mapZones.clear(); }

// Zone i is named "zone<i>", one pixel at x = 10 i (its label point), with no neighbours.
inline mapbuild::Map RowMap(size_t count) {
    mapbuild::Map m;
    for (size_t i = 0; i < count; ++i) {
        m.zones.push_back(mapbuild::BoxZone("zone" + std::to_string(i), static_cast<int>(10 * i), 0, 1, 1));
        m.zones.back().neighbours.emplace();
    }
    return m;
}

inline void Link(mapbuild::Map& m, int a, int b) {
    m.zones[static_cast<size_t>(a)].neighbours->push_back(b);
    m.zones[static_cast<size_t>(b)].neighbours->push_back(a);
}

// Names the fixed home zone of a clan in the world content.
inline void SetHomeZoneName(int clan, const std::string& name) {
    WorldContent w = World();
    w.homeZones[static_cast<int16_t>(clan)] = name;
    SetWorldContent(std::move(w));
}

struct ZoneRow {
    int16_t owner;
    std::initializer_list<int16_t> next;
    uint16_t attributes = 0;
};

// Zone i gets row i; links are made both ways and owners get the zone in their list.
inline void MakeMap(std::initializer_list<ZoneRow> rows) {
    mapbuild::Map m = RowMap(rows.size());
    int i = 0;
    for (const ZoneRow& s : rows) {
        m.zones[static_cast<size_t>(i)].attributes = s.attributes;
        for (int16_t n : s.next) Link(m, i, n);
        ++i;
    }
    LoadTestMap(m);
    i = 0;
    for (const ZoneRow& s : rows) {
        if (s.owner > 0) ClanByIndex(s.owner)->AddZone(static_cast<int16_t>(i));
        ++i;
    }
}

}  // namespace clan_test
