#include "game/screens/screens.h"

#include "engine/ui/property/property_values.h"
#include "game/screens/clan/clan_controller.h"
#include "game/screens/food/food_controller.h"
#include "game/screens/intro/intro_controller.h"
#include "game/screens/lost/lost_controller.h"
#include "game/screens/menu/menu_controller.h"
#include "game/screens/options/controls_controller.h"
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

CUIController* makeMenu(int mode, int screen) {
    MenuController* menu;
    {
        zu::CZuUIElementBucketScope bucket;
        menu = new MenuController(mode);
    }
    menu->screen = screen;
    return menu;
}

// Pages up to 12 are intro pages, later ones the recap.
CUIController* makeIntroPage(int page, int) {
    zu::CZuUIElementBucketScope bucket;
    return new IntroController(page > 12 ? "RecapController" : "IntroController", page);
}

CUIController* makeLost(int outcome, int) {
    LostController* lost;
    {
        zu::CZuUIElementBucketScope bucket;
        lost = new LostController(outcome);
    }
    lost->loadLayout();
    return lost;
}

}  // namespace

void registerGameScreens() {
    screenRow(kScreenLost) = {&makeLost, false};
    screenRow(kScreenControls) = {&makeMainScreen<ControlsController>, false};
    screenRow(kScreenIntro) = {&makeIntroPage, false};
    screenRow(kScreenMenu) = {&makeMenu, false};
    screenRow(kScreenFood) = {&makeMainScreen<FoodController>, false};
    // Also the screen of unknown kinds.
    screenRow(kScreenClan) = {&makeMainScreen<ClanController>, false};
}

}  // namespace wymr
