// The slaughter dialog: its arithmetic as a table, the opening at the shortfall, cows, horses and
// food applied once, and food stopping at its ceiling.
#include <gtest/gtest.h>

#include "game/screens/food/slaughter_controller.h"
#include "game/shell/root/screen_table.h"
#include "game/shell/widgets/ring_slider.h"
#include "tests/game/screens/dialog_fixture.h"

namespace zu::test {
namespace {

// Checks the slaughter arithmetic as plain functions, then the dialog that applies it. A cow gives
// 1.6 food and a horse 1, cut to a whole number: 3 cows and 1 horse give 5.8, so 5. The dialog
// opens with the cows that cover the gap between need and store; its confirm takes the animals,
// adds the food and queues the continue step.
TEST(DialogRules, SlaughterArithmetic) {
    struct Case {
        int need, food, cows, opening;
    };
    // A gap of 20 gives 20 / 1.6 = 12.5, cut to 12, or 5 when the clan has only 5 cows. A gap of 1
    // gives 0.
    for (const Case c : {Case{30, 10, 100, 12}, Case{30, 10, 5, 5}, Case{30, 30, 100, 0}, Case{30, 50, 100, 0},
                         Case{31, 30, 100, 0}, Case{100, 0, 100, 62}})
        EXPECT_EQ(slaughterOpening(c.need, c.food, c.cows), c.opening) << c.need << " " << c.food << " " << c.cows;
    EXPECT_EQ(slaughterFood(3, 1), 5);
    EXPECT_EQ(slaughterFood(0, 0), 0);
    EXPECT_EQ(slaughterFood(5, 0), 8);
    EXPECT_EQ(slaughterFood(0, 7), 7);
    EXPECT_EQ(cowsAfterSlaughter(10, 3), 7);
    EXPECT_EQ(cowsAfterSlaughter(3, 3), 0);
    EXPECT_EQ(cowsAfterSlaughter(3, 10), -1) << "below zero leaves the cows";
    EXPECT_EQ(cowsAfterSlaughter(32000, 0), 32000);
}

TEST_F(ManagementDialogs, SlaughterOpensAtTheShortfall) {
    clan->cows = 1000;
    clan->horses = 10;
    clan->food = 0;
    const int need = clan->FoodNeedUntilHarvest();
    ASSERT_GT(need, 0);
    auto* d = Open<SlaughterController>();
    EXPECT_EQ(d->cattleSlider->value(), int(need / 1.6));
    EXPECT_EQ(d->horseSlider->value(), 0);
    EXPECT_EQ(d->cattleSlider->maximum, 1000);
    EXPECT_EQ(d->horseSlider->maximum, 10);
    EXPECT_TRUE(Enabled(d->actionButton));
    EXPECT_EQ(Caption(d->contentChild("SCharvestDesc")), std::to_string(clan->HarvestEstimate()));

    clan->food = int16_t(need);
    // The shortfall is worked out at opening, so the dialog is opened again after the food
    // changes.
    d = Open<SlaughterController>();
    EXPECT_EQ(d->cattleSlider->value(), 0) << "food at the need opens with nothing chosen";
    EXPECT_FALSE(Enabled(d->actionButton));
}

TEST_F(ManagementDialogs, SlaughterAppliesCowsHorsesAndFoodOnce) {
    // 29990 and the 5 gained stay below the ceiling of 30000, so the full gain shows.
    auto* d = Slaughter(100, 10, 29990);
    d->cattleSlider->setValue(3);
    d->horseSlider->setValue(1);
    EXPECT_EQ(Caption(d->contentChild("foodValueLabel")), "5");
    EXPECT_TRUE(Fire("SlaughterController", "slaughter"));
    EXPECT_FALSE(Fire("SlaughterController", "slaughter")) << "the confirm leaves no handler behind";
    EXPECT_EQ(clan->cows, 97);
    EXPECT_EQ(clan->horses, 9);
    EXPECT_EQ(clan->food, 29995);
    EXPECT_EQ(Continues(), 1);
}

TEST_F(ManagementDialogs, SlaughterFoodStopsAtTheCeilingInsteadOfWrapping) {
    auto* d = Slaughter(20000, 0, 30000);
    // 20000 cows give 32000 food, and 30000 + 32000 would not fit in 16 bits. The store stays at
    // 30000, yet all the cows are gone.
    d->cattleSlider->setValue(20000);
    d->slaughter(nullptr);
    EXPECT_EQ(clan->food, 30000);
    EXPECT_EQ(clan->cows, 0);
}

}  // namespace
}  // namespace zu::test
