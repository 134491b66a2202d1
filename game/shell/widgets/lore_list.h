// The knowledge marks of the lore screen's rows (LoreListItm, pick_list.h) and their icons.
#pragma once

#include <string>

#include "game/shell/widgets/pick_list.h"

namespace wymr {

// " ⊝" (known in full) and " ⊜" (a secret myth), a blank and one three-byte character.
inline constexpr char kLoreFullMark[] = " \xE2\x8A\x9D";
inline constexpr char kLoreSecretMark[] = " \xE2\x8A\x9C";
inline constexpr char kLoreFullIcon[] = "WyMr/textures/Common/LoreFull.png";
inline constexpr char kLoreSecretIcon[] = "WyMr/textures/Common/LoreSecret.png";

// The row's shown text; icon is the mark's picture, null when the text has no mark.
std::string loreRowText(const std::string& text, const char** icon);

}  // namespace wymr
