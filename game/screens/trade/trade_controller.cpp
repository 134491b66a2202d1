/*
 * Fills the trade screen from the player's clan and links its two lists to the map.
 * refreshFromClan rebuilds both lists and forgets the chosen row. After that the list callbacks
 * tell partners from treasures by comparing the list pointer and pass unknown lists to
 * MapListScreen. Choosing a partner sets the target, while choosing a treasure only moves the
 * highlight.
 */
#include "game/screens/trade/trade_controller.h"

#include "game/clan/record/clan.h"
#include "game/shell/root/screen_table.h"
#include "game/shell/widgets/pick_list.h"

namespace wymr {

namespace {

constexpr char kTradeOwner[] = "TradeController";
constexpr int32_t kTradeMapWidth = 289;

}  // namespace

TradeController::TradeController(bool menuOnLoad)
    : MapListScreen(menuOnLoad, "TradeController", "TCMapScroll", kTradeMapWidth, kMapHeight, "TCScreen",
                    kScreenTrade) {
    partnersView = contentChild("TCTrade");
    treasuresView = contentChild("TCTreasuresView");
    marketLabel = contentChild("TCMarketSizeLabel");
    exoticHeading = contentChild("TCExoticLabel");
    exoticText = contentChild("TCExoticTextLabel");
    registerSlots<TradeController>(kTradeOwner, this, {{"showCaravanDialog", &TradeController::showCaravanDialog}});
    // Only the small layout gets the map toggle slot.
    if (!large)
        registerSlots<MapController>("MapController", this, {{"toggleMap", &MapController::toggleMapView}});
}

// Detaches the lists from their views before the unique_ptr members destroy them, so no view is
// left attached to a deleted list.
TradeController::~TradeController() {
    if (partners) partners->detachFromView();
    if (treasures) treasures->detachFromView();
}

// The row counts from 1 here, unlike chosenPartner. An id of 0 or below, or no clan, comes back as
// -1, so callers can test for a positive id.
int16_t TradeController::clanAt(int row) {
    CClan* clan = PlayerClan();
    const int16_t id = clan ? clan->NthTradePartner(row) : -1;
    return id > 0 ? id : -1;
}

int TradeController::rowCount() { return partners ? int(partners->rows.size()) : 0; }

void TradeController::selectRow(int row) {
    if (partners) partners->selectRow(row);
}

void TradeController::refreshFromClan() {
    refreshMap();
    CPlayerClan* clan = ThePlayerClan();
    if (!clan) return;
    setCaption(marketLabel, clan->MarketText());
    // Both lists are filled anew, so a row number kept from before would mean nothing;
    // chosenPartner is reset right after.
    refill(partners, clan->TradePartnersText(), partnersView, this);
    refill(treasures, clan->TreasureListText(), treasuresView, this);
    chosenPartner = -1;
    const std::string goods = clan->TradeGoodsText();
    // With no exotic goods the text is hidden and its old caption stays unseen; the heading is not
    // touched.
    if (exoticText) {
        exoticText->SetVisible(!goods.empty());
        if (!goods.empty()) setCaption(exoticText, goods);
    }
    if (mapView) {
        mapView->showClans = true;
        mapView->showRoutes = true;
    }
}

std::string TradeController::descriptionForItem(const void* list, int row) {
    CPlayerClan* clan = ThePlayerClan();
    if (partners && list == partners.get()) {
        const int16_t id = clanAt(row);
        // The clan calls may give a null pointer, and a std::string must not be built from null,
        // so an empty string stands in. The treasure branch does the same.
        const char* text = clan && id > 0 ? clan->DescribeClan(id, 2) : nullptr;
        return text ? text : "";
    }
    if (treasures && list == treasures.get()) {
        const char* name = clan ? clan->NthTreasureName(row) : nullptr;
        return name ? name : "";
    }
    return MapListScreen::descriptionForItem(list, row);
}

DescriptionRect TradeController::descriptionSize(const void* list) {
    if (partners && list == partners.get()) return listViewBounds(partnersView);
    if (treasures && list == treasures.get()) return listViewBounds(treasuresView);
    return MapListScreen::descriptionSize(list);
}

void TradeController::descriptionShown(const void* list, int row) {
    // Each list's choice takes the other's highlight away; the target stays the last partner.
    if (treasures && list == treasures.get()) {
        if (partners) partners->clearSelection();
        chosenPartner = -1;
        return;
    }
    if (!partners || list != partners.get()) return MapListScreen::descriptionShown(list, row);
    if (treasures) treasures->clearSelection();
    chosenPartner = row;
    // The row is 0-based and clanAt counts from 1, so the top row asks for partner 1. Row -1 means
    // nothing is chosen any more, and the target is then left as it was.
    if (row != -1) chooseTarget(clanAt(row + 1));
}

}  // namespace wymr
