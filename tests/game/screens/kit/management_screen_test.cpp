// The management base on the clan screen and on a screen of kind 0: the season wheel's turn
// and its one continue step, the menu's switch (none to the screen shown), the kind taken as
// the map's, and a first played season from a saved game through the root controller.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/ui/widget/ui_button.h"
#include "game/clan/save/game_file.h"
#include "game/screens/clan/clan_controller.h"
#include "game/screens/food/food_controller.h"
#include "game/screens/kit/management_tables.h"
#include "game/shell/globals/game_globals.h"
#include "game/shell/notify/notification_center.h"
#include "game/shell/root/screen_table.h"
#include "tests/game/screens/screen_fixture.h"
#include "tests/game/shell/post_log.h"

namespace zu::test {
namespace {

// Drives the management base through its own buttons and updates, mostly on the clan screen, and
// ends with a whole season played from a saved game. The scene and other side rows of the screen
// table are replaced by stubs, so those screens open as empty controllers. Button signals go
// through the real delegates, which lets a wheel that does not turn show that a screen has stopped
// listening. Steps that must wait for a later frame are seen as growth of the deferred call queue,
// and Frames then runs them.
int g_scenes = 0, g_otherSides = 0;

CUIController* MakeSceneStub(int, int) {
    ++g_scenes;
    return new CUIController();
}

// The count rises when the root makes the screen, so a test can tell whether it opened at once or
// is still waiting. The new controller belongs to whoever asked for it.
CUIController* MakeOtherSideStub(int, int) {
    ++g_otherSides;
    return new CUIController();
}

class ManagementScreen : public ScreenTest {
protected:
    // The stubs go in after the base setup and the counters start again from 0, because both the
    // counters and the table outlast a single test.
    void SetUp() override {
        ScreenTest::SetUp();
        g_scenes = g_otherSides = 0;
        screenRow(kScreenScene) = {&MakeSceneStub, false};
        screenRow(kScreenOtherSide) = {&MakeOtherSideStub, false};
    }
    void TearDown() override {
        // Empties the rows so that later tests do not reach these stubs through the shared table.
        screenRow(kScreenScene) = screenRow(kScreenOtherSide) = {};
        ScreenTest::TearDown();
    }
    // Reads in binary so that two snapshots compare byte for byte. A file that cannot be opened
    // gives an empty string.
    static std::string FileText(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
};

TEST_F(ManagementScreen, TheWheelPressedTwiceRestartsAndQueuesOneContinueStep) {
    ClanController* clanScreen = Show<ClanController>();
    ASSERT_NE(clanScreen->seasonWheelElement, nullptr);
    const size_t queued = CDeferredCalls::instance().size();
    clanScreen->seasonWheel();
    // An update of 2000 turns the wheel by 1000, half the units passed.
    clanScreen->OnUpdate(2000);
    EXPECT_FLOAT_EQ(clanScreen->wheelAngle, 1000);
    ASSERT_TRUE(clanScreen->seasonWheelElement->EmitSignal("OnButtonClick", clanScreen->seasonWheelElement));
    EXPECT_TRUE(clanScreen->wheelTurning);
    EXPECT_FLOAT_EQ(clanScreen->wheelAngle, 0) << "a second press restarts the turn";
    // Three updates reach 3000, short of the end, so nothing is queued yet. The fourth would make
    // 4000 but is held at 3600, and that is where the turn stops and the continue step is queued.
    for (int i = 0; i < 3; ++i) clanScreen->OnUpdate(2000);
    EXPECT_FLOAT_EQ(clanScreen->wheelAngle, 3000);
    EXPECT_EQ(CDeferredCalls::instance().size(), queued);
    // The widget's own rotation is read back to show that it follows wheelAngle.
    ZuPropAngle rotation{};
    clanScreen->seasonWheelElement->GetProperty("rotation", &rotation, false);
    EXPECT_EQ(rotation.v, 3000);
    clanScreen->OnUpdate(2000);
    EXPECT_FLOAT_EQ(clanScreen->wheelAngle, 3600);
    EXPECT_FALSE(clanScreen->wheelTurning);
    EXPECT_EQ(CDeferredCalls::instance().size(), queued + 1);
    // The screen hears nothing more: a further press starts no turn.
    clanScreen->seasonWheelElement->EmitSignal("OnButtonClick", clanScreen->seasonWheelElement);
    for (int i = 0; i < 3; ++i) clanScreen->OnUpdate(2000);
    EXPECT_FALSE(clanScreen->wheelTurning);
    EXPECT_FLOAT_EQ(clanScreen->wheelAngle, 3600) << "the angle keeps its value between turns";
    EXPECT_EQ(CDeferredCalls::instance().size(), queued + 1);
}

TEST_F(ManagementScreen, SwitchingToTheShownKindStaysAndAnotherKindOpensIt) {
    ClanController* clanScreen = Show<ClanController>();
    ASSERT_NE(clanScreen->menuHolder, nullptr);
    CZuUIElement* clanButton = clanScreen->menuHolder->FindChild("MHButClan", true);
    CZuUIElement* farmingButton = clanScreen->menuHolder->FindChild("MHButFarming", true);
    ASSERT_NE(clanButton, nullptr);
    ASSERT_NE(farmingButton, nullptr);
    EXPECT_EQ(tagOf(clanButton), kScreenClan);
    // The queue may already hold calls, so the checks use the difference and not the size itself.
    const size_t queued = CDeferredCalls::instance().size();
    clanButton->EmitSignal("OnButtonClick", clanButton);
    EXPECT_EQ(CDeferredCalls::instance().size(), queued);
    // Still listening: the season wheel turns.
    clanScreen->seasonWheelElement->EmitSignal("OnButtonClick", clanScreen->seasonWheelElement);
    EXPECT_TRUE(clanScreen->wheelTurning);
    // Stops the turn by hand so that the frames below deal with the menu switch and not with a
    // season's end.
    clanScreen->wheelTurning = false;

    farmingButton->EmitSignal("OnButtonClick", farmingButton);
    EXPECT_EQ(CDeferredCalls::instance().size(), queued + 1);
    Frames(2);
    EXPECT_EQ(root->currentKind, kScreenFood);
}

TEST_F(ManagementScreen, TheCurrentItemMarkerSitsOnTheScreensMenuButton) {
    ClanController* clanScreen = Show<ClanController>();
    ASSERT_NE(clanScreen->currentItemMarker, nullptr);
    const CZuVec2 button = clanScreen->menuHolder->FindChild("MHButClan", true)->GetPos();
    // The marker stands 3 up and 3 left of its button: a button at (100, 50) puts it at (97, 47).
    EXPECT_EQ(clanScreen->currentItemMarker->GetPos().x, button.x - 3);
    EXPECT_EQ(clanScreen->currentItemMarker->GetPos().y, button.y - 3);
}

TEST_F(ManagementScreen, AClosingSlideDeletesTheMenuAndTheNextToggleOpensANewOne) {
    ClanController* clanScreen = Show<ClanController>();
    CZuUIElement* body = clanScreen->contentChild("CCScreen");
    CZuUIElement* cover = clanScreen->contentChild("BottomCover");
    ASSERT_NE(clanScreen->menuHolder, nullptr);
    clanScreen->toggleMenu();
    EXPECT_TRUE(clanScreen->menuClosing);
    ASSERT_NE(clanScreen->menuSlide, nullptr);
    // The closing slide lasts 1.0: 10000 update units.
    clanScreen->OnUpdate(5000);
    EXPECT_NE(clanScreen->menuHolder, nullptr);
    // The bound of 4 keeps a slide that never ends from hanging the test.
    for (int i = 0; i < 4 && clanScreen->menuSlide; ++i) clanScreen->OnUpdate(5000);
    EXPECT_EQ(clanScreen->menuSlide, nullptr);
    EXPECT_EQ(clanScreen->menuHolder, nullptr);
    // The wheel lives inside the menu, so its pointer must be cleared along with the menu or later
    // calls would touch a deleted element.
    EXPECT_EQ(clanScreen->seasonWheelElement, nullptr) << "the season bar went with the menu";
    EXPECT_FALSE(cover->IsVisible());

    clanScreen->toggleMenu();
    ASSERT_NE(clanScreen->menuHolder, nullptr);
    EXPECT_FALSE(clanScreen->menuClosing);
    EXPECT_EQ(clanScreen->menuHolder->GetParent(), clanScreen->contentChild("CCMenuHolder"));
    EXPECT_NE(clanScreen->seasonWheelElement, nullptr);
    // The opening slide lasts 2.0 and ends at (0, 258).
    for (int i = 0; i < 6 && clanScreen->menuSlide; ++i) clanScreen->OnUpdate(5000);
    EXPECT_EQ(clanScreen->menuSlide, nullptr);
    EXPECT_EQ(body->GetPos().y, 258);
    EXPECT_TRUE(cover->IsVisible());
}

TEST_F(ManagementScreen, ATappedFaceSpeaksAndHidingTheAdviceOnlyClosesItsBox) {
    ClanController* clanScreen = Show<ClanController>();
    ASSERT_NE(theAdviceView, nullptr);
    AdviceButton* face;
    {
        CZuUIElementBucketScope bucket;
        face = new AdviceButton();
    }
    // The tag is the advisor's number, and the tap passes it on to the panel.
    face->setTag(3);
    clanScreen->advisorTapped(face);
    EXPECT_EQ(theAdviceView->shownAdvisor, 3);
    CZuUIElement plain;
    clanScreen->advisorTapped(&plain);
    EXPECT_EQ(theAdviceView->shownAdvisor, 3) << "a face without a tag names nobody";
    // The face was never given a parent, so the test deletes it.
    delete face;

    // Counts the posts of this notification from here on; hiding the advice must send one and
    // leave the strip alone.
    PostCounter hides(notifAdviceHideDescription);
    clanScreen->setAdviceHidden(true);
    EXPECT_EQ(hides.count, 1);
    EXPECT_TRUE(theAdviceView->IsVisible()) << "the large strip stays";
}

TEST_F(ManagementScreen, TheOtherSideOpensAtOnceFromADeafScreen) {
    ClanController* clanScreen = Show<ClanController>();
    clanScreen->otherSide();
    // No frame has run since the call, so the stub was made inside otherSide() itself.
    EXPECT_EQ(g_otherSides, 1) << "not through the deferred calls";
    clanScreen->seasonWheelElement->EmitSignal("OnButtonClick", clanScreen->seasonWheelElement);
    EXPECT_FALSE(clanScreen->wheelTurning);
}

TEST_F(ManagementScreen, KindZeroLoadsAsTheMapWithTheScoutingCaption) {
    KindScreen<0>* zero = Show<KindScreen<0>>();
    // The kind is rewritten while loading, and the caption must follow the new kind and not the 0
    // it was made with.
    EXPECT_EQ(zero->screenKind, kScreenMap);
    EXPECT_EQ(Caption(zero->blessingCaptionLabel), blessingCaption(kScreenMap));
}

TEST_F(ManagementScreen, ResultPanelAndCancelDialog) {
    ClanController* clanScreen = Show<ClanController>();
    CZuUIElement* panel = clanScreen->contentChild("CCScreen");
    CZuUIElement* label = clanScreen->contentChild("CCtypeText");
    CZuUIElement* action = clanScreen->feastButton;
    // Lends existing children of the clan screen to the result fields, since showResult works
    // through these pointers. The panel is hidden first so that its showing can be seen.
    clanScreen->resultPanel = panel;
    clanScreen->resultLabel = label;
    clanScreen->actionButton = action;
    panel->SetVisible(false);
    clanScreen->showResult("The feast was merry.");
    EXPECT_TRUE(panel->IsVisible());
    EXPECT_FALSE(action->IsVisible());
    EXPECT_EQ(Caption(label), "The feast was merry.");

    // A kind other than the clan screen on show, so that ending on food proves cancelDialog goes
    // by lastMainKind.
    root->lastMainKind = kScreenFood;
    clanScreen->cancelDialog();
    // Gone deaf at once: the wheel does not turn.
    clanScreen->seasonWheelElement->EmitSignal("OnButtonClick", clanScreen->seasonWheelElement);
    EXPECT_FALSE(clanScreen->wheelTurning);
    Frames(2);
    EXPECT_EQ(root->currentKind, kScreenFood);
}

TEST_F(ManagementScreen, AFirstPlayedSeasonFromASavedGame) {
    // 777 goes into the snapshot and the live clan is then set to 1, so a later 777 can come from
    // the loaded file alone.
    clan->cows = 777;
    ASSERT_TRUE(Game::saveState(Game::kSnapshot));
    const std::string snapshotName = Game::snapshotPath();
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test.
    ASSERT_EQ(snapshotName.rfind("ram://", 0), 0u) << snapshotName;
    // The file layer keeps the names in lower case on the host.
    std::string snapshot;
    for (const auto& entry : std::filesystem::directory_iterator(base_ / "ram" / "Save"))
        if (entry.path().extension() == ".wymr") snapshot = entry.path().string();
    ASSERT_FALSE(snapshot.empty());
    // Bytes and date are kept now, to compare once the season has been played.
    const std::string saved = FileText(snapshot);
    const int16_t date = ScriptGameDate;
    clan->cows = 1;
    CIniFile::instance().setValueInt(CIniFile::kGameSection, "currentScreen", kScreenClan);

    // The start finds the snapshot and loads it; its menu's continue opens the saved screen.
    root->viewDidLoad();
    EXPECT_EQ(root->menuMode, 2);
    root->showMainScreen(kScreenClan, 0);
    FramesUntilStill();
    auto* shown = dynamic_cast<ClanController*>(root->currentScreen);
    ASSERT_NE(shown, nullptr);
    // Taken again after the load, so that the checks read the clan now in play and not the one
    // from before.
    clan = ThePlayerClan();
    EXPECT_EQ(clan->cows, 777) << "the saved game came back";
    ASSERT_NE(shown->statsLabels[0], nullptr);
    // The leading space is part of the label's text.
    EXPECT_EQ(Caption(shown->statsLabels[0]->valueLabel), " 777");

    shown->seasonWheelElement->EmitSignal("OnButtonClick", shown->seasonWheelElement);
    // Each update is 720 units, or 360 of turn at half rate, so ten updates make exactly the 3600
    // that ends it.
    for (int i = 0; i < 10 && shown->wheelTurning; ++i) shown->OnUpdate(20 * 36);
    EXPECT_FALSE(shown->wheelTurning);
    FramesUntilStill();
    // The season's scenes play out: each ends in the decision's continue step.
    for (int i = 0; i < 50 && root->currentKind == kScreenScene; ++i) {
        game->continueAfterDecision();
        FramesUntilStill();
    }
    EXPECT_EQ(root->currentKind, kScreenClan);
    EXPECT_GT(ScriptGameDate, date) << "the season went on";
    EXPECT_NE(FileText(snapshot), saved) << "and a new snapshot was written";
    // A new clan screen that listens (the old one had let go of its delegates).
    auto* next = dynamic_cast<ClanController*>(root->currentScreen);
    ASSERT_NE(next, nullptr);
    // The old screen's wheel stopped at 3600, so a 0 here marks a fresh controller.
    EXPECT_FLOAT_EQ(next->wheelAngle, 0);
    next->seasonWheelElement->EmitSignal("OnButtonClick", next->seasonWheelElement);
    EXPECT_TRUE(next->wheelTurning);
}

}  // namespace
}  // namespace zu::test
