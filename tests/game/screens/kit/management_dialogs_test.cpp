// The management dialog base over the sample templates: every kind has its dialog, the kinds,
// advisors, backgrounds and the back key, the panel and handlers let go on leaving; the
// weaponthane dialog's outcomes, options and result; the Other Side's rows and pages.
#include <gtest/gtest.h>

#include <string>

#include "game/scene/vars/script_vars.h"
#include "game/screens/clan/clan_dialogs.h"
#include "game/screens/kit/other_side_controller.h"
#include "game/screens/kit/weaponthane_controller.h"
#include "game/screens/relations/moot_controller.h"
#include "game/shell/root/screen_table.h"
#include "game/shell/text/checked_format.h"
#include "game/shell/text/localize.h"
#include "game/shell/widgets/check_box.h"
#include "game/shell/widgets/ring_slider.h"
#include "tests/game/screens/dialog_fixture.h"
#include "tests/game/screens/screen_fixture.h"
#include "tests/support/screen_kit.h"

namespace zu::test {
namespace {

// Covers the dialogs twice over: first the plain rule functions that turn numbers into texts and
// table rows, then the live dialogs opened through the fixture. Fire sends a named handler call
// and reports whether anything took it, so a false result shows that a dialog has let go.
// Continues counts the game's continue steps, and the read-back helper counts calls queued for the
// root controller. Together they show that a dialog closes once and by the right road.
TEST(DialogRules, WeaponthaneOutcomes) {
    struct Case {
        int change;
        bool farmers, outside;
        int die;
        const char* text;
    };
    // A change of 0 or below settles the sentence by itself, with the sign dropped for a loss: -3
    // reads as 3. A gain of 1 has its own singular wording, chosen by source. For 4, a die of 1
    // gives the neutral sentence, while 2 names the farmers if they are the sole source and
    // otherwise says recruited.
    for (const Case c : {
             Case{0, true, false, 0, "We were not able to recruit any weaponthanes."},
             Case{-3, false, false, 0, "We reduced our weaponthanes by 3."},
             Case{1, true, false, 0, "We promoted 1 new weaponthane."},
             Case{1, false, true, 0, "We attracted 1 new weaponthane."},
             Case{4, true, false, 1, "We were able to raise 4 weaponthanes."},
             Case{4, true, false, 2, "We promoted 4 farmers to weaponthanes."},
             Case{4, true, true, 2, "We recruited 4 new weaponthanes."},
             Case{4, false, true, 2, "We recruited 4 new weaponthanes."},
         })
        EXPECT_EQ(weaponthaneOutcome(c.change, c.farmers, c.outside, c.die), c.text) << c.change << " " << c.die;
}

TEST(DialogRules, OtherSideTableForKindsOneToEleven) {
    struct Case {
        int kind;
        const char *icon, *label, *help, *arch;
    };
    // Ten kinds have a row. Most names follow the label, but three entries break the pattern:
    // Trade's label ends in a full stop, Saga uses SagaHelp with SacredArch, and Controls shares
    // LoreArch with Lore.
    for (const Case c : {Case{1, "Farming", "Farming Info", "Food", "FoodArch"},
                         Case{2, "Relations", "Relations Info", "Relations", "RelationsArch"},
                         Case{3, "Trade", "Trade Info.", "Trade", "TradeArch"},
                         Case{4, "War", "War Info", "War", "WarArch"},
                         Case{5, "Clan", "Clan Info", "Clan", "ClanArch"},
                         Case{6, "Magic", "Magic Info", "Magic", "MagicArch"},
                         Case{7, "Map", "Map Info", "Map", "MapArch"},
                         Case{8, "Lore", "Lore Info", "Lore", "LoreArch"},
                         Case{9, "Saga", "Saga Info", "SagaHelp", "SacredArch"},
                         Case{10, "Controls", "Controls Info", "Controls", "LoreArch"}}) {
        const OtherSideRow r = otherSideRow(c.kind);
        EXPECT_STREQ(r.icon, c.icon) << c.kind;
        EXPECT_STREQ(r.label, c.label) << c.kind;
        EXPECT_STREQ(r.help, c.help) << c.kind;
        EXPECT_STREQ(r.arch, c.arch) << c.kind;
    }
    // Kinds on either side of 1 to 10 give a row of null pointers, 11 included, so a caller must
    // test for null before using a name.
    for (int kind : {0, 11, -1, 1000}) {
        const OtherSideRow r = otherSideRow(kind);
        EXPECT_EQ(r.icon, nullptr) << kind;
        EXPECT_EQ(r.label, nullptr) << kind;
        EXPECT_EQ(r.help, nullptr) << kind;
        EXPECT_EQ(r.arch, nullptr) << kind;
    }
}

TEST_F(ManagementDialogs, EveryKindHasItsDialog) {
    for (int kind : {kScreenSlaughter, kScreenThrall, kScreenWeaponthane, kScreenMoot, kScreenReorganize}) {
        // The caller owns what createScreen returns. These dialogs are never added to a parent, so
        // they are deleted here.
        CUIController* d = createScreen(kind, 0);
        ASSERT_NE(d, nullptr) << kind;
        delete d;
    }
    // The root opens each of them as a clan or food screen's button asks.
    for (int kind : {kScreenSlaughter, kScreenThrall, kScreenWeaponthane, kScreenMoot, kScreenReorganize}) {
        // No frames run in between, so the current kind must change within the call itself.
        root->showDialog(kind);
        EXPECT_EQ(root->currentKind, kind);
    }
    // For the other side the second argument is the kind it describes, and the dialog keeps it as
    // its own screenKind.
    CUIController* other = createScreen(kScreenOtherSide, kScreenClan);
    ASSERT_NE(dynamic_cast<OtherSideController*>(other), nullptr);
    EXPECT_EQ(static_cast<OtherSideController*>(other)->screenKind, kScreenClan);
    delete other;
}

TEST_F(ManagementDialogs, KindsAdvisorsAndTheBackKey) {
    // Each dialog is dropped before the next one opens, and the back key must leave exactly one
    // return to the main screen queued. No continue step may follow, since backing out is not a
    // decision.
    auto check = [&](ManagementDialog* d, int kind, int advisor) {
        EXPECT_EQ(d->screenKind, kind);
        EXPECT_EQ(d->advisorIndex(), advisor) << kind;
        EXPECT_NE(d->actionButton, nullptr) << kind;
        EXPECT_TRUE(d->onBackPressed()) << "the back key is handled";
        EXPECT_EQ(ScreenReadBack::Queued(&RootController::backToMainScreen), 1) << kind;
        EXPECT_EQ(Continues(), 0);
        Drop();
    };
    check(Open<SlaughterController>(), kScreenSlaughter, 6);
    check(Open<ThrallController>(), kScreenThrall, 5);
    check(Open<WeaponthaneController>(), kScreenWeaponthane, 1);
    check(Open<MootController>(), kScreenMoot, 6);
    // Backgrounds 1 and 2 have their own picture and 0 falls to Dialog768, with an _ipad ending on
    // the large device. The small device uses one common picture whatever the number.
    EXPECT_EQ(dialogBackgroundPath(1, kDeviceNormal), "WyMr/textures/M/DialogBackground1.png");
    EXPECT_EQ(dialogBackgroundPath(1, kDeviceLarge), "WyMr/textures/M/DialogBackground1_ipad.png");
    EXPECT_EQ(dialogBackgroundPath(1, kDeviceSmall), "WyMr/textures/Common/DialogBackground.png");
    EXPECT_EQ(dialogBackgroundPath(2, kDeviceLarge), "WyMr/textures/M/DialogBackground2_ipad.png");
    EXPECT_EQ(dialogBackgroundPath(0, kDeviceNormal), "WyMr/textures/M/Dialog768.png");
    EXPECT_EQ(dialogBackgroundPath(0, kDeviceLarge), "WyMr/textures/M/Dialog768_ipad.png");
    EXPECT_EQ(dialogBackgroundPath(0, kDeviceSmall), "WyMr/textures/Common/DialogBackground.png");
}

TEST_F(ManagementDialogs, LeavingLetsGoOfThePanelAndTheHandlers) {
    auto* d = Open<MootController>();
    ASSERT_NE(theAdviceView, nullptr);
    EXPECT_TRUE(theAdviceView->IsDescendantOf(d));
    // The dialog is still alive after this call, so the checks below show that leaving alone
    // releases things, not deletion. One handler belongs to the moot class and one to the
    // management base, as both sets must go.
    d->viewWillDisappear(false);
    EXPECT_FALSE(theAdviceView->IsDescendantOf(d));
    EXPECT_FALSE(Fire("MootController", "setPolicy"));
    EXPECT_FALSE(Fire("ManagementController", "cancelDialog"));
}

TEST_F(ManagementDialogs, WeaponthaneOptionsFollowTheSlider) {
    // Enough horses and goods to let the slider go past the present count. The assert on the
    // maximum guards the step to now + 1 below.
    clan->horses = 200;
    clan->goods = 300;
    auto* d = Open<WeaponthaneController>();
    const int now = clan->weaponthanes.healthy;
    ASSERT_GT(d->slider->maximum, now);
    EXPECT_EQ(d->slider->value(), now);
    EXPECT_FALSE(Enabled(d->actionButton)) << "the current count changes nothing";
    // With no change chosen the farmers box is ticked but locked.
    EXPECT_TRUE(d->farmerBox->GetChecked());
    EXPECT_FALSE(d->farmerBox->isEnabled());
    d->slider->setValue(now + 1);
    EXPECT_EQ(Caption(d->actionButton), "Recruit");
    EXPECT_TRUE(Enabled(d->actionButton));
    EXPECT_TRUE(d->giftsBox->isEnabled());
    EXPECT_FALSE(d->severanceBox->isEnabled());
    // The slider still stands at now + 1. With farmers off and gifts on there is no source of
    // recruits, so the button must go dead although the count differs.
    d->farmerBox->SetChecked(false);
    d->giftsBox->SetChecked(true);
    d->recruitingChanged(d->giftsBox, true);
    EXPECT_FALSE(Enabled(d->actionButton)) << "gifts alone bring nobody";
    // With no weaponthanes there is nobody to dismiss, and now - 1 would be below zero.
    if (now > 0) {
        d->slider->setValue(now - 1);
        EXPECT_EQ(Caption(d->actionButton), "Dismiss");
        EXPECT_TRUE(d->severanceBox->isEnabled());
        EXPECT_FALSE(d->farmerBox->isEnabled());
    }
}

TEST_F(ManagementDialogs, WeaponthaneResultAndItsProceed) {
    auto* d = Open<WeaponthaneController>();
    // Before a result the panel may be either missing or hidden, and both pass.
    EXPECT_FALSE(d->resultPanel && d->resultPanel->IsVisible());
    // The untouched slider makes the change 0, which gives the first sentence of the outcome table
    // above.
    EXPECT_TRUE(Fire("WeaponthaneController", "changeValue")) << "the slider at the current count recruits nobody";
    EXPECT_EQ(Caption(d->resultLabel), "We were not able to recruit any weaponthanes.");
    ASSERT_NE(d->resultPanel, nullptr);
    EXPECT_TRUE(d->resultPanel->IsVisible());
    EXPECT_FALSE(d->actionButton->IsVisible());
    EXPECT_EQ(Continues(), 0) << "the result panel's proceed goes on";
    // The first proceed releases the handlers, so a second press finds no taker and the game
    // continues once, not twice.
    EXPECT_TRUE(Fire("WeaponthaneController", "proceed"));
    EXPECT_FALSE(Fire("WeaponthaneController", "proceed"));
    EXPECT_EQ(Continues(), 1);
}

TEST_F(ManagementDialogs, OtherSideOfTheSagaAndOfSacredTime) {
    // Opens the page by hand because its kind goes in as createScreen's second argument. The
    // previous page is deleted first; after a Drop that pointer must be null for this to hold. The
    // new page needs its parent before viewDidLoad is called, as in the order here.
    auto open = [&](int kind) {
        delete shown_;
        auto* s = static_cast<OtherSideController*>(createScreen(kScreenOtherSide, kind));
        shown_ = s;
        view_->GetRoot()->AddChild(s);
        s->viewDidLoad();
        return s;
    };
    OtherSideController* s = open(kScreenSaga);
    EXPECT_EQ(Caption(s->screenLabel), "Saga Info");
    EXPECT_EQ(Caption(s->infoText), otherSideHelpText(kScreenSaga));
    // The comparison above would also pass with two empty texts, so the help text itself is
    // checked.
    EXPECT_FALSE(otherSideHelpText(kScreenSaga).empty()) << "the help files are our data";
    EXPECT_TRUE(s->archImage->IsVisible());
    EXPECT_TRUE(s->screenImage->IsVisible());
    EXPECT_TRUE(s->onBackPressed());
    EXPECT_EQ(ScreenReadBack::Queued(&RootController::reshowCurrentScreen), 1);
    Drop();
    // Sacred time has no row in the table, so the null names must end as empty captions and hidden
    // images, not as a crash.
    s = open(kScreenSacredTime);
    EXPECT_EQ(Caption(s->screenLabel), "");
    EXPECT_EQ(Caption(s->infoText), "");
    EXPECT_FALSE(s->archImage->IsVisible());
    EXPECT_FALSE(s->screenImage->IsVisible()) << "a kind without a row shows no icon";
    // Closing by the button queues the same reshow as the back key, and the refused second call
    // keeps it at one.
    EXPECT_TRUE(Fire("OtherSideController", "closeOtherSide"));
    EXPECT_FALSE(Fire("OtherSideController", "closeOtherSide"));
    EXPECT_EQ(ScreenReadBack::Queued(&RootController::reshowCurrentScreen), 1);
    Drop();
    s = open(kScreenFood);
    EXPECT_EQ(Caption(s->screenLabel), "Farming Info");
    EXPECT_EQ(Caption(s->infoText), otherSideHelpText(kScreenFood));
    EXPECT_FALSE(s->blessingLists.empty()) << "the farming page lists the kind's blessings";
    for (int kind = 1; kind <= 10; ++kind) EXPECT_FALSE(otherSideHelpText(kind).empty()) << kind;
}

}  // namespace
}  // namespace zu::test
