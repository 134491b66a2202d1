/*
 * Limits an image's touch area to its "sizeMin" property, and posts a notification on each scroll
 * position change so that open list descriptions can close.
 */
#include "game/shell/widgets/touchable_image.h"

#include "game/shell/globals/game_globals.h"
#include "game/shell/notify/notification_center.h"

namespace wymr {

namespace {

zu::CZuVec2 readSizeMin(const zu::CZuUIElement* element) {
    zu::CZuVec2 size{0, 0};
    // The element's property reads are not const; reading changes nothing.
    const_cast<zu::CZuUIElement*>(element)->GetPropertyVec2("sizeMin", &size, false);
    return size;
}

}  // namespace

CTouchableImage::CTouchableImage() : sizeMin_(readSizeMin(this)) {}

bool CTouchableImage::ContainsPoint(zu::CZuVec2 p) const {
    // Read afresh on every test, so a changed property counts at once. The edges are outside: an
    // area of 100 by 50 accepts x = 99 but neither 0 nor 100, and a zero area accepts nothing.
    const zu::CZuVec2 area = readSizeMin(this);
    return 0 < p.x && p.x < area.x && 0 < p.y && p.y < area.y;
}

zu::CZuManaged* CTouchableImage::Create() { return new CTouchableImage(); }

void CScrollDescription::OnScrollPositionChanged() {
    CNotificationCenter::instance().postNotification(notifPickListHideDescription);
}

zu::CZuManaged* CScrollDescription::Create() { return new CScrollDescription(); }

}  // namespace wymr
