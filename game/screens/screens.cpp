#include "game/screens/screens.h"

#include "engine/ui/property/property_values.h"
#include "game/screens/clan/clan_controller.h"
#include "game/screens/food/food_controller.h"
#include "game/screens/map/map_controller.h"
#include "game/screens/mythwalk/send_mythwalk_controller.h"
#include "game/screens/sacred/sacred_time_controller.h"
#include "game/screens/sacrifice/sacrifice_controller.h"
#include "game/shell/frame/screen_metrics.h"
#include "game/shell/root/screen_table.h"

namespace wymr {

namespace {

// A main screen opened from the menu on a small layout opens its menu when it loads.
template <typename Screen>
CUIController* makeMainScreen(int mode, int) {
    zu::CZuUIElementBucketScope bucket;
    return new Screen(mode == 1 && !isLargeLayout());
}

CUIController* makeMapScreen(int mode, int) {
    zu::CZuUIElementBucketScope bucket;
    auto* screen = new MapController(mode == 1 && !isLargeLayout());
    screen->init();
    return screen;
}

// Screens of their own layout that no mode changes.
template <typename Screen>
CUIController* makeScreen(int, int) {
    zu::CZuUIElementBucketScope bucket;
    return new Screen();
}

}  // namespace

void registerGameScreens() {
    screenRow(kScreenHoldmark) = {&makeScreen<HoldmarkController>, false};
    screenRow(kScreenSacredTime) = {&makeScreen<SacredTimeController>, false};
    screenRow(kScreenSacrifice) = {&makeScreen<SacrificeController>, false};
    screenRow(kScreenSendMythwalk) = {&makeScreen<SendMythwalkController>, false};
    screenRow(kScreenMap) = {&makeMapScreen, true};
    screenRow(kScreenFood) = {&makeMainScreen<FoodController>, false};
    // Also the screen of unknown kinds.
    screenRow(kScreenClan) = {&makeMainScreen<ClanController>, false};
}

}  // namespace wymr
