// What the person record draws from its pools (inside the clan model only).
#pragma once

#include <cstdint>

namespace wymr {

struct KindTemplate {
    char sex;  // 'M', 'F' or 'e' (either)
    int8_t deityA, deityB;
    int8_t primary, secondary, weak;
};

// The next template of a kind whose sex letter fits ('M' or 'F').
const KindTemplate& TakeKindTemplate(int kind, char sexLetter);
// The next portrait row; with allowTrickster false never a trick row.
int TakePortraitRow(bool allowTrickster);
uint32_t TakeTraitMask();

}  // namespace wymr
