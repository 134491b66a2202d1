// The fixed shape of each deity's holy places and blessings (deities 1..20, row d - 1):
// which blessing slot a holy-place position carries, the order in which holy places grant
// blessings, which slots and positions the game names, and the highest level allowed.
#pragma once

#include <cstdint>

#include "game/clan/record/clan.h"

namespace wymr {

namespace blessings {

constexpr uint8_t kNone = 0xFF;
// The blessing slot that each holy-place position 0..4 carries (kNone for none).
extern const uint8_t kPositionSlot[kDeities][5];
// The positions in the order in which holy places grant permanent blessings (0 ends).
extern const int8_t kGrantOrder[kDeities][4];

constexpr bool ValidDeity(int d) { return d >= 1 && d <= kDeities; }
// Bit s: slot s of the deity holds a blessing (slot 4, learning, is never one).
bool SlotNamed(int d, int slot);
// Bit k: position k of the deity has a name on the holy-place screens.
bool PositionNamed(int d, int position);
int16_t MaxLevel(int d);
// The deity of a deity bit, 0 when it names none.
int DeityOfBit(uint32_t bit);
// The mystery that learning from deity d can raise, 0 for none.
int16_t RelatedMystery(int d);

}  // namespace blessings

}  // namespace wymr
