// The magic screen over the sample templates: the deity list and the deity picked, the
// blessing rows by their state, the commit of unchosen holy-place blessings on leaving or on
// another pick, the refusal of too many blessings with the box's blink (cancelled when the
// screen goes), the fallback of a row past the list, and the dialog buttons.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "game/clan/magic/blessing_tables.h"
#include "game/screens/magic/magic_controller.h"
#include "game/shell/widgets/check_box.h"
#include "game/shell/widgets/deity_list.h"
#include "tests/game/screens/screen_fixture.h"
#include "tests/support/fake_host_clock.h"
#include "tests/support/screen_kit.h"

namespace zu::test {
namespace {

// Runs the magic screen on a clan with three known deities and a clock the tests move by hand. The
// selected row and deity are globals that the screen reads when shown and writes when a pick
// changes, so tests set the row and the clan first. Checking a box either sets a byte in the clan
// or is refused, and a refusal queues timed calls that blink the box back. Dialog openings end in
// recorders that fill this list, which SetUp clears.
std::vector<int> g_magicDialogs;

// The recorder is not told which table row called it, so each kind gets its own instance that
// knows its number. Null means no dialog is made.
template <int Kind>
CUIController* RecordMagicDialog(int, int) {
    g_magicDialogs.push_back(Kind);
    return nullptr;
}

// The list runs by deity number, not in the order written here: the Healer is row 0, the Warrior
// row 1 and the Trader row 2.
constexpr int kWarrior = 5, kTrader = 9, kHealer = 4;

class MagicScreen : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // Starts from the host's present times, so that time does not jump when the fake clock
        // takes over.
        k7q::test::FakeHostClock::Install(k7q::host::ClockMonotonicNs(), k7q::host::ClockRealtimeNs());
        // The queue's last turn may lie on another test's clock: one turn takes this one's time.
        Frames(1);
        g_magicDialogs.clear();
        screenRow(23) = {&RecordMagicDialog<23>, false};
        screenRow(24) = {&RecordMagicDialog<24>, false};
        screenRow(26) = {&RecordMagicDialog<26>, false};
        clan->deityList = DeityBit(kHealer) | DeityBit(kWarrior) | DeityBit(kTrader);
        for (int d : {kHealer, kWarrior, kTrader}) {
            // Removes what the new game's clan may already hold for these deities, so tests start
            // without holy places, active blessings or countdowns.
            Clear(d);
            for (int s = 0; s < 4; ++s) clan->blessingKnowledge[d - 1][s] = 1;
        }
        selectedDeityRow = 1;  // the Warrior
    }
    void TearDown() override {
        screenRow(23) = screenRow(24) = screenRow(26) = {};
        ScreenTest::TearDown();
        // The clock goes last, so the screen and the base fixture are still taken down on the time
        // they ran with.
        k7q::test::FakeHostClock::Remove();
    }
    // Holy places are one bit per deity in three masks, and all three are cleared because the
    // level follows from them. The blessing and countdown rows are indexed from deity 1 at row 0.
    void Clear(int d) {
        const uint32_t bit = DeityBit(d);
        clan->shrineMask &= ~bit, clan->templeMask &= ~bit, clan->greatTempleMask &= ~bit;
        for (int k = 0; k < 5; ++k) clan->templeBlessing[d - 1][k] = 0, clan->blessingCountdown[d - 1][k] = 0;
    }
    MagicController* Show() { return screen = ScreenTest::Show<MagicController>(); }
    // Frames of 20 ms: the queue ages its calls a frame at a time.
    static void Advance(int ms) {
        // Whole steps only, so the time is rounded up: 250 runs 13 steps and moves the clock 260
        // ms.
        for (int t = 0; t < ms; t += 20) {
            k7q::test::FakeHostClock::Advance(20);
            Frames(1);
        }
    }
    // Counts the queued calls by their holder's type; the cast gives null for a call of another
    // class or signature, which adds 0.
    static int Blinks() {
        int n = 0;
        for (const PtrHolder* h : CDeferredCalls::instance().holders())
            n += dynamic_cast<const MethodPtrHolder3<MagicController, void, CCheckBox*, bool, bool>*>(h) != nullptr;
        return n;
    }
    // The index is the box's position from 1 to 4, not the slot from kPositionSlot: the Warrior's
    // third box carries slot 1 but sets byte 3.
    uint8_t Active(int d, int slot) const { return clan->templeBlessing[d - 1][slot]; }
    MagicController* screen = nullptr;
};

TEST_F(MagicScreen, TheListHoldsTheClansDeitiesAndTheSelectedRowIsShown) {
    Show();
    ASSERT_EQ(screen->deityList->rows.size(), 3u);
    // pickedRow counts from 1 while selectedDeityRow counts from 0, so the same Warrior is 2 here
    // and 1 below.
    EXPECT_EQ(screen->pickedRow, 2);
    EXPECT_EQ(selectedDeity, kWarrior);
    EXPECT_EQ(selectedDeityRow, 1);
    EXPECT_EQ(Caption(screen->deityName), WorldDeityName(kWarrior));
    EXPECT_EQ(Caption(screen->deityDescription), WorldDeityDescription(kWarrior));
    EXPECT_FALSE(Caption(screen->deityDescription).empty());
    EXPECT_EQ(Caption(screen->templeSizeInfo), "Build a shrine for a permanent blessing.");
    EXPECT_EQ(screen->giver->descriptionForItem(screen->deityList.get(), 2), "") << "large layouts describe beside the list";
}

TEST_F(MagicScreen, ARowBeyondTheListFallsBackToRowZero) {
    selectedDeityRow = 7;
    Show();
    // The global itself is put right, not just the display, so row and deity agree again: row 0
    // and the Healer.
    EXPECT_EQ(selectedDeityRow, 0);
    EXPECT_EQ(selectedDeity, kHealer);
    EXPECT_EQ(screen->pickedRow, 1);
}

TEST_F(MagicScreen, BlessingRowsFollowTheirState) {
    // The Warrior's positions 1..4 carry slots 0, 3, 1, 2.
    clan->blessingKnowledge[kWarrior - 1][3] = 0;   // position 2 known of but not learned
    clan->blessingKnowledge[kWarrior - 1][1] = -1;  // position 3 no blessing
    Show();
    struct Row {
        int position;
        bool shown, enabled;
    } rows[] = {{1, true, true}, {2, true, false}, {3, false, false}, {4, true, true}};
    // Knowledge 1 gives a box that can be checked, 0 one that is shown but disabled, and -1 hides
    // box and label.
    for (const Row& r : rows) {
        CCheckBox* box = screen->boxes[r.position - 1];
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->IsVisible(), r.shown) << r.position;
        EXPECT_EQ(screen->labels[r.position - 1]->IsVisible(), r.shown) << r.position;
        if (!r.shown) continue;
        EXPECT_EQ(box->isEnabled(), r.enabled) << r.position;
        // The position is used as it is, from 1, while the deity needs 1 taken off. Position 2
        // gives slot 3, and both name and description must come from that slot.
        const int slot = blessings::kPositionSlot[kWarrior - 1][r.position];
        EXPECT_EQ(Caption(box), WorldBlessingName(kWarrior, slot)) << r.position;
        EXPECT_EQ(Caption(screen->labels[r.position - 1]), WorldBlessingDescription(kWarrior, slot)) << r.position;
    }
}

TEST_F(MagicScreen, HolyPlaceLinesByDeityLevelAndCheck) {
    struct Case {
        int deity, level, code;
        const char* line;
    } cases[] = {
        {kWarrior, 0, -3, "Learn mysteries before building a shrine."},
        {kWarrior, 0, -2, "Not enough worshippers to support another shrine"},
        {kWarrior, 0, -1, "Build a shrine for a permanent blessing."},
        {kWarrior, 1, 1, "Shrines give 1 permanent blessing."},
        {kWarrior, 2, 1, "Temples give 2 permanent blessings."},
        {kWarrior, 3, 0, "Great temples give 3 permanent blessings."},
    };
    // The code matters in the level 0 rows, where it tells why no shrine can be built; from level
    // 1 on, the line states what the holy place gives.
    for (const Case& c : cases) EXPECT_EQ(holyPlaceLine(c.deity, c.level, c.code), c.line) << c.level << " " << c.code;
    for (int d : {7, 12, 20}) {
        // For these deities the line goes by the deity, even with level 1 and code 1, which would
        // otherwise speak of a shrine's blessing.
        EXPECT_EQ(holyPlaceLine(d, 1, 1), std::string("You can sacrifice to ") + WorldDeityName(d) + " but not build.");
        EXPECT_EQ(holyPlacePicture(d, 1).empty(), d != 20);
    }
    EXPECT_EQ(holyPlacePicture(kWarrior, 2), std::string("WyMr/textures/T/") + WorldDeityName(kWarrior) + "-temple.png");
    EXPECT_EQ(holyPlacePicture(kWarrior, 0), "");
}

TEST_F(MagicScreen, AShrineCommitsItsFirstBlessingOnLeavingOrAnotherPick) {
    for (bool byMenu : {true, false}) {
        SCOPED_TRACE(byMenu ? "leaving by the menu" : "picking another deity");
        // Undoes the first pass, whose committed byte would otherwise make the second pass start
        // with a blessing already chosen.
        Clear(kWarrior);
        clan->shrineMask |= DeityBit(kWarrior);
        Show();
        EXPECT_EQ(screen->checkedCount(), 0);
        if (byMenu) screen->willSwitchScreen();
        else screen->deityList->selectRow(2);
        // The shrine has room for one blessing and none was checked, so the first position is
        // taken and the other three stay 0.
        EXPECT_EQ(Active(kWarrior, 1), 1);
        for (int slot : {2, 3, 4}) EXPECT_EQ(Active(kWarrior, slot), 0) << slot;
        DropShown();
        selectedDeityRow = 1;
    }
}

TEST_F(MagicScreen, CheckingABlessingWithinTheLevelSetsItsByte) {
    clan->templeMask |= DeityBit(kWarrior);
    // A temple supports two blessings, so with one active there is room for the box checked below.
    clan->templeBlessing[kWarrior - 1][1] = 1;
    Show();
    screen->boxes[2]->SetChecked(true);
    EXPECT_EQ(Active(kWarrior, 3), 1);
    screen->boxes[0]->SetChecked(false);
    EXPECT_EQ(Active(kWarrior, 1), 0);
}

TEST_F(MagicScreen, AThirdBlessingOnATempleIsRefusedAndTheBoxBlinksBack) {
    clan->templeMask |= DeityBit(kWarrior);
    clan->templeBlessing[kWarrior - 1][1] = clan->templeBlessing[kWarrior - 1][2] = 1;
    Show();
    CCheckBox* third = screen->boxes[2];
    third->SetChecked(true);
    const std::string expected = tooManyBlessingsText(2, clan->BuildCheck(kWarrior));
    EXPECT_EQ(Caption(screen->resultLabel), expected);
    // The expected text comes from the same function as the label, so its ending is checked
    // against a literal as well.
    EXPECT_NE(expected.find("\n\nOr sacrifice for a blessing."), std::string::npos);
    EXPECT_TRUE(screen->resultPanel->IsVisible());
    EXPECT_EQ(Active(kWarrior, 3), 0) << "a refused blessing changes no byte";
    EXPECT_FALSE(third->IsVisible());
    // The times are added up: the box hides at once, is back and still checked at 300 ms, hidden
    // again at 500, and visible and unchecked at 700.
    struct Step {
        int ms;
        bool visible, checked;
    } steps[] = {{300, true, true}, {200, false, true}, {200, true, false}};
    for (const Step& s : steps) {
        Advance(s.ms);
        EXPECT_EQ(third->IsVisible(), s.visible) << s.ms;
        EXPECT_EQ(third->GetChecked(), s.checked) << s.ms;
    }
    EXPECT_EQ(Blinks(), 0);
    EXPECT_EQ(Active(kWarrior, 3), 0);
    screen->closeResults(nullptr);
    EXPECT_FALSE(screen->resultPanel->IsVisible());
}

TEST_F(MagicScreen, LeavingWithin06SecondsRunsNoBlink) {
    clan->shrineMask |= DeityBit(kWarrior);
    clan->templeBlessing[kWarrior - 1][1] = 1;
    Show();
    screen->boxes[1]->SetChecked(true);
    // The second blessing on a shrine is refused, which queues the three calls of the blink.
    EXPECT_EQ(Blinks(), 3);
    Advance(250);
    DropShown();
    EXPECT_EQ(Blinks(), 0);
    // Moves well past the 700 ms by which a blink is over; a call left in the queue would now
    // reach a screen that is gone.
    Advance(1000);
}

TEST_F(MagicScreen, TooManyBlessingTextsByLevelAndCheck) {
    const std::string head = "Too many blessings, uncheck one first.", tail = "\n\nOr sacrifice for a blessing.";
    struct Case {
        int level, code;
        const char* middle;
    } cases[] = {
        {0, 1, "Build a shrine to get a permanent blessing."},
        {1, -1,
         "Enlarge your shrine to get another permanent blessing. Or uncheck the current one to pick a different "
         "blessing."},
        {2, 1,
         "Enlarge your temple to get another permanent blessing. Or uncheck an active one to pick a different "
         "blessing."},
        {1, 0, "A shrine supports 1 permanent blessing. Uncheck the current one to pick a different blessing."},
        {2, 0, "A temple supports 2 permanent blessings. Uncheck an active one to pick a different blessing."},
        {3, 0, "A great temple supports 3 permanent blessings. Uncheck an active one to pick a different blessing."},
        {3, 1, "A great temple supports 3 permanent blessings. Uncheck an active one to pick a different blessing."},
    };
    // Codes 1 and -1 both offer to enlarge a shrine or temple, and code 0 just states the limit.
    // Level 3 gives the same text for 0 and 1, since nothing greater can be built.
    for (const Case& c : cases) EXPECT_EQ(tooManyBlessingsText(c.level, c.code), head + c.middle + tail) << c.level;
}

TEST_F(MagicScreen, TheBuildButtonFollowsTheCheckOrAHolyPlace) {
    clan->magic = 0;
    Show();
    auto* build = dynamic_cast<CZuUIButton*>(screen->buildButton);
    ASSERT_NE(build, nullptr);
    EXPECT_NE(clan->BuildCheck(kWarrior), 1);
    EXPECT_FALSE(build->IsEnabled());
    DropShown();
    clan->shrineMask |= DeityBit(kWarrior);
    Show();
    build = dynamic_cast<CZuUIButton*>(screen->buildButton);
    // The magic is still 0, but with a shrine standing the dialog has something to reduce, so the
    // button is enabled.
    EXPECT_TRUE(build->IsEnabled());
}

TEST_F(MagicScreen, AnUnchosenBlessingFromASacrificeShowsTheSacrificeBox) {
    namespace fs = std::filesystem;
    const fs::path data = fs::path(K7Q_TEST_BIN_DIR).parent_path() / "data";
    fs::copy_file(data / "WyMR_res.group.bin", base_ / "rom" / "WyMR_res.group.bin", fs::copy_options::overwrite_existing);
    CZuResGroup* res = ZuResManager()->LoadGroup("WyMR_res.group", false);
    ASSERT_NE(res, nullptr) << ZuResLastLoadError();
    // Reads the texture from the box's own inline style and gives null when the style or the
    // property is missing, so pointers can be compared directly.
    const auto styleTexture = [](CCheckBox* box) -> const void* {
        CZuPropertyPtr<CZuTexture> texture;
        CZuPropertySet* style = box->GetInlineStyle("boxStyle");
        return style && style->GetProperty("texture", &texture, true, false) ? texture.object : nullptr;
    };
    // Position 2 of the Warrior carries slot 3.
    clan->blessingCountdown[kWarrior - 1][3] = 4;
    Show();
    const void* plain = res->GetResNamed("Checkbox", "CZuTexture", 0);
    const void* marked = res->GetResNamed("CheckboxSacrifice", "CZuTexture", 0);
    // A missing resource must fail here, or a null would match a box that has no texture.
    ASSERT_NE(marked, nullptr);
    EXPECT_EQ(styleTexture(screen->boxes[0]), plain);
    // The countdown is indexed by slot, unlike the active bytes: entry 3 belongs to position 2,
    // which is box index 1.
    EXPECT_EQ(styleTexture(screen->boxes[1]), marked);
    screen->boxes[1]->SetChecked(true);
    EXPECT_EQ(styleTexture(screen->boxes[1]), plain) << "a checked box shows no mark";
    DropShown();
    // The group goes after the screen, whose boxes use its textures.
    ZuResManager()->DestroyGroup(res);
}

TEST_F(MagicScreen, ButtonsOpenTheSacrificeBuildAndMythwalkDialogs) {
    const struct {
        const char* button;
        int kind;
    } cases[] = {{"MCsacrificeButton", 23}, {"MCbuildButton", 24}, {"MCmythwalkButton", 26}};
    clan->shrineMask |= DeityBit(kWarrior);
    for (const auto& c : cases) {
        g_magicDialogs.clear();
        Show();
        CZuUIElement* button = screen->contentChild(c.button);
        ASSERT_NE(button, nullptr) << c.button;
        button->EmitSignal("OnButtonClick", button);
        // A quick second tap before a frame has run; the record must still hold one opening.
        button->EmitSignal("OnButtonClick", button);
        Frames(3);
        EXPECT_EQ(g_magicDialogs, std::vector<int>{c.kind}) << c.button;
        DropShown();
    }
}

}  // namespace
}  // namespace zu::test
