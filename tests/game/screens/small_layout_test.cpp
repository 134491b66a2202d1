// The management screens on a small layout (a screen under 5.7 inches): no menu until it is
// asked for, the stats grid in the bottom strip, the corner advice button that opens the
// sliding advisor panel, and the menu a screen opened from the menu shows as it loads; the
// magic screen's deity described in its list's box, and a dialog's advice button. The
// layout class is the process's first screen's: these run in a process of their own
// (game_screens_small_tests) and skip elsewhere.
#include <gtest/gtest.h>

#include "game/clan/world/world_content.h"
#include "game/screens/clan/clan_controller.h"
#include "game/screens/clan/clan_dialogs.h"
#include "game/screens/food/slaughter_controller.h"
#include "game/screens/magic/magic_controller.h"
#include "game/screens/war/fortify_controller.h"
#include "game/screens/war/raid_controller.h"
#include "game/shell/widgets/advice_view.h"
#include "game/shell/widgets/deity_list.h"
#include "tests/game/screens/screen_fixture.h"
#include "tests/support/screen_kit.h"

namespace zu::test {
namespace {

// Checks how the management screens build themselves when isLargeLayout() is false. Show
// constructs a screen and puts it in the view, and the cases then compare its fields with the
// named elements of its template; the dialog cases call viewDidLoad themselves in between. Clan
// values and the selected deity row are set before Show, so that the screen finds them as it
// builds. The advice panel is a single global, theAdviceView, which the advice cases follow from
// opening to sliding out or leaving the screen.
class SmallLayout : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        // A skip or a fatal failure in the base SetUp returns only from that function, so it is
        // tested again here before going on. The layout is asked for last, once the base has set
        // the screen size.
        if (IsSkipped() || HasFatalFailure()) return;
        if (isLargeLayout()) GTEST_SKIP() << "this process's screen is large";
    }
    void TearDown() override {
        // The base goes first because it deletes the shown screen and runs its queued calls, which
        // may still need the clans.
        ScreenTest::TearDown();
        // Clans a test made go with it, not with the process.
        ResetClans();
    }
};

TEST_F(SmallLayout, TheClanScreenHasNoMenuAndItsGridInTheBottomStrip) {
    clan->weaponthanes = {9, 0, 1, 0};
    ClanController* screen = Show<ClanController>();
    EXPECT_EQ(screen->menuHolder, nullptr);
    ASSERT_NE(screen->statsGrid, nullptr);
    EXPECT_EQ(screen->statsGrid->GetParent(), screen->contentChild("CCBottomView480"));
    EXPECT_EQ(Caption(screen->statsLabels[5]->nameLabel), "Wpnthanes:");
    EXPECT_EQ(screen->bottomCover, screen->contentChild("BottomCover"));
    ASSERT_NE(screen->adviceButton, nullptr);
    // The button hangs on the screen itself, not inside the content; the template's SacredAdvice
    // element only lends it a position.
    EXPECT_EQ(screen->adviceButton->GetParent(), screen);
    EXPECT_EQ(screen->adviceButton->GetPos(), screen->contentChild("SacredAdvice")->GetPos());
}

TEST_F(SmallLayout, TheAdviceButtonOpensTheSlidingPanel) {
    ClanController* screen = Show<ClanController>();
    // No panel exists until advice is first asked for. This holds in any order of cases because
    // the fixture's TearDown deletes the panel.
    ASSERT_EQ(theAdviceView, nullptr);
    // The cast gives the signal a CZuUIElement* argument, the type a click handler's slot takes.
    ASSERT_TRUE(screen->adviceButton->EmitSignal("OnButtonClick", static_cast<CZuUIElement*>(screen->adviceButton)));
    ASSERT_NE(theAdviceView, nullptr);
    EXPECT_FALSE(theAdviceView->large);
    EXPECT_EQ(theAdviceView->GetParent(), screen);
    EXPECT_EQ(theAdviceView->owner, static_cast<Advisable*>(screen));
    EXPECT_FALSE(screen->adviceButton->enabled);
    // Hiding the panel gives the button back.
    screen->setAdviceHidden(true);
    EXPECT_TRUE(screen->adviceButton->enabled);
    // Leaving takes the panel off the screen; it stays for the next one.
    AdviceView* panel = theAdviceView;
    screen->viewWillDisappear(false);
    EXPECT_EQ(panel->GetParent(), nullptr);
    // The pointer was saved before leaving, so this shows that the global still names the same
    // panel and was neither cleared nor replaced.
    EXPECT_EQ(theAdviceView, panel);
}

TEST_F(SmallLayout, OpeningTheMenuSlidesTheAdvicePanelAwayAndGivesTheButtonBack) {
    ClanController* screen = Show<ClanController>();
    screen->advice();
    ASSERT_NE(theAdviceView, nullptr);
    ASSERT_FALSE(screen->adviceButton->enabled);
    // Reads 1 after opening, which makes the 0 expected below a real change caused by the menu.
    ASSERT_EQ(theAdviceView->afterSlide, 1);
    screen->toggleMenu();
    ASSERT_NE(screen->menuHolder, nullptr);
    EXPECT_TRUE(screen->adviceButton->enabled);
    // No frame is run after toggleMenu, so the panel is caught while still on its way out.
    EXPECT_TRUE(theAdviceView->sliding);
    EXPECT_EQ(theAdviceView->afterSlide, 0) << "the panel slides out as the menu comes in";

    // The menu opened as the screen loads sends a shown panel away too.
    ClanController* other = Show<ClanController>();
    theAdviceView->slideOut(false);
    other->openMenu();
    EXPECT_EQ(theAdviceView->afterSlide, 0);
}

// Show builds a screen with its default constructor, so this subclass supplies the true argument
// that asks for the menu on load.
class MenuOnLoad : public ClanController {
public:
    MenuOnLoad() : ClanController(true) {}
};

TEST_F(SmallLayout, AScreenOpenedFromTheMenuShowsItAsItLoadsThenClosesIt) {
    ClanController* screen = Show<MenuOnLoad>();
    // The request is already used up when Show returns: the flag is cleared, while the menu is in
    // place and has begun to close.
    EXPECT_FALSE(screen->menuOnLoad);
    ASSERT_NE(screen->menuHolder, nullptr);
    EXPECT_EQ(screen->menuHolder->GetParent(), screen->contentChild("CCMenuHolder"));
    EXPECT_TRUE(screen->menuClosing);
    ASSERT_NE(screen->menuSlide, nullptr);
    // Stops as soon as the slide is gone; the limit of six updates makes a slide that never ends
    // fail the check below instead of hanging the test.
    for (int i = 0; i < 6 && screen->menuSlide; ++i) screen->OnUpdate(5000);
    EXPECT_EQ(screen->menuHolder, nullptr);
    EXPECT_EQ(screen->contentChild("CCScreen")->GetPos().y, 0);
}

TEST_F(SmallLayout, TheMagicScreenDescribesThePickedDeityInTheListsBox) {
    // The list is a bit mask with one bit for each deity, here two. Row 1, counted from zero, is
    // the second of them and comes out as deity 5.
    clan->deityList = DeityBit(wymr::kDeityHealing) | DeityBit(5);
    selectedDeityRow = 1;
    MagicController* screen = Show<MagicController>();
    EXPECT_EQ(screen->deityName, nullptr);
    EXPECT_EQ(screen->deityDescription, nullptr);
    EXPECT_EQ(screen->templeImage, nullptr);
    EXPECT_EQ(selectedDeity, 5);
    // Item numbers run one ahead of rows: deity 5 is row 1 but item 2.
    EXPECT_EQ(screen->giver->descriptionForItem(screen->deityList.get(), 2), WorldDeityDescription(5));
    ASSERT_NE(screen->adviceButton, nullptr);
    EXPECT_EQ(screen->adviceButton->GetPos(), screen->contentChild("SacredAdvice")->GetPos());
}

TEST_F(SmallLayout, ADialogHasTheAdviceButtonAndNoGrid) {
    FeastController* dialog = Show<FeastController>();
    // Show does not load the screen, so the test does. Unlike ShowLoaded, this does not set
    // viewLoaded afterwards.
    dialog->viewDidLoad();
    EXPECT_EQ(dialog->statsGrid, nullptr);
    ASSERT_NE(dialog->adviceButton, nullptr);
    EXPECT_EQ(dialog->adviceButton->GetParent(), dialog);
    EXPECT_EQ(dialog->adviceButton->GetPos(), dialog->contentChild("SacredAdvice")->GetPos());
    EXPECT_EQ(dialog->adviceAnchor, nullptr);
}

TEST_F(SmallLayout, ADialogHasTheAdviceButtonAndTheSmallSlaughterLabels) {
    clan->food = 77;
    auto* dialog = Show<SlaughterController>();
    dialog->viewDidLoad();
    ASSERT_NE(dialog->adviceButton, nullptr);
    EXPECT_EQ(dialog->adviceButton->GetParent(), dialog);
    EXPECT_EQ(dialog->adviceButton->GetPos(), dialog->contentChild("SacredAdvice")->GetPos());
    EXPECT_EQ(Caption(dialog->contentChild("foodStockpile")), "77");
    // The label counts children on top of TotalPopulation, so both are added here.
    EXPECT_EQ(Caption(dialog->contentChild("populationValue")),
              std::to_string(clan->TotalPopulation() + clan->ChildCount()));
    // The advice handler is registered under the base class's name, not the dialog's, so it is
    // looked up as ManagementController.
    EXPECT_NE(CZuUIView::Get()->FindDelegate(nullptr, true, ZuStringHash("ManagementController"), ZuStringHash("advice")),
              nullptr);
}

TEST_F(SmallLayout, TheRaidDialogTogglesItsMapAndTheFortifyDialogShowsItsOwnGoods) {
    // The pointer is not kept: the new clan is reached as ClanByIndex(2), and ResetClans in
    // TearDown disposes of it.
    new CClan(true);
    ClanByIndex(2)->active = true;
    clan->Relation(2).contact = 1;
    clan->Relation(2).nearby = true;
    auto* raid = Show<RaidController>();
    raid->viewDidLoad();
    EXPECT_EQ(raid->statsGrid, nullptr);
    ASSERT_NE(raid->adviceButton, nullptr);
    EXPECT_EQ(raid->adviceButton->GetPos(), raid->contentChild("SacredAdvice")->GetPos());
    // The single row is clan 2, made active, contacted and nearby above.
    EXPECT_EQ(raid->rowCount(), 1);
    // The map starts visible, so the first toggle hides it and the second brings it back.
    ASSERT_TRUE(ScreenReadBack::FireOn(CZuUIView::Get(), "MapController", "toggleMap"));
    EXPECT_FALSE(raid->mapImage->IsVisible());
    ASSERT_TRUE(ScreenReadBack::FireOn(CZuUIView::Get(), "MapController", "toggleMap"));
    EXPECT_TRUE(raid->mapImage->IsVisible());
    clan->goods = 73;
    // Show deletes the raid dialog first, so raid must not be used from here on.
    auto* fortify = Show<FortifyController>();
    fortify->viewDidLoad();
    EXPECT_EQ(fortify->statsGrid, nullptr);
    ASSERT_NE(fortify->statsLabels[3], nullptr);
    // With no stats grid, slot 3 still holds a label: the dialog's own SacredGoods element. The
    // cast only makes the two pointer types match.
    EXPECT_EQ(static_cast<CZuUIElement*>(fortify->statsLabels[3]), fortify->contentChild("SacredGoods"));
}

}  // namespace
}  // namespace zu::test
