// The lost and won screens over the sample data: the lost screen's Cancel, New Game, saga viewer
// and share texts by outcome; the won screen's replay.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "game/scene/vars/script_vars.h"
#include "game/screens/lost/lost_controller.h"
#include "game/screens/saga/saga_view.h"
#include "game/shell/alert/message_view.h"
#include "game/shell/globals/game_globals.h"
#include "game/shell/notify/notification_center.h"
#include "game/shell/root/root_controller.h"
#include "game/shell/root/screen_table.h"
#include "game/shell/sound/music.h"
#include "game/shell/text/localize.h"
#include "game/shell/widgets/check_box.h"
#include "tests/game/screens/abandon_fixture.h"
#include "tests/game/screens/title_screen_fixture.h"

namespace zu::test {
namespace {

namespace fs = std::filesystem;

using LostScreen = AbandonTest;

using WonScreen = AbandonTest;

// Opens the lost and won screens through the root controller, fires their named handlers and
// checks what changes in the save, the settings, the child views and the queued calls. Both suites
// share one fixture, and a screen is deleted before the next one opens so that its handlers go
// with it. The share texts need no root, so there the controller is made and deleted directly.
TEST_F(LostScreen, CancelChangesNothingAndNewGameStartsWithoutTheTutorial) {
    for (int index : {0, 1}) {
        // Written anew on each pass, so that the Cancel pass has a save to keep and the New Game
        // pass has one to remove.
        WriteSave();
        CIniFile::instance().setBool("tutorialComplete", false);
        root->currentKind = kScreenLost;
        auto* s = OpenAs<LostController>(kScreenLost, -2);
        ASSERT_NE(s, nullptr);
        EXPECT_FALSE(s->root->FindChild("emailSaga", true)->IsVisible());
        EXPECT_FALSE(s->root->FindChild("emailSagaCaption", true)->IsVisible());
        ASSERT_TRUE(Fire("LostController", "restartGame"));
        EXPECT_NE(CMessageView::current(), nullptr);
        // restartGame only raises the question; the answer decides. It is given here directly: 0
        // keeps the save, the setting and the screen, and 1 removes the save, marks the tutorial
        // complete and goes to the menu.
        s->didDismissWithButtonIndex(nullptr, index);
        EXPECT_EQ(fs::exists(SaveFile()), index == 0);
        EXPECT_EQ(CIniFile::instance().getBool("tutorialComplete"), index == 1);
        EXPECT_EQ(root->currentKind, index == 1 ? kScreenMenu : kScreenLost);
        deleteScreen(root, s);
    }
}

TEST_F(LostScreen, TheSagaOpensOnceAndClosesOnSagaHide) {
    auto* s = OpenAs<LostController>(kScreenLost, -1);
    ASSERT_NE(s, nullptr);
    ASSERT_TRUE(Fire("LostController", "showSaga"));
    ASSERT_TRUE(Fire("LostController", "showSaga"));
    // The second showSaga must find the view already open and add no other.
    EXPECT_EQ(ChildrenOf<SagaView>(s), 1);
    ASSERT_NE(s->sagaView, nullptr);
    EXPECT_EQ(s->sagaView->GetParent(), s);
    EXPECT_TRUE(dynamic_cast<SagaView*>(s->sagaView)->closeButton->IsVisible());
    CNotificationCenter::instance().postNotification(notifSagaHide);
    // Hiding has to clear the view and its observer as well as remove the child, because the next
    // showSaga must be able to open a new view.
    EXPECT_EQ(s->sagaView, nullptr);
    EXPECT_EQ(s->sagaObserver, nullptr);
    EXPECT_EQ(ChildrenOf<SagaView>(s), 0);
    ASSERT_TRUE(Fire("LostController", "showSaga"));
    EXPECT_EQ(ChildrenOf<SagaView>(s), 1);
    deleteScreen(root, s);
}

// Kind 1 has no slide show to replay; the others play it again from the won screen.
TEST_F(WonScreen, TenYearsHasNoReplayAndTheOthersReplayTheSlideShow) {
    for (int kind : {1, 2, 3}) {
        root->currentKind = kScreenWon;
        auto* w = OpenAs<WonController>(kScreenWon, kind);
        ASSERT_NE(w, nullptr);
        const bool tenYears = kind == 1;
        EXPECT_EQ(w->shortHead->IsVisible(), tenYears) << kind;
        EXPECT_EQ(w->replayButton->IsVisible(), !tenYears) << kind;
        EXPECT_EQ(w->replayCaption->IsVisible(), !tenYears) << kind;
        if (tenYears) {
            EXPECT_EQ(Caption(w->restartCaption), localizeString("RestartAfterShort"));
        }
        // Fired for kind 1 too: its button is hidden, yet the handler still queues the call with
        // that kind.
        ASSERT_TRUE(Fire("WonController", "replayVictory"));
        EXPECT_EQ(std::get<0>(QueuedArguments(&RootController::showWinLose)), kind);
        EXPECT_FALSE(Fire("LostController", "restartGame")) << "the screen's handlers are gone";
        // Drops the queued showWinLose before it can run, and leaves the queue empty for the next
        // kind's check.
        DropQueued();
        deleteScreen(root, w);
    }
}

TEST_F(LostScreen, ShareTextsByOutcome) {
    struct Case {
        int outcome;
        const char* key;
    } cases[] = {{-2, "WyMRLossTweet"}, {-1, "TenYearLossTweet"}, {-3, "TenYearLossTweet"}};
    // Outcomes -1 and -3 share one text, while -2 has its own.
    for (const Case& c : cases) {
        LostController* s;
        {
            CZuUIElementBucketScope bucket;
            s = new LostController(c.outcome);
        }
        std::string share, tweet;
        s->shareText(share);
        s->tweetText(tweet);
        EXPECT_EQ(share, localizeString(c.key));
        std::string expected = share;
        // The tweet is the share text without its first "#WyMR ", six characters with the space:
        // "Play #WyMR now" becomes "Play now". A text without the tag stays as it is.
        if (const size_t at = expected.find("#WyMR "); at != std::string::npos) expected.erase(at, 6);
        EXPECT_EQ(tweet, expected);
        // Made with new and never handed to the root, so the test has to delete it.
        delete s;
    }
    EXPECT_EQ(sagaMailSubject("Elk"), "Wyrrowthane: The Elk Saga");
    // The mail's opening depends on the outcome: -1 speaks of a loss and 9 simply presents the
    // saga.
    EXPECT_EQ(sagaMailBody(-1).rfind("I just lost, but here is my clan saga.\r\r", 0), 0u);
    EXPECT_EQ(sagaMailBody(9).rfind("My saga!", 0), 0u);
}

}  // namespace
}  // namespace zu::test
