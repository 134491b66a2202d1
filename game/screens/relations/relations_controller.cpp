/*
 * Keeps a tabbed list and the map in step, and turns a chosen row into the target clan.
 * refreshFromClan builds the tab strip and then calls tabChanged, which refills the list and
 * switches the map's tribe display. The same ids come back through clanAt for descriptions and for
 * choosing, and the current tab decides whether an id means a clan or a tribe. Two tutorial steps
 * also wait for actions here, a certain tab and a certain clan.
 */
#include "game/screens/relations/relations_controller.h"

#include "game/clan/record/clan.h"
#include "game/clan/record/tribe.h"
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
constexpr int32_t kRelationsMapWidth = 285;

void postTutorialStep() { CNotificationCenter::instance().postNotification(notifTutorialNext); }

}  // namespace

RelationsController::RelationsController(bool menuOnLoad)
    : MapListScreen(menuOnLoad, "RelationsController", "RCMapScroll", kRelationsMapWidth, kMapHeight, "RCScreen",
                    kScreenRelations) {
    clansView = contentChild("RCClansView");
    tribeElement = contentChild("RCTribe");
    tabFilter = dynamic_cast<ListFilter*>(contentChild("RCClansListFilter"));
    registerSlots<RelationsController>(kRelationsOwner, this,
                                       {{"showEmissaryDialog", &RelationsController::showEmissaryDialog},
                                        {"showMootDialog", &RelationsController::showMootDialog}});
}

// The list is detached here because the clans member is destroyed only after this body, and the
// view must not keep using it.
RelationsController::~RelationsController() {
    if (clans) clans->detachFromView();
}

// A missing filter or a negative selection counts as the first tab, 0, so callers need no check of
// their own.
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
    // Called directly to fill the list for the current tab, since a refresh must not wait for a
    // tap. It comes after the strip is set because tab() reads the filter's selection.
    tabChanged();
    if (tribeElement) tribeElement->SetVisible(clan->tribe != 0);
    if (mapView) mapView->showClans = true;
}

void RelationsController::tabChanged() {
    // The tribe display is cleared first and set again below for tabs 5 and up. Going from tab 5
    // to 2 thus leaves it off, and going from 5 to 6 ends with it on.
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
    // A row number from the former tab would name a different entry in the new list, so the choice
    // is dropped.
    chosenRow = 0;
}

std::string RelationsController::descriptionForItem(const void* list, int row) {
    if (!clans || list != clans.get()) return MapListScreen::descriptionForItem(list, row);
    const int16_t id = clanAt(row);
    if (id <= 0) return "";
    // On this tab clanAt yields a tribe id, which must be looked up among the tribes; read as a
    // clan id it would describe the wrong thing.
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
    // The row arrives counted from 0 and is kept counted from 1: row 4 becomes 5, and -1 becomes
    // 0, which means no choice and leaves the target as it was.
    chosenRow = row + 1;
    // A tribe is no target; neither is a row that names no clan.
    if (chosenRow == 0 || tab() == kAllTribesTab) return;
    const int16_t id = clanAt(chosenRow);
    chooseTarget(id);
    if (id == kTutorialClan && Tutorial::instance().step() == kTutorialClanStep) postTutorialStep();
}

}  // namespace wymr
