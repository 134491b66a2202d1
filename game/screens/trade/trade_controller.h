// The Trade screen (kind 3), one of the season's main screens beside the region map: the
// market, the trade partners, the treasures and the exotic goods, with the trade routes on the
// map; it opens the caravan dialog. It only shows and chooses: a chosen partner is the
// caravan's target.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "game/screens/map/map_list_screen.h"
#include "game/shell/root/screen_table.h"

namespace wymr {

class PickListItems;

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
