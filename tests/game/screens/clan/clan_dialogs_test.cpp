// The clan screen's decision dialogs over the sample templates: the feast's size, the hunters'
// range and move, the gifts' maximum and recipients, recruiting's sources, land offer and result;
// the exclusive boxes, the back key, the screen table's dialogs and each decision's continue step.
#include <gtest/gtest.h>

#include <string>

#include "engine/ui/widget/ui_button.h"
#include "game/clan/magic/blessing_tables.h"
#include "game/screens/clan/clan_controller.h"
#include "game/screens/clan/clan_dialogs.h"
#include "game/screens/magic/build_controller.h"
#include "game/screens/magic/magic_controller.h"
#include "game/shell/root/screen_table.h"
#include "game/shell/text/checked_format.h"
#include "game/shell/widgets/check_box.h"
#include "game/shell/widgets/ring_slider.h"
#include "tests/game/screens/dialog_fixture.h"
#include "tests/game/screens/screen_fixture.h"
#include "tests/support/screen_kit.h"

namespace zu::test {
namespace {

// The passed value packs two choices into one number: the size from 1 to 3, plus 10 when the
// neighbours are invited. A large feast with neighbours is 3 + 10 = 13, and holding it raises the
// clan mood by 13 % 10 = 3, so the invitation does not count towards the mood checked here.
TEST_F(DecisionDialog, TheFeastPassesItsSizeWithTheNeighbours) {
    const struct {
        const char* size;
        bool neighbours;
        int passed;
    } cases[] = {{"FClargeBox", true, 13}, {"FCsmallBox", false, 1}, {"FCmediumBox", false, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.passed);
        // Each round opens a dialog of its own, so the medium default is checked anew and no box
        // carries over from the round before.
        auto* dialog = Open<FeastController>();
        EXPECT_TRUE(dialog->mediumBox->GetChecked()) << "the medium feast is the default";
        dialog->box(c.size)->SetChecked(true);
        dialog->neighborsBox->SetChecked(c.neighbours);
        EXPECT_EQ(dialog->feastSize(), c.passed);
        // Read in every round, because the same clan goes through all three feasts and its mood
        // keeps the rise of the earlier ones.
        const int mood = clan->mood;
        dialog->holdFeast(nullptr);
        EXPECT_EQ(clan->mood, mood + c.passed % 10);
        EXPECT_EQ(Continues(), 1);
        // Clears what this round has queued. The next round again expects exactly one continue
        // step, and a call left over would spoil its count.
        ScreenReadBack::DropQueuedCalls();
    }
}

// Ticking one size unticks the others without any call from the test. The neighbours box must stay
// outside that group, since it can be combined with each of the three sizes.
TEST_F(DecisionDialog, ExclusiveBoxesKeepOneChecked) {
    auto* dialog = Open<FeastController>();
    dialog->largeBox->SetChecked(true);
    EXPECT_FALSE(dialog->smallBox->GetChecked());
    EXPECT_FALSE(dialog->mediumBox->GetChecked());
    EXPECT_TRUE(dialog->largeBox->GetChecked());
    EXPECT_TRUE(dialog->largeBox->keepsChecked) << "a tap on the checked box changes nothing";
    dialog->neighborsBox->SetChecked(true);
    EXPECT_TRUE(dialog->largeBox->GetChecked()) << "the neighbours box is no part of the group";
}

// The slider starts at the present number of hunters, and its range must reach at least that far.
// With 200 farmers the maximum is 25 for a clan of 10 hunters, but 40 for a clan that already has
// 40. With 7 farmers and no hunters nothing can be moved and the maximum is 0.
TEST_F(DecisionDialog, TheHuntersRangeAndTheMove) {
    const struct {
        int16_t hunters, farmers;
        int maximum;
    } ranges[] = {{40, 200, 40}, {10, 200, 25}, {0, 7, 0}};
    for (const auto& r : ranges) {
        clan->hunters.healthy = r.hunters;
        clan->farmers.healthy = r.farmers;
        auto* dialog = Open<HunterController>();
        ASSERT_NE(dialog->huntersSlider, nullptr);
        EXPECT_EQ(dialog->huntersSlider->maximum, r.maximum) << r.hunters;
        EXPECT_EQ(dialog->huntersSlider->value(), r.hunters);
        // The button stays off while the slider rests on its starting value, so a dialog opened
        // and left alone cannot use up the season's decision.
        EXPECT_FALSE(Enabled(dialog->actionButton)) << "no change, no decision";
    }
    // The last row of the table left the clan with 0 hunters and 7 farmers, so both groups are set
    // again before the move is tried.
    clan->hunters.healthy = 10;
    clan->farmers.healthy = 200;
    auto* dialog = Open<HunterController>();
    dialog->huntersSlider->setValue(25);
    EXPECT_TRUE(Enabled(dialog->actionButton));
    dialog->changeValue(nullptr);
    // Hunters come out of the farmers and the total is kept: going from 10 to 25 takes 15 farmers,
    // 200 - 15 = 185, and the two groups still make 210.
    EXPECT_EQ(clan->hunters.healthy, 25);
    EXPECT_EQ(clan->farmers.healthy, 185);
    EXPECT_EQ(Continues(), 1);
}

// The slider ends at 100 goods even when the clan owns 250, and at the clan's own stock when that
// is lower, as the second opening with 0 goods shows.
TEST_F(DecisionDialog, GiftsAreAtMost100AndGoToTheChosenRecipients) {
    clan->goods = 250;
    auto* dialog = Open<GiftsController>();
    ASSERT_NE(dialog->goodsSlider, nullptr);
    EXPECT_EQ(dialog->goodsSlider->maximum, 100);
    EXPECT_EQ(dialog->goodsSlider->value(), 0);
    EXPECT_TRUE(dialog->bothBox->GetChecked());
    // The recipients are numbered 1 for the farmers, 2 for the weaponthanes and 3 for both, which
    // is the default. The three boxes exclude each other, so ticking one is enough to change the
    // number.
    EXPECT_EQ(dialog->recipients(), 3);
    EXPECT_FALSE(Enabled(dialog->actionButton));
    dialog->goodsSlider->setValue(1);
    EXPECT_TRUE(Enabled(dialog->actionButton)) << "enabled as soon as the slider leaves 0";
    dialog->goodsSlider->setValue(40);
    dialog->farmersBox->SetChecked(true);
    EXPECT_EQ(dialog->recipients(), 1);
    dialog->weaponthanesBox->SetChecked(true);
    EXPECT_EQ(dialog->recipients(), 2);
    const int16_t mood = clan->weaponthanesMood;
    dialog->distributeGifts(nullptr);
    EXPECT_EQ(clan->goods, 210);
    // The division is a whole number one: 40 goods give (40 - 20) / 6 = 3, and with the 5 on top
    // the weaponthanes' mood rises by 8. The clan pays the full 40, 250 - 40 = 210.
    EXPECT_EQ(clan->weaponthanesMood, mood + (40 - 20) / 6 + 5);
    EXPECT_EQ(Continues(), 1);
    clan->goods = 0;
    // With no goods the slider's range is 0 to 0, so it can't leave its start and the button has
    // no way to become enabled.
    dialog = Open<GiftsController>();
    EXPECT_EQ(dialog->goodsSlider->maximum, 0);
    EXPECT_FALSE(Enabled(dialog->actionButton));
}

TEST_F(DecisionDialog, RecruitingNeedsASourceAndATribeForTheTribeBox) {
    // A clan whose tribe is 0 belongs to none, and the tribe box is then disabled.
    clan->tribe = 0;
    auto* dialog = Open<FarmerController>();
    EXPECT_FALSE(Enabled(dialog->actionButton)) << "no source chosen";
    EXPECT_FALSE(dialog->fromTribeBox->isEnabled());
    EXPECT_TRUE(dialog->landBox->GetChecked());
    EXPECT_FALSE(dialog->resultPanel->IsVisible());
    EXPECT_EQ(dialog->resultPanel->GetParent(), dialog->contentElement);
    dialog->fromNearbyBox->SetChecked(true);
    EXPECT_TRUE(Enabled(dialog->actionButton));
    dialog->fromFarBox->SetChecked(true);
    // Each source box adds its own bit, so several can be chosen together: the nearby and the far
    // box make 17, which is 16 + 1. The tribe box adds 8, as the next test shows.
    EXPECT_EQ(dialog->sourceMask(), 17);
    dialog->landSheepBox->SetChecked(true);
    dialog->recruit(nullptr);
    EXPECT_EQ(ScreenReadBack::Var(wymr::kVarRecruitOffer), 2);
    // Recruiting may end in either of two results, so the test accepts both texts and checks only
    // that one of them is shown.
    const std::string result = Caption(dialog->resultLabel);
    EXPECT_TRUE(result == kRecruitResults[0] || result == kRecruitResults[1]) << result;
    EXPECT_TRUE(dialog->resultPanel->IsVisible());
    EXPECT_FALSE(dialog->actionButton->IsVisible());
    // Recruiting takes two steps. The first writes the offer, shows the result panel and hides the
    // action button; the continue step is queued by proceed, so that the player can read the
    // result before the season moves.
    EXPECT_EQ(Continues(), 0) << "the season goes on only after the result";
    dialog->proceed(nullptr);
    EXPECT_EQ(Continues(), 1);
}

TEST_F(DecisionDialog, AClanInATribeMayRecruitFromIt) {
    clan->tribe = 3;
    auto* dialog = Open<FarmerController>();
    EXPECT_TRUE(dialog->fromTribeBox->isEnabled());
    dialog->fromTribeBox->SetChecked(true);
    EXPECT_EQ(dialog->sourceMask(), 8);
}

// The slider is moved first so that there is a choice to lose. Going back must leave the 50 goods
// alone and queue the return to the main screen, without a continue step.
TEST_F(DecisionDialog, TheBackKeyCancelsWithoutADecision) {
    clan->goods = 50;
    auto* dialog = Open<GiftsController>();
    dialog->goodsSlider->setValue(30);
    EXPECT_TRUE(dialog->onBackPressed());
    EXPECT_EQ(clan->goods, 50);
    EXPECT_EQ(Continues(), 0);
    EXPECT_EQ(ScreenReadBack::Queued(&RootController::backToMainScreen), 1);
}

TEST_F(DecisionDialog, TheScreenTableMakesTheMagicScreenAndTheDialogs) {
    const struct {
        int kind;
        // A plain function pointer is enough here, because the lambdas in the table capture
        // nothing and convert to it.
        bool (*is)(CUIController*);
    } cases[] = {
        {kScreenMagic, [](CUIController* s) { return dynamic_cast<MagicController*>(s) != nullptr; }},
        {kScreenHunter, [](CUIController* s) { return dynamic_cast<HunterController*>(s) != nullptr; }},
        {kScreenFeast, [](CUIController* s) { return dynamic_cast<FeastController*>(s) != nullptr; }},
        {kScreenGifts, [](CUIController* s) { return dynamic_cast<GiftsController*>(s) != nullptr; }},
        {kScreenBuild, [](CUIController* s) { return dynamic_cast<BuildController*>(s) != nullptr; }},
        {kScreenFarmer, [](CUIController* s) { return dynamic_cast<FarmerController*>(s) != nullptr; }},
    };
    for (const auto& c : cases) {
        CUIController* screen = createScreen(c.kind, 0);
        EXPECT_TRUE(screen && c.is(screen)) << c.kind;
        // The screen was never handed to the root controller, so the test owns it and must delete
        // it itself. Deleting a null pointer after a failed check does no harm.
        delete screen;
    }
}

// Gives the scene row a bare controller whatever its two arguments are, so that the season can
// reach a scene without any story content behind it.
CUIController* MakeSceneStand(int, int) { return new CUIController(); }

// From a saved game through the root controller: the screens and dialogs as the player meets
// them, the season going on after each choice.
class SavedGameWalk : public DecisionDialog {
protected:
    void SetUp() override {
        DecisionDialog::SetUp();
        // A skip or a fatal failure in the base set-up returns only from the base function, so it
        // has to be asked for here before going on.
        if (IsSkipped() || HasFatalFailure()) return;
        screenRow(kScreenScene) = {&MakeSceneStand, false};
    }
    void TearDown() override {
        // The screen table outlives the test, so the row is emptied again; otherwise a later test
        // would get the bare controller for its scenes.
        screenRow(kScreenScene) = {};
        DecisionDialog::TearDown();
    }
    // The season's scenes stand in for the story: each ends in the decision's continue step.
    void PlayOutScenes() {
        FramesUntilStill();
        // The limit of 50 scenes keeps a season that never leaves its scenes from hanging the
        // test. The loop then simply ends, and the caller's own checks on the date or the screen
        // have to notice it.
        for (int i = 0; i < 50 && root->currentKind == kScreenScene; ++i) {
            game->continueAfterDecision();
            FramesUntilStill();
        }
    }
    // Sends the button's own click signal, so that the handler must really be connected. The
    // assertion leaves only this helper, and the calling test runs on after it.
    void Press(CZuUIElement* button) {
        ASSERT_NE(button, nullptr);
        button->EmitSignal("OnButtonClick", button);
    }
};

TEST_F(SavedGameWalk, ABlessingChosenAndAFeastHeldEachGoOnWithTheSeason) {
    clan->deityList = DeityBit(wymr::kDeityHealing) | DeityBit(kBuildDeity) | DeityBit(wymr::kDeityTrade);
    clan->shrineMask |= DeityBit(kBuildDeity);
    // Deities count from 1 while these arrays count from 0, hence the - 1. All five blessing slots
    // are emptied and four blessings are made known, so that the choice below is the only source
    // of an active one.
    for (int k = 0; k < 5; ++k) clan->templeBlessing[kBuildDeity - 1][k] = 0;
    for (int s = 0; s < 4; ++s) clan->blessingKnowledge[kBuildDeity - 1][s] = 1;
    clan->food = 900;
    // The changes to the clan and the screen to open must be stored before viewDidLoad, because
    // the root controller starts from what was saved.
    ASSERT_TRUE(Game::saveState(Game::kSnapshot));
    CIniFile::instance().setValueInt(CIniFile::kGameSection, "currentScreen", kScreenMagic);
    selectedDeityRow = 1;
    root->viewDidLoad();
    root->showMainScreen(kScreenMagic, 0);
    FramesUntilStill();
    auto* magic = dynamic_cast<MagicController*>(root->currentScreen);
    ASSERT_NE(magic, nullptr);
    // Loading may put another clan object in place of the one edited above, so the pointer is
    // fetched again before it is used.
    clan = ThePlayerClan();
    ASSERT_EQ(selectedDeity, kBuildDeity);
    const int16_t date = ScriptGameDate;

    // A blessing chosen for the shrine in place of the one it holds, then the season wheel.
    const auto tap = [](CCheckBox* box, bool on) {
        box->Properties().SetPropertyBool("checked", on);
        box->EmitSignal("OnCheckboxChecked", static_cast<CZuUIElement*>(box), on);
    };
    for (CCheckBox* box : magic->boxes)
        if (box->GetChecked()) tap(box, false);
    EXPECT_EQ(magic->checkedCount(), 0);
    tap(magic->boxes[2], true);
    EXPECT_TRUE(magic->boxes[2]->IsVisible());
    // Box 2 belongs to blessing slot 3, so the slot is one above the box's index.
    EXPECT_EQ(clan->templeBlessing[kBuildDeity - 1][3], 1);
    EXPECT_EQ(clan->ActiveBlessingCount(kBuildDeity), 1);
    Press(magic->seasonWheelElement);
    // Drives the wheel by hand until it stops, with at most ten updates so that a wheel that keeps
    // turning can't hang the test.
    for (int i = 0; i < 10 && magic->wheelTurning; ++i) magic->OnUpdate(20 * 36);
    PlayOutScenes();
    EXPECT_GT(ScriptGameDate, date) << "the season went on";
    clan = ThePlayerClan();
    EXPECT_EQ(clan->templeBlessing[kBuildDeity - 1][3], 1) << "the chosen blessing stayed";

    // A feast from the clan screen's button, through its dialog.
    root->showMainScreen(kScreenClan, 0);
    FramesUntilStill();
    auto* clanScreen = dynamic_cast<ClanController*>(root->currentScreen);
    ASSERT_NE(clanScreen, nullptr);
    Press(clanScreen->feastButton);
    FramesUntilStill();
    auto* feast = dynamic_cast<FeastController*>(root->currentScreen);
    ASSERT_NE(feast, nullptr);
    EXPECT_EQ(root->currentKind, kScreenFeast);
    EXPECT_TRUE(feast->mediumBox->GetChecked());
    // Taken once the dialog is open, so that only the feast itself can account for less food and a
    // later date.
    const int16_t food = clan->food, feastDate = ScriptGameDate;
    Press(feast->actionButton);
    EXPECT_LT(clan->food, food) << "the feast ate";
    PlayOutScenes();
    EXPECT_GT(ScriptGameDate, feastDate) << "the season went on after the feast";
    // The two checks belong together: the walk must end on a management screen, and that screen
    // must no longer be the feast dialog.
    EXPECT_NE(dynamic_cast<ManagementController*>(root->currentScreen), nullptr);
    EXPECT_EQ(dynamic_cast<FeastController*>(root->currentScreen), nullptr);
}

}  // namespace
}  // namespace zu::test
