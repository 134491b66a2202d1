/*
 * Keeps two parallel arrays indexed by kind minus one, the count owned and the bearer. Adding and
 * removing ignore invalid kinds and keep the count within 0 and INT16_MAX; neither touches the
 * bearer.
 */
#include "game/clan/record/treasure_set.h"

#include "game/scene/dice/dice.h"
#include "game/scene/save/save_file.h"

namespace wymr {

TreasureSet::TreasureSet() {
    for (int i = 0; i < kTreasureKinds; ++i) count[i] = 0, bearer[i] = -1;
}

void TreasureSet::AddTreasure(int n) {
    if (Valid(n) && count[n - 1] < INT16_MAX) ++count[n - 1];
}

void TreasureSet::RemoveTreasure(int n) {
    if (Valid(n) && count[n - 1] > 0) --count[n - 1];
}

void TreasureSet::Save() const {
    SaveFileWriteShort(kTreasureKinds);
    for (int i = 0; i < kTreasureKinds; ++i) {
        SaveFileWriteShort(count[i]);
        SaveFileWriteShort(bearer[i]);
    }
}

void TreasureSet::Load() {
    int k = SaveFileReadShort();
    // Checked before the loop because k bounds the writes into both arrays.
    if (k != kTreasureKinds && k != 127) throw SaveCode("frmt");
    for (int i = 0; i < k; ++i) {
        count[i] = SaveFileReadShort();
        bearer[i] = SaveFileReadShort();
    }
}

int16_t TreasureSet::TreasureTotal() const {
    int n = 0;
    for (int16_t c : count) n += c;
    return static_cast<int16_t>(n > INT16_MAX ? INT16_MAX : n);
}

int16_t TreasureSet::TreasureKindsOwned() const {
    int n = 0;
    for (int16_t c : count) n += c > 0;
    return static_cast<int16_t>(n);
}

// Walks the counts, subtracting each from the roll. With counts 2, 0, 3 a roll of 3 goes to 1, 1,
// -2 and gives kind 3. A kind with count 0 leaves r positive and so cannot be drawn.
int16_t TreasureSet::RandomTreasureFromSet() const {
    const int total = TreasureTotal();
    if (total <= 0) return 0;
    int r = RollDie(total);
    for (int i = 0; i < kTreasureKinds; ++i) {
        r -= count[i];
        if (r <= 0) return static_cast<int16_t>(i + 1);
    }
    return 0;
}

}  // namespace wymr
