#include "game/screens/relations/relations_controller.h"

#include "game/clan/record/clan.h"
#include "game/clan/record/tribe.h"
#include "game/scene/vars/script_vars.h"
#include "game/screens/kit/clan_tabs.h"
#include "game/shell/globals/game_globals.h"
#include "game/shell/notify/notification_center.h"
#include "game/shell/root/screen_table.h"
#include "game/shell/tutorial/tutorial.h"
#include "game/shell/widgets/list_filter.h"
#include "game/shell/widgets/pick_list.h"

namespace wymr {

namespace {

constexpr char kRelationsOwner[] = "RelationsController";
constexpr char kTradeOwner[] = "TradeController";
constexpr int32_t kRelationsMapWidth = 285, kTradeMapWidth = 289, kMapListHeight = 231;

// A list's rows made again from text and put into the view.
void refill(std::unique_ptr<PickListItems>& list, const char* text, zu::CZuUIElement* view, DescriptionGiver* giver) {
    if (list) list->detachFromView();
    list = std::make_unique<PickListItems>();
    list->setItems(text, giver);
    list->attachToView(view);
}

void postTutorialStep() { CNotificationCenter::instance().postNotification(notifTutorialNext); }

}  // namespace

// ---- Both screens

MapListScreen::MapListScreen(bool menuOnLoad, const char* templateName, const char* scrollName, int32_t defaultWidth,
                             int32_t defaultHeight, const char* largeFrame, int kind)
    : MapController(menuOnLoad) {
    contentElement = cloneTemplate(templateName);
    AddChild(contentElement);
    buildSharedParts(true);
    mapImage = contentChild("mapView");
    halfWidth = defaultWidth / 2;
    halfHeight = defaultHeight / 2;
    setUpMap(scrollName, large ? largeFrame : "CCScreen");
    screenKind = kind;
}

void MapListScreen::refreshMap() {
    MapController::refreshFromClan();
    refreshAdviceButton();
}

void MapListScreen::chooseTarget(int16_t clan) {
    if (clan <= 0) return;
    centreOnClan(clan);
    ScriptVars[kVarTarget] = ClanReference(clan);
}

// ---- Relations

RelationsController::RelationsController(bool menuOnLoad)
    : MapListScreen(menuOnLoad, "RelationsController", "RCMapScroll", kRelationsMapWidth, kMapListHeight, "RCScreen",
                    kScreenRelations) {
    clansView = contentChild("RCClansView");
    tribeElement = contentChild("RCTribe");
    tabFilter = dynamic_cast<ListFilter*>(contentChild("RCClansListFilter"));
    registerSlots<RelationsController>(kRelationsOwner, this,
                                       {{"showEmissaryDialog", &RelationsController::showEmissaryDialog},
                                        {"showMootDialog", &RelationsController::showMootDialog}});
}

RelationsController::~RelationsController() {
    if (clans) clans->detachFromView();
}

int RelationsController::tab() const {
    return tabFilter && tabFilter->selectedSegment > 0 ? tabFilter->selectedSegment : 0;
}

int16_t RelationsController::clanAt(int row) { return clanTabClan(tab(), row); }
int RelationsController::rowCount() { return clans ? int(clans->rows.size()) : 0; }

void RelationsController::selectRow(int row) {
    if (clans) clans->selectRow(row);
}

void RelationsController::refreshFromClan() {
    refreshMap();
    CClan* clan = PlayerClan();
    if (!clan) return;
    if (tabFilter) {
        tabFilter->setListener(new MethodPtrHolder<RelationsController>(this, &RelationsController::tabChanged));
        // Every tab is offered, the tribe tabs also to a clan outside a tribe.
        ListFilterSegments* strip;
        {
            zu::CZuUIElementBucketScope bucket;
            strip = new ListFilterSegments(clanTabLabels(true), listViewBounds(clansView).width, kTabHeight);
        }
        tabFilter->setSegments(strip);
    }
    tabChanged();
    if (tribeElement) tribeElement->SetVisible(clan->tribe != 0);
    if (mapView) mapView->showClans = true;
}

void RelationsController::tabChanged() {
    if (mapView && mapView->showTribes) {
        mapView->showTribes = false;
        mapView->setNeedsDisplay();
    }
    const int t = tab();
    const std::string text = clanTabText(t);
    if (t == 3 && Tutorial::instance().step() == kTutorialFavorsStep) postTutorialStep();
    if (t >= 5 && mapView) {
        mapView->showTribes = true;
        mapView->setNeedsDisplay();
    }
    refill(clans, text.c_str(), clansView, this);
    chosenRow = 0;
}

std::string RelationsController::descriptionForItem(const void* list, int row) {
    if (!clans || list != clans.get()) return MapListScreen::descriptionForItem(list, row);
    const int16_t id = clanAt(row);
    if (id <= 0) return "";
    if (tab() == kAllTribesTab) {
        const CTribe* tribe = TribeById(id);
        return tribe ? tribe->TribeDescription() : "";
    }
    CClan* clan = PlayerClan();
    const char* text = clan ? clan->DescribeClan(id, 2) : nullptr;
    return text ? text : "";
}

DescriptionRect RelationsController::descriptionSize(const void* list) {
    if (clans && list == clans.get()) return listViewBounds(clansView);
    return MapListScreen::descriptionSize(list);
}

void RelationsController::descriptionShown(const void* list, int row) {
    if (!clans || list != clans.get()) return MapListScreen::descriptionShown(list, row);
    chosenRow = row + 1;
    // A tribe is no target; neither is a row that names no clan.
    if (chosenRow == 0 || tab() == kAllTribesTab) return;
    const int16_t id = clanAt(chosenRow);
    chooseTarget(id);
    if (id == kTutorialClan && Tutorial::instance().step() == kTutorialClanStep) postTutorialStep();
}

// ---- Trade

TradeController::TradeController(bool menuOnLoad)
    : MapListScreen(menuOnLoad, "TradeController", "TCMapScroll", kTradeMapWidth, kMapListHeight, "TCScreen",
                    kScreenTrade) {
    partnersView = contentChild("TCTrade");
    treasuresView = contentChild("TCTreasuresView");
    marketLabel = contentChild("TCMarketSizeLabel");
    exoticHeading = contentChild("TCExoticLabel");
    exoticText = contentChild("TCExoticTextLabel");
    registerSlots<TradeController>(kTradeOwner, this, {{"showCaravanDialog", &TradeController::showCaravanDialog}});
    if (!large)
        registerSlots<MapController>("MapController", this, {{"toggleMap", &MapController::toggleMapView}});
}

TradeController::~TradeController() {
    if (partners) partners->detachFromView();
    if (treasures) treasures->detachFromView();
}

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
    refill(partners, clan->TradePartnersText(), partnersView, this);
    refill(treasures, clan->TreasureListText(), treasuresView, this);
    chosenPartner = -1;
    const std::string goods = clan->TradeGoodsText();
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
    if (row != -1) chooseTarget(clanAt(row + 1));
}

}  // namespace wymr
