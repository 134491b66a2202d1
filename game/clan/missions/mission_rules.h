// What the missions' return rules share: guarded herd counts and the dangers of the road.
#pragma once

#include <cstdint>

#include "game/clan/record/clan.h"

namespace wymr {

namespace mission {

// The purpose bits of a caravan that carries a gift instead of trading.
constexpr int32_t kGiftExchange = 0x600;

// Cows and food stay in 0..32000; the change is dropped when it would leave that range.
inline void AddGuarded(int16_t& v, int delta) {
    const int r = v + delta;
    if (r >= 0 && r <= 32000) v = static_cast<int16_t>(r);
}

// The danger a party's escort must beat on the road; a resumed party is past it.
int PassageDanger(const CMissionInfo& info);
// The clan between us and the target that waylays the party, or 0 when it is only attacked.
int16_t Waylayer(CClan& player, CClan& target);
// The same among the clans known to lie on the way; feudOffset counts toward the player's feuds.
int16_t WaylayerAmong(CClan& player, const CShortList& between, int feudOffset);
// A treasure reference into the variable, or 0.
void SetTreasureVariable(int16_t n, int16_t treasure);
// The map point lies in one of the clan's zones, or a zone of the clan has its label there.
bool IsKnownPlace(const CClan& c, int x, int y);
// A party reached the target clan: the road there and the target's lands become explored.
void MarkRouteTo(const CClan& from, const CClan& target);
// The clan that waylaid the party as the scenes read it (variable 97), or 0.
void SetWaylayerVariable(int16_t clan);

// The returning entry becomes the scene that tells how the party fared.
inline void Becomes(CPendingScene& entry, int32_t scene, int32_t kind) {
    entry.id = scene;
    entry.kind = kind;
}

}  // namespace mission

}  // namespace wymr
