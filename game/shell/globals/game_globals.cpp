/*
 * Defines the shared notification names and string tables, and closes open descriptions by posting
 * two of those names, one after the other, through the notification centre.
 */
#include "game/shell/globals/game_globals.h"

#include "game/shell/notify/notification_center.h"

namespace wymr {

const std::string notifAdviceHideDescription = "AdviceView:HideDescription";
const std::string notifAdviceShow = "AdviceView:Show";
const std::string notifPickListHideDescription = "PickList:HideDescription";
const std::string notifSagaHide = "Saga:Hide";
const std::string notifTutorialNext = "Tutorial:Next";

void postHideDescriptions() {
    CNotificationCenter& centre = CNotificationCenter::instance();
    centre.postNotification(notifPickListHideDescription);
    centre.postNotification(notifAdviceHideDescription);
}

const std::vector<std::string> seasonTrackNames = {
    "SeaSeason", "FireSeason", "EarthSeason", "DarkSeason", "StormSeason", "SeaSeason", "MythMusic",
};

// Each READER_PAGE line of the .def file becomes one string made from its first argument; the
// second is dropped here. The order of the lines there therefore decides which chapter gets which
// page.
const std::vector<std::string> readerPageNames = {
#define READER_PAGE(stem, reader) #stem,
#include "game/shell/globals/reader_pages.def"
#undef READER_PAGE
};

const std::vector<std::string> readerDetailSuffixes = {"_mini", "_full", "_secret"};

}  // namespace wymr
