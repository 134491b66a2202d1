// The clan screen (kind 5): the player clan's people by group with their sick and wounded,
// the healthy total, the clan type, the clan's mood and the attitudes of farmers and
// weaponthanes; its buttons open the clan dialogs.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "game/screens/kit/management_controller.h"

namespace wymr {

class CPlayerClan;

// The population labels by element name and their texts: counts always, sick and wounded
// empty when 0.
std::vector<std::pair<const char*, std::string>> clanLabelTexts(CPlayerClan& clan);
// The clan type, mood and attitude sentences, in that order.
std::vector<std::string> clanSentences(CPlayerClan& clan);
// The feast takes more food than 24.
constexpr int kFeastFoodAbove = 24;

class ClanController : public ManagementController {
public:
    explicit ClanController(bool menuOnLoad = false);
    ~ClanController() override;

    void viewDidLoad() override {}
    void refreshFromClan() override { updateStats(); }
    void updateStats();

    void showFarmersDialog(zu::CZuUIElement*);
    void showFeastDialog(zu::CZuUIElement*);
    void showGiftsDialog(zu::CZuUIElement*);
    void showHuntersDialog(zu::CZuUIElement*);
    void showReorganizeDialog(zu::CZuUIElement*);
    void showThrallsDialog(zu::CZuUIElement*);
    void showWeaponthanesDialog(zu::CZuUIElement*);

    zu::CZuUIElement* thrallsButton = nullptr;
    zu::CZuUIElement* thrallsButtonLabel = nullptr;
    zu::CZuUIElement* typeText = nullptr;
    zu::CZuUIElement* moodText = nullptr;
    zu::CZuUIElement* farmerAttitudeText = nullptr;
    zu::CZuUIElement* weaponthaneAttitudeText = nullptr;
    zu::CZuUIElement* feastButton = nullptr;
};

}  // namespace wymr
