// The Relations screen (kind 2), one of the season's main screens beside the region map: the
// clans (or tribes) the clan knows under seven tabs, each row described on demand and the map
// moved to the chosen clan; it opens the envoy and moot dialogs. It only shows and chooses: a
// chosen clan is the dialogs' target.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "game/screens/map/map_list_screen.h"
#include "game/shell/root/screen_table.h"

namespace wymr {

class ListFilter;
class PickListItems;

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

}  // namespace wymr
