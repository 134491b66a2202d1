// The caravan dialog (kind 14), opened from the trade screen: a trading caravan to a known clan
// that either establishes a trade route or sells and buys cattle, food, goods, horses and a
// treasure, with one of three ways of going about it.
#pragma once

#include <cstdint>
#include <string>

#include "game/screens/map/clan_mission_dialog.h"

namespace wymr {

class CCheckBox;

class CaravanController : public ClanMissionDialog {
public:
    // The trade bits of variable 7.
    static constexpr int kRouteBit = 1, kBuyTreasureBit = 512, kSellTreasureBit = 1024;
    static constexpr int kVarSegment = 3;
    static constexpr int kMiddleSegment = 1;
    // The eight trade boxes in their order: sell and buy of cattle, food, goods and horses.
    static constexpr int kTradeBoxes = 8;
    static const char* const kTradeBoxNames[kTradeBoxes];
    static const int kTradeBits[kTradeBoxes];

    CaravanController();

    void refreshFromClan() override;
    std::string leaderPickerCaption() override { return "Who leads the trading caravan?"; }
    int leaderSkillSegment() override { return 2; }
    void refreshMissions() override;

    void descriptionShown(const void* list, int row) override;
    void sendRule() override;

    // Variable 7 as the boxes stand now.
    int tradeBits() const;
    void segmentTapped(zu::CZuUIElement* sender);
    void checkboxTapped(zu::CZuUIElement* sender, bool);
    void radioButtonTapped(zu::CZuUIElement* sender, bool);
    void sendCaravan(zu::CZuUIElement*);

    CCheckBox* establishRoute = nullptr;
    CCheckBox* sellBuy = nullptr;
    CCheckBox* tradeBoxes[kTradeBoxes] = {};
    CCheckBox* sellTreasure = nullptr;
    CCheckBox* buyTreasure = nullptr;
    zu::CZuUIElement* treasureLabel = nullptr;
    int segment = kMiddleSegment;
    zu::CZuUIElement* segments[3] = {};

protected:
    void clanChosen() override;

private:
    void showSegment(int chosen);
    // Buy-and-sell chosen: a treasure can be sold when the clan has one, one can be bought.
    void chooseSellBuy();
    // The eight boxes are open only while no treasure and no route is the deal.
    void goodsBoxRule();
    bool treasureRowChosen() const;
};

}  // namespace wymr
