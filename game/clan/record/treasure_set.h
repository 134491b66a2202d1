// The treasures a clan owns: a count and a bearer (person id, -1 none) per kind 1..133.
#pragma once

#include <cstdint>

namespace wymr {

constexpr int kTreasureKinds = 133;

struct TreasureSet {
    TreasureSet();
    bool TreasureOwned(int n) const { return Valid(n) && count[n - 1] > 0; }
    bool TreasureMissing(int n) const { return Valid(n) && count[n - 1] == 0; }
    void AddTreasure(int n);
    void RemoveTreasure(int n);
    int16_t TreasureTotal() const;
    int16_t TreasureKindsOwned() const;
    // A kind drawn with the counts as weights; 0 when the set is empty.
    int16_t RandomTreasureFromSet() const;
    int16_t Bearer(int n) const { return Valid(n) ? bearer[n - 1] : -1; }
    static bool Valid(int n) { return n >= 1 && n <= kTreasureKinds; }

    // u16 133, then a u16 count and a u16 bearer per kind. Loading accepts 133 or the older
    // 127 (later kinds keep their values); any other kind count is refused with 'frmt'.
    void Save() const;
    void Load();

    int16_t count[kTreasureKinds];
    int16_t bearer[kTreasureKinds];
};

}  // namespace wymr
