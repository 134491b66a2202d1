// The Mythwalk sending dialog over the sample templates and a new game's clan: the nine titles
// with their marks, Mythwalk 7 at opening, the help of the tribe or of a clan by the two tabs,
// the tribe box moving the help tabs and the clan list down, the rule that says whether a Mythwalk
// can be undertaken, the picker's caption, and what the go button writes before it opens the
// Mythwalk.
#include <gtest/gtest.h>

#include <functional>

#include "game/clan/flow/scene_flow_link.h"
#include "game/clan/world/world_content.h"
#include "game/scene/pending/pending_queue.h"
#include "game/scene/value/clan_link.h"
#include "game/screens/magic/send_mythwalk_controller.h"
#include "game/shell/frame/screen_metrics.h"
#include "game/shell/root/screen_table.h"
#include "game/shell/widgets/check_box.h"
#include "tests/game/screens/screen_fixture.h"
#include "tests/support/screen_kit.h"

namespace zu::test {
namespace {

TEST(MythwalkPairs, TwoOnlyForTheThreePairs) {
    for (int16_t deity = 0; deity <= 20; ++deity)
        for (int q = 1; q <= 9; ++q) {
            const bool pair = (deity == 6 && q == 3) || (deity == 5 && q == 2) || (deity == 15 && q == 8);
            EXPECT_EQ(mythwalkPairValue(deity, q), pair ? 2 : 1) << deity << " " << q;
        }
}

class SendMythwalk : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        while (clan->PersonCount() < 4) clan->AddRandomPerson();
        // Random people may all be of one sex, and some roles take only men or only women.
        clan->Person(1)->sex = 1;
        clan->Person(2)->sex = 2;
        for (int c = 2; c <= 4; ++c) new CClan(true);
        // The scene engine asks the clan model for the deities' levels.
        InstallSceneFlow();
    }
    void TearDown() override {
        SetClanLink(nullptr);
        ScreenTest::TearDown();
    }
    SendMythwalkController* Open() {
        screen = Show<SendMythwalkController>();
        screen->viewDidLoad();
        screen->viewLoaded = true;
        return screen;
    }
    // Mythwalk q's deity at level 2: its scene can be played.
    void Allow(int q) { clan->mysteryLevel[WorldMythwalkDeity(q)] = 2; }
    static bool Fire(const char* owner, const char* handler) {
        return ScreenReadBack::FireOn(CZuUIView::Get(), owner, handler);
    }
    bool GoEnabled() { return static_cast<CZuUIButton*>(screen->actionButton)->IsEnabled(); }
    SendMythwalkController* screen = nullptr;
};

TEST_F(SendMythwalk, NineTitlesMarkedWhenDoneAndMythwalkSevenChosen) {
    clan->mythwalkDone[2] = true;
    Open();
    ASSERT_EQ(screen->mythwalks->rows.size(), 9u);
    EXPECT_EQ(screen->chosenMythwalk, 7);
    EXPECT_EQ(screen->mythwalks->selectedRow, 6);
    EXPECT_EQ(Caption(screen->mythwalkText), WorldMythwalkDescription(7));
    const std::string lines = clan->GroupBlessingList(6, 1);
    EXPECT_NE(lines.find(std::string(WorldMythwalkName(3)) + " \xE2\x98\x85"), std::string::npos);
    EXPECT_EQ(lines.find(std::string(WorldMythwalkName(4)) + " \xE2\x98\x85"), std::string::npos);
}

TEST_F(SendMythwalk, OpeningHidesTheNoteEvenWhenSevenCannotBeUndertaken) {
    ASSERT_EQ(MythwalkSceneIfAvailable(7), 0);
    Open();
    EXPECT_FALSE(screen->canUndertake());
    EXPECT_FALSE(screen->unavailableNote->IsVisible());
    EXPECT_FALSE(GoEnabled());
    // Choosing it again shows the note.
    screen->descriptionShown(screen->mythwalks.get(), 6);
    EXPECT_TRUE(screen->unavailableNote->IsVisible());
}

TEST_F(SendMythwalk, AMythwalkWithItsDeityAtTwoCanBeUndertaken) {
    Allow(2);
    Open();
    ASSERT_NE(MythwalkSceneIfAvailable(2), 0);
    clan->ChooseLeaderFor(2);
    ASSERT_GT(CandidateSet().CountMembers(), 0);
    screen->descriptionShown(screen->mythwalks.get(), 1);
    EXPECT_EQ(screen->chosenMythwalk, 2);
    EXPECT_TRUE(screen->canUndertake());
    EXPECT_FALSE(screen->unavailableNote->IsVisible());
    EXPECT_TRUE(GoEnabled());
    EXPECT_EQ(Caption(screen->leaderName), clan->Person(screen->chosenLeader)->name);
}

TEST_F(SendMythwalk, ThePickersCaptionIsItsOwnText) {
    Open();
    screen->chosenMythwalk = 1;
    const std::string first = screen->leaderPickerCaption();
    screen->chosenMythwalk = 9;
    const std::string second = screen->leaderPickerCaption();
    EXPECT_EQ(first, std::string("Who takes the role of ") + WorldDeityName(WorldMythwalkDeity(1)) + " in the mythwalk?");
    EXPECT_EQ(second, std::string("Who takes the role of ") + WorldDeityName(WorldMythwalkDeity(9)) + " in the mythwalk?");
}

TEST_F(SendMythwalk, WithoutATribeAClanIsCalledOn) {
    ASSERT_EQ(clan->tribe, 0);
    clan->Relation(2).alliance = 1;
    clan->SetContact(2, 1);
    ScriptVarSetInt(wymr::kVarOpponent, 0x7FF30000 | 3);
    Open();
    EXPECT_EQ(Caption(screen->helperCaption), "Call On");
    EXPECT_FALSE(screen->tribeHelpBox->IsVisible());
    EXPECT_TRUE(screen->clansView->IsVisible());
    EXPECT_EQ(ScriptVars[wymr::kVarOpponent].ToInt(), 0);
    ASSERT_EQ(screen->rowCount(), 1);
    screen->descriptionShown(screen->helpers.get(), 0);
    EXPECT_EQ(ScriptVars[wymr::kVarOpponent].ToInt() & 0xFFFF, 2);
    screen->descriptionShown(screen->helpers.get(), -1);
    EXPECT_EQ(ScriptVars[wymr::kVarOpponent].ToInt(), 0) << "deselected";
}

TEST_F(SendMythwalk, InATribeTheTribeHelps) {
    clan->tribe = 1;
    Allow(2);
    Open();
    EXPECT_EQ(Caption(screen->helperCaption), "Tribe");
    EXPECT_TRUE(screen->tribeHelpBox->IsVisible());
    EXPECT_FALSE(screen->clansView->IsVisible());
    static_cast<CCheckBox*>(screen->tribeHelpBox)->SetChecked(true);
    ScriptVarSetInt(wymr::kVarOpponent, 0x7FF30000 | 2);
    screen->descriptionShown(screen->mythwalks.get(), 1);
    ASSERT_TRUE(Fire("SendMythwalkController", "performQuest"));
    EXPECT_EQ(ScriptVars[wymr::kVarTribeHelpsMythwalk].ToInt(), 1);
    EXPECT_EQ(ScriptVars[wymr::kVarOpponent].ToInt(), 0);
    ScreenReadBack::DropQueuedCalls();
}

// With the tribe box shown, the helper tabs and the clan list move down by 35 on large
// layouts, 25 on small ones (the small layout's process runs the SmallLayout case), and the
// tabs' segment bar, a child of the filter, follows.
void ExpectTheTribeBoxShiftsTheHelpers(CPlayerClan* clan, const std::function<SendMythwalkController*()>& open) {
    clan->tribe = 0;
    SendMythwalkController* screen = open();
    ASSERT_FALSE(screen->tribeHelpBox->IsVisible());
    ASSERT_NE(screen->helperFilter, nullptr);
    const CZuVec2 filterAt = screen->helperFilter->GetPos(), clansAt = screen->clansView->GetPos();
    clan->tribe = 1;
    screen = open();
    ASSERT_TRUE(screen->tribeHelpBox->IsVisible());
    const int32_t shift = screen->large ? 35 : 25;
    EXPECT_EQ(screen->helperFilter->GetPos(), (CZuVec2{filterAt.x, filterAt.y + shift}));
    EXPECT_EQ(screen->clansView->GetPos(), (CZuVec2{clansAt.x, clansAt.y + shift}));
    ASSERT_NE(screen->helperFilter->segments, nullptr);
    EXPECT_EQ(screen->helperFilter->segments->GetParent(), screen->helperFilter);
}

TEST_F(SendMythwalk, TheTribeBoxMovesTheHelpTabsAndTheClanListDown) {
    ExpectTheTribeBoxShiftsTheHelpers(clan, [this] { return Open(); });
}

class SmallLayoutSendMythwalk : public SendMythwalk {
protected:
    void SetUp() override {
        SendMythwalk::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        if (isLargeLayout()) GTEST_SKIP() << "this process's screen is large";
    }
};

TEST_F(SmallLayoutSendMythwalk, TheTribeBoxMovesTheHelpTabsAndTheClanListDown) {
    ExpectTheTribeBoxShiftsTheHelpers(clan, [this] { return Open(); });
}

TEST_F(SendMythwalk, GoWritesTheChoicesAndOpensTheMythwalk) {
    clan->mainDeity = 5;
    Allow(2);
    Open();
    screen->descriptionShown(screen->mythwalks.get(), 1);
    const int16_t person = int16_t(screen->chosenLeader);
    ASSERT_TRUE(Fire("SendMythwalkController", "performQuest"));
    EXPECT_EQ(ScriptVars[75].PersonIndex(), person);
    EXPECT_EQ(ScriptVars[wymr::kVarTribeHelpsMythwalk].ToInt(), 0);
    EXPECT_EQ(ScriptVars[wymr::kVarMythwalkBonusKind].ToInt(), 2);
    EXPECT_EQ(ScreenReadBack::Queued(&RootController::showMythwalk), 1);
    EXPECT_EQ(std::get<0>(ScreenReadBack::QueuedArguments(&RootController::showMythwalk)), MythwalkSceneIfAvailable(2));
    EXPECT_FALSE(Fire("SendMythwalkController", "performQuest")) << "its delegates are gone";
    Frames(1);
    EXPECT_EQ(root->currentKind, kScreenMythwalk);
    ScreenReadBack::DropQueuedCalls();
}

// The leader face's description goes into the dialog's content, its point right of the face
// and below its middle: (90, 20) on large layouts, (50, 45) on small ones; a second tap closes it.
void TapTheLeaderFaceTwice(SendMythwalkController* screen, zu::CZuVec2 shift) {
    ASSERT_NE(screen->leaderImage, nullptr);
    ASSERT_NE(screen->chosenLeader, 0);
    // Where a box of any size stays inside the screen, so that only its place shows.
    screen->leaderImage->SetPos({100, 60}, true);
    ASSERT_TRUE(ScreenReadBack::FireOn(CZuUIView::Get(), "SendMythwalkController", "handleLeaderTap"));
    DescriptionBox* box = screen->leaderDescription;
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->GetParent(), screen->contentElement);
    const CZuVec2 face = screen->leaderImage->GetPos(), size = screen->leaderImage->GetSize();
    EXPECT_EQ(box->GetPos().x, face.x + shift.x);
    EXPECT_NEAR(box->GetPos().y + box->GetSize().y / 2, face.y + size.y / 2 + shift.y, 1) << "centred on its point";
    ASSERT_TRUE(ScreenReadBack::FireOn(CZuUIView::Get(), "SendMythwalkController", "handleLeaderTap"));
    EXPECT_EQ(screen->leaderDescription, nullptr);
}

TEST_F(SendMythwalk, TheLeadersDescriptionStandsBesideTheFace) {
    if (!isLargeLayout()) GTEST_SKIP() << "the small layout's case is SmallLayoutSendMythwalk's";
    Allow(7);
    Open();
    TapTheLeaderFaceTwice(screen, {90, 20});
}

TEST_F(SmallLayoutSendMythwalk, TheLeadersDescriptionStandsBesideTheFace) {
    Allow(7);
    Open();
    TapTheLeaderFaceTwice(screen, {50, 45});
}

}  // namespace
}  // namespace zu::test
