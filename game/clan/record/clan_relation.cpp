/*
 * Writes a clan's relation records to the save file and rebuilds the map from them. The stream
 * carries no field names, so both functions must go through the same fields in the same order and
 * width, and a change to one needs the same change in the other. Loading empties the map first, so
 * a refusal part way leaves only the entries read so far.
 */
#include "game/clan/record/clan_relation.h"

#include "game/scene/save/save_file.h"

namespace wymr {

void SaveClanRelations(const ClanRelationMap& relations) {
    SaveFileWriteShort(static_cast<int16_t>(relations.size()));
    for (const auto& [index, r] : relations) {
        SaveFileWriteShort(index);
        for (int16_t v : {r.attitude, r.captivesTaken, r.favors, r.alliance, r.feud}) SaveFileWriteShort(v);
        for (bool b : {r.tradeRoute, r.nearby, r.adjacent}) SaveFileWriteBool(b);
        for (int16_t v : {r.counter49, r.raidStreak, r.spare1, r.grievance, r.spare2, r.resentment, r.tributePaid,
                          r.tributeReceived[0], r.tributeReceived[1], r.tributeReceived[2], r.counter91})
            SaveFileWriteShort(v);
        // Contact is 32 bits wide in memory but only its low 16 bits are saved.
        SaveFileWriteShort(static_cast<int16_t>(r.contact));
    }
}

void LoadClanRelations(ClanRelationMap& relations, int maxClan) {
    relations.clear();
    // Read as unsigned, so a negative count becomes a large one and is refused below.
    int n = static_cast<uint16_t>(SaveFileReadShort());
    // Entry 0 is the record that scripts reach through variable 0.
    if (n > maxClan + 1) throw SaveCode("frmt");
    for (int i = 0; i < n; ++i) {
        int16_t index = SaveFileReadShort();
        if (index < 0 || index > maxClan) throw SaveCode("frmt");
        CClanRelation& r = relations[index];
        for (int16_t* v : {&r.attitude, &r.captivesTaken, &r.favors, &r.alliance, &r.feud}) *v = SaveFileReadShort();
        for (bool* b : {&r.tradeRoute, &r.nearby, &r.adjacent}) *b = SaveFileReadBool();
        for (int16_t* v : {&r.counter49, &r.raidStreak, &r.spare1, &r.grievance, &r.spare2, &r.resentment,
                           &r.tributePaid, &r.tributeReceived[0], &r.tributeReceived[1], &r.tributeReceived[2],
                           &r.counter91})
            *v = SaveFileReadShort();
        r.contact = SaveFileReadShort();
    }
}

}  // namespace wymr
