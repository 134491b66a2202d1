// Deity lists: pick lists whose rows carry the deity's rune (and on the magic screen the
// sacrifice mark and the holy place's icon), with the description box above or below the row.
#pragma once

#include <cstdint>
#include <string>

#include "game/shell/widgets/pick_list.h"

namespace zu {
class CZuUIImage;
}

namespace wymr {

// 0 magic screen, 1 rune from the row text, 2 rune named in the description, -1 no rune.
enum DeityListMode { kDeityNoRune = -1, kDeityMagic = 0, kDeityRuneFromText = 1, kDeityRuneFromDescription = 2 };

// The rune's name for a row; empty for none. Mode 2 takes the text after the first "(" of
// the description without its last character; found is false when the row stays empty.
std::string deityRuneName(int mode, const std::string& rowText, const std::string& description, bool* found);
// The holy-place icon of a level 1..3 (shrine, temple, great temple), else null.
const char* holyPlaceIconName(int level);

struct DeityBoxPlace {
    int32_t x, y;
    int side;  // 3 below the row, 2 above it
};
// The description's point for a row at world (tx, ty) of width w.
DeityBoxPlace deityDescriptionPlace(float tx, float ty, int32_t w, float scale, int32_t offset, bool large);

class DeityListItm : public PickListItm {
public:
    static constexpr int32_t kRowHeight = 30, kRowMinHeight = 20, kGridRowHeight = 35, kRuneGap = 2;
    static constexpr const char* kRunePath = "WyMr/textures/T/%s-rune.png";
    static constexpr const char* kSacrificePath = "WyMr/textures/M/SacrificeIcon.png";
    static constexpr const char* kHolyPlacePath = "WyMr/textures/M/%s.png";

    explicit DeityListItm(int rowIndex) : PickListItm(rowIndex) {}
    const char* GetClassName() const override { return "DeityListItm"; }
    // The grid of rune, text, sacrifice mark and holy-place icon; nothing without a delegate.
    void setText(const char* text, DescriptionRect bounds) override;
    void showDescription(const char* text, int32_t x, int32_t y) override;

    int mode = kDeityMagic;

private:
    // A picture of the row's own taken by path and added as a child; width its texture's.
    zu::CZuUIImage* addPicture(const char* path, int32_t* width);
};

class DeityListItem : public PickListItems {
public:
    void set(int listMode) { mode = listMode; }
    // As the plain list's, with deity rows that take the list's mode.
    void setItems(const char* text, DescriptionGiver* delegate);

    int mode = kDeityMagic;
};

}  // namespace wymr
