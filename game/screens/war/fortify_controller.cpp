/*
 * Lets the player pick one missing fortification, shows its price and builds it. refreshDialog
 * fills a display-only list of what stands and a selectable list of what is missing. A choice in
 * the second sets picked, costRule turns that into the price text and the button state, and
 * fortify builds by the same number.
 */
#include "game/screens/war/fortify_controller.h"

#include "engine/core/crt/crt.h"
#include "game/clan/record/clan.h"
#include "game/shell/root/screen_table.h"
#include "game/shell/sound/music.h"
#include "game/shell/text/format_string.h"
#include "game/shell/widgets/pick_list.h"
#include "game/shell/widgets/quantity_label.h"
#include "engine/core/util/trace.h"

namespace wymr {

namespace {

constexpr int kFortifyAdvisor = 7;
constexpr int kStatsGoods = 3;

void refillFortifications(std::unique_ptr<PickListItems>& list, const char* text, zu::CZuUIElement* view,
                          DescriptionGiver* giver) {
    // The old list is detached first because the assignment below destroys it. The new one is
    // attached only when its items are in place.
    if (list) list->detachFromView();
    list = std::make_unique<PickListItems>();
    list->setFortificationItems(text, giver);
    list->attachToView(view);
}

}  // namespace

FortifyController::FortifyController() : ManagementDialog("FortifyController", kScreenFortify, kFortifyAdvisor) {
    // Small layouts have no stats grid: the template's own goods label shows the goods.
    if (!large) statsLabels[kStatsGoods] = dynamic_cast<QuantityLabel*>(contentChild("SacredGoods"));
    slots<FortifyController>({{"fortify", &FortifyController::fortify}});
    availableView = contentChild("avalaibleView");
    builtView = contentChild("fortificationView");
    costLabel = contentChild("cost");
}

FortifyController::~FortifyController() {
    if (available) available->detachFromView();
    if (built) built->detachFromView();
}

void FortifyController::refreshDialog() {
    CClan* clan = PlayerClan();
    if (!clan) return;
    refillFortifications(built, clan->BuiltFortificationsText(), builtView, this);
    // What is already built is for reading only, so each row is closed to choice and the view
    // itself is disabled too.
    for (PickListItm* row : built->rows) {
        row->selectable = false;
        row->SetEnabled(false);
    }
    if (builtView) builtView->SetProperty("enabled", false);
    // Kept in a local so that the pointer from c_str stays valid through the refill. When nothing
    // is missing, the kAllBuilt text fills the list instead.
    const std::string missing = clan->MissingFortificationsText();
    refillFortifications(available, missing.empty() ? kAllBuilt : missing.c_str(), availableView, this);
    // The number belongs to the list just replaced, so it is dropped, and costRule then clears the
    // price and disables the button.
    picked = -1;
    costRule();
}

DescriptionRect FortifyController::descriptionSize(const void* list) {
    if (available && list == available.get()) return listViewBounds(availableView);
    if (built && list == built.get()) return listViewBounds(builtView);
    return {0, 0, 0, 0};
}

void FortifyController::descriptionShown(const void* list, int row) {
    if (!available || list != available.get()) return;
    // picked counts from 1, as the clan's fortification calls take it: row 0 becomes 1. Row -1, no
    // choice, would become 0 and is turned into -1.
    picked = int16_t(row + 1);
    if (picked == 0) picked = -1;
    costRule();
}

void FortifyController::costRule() {
    CClan* clan = PlayerClan();
    if (!clan || picked < 1) {
        setCaption(costLabel, "");
        setActionEnabled(false);
        return;
    }
    const int cost = clan->NthBuildablePrice(picked);
    setCaption(costLabel, formatString("Cost: %d goods", cost));
    // Having exactly the price is enough: with a cost of 30, 30 goods enable the button and 29 do
    // not.
    setActionEnabled(clan->goods >= cost);
}

void FortifyController::fortify(zu::CZuUIElement*) {
    CClan* clan = PlayerClan();
    // Tests the choice and the goods again at the moment of building, so the build does not depend
    // on the button state being up to date.
    if (!clan || picked < 1 || clan->goods < clan->NthBuildablePrice(picked)) return;
    playSoundEffect("BuildFortification");
    // The clan model reports the fortification achievement's progress itself.
    clan->BuildNthFortification(picked);
    zu::trace("FortifyController: fortification %d built\n", int(picked));
    finish();
}

}  // namespace wymr
