// The caravan dialog over the sample templates and map: the trade boxes and what makes a trade,
// the treasures to sell or buy, an existing route, the three ways and the trade bits of
// variable seven.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/clan/world/zone_model.h"
#include "game/screens/kit/management_dialog.h"
#include "game/screens/trade/caravan_controller.h"
#include "game/shell/root/screen_table.h"
#include "game/shell/widgets/check_box.h"
#include "tests/game/screens/map_mission_fixture.h"
#include "tests/game/screens/screen_fixture.h"
#include "tests/support/screen_kit.h"

namespace zu::test {
namespace {

class CaravanMission : public MapMissions {
protected:
    // The target goes into the opponent variable before Open, so it is already in place while the
    // dialog is being built.
    CaravanController* OpenCaravan(int16_t target) {
        ScriptVars[wymr::kVarOpponent] = ClanReference(target);
        return Open<CaravanController>();
    }
    // Relies on kTradeBoxNames and tradeBoxes sharing one order: the index of the matching name is
    // the index of the box. An unknown name gives null, and the tests pass the result straight on,
    // so a name has to match exactly.
    static CCheckBox* TradeBox(CaravanController* d, const char* name) {
        for (int i = 0; i < CaravanController::kTradeBoxes; ++i)
            if (std::string(CaravanController::kTradeBoxNames[i]) == name) return d->tradeBoxes[i];
        return nullptr;
    }
};

// Two sold goods leave the send button off. Checking buyCattle takes sellCattle away, which leaves
// sellGoods with buyCattle: one sale and one purchase, enough to send.
TEST_F(CaravanMission, SellingWithoutBuyingIsNoTrade) {
    auto* d = OpenCaravan(2);
    EXPECT_TRUE(isChecked(d->sellBuy));
    EXPECT_EQ(d->screenKind, kScreenCaravan);
    Tap(TradeBox(d, "sellCattle"));
    Tap(TradeBox(d, "sellGoods"));
    EXPECT_FALSE(SendEnabled(d));
    Tap(TradeBox(d, "buyCattle"));
    EXPECT_FALSE(isChecked(TradeBox(d, "sellCattle"))) << "a good is sold or bought, not both";
    EXPECT_TRUE(SendEnabled(d));
}

// Unlike a good, a bought treasure needs no counterpart. While it is checked the goods boxes are
// disabled, and the second tap opens them again with nothing chosen, so sending is off once more.
TEST_F(CaravanMission, BuyingATreasureAloneIsATradeAndClosesTheGoods) {
    auto* d = OpenCaravan(2);
    Tap(d->buyTreasure);
    EXPECT_TRUE(isChecked(d->buyTreasure));
    EXPECT_TRUE(SendEnabled(d));
    for (CCheckBox* b : d->tradeBoxes) EXPECT_FALSE(b->isEnabled());
    Tap(d->buyTreasure);
    for (CCheckBox* b : d->tradeBoxes) EXPECT_TRUE(b->isEnabled());
    EXPECT_FALSE(SendEnabled(d));
}

// The treasures are gained before the dialog opens, so that its list has rows for them. buyFood
// supplies the buying half, and the sold treasure completes the trade. After the second tap the
// row and the picked value are both -1, which stands for no choice, while buyFood and sellBuy keep
// their state.
TEST_F(CaravanMission, SellingATreasurePicksTheFirstAndUncheckingClearsOnlyTheList) {
    clan->GainTreasure(60);
    clan->GainTreasure(61);
    auto* d = OpenCaravan(2);
    ASSERT_GE(d->treasures->rows.size(), 2u);
    ASSERT_TRUE(d->sellTreasure->isEnabled());
    Tap(TradeBox(d, "buyFood"));
    Tap(d->sellTreasure);
    EXPECT_EQ(d->treasures->selectedRow, 0);
    EXPECT_EQ(d->treasures->pickedValue, 0);
    EXPECT_TRUE(SendEnabled(d));
    Tap(d->sellTreasure);
    EXPECT_EQ(d->treasures->selectedRow, -1);
    EXPECT_EQ(d->treasures->pickedValue, -1);
    EXPECT_TRUE(isChecked(TradeBox(d, "buyFood")));
    EXPECT_TRUE(isChecked(d->sellBuy));
    // A row chosen checks the box; its second tap unchecks it.
    d->treasures->rows[1]->select();
    EXPECT_TRUE(isChecked(d->sellTreasure));
    d->treasures->rows[1]->select();
    EXPECT_FALSE(isChecked(d->sellTreasure));
}

TEST_F(CaravanMission, WithoutTreasuresNoneCanBeSold) {
    const CShortList owned = clan->OwnedTreasureKinds();
    // Removal repeats for each kind until TreasureOwned turns false, which also covers a kind held
    // more than once.
    for (int16_t n : owned.Items())
        while (clan->treasures.TreasureOwned(n)) clan->treasures.RemoveTreasure(n);
    auto* d = OpenCaravan(2);
    EXPECT_FALSE(d->sellTreasure->isEnabled());
    EXPECT_TRUE(d->buyTreasure->isEnabled());
}

// Only clan 3 has a route, so the dialog opened on clan 2 still offers to establish one, and that
// alone can be sent. Moving to clan 3 disables the choice and falls back to buy-and-sell, where no
// goods are chosen yet and sending is off.
TEST_F(CaravanMission, AnExistingRouteLeavesBuyAndSell) {
    clan->Relation(3).tradeRoute = true;
    auto* d = OpenCaravan(2);
    ASSERT_TRUE(d->establishRoute->isEnabled());
    Tap(d->establishRoute);
    EXPECT_TRUE(isChecked(d->establishRoute));
    EXPECT_FALSE(isChecked(d->sellBuy));
    EXPECT_FALSE(d->tradeBoxes[0]->isEnabled());
    EXPECT_TRUE(SendEnabled(d));
    Tap(d->establishRoute);
    EXPECT_TRUE(isChecked(d->establishRoute)) << "a checked radio button stays";
    // The row is looked up by its clan, so the test does not depend on the list's order. If no row
    // held clan 3, the opponent would stay 2 and the next check would fail. The mask keeps the low
    // 16 bits, as the variable holds a clan reference and not a bare index.
    for (size_t row = 0; row < d->clans->rows.size(); ++row)
        if (RowClan(d, int(row)) == 3) d->clans->rows[row]->select();
    EXPECT_EQ(ScreenReadBack::Var(wymr::kVarOpponent) & 0xFFFF, 3);
    EXPECT_FALSE(d->establishRoute->isEnabled());
    EXPECT_FALSE(isChecked(d->establishRoute));
    EXPECT_TRUE(isChecked(d->sellBuy));
    for (CCheckBox* b : d->tradeBoxes) EXPECT_TRUE(b->isEnabled()) << "the goods open again with buy-and-sell";
    EXPECT_FALSE(SendEnabled(d));
}

TEST_F(CaravanMission, SendingAfterARefreshGoesTheMiddleWay) {
    auto* d = OpenCaravan(2);
    Tap(TradeBox(d, "sellHorses"));
    Tap(TradeBox(d, "buyGoods"));
    ASSERT_TRUE(SendEnabled(d));
    // The leader is copied before the send, because d is not used after it. The second send at the
    // end returns false: the handler is no longer registered, so a decision cannot be sent twice.
    const int leader = d->chosenLeader;
    ASSERT_TRUE(ScreenReadBack::FireOn(CZuUIView::Get(), "CaravanController", "sendCaravan"));
    EXPECT_EQ(ScreenReadBack::Var(wymr::kVarCaravanSize), 2);
    // 256 is sellHorses and 32 is buyGoods, as in the table of trade bits below, 288 together.
    EXPECT_EQ(ScreenReadBack::Var(wymr::kVarMissionPurpose), 256 | 32);
    EXPECT_EQ(ScreenReadBack::Var(wymr::kVarMissionLeader), leader);
    EXPECT_EQ(ScreenReadBack::Var(wymr::kVarMissionPlaceOrTreasure), 0);
    EXPECT_EQ(ScreenReadBack::Queued(&Game::continueAfterDecision), 1);
    EXPECT_FALSE(ScreenReadBack::FireOn(CZuUIView::Get(), "CaravanController", "sendCaravan"));
}

TEST_F(CaravanMission, ASegmentTapChoosesItsWayAndLightsOnlyItself) {
    // Each turn opens a new dialog and expects the segment's index plus one: 1, then 3, then 2.
    // The values differ from turn to turn, so one left in the variable by the turn before cannot
    // pass. The queued calls and the shown dialog are dropped before the next turn.
    for (int chosen : {0, 2, 1}) {
        auto* d = OpenCaravan(2);
        ASSERT_TRUE(ScreenReadBack::FireOn(CZuUIView::Get(), "CaravanController", "SegmentTapped", d->segments[chosen]));
        for (int i = 0; i < 3; ++i) EXPECT_EQ(d->segments[i]->GetColour().a, i == chosen ? 255 : 0) << chosen << " " << i;
        // Something else than a segment changes nothing.
        ASSERT_TRUE(ScreenReadBack::FireOn(CZuUIView::Get(), "CaravanController", "SegmentTapped", d->actionButton));
        Tap(TradeBox(d, "sellHorses"));
        Tap(TradeBox(d, "buyGoods"));
        ASSERT_TRUE(ScreenReadBack::FireOn(CZuUIView::Get(), "CaravanController", "sendCaravan"));
        EXPECT_EQ(ScreenReadBack::Var(CaravanController::kVarSegment), chosen + 1);
        ScreenReadBack::DropQueuedCalls();
        DropShown();
    }
}

TEST_F(CaravanMission, TheTradeBitsOfVariableSeven) {
    clan->GainTreasure(60);
    // The names go to contentChild as they stand, so each must match a child of the dialog's
    // content letter for letter. In the last case the route gives 1 alone, although sellGoods (64)
    // and buyTreasure (512) are checked too.
    struct Case {
        std::vector<const char*> checked;
        int bits;
    } cases[] = {
        {{"buyCattle"}, 2},     {{"sellCattle"}, 4},    {{"buyFood"}, 8},
        {{"sellFood"}, 16},     {{"buyGoods"}, 32},     {{"sellGoods"}, 64},
        {{"buyHorses"}, 128},   {{"sellHorses"}, 256},  {{"buyTreasure"}, 512},
        {{"sellTreasure"}, 1024}, {{"sellCattle", "buyFood", "buyTreasure"}, 4 | 8 | 512},
        {{"esteblishRoute", "sellGoods", "buyTreasure"}, 1},
    };
    auto* d = OpenCaravan(2);
    // One dialog serves all the cases, so the boxes are cleared first, or bits of the case before
    // would be added. SetChecked sets them without a tap, which allows mixtures such as a route
    // together with goods.
    for (const Case& c : cases) {
        for (CCheckBox* b : d->tradeBoxes) b->SetChecked(false);
        for (CCheckBox* b : {d->buyTreasure, d->sellTreasure, d->establishRoute}) b->SetChecked(false);
        std::string names;
        for (const char* name : c.checked) {
            names += std::string(name) + " ";
            auto* box = dynamic_cast<CCheckBox*>(d->contentChild(name));
            ASSERT_NE(box, nullptr) << name;
            box->SetChecked(true);
        }
        EXPECT_EQ(d->tradeBits(), c.bits) << names;
    }
}

}  // namespace
}  // namespace zu::test
