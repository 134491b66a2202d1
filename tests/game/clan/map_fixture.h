// A small map for the relation and tribe rules: zones with owners and neighbour lists.
#pragma once

#include <initializer_list>
#include <utility>

#include "game/clan/record/clan.h"
#include "game/clan/world/map_model.h"

namespace clan_test {

struct ZoneRow {
    int16_t owner;
    std::initializer_list<int16_t> next;
    uint16_t flags = 0;
};

// Zone i gets row i; links are made both ways and owners get the zone in their list.
inline void MakeMap(std::initializer_list<ZoneRow> rows) {
    CMapModel m;
    for (const ZoneRow& s : rows) {
        CMapZone z;
        z.name = "zone" + std::to_string(m.zones.size());
        z.flags = s.flags;
        z.x = static_cast<int16_t>(10 * m.zones.size());
        m.zones.push_back(z);
    }
    int16_t i = 0;
    for (const ZoneRow& s : rows) {
        for (int16_t n : s.next) {
            m.zones[static_cast<size_t>(i)].next.push_back(n);
            m.zones[static_cast<size_t>(n)].next.push_back(i);
        }
        ++i;
    }
    SetMapModel(std::move(m));
    i = 0;
    for (const ZoneRow& s : rows) {
        if (s.owner > 0) ClanByIndex(s.owner)->AddZone(i);
        ++i;
    }
}

}  // namespace clan_test
