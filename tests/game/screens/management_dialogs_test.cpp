// The management dialogs: the slaughter, thrall and weaponthane arithmetic and texts as
// tables, the moot's mood words and policies, the Other Side's rows, the working ring's box
// rules, and the dialogs over the sample templates: kinds, advisors, the back key, confirms
// that queue one continue step, food at its ceiling, and the Other Side's pages.
#include <gtest/gtest.h>

#include <string>

#include "game/scene/value/script_value.h"
#include "game/scene/vars/script_vars.h"
#include "game/screens/clan/clan_dialogs.h"
#include "game/screens/clan/reorganize_controller.h"
#include "game/screens/food/slaughter_controller.h"
#include "game/screens/kit/other_side_controller.h"
#include "game/screens/kit/weaponthane_controller.h"
#include "game/screens/relations/moot_controller.h"
#include "game/shell/root/screen_table.h"
#include "game/shell/text/checked_format.h"
#include "game/shell/text/localize.h"
#include "game/shell/widgets/check_box.h"
#include "game/shell/widgets/person_image.h"
#include "game/shell/widgets/ring_slider.h"
#include "game/shell/widgets/tag_addition.h"
#include "tests/game/screens/screen_fixture.h"
#include "tests/support/screen_kit.h"

namespace zu::test {
namespace {

// The opening count is the shortfall divided by 1.6, cut to a whole number and held to the herd. A
// need of 30 with 10 in store gives 20 / 1.6 = 12.5, so 12, or 5 when only 5 cows exist. A
// shortfall of 1 gives 0.625 and opens at 0, as does food at or above the need.
TEST(DialogRules, SlaughterArithmetic) {
    struct Case {
        int need, food, cows, opening;
    };
    for (const Case c : {Case{30, 10, 100, 12}, Case{30, 10, 5, 5}, Case{30, 30, 100, 0}, Case{30, 50, 100, 0},
                         Case{31, 30, 100, 0}, Case{100, 0, 100, 62}})
        EXPECT_EQ(slaughterOpening(c.need, c.food, c.cows), c.opening) << c.need << " " << c.food << " " << c.cows;
    // A cow gives 1.6 food and a horse 1, with the fraction dropped: 3 cows and 1 horse make 4.8 +
    // 1, shown as 5.
    EXPECT_EQ(slaughterFood(3, 1), 5);
    EXPECT_EQ(slaughterFood(0, 0), 0);
    EXPECT_EQ(slaughterFood(5, 0), 8);
    EXPECT_EQ(slaughterFood(0, 7), 7);
    EXPECT_EQ(cowsAfterSlaughter(10, 3), 7);
    EXPECT_EQ(cowsAfterSlaughter(3, 3), 0);
    // The result is the mark -1 and not the difference of -7, so it must not be stored as a herd
    // size.
    EXPECT_EQ(cowsAfterSlaughter(3, 10), -1) << "below zero leaves the cows";
    EXPECT_EQ(cowsAfterSlaughter(32000, 0), 32000);
}

TEST(DialogRules, ThrallCaptionsAndWays) {
    EXPECT_EQ(freeThrallsCaption(1), "Free 1 thrall.");
    EXPECT_EQ(freeThrallsCaption(5), "Free 5 thralls.");
    // Only exactly 1 takes the singular; 0 goes with the plural.
    EXPECT_EQ(freeThrallsCaption(0), "Free 0 thralls.");
    EXPECT_EQ(thrallWay(true, false), 1);
    // The first flag wins when both are set, and way 3 is what remains when neither is.
    EXPECT_EQ(thrallWay(true, true), 1);
    EXPECT_EQ(thrallWay(false, true), 2);
    EXPECT_EQ(thrallWay(false, false), 3);
}

// The sign of the change is looked at first: 0 is a failure and a negative number a reduction. A
// gain of 1 names its source. For larger gains a die of 1 gives the general sentence, and a die of
// 2 says "promoted" for farmers alone and "recruited" as soon as outsiders are among the sources.
TEST(DialogRules, WeaponthaneOutcomes) {
    struct Case {
        int change;
        bool farmers, outside;
        int die;
        const char* text;
    };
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

// The bands mirror each other around zero: -5 to 5 is "reserved", then each further band is 15
// wide on either side (6 to 20, 21 to 35, 36 to 50, 51 to 65), with the two ends open. The cases
// stand on both sides of every bound, so a shifted comparison shows up at once.
TEST(DialogRules, MoodWordsAtEachBoundary) {
    struct Case {
        int v;
        const char* word;
    };
    for (const Case c : {Case{100, "jubilant"}, Case{66, "jubilant"}, Case{65, "splendid"}, Case{51, "splendid"},
                         Case{50, "happy"}, Case{36, "happy"}, Case{35, "contented"}, Case{21, "contented"},
                         Case{20, "optimistic"}, Case{6, "optimistic"}, Case{5, "reserved"}, Case{0, "reserved"},
                         Case{-5, "reserved"}, Case{-6, "worried"}, Case{-20, "worried"}, Case{-21, "dissatisfied"},
                         Case{-35, "dissatisfied"}, Case{-36, "gloomy"}, Case{-50, "gloomy"}, Case{-51, "ugly"},
                         Case{-65, "ugly"}, Case{-66, "grim"}, Case{-1000, "grim"}})
        EXPECT_STREQ(tribalMoodWord(c.v), c.word) << c.v;
}

TEST(DialogRules, PolicyValues) {
    EXPECT_EQ(mootPolicy(true, false, false), 1);
    EXPECT_EQ(mootPolicy(false, true, false), 2);
    // The values do not follow the order of the flags: the third gives 4, and 3 is left for the
    // case where none is set.
    EXPECT_EQ(mootPolicy(false, false, true), 4);
    EXPECT_EQ(mootPolicy(false, false, false), 3) << "friends, or no box";
}

// The text is used as a format only after its slots have been checked against the two arguments,
// because printf trusts its format and would read an argument that was not passed.
TEST(DialogRules, TribalMoodTextIsNeverAnUncheckedFormat) {
    EXPECT_EQ(tribalMoodCaption("%s The tribe is %s.", "Our king is Orlmar.", "happy"),
              "Our king is Orlmar. The tribe is happy.");
    EXPECT_EQ(tribalMoodCaption("%s%s%s", "a", "b"), "%s%s%s") << "a third slot is shown as written";
    // In printf %n writes to memory through its argument, so a text holding it is shown as it
    // stands, even though it has just two slots.
    EXPECT_EQ(tribalMoodCaption("%n%s", "a", "b"), "%n%s");
    // A doubled percent sign is no slot: it does not count against the two arguments and comes out
    // as a single sign.
    EXPECT_EQ(tribalMoodCaption("100%% %s %s", "a", "b"), "100% a b");
    EXPECT_EQ(tribalMoodCaption(nullptr, "a", "b"), "") << "a missing key leaves the caption empty";
}

// The table has rows for kinds 1 to 10; 11 is already outside it and is tested with the other
// kinds that have no row. The strings are not regular enough to be derived from one another: kind
// 9 uses "SagaHelp" with "SacredArch", and kind 10 shares its arch with kind 8.
TEST(DialogRules, OtherSideTableForKindsOneToEleven) {
    struct Case {
        int kind;
        const char *icon, *label, *help, *arch;
    };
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
    // Just below, just above and far outside the table. All four pointers come back null, so a
    // caller has to check them before using them as text.
    for (int kind : {0, 11, -1, 1000}) {
        const OtherSideRow r = otherSideRow(kind);
        EXPECT_EQ(r.icon, nullptr) << kind;
        EXPECT_EQ(r.label, nullptr) << kind;
        EXPECT_EQ(r.help, nullptr) << kind;
        EXPECT_EQ(r.arch, nullptr) << kind;
    }
}

TEST(WorkingRingRules, BoxesFillAndEmptySeats) {
    WorkingRing r;
    // Seats 0 to 6 hold persons 10 to 16; seat 0 is the chief's.
    for (int16_t k = 0; k < 7; ++k) r.seats[k] = int16_t(10 + k);
    EXPECT_FALSE(r.hasFreeSeat()) << "seven filled seats show no unticked ring box";
    r.remove(10);
    EXPECT_EQ(r.seats[0], -1) << "unticking the chief's ring box empties the chief's seat";
    // Now seats 0 and 3 are both free, so adding one person shows which is taken first.
    r.remove(13);
    r.addToRing(99);
    EXPECT_EQ(r.seats[0], 99) << "an empty chief's seat is filled first";
    EXPECT_EQ(r.seats[3], -1);
    r.remove(99);
    // Person 14 sat in seat 4. He moves to seat 0 and is never in two seats at once.
    r.makeChief(14);
    EXPECT_EQ(r.seats[0], 14);
    EXPECT_EQ(r.seats[4], -1) << "a member made chief leaves his old seat empty";
    EXPECT_TRUE(r.isChief(14));
    EXPECT_TRUE(r.isInRing(15));
    // Person 13 was removed earlier and none of the later moves brings him back.
    EXPECT_FALSE(r.isInRing(13));
}

// Tests open a dialog over a clan they have prepared, work it through its widgets or its
// registered handlers, and then look at the clan and at the queue. Steps such as going on after a
// decision are only queued, so they can be counted without the game moving on.
class ManagementDialogs : public ScreenTest {
protected:
    template <typename T>
    T* Open() {
        T* d = Show<T>();
        // The load step is called by hand, so the widgets and handlers exist as soon as Open
        // returns, without running a frame.
        d->viewDidLoad();
        return d;
    }
    // The handler registered under owner and name, called as a layout's button calls it;
    // false when none is registered.
    static bool Fire(const char* owner, const char* handler) {
        IDelegateQuery* d = CZuUIView::Get()->FindDelegate(nullptr, true, ZuStringHash(owner), ZuStringHash(handler));
        // A cast of null gives null, so a missing handler and one with another signature both end
        // in false.
        auto* call = dynamic_cast<IDelegateN<CZuUIElement*>*>(d);
        if (!call) return false;
        // The handler gets no sender, so this suits only handlers that do not need the tapped
        // element.
        call->Invoke(nullptr);
        return true;
    }
    SlaughterController* Slaughter(int16_t cows, int16_t horses, int16_t food) {
        // The stock is written before the dialog opens, because the sliders take their limits from
        // it then.
        clan->cows = cows;
        clan->horses = horses;
        clan->food = food;
        return Open<SlaughterController>();
    }
    // Counts the steps still waiting, so tests that confirm more than once call Drop in between.
    static int Continues() { return ScreenReadBack::Queued(&Game::continueAfterDecision); }
    static void Drop() { ScreenReadBack::DropQueuedCalls(); }
    static bool Enabled(CZuUIElement* e) {
        // Null, or an element that is no button, counts as not enabled.
        auto* b = dynamic_cast<CZuUIButton*>(e);
        return b && b->IsEnabled();
    }
    // A box as the player's touch changes it; a box outside the tree sends no signal of its own.
    static void Touch(CCheckBox* box, bool on) {
        box->SetChecked(on);
        // The reorganize dialog's handlers act only on a box with this flag; without it they take
        // the change as made by code.
        box->fromClick = true;
    }
};

TEST_F(ManagementDialogs, EveryKindHasItsDialog) {
    for (int kind : {kScreenSlaughter, kScreenThrall, kScreenWeaponthane, kScreenMoot, kScreenReorganize}) {
        CUIController* d = createScreen(kind, 0);
        ASSERT_NE(d, nullptr) << kind;
        // A screen made by createScreen and not shown belongs to the caller, who has to delete it.
        delete d;
    }
    // The root opens each of them as a clan or food screen's button asks.
    for (int kind : {kScreenSlaughter, kScreenThrall, kScreenWeaponthane, kScreenMoot, kScreenReorganize}) {
        root->showDialog(kind);
        EXPECT_EQ(root->currentKind, kind);
    }
    // For this kind the second argument is the screen being explained, and that is what screenKind
    // holds afterwards, not the kind of the dialog itself.
    CUIController* other = createScreen(kScreenOtherSide, kScreenClan);
    ASSERT_NE(dynamic_cast<OtherSideController*>(other), nullptr);
    EXPECT_EQ(static_cast<OtherSideController*>(other)->screenKind, kScreenClan);
    delete other;
}

TEST_F(ManagementDialogs, KindsAdvisorsAndTheBackKey) {
    // The back key must queue the way back to the main screen exactly once and no continue step,
    // so leaving a dialog never counts as a decision made.
    auto check = [&](ManagementDialog* d, int kind, int advisor) {
        EXPECT_EQ(d->screenKind, kind);
        EXPECT_EQ(d->advisorIndex(), advisor) << kind;
        EXPECT_NE(d->actionButton, nullptr) << kind;
        EXPECT_TRUE(d->onBackPressed()) << "the back key is handled";
        EXPECT_EQ(ScreenReadBack::Queued(&RootController::backToMainScreen), 1) << kind;
        EXPECT_EQ(Continues(), 0);
        // Without this the next dialog's check would find two queued returns instead of one.
        Drop();
    };
    check(Open<SlaughterController>(), kScreenSlaughter, 6);
    check(Open<ThrallController>(), kScreenThrall, 5);
    check(Open<WeaponthaneController>(), kScreenWeaponthane, 1);
    check(Open<MootController>(), kScreenMoot, 6);
    // On the small device the number plays no part and one common picture serves all. Elsewhere 0
    // picks the Dialog768 picture and other numbers are put into the name, with "_ipad" added for
    // the large device.
    EXPECT_EQ(dialogBackgroundPath(1, kDeviceNormal), "WyMr/textures/M/DialogBackground1.png");
    EXPECT_EQ(dialogBackgroundPath(1, kDeviceLarge), "WyMr/textures/M/DialogBackground1_ipad.png");
    EXPECT_EQ(dialogBackgroundPath(1, kDeviceSmall), "WyMr/textures/Common/DialogBackground.png");
    EXPECT_EQ(dialogBackgroundPath(2, kDeviceLarge), "WyMr/textures/M/DialogBackground2_ipad.png");
    EXPECT_EQ(dialogBackgroundPath(0, kDeviceNormal), "WyMr/textures/M/Dialog768.png");
    EXPECT_EQ(dialogBackgroundPath(0, kDeviceLarge), "WyMr/textures/M/Dialog768_ipad.png");
    EXPECT_EQ(dialogBackgroundPath(0, kDeviceSmall), "WyMr/textures/Common/DialogBackground.png");
}

// The advice panel is reached through a global and only hangs under the open dialog, so it has to
// be taken out when the dialog leaves. The handlers go at the same time, both those under the
// dialog's own name and those of its base, or a later tap would call into a dialog that has left.
TEST_F(ManagementDialogs, LeavingLetsGoOfThePanelAndTheHandlers) {
    auto* d = Open<MootController>();
    ASSERT_NE(theAdviceView, nullptr);
    EXPECT_TRUE(theAdviceView->IsDescendantOf(d));
    d->viewWillDisappear(false);
    EXPECT_FALSE(theAdviceView->IsDescendantOf(d));
    EXPECT_FALSE(Fire("MootController", "setPolicy"));
    EXPECT_FALSE(Fire("ManagementController", "cancelDialog"));
}

TEST_F(ManagementDialogs, SlaughterOpensAtTheShortfall) {
    // With no food and a large herd, the shortfall is the whole need and the herd does not limit
    // the opening value.
    clan->cows = 1000;
    clan->horses = 10;
    clan->food = 0;
    const int need = clan->FoodNeedUntilHarvest();
    ASSERT_GT(need, 0);
    auto* d = Open<SlaughterController>();
    // The same sum as slaughterOpening, cut to a whole number: a need of 100 opens at 62. Horses
    // are never proposed and start at 0.
    EXPECT_EQ(d->cattleSlider->value(), int(need / 1.6));
    EXPECT_EQ(d->horseSlider->value(), 0);
    EXPECT_EQ(d->cattleSlider->maximum, 1000);
    EXPECT_EQ(d->horseSlider->maximum, 10);
    EXPECT_TRUE(Enabled(d->actionButton));
    EXPECT_EQ(Caption(d->contentChild("SCharvestDesc")), std::to_string(clan->HarvestEstimate()));

    // The boundary case: food equal to the need is no shortfall.
    clan->food = int16_t(need);
    d = Open<SlaughterController>();
    EXPECT_EQ(d->cattleSlider->value(), 0) << "food at the need opens with nothing chosen";
    EXPECT_FALSE(Enabled(d->actionButton));
}

TEST_F(ManagementDialogs, SlaughterAppliesCowsHorsesAndFoodOnce) {
    // The store is 10 below the ceiling of 30000, so the 5 food gained here are added in full.
    auto* d = Slaughter(100, 10, 29990);
    d->cattleSlider->setValue(3);
    d->horseSlider->setValue(1);
    // 3 cows give 4.8 and the horse 1; the sum of 5.8 is shown, and later added, as 5.
    EXPECT_EQ(Caption(d->contentChild("foodValueLabel")), "5");
    EXPECT_TRUE(Fire("SlaughterController", "slaughter"));
    EXPECT_FALSE(Fire("SlaughterController", "slaughter")) << "the confirm leaves no handler behind";
    EXPECT_EQ(clan->cows, 97);
    EXPECT_EQ(clan->horses, 9);
    EXPECT_EQ(clan->food, 29995);
    EXPECT_EQ(Continues(), 1);
}

TEST_F(ManagementDialogs, SlaughterFoodStopsAtTheCeilingInsteadOfWrapping) {
    // 20000 cows are worth 32000 food. Added to 30000 that makes 62000, more than a 16-bit number
    // can hold, so the sum must be limited before it is stored.
    auto* d = Slaughter(20000, 0, 30000);
    d->cattleSlider->setValue(20000);
    d->slaughter(nullptr);
    EXPECT_EQ(clan->food, 30000);
    // The cows are spent in full even though the food could not rise.
    EXPECT_EQ(clan->cows, 0);
}

TEST_F(ManagementDialogs, ThrallCaptionsAndTheWayWithoutABox) {
    clan->SetThralls(5);
    ASSERT_EQ(clan->thralls.Total(), 5);
    auto* d = Open<ThrallController>();
    // The slider counts the thralls kept, not those freed: at 5 of 5 nobody goes free, and at 4
    // the caption speaks of 1.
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
    // Setting the boxes from code can clear the last tick, although keepsChecked is set on the
    // group's box. That is how the state without a choice is reached.
    d->encourageBox->SetChecked(false);
    d->letThemBox->SetChecked(false);
    ScriptVarSetInt(245, 0);
    clan->farmersMood = 10;
    // Keeping 2 of 5 frees 3. The mood set to 10 above must end at 13, which shows that way 3 was
    // taken.
    d->thrallSlider->setValue(2);
    EXPECT_TRUE(Fire("ThrallController", "freeThralls"));
    EXPECT_EQ(clan->thralls.Total(), 2);
    EXPECT_EQ(clan->farmersMood, 13) << "only the thralls' own choice moves the farmers' mood";
    EXPECT_EQ(Continues(), 1);
}

// The boxes do not know one another; boxTapped clears the others when a box is ticked. It does
// nothing for a box being unticked, so the group's choice survives that signal.
TEST_F(ManagementDialogs, ThrallBoxesActAsARadioGroup) {
    auto* d = Open<ThrallController>();
    d->encourageBox->SetChecked(true);
    d->boxTapped(d->encourageBox, true);
    EXPECT_FALSE(d->adoptBox->GetChecked());
    EXPECT_TRUE(d->encourageBox->GetChecked());
    d->letThemBox->SetChecked(false);
    d->boxTapped(d->letThemBox, false);
    EXPECT_TRUE(d->encourageBox->GetChecked()) << "an unticked box changes nothing";
}

TEST_F(ManagementDialogs, WeaponthaneOptionsFollowTheSlider) {
    // Horses and goods are given so that the slider can go above the present count, which the
    // assertion below makes sure of.
    clan->horses = 200;
    clan->goods = 300;
    auto* d = Open<WeaponthaneController>();
    const int now = clan->weaponthanes.healthy;
    ASSERT_GT(d->slider->maximum, now);
    EXPECT_EQ(d->slider->value(), now);
    EXPECT_FALSE(Enabled(d->actionButton)) << "the current count changes nothing";
    // At the present count the farmers' box is already ticked but greyed, because there is nobody
    // to recruit yet.
    EXPECT_TRUE(d->farmerBox->GetChecked());
    EXPECT_FALSE(d->farmerBox->isEnabled());
    d->slider->setValue(now + 1);
    // Which side of the present count the slider is on decides both the button's caption and which
    // boxes can be used: the recruiting ones above it, the severance one below.
    EXPECT_EQ(Caption(d->actionButton), "Recruit");
    EXPECT_TRUE(Enabled(d->actionButton));
    EXPECT_TRUE(d->giftsBox->isEnabled());
    EXPECT_FALSE(d->severanceBox->isEnabled());
    d->farmerBox->SetChecked(false);
    d->giftsBox->SetChecked(true);
    // The handler is called after both boxes are set, so it judges the final state: gifts ticked,
    // but no source of recruits.
    d->recruitingChanged(d->giftsBox, true);
    EXPECT_FALSE(Enabled(d->actionButton)) << "gifts alone bring nobody";
    // With no weaponthanes there is nothing below the present count to move the slider to.
    if (now > 0) {
        d->slider->setValue(now - 1);
        EXPECT_EQ(Caption(d->actionButton), "Dismiss");
        EXPECT_TRUE(d->severanceBox->isEnabled());
        EXPECT_FALSE(d->farmerBox->isEnabled());
    }
}

TEST_F(ManagementDialogs, WeaponthaneResultAndItsProceed) {
    auto* d = Open<WeaponthaneController>();
    // Before the first result the panel may not exist yet, so null counts as hidden.
    EXPECT_FALSE(d->resultPanel && d->resultPanel->IsVisible());
    // Firing the handler goes past the button, which is disabled at the present count, and so
    // reaches the outcome for a change of 0.
    EXPECT_TRUE(Fire("WeaponthaneController", "changeValue")) << "the slider at the current count recruits nobody";
    EXPECT_EQ(Caption(d->resultLabel), "We were not able to recruit any weaponthanes.");
    ASSERT_NE(d->resultPanel, nullptr);
    EXPECT_TRUE(d->resultPanel->IsVisible());
    EXPECT_FALSE(d->actionButton->IsVisible());
    EXPECT_EQ(Continues(), 0) << "the result panel's proceed goes on";
    EXPECT_TRUE(Fire("WeaponthaneController", "proceed"));
    // Proceed takes its own handler away, so a double tap cannot queue a second continue step.
    EXPECT_FALSE(Fire("WeaponthaneController", "proceed"));
    EXPECT_EQ(Continues(), 1);
}

TEST_F(ManagementDialogs, MootShowsTheStoredPolicyAndTheMood) {
    clan->moodPolicy = 0;
    // The dialog reads the tribe's mood from this variable; -21 is the first value past "worried"
    // and gives "dissatisfied".
    ScriptVarSetInt(248, -21);
    auto* d = Open<MootController>();
    for (CCheckBox* b : {d->merits, d->generous, d->ill, d->friends}) {
        ASSERT_NE(b, nullptr);
        EXPECT_FALSE(b->GetChecked()) << "a stored 0 ticks no box";
        EXPECT_TRUE(b->keepsChecked);
    }
    const std::string ruler = clan->KingText();
    // The expected caption is built from the same localized text, with the ruler in the first slot
    // and the mood word in the second, so a change of wording does not break the test.
    EXPECT_EQ(Caption(d->tribalMood), formatText("TribalMood", localizeString("TribalMood"), ruler, "dissatisfied"));
    // The stored number is turned back into a box, the reverse of mootPolicy: 4 ticks the third
    // box, not the fourth.
    clan->moodPolicy = 4;
    d = Open<MootController>();
    EXPECT_TRUE(d->ill->GetChecked());
    EXPECT_FALSE(d->friends->GetChecked());
}

TEST_F(ManagementDialogs, MootPolicyWithNoBoxStoresThreeOnce) {
    clan->moodPolicy = 0;
    auto* d = Open<MootController>();
    // A stored 0 opens with no box ticked, and confirming that writes 3, the same value as the
    // friends box. The 0 does not survive a confirm.
    EXPECT_TRUE(Fire("MootController", "setPolicy"));
    EXPECT_FALSE(Fire("MootController", "setPolicy"));
    EXPECT_EQ(clan->moodPolicy, 3);
    EXPECT_EQ(Continues(), 1);
    Drop();
    d = Open<MootController>();
    d->generous->SetChecked(true);
    d->boxTapped(d->generous, true);
    EXPECT_FALSE(d->friends->GetChecked());
    d->setPolicy(nullptr);
    EXPECT_EQ(clan->moodPolicy, 2);
}

// Adds a ring with six members and one free seat, so tests can try both filling the last seat and
// emptying one. The dialog works on its own copy of the ring, and the clan changes only on
// confirm.
class ReorganizeDialog : public ManagementDialogs {
protected:
    void SetUp() override {
        ManagementDialogs::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        clan->CreateStartingPersons(0);
        // A full ring of living persons but for the last seat.
        CScriptValue living;
        clan->PersonSet(living, -7);
        const std::vector<int16_t> ids = living.PersonIdsByName();
        // Six are seated below and the seventh is left over, so that a test has someone to put
        // into the free seat.
        ASSERT_GE(ids.size(), 7u);
        int16_t seats[kRingSeats];
        for (int k = 0; k < kRingSeats; ++k) seats[k] = k < 6 ? ids[size_t(k)] : -1;
        clan->SetRing(seats);
    }
    void TearDown() override {
        // The boxes have no parent, so they are released here, before the base class takes the
        // screen down.
        boxes_.clear();
        ManagementDialogs::TearDown();
    }
    ReorganizeController* Open() { return ManagementDialogs::Open<ReorganizeController>(); }
    // A list box of a person, outside the tree.
    CCheckBox* BoxOf(int16_t person) {
        CCheckBox* b;
        {
            CZuUIElementBucketScope bucket;
            b = new CCheckBox();
        }
        // The box carries the person's number as its tag; a handler gets only the box and learns
        // from this whose it is.
        writeTagProperty(b, person);
        // The vector owns the box, and the returned pointer stays good until TearDown.
        boxes_.emplace_back(b);
        return b;
    }
    std::vector<std::unique_ptr<CCheckBox>> boxes_;
};

TEST_F(ReorganizeDialog, TheWorkingRingStartsFromTheClan) {
    auto* d = Open();
    EXPECT_EQ(d->screenKind, kScreenReorganize);
    for (int k = 0; k < kRingSeats; ++k) EXPECT_EQ(d->ring.seats[k], clan->ring[k]) << k;
    EXPECT_EQ(d->clanType, clan->clanType);
    EXPECT_TRUE(d->isChief(clan->ring[0]));
    EXPECT_TRUE(d->isInRing(clan->ring[3]));
    for (int k = 0; k < kRingSeats; ++k) {
        ASSERT_NE(d->slotButtons[k], nullptr);
        // An empty seat hides its button, and only filled seats are sure to have a face.
        EXPECT_EQ(d->slotButtons[k]->IsVisible(), clan->ring[k] != -1);
        if (clan->ring[k] != -1) {
            EXPECT_NE(d->faces[k], nullptr);
        }
    }
    EXPECT_FALSE(d->personList->persons.empty());
    EXPECT_EQ(d->faceSize, (CZuVec2{37, 48}));
    ASSERT_NE(d->faces[0], nullptr);
    // A face may have no picture element, so the size is checked only where there is one.
    if (d->faces[0]->faceElement) {
        EXPECT_EQ(d->faces[0]->faceElement->GetSizeMax(), d->faceSize);
    }
    EXPECT_TRUE(d->onBackPressed());
    EXPECT_EQ(ScreenReadBack::Queued(&RootController::backToMainScreen), 1);
}

TEST_F(ReorganizeDialog, BoxesActOnlyOnThePlayersTouch) {
    auto* d = Open();
    const int16_t chief = d->ring.seats[0];
    ASSERT_NE(chief, -1);
    CCheckBox* box = BoxOf(chief);
    // Unticked without the click flag, as when the list redraws its boxes; the working ring must
    // stay as it was.
    box->SetChecked(false);
    d->ringChecked(box, false);
    EXPECT_EQ(d->ring.seats[0], chief) << "a change made by code is ignored";
    Touch(box, false);
    d->ringChecked(box, false);
    EXPECT_EQ(d->ring.seats[0], -1);
    EXPECT_FALSE(d->slotButtons[0]->IsVisible());
    // With no chief, ticking a member's chief box moves him to the chief's seat.
    const int16_t member = d->ring.seats[2];
    ASSERT_NE(member, -1);
    CCheckBox* chiefBox = BoxOf(member);
    Touch(chiefBox, true);
    // The member leaves seat 2 as he takes seat 0, so his old seat is free again.
    d->chiefChecked(chiefBox, true);
    EXPECT_EQ(d->ring.seats[0], member);
    EXPECT_EQ(d->ring.seats[2], -1);
}

TEST_F(ReorganizeDialog, TheListShowsUntickedBoxesOnlyForFreeSeats) {
    auto* d = Open();
    EXPECT_TRUE(d->personList->showAllRingMarks) << "the seventh seat is free";
    EXPECT_FALSE(d->personList->showAllChiefMarks);
    CScriptValue living;
    clan->PersonSet(living, -7);
    // The same set in the same name order as in SetUp, so ids[6] is the person who was left
    // without a seat.
    const std::vector<int16_t> ids = living.PersonIdsByName();
    ASSERT_GE(ids.size(), 7u);
    CCheckBox* box = BoxOf(ids[6]);
    Touch(box, true);
    d->ringChecked(box, true);
    EXPECT_EQ(d->ring.seats[6], ids[6]);
    EXPECT_FALSE(d->personList->showAllRingMarks) << "seven filled seats show no unticked ring box";
    // Unticking the chief frees seat 0. That is both a missing chief and a free seat, so both
    // kinds of unticked boxes appear again.
    CCheckBox* chief = BoxOf(d->ring.seats[0]);
    Touch(chief, false);
    d->chiefChecked(chief, false);
    EXPECT_TRUE(d->personList->showAllChiefMarks) << "without a chief every chief box shows, unticked";
    EXPECT_TRUE(d->personList->showAllRingMarks);
}

TEST_F(ReorganizeDialog, ConfirmWritesRingAndTypeAndGoesOnOnce) {
    // A value other than 0, so that the reset on a change of chief can be seen.
    ScriptVarSetInt(626, 5);
    auto* d = Open();
    const int16_t chief = d->ring.seats[0], next = d->ring.seats[1];
    d->segmentTapped(d->segments[0]);
    EXPECT_EQ(d->clanType, 0);
    d->segmentTapped(nullptr);
    EXPECT_EQ(d->clanType, 0) << "another element is no segment";
    // Seat 0 is still taken here: the new chief comes from seat 1, which becomes empty, and the
    // former chief drops out of the ring instead of changing places.
    d->ring.makeChief(next);
    EXPECT_TRUE(Fire("ReorganizeController", "reorganize"));
    EXPECT_FALSE(Fire("ReorganizeController", "reorganize")) << "a second tap finds no handler";
    EXPECT_EQ(Continues(), 1);
    EXPECT_EQ(clan->ring[0], next);
    EXPECT_EQ(clan->ring[1], -1);
    EXPECT_EQ(clan->clanType, 0);
    EXPECT_EQ(ScriptVarGetInt(626), 0) << "a new chief";
    if (const CPerson* p = clan->Person(chief)) {
        // Confirming also updates the people: someone who lost his seat must not keep the old seat
        // number.
        EXPECT_EQ(p->ringSeat, -1);
    }
}

// The info page takes its label, icon, help text and arch from the row of the screen it was opened
// from; a screen without a row gives an empty page that can still be closed.
TEST_F(ManagementDialogs, OtherSideOfTheSagaAndOfSacredTime) {
    auto open = [&](int kind) {
        // The page needs the kind of its screen, so it is made with createScreen. The earlier page
        // is deleted first, and shown_ keeps the new one for the next round.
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
    EXPECT_FALSE(otherSideHelpText(kScreenSaga).empty()) << "the help files are our data";
    EXPECT_TRUE(s->archImage->IsVisible());
    EXPECT_TRUE(s->screenImage->IsVisible());
    EXPECT_TRUE(s->onBackPressed());
    // Closing this page shows the screen it was opened from again, where the other dialogs go back
    // to the main screen.
    EXPECT_EQ(ScreenReadBack::Queued(&RootController::reshowCurrentScreen), 1);
    Drop();
    // A kind without a row: the null strings must become empty captions and hidden pictures.
    s = open(kScreenSacredTime);
    EXPECT_EQ(Caption(s->screenLabel), "");
    EXPECT_EQ(Caption(s->infoText), "");
    EXPECT_FALSE(s->archImage->IsVisible());
    EXPECT_FALSE(s->screenImage->IsVisible()) << "a kind without a row shows no icon";
    EXPECT_TRUE(Fire("OtherSideController", "closeOtherSide"));
    EXPECT_FALSE(Fire("OtherSideController", "closeOtherSide"));
    EXPECT_EQ(ScreenReadBack::Queued(&RootController::reshowCurrentScreen), 1);
    Drop();
    s = open(kScreenFood);
    EXPECT_EQ(Caption(s->screenLabel), "Farming Info");
    EXPECT_EQ(Caption(s->infoText), otherSideHelpText(kScreenFood));
    EXPECT_FALSE(s->blessingLists.empty()) << "the farming page lists the kind's blessings";
    // Every kind that has a row must also have a help text that is not empty.
    for (int kind = 1; kind <= 10; ++kind) EXPECT_FALSE(otherSideHelpText(kind).empty()) << kind;
}

}  // namespace
}  // namespace zu::test
