// The build dialog and the clan screen's decision dialogs over the sample templates: the build
// sentence and the level buttons by level and check, the parts a deity's highest level hides,
// a level set by a button's tag; the feast's size, the hunters' range and move, the gifts'
// maximum and recipients, recruiting's sources, land offer and result; the exclusive boxes;
// and each decision's continue step.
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
#include "tests/game/screens/screen_fixture.h"
#include "tests/support/screen_kit.h"

namespace zu::test {
namespace {

// Tests the clan's decisions in two layers: pure functions run as tables, and dialogs opened over
// a test clan, with handlers called directly and the clan's fields read back. A decision counts as
// taken when its handler has queued Game::continueAfterDecision, so these cases count queued calls
// and do not let the season run. SavedGameWalk goes further: it saves a snapshot, starts the root
// controller and sends the buttons' click signals, so the queued steps do run. Clan fields and
// selectedDeity are set before a dialog opens, since its ranges, boxes and buttons come from them.
constexpr int kBuildDeity = 5;  // the Warrior: up to a great temple

class DecisionDialog : public ScreenTest {
protected:
    // T must be a controller that ScreenTest::Show can make. The load step runs here, so a case
    // finds the widgets filled as soon as Open returns.
    template <typename T>
    T* Open() {
        T* dialog = ScreenTest::Show<T>();
        dialog->viewDidLoad();
        return dialog;
    }
    // Counts continue steps that are queued but have not run: 1 after a decision taken once, 0
    // while the dialog still waits or after a cancel.
    static int Continues() { return ScreenReadBack::Queued(&Game::continueAfterDecision); }
    // dynamic_cast gives null for a null pointer and for an element of another type, so both count
    // as not enabled.
    static bool Enabled(CZuUIElement* e) {
        auto* b = dynamic_cast<CZuUIButton*>(e);
        return b && b->IsEnabled();
    }
    // The queue is emptied before the base class tears down, so a continue step queued in one case
    // is neither run nor counted in the next.
    void TearDown() override {
        ScreenReadBack::DropQueuedCalls();
        ScreenTest::TearDown();
    }
};

// Codes 1, 0, -1, -2 and -3 are the known ones; -4 and 7 probe both sides of that range and fall
// back to the key of code 1. EXPECT_STREQ compares the characters, not the pointers.
TEST(BuildChecks, CodesGiveTheirTextKeys) {
    const struct {
        int code;
        const char* key;
    } cases[] = {{1, "BuildPossible"}, {0, "BuildImpossible"}, {-1, "CantAfford"}, {-2, "CantWorship"},
                 {-3, "CantRitual"},   {-4, "BuildPossible"},  {7, "BuildPossible"}};
    for (const auto& c : cases) EXPECT_STREQ(buildCheckKey(c.code), c.key) << c.code;
}

// The format text comes from data, so it is used as a format only when it fits the one string
// argument. Two %s would read an argument that was not passed, %d would take the string for an
// int, and %n would write through an argument; such texts are shown unchanged.
TEST(BuildChecks, TheSentenceTakesTheDataTextOnlyWithOneTextConversion) {
    const struct {
        const char* text;
        std::string shown;
    } cases[] = {{"You can build for %s.", "You can build for Warrior."},
                 {"%s and %s", "%s and %s"},
                 {"Build %d", "Build %d"},
                 {"Build %n%s", "Build %n%s"}};
    for (const auto& c : cases) EXPECT_EQ(formatText("BuildPossible", c.text, std::string("Warrior")), c.shown) << c.text;
}

// Each expected row lists shown, tag and reduce for the shrine, the temple and the great temple.
// The tag is the level the button sets: at level 1 with code 1 the shrine button reduces to 0 and
// the temple button builds 2. The button of the level already held is shown whatever the code,
// while the next level's button needs code 1. At level 3 nothing greater is left, so only the
// great temple's button shows, reducing to 2.
TEST(BuildChecks, ButtonsByLevelAndCode) {
    struct Case {
        int level, code;
        LevelButtons expected;
    } cases[] = {
        {0, 1, {{true, 1, false}, {false, 0, false}, {false, 0, false}}},
        {0, -1, {{false, 1, false}, {false, 0, false}, {false, 0, false}}},
        {1, 1, {{true, 0, true}, {true, 2, false}, {false, 0, false}}},
        {1, -1, {{true, 0, true}, {false, 2, false}, {false, 0, false}}},
        {2, 1, {{false, 0, false}, {true, 1, true}, {true, 3, false}}},
        {2, 0, {{false, 0, false}, {true, 1, true}, {false, 3, false}}},
        {3, 0, {{false, 0, false}, {false, 0, false}, {true, 2, true}}},
    };
    for (const Case& c : cases) {
        const LevelButtons b = levelButtons(c.level, c.code);
        // Arrays of pointers to the three members let one loop compare them, so button 0 in a
        // trace is the shrine, 1 the temple and 2 the great temple.
        const LevelButton* got[] = {&b.shrine, &b.temple, &b.great};
        const LevelButton* want[] = {&c.expected.shrine, &c.expected.temple, &c.expected.great};
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(testing::Message() << "level " << c.level << " code " << c.code << " button " << i);
            EXPECT_EQ(got[i]->shown, want[i]->shown);
            // A hidden button cannot be tapped, so its tag is left out of the comparison, though
            // the table may fill one in, such as 3 at level 2 with code 0.
            if (want[i]->shown) {
                EXPECT_EQ(got[i]->tag, want[i]->tag);
            }
            EXPECT_EQ(got[i]->reduce, want[i]->reduce);
        }
    }
}

TEST_F(DecisionDialog, TheBuildSentenceFormatsTheCheckWithTheDeitysName) {
    selectedDeity = kBuildDeity;
    clan->magic = 0;
    auto* dialog = Open<BuildController>();
    // The expected sentence is derived from whatever code the clan model gives, so the case pins
    // the link between the check and the label and not the code itself.
    const int code = clan->BuildCheck(kBuildDeity);
    EXPECT_EQ(Caption(dialog->sentenceLabel), formatLocalized(buildCheckKey(code), std::string(WorldDeityName(kBuildDeity))));
    // A text that does not fit the formatter is shown without the name, and the expected text
    // above would share that, so the name is looked for separately.
    EXPECT_NE(Caption(dialog->sentenceLabel).find(WorldDeityName(kBuildDeity)), std::string::npos);
    EXPECT_EQ(Caption(dialog->deityName), WorldDeityName(kBuildDeity));
}

// The shrine puts the clan at level 1, and 20 magic is too little for the next step, so the check
// gives -1. The temple button is then hidden and the shrine button stands for going back to level
// 0.
TEST_F(DecisionDialog, AShrineWithoutMagicForATempleShowsOnlyReduce) {
    selectedDeity = kBuildDeity;
    clan->shrineMask |= DeityBit(kBuildDeity);
    clan->magic = 20;
    ASSERT_EQ(clan->BuildCheck(kBuildDeity), -1);
    auto* dialog = Open<BuildController>();
    EXPECT_TRUE(dialog->shrineButton->IsVisible());
    EXPECT_EQ(Caption(dialog->shrineButton), "Reduce");
    EXPECT_EQ(tagOf(dialog->shrineButton), 0);
    EXPECT_FALSE(dialog->templeButton->IsVisible());
    EXPECT_NE(Caption(dialog->sentenceLabel).find(WorldDeityName(kBuildDeity)), std::string::npos);
}

// Deity 1 stops at a shrine, 4 at a temple, and 5 may have all three. A hidden group must hide its
// button too. The buttons of visible groups are not checked, because they also depend on the level
// held and the check's code.
TEST_F(DecisionDialog, TheDeitysHighestLevelHidesTheGreaterParts) {
    struct Case {
        int deity;
        bool temple, great;
    } cases[] = {{1, false, false}, {4, true, false}, {kBuildDeity, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.deity);
        selectedDeity = int16_t(c.deity);
        auto* dialog = Open<BuildController>();
        EXPECT_EQ(dialog->templeGroup->IsVisible(), c.temple);
        EXPECT_EQ(dialog->greatTempleGroup->IsVisible(), c.great);
        if (!c.temple) {
            EXPECT_FALSE(dialog->templeButton->IsVisible());
        }
        if (!c.great) {
            EXPECT_FALSE(dialog->greatTempleButton->IsVisible());
        }
    }
}

TEST_F(DecisionDialog, ADeityWithoutHolyPlacesShowsNoButtonAndBuildImpossible) {
    selectedDeity = 2;
    // The case needs a deity whose maximum level is 0. Should the blessing tables change that, the
    // assertion stops here instead of letting the checks below test another situation.
    ASSERT_EQ(blessings::MaxLevel(2), 0);
    auto* dialog = Open<BuildController>();
    EXPECT_EQ(Caption(dialog->sentenceLabel), formatLocalized("BuildImpossible", std::string(WorldDeityName(2))));
    for (CZuUIElement* b : {dialog->shrineButton, dialog->templeButton, dialog->greatTempleButton})
        EXPECT_FALSE(b->IsVisible());
}

// A temple is level 2, so its own button carries tag 1, and setTempleCode takes the new level from
// the tag of the button passed to it. The tag is asserted first because the result rests on it.
TEST_F(DecisionDialog, ReducingATempleSetsTheTagsLevelAndContinues) {
    selectedDeity = kBuildDeity;
    clan->templeMask |= DeityBit(kBuildDeity);
    auto* dialog = Open<BuildController>();
    ASSERT_EQ(tagOf(dialog->templeButton), 1);
    dialog->setTempleCode(dialog->templeButton);
    EXPECT_EQ(clan->TempleLevel(kBuildDeity), 1) << "a temple goes back to a shrine, never to nothing";
    EXPECT_EQ(Continues(), 1);
}

// The model's two checks disagree here: with 10 magic BuildCheck gives 1, but with 4 goods
// CanRaiseHolyPlace gives -1. The dialog follows BuildCheck, so the shrine is built. The level
// change then takes goods from 4 to 0 and not to -6, and cows from 50 to 48.
TEST_F(DecisionDialog, AShrineBuiltWithMagicButFewGoodsCostsWhatTheClanModelTakes) {
    selectedDeity = kBuildDeity;
    // Deities count from 1 but the knowledge table from 0, hence the minus 1.
    for (int s = 0; s < 4; ++s) clan->blessingKnowledge[kBuildDeity - 1][s] = 1;
    clan->magic = 10;
    clan->goods = 4;
    clan->cows = 50;
    ASSERT_EQ(clan->BuildCheck(kBuildDeity), 1) << "the check weighs magic only";
    ASSERT_EQ(clan->CanRaiseHolyPlace(kBuildDeity), -1);
    auto* dialog = Open<BuildController>();
    ASSERT_TRUE(dialog->shrineButton->IsVisible());
    dialog->setTempleCode(dialog->shrineButton);
    EXPECT_EQ(clan->TempleLevel(kBuildDeity), 1);
    EXPECT_EQ(clan->magic, 10) << "the dialog charges nothing itself";
    EXPECT_EQ(clan->goods, 0) << "the level change pays 10 goods, kept at 0";
    EXPECT_EQ(clan->cows, 48);
    EXPECT_EQ(Continues(), 1);
}

// feastSize() puts the size in the ones digit and adds 10 for the neighbours: large with
// neighbours is 3 + 10 = 13, small alone is 1. The mood rises by the ones digit only, so 13 raises
// it by 3.
TEST_F(DecisionDialog, TheFeastPassesItsSizeWithTheNeighbours) {
    const struct {
        const char* size;
        bool neighbours;
        int passed;
    } cases[] = {{"FClargeBox", true, 13}, {"FCsmallBox", false, 1}, {"FCmediumBox", false, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.passed);
        auto* dialog = Open<FeastController>();
        EXPECT_TRUE(dialog->mediumBox->GetChecked()) << "the medium feast is the default";
        // box() finds a size box by its layout name. Checking it also clears the medium default,
        // or the size would not come out as the one chosen.
        dialog->box(c.size)->SetChecked(true);
        dialog->neighborsBox->SetChecked(c.neighbours);
        EXPECT_EQ(dialog->feastSize(), c.passed);
        const int mood = clan->mood;
        dialog->holdFeast(nullptr);
        EXPECT_EQ(clan->mood, mood + c.passed % 10);
        EXPECT_EQ(Continues(), 1);
        // The loop takes several decisions in one case, so the queue is emptied each round to keep
        // the expected count at 1.
        ScreenReadBack::DropQueuedCalls();
    }
}

// SetChecked alone sets off the exclusion here, with no handler called by hand. The three sizes
// form the group, and keepsChecked on the chosen one means a second tap cannot leave the feast
// without a size.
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

// With 200 farmers the slider's top is 25 for 10 hunters but 40 for 40 hunters, so the number the
// clan already has stays in range and opening the dialog moves nobody. With no hunters and 7
// farmers the top is 0.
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
        EXPECT_FALSE(Enabled(dialog->actionButton)) << "no change, no decision";
    }
    clan->hunters.healthy = 10;
    clan->farmers.healthy = 200;
    auto* dialog = Open<HunterController>();
    dialog->huntersSlider->setValue(25);
    EXPECT_TRUE(Enabled(dialog->actionButton));
    // The 15 new hunters come out of the farmers, 10 to 25 and 200 to 185, so the sum of 210 stays
    // the same.
    dialog->changeValue(nullptr);
    EXPECT_EQ(clan->hunters.healthy, 25);
    EXPECT_EQ(clan->farmers.healthy, 185);
    EXPECT_EQ(Continues(), 1);
}

// The slider's top is the clan's goods but at most 100, so 250 goods give 100 and no goods give 0.
// Recipients are coded 1 for the farmers, 2 for the weaponthanes and 3 for both.
TEST_F(DecisionDialog, GiftsAreAtMost100AndGoToTheChosenRecipients) {
    clan->goods = 250;
    auto* dialog = Open<GiftsController>();
    ASSERT_NE(dialog->goodsSlider, nullptr);
    EXPECT_EQ(dialog->goodsSlider->maximum, 100);
    EXPECT_EQ(dialog->goodsSlider->value(), 0);
    EXPECT_TRUE(dialog->bothBox->GetChecked());
    EXPECT_EQ(dialog->recipients(), 3);
    EXPECT_FALSE(Enabled(dialog->actionButton));
    dialog->goodsSlider->setValue(1);
    EXPECT_TRUE(Enabled(dialog->actionButton)) << "enabled as soon as the slider leaves 0";
    dialog->goodsSlider->setValue(40);
    dialog->farmersBox->SetChecked(true);
    EXPECT_EQ(dialog->recipients(), 1);
    // The recipient boxes replace each other: the code goes from 1 to 2 here, where boxes that
    // added up would give 3.
    dialog->weaponthanesBox->SetChecked(true);
    EXPECT_EQ(dialog->recipients(), 2);
    const int16_t mood = clan->weaponthanesMood;
    dialog->distributeGifts(nullptr);
    EXPECT_EQ(clan->goods, 210);
    // In integer division 40 goods give (40 - 20) / 6 + 5 = 3 + 5 = 8 more mood.
    EXPECT_EQ(clan->weaponthanesMood, mood + (40 - 20) / 6 + 5);
    EXPECT_EQ(Continues(), 1);
    clan->goods = 0;
    // The dialog is opened again because its range is set at opening. With a range of 0 to 0 the
    // slider cannot leave 0, so the button stays disabled.
    dialog = Open<GiftsController>();
    EXPECT_EQ(dialog->goodsSlider->maximum, 0);
    EXPECT_FALSE(Enabled(dialog->actionButton));
}

// Tribe 0 means the clan has none, which disables the tribe box. The source boxes are not
// exclusive, unlike the land offers: nearby and far together make the mask 17.
TEST_F(DecisionDialog, RecruitingNeedsASourceAndATribeForTheTribeBox) {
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
    EXPECT_EQ(dialog->sourceMask(), 17);
    dialog->landSheepBox->SetChecked(true);
    // recruit() swaps the action button for the result panel and queues nothing. Only proceed()
    // queues the continue step, so the order of the two calls matters.
    dialog->recruit(nullptr);
    EXPECT_EQ(ScreenReadBack::Var(130), 2);
    const std::string result = Caption(dialog->resultLabel);
    // The setup does not fix how the recruiting turns out, so either of the first two result texts
    // passes.
    EXPECT_TRUE(result == kRecruitResults[0] || result == kRecruitResults[1]) << result;
    EXPECT_TRUE(dialog->resultPanel->IsVisible());
    EXPECT_FALSE(dialog->actionButton->IsVisible());
    EXPECT_EQ(Continues(), 0) << "the season goes on only after the result";
    dialog->proceed(nullptr);
    EXPECT_EQ(Continues(), 1);
}

TEST_F(DecisionDialog, AClanInATribeMayRecruitFromIt) {
    clan->tribe = 3;
    auto* dialog = Open<FarmerController>();
    EXPECT_TRUE(dialog->fromTribeBox->isEnabled());
    dialog->fromTribeBox->SetChecked(true);
    // The tribe's source is the value 8 in the mask; the tribe's number, 3, has no part in it.
    EXPECT_EQ(dialog->sourceMask(), 8);
}

TEST_F(DecisionDialog, TheBackKeyCancelsWithoutADecision) {
    clan->goods = 50;
    auto* dialog = Open<GiftsController>();
    // The slider is moved first so that there is a choice to throw away; otherwise unchanged goods
    // would prove nothing.
    dialog->goodsSlider->setValue(30);
    EXPECT_TRUE(dialog->onBackPressed());
    EXPECT_EQ(clan->goods, 50);
    EXPECT_EQ(Continues(), 0);
    EXPECT_EQ(ScreenReadBack::Queued(&RootController::backToMainScreen), 1);
}

// Each row pairs a screen kind with a test of the type made for it. The lambdas capture nothing,
// so they convert to plain function pointers and fit in the table.
TEST_F(DecisionDialog, TheScreenTableMakesTheMagicScreenAndTheDialogs) {
    const struct {
        int kind;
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
        // The screen was never handed to the root controller, so the case deletes it; deleting
        // null does nothing.
        delete screen;
    }
}

// Makes a bare controller in place of a scene. The root still reports kScreenScene as the current
// kind, and that is how PlayOutScenes knows a scene is up.
CUIController* MakeSceneStand(int, int) { return new CUIController(); }

// From a saved game through the root controller: the screens and dialogs as the player meets
// them, the season going on after each choice.
class SavedGameWalk : public DecisionDialog {
protected:
    void SetUp() override {
        DecisionDialog::SetUp();
        // A skip or fatal failure in the base set-up does not end this function, so it is checked
        // before the screen table is changed.
        if (IsSkipped() || HasFatalFailure()) return;
        screenRow(kScreenScene) = {&MakeSceneStand, false};
    }
    void TearDown() override {
        // The table outlives the case, so its scene row is emptied again before the base class
        // tears down.
        screenRow(kScreenScene) = {};
        DecisionDialog::TearDown();
    }
    // The season's scenes stand in for the story: each ends in the decision's continue step.
    void PlayOutScenes() {
        FramesUntilStill();
        // The limit of 50 ends the loop even if each scene leads to another, so the walk cannot
        // hang.
        for (int i = 0; i < 50 && root->currentKind == kScreenScene; ++i) {
            game->continueAfterDecision();
            FramesUntilStill();
        }
    }
    // Sends the signal a click sends, so the handler is reached through its connection and not by
    // a direct call. ASSERT_NE leaves only this helper, which must return void for it.
    void Press(CZuUIElement* button) {
        ASSERT_NE(button, nullptr);
        button->EmitSignal("OnButtonClick", button);
    }
};

TEST_F(SavedGameWalk, ABlessingChosenAndAFeastHeldEachGoOnWithTheSeason) {
    clan->deityList = DeityBit(4) | DeityBit(kBuildDeity) | DeityBit(9);
    clan->shrineMask |= DeityBit(kBuildDeity);
    for (int k = 0; k < 5; ++k) clan->templeBlessing[kBuildDeity - 1][k] = 0;
    for (int s = 0; s < 4; ++s) clan->blessingKnowledge[kBuildDeity - 1][s] = 1;
    clan->food = 900;
    // The walk starts from the saved state, so the clan's deities, blessings and food have to be
    // set before the snapshot is written.
    ASSERT_TRUE(Game::saveState(Game::kSnapshot));
    CIniFile::instance().setValueInt(CIniFile::kGameSection, "currentScreen", kScreenMagic);
    // Rows count from 0 over the deities in the list, here 4, 5 and 9, so row 1 selects deity 5,
    // as the assertion after the load confirms.
    selectedDeityRow = 1;
    root->viewDidLoad();
    root->showMainScreen(kScreenMagic, 0);
    FramesUntilStill();
    auto* magic = dynamic_cast<MagicController*>(root->currentScreen);
    ASSERT_NE(magic, nullptr);
    // The clan pointer is fetched again after the load, and again after the season, so the checks
    // read the current clan and not one held from before.
    clan = ThePlayerClan();
    ASSERT_EQ(selectedDeity, kBuildDeity);
    const int16_t date = ScriptGameDate;

    // A blessing chosen for the shrine in place of the one it holds, then the season wheel.
    const auto tap = [](CCheckBox* box, bool on) {
        // The property changes before the signal goes out, so a handler that reads the box sees
        // its new state.
        box->Properties().SetPropertyBool("checked", on);
        box->EmitSignal("OnCheckboxChecked", static_cast<CZuUIElement*>(box), on);
    };
    for (CCheckBox* box : magic->boxes)
        if (box->GetChecked()) tap(box, false);
    EXPECT_EQ(magic->checkedCount(), 0);
    tap(magic->boxes[2], true);
    EXPECT_TRUE(magic->boxes[2]->IsVisible());
    // Here box 2 sets blessing slot 3: a box's index is not its slot number.
    EXPECT_EQ(clan->templeBlessing[kBuildDeity - 1][3], 1);
    EXPECT_EQ(clan->ActiveBlessingCount(kBuildDeity), 1);
    Press(magic->seasonWheelElement);
    // The wheel turns over several updates, each given a step of 20 * 36 = 720. The limit of 10
    // ends the loop if the wheel does not stop.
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
    // Both values are taken just before the press. The food falls within the press itself, while
    // the date is compared only after the queued steps and scenes have run.
    const int16_t food = clan->food, feastDate = ScriptGameDate;
    Press(feast->actionButton);
    EXPECT_LT(clan->food, food) << "the feast ate";
    PlayOutScenes();
    EXPECT_GT(ScriptGameDate, feastDate) << "the season went on after the feast";
    // The two casts together say that the walk ends on a management screen and that the feast
    // dialog is gone.
    EXPECT_NE(dynamic_cast<ManagementController*>(root->currentScreen), nullptr);
    EXPECT_EQ(dynamic_cast<FeastController*>(root->currentScreen), nullptr);
}

}  // namespace
}  // namespace zu::test
