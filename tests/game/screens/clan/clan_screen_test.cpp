// The clan screen over the sample templates and a new game's clan: the population table with
// its empty sick and wounded cells, the thralls button or its label, the feast at 24 and 25
// food, the sentences, and the dialog buttons that let go of the screen before the dialog.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ui/widget/ui_button.h"
#include "game/screens/clan/clan_controller.h"
#include "game/screens/kit/management_tables.h"
#include "tests/game/screens/screen_fixture.h"

namespace zu::test {
namespace {

// Kinds of the dialogs asked for, in order. It is a global because the screen table holds plain
// functions, which have no fixture to write to; the set-up empties it for each test.
std::vector<int> g_dialogs;

// The kind is a template argument so that each table row gets a function of its own that knows
// which dialog it is for. It returns null, so the request is recorded and no dialog is made.
template <int Kind>
CUIController* RecordDialog(int, int) {
    g_dialogs.push_back(Kind);
    return nullptr;
}

class ClanScreen : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        // The table is touched only when the base set-up went through, as its skip or fatal
        // failure does not stop this function by itself.
        if (IsSkipped() || HasFatalFailure()) return;
        g_dialogs.clear();
        screenRow(18) = {&RecordDialog<18>, false};
        screenRow(19) = {&RecordDialog<19>, false};
        screenRow(20) = {&RecordDialog<20>, false};
        screenRow(21) = {&RecordDialog<21>, false};
        screenRow(22) = {&RecordDialog<22>, false};
        screenRow(27) = {&RecordDialog<27>, false};
        screenRow(28) = {&RecordDialog<28>, false};
    }
    void TearDown() override {
        // Empties the same seven rows that the set-up filled, since the table is shared with later
        // tests.
        for (int kind : {18, 19, 20, 21, 22, 27, 28}) screenRow(kind) = {};
        ScreenTest::TearDown();
    }
    // Makes a new screen from the clan as it is now and remembers it for Shown. Change the clan
    // first and call this afterwards; pointers into an earlier screen should not be kept across
    // the call.
    ClanController* Show() { return screen = ScreenTest::Show<ClanController>(); }
    std::string Shown(const char* name) const { return Caption(screen->contentChild(name)); }
    ClanController* screen = nullptr;
};

TEST_F(ClanScreen, LabelsShowCountsAndLeaveNoSickOrWoundedEmpty) {
    // In these four numbers the first is the healthy count, the third the sick and the fourth the
    // wounded: the weaponthanes' 15, 2 and 1 appear in their three cells.
    clan->farmers = {120, 0, 0, 0};
    clan->weaponthanes = {15, 0, 2, 1};
    clan->crafters = {9, 0, 1, 0};
    clan->hunters = {7, 0, 0, 3};
    clan->thralls = {4, 0, 0, 0};
    clan->nobles = {5, 0, 1, 2};
    Show();
    EXPECT_EQ(Shown("CCFarmersLabel"), "120");
    EXPECT_EQ(Shown("CCFarmersSick"), "");
    EXPECT_EQ(Shown("CCFarmersWounded"), "");
    EXPECT_EQ(Shown("CCWeaponthanesLabel"), "15");
    EXPECT_EQ(Shown("CCWeaponthanesSick"), "2");
    EXPECT_EQ(Shown("CCWeaponthanesWounded"), "1");
    EXPECT_EQ(Shown("CCHuntersWounded"), "3");
    EXPECT_EQ(Shown("CCChildrenLabel"), std::to_string(clan->ChildCount()));
    // Nobles are the clan's persons and the noble group added together, so the 5 healthy of the
    // group come on top of the persons counted.
    EXPECT_EQ(Shown("CCNoblesLabel"), std::to_string(clan->NobleCount(0) + 5));
    const int sick = clan->SickCount(true), wounded = clan->WoundedCount(true);
    EXPECT_EQ(Shown("CCHealthySick"), std::to_string(sick));
    EXPECT_EQ(Shown("CCHealthyWounded"), std::to_string(wounded));
    // The healthy total takes in the children as well, and then leaves out everyone who is sick or
    // wounded.
    EXPECT_EQ(Shown("CCHealthyLabel"), std::to_string(clan->TotalPopulation() + clan->ChildCount() - sick - wounded));
    EXPECT_EQ(Shown("CCmoodText"), std::string("The clan mood is ") + clan->MoodWord() + ".");
    EXPECT_EQ(Shown("CCfarmerAttitudeText"), std::string("The farmers ") + clan->FarmersMoraleWord() + ".");
    EXPECT_EQ(Shown("CCweaponthaneAttitudeText"),
              std::string("The weaponthanes ") + clan->WeaponthanesMoraleWord() + ".");
    // Searching backwards from position 0 can match only at the very start, so this checks the
    // beginning of the sentence and leaves the clan type open.
    EXPECT_EQ(Shown("CCtypeText").rfind("This is a ", 0), 0u);
}

TEST_F(ClanScreen, NoblesCountPersonsByStateAndTheNobleGroup) {
    clan->CreateStartingPersons(0);
    clan->nobles = {3, 0, 0, 0};
    std::vector<CPerson*> living;
    for (CPerson& p : clan->persons)
        if (p.IsLiving()) living.push_back(&p);
    ASSERT_GE(living.size(), 3u);
    // Everybody starts out well, so that the one sick and the one wounded person set below are the
    // only ones.
    for (CPerson* p : living) p->sickSeasons = p->woundedSeasons = 0;
    living[0]->sickSeasons = 2;
    living[1]->woundedSeasons = 1;
    Show();
    // The sick and the wounded person leave the healthy count and the group's 3 join it: ten
    // living persons would show 10 - 2 + 3 = 11. The sick cell says 1 although the sickness lasts
    // 2 seasons, because it counts persons.
    EXPECT_EQ(Shown("CCNoblesLabel"), std::to_string(int(living.size()) - 2 + 3));
    EXPECT_EQ(Shown("CCNoblesSick"), "1");
    EXPECT_EQ(Shown("CCNoblesWounded"), "1");
}

// The limit lies between 24 and 25, so both sides of it are tried, with 0 as the empty store.
TEST_F(ClanScreen, TheFeastNeedsMoreThanTwentyFourFood) {
    for (const auto& [food, enabled] : {std::pair{24, false}, {25, true}, {0, false}}) {
        clan->food = int16_t(food);
        Show();
        auto* feast = dynamic_cast<CZuUIButton*>(screen->feastButton);
        ASSERT_NE(feast, nullptr);
        EXPECT_EQ(feast->IsEnabled(), enabled) << food;
    }
}

// The button and its label share one place, so exactly one of them may be visible: the label with
// no thralls, the button from the first thrall on.
TEST_F(ClanScreen, WithoutThrallsTheButtonGoesWithOneItsLabel) {
    for (const auto& [thralls, buttonShown] : {std::pair{0, false}, {1, true}}) {
        clan->thralls = {int16_t(thralls), 0, 0, 0};
        Show();
        ASSERT_NE(screen->thrallsButton, nullptr);
        ASSERT_NE(screen->thrallsButtonLabel, nullptr);
        EXPECT_EQ(screen->thrallsButton->IsVisible(), buttonShown) << thralls;
        EXPECT_EQ(screen->thrallsButtonLabel->IsVisible(), !buttonShown) << thralls;
    }
}

TEST_F(ClanScreen, TheStatsGridAndSeasonBarFollowTheClanAndTheDate) {
    clan->cows = 432;
    clan->name = "Orlanthi";
    // A date is the year times 11 plus the season's step: 11 * 1300 + 4 divides back into year
    // 1300 and step 4, which is shown as Earth. Step 10 is the last of the year and is shown as
    // Sacred.
    ScriptGameDate = 11 * 1300 + 4;
    Show();
    ASSERT_NE(screen->statsLabels[0], nullptr);
    EXPECT_EQ(Caption(screen->statsLabels[0]->nameLabel), "Cows:");
    // The number is padded to four places, hence the space before 432.
    EXPECT_EQ(Caption(screen->statsLabels[0]->valueLabel), " 432");
    EXPECT_EQ(Caption(screen->playerNameLabel), "Orlanthi");
    EXPECT_EQ(Caption(screen->yearLabel), "1300");
    EXPECT_EQ(Caption(screen->seasonNameLabel), "Earth");
    EXPECT_EQ(Caption(screen->blessingCaptionLabel), blessingCaption(5));

    ScriptGameDate = 11 * 1300 + 10;
    // Refreshes the open screen instead of making a new one, so the labels and the picture must
    // follow a date that changes underneath them.
    screen->refreshFromClan();
    EXPECT_EQ(Caption(screen->seasonNameLabel), "Sacred");
    auto* picture = dynamic_cast<CZuUIImage*>(screen->seasonPicture);
    ASSERT_NE(picture, nullptr);
    ASSERT_NE(picture->GetTexture(), nullptr);
    // Sacred uses the storm picture. The comparison is by pointer, so it relies on the same path
    // giving the same texture object.
    EXPECT_EQ(picture->GetTexture(), screen->loadTexture("WyMr/textures/M/StormSeason.png", false, false));
}

TEST_F(ClanScreen, ADialogButtonLetsGoOfTheScreenSoASecondPressDoesNothing) {
    clan->food = 100;
    Show();
    zu::CZuUIElement* feast = screen->feastButton;
    zu::CZuUIElement* farmers = screen->contentChild("CCFarmersBut");
    ASSERT_NE(farmers, nullptr);
    // The emit returns true only if a handler took the signal, which proves that the button was
    // connected before the first press.
    ASSERT_TRUE(feast->EmitSignal("OnButtonClick", feast));
    feast->EmitSignal("OnButtonClick", feast);
    // Another button is tried too, because the first press must release the handlers of the whole
    // screen and not just its own.
    farmers->EmitSignal("OnButtonClick", farmers);
    Frames(3);
    EXPECT_EQ(g_dialogs, (std::vector<int>{21})) << "the delegates went with the first press";
}

TEST_F(ClanScreen, EachDialogButtonOpensItsDialog) {
    const struct {
        void (*press)(ClanController*);
        int kind;
    } cases[] = {
        {[](ClanController* s) { s->showWeaponthanesDialog(nullptr); }, 18},
        {[](ClanController* s) { s->showHuntersDialog(nullptr); }, 19},
        {[](ClanController* s) { s->showThrallsDialog(nullptr); }, 20},
        {[](ClanController* s) { s->showFeastDialog(nullptr); }, 21},
        {[](ClanController* s) { s->showGiftsDialog(nullptr); }, 22},
        {[](ClanController* s) { s->showFarmersDialog(nullptr); }, 27},
        {[](ClanController* s) { s->showReorganizeDialog(nullptr); }, 28},
    };
    for (const auto& c : cases) {
        g_dialogs.clear();
        // A fresh screen for each case, since opening a dialog lets go of the screen it was opened
        // from.
        Show();
        c.press(screen);
        // The dialog is not looked for right after the press; some frames run first so that a
        // queued opening can happen.
        Frames(3);
        EXPECT_EQ(g_dialogs, (std::vector<int>{c.kind}));
    }
}

}  // namespace
}  // namespace zu::test
