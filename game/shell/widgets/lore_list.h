// The rows of the lore screen's lists: the knowledge mark at the end of a myth's title
// becomes an icon beside it, and a typographic apostrophe shows as a plain one.
#pragma once

#include <string>

#include "game/shell/widgets/pick_list.h"

namespace zu {
class CZuUIImage;
}

namespace wymr {

// " ⊝" (known in full) and " ⊜" (a secret myth), a blank and one three-byte character.
inline constexpr char kLoreFullMark[] = " \xE2\x8A\x9D";
inline constexpr char kLoreSecretMark[] = " \xE2\x8A\x9C";
inline constexpr char kLoreFullIcon[] = "WyMr/textures/Common/LoreFull.png";
inline constexpr char kLoreSecretIcon[] = "WyMr/textures/Common/LoreSecret.png";

// The row's shown text; icon is the mark's picture, null when the text has no mark.
std::string loreRowText(const std::string& text, const char** icon);

class LoreListItm : public PickListItm {
public:
    explicit LoreListItm(int index) : PickListItm(index) {}
    const char* GetClassName() const override { return "LoreListItm"; }
    void setText(const char* text, DescriptionRect bounds) override;

    zu::CZuUIImage* markImage = nullptr;
    std::string markIcon;
};

}  // namespace wymr
