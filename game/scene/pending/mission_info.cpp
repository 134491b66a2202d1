/*
 * Resets a mission record and moves it to and from the save file, where the fields have no labels,
 * so Save and Load must keep the same order.
 */
#include "game/scene/pending/mission_info.h"

#include "game/scene/save/save_file.h"

namespace wymr {

void CMissionInfo::Clear() {
    weaponthanes = horses = footmen = cows = food = goods = tradeHorses = treasure = 0;
}

void CMissionInfo::Save() const {
    for (int16_t v : {leader, target, travelTime, weaponthanes, horses, footmen, cows, food, goods, tradeHorses,
                      exploreZone, treasure, destX, destY, static_cast<int16_t>(purpose), static_cast<int16_t>(caravanType)})
        SaveFileWriteShort(v);
}

void CMissionInfo::Load() {
    for (int16_t* v : {&leader, &target, &travelTime, &weaponthanes, &horses, &footmen, &cows, &food, &goods,
                       &tradeHorses, &exploreZone, &treasure, &destX, &destY})
        *v = SaveFileReadShort();
    // These two are 32-bit fields stored as shorts, so they cannot join the pointer list above.
    purpose = SaveFileReadShort();
    caravanType = SaveFileReadShort();
}

}  // namespace wymr
