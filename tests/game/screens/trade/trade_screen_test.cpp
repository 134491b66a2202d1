// The Trade screen over the sample templates and a new game's clan: the market, the exotic goods
// line, and the two trade lists taking each other's highlight away.
#include <gtest/gtest.h>

#include "game/clan/record/tribe.h"
#include "game/screens/trade/trade_controller.h"
#include "game/shell/root/screen_table.h"
#include "tests/game/screens/map_list_fixture.h"
#include "tests/game/screens/screen_fixture.h"
#include "tests/support/screen_kit.h"

namespace zu::test {
namespace {

TEST_F(RelationsScreens, TheTradeScreenShowsTheMarketAndHidesAnEmptyExoticLine) {
    // In crafts -1 means absent and 0 already counts as present, so the line shows up below with
    // the values 0 and 2. The screen is open when they change, and refreshFromClan makes it read
    // them again.
    for (int k = 2; k <= 6; ++k) clan->crafts[k] = -1;
    auto* trade = ShowLoaded<TradeController>();
    EXPECT_EQ(trade->advisorIndex(), 5);
    EXPECT_EQ(Caption(trade->marketLabel), "None");
    EXPECT_FALSE(trade->exoticText->IsVisible());
    EXPECT_TRUE(trade->mapView->showRoutes);
    clan->crafts[3] = 0;
    clan->crafts[6] = 2;
    trade->refreshFromClan();
    EXPECT_TRUE(trade->exoticText->IsVisible());
    EXPECT_EQ(Caption(trade->exoticText), "Gems, Ivory");
}

TEST_F(RelationsScreens, EachTradeListTakesTheOthersHighlight) {
    Known(2).tradeRoute = true;
    Known(3).tradeRoute = true;
    clan->GainTreasure(5);
    clan->GainTreasure(9);
    auto* trade = ShowLoaded<TradeController>();
    ASSERT_EQ(trade->rowCount(), 2);
    ASSERT_GE(trade->treasures->rows.size(), 2u);
    trade->selectRow(1);
    EXPECT_EQ(trade->partners->selectedRow, 1);
    // clanAt counts from one and selectRow from zero, so the row selected as 1 is clanAt(2). The
    // clan is kept to show that choosing a treasure later clears only the highlight and leaves the
    // opponent variable alone.
    const int16_t partner = trade->clanAt(2);
    EXPECT_EQ(ScriptVars[wymr::kVarOpponent].ClanIndex(), partner);
    trade->treasures->selectRow(0);
    EXPECT_EQ(trade->treasures->selectedRow, 0);
    EXPECT_EQ(trade->partners->selectedRow, -1) << "the partner's highlight went";
    EXPECT_FALSE(trade->partners->rows[1]->selected);
    EXPECT_EQ(ScriptVars[wymr::kVarOpponent].ClanIndex(), partner) << "the target stays";
    trade->selectRow(0);
    EXPECT_EQ(trade->treasures->selectedRow, -1) << "and the treasure's";
    EXPECT_EQ(trade->descriptionForItem(trade->treasures.get(), 1), clan->NthTreasureName(1));
    // The button only queues showDialog, so the test reads the screen kind from the queued call's
    // first argument. The call is then dropped, or a later update of the deferred calls would
    // carry it out.
    ASSERT_TRUE(Fire("TradeController", "showCaravanDialog"));
    EXPECT_EQ(std::get<0>(ScreenReadBack::QueuedArguments(&RootController::showDialog)), kScreenCaravan);
    ScreenReadBack::DropQueuedCalls();
}

}  // namespace
}  // namespace zu::test
