#include "game/screens/screens.h"

#include "engine/ui/property/property_values.h"
#include "game/screens/clan/clan_controller.h"
#include "game/screens/food/food_controller.h"
#include "game/screens/lore/lore_controller.h"
#include "game/screens/map/map_controller.h"
#include "game/screens/news/news_controller.h"
#include "game/screens/reader/myth_controller.h"
#include "game/screens/saga/saga_controller.h"
#include "game/screens/scene/scene_controller.h"
#include "game/screens/story/mythwalk_controller.h"
#include "game/screens/victory/victory_controller.h"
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

template <typename Screen>
CUIController* makeScreen(int argument, int) {
    zu::CZuUIElementBucketScope bucket;
    return new Screen(argument);
}

CUIController* makeMapScreen(int mode, int) {
    zu::CZuUIElementBucketScope bucket;
    auto* screen = new MapController(mode == 1 && !isLargeLayout());
    screen->init();
    return screen;
}

// Shown over the current screen; the value is the pending event's kind.
CUIController* makeNewsScreen(int scene, int kind) {
    zu::CZuUIElementBucketScope bucket;
    auto* screen = new NewsController(scene, kind);
    screen->loadLayout();
    return screen;
}

}  // namespace

void registerGameScreens() {
    screenRow(kScreenNews) = {&makeNewsScreen, false};
    screenRow(kScreenVictory) = {&makeScreen<VictoryController>, false};
    screenRow(kScreenMythwalk) = {&makeScreen<MythwalkController>, false};
    screenRow(kScreenMythReader) = {&makeScreen<MythController>, false};
    screenRow(kScreenScene) = {&makeScreen<SceneController>, false};
    screenRow(kScreenMap) = {&makeMapScreen, true};
    screenRow(kScreenFood) = {&makeMainScreen<FoodController>, false};
    screenRow(kScreenLore) = {&makeMainScreen<LoreController>, false};
    screenRow(kScreenSaga) = {&makeMainScreen<SagaController>, false};
    // Also the screen of unknown kinds.
    screenRow(kScreenClan) = {&makeMainScreen<ClanController>, false};
}

}  // namespace wymr
