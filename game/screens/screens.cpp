/*
 * Gives the shell a factory function for each kind of screen and stores it in the screen table, so
 * that a screen can be built from its kind and two integers. Templates cover the controllers whose
 * construction differs just by type. The map, news, menu, lost, intro and other-side screens have
 * functions of their own, because they need a further call, a field set afterwards or another set
 * of constructor arguments. The factories are local to this file, so the rows that
 * registerGameScreens writes are the one way to reach them.
 */
#include "game/screens/screens.h"

#include "engine/ui/property/property_values.h"
#include "game/screens/battle/battle_results_controller.h"
#include "game/screens/battle/offensive_battle_controller.h"
#include "game/screens/clan/clan_controller.h"
#include "game/screens/clan/clan_dialogs.h"
#include "game/screens/clan/reorganize_controller.h"
#include "game/screens/food/food_controller.h"
#include "game/screens/food/slaughter_controller.h"
#include "game/screens/intro/intro_controller.h"
#include "game/screens/kit/other_side_controller.h"
#include "game/screens/kit/weaponthane_controller.h"
#include "game/screens/lore/lore_controller.h"
#include "game/screens/lost/lost_controller.h"
#include "game/screens/magic/build_controller.h"
#include "game/screens/magic/magic_controller.h"
#include "game/screens/magic/sacrifice_controller.h"
#include "game/screens/magic/send_mythwalk_controller.h"
#include "game/screens/map/map_controller.h"
#include "game/screens/menu/menu_controller.h"
#include "game/screens/news/news_controller.h"
#include "game/screens/options/controls_controller.h"
#include "game/screens/reader/myth_controller.h"
#include "game/screens/relations/emissary_controller.h"
#include "game/screens/relations/moot_controller.h"
#include "game/screens/relations/relations_controller.h"
#include "game/screens/sacred/sacred_time_controller.h"
#include "game/screens/saga/saga_controller.h"
#include "game/screens/scene/scene_controller.h"
#include "game/screens/story/mythwalk_controller.h"
#include "game/screens/trade/caravan_controller.h"
#include "game/screens/trade/trade_controller.h"
#include "game/screens/victory/victory_controller.h"
#include "game/screens/war/cattle_raid_controller.h"
#include "game/screens/war/fortify_controller.h"
#include "game/screens/war/war_controller.h"
#include "game/shell/frame/screen_metrics.h"
#include "game/shell/root/screen_table.h"

namespace wymr {

namespace {

// A main screen opened from the menu on a small layout opens its menu when it loads.
template <typename Screen>
CUIController* makeMainScreen(int mode, int) {
    // The scope stays open while the constructor runs and closes on return, so the elements that
    // the constructor makes fall inside it.
    zu::CZuUIElementBucketScope bucket;
    // Mode 1 on a small layout passes true; mode 0, or a large layout with whatever mode, passes
    // false.
    return new Screen(mode == 1 && !isLargeLayout());
}

// Hands the first integer to the constructor as it is, so its meaning is up to the screen. The
// second is unused but stays in the signature, because all rows hold the same function type.
template <typename Screen>
CUIController* makeScreen(int argument, int) {
    zu::CZuUIElementBucketScope bucket;
    return new Screen(argument);
}

// Screens and dialogs of their own layout that no mode changes.
template <typename Screen>
CUIController* makePlainScreen(int, int) {
    zu::CZuUIElementBucketScope bucket;
    return new Screen();
}

// Takes the same flag as makeMainScreen, but needs init once the object is complete. That call is
// made with the bucket scope still open, so what it creates falls inside the scope too.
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

// The argument is the kind of the screen it explains.
CUIController* makeOtherSide(int kind, int) {
    zu::CZuUIElementBucketScope bucket;
    return new OtherSideController(kind);
}

// The inner braces close the bucket scope as soon as the menu is built. The screen number is set
// after that, so the constructor can't read it.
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
    // Page 12 still gets the intro name and page 13 the recap name. The page number is passed on
    // unchanged, so the recap counts on from 13 and not from 0.
    return new IntroController(page > 12 ? "RecapController" : "IntroController", page);
}

// Loads the layout after the bucket scope has closed, whereas makeNewsScreen loads it inside the
// scope. Moving the call changes which scope the layout's elements are made in.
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

// Stores function pointers and builds no screen. Each assignment replaces a whole row, so the last
// one for a kind wins and a second call writes the same values again. A new kind of screen needs
// its line here, with a factory that matches what its constructor takes.
void registerGameScreens() {
    screenRow(kScreenNews) = {&makeNewsScreen, false};
    screenRow(kScreenBattleResults) = {&makeScreen<BattleResultsController>, false};
    screenRow(kScreenDefensiveBattle) = {&makeScreen<DefensiveBattleController>, false};
    screenRow(kScreenOffensiveBattle) = {&makeScreen<OffensiveBattleController>, false};
    screenRow(kScreenVictory) = {&makeScreen<VictoryController>, false};
    screenRow(kScreenHoldmark) = {&makePlainScreen<HoldmarkController>, false};
    screenRow(kScreenSacredTime) = {&makePlainScreen<SacredTimeController>, false};
    screenRow(kScreenSacrifice) = {&makePlainScreen<SacrificeController>, false};
    screenRow(kScreenSendMythwalk) = {&makePlainScreen<SendMythwalkController>, false};
    // RegisterReaderAndStoryScreens fills this row and the next one with factories that do the
    // same, so it makes no difference which of the two functions runs last.
    screenRow(kScreenMythwalk) = {&makeScreen<MythwalkController>, false};
    screenRow(kScreenMythReader) = {&makeScreen<MythController>, false};
    screenRow(kScreenScene) = {&makeScreen<SceneController>, false};
    screenRow(kScreenMap) = {&makeMapScreen, true};
    screenRow(kScreenLost) = {&makeLost, false};
    screenRow(kScreenWon) = {&makeScreen<WonController>, false};
    screenRow(kScreenControls) = {&makeMainScreen<ControlsController>, false};
    screenRow(kScreenIntro) = {&makeIntroPage, false};
    screenRow(kScreenMenu) = {&makeMenu, false};
    screenRow(kScreenFood) = {&makeMainScreen<FoodController>, false};
    screenRow(kScreenLore) = {&makeMainScreen<LoreController>, false};
    screenRow(kScreenSaga) = {&makeMainScreen<SagaController>, false};
    screenRow(kScreenMagic) = {&makeMainScreen<MagicController>, false};
    screenRow(kScreenHunter) = {&makePlainScreen<HunterController>, false};
    screenRow(kScreenFeast) = {&makePlainScreen<FeastController>, false};
    screenRow(kScreenGifts) = {&makePlainScreen<GiftsController>, false};
    screenRow(kScreenBuild) = {&makePlainScreen<BuildController>, false};
    screenRow(kScreenFarmer) = {&makePlainScreen<FarmerController>, false};
    // Also the screen of unknown kinds.
    screenRow(kScreenClan) = {&makeMainScreen<ClanController>, false};
    screenRow(kScreenSlaughter) = {&makePlainScreen<SlaughterController>, false};
    screenRow(kScreenThrall) = {&makePlainScreen<ThrallController>, false};
    screenRow(kScreenWeaponthane) = {&makePlainScreen<WeaponthaneController>, false};
    screenRow(kScreenMoot) = {&makePlainScreen<MootController>, false};
    screenRow(kScreenReorganize) = {&makePlainScreen<ReorganizeController>, false};
    screenRow(kScreenOtherSide) = {&makeOtherSide, false};
    screenRow(kScreenEmissary) = {&makePlainScreen<EmissaryController>, true};
    screenRow(kScreenCaravan) = {&makePlainScreen<CaravanController>, true};
    screenRow(kScreenRelations) = {&makeMainScreen<RelationsController>, true};
    screenRow(kScreenTrade) = {&makeMainScreen<TradeController>, true};
    screenRow(kScreenWar) = {&makeMainScreen<WarController>, false};
    screenRow(kScreenRaid) = {&makePlainScreen<RaidController>, true};
    screenRow(kScreenCattleRaid) = {&makePlainScreen<CattleRaidController>, true};
    screenRow(kScreenFortify) = {&makePlainScreen<FortifyController>, false};
}

}  // namespace wymr
