#include "game/clan/record/treasure_set.h"

#include "game/scene/save/save_file.h"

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
    if (k != kTreasureKinds && k != 127) throw SaveCode("frmt");
    for (int i = 0; i < k; ++i) {
        count[i] = SaveFileReadShort();
        bearer[i] = SaveFileReadShort();
    }
}
