// A person's portrait with the office and deity icons and the name under it, in two forms:
// drawables that the holding advisor face draws itself, or child elements for person cards.
// An away person's face is faded in the drawable form; Ysmerel after her return (variable
// 1341) wears the Oressa rune and is never faded.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/ui/element/ui_element.h"
#include "game/shell/frame/texture_cache.h"

namespace zu {
class CZuGxFont;
class CZuTexture;
class CZuUIDrawableImage;
class CZuUIDrawableText;
class CZuUIImage;
class CZuUILabel;
}  // namespace zu

namespace wymr {

class CPerson;

// The player clan's person by id; null for an empty seat (0 or -1) or an unknown id.
CPerson* playerPerson(int16_t id);
// "KingRune.png", "ChiefTorc.png" or "OressaA.png" under the common textures; empty for none.
std::string officeIconPath(const CPerson& person, int16_t id, bool special);
// Ysmerel after variable 1341 turned positive.
bool isSpecialPerson(const CPerson& person);
std::string portraitPath(const CPerson& person);
std::string deityIconPath(const CPerson& person);
// "DutchMediaevalBookBold18", looked up once it exists.
zu::CZuGxFont* personNameFont();

class PersonImage : public zu::CZuUIElement, public CTextureMngr {
public:
    static constexpr int32_t kBigWidth = 77, kBigHeight = 101, kSmallWidth = 37, kSmallHeight = 48;

    PersonImage() = default;
    ~PersonImage() override;
    const char* GetClassName() const override { return "PersonImage"; }

    // A new image in the UI element bucket, in the element form.
    static PersonImage* create(int16_t personId, bool showOffice, bool big, bool showName);
    // The drawable form.
    void setPerson(int16_t personId, bool showOffice, bool big, bool showName, bool special);
    // The element form, always 77 x 101.
    void setPersonElements(int16_t personId, bool showOffice, bool big, bool showName);
    // The person list's mark in a child of its own at (-36, 75); its visibility is the caller's.
    void setOfficeIcon(zu::CZuTexture* texture);

    int16_t person = 0;
    zu::CZuVec2 size{kBigWidth, kBigHeight};
    // Drawable form.
    zu::CZuUIDrawableImage* face = nullptr;
    zu::CZuUIDrawableImage* officeIcon = nullptr;
    zu::CZuUIDrawableImage* deityIcon = nullptr;
    zu::CZuUIDrawableText* nameText = nullptr;
    // Element form.
    zu::CZuUIImage* faceElement = nullptr;
    zu::CZuUIImage* officeElement = nullptr;
    zu::CZuUIImage* deityElement = nullptr;
    zu::CZuUILabel* nameElement = nullptr;
    zu::CZuUIImage* markElement = nullptr;
    int32_t faceWidth = 0, faceHeight = 0;

private:
    void deleteDrawables();
};

}  // namespace wymr
