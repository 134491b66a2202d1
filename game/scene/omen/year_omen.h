// The year's omen: drawn at Sacred Time, kept for the year. Many omens queue a scene now and
// its outcome a year later; a few change a value at once.
#pragma once

#include <cstdint>

constexpr int kOmenCodes = 78;
extern int16_t YearOmen;  // -1 none, 0..77

// 1 good, 0 neutral, -1 bad, -2 very bad; 0 outside 0..77.
int OmenValue(int code);

// What the omen asks of the player clan; installed by the clan model, each hook optional.
struct COmenHooks {
    int (*problemCount)() = nullptr;
    int (*cows)() = nullptr;
    int (*ownedTreasureKinds)() = nullptr;
    int (*unknownBlessingCount)(int deity) = nullptr;  // 0: the player's whole deity list
    void (*changeMagic)(int delta) = nullptr;
};
void SetOmenHooks(const COmenHooks& hooks);

int16_t DrawYearOmen();
void ClearYearOmen();
