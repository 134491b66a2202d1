// How another clan stands to a clan: one record per other clan, kept in the clan's map by
// that clan's index. A new record is all zero; looking up a missing index inserts one.
#pragma once

#include <cstdint>
#include <map>

namespace wymr {

struct CClanRelation {
    int16_t attitude = 0;
    int16_t captivesTaken = 0;
    int16_t favors = 0;
    int16_t alliance = 0;
    int16_t feud = 0;
    bool tradeRoute = false;
    bool nearby = false;
    bool adjacent = false;
    int32_t contact = 0;
    int16_t counter49 = 0;
    int16_t raidStreak = 0;
    int16_t spare1 = 0;
    int16_t grievance = 0;
    int16_t spare2 = 0;
    int16_t resentment = 0;
    int16_t tributePaid = 0;
    int16_t tributeReceived[3] = {};
    int16_t counter91 = 0;
};

using ClanRelationMap = std::map<int16_t, CClanRelation>;

// Save form: u16 entry count, then per entry in ascending index the u16 index and the record.
// Loading clears the map; an index outside 0..maxClan (0: the record scripts reach through
// variable 0) or more entries than that are refused with 'frmt'.
void SaveClanRelations(const ClanRelationMap& relations);
void LoadClanRelations(ClanRelationMap& relations, int maxClan);

}  // namespace wymr
