// The thrall dialog: its captions and ways as a table, the caption and way without a box, and
// its boxes as a radio group.
#include <gtest/gtest.h>

#include <string>

#include "game/screens/clan/clan_dialogs.h"
#include "game/shell/root/screen_table.h"
#include "game/shell/widgets/check_box.h"
#include "game/shell/widgets/ring_slider.h"
#include "tests/game/screens/dialog_fixture.h"

namespace zu::test {
namespace {

// Checks the caption and way functions by value, then drives the dialog through its ring slider,
// its boxes and its registered handler on the fixture's clan. The slider holds the thralls kept,
// so the number freed is the clan's total less the slider's value. After a confirm the cases read
// back the thralls, the farmers' mood and the queued continue step.
TEST(DialogRules, ThrallCaptionsAndWays) {
    EXPECT_EQ(freeThrallsCaption(1), "Free 1 thrall.");
    EXPECT_EQ(freeThrallsCaption(5), "Free 5 thralls.");
    EXPECT_EQ(freeThrallsCaption(0), "Free 0 thralls.");
    EXPECT_EQ(thrallWay(true, false), 1);
    EXPECT_EQ(thrallWay(true, true), 1);
    EXPECT_EQ(thrallWay(false, true), 2);
    EXPECT_EQ(thrallWay(false, false), 3);
}

TEST_F(ManagementDialogs, ThrallCaptionsAndTheWayWithoutABox) {
    clan->SetThralls(5);
    ASSERT_EQ(clan->thralls.Total(), 5);
    auto* d = Open<ThrallController>();
    EXPECT_EQ(d->thrallSlider->value(), 5);
    EXPECT_FALSE(Enabled(d->actionButton)) << "keeping every thrall frees nobody";
    d->thrallSlider->setValue(4);
    EXPECT_EQ(Caption(d->contentChild("freeCaption")), "Free 1 thrall.");
    EXPECT_TRUE(Enabled(d->actionButton));
    d->thrallSlider->setValue(0);
    EXPECT_EQ(Caption(d->contentChild("freeCaption")), "Free 5 thralls.");
    ASSERT_NE(d->adoptBox, nullptr);
    EXPECT_TRUE(d->adoptBox->GetChecked());
    EXPECT_TRUE(d->adoptBox->keepsChecked);
    // No box ticked: the thralls decide (way 3), which with a content clan means they join.
    d->adoptBox->SetChecked(false);
    d->encourageBox->SetChecked(false);
    d->letThemBox->SetChecked(false);
    // The morale variable and the mood get known values before the handler runs, so the change can
    // be checked as an exact number.
    ScriptVarSetInt(wymr::kVarThrallMorale, 0);
    clan->farmersMood = 10;
    // Keeping 2 of 5 frees 3, and the mood expected below goes from 10 to 13.
    d->thrallSlider->setValue(2);
    EXPECT_TRUE(Fire("ThrallController", "freeThralls"));
    EXPECT_EQ(clan->thralls.Total(), 2);
    EXPECT_EQ(clan->farmersMood, 13) << "only the thralls' own choice moves the farmers' mood";
    EXPECT_EQ(Continues(), 1);
}

TEST_F(ManagementDialogs, ThrallBoxesActAsARadioGroup) {
    auto* d = Open<ThrallController>();
    d->encourageBox->SetChecked(true);
    // The handler expects the box to be in its new state already, so SetChecked comes first and
    // the same value is passed on.
    d->boxTapped(d->encourageBox, true);
    EXPECT_FALSE(d->adoptBox->GetChecked());
    EXPECT_TRUE(d->encourageBox->GetChecked());
    d->letThemBox->SetChecked(false);
    d->boxTapped(d->letThemBox, false);
    EXPECT_TRUE(d->encourageBox->GetChecked()) << "an unticked box changes nothing";
}

}  // namespace
}  // namespace zu::test
