// The Relations screen over the sample templates and a new game's clan: the seven tabs and the
// clan each row gives, variable 33, the tribe tabs and element without a tribe, and the buttons'
// dialogs.
#include <gtest/gtest.h>

#include "game/clan/record/tribe.h"
#include "game/screens/relations/relations_controller.h"
#include "game/shell/root/screen_table.h"
#include "tests/game/screens/map_list_fixture.h"
#include "tests/game/screens/screen_fixture.h"
#include "tests/support/screen_kit.h"

namespace zu::test {
namespace {

TEST_F(RelationsScreens, EachTabListsItsClansAndARowNamesTheTarget) {
    Neighbours(true);
    auto* relations = ShowLoaded<RelationsController>();
    EXPECT_EQ(relations->advisorIndex(), 4);
    EXPECT_EQ(relations->screenKind, kScreenRelations);
    ASSERT_EQ(relations->tabFilter->segments->segments.size(), 7u);
    const int16_t vornings = clan->tribe, aldings = ClanByIndex(2)->tribe;
    // Row 1's clan by tab; the tribe tab's row 1 is its heading, the mate comes second.
    struct Case {
        // A case with row 0 checks only the number of rows; one with clan 0 picks a row that names
        // no clan.
        int tab;
        int rows;
        int row;
        int16_t clan;
    } cases[] = {{1, 1, 1, 3}, {2, 1, 1, 4}, {3, 1, 1, 5}, {4, 1, 1, 6}, {5, 2, 1, 0}, {5, 2, 2, 7}, {6, 2, 0, 0}};
    // Tab 6 stands last in the table, so All Tribes is still selected when the loop ends, which
    // the checks after it rely on.
    for (const Case& c : cases) {
        relations->tabFilter->selectSegment(c.tab);
        ASSERT_EQ(relations->rowCount(), c.rows) << c.tab;
        if (c.row == 0) continue;
        EXPECT_EQ(relations->clanAt(c.row), c.clan) << c.tab << " " << c.row;
        EXPECT_EQ(relations->clanAt(c.rows + 1), 0) << "past the list";
        // Clearing the variable keeps the previous case's clan from passing as this one's: the
        // heading of tab 5 follows a case that left 6 there.
        ScriptVarSetInt(wymr::kVarOpponent, 0);
        // This call counts items from 0 while clanAt and chosenRow count from 1, so row 2 of tab 5
        // is item 1 here and reads back as chosenRow 2.
        relations->descriptionShown(relations->clans.get(), c.row - 1);
        EXPECT_EQ(relations->chosenRow, c.row);
        EXPECT_EQ(ScriptVars[wymr::kVarOpponent].ClanIndex(), c.clan) << c.tab << " " << c.row;
        if (c.clan) {
            EXPECT_EQ(ScreenReadBack::VarText(wymr::kVarOpponent), ClanByIndex(c.clan)->name);
        }
    }
    // All Tribes names tribes: the rows give them, and choosing one targets nothing.
    EXPECT_EQ(relations->tab(), 6);
    // The order of the two tribes is left open: the smaller and the larger id are compared, so
    // either order passes.
    const int16_t first = relations->clanAt(1), second = relations->clanAt(2);
    EXPECT_EQ(std::min(first, second), std::min(vornings, aldings));
    EXPECT_EQ(std::max(first, second), std::max(vornings, aldings));
    // Unlike descriptionShown, descriptionForItem counts from 1: item 1 is the tribe that
    // clanAt(1) gave.
    EXPECT_EQ(relations->descriptionForItem(relations->clans.get(), 1), TribeById(first)->TribeDescription());
    ScriptVarSetInt(wymr::kVarOpponent, 0);
    relations->descriptionShown(relations->clans.get(), 0);
    EXPECT_EQ(ScreenReadBack::Var(wymr::kVarOpponent), 0);
    // Known Clans: every clan the player knows.
    relations->tabFilter->selectSegment(0);
    EXPECT_EQ(relations->rowCount(), 6);
    for (int n = 1; n <= 6; ++n) EXPECT_EQ(relations->clanAt(n), clan->NthKnownClan(n));
}

TEST_F(RelationsScreens, AClanOutsideATribeKeepsTheTribeTabsAndTheTribeMapGoesOffAgain) {
    Neighbours(false);
    auto* relations = ShowLoaded<RelationsController>();
    EXPECT_EQ(relations->tabFilter->segments->segments.size(), 7u) << "all seven, also without a tribe";
    EXPECT_FALSE(relations->tribeElement->IsVisible());
    relations->tabFilter->selectSegment(5);
    ASSERT_EQ(relations->rowCount(), 1);
    EXPECT_EQ(relations->clanAt(1), 0) << "(Not in a tribe)";
    // Tab 5 turns the tribe map on, and going back to tab 0 has to turn it off, or it would stay
    // over Known Clans.
    EXPECT_TRUE(relations->mapView->showTribes);
    relations->tabFilter->selectSegment(0);
    EXPECT_FALSE(relations->mapView->showTribes);
}

TEST_F(RelationsScreens, TheButtonsOpenTheEnvoyAndMootDialogs) {
    Neighbours(true);
    for (auto [handler, kind] : {std::pair{"showEmissaryDialog", kScreenEmissary}, std::pair{"showMootDialog", kScreenMoot}}) {
        // Each pass needs a fresh screen, because firing a button takes the screen's delegates
        // away.
        auto* relations = ShowLoaded<RelationsController>();
        EXPECT_TRUE(relations->tribeElement->IsVisible());
        ASSERT_TRUE(Fire("RelationsController", handler));
        EXPECT_FALSE(Fire("RelationsController", handler)) << "its delegates are gone";
        ASSERT_EQ(ScreenReadBack::Queued(&RootController::showDialog), 1);
        EXPECT_EQ(std::get<0>(ScreenReadBack::QueuedArguments(&RootController::showDialog)), kind);
        // Without this the second pass would find the first dialog's call still queued and count 2
        // instead of 1.
        ScreenReadBack::DropQueuedCalls();
    }
}

}  // namespace
}  // namespace zu::test
