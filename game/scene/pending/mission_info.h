// A party the player has sent away (emissary, caravan, exploration, raid): who leads it, where
// it goes, what it takes along. Its pending entry carries the record until the party returns.
#pragma once

#include <cstdint>

#include "game/scene/words/world_kinds.h"

namespace wymr {

struct CMissionInfo {
    int16_t leader = 0;  // person id in the player's clan
    int16_t target = 0;  // clan index, or minus a tribe index
    int32_t purpose = 0;
    int16_t travelTime = 0;  // also the pending countdown
    int16_t weaponthanes = 0;
    int16_t horses = 0;
    int16_t footmen = 0;
    int16_t cows = 0;
    int16_t food = 0;
    int16_t goods = 0;
    int16_t tradeHorses = 0;
    int32_t caravanType = 0;
    int16_t exploreZone = 0;
    int16_t treasure = 0;
    int16_t destX = 0;
    int16_t destY = 0;

    // Empties the party and its cargo; where it goes and why stay.
    void Clear();
    // 16 signed 16-bit values; purpose and caravan type keep their low 16 bits.
    void Save() const;
    void Load();
};

}  // namespace wymr
