// Two of the season's main screens beside the region map. Relations (kind 2): the clans (or
// tribes) the clan knows under seven tabs, each row described on demand and the map moved to
// the chosen clan; it opens the envoy and moot dialogs. Trade (kind 3): the market, the trade
// partners, the treasures and the exotic goods, with the trade routes on the map; it opens
// the caravan dialog. Both only show and choose: a chosen clan is the dialogs' target.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "game/screens/map/map_controller.h"
#include "game/shell/root/screen_table.h"

namespace wymr {

class ListFilter;
class PickListItems;

// What both screens share: the map in its frame ("mapView" inside it) and the target they
// write.
class MapListScreen : public MapController {
public:
    static constexpr int kVarTarget = 33;

protected:
    // The main screen's furniture, the map in scrollName and the frame by layout class.
    MapListScreen(bool menuOnLoad, const char* templateName, const char* scrollName, int32_t defaultWidth,
                  int32_t defaultHeight, const char* largeFrame, int kind);
    // The map moves to the clan, which becomes the dialogs' target.
    void chooseTarget(int16_t clan);
    // The base's refresh and, on small layouts, the advice button.
    void refreshMap();
};

class RelationsController : public MapListScreen {
public:
    static constexpr int kTabs = 7;
    static constexpr int32_t kTabHeight = 30;
    static constexpr int kTutorialFavorsStep = 14, kTutorialClanStep = 15, kTutorialClan = 18;

    explicit RelationsController(bool menuOnLoad = false);
    ~RelationsController() override;

    void refreshFromClan() override;
    int advisorIndex() override { return 4; }
    void selectRow(int row) override;
    int16_t clanAt(int row) override;
    int rowCount() override;

    std::string descriptionForItem(const void* list, int row) override;
    DescriptionRect descriptionSize(const void* list) override;
    void descriptionShown(const void* list, int row) override;

    void tabChanged();
    int tab() const;
    void showEmissaryDialog(zu::CZuUIElement*) { openDialog(kScreenEmissary, "EmissaryUp"); }
    void showMootDialog(zu::CZuUIElement*) { openDialog(kScreenMoot, "MootUp"); }

    zu::CZuUIElement* clansView = nullptr;
    zu::CZuUIElement* tribeElement = nullptr;
    ListFilter* tabFilter = nullptr;
    std::unique_ptr<PickListItems> clans;
    // The chosen row, 1-based; 0 while none is.
    int chosenRow = 0;
};

class TradeController : public MapListScreen {
public:
    explicit TradeController(bool menuOnLoad = false);
    ~TradeController() override;

    void refreshFromClan() override;
    int advisorIndex() override { return 5; }
    void selectRow(int row) override;
    int16_t clanAt(int row) override;
    int rowCount() override;

    std::string descriptionForItem(const void* list, int row) override;
    DescriptionRect descriptionSize(const void* list) override;
    void descriptionShown(const void* list, int row) override;

    void showCaravanDialog(zu::CZuUIElement*) { openDialog(kScreenCaravan, "CaravanUp"); }

    zu::CZuUIElement* partnersView = nullptr;
    zu::CZuUIElement* treasuresView = nullptr;
    zu::CZuUIElement* marketLabel = nullptr;
    zu::CZuUIElement* exoticHeading = nullptr;
    zu::CZuUIElement* exoticText = nullptr;
    std::unique_ptr<PickListItems> partners;
    std::unique_ptr<PickListItems> treasures;
    // The chosen partner's row, 0-based; -1 while none is.
    int chosenPartner = -1;
};

}  // namespace wymr
