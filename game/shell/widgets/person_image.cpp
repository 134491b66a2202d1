/*
 * Builds a person's portrait card from the person's record, either as loose drawables (setPerson)
 * or as child elements (setPersonElements, which create uses). Both look the person up, load the
 * portrait and stack icons and name upwards from the bottom edge, sharing the same helpers for
 * paths, name height and the special case. Each rebuilds its own form from nothing, so either can
 * be called again on the same image. The two forms keep separate members and neither clears the
 * other's.
 */
#include "game/shell/widgets/person_image.h"

#include "engine/core/resources/res_group.h"
#include "engine/gx/core/gx_texture.h"
#include "engine/gx/font/gx_font.h"
#include "engine/ui/drawable/ui_drawable.h"
#include "engine/ui/widget/ui_label.h"
#include "game/clan/people/person.h"
#include "game/clan/record/clan.h"
#include "game/scene/vars/script_vars.h"
#include "game/shell/frame/screen_metrics.h"

namespace wymr {

namespace {

constexpr int16_t kYsmerelReturned = 1341;
constexpr zu::CZuColour kFaded{0xFF, 0xFF, 0xFF, 0x32};
constexpr zu::CZuColour kNameColour{0, 0, 0, 0xE5};
constexpr zu::CZuVec2 kMarkPosition{-36, 75};

zu::CZuVec2 textureSize(const zu::CZuTexture* t) {
    return t ? zu::CZuVec2{int32_t(t->image.width), int32_t(t->image.height)} : zu::CZuVec2{0, 0};
}

// The whole texture at its own size.
zu::CZuUIDrawableImage* wholeImage(zu::CZuTexture* t) {
    const zu::CZuVec2 s = textureSize(t);
    return new zu::CZuUIDrawableImage(t, {0, 0}, s, s);
}

zu::CZuUIImage* newImageElement(zu::CZuTexture* t) {
    zu::CZuUIImage* image;
    {
        zu::CZuUIElementBucketScope bucket;
        image = new zu::CZuUIImage();
    }
    image->SetSizeToContent(true);
    image->SetTexture(t);
    return image;
}

// The strip kept free at the bottom for the name; the icons move up by it. A line height of 18
// gives 17, and a hidden name or a missing font gives 0, which leaves the icons at the bottom
// edge.
int32_t nameHeightFor(bool showName) {
    if (!showName) return 0;
    const zu::CZuGxFont* font = personNameFont();
    return font ? int32_t(font->lineHeight) - 1 : 0;
}

// Takes the pointer by reference so that the member itself becomes null and a later rebuild can't
// delete the child twice. The child leaves its holder before it is deleted.
template <typename T>
void destroyChild(zu::CZuUIElement* holder, T*& child) {
    if (!child) return;
    holder->RemoveChild(child);
    delete child;
    child = nullptr;
}

}  // namespace

CPerson* playerPerson(int16_t id) {
    if (id == 0 || id == -1) return nullptr;
    CClan* clan = PlayerClan();
    return clan ? clan->Person(id) : nullptr;
}

bool isSpecialPerson(const CPerson& person) {
    return person.name == "Ysmerel" && ScriptVarGetInt(kYsmerelReturned) > 0;
}

// The first match wins: a king who also leads the ring shows the king's rune, and a special person
// who leads it shows the torc. An empty result tells the callers to make no icon at all.
std::string officeIconPath(const CPerson& person, int16_t id, bool special) {
    const CClan* player = PlayerClan();
    if (person.IsKingPerson()) return "WyMr/textures/Common/KingRune.png";
    if (player && player->ring[0] == id) return "WyMr/textures/Common/ChiefTorc.png";
    if (special) return "WyMr/textures/Common/OressaA.png";
    return "";
}

std::string portraitPath(const CPerson& person) { return "WyMr/textures/Faces/" + person.PortraitKey() + ".png"; }

std::string deityIconPath(const CPerson& person) { return "WyMr/textures/Common/" + person.DeityLabel('A') + ".png"; }

// Only a successful lookup is kept, so a call made before the resources exist returns null and the
// next one tries again.
zu::CZuGxFont* personNameFont() {
    static zu::CZuGxFont* font = nullptr;
    if (!font)
        if (zu::CZuResManager* res = zu::ZuResManager())
            font = static_cast<zu::CZuGxFont*>(res->GetResNamed("DutchMediaevalBookBold18", "CZuGxFont", 0));
    return font;
}

PersonImage::~PersonImage() {
    deleteDrawables();
    // The children go before the textures they show.
    DestroyChildren();
}

// The drawables are not children, so DestroyChildren doesn't reach them and they must be deleted
// here. Nulling the pointers lets setPerson and the destructor both call this in any order.
void PersonImage::deleteDrawables() {
    delete face;
    delete officeIcon;
    delete deityIcon;
    delete nameText;
    face = officeIcon = deityIcon = nullptr;
    nameText = nullptr;
}

PersonImage* PersonImage::create(int16_t personId, bool showOffice, bool big, bool showName) {
    PersonImage* image;
    {
        zu::CZuUIElementBucketScope bucket;
        image = new PersonImage();
    }
    image->setPersonElements(personId, showOffice, big, showName);
    return image;
}

void PersonImage::setPerson(int16_t personId, bool showOffice, bool big, bool showName, bool special) {
    deleteDrawables();
    person = personId;
    // The small size needs both conditions, a caller that did not ask for big and a layout that is
    // not large. It is set before the lookups, so an empty seat still has a valid size.
    size = !big && !isLargeLayout() ? zu::CZuVec2{kSmallWidth, kSmallHeight} : zu::CZuVec2{kBigWidth, kBigHeight};
    if (personId == -1) return;
    const CPerson* p = playerPerson(personId);
    if (!p) return;
    zu::CZuTexture* portrait = loadTexture(portraitPath(*p).c_str(), false, false);
    const bool atHome = p->IsAvailableAtHome();
    // Someone at home with no extras asked for gets no drawables: face stays null although the
    // portrait is loaded, so users of face must check it.
    if (!showOffice && !big && !showName && !special && atHome) return;
    const int32_t nameHeight = nameHeightFor(showName);
    // The caller's flag only counts for the early return above; from here on the person's own
    // state decides.
    special = isSpecialPerson(*p);

    face = wholeImage(portrait);
    if (!atHome && !special) face->SetColour(kFaded);
    face->SetPos({3, 0});
    face->SetSize(size);

    if (showOffice || special) {
        const std::string office = officeIconPath(*p, personId, special);
        if (!office.empty()) {
            officeIcon = wholeImage(loadTexture(office.c_str(), false, false));
            // Positions count from the bottom: on a big card, 101 high, an icon 20 high with no
            // name lands at y = 101 - 20 - 2 = 79. With a name strip of 17 it moves up to 62.
            officeIcon->SetPos({5, size.y - officeIcon->GetSize().y - 2 - nameHeight});
        }
    }
    if (big && !special) {
        deityIcon = wholeImage(loadTexture(deityIconPath(*p).c_str(), false, false));
        const zu::CZuVec2 s = deityIcon->GetSize();
        deityIcon->SetPos({size.x - s.x + 2, size.y - s.y - 3 - nameHeight});
    }
    if (showName) {
        nameText = new zu::CZuUIDrawableText(personNameFont(), p->name.c_str(), {size.x, nameHeight - 1}, 1, 0, true);
        nameText->SetColour(kNameColour);
        nameText->SetPos({4, size.y - nameHeight});
    }
}

// Unlike setPerson, this fixes the size whatever the layout. The mark from setOfficeIcon is not
// among the children destroyed, so it survives a change of person.
void PersonImage::setPersonElements(int16_t personId, bool showOffice, bool big, bool showName) {
    destroyChild(this, faceElement);
    destroyChild(this, officeElement);
    destroyChild(this, deityElement);
    destroyChild(this, nameElement);
    person = personId;
    size = {kBigWidth, kBigHeight};
    const CPerson* p = personId == -1 ? nullptr : playerPerson(personId);
    if (!p) return;
    zu::CZuTexture* portrait = loadTexture(portraitPath(*p).c_str(), false, false);
    // Recorded before the early return below, so the portrait's dimensions are known even when no
    // face element is made.
    faceWidth = textureSize(portrait).x;
    faceHeight = textureSize(portrait).y;
    if (!showOffice && !big && !showName && p->IsAvailableAtHome()) return;
    faceElement = newImageElement(portrait);
    AddChild(faceElement);
    const int32_t nameHeight = nameHeightFor(showName);
    const bool special = isSpecialPerson(*p);

    if (showOffice || special) {
        const std::string office = officeIconPath(*p, personId, special);
        if (!office.empty()) {
            zu::CZuTexture* t = loadTexture(office.c_str(), false, false);
            const zu::CZuVec2 s = textureSize(t);
            officeElement = newImageElement(t);
            officeElement->SetName("PersonOffice");
            officeElement->SetSize(s, true);
            officeElement->SetPos({2, kBigHeight - s.y - 2 - nameHeight}, true);
            AddChild(officeElement);
        }
    }
    // A special person gets no deity icon, just as in the drawable form.
    if (big && !special) {
        zu::CZuTexture* t = loadTexture(deityIconPath(*p).c_str(), false, false);
        const zu::CZuVec2 s = textureSize(t);
        deityElement = newImageElement(t);
        deityElement->SetPos({kBigWidth - s.x - 1, kBigHeight - s.y - 3 - nameHeight}, true);
        AddChild(deityElement);
    }
    if (showName) {
        {
            zu::CZuUIElementBucketScope bucket;
            nameElement = new zu::CZuUILabel();
        }
        nameElement->SetCaption(p->name.c_str());
        nameElement->SetProperty("alignH", int32_t(1));
        nameElement->SetProperty("margin", zu::CZuSVec2{0, 0});
        nameElement->SetProperty("oneLine", true);
        if (zu::CZuGxFont* font = personNameFont()) zu::CZuUILabel::SetFont(nameElement, font);
        // With a name height of 17 the label starts at y = 84 and is 16 high, ending one pixel
        // above the card's bottom edge.
        nameElement->SetPos({1, kBigHeight - nameHeight}, true);
        nameElement->SetSize({kBigWidth, nameHeight - 1}, true);
        AddChild(nameElement);
    }
}

void PersonImage::setOfficeIcon(zu::CZuTexture* texture) {
    // The mark is made once and later calls just swap its picture, so its position and visibility
    // carry over.
    if (markElement) {
        markElement->SetTexture(texture);
        return;
    }
    markElement = newImageElement(texture);
    markElement->SetPos(kMarkPosition, true);
    AddChild(markElement);
}

}  // namespace wymr
