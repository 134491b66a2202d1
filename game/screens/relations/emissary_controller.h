// The emissary dialog (kind 13), opened from the relations screen: a diplomatic mission to a
// known clan with one of eight goals that the two clans' relation allows, and for gifts the
// cattle, food, goods, horses and one treasure it carries.
#pragma once

#include <memory>
#include <string>

#include "game/screens/map/clan_mission_dialog.h"

namespace wymr {

class CClan;

// The nine goal rows for a target of the player clan (0: none chosen yet), joined by CR; a
// row the relation does not allow begins with "-".
std::string emissaryGoalsText(CClan& player, int16_t target);

class EmissaryController : public ClanMissionDialog {
public:
    static constexpr int kGoalHeading = 0, kGoalAskForCattle = 1, kGoalDemandTribute = 5, kGoalGiveGifts = 6;
    static constexpr int kGoalRows = 9;
    static constexpr int kCattleCap = 100, kFoodCap = 400, kGoodsCap = 200, kHorsesCap = 50;
    static constexpr int kVarCattle = 85, kVarFood = 127, kVarGoods = 88, kVarHorses = 128;

    EmissaryController();
    ~EmissaryController() override;

    void refreshFromClan() override;
    int advisorIndex() override { return 7; }
    std::string leaderPickerCaption() override { return "Who leads the diplomatic mission?"; }
    void refreshMissions() override;

    void descriptionShown(const void* list, int row) override;
    void sendRule() override;

    // The goal list for the target in variable 33, the earlier goal kept while it is allowed.
    void buildGoalList();
    void sendMission(zu::CZuUIElement*);

    std::unique_ptr<PickListItems> goals;
    zu::CZuUIElement* goalView = nullptr;
    RingSliderController* cattleSlider = nullptr;
    RingSliderController* horseSlider = nullptr;
    RingSliderController* goodsSlider = nullptr;
    RingSliderController* foodSlider = nullptr;

protected:
    void clanChosen() override { buildGoalList(); }
    zu::CZuUIElement* viewOf(const void* list) const override;

private:
    // Selects the goal row, or "Give Gifts" when the relation does not allow it.
    void selectGoal(int row);
};

}  // namespace wymr
