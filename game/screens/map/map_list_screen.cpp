/*
 * Sets up a screen that pairs the region map with a list: the constructor clones the template and
 * hangs the map in it, chooseTarget moves the map to a clan and records it for scripts, and refill
 * swaps a list's rows.
 */
#include "game/screens/map/map_list_screen.h"

#include "game/clan/record/clan.h"
#include "game/scene/vars/script_vars.h"
#include "game/shell/widgets/pick_list.h"

namespace wymr {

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
    // Zero and negative indexes stand for no clan: map and script variable stay as they were.
    if (clan <= 0) return;
    centreOnClan(clan);
    ScriptVars[kVarTarget] = ClanReference(clan);
}

void MapListScreen::refill(std::unique_ptr<PickListItems>& list, const char* text, zu::CZuUIElement* view,
                           DescriptionGiver* giver) {
    // The old list leaves the view before the assignment below destroys it.
    if (list) list->detachFromView();
    list = std::make_unique<PickListItems>();
    list->setItems(text, giver);
    list->attachToView(view);
}

}  // namespace wymr
