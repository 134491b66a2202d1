// The food screen over the sample templates: the herd and yield labels, the two ring sliders
// trading land (cropland with pasture, pasture with wildlands), the pasture's maximum keeping
// the wildlands reserve after the first move and giving excess pasture back, the land's sum
// over random moves, and the slaughter dialog.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "game/scene/vars/script_vars.h"
#include "game/screens/food/food_controller.h"
#include "game/shell/root/screen_table.h"
#include "game/shell/widgets/ring_slider.h"
#include "tests/game/screens/screen_fixture.h"

namespace zu::test {
namespace {

// Moves the food screen's two ring sliders and checks that land only passes between the clan's
// fields, pasture and wildlands. Setting a slider changes the clan at once and refreshes the
// labels, values and maxima, so the cases compare all of these after a move. The clan's numbers
// must be set before Show(), which fills the screen from them. Requests for the slaughter dialog
// go through the screen table to a function that only counts them here.
int g_slaughterDialogs = 0;

// Stands in the slaughter row of the screen table; returning null means that no dialog is made.
CUIController* RecordSlaughter(int, int) {
    ++g_slaughterDialogs;
    return nullptr;
}

class FoodScreen : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        // The lines below need the clan and the screen table, so they run only after the base
        // set-up has gone through.
        if (IsSkipped() || HasFatalFailure()) return;
        g_slaughterDialogs = 0;
        screenRow(kScreenSlaughter) = {&RecordSlaughter, false};
        clan->fields = 40;
        clan->pasture = 30;
        clan->wildLand = 200;
    }
    // The table outlives the case, so the counting function is taken out again before the base
    // class tears down.
    void TearDown() override {
        screenRow(kScreenSlaughter) = {};
        ScreenTest::TearDown();
    }
    // Hides the base class's Show template and keeps the screen in the member that the label and
    // slider checks read.
    FoodController* Show() { return screen = ScreenTest::Show<FoodController>(); }
    int Land() const { return clan->fields + clan->pasture + clan->wildLand; }
    std::string Shown(CZuUIElement* label) const { return Caption(label); }
    FoodController* screen = nullptr;
};

TEST_F(FoodScreen, LabelsShowTheHerdsTheWildlandsAndTheYields) {
    clan->cows = 300;
    clan->horses = 12;
    Show();
    EXPECT_EQ(Shown(screen->cattleLabel), "300");
    EXPECT_EQ(Shown(screen->horsesLabel), "12");
    EXPECT_EQ(Shown(screen->sheepLabel), std::to_string(clan->SheepCount()));
    EXPECT_EQ(Shown(screen->pigsLabel), std::to_string(clan->PigCount()));
    EXPECT_EQ(Shown(screen->wildlandsLabel), "200");
    EXPECT_EQ(Shown(screen->expectedHarvestLabel), std::to_string(clan->HarvestEstimate()));
    EXPECT_EQ(Shown(screen->expectedHerdsLabel), std::to_string(clan->HerdFoodEstimate()));
    EXPECT_EQ(Shown(screen->expectedHuntingLabel), std::to_string(clan->HuntEstimate()));
    ASSERT_NE(screen->croplandSlider, nullptr);
    EXPECT_EQ(Caption(screen->croplandSlider->captionLabel), "Cropland");
    EXPECT_EQ(Caption(screen->pastureSlider->captionLabel), "Pasture");
    EXPECT_EQ(screen->croplandSlider->value(), 40);
    // Cropland can grow by all of the pasture, 40 + 30 = 70, and pasture by all of the wildlands,
    // 30 + 200 = 230.
    EXPECT_EQ(screen->croplandSlider->maximum, 70);
    EXPECT_EQ(screen->pastureSlider->value(), 30);
    EXPECT_EQ(screen->pastureSlider->maximum, 230) << "right after a refresh all the wildlands are in reach";
}

TEST_F(FoodScreen, TheCroplandSliderTradesWithThePastureOnly) {
    Show();
    // The 10 new fields come out of the pasture, 30 to 20, so the cropland's maximum stays at 50 +
    // 20 = 70.
    screen->croplandSlider->setValue(50);
    EXPECT_EQ(clan->fields, 50);
    EXPECT_EQ(clan->pasture, 20);
    EXPECT_EQ(clan->wildLand, 200);
    EXPECT_EQ(screen->pastureSlider->maximum, 20 + 200 - clan->WildlandsReserve())
        << "after a move the pasture keeps the reserve";
    EXPECT_EQ(screen->croplandSlider->maximum, 70);
    EXPECT_EQ(Shown(screen->expectedHarvestLabel), std::to_string(clan->HarvestEstimate()));
}

TEST_F(FoodScreen, ThePastureSliderTradesWithTheWildlandsOnly) {
    clan->pasture = 20;
    Show();
    // The 10 given up go to the wildlands, 200 to 210. With less pasture to take from, the
    // cropland's maximum falls to 40 + 10 = 50.
    screen->pastureSlider->setValue(10);
    EXPECT_EQ(clan->pasture, 10);
    EXPECT_EQ(clan->wildLand, 210);
    EXPECT_EQ(clan->fields, 40);
    EXPECT_EQ(Shown(screen->wildlandsLabel), "210");
    EXPECT_EQ(screen->croplandSlider->maximum, 50);
}

TEST_F(FoodScreen, TheYieldLabelsFollowEveryMove) {
    clan->farmers = {200, 0, 0, 0};
    Show();
    // Entry 0 is the harvest before any move, so entries 1 and 2 belong to cropland 10 and 60.
    std::vector<std::string> harvests{Shown(screen->expectedHarvestLabel)};
    for (int v : {10, 60, 30}) {
        screen->croplandSlider->setValue(v);
        EXPECT_EQ(Shown(screen->expectedHarvestLabel), std::to_string(clan->HarvestEstimate())) << v;
        EXPECT_EQ(Shown(screen->expectedHerdsLabel), std::to_string(clan->HerdFoodEstimate())) << v;
        harvests.push_back(Shown(screen->expectedHarvestLabel));
    }
    EXPECT_NE(harvests[1], harvests[2]) << "the harvest depends on the cropland";
}

TEST_F(FoodScreen, WildlandsBelowTheReserveTakeBackPastureAtTheFirstMove) {
    ScriptVarSetInt(wymr::kVarExtraLand, 20);
    const int reserve = clan->WildlandsReserve();
    // The wildlands are set 5 below the reserve next, so the reserve must be over 5 to leave them
    // above zero.
    ASSERT_GT(reserve, 5);
    clan->wildLand = int16_t(reserve - 5);
    clan->pasture = 30;
    Show();
    const int land = Land();
    // Giving up one field makes the pasture 31. Its new maximum keeps the reserve, which is 5
    // short, so the clamp cuts the pasture to 26 and the 5 go to the wildlands.
    screen->croplandSlider->setValue(39);
    EXPECT_EQ(clan->fields, 39);
    EXPECT_EQ(clan->wildLand, reserve) << "the pasture's clamp gave the wildlands their reserve";
    EXPECT_EQ(clan->pasture, 31 - 5);
    EXPECT_EQ(screen->pastureSlider->value(), clan->pasture);
    EXPECT_EQ(screen->pastureSlider->maximum, clan->pasture);
    EXPECT_EQ(Land(), land);
}

TEST_F(FoodScreen, RandomMovesKeepTheLandsSum) {
    ScriptVarSetInt(wymr::kVarExtraLand, 12);
    // The wildlands start 40 above the reserve, so the lower bound checked in the loop holds from
    // the first move.
    clan->wildLand = int16_t(clan->WildlandsReserve() + 40);
    Show();
    const int land = Land();
    // The fixed seed gives the same moves on each run, so the step number in a failure can be
    // reached again.
    std::mt19937 random(96);
    for (int i = 0; i < 400; ++i) {
        RingSliderController* slider = random() % 2 ? screen->croplandSlider : screen->pastureSlider;
        const int top = slider->maximum + 5;
        // The values run from -5 to 5 above the maximum, so both ends of the clamp are tried: a
        // maximum of 70 gives -5 to 75.
        slider->setValue(int(random() % (top + 6)) - 5);
        ASSERT_EQ(Land(), land) << i;
        ASSERT_GE(clan->fields, 0) << i;
        ASSERT_GE(clan->pasture, 0) << i;
        ASSERT_GE(clan->wildLand, clan->WildlandsReserve()) << i;
        ASSERT_LE(clan->pasture, screen->pastureSlider->maximum) << i;
        ASSERT_EQ(screen->croplandSlider->maximum, clan->fields + clan->pasture) << i;
        ASSERT_EQ(screen->croplandSlider->value(), clan->fields) << i;
        ASSERT_EQ(screen->pastureSlider->value(), clan->pasture) << i;
    }
}

TEST_F(FoodScreen, TheSlaughterDialogOpensOnceAndTheSlidersGoWithTheScreen) {
    Show();
    CZuUIElement* button = screen->contentChild("FCSlaughter");
    ASSERT_NE(button, nullptr);
    button->EmitSignal("OnButtonClick", button);
    // The second click comes before any frame has run, while the first request is still waiting;
    // both together may open one dialog only.
    button->EmitSignal("OnButtonClick", button);
    Frames(3);
    EXPECT_EQ(g_slaughterDialogs, 1);
    // The count is taken just before the screen goes, so the check is on the difference of two and
    // does not depend on other sliders.
    const size_t live = RingSliderController::live().size();
    screen->viewWillDisappear(false);
    EXPECT_EQ(screen->croplandSlider, nullptr);
    EXPECT_EQ(screen->pastureSlider, nullptr);
    EXPECT_EQ(RingSliderController::live().size(), live - 2);
}

}  // namespace
}  // namespace zu::test
