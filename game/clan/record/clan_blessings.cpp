// The shrine that the set-up builds and the blessing test that the ratings and the levy ask.
#include "game/clan/record/clan.h"

namespace {

constexpr uint8_t N = 0xFF;
// The blessing slot that each holy-place position 0..4 of a deity carries (N none).
constexpr uint8_t kPositionSlot[kDeities][5] = {
    {N, 1, N, N, N}, {N, N, N, N, N}, {N, 0, 1, N, N}, {N, 0, 1, N, N}, {N, 0, 3, 1, 2},
    {N, 0, 1, 3, 2}, {N, N, N, N, N}, {N, 0, 2, 1, 3}, {N, 0, 1, 2, 3}, {N, N, 0, N, N},
    {N, 1, 2, 3, N}, {N, N, N, N, N}, {N, 0, N, N, N}, {N, 1, 0, 2, N}, {N, 0, 1, 2, 3},
    {N, 0, N, N, 0}, {N, 0, 1, N, N}, {N, 1, 0, 2, N}, {N, 0, 1, N, N}, {N, 1, 2, 3, N},
};
// The positions in the order in which holy places grant their blessings (0 ends).
constexpr int8_t kGrantOrder[kDeities][4] = {
    {1}, {}, {2, 1}, {2, 1}, {4, 2, 3, 1}, {2, 3, 4, 1}, {}, {1, 3, 4, 2}, {3, 2, 1, 4}, {2},
    {2, 1, 3}, {}, {1}, {1, 2, 3}, {2, 1, 3, 4}, {1}, {2, 1}, {2, 1, 3}, {1, 2}, {},
};

int DeityOfBit(uint32_t bit) {
    for (int d = 1; d <= kDeities; ++d)
        if (bit & DeityBit(d)) return d;
    return 0;
}

}  // namespace

void CClan::BuildShrine(uint32_t deityBit) {
    shrineMask |= deityBit;
    int d = DeityOfBit(deityBit);
    if (d == 0) return;
    const uint8_t* slots = kPositionSlot[d - 1];
    int8_t* known = blessingKnowledge[d - 1];
    int k = kGrantOrder[d - 1][0];
    if (slots[k] != N && known[slots[k]] == 0) {
        for (int p = 0; p < 5; ++p)
            if (slots[p] != N && known[slots[p]] == 1) {
                k = p;
                break;
            }
    }
    if (slots[k] != N) known[slots[k]] = 1;
    templeBlessing[d - 1][k] = 1;
    if (d == 13) {
        CClanRelation& r = relations[36];
        r.attitude = Sat16(r.attitude + 5);
    }
}

bool CClan::HasBlessing(int deity, int position, int slot) const {
    if (deity < 1 || deity > kDeities || position < 0 || position > 4 || slot < 0 || slot > 4) return false;
    return templeBlessing[deity - 1][position] != 0 || blessingCountdown[deity - 1][slot] != 0;
}
