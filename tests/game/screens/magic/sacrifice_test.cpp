// The sacrifice dialog over the sample templates and a new game's clan: the sliders' caps, the
// rows by blessing state with the mysteries first, each deity's extras (variants, the sick and
// wounded texts, the trickster warning, target lists), the button rule, a pick in the
// resurrection picker followed by Perform, and Perform with no effect chosen.
#include <gtest/gtest.h>

#include "game/screens/magic/sacrifice_controller.h"
#include "game/shell/widgets/check_box.h"
#include "game/shell/widgets/person_list.h"
#include "tests/game/clan/clan_fixture.h"
#include "tests/game/screens/screen_fixture.h"
#include "tests/support/screen_kit.h"

namespace zu::test {
namespace {

// Each test sets the clan's fields first and calls Open last, since the sliders' caps, the rows
// and the extras are settled while the dialog loads. After that it moves sliders, ticks boxes or
// fires handlers, and reads the captions back.
class Sacrifice : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        // A skip or fatal failure inside the base SetUp only returns from that function, so it has
        // to be asked for here before the clan is touched.
        if (IsSkipped() || HasFatalFailure()) return;
        SetScriptRandom(&dice);
        // Every slot of every deity starts as known, so a test changes only the slot it is about.
        // The first index counts from zero: deity 3 is blessingKnowledge[2].
        for (int d = 0; d < kDeities; ++d)
            for (int s = 0; s < 5; ++s) clan->blessingKnowledge[d][s] = 1;
        clan->ring[2] = clan->ring[3] = -1;
    }
    void TearDown() override {
        // The random source points at the fixture's own member, so it is given back before the
        // fixture goes away.
        SetScriptRandom(nullptr);
        ScreenTest::TearDown();
    }
    SacrificeController* Open(int deity) {
        // The controller takes no deity as an argument; the global has to be set before the dialog
        // is made.
        selectedDeity = int16_t(deity);
        screen = Show<SacrificeController>();
        screen->viewDidLoad();
        screen->viewLoaded = true;
        return screen;
    }
    static bool Fire(const char* owner, const char* handler) {
        return ScreenReadBack::FireOn(CZuUIView::Get(), owner, handler);
    }
    bool PerformEnabled() { return static_cast<CZuUIButton*>(screen->actionButton)->IsEnabled(); }
    // The box's state is set before the handler is called, and the handler's second argument must
    // agree with it. Boxes are numbered by blessing slot, 4 being the mysteries.
    void Choose(int box) {
        CCheckBox* b = screen->effectBoxes[size_t(box)];
        b->SetChecked(true);
        screen->radioButtonTapped(b, true);
    }
    std::string Extra() { return Caption(screen->extraButton); }
    std::string Info() { return Caption(screen->extraInfoLabel); }
    // A missing target view counts as not shown.
    bool TargetsShown() { return screen->targetView && screen->targetView->IsVisible(); }
    // A person of the clan who died and can be brought back.
    int16_t Dead(int n) {
        // Returns 0 when the clan has no person n; otherwise only the death stage changes, and a
        // successful resurrection sets it back to 0.
        CPerson* p = clan->Person(n);
        if (!p) return 0;
        p->deathStage = 1;
        return int16_t(n);
    }
    clan_test::ScriptedRandom dice;
    SacrificeController* screen = nullptr;
};

// Each cap is the smaller of the clan's stock and 50: 120 cows give 50, 30 goods give 30, no
// thralls give 0.
TEST_F(Sacrifice, SlidersStopAtFiftyAndStartAtZero) {
    clan->cows = 120;
    clan->goods = 30;
    clan->thralls = {0, 0, 0, 0};
    Open(3);
    EXPECT_EQ(screen->cowsSlider->maximum, 50);
    EXPECT_EQ(screen->goodsSlider->maximum, 30);
    EXPECT_EQ(screen->thrallsSlider->maximum, 0);
    EXPECT_EQ(screen->cowsSlider->value(), 0);
    EXPECT_FALSE(PerformEnabled()) << "nothing offered";
    screen->cowsSlider->setValue(5);
    // An effect is already ticked at opening, so the offer alone turns the button on, and taking
    // it back to 0 turns it off again.
    EXPECT_TRUE(PerformEnabled());
    screen->cowsSlider->setValue(0);
    EXPECT_FALSE(PerformEnabled());
}

TEST_F(Sacrifice, RowsFollowTheBlessingStatesWithTheMysteriesFirst) {
    // Deity 3 names slots 0 and 1 only; slot 1 cannot be asked for.
    clan->blessingKnowledge[2][1] = 0;
    Open(3);
    EXPECT_EQ(Caption(screen->deityLabel), WorldDeityName(3));
    // Exactly one of the two rows opens ticked: the mysteries if the clan can ask for them,
    // otherwise the first blessing.
    const bool mysteries = clan->BlessingState(3, 4) == 1;
    EXPECT_EQ(screen->effectBoxes[4]->GetChecked(), mysteries);
    EXPECT_EQ(screen->effectBoxes[0]->GetChecked(), !mysteries);
    EXPECT_EQ(Caption(screen->effectBoxes[0]), WorldBlessingName(3, 0));
    EXPECT_EQ(Caption(screen->effectTexts[4]), "Learn new blessings or myths");
    // A named blessing that cannot be asked for stays visible but greyed, while slots 2 and 3,
    // which have no name for this deity, are hidden.
    EXPECT_FALSE(screen->effectBoxes[1]->isEnabled());
    EXPECT_FALSE(screen->effectBoxes[1]->GetChecked());
    EXPECT_FALSE(screen->effectBoxes[2]->IsVisible());
    EXPECT_FALSE(screen->effectTexts[3]->IsVisible());
}

TEST_F(Sacrifice, EachDeitysExtras) {
    struct Row {
        int deity;
        const char* extra;  // the extra button's caption, empty without one
        // The variant in force when the dialog opens, or 0 for a deity without variants. Deity 11
        // starts at 3, "Threats".
        int16_t choice;
        const char* info;
    } rows[] = {
        {1, "Curses", 1, ""},
        {11, "Threats", 3, ""},
        {4, "", 0, "Nobody is sick. Nobody is wounded."},
        {12, "", 0, "0 people are sick."},
        {13, "", 0, ""},
    };
    for (const Row& r : rows) {
        Open(r.deity);
        EXPECT_EQ(Extra(), r.extra) << r.deity;
        EXPECT_EQ(screen->extraChoice, r.choice) << r.deity;
        EXPECT_EQ(Info(), r.info) << r.deity;
        DropShown();
    }
}

TEST_F(Sacrifice, SickAndWoundedCountsForTheHealer) {
    clan->farmers = {100, 0, 1, 3};
    Open(4);
    const int sick = clan->SickCount(true), wounded = clan->WoundedCount(true);
    // The expected text below has only the plural for the wounded, so a count of 1 must stop the
    // test here.
    ASSERT_GT(wounded, 1);
    EXPECT_EQ(Info(), std::string(sick == 1 ? "1 person is sick" : std::to_string(sick) + " people are sick") + ". " +
                          std::to_string(wounded) + " people are wounded.");
    // Nobody to bring back: the third row says so and is greyed.
    EXPECT_FALSE(screen->effectBoxes[2]->isEnabled());
    EXPECT_NE(Caption(screen->effectTexts[2]).find(" (no one is resurrectable)"), std::string::npos);
    screen->cowsSlider->setValue(5);
    Choose(1);
    EXPECT_TRUE(PerformEnabled()) << "someone is wounded";
}

TEST_F(Sacrifice, TheTricksterNeedsARingSeat) {
    // The loop takes each seat by reference, so writing -1 empties the clan's own ring.
    for (int16_t& seat : clan->ring)
        if (const CPerson* p = clan->Person(seat); p && p->Worships(wymr::kDeityTrickster)) seat = -1;
    // The mask has one bit for each deity's number, so 1 << 7 asks about deity 7, the one opened
    // next.
    ASSERT_FALSE(clan->RingHasWorshipper(1 << 7, false));
    Open(7);
    EXPECT_EQ(Info(), "No Trickster on ring");
    EXPECT_EQ(screen->targets, nullptr);
    screen->cowsSlider->setValue(5);
    EXPECT_FALSE(PerformEnabled());
}

// The list is built at opening, but its view shows only while the effect that needs a target is
// ticked: row 1 for deity 13, row 2 for deity 12.
TEST_F(Sacrifice, TargetListsShowWithTheirEffect) {
    struct Row {
        int deity, box;
    } rows[] = {{13, 1}, {12, 2}};
    for (const Row& r : rows) {
        Open(r.deity);
        ASSERT_NE(screen->targets, nullptr) << r.deity;
        Choose(0);
        EXPECT_FALSE(TargetsShown()) << r.deity;
        Choose(r.box);
        EXPECT_TRUE(TargetsShown()) << r.deity;
        DropShown();
    }
}

TEST_F(Sacrifice, ATargetNotListedLeavesTheVariableUntilAChoice) {
    while (ClanCount() < 4) new CClan(true);
    // Clans 2 and 3 get contact and later ones none, so exactly two clans are listed however many
    // exist.
    for (int c = 2; c <= ClanCount(); ++c) clan->SetContact(int16_t(c), c <= 3 ? 1 : 0);
    // The low 16 bits carry the clan's number, which the checks read back with the 0xFFFF mask. No
    // listed clan is number 99.
    ScriptVarSetInt(wymr::kVarOpponent, 0x7FF30000 | 99);
    Open(13);
    int known = 0;
    clan->KnownClansText(&known);
    ASSERT_EQ(known, 2);
    ASSERT_EQ(screen->targets->rows.size(), 2u);
    // Row 0 is marked only as a fallback; the variable still holds 99 until a row is really
    // chosen.
    EXPECT_EQ(screen->targets->selectedRow, 0);
    EXPECT_EQ(ScriptVars[wymr::kVarOpponent].ToInt() & 0xFFFF, 99);
    screen->descriptionShown(screen->targets.get(), 1);
    // Rows count from 0 and clanAt from 1, so row 1 is clanAt(2).
    EXPECT_EQ(ScriptVars[wymr::kVarOpponent].ToInt() & 0xFFFF, screen->clanAt(2));
    DropShown();
    // A listed clan is the row chosen at the start.
    Open(13);
    EXPECT_EQ(screen->targets->selectedRow, 1);
}

TEST_F(Sacrifice, NoEffectChosenKeepsTheButtonOff) {
    Open(3);
    // The boxes are cleared without a tap, a state the radio rule would not leave; the slider's
    // change then makes the dialog work out the button again.
    for (CCheckBox* box : screen->effectBoxes) box->SetChecked(false);
    screen->cowsSlider->setValue(5);
    EXPECT_FALSE(PerformEnabled());
}

TEST_F(Sacrifice, APickThenPerformBringsBackThePickedPerson) {
    while (clan->PersonCount() < 3) clan->AddRandomPerson();
    // Two dead people are needed: with one, a Perform that ignored the pick would still raise the
    // right person.
    const int16_t first = Dead(2), picked = Dead(3);
    clan->magic = 60;
    Open(4);
    EXPECT_EQ(Extra(), "Choose...");
    screen->cowsSlider->setValue(10);
    ASSERT_TRUE(Fire("SacrificeController", "tappedExtraButton"));
    EXPECT_TRUE(screen->effectBoxes[2]->GetChecked());
    Frames(2);
    ASSERT_NE(screen->resurrectionList, nullptr);
    // Until a pick is made, the chosen person is the one the clan itself proposes.
    EXPECT_EQ(screen->chosenLeader, clan->ChooseLeaderFor(23));
    screen->resurrectionList->selectPerson(picked);
    ASSERT_EQ(screen->chosenLeader, picked);
    // The picker returns: the next Perform must bring back the person picked, not the first.
    ASSERT_TRUE(Fire("MapController", "leaderPicked"));
    EXPECT_EQ(screen->extraChoice, picked);
    EXPECT_TRUE(PerformEnabled());
    // Both rolls are fixed before Perform, so the resurrection checked below does not depend on
    // chance.
    dice.Die(1);
    dice.Die(1);
    ASSERT_TRUE(Fire("SacrificeController", "performSacrifice"));
    EXPECT_EQ(clan->Person(picked)->deathStage, 0);
    EXPECT_EQ(clan->Person(first)->deathStage, 1);
    EXPECT_TRUE(screen->resultPanel->IsVisible());
    EXPECT_NE(Caption(screen->resultLabel), "");
    // The result panel takes the place of the button, and the continue step is queued only by the
    // panel's proceed.
    EXPECT_FALSE(screen->actionButton->IsVisible());
    ASSERT_TRUE(Fire("SacrificeController", "proceed"));
    EXPECT_EQ(ScreenReadBack::Queued(&Game::continueAfterDecision), 1);
    // The queued step is thrown away so that it cannot run after this test's dialog is gone.
    ScreenReadBack::DropQueuedCalls();
}

TEST_F(Sacrifice, TheVariantPanelSetsTheChoice) {
    Open(11);
    ASSERT_TRUE(Fire("SacrificeController", "tappedExtraButton"));
    ASSERT_NE(screen->extraPanel, nullptr);
    auto* second = dynamic_cast<CCheckBox*>(screen->extraPanel->FindChild("radio2Box", true));
    // The cast gives null both when the name is not found and when the element is no check box.
    ASSERT_NE(second, nullptr);
    second->SetChecked(true);
    screen->radioButtonTapped(second, true);
    EXPECT_TRUE(screen->panelTargetView->IsVisible());
    screen->closeExtraPanel();
    // Checked after closing: the choice has gone from the opening 3 to 2, and the button's caption
    // follows it.
    EXPECT_EQ(screen->extraChoice, 2);
    EXPECT_EQ(Extra(), "Strength");
    EXPECT_EQ(screen->extraPanel, nullptr);
}

}  // namespace
}  // namespace zu::test
