// The options and lost screens over the sample data: opening the options changes no setting,
// the sound switches act only on the player's tap, both restarts and Cancel; the lost screen's
// Cancel, New Game, hidden mail button, share texts and saga viewer; the won screen.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "game/scene/vars/script_vars.h"
#include "game/screens/lost/lost_controller.h"
#include "game/screens/options/controls_controller.h"
#include "game/screens/options/scene_picker.h"
#include "game/screens/saga/saga_view.h"
#include "game/shell/alert/message_view.h"
#include "game/shell/globals/game_globals.h"
#include "game/shell/notify/notification_center.h"
#include "game/shell/root/root_controller.h"
#include "game/shell/root/screen_table.h"
#include "game/shell/sound/music.h"
#include "game/shell/text/localize.h"
#include "game/shell/widgets/check_box.h"
#include "tests/game/screens/title_screen_fixture.h"

namespace zu::test {
namespace {

namespace fs = std::filesystem;

// One fixture serves the options, lost and won screens. The aliases below give each its own suite
// name while sharing the save file and the helpers.
class AbandonTest : public TitleScreenTest {
protected:
    fs::path SaveFile() const { return base_ / "ram" / "Save" / "WyMR-Snapshot.wymr"; }
    // The temporary stream is closed at the end of the statement, so the file is complete when the
    // call returns. A stream creates no folders, so the Save folder must exist beforehand.
    void WriteSave() { std::ofstream(SaveFile()) << "save"; }
    // Gives null when the opened screen is not a T, which is why the callers assert on the result
    // before using it.
    template <typename T>
    T* OpenAs(int kind, int argument) {
        return dynamic_cast<T*>(Open(kind, argument));
    }
    // Counts direct children only, including those of classes derived from T. Each comparison adds
    // 1 or 0, and deeper descendants are not visited.
    template <typename T>
    static int ChildrenOf(CZuUIElement* parent) {
        int n = 0;
        for (uint32_t i = 0; i < parent->GetNumChildren(); ++i) n += dynamic_cast<T*>(parent->GetChild(i)) != nullptr;
        return n;
    }
};

using OptionsScreen = AbandonTest;
using LostScreen = AbandonTest;
using WonScreen = AbandonTest;

TEST_F(OptionsScreen, OpeningSetsTheBoxesAndChangesNoSetting) {
    CIniFile& s = CIniFile::instance();
    s.setBool("seasonMusic", true);
    s.setBool("adventureMusic", false);
    s.setBool("soundEffects", true);
    // Variable 76 holds the game length and 168 the difficulty. The pair 2 and 2 must come out as
    // "long" and "fairly hard" in the line below.
    ScriptVarSetInt(76, 2);
    ScriptVarSetInt(168, 2);
    auto* c = OpenAs<ControlsController>(kScreenControls, 0);
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(c->seasonMusicBox->GetChecked());
    EXPECT_FALSE(c->adventureMusicBox->GetChecked());
    EXPECT_TRUE(c->soundBox->GetChecked());
    // Setting a box in code can call its toggle handler, so the stored values are compared again
    // once the screen is up.
    EXPECT_TRUE(s.getBool("seasonMusic"));
    EXPECT_FALSE(s.getBool("adventureMusic"));
    EXPECT_TRUE(s.getBool("soundEffects"));
    EXPECT_EQ(Caption(c->gameInfoLabel), "You are currently playing a long game at fairly hard difficulty.");
    EXPECT_EQ(Caption(c->creditsLabel), localizeString("Credits"));
    EXPECT_FALSE(c->debugButton->IsVisible());
    EXPECT_FALSE(dynamic_cast<CUIButton*>(c->debugButton)->IsEnabled());
    ASSERT_TRUE(Fire("ControlsController", "showDebugWindow"));
    EXPECT_EQ(ChildrenOf<ScenePicker>(c), 1);
    deleteScreen(root, c);
}

TEST_F(OptionsScreen, TheGameInfoLineNamesLengthAndDifficulty) {
    struct Case {
        int length, difficulty;
        const char* line;
    } cases[] = {
        {1, 1, "You are currently playing a short game at normal difficulty."},
        {2, 3, "You are currently playing a long game at hard difficulty."},
        {0, 7, "You are currently playing a short game at hard difficulty."},
    };
    // The last case uses values outside the usual ones: length 0 falls back to "short", and
    // difficulty 7 reads "hard" just as 3 does.
    for (const Case& c : cases) {
        ScriptVarSetInt(76, c.length);
        ScriptVarSetInt(168, c.difficulty);
        EXPECT_EQ(gameInfoLine(), c.line);
    }
}

TEST_F(OptionsScreen, SwitchesActOnlyOnThePlayersTap) {
    CIniFile& s = CIniFile::instance();
    s.setBool("seasonMusic", false);
    s.setBool("adventureMusic", true);
    s.setBool("soundEffects", true);
    auto* c = OpenAs<ControlsController>(kScreenControls, 0);
    ASSERT_NE(c, nullptr);
    c->toggleAdventureMusic(c->adventureMusicBox, false);
    EXPECT_TRUE(s.getBool("adventureMusic")) << "a change made in code is ignored";
    // Up to here the boxes count as changed by code, and the first toggle was ignored. From now on
    // the same calls count as taps and must reach the settings.
    for (CCheckBox* b : {c->seasonMusicBox, c->adventureMusicBox, c->soundBox}) b->fromClick = true;
    c->toggleAdventureMusic(c->adventureMusicBox, false);
    c->toggleSoundEffects(c->soundBox, false);
    EXPECT_FALSE(s.getBool("adventureMusic"));
    EXPECT_FALSE(s.getBool("soundEffects"));
    // The date is set before the music is switched on because the season to play is worked out
    // from it.
    ScriptGameDate = 14630;  // unit 0 of the year: the Sea season
    c->toggleBackgroundMusic(c->seasonMusicBox, true);
    EXPECT_TRUE(s.getBool("seasonMusic"));
    EXPECT_EQ(currentSeasonKind(), (14630 % 11) / 2 + 1);
    // Switching off must do two things: store the choice, and stop the music that is already
    // playing, which the kind of -1 shows.
    c->toggleBackgroundMusic(c->seasonMusicBox, false);
    EXPECT_FALSE(s.getBool("seasonMusic"));
    EXPECT_EQ(currentSeasonKind(), -1) << "off stops the season music";
    deleteScreen(root, c);
}

TEST_F(OptionsScreen, BothRestartsDeleteTheSavesAndCancelKeepsThem) {
    struct Case {
        bool tutorial;
        int index;
        bool restarted, tutorialComplete;
    } cases[] = {
        {false, 0, false, false},
        {false, 1, true, true},
        {true, 1, true, false},
    };
    for (const Case& c : cases) {
        WriteSave();
        // Starting from the opposite value makes the final check prove a write. The confirmed new
        // game goes from false to true, and the confirmed tutorial restart from true to false.
        CIniFile::instance().setBool("tutorialComplete", !c.tutorialComplete);
        // The current screen is set by hand in each round, since a confirmed restart in the round
        // before has left it at the menu.
        root->currentKind = kScreenControls;
        auto* s = OpenAs<ControlsController>(kScreenControls, 0);
        ASSERT_NE(s, nullptr);
        if (c.tutorial) s->restartToTutorial(nullptr);
        else s->restartGame(nullptr);
        EXPECT_NE(CMessageView::current(), nullptr);
        EXPECT_EQ(s->pending, c.tutorial ? ControlsController::kTutorial : ControlsController::kNewGame);
        // The answer is delivered directly, without a tap on the message. Whether anything happens
        // depends on the index, and what happens depends on pending.
        s->didDismissWithButtonIndex(nullptr, c.index);
        EXPECT_EQ(fs::exists(SaveFile()), !c.restarted) << c.tutorial << c.index;
        EXPECT_EQ(root->currentKind, c.restarted ? kScreenMenu : kScreenControls);
        EXPECT_EQ(CIniFile::instance().getBool("tutorialComplete"),
                  c.restarted ? c.tutorialComplete : !c.tutorialComplete);
        deleteScreen(root, s);
    }
}

TEST_F(LostScreen, CancelChangesNothingAndNewGameStartsWithoutTheTutorial) {
    // Index 0 is Cancel and 1 is New Game. Each round writes a fresh save and opens a fresh
    // screen, so neither answer sees what the other left behind.
    for (int index : {0, 1}) {
        WriteSave();
        // Starts false so that New Game has to set it to true, which is what skips the tutorial.
        // After Cancel it must still be false.
        CIniFile::instance().setBool("tutorialComplete", false);
        root->currentKind = kScreenLost;
        auto* s = OpenAs<LostController>(kScreenLost, -2);
        ASSERT_NE(s, nullptr);
        EXPECT_FALSE(s->root->FindChild("emailSaga", true)->IsVisible());
        EXPECT_FALSE(s->root->FindChild("emailSagaCaption", true)->IsVisible());
        ASSERT_TRUE(Fire("LostController", "restartGame"));
        EXPECT_NE(CMessageView::current(), nullptr);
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
    // The second request arrives while the viewer is open and must not add another one, so the
    // count below stays at 1.
    ASSERT_TRUE(Fire("LostController", "showSaga"));
    EXPECT_EQ(ChildrenOf<SagaView>(s), 1);
    ASSERT_NE(s->sagaView, nullptr);
    EXPECT_EQ(s->sagaView->GetParent(), s);
    EXPECT_TRUE(dynamic_cast<SagaView*>(s->sagaView)->closeButton->IsVisible());
    // No frames run between the post and the checks, so the viewer must be taken down within the
    // notification itself. Its pointer and observer are both cleared, leaving nothing that refers
    // to the closed view.
    CNotificationCenter::instance().postNotification(notifSagaHide);
    EXPECT_EQ(s->sagaView, nullptr);
    EXPECT_EQ(s->sagaObserver, nullptr);
    EXPECT_EQ(ChildrenOf<SagaView>(s), 0);
    // Opening again shows that closing also cleared whatever made the second request above do
    // nothing.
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
        // The handler only queues the call to the root, so the slide show does not start here. The
        // test reads the kind from the queued arguments, and it must be the one this screen was
        // opened with.
        ASSERT_TRUE(Fire("WonController", "replayVictory"));
        EXPECT_EQ(std::get<0>(QueuedArguments(&RootController::showWinLose)), kind);
        EXPECT_FALSE(Fire("LostController", "restartGame")) << "the screen's handlers are gone";
        // The queued call is thrown away before the next round, which would otherwise find the old
        // kind beside its own, and before the screen that made it is deleted.
        DropQueued();
        deleteScreen(root, w);
    }
}

TEST_F(LostScreen, ShareTextsByOutcome) {
    struct Case {
        int outcome;
        const char* key;
    } cases[] = {{-2, "WyMRLossTweet"}, {-1, "TenYearLossTweet"}, {-3, "TenYearLossTweet"}};
    // Outcome -2 has a text of its own, while -1 and -3 share the one for the ten-year game.
    for (const Case& c : cases) {
        LostController* s;
        {
            // The controller is built on its own, without being opened through the root. The
            // bucket scope covers just the construction and ends before the texts are read.
            CZuUIElementBucketScope bucket;
            s = new LostController(c.outcome);
        }
        std::string share, tweet;
        s->shareText(share);
        s->tweetText(tweet);
        EXPECT_EQ(share, localizeString(c.key));
        std::string expected = share;
        // The tag is six characters long with its trailing space, so "a #WyMR b" becomes "a b"
        // with a single space left. If the text has no tag, the tweet must equal the share text.
        if (const size_t at = expected.find("#WyMR "); at != std::string::npos) expected.erase(at, 6);
        EXPECT_EQ(tweet, expected);
        // This controller was never placed under the root, so it is deleted directly and not
        // through deleteScreen().
        delete s;
    }
    EXPECT_EQ(sagaMailSubject("Elk"), "Wyrrowthane: The Elk Saga");
    // rfind with position 0 can match only at the start, so this checks how the body begins and
    // leaves the rest open. A loss such as -1 gets the losing line, and 9 the plain one.
    EXPECT_EQ(sagaMailBody(-1).rfind("I just lost, but here is my clan saga.\r\r", 0), 0u);
    EXPECT_EQ(sagaMailBody(9).rfind("My saga!", 0), 0u);
}

}  // namespace
}  // namespace zu::test
