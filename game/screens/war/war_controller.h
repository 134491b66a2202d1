// The war screen (main screen kind 4): the clan's fighters, its fortifications and its latest
// raids made and suffered; it opens the cattle-raid, raid, weaponthanes and fortification
// dialogs.
#pragma once

#include <memory>
#include <string>

#include "game/screens/kit/management_controller.h"
#include "game/shell/root/screen_table.h"

namespace wymr {

class PickListItems;

class WarController : public ManagementController {
public:
    explicit WarController(bool menuOnLoad = false);
    ~WarController() override;

    void refreshFromClan() override;

    // DescriptionGiver: the three lists' rows have no descriptions.
    std::string descriptionForItem(const void* list, int row) override;
    DescriptionRect descriptionSize(const void* list) override;

    void showCattleRaidDialog(zu::CZuUIElement*) { openDialog(kScreenCattleRaid, "RaidUp"); }
    void showRaidDialog(zu::CZuUIElement*) { openDialog(kScreenRaid, "RaidUp"); }
    void showWeaponthanesDialog(zu::CZuUIElement*) { openDialog(kScreenWeaponthane); }
    void showFortificationsDialog(zu::CZuUIElement*) { openDialog(kScreenFortify); }

    zu::CZuUIElement* footmenCount = nullptr;
    zu::CZuUIElement* weaponthanesCount = nullptr;
    zu::CZuUIElement* fortificationView = nullptr;
    zu::CZuUIElement* raidsView = nullptr;
    zu::CZuUIElement* raidedByView = nullptr;
    std::unique_ptr<PickListItems> raids;
    std::unique_ptr<PickListItems> raidedBy;
    std::unique_ptr<PickListItems> fortifications;
};

}  // namespace wymr
