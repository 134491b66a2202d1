// The saga screen over the sample templates and a saga written the way the scenes write it:
// the year rows with "Lore", the last year shown first, Restore offered only for earlier
// years, the question, a restore of a year-end save and of an unreadable one, the close that
// the embedding screens hear of, and the share that sends nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ui/widget/ui_button.h"
#include "game/scene/saga/saga_log.h"
#include "game/scene/save/save_file.h"
#include "game/screens/saga/saga_controller.h"
#include "game/screens/saga/saga_view.h"
#include "game/shell/alert/message_view.h"
#include "game/shell/globals/game_globals.h"
#include "game/shell/notify/notification_center.h"
#include "game/shell/text/measure_text.h"
#include "game/shell/root/screen_table.h"
#include "tests/game/screens/screen_fixture.h"

namespace zu::test {
namespace {

// Rows are joined by a carriage return, and a year up to 1328 reads "Lore" without being merged
// with its neighbours: 1320 to 1329 gives nine Lore rows for 1320 to 1328, then 1329. An empty
// saga, 0 to 0, still gives one row.
TEST(SagaRows, YearsFromFirstToLastWithLoreUpTo1328) {
    const struct {
        int first, last;
        const char* rows;
    } cases[] = {
        {1328, 1331, "Lore\r1329\r1330\r1331"},
        {1320, 1329, "Lore\rLore\rLore\rLore\rLore\rLore\rLore\rLore\rLore\r1329"},
        {1330, 1330, "1330"},
        {0, 0, "Lore"},
    };
    for (const auto& c : cases) EXPECT_EQ(sagaYearRows(c.first, c.last), c.rows) << c.first << "-" << c.last;
}

// Three conditions must hold together: restoring is allowed, the year is before the last one, and
// it is later than 1328. With last year 1332, 1330 passes, 1332 fails the second and 1328 the
// third.
TEST(SagaRows, RestoreIsOfferedForAnEarlierYearWhereAllowed) {
    const struct {
        bool allowed;
        int year, last;
        bool offered;
    } cases[] = {
        {true, 1330, 1332, true}, {true, 1332, 1332, false}, {true, 1328, 1332, false},
        {false, 1330, 1332, false}, {true, 0, 0, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sagaRestoreOffered(c.allowed, c.year, c.last), c.offered) << c.allowed << " " << c.year;
}

// Every test starts from a saga of four years, 1328 to 1331, so list rows 0 to 3 stand for those
// years in order. A test that wants another saga has to clear this one before Open, since the rows
// are built from what is there then.
class SagaScreen : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        // A skip or fatal failure in the base SetUp only returns from that function, so it has to
        // be tested here before going on.
        if (IsSkipped() || HasFatalFailure()) return;
        SagaClear();
        SagaAppend(1328, "The clan came to the valley.");
        SagaCloseEntry();
        SagaAppend(1329, "We built a stead.");
        SagaCloseEntry();
        SagaAppend(1330, "The harvest was good.");
        SagaCloseEntry();
        // The entry of 1331 is left open, as the year still being played.
        SagaAppend(1331, "Raiders came.");
    }
    void TearDown() override {
        // Some tests end with a message still up. It is dismissed first, then a few frames let
        // queued work run while the saga and the screen still exist.
        if (CMessageView::current()) CMessageView::dismissByBack();
        Frames(4);
        SagaClear();
        ScreenTest::TearDown();
    }
    SagaController* Open() {
        screen = Show<SagaController>();
        saga = screen->sagaView;
        return screen;
    }
    void Choose(int row) { saga->yearList->selectRow(row); }
    // A layout without the button counts as not showing it.
    bool RestoreShown() const {
        CZuUIElement* b = saga->layoutRoot->FindChild("butRestore", true);
        return b && b->IsVisible();
    }
    // Looks the handler up among the view's delegates as a tap would reach it. False means that no
    // such delegate is registered, which is how the tests tell whether the saga view is still
    // connected.
    bool FireView(const char* handler) {
        auto* d = dynamic_cast<IDelegateN<CZuUIElement*>*>(
            view_->FindDelegate(nullptr, true, ZuStringHash("SagaView"), ZuStringHash(handler)));
        if (!d) return false;
        d->Invoke(nullptr);
        return true;
    }
    // A missing row, label or caption gives an empty string, so a comparison fails instead of the
    // test crashing.
    static std::string RowLabel(PickListItm* row) {
        const char* c = row && row->label() ? row->label()->GetCaption() : nullptr;
        return c ? c : "";
    }

    SagaController* screen = nullptr;
    SagaView* saga = nullptr;
};

TEST_F(SagaScreen, RowsComeFromTheSagaAndTheLastYearIsShownFirst) {
    Open();
    ASSERT_EQ(saga->yearList->rows.size(), 4u);
    EXPECT_EQ(RowLabel(saga->yearList->rows[0]), "Lore");
    EXPECT_EQ(RowLabel(saga->yearList->rows[3]), "1331");
    EXPECT_EQ(saga->selectedRow, 3);
    EXPECT_EQ(saga->shownYear, 1331);
    // The label always gets a line break and a space after the year's text, so every caption
    // comparison here has to add them.
    EXPECT_EQ(Caption(saga->sagaText), SagaLog().YearText(1331) + "\n ");
    EXPECT_NE(Caption(saga->sagaText).find("Raiders came."), std::string::npos);
    EXPECT_EQ(Caption(saga->clanNameLabel), clan->name);
    EXPECT_FALSE(RestoreShown()) << "the current year";
    EXPECT_EQ(screen->screenKind, kScreenSaga);
    EXPECT_TRUE(saga->restoreAllowed);
    EXPECT_FALSE(saga->closeButton->IsVisible());
    EXPECT_FALSE(saga->emailButton->IsVisible());
    EXPECT_FALSE(static_cast<CZuUIButton*>(saga->emailButton)->IsEnabled());
    // Large layouts ring the chosen year.
    EXPECT_EQ(saga->markerRow, saga->yearList->rows[3]);
    EXPECT_EQ(saga->marker->GetParent(), saga->yearList->rows[3]);
}

TEST_F(SagaScreen, RestoreIsOfferedForEarlierYearsButNotForTheLore) {
    Open();
    Choose(1);
    EXPECT_EQ(saga->shownYear, 1329);
    EXPECT_EQ(Caption(saga->sagaText), SagaLog().YearText(1329) + "\n ");
    EXPECT_TRUE(RestoreShown());
    // The marker is a child of the chosen row, so choosing another year has to move it to a new
    // parent.
    EXPECT_EQ(saga->marker->GetParent(), saga->yearList->rows[1]);
    Choose(0);
    EXPECT_EQ(saga->shownYear, 1328);
    EXPECT_FALSE(RestoreShown());
    Choose(3);
    EXPECT_FALSE(RestoreShown());
}

TEST_F(SagaScreen, WithoutRestoreAllowedNoYearOffersIt) {
    Open();
    // Row 1 is 1329, which is offered otherwise, so only the switch can be what hides the button.
    saga->setRestoreAllowed(false);
    Choose(1);
    EXPECT_FALSE(RestoreShown());
}

TEST_F(SagaScreen, AnEmptySagaHasOneLoreRow) {
    SagaClear();
    Open();
    ASSERT_EQ(saga->yearList->rows.size(), 1u);
    EXPECT_EQ(RowLabel(saga->yearList->rows[0]), "Lore");
    EXPECT_EQ(saga->shownYear, 0);
    EXPECT_EQ(Caption(saga->sagaText), "\n ");
    EXPECT_FALSE(RestoreShown());
}

// The text is as high as it measures, with 20 to spare at most, at the label's width.
TEST_F(SagaScreen, TheYearsTextIsSizedToItsMeasure) {
    Open();
    // The width is read before any year is shown, so a showYear that changed it would fail the
    // checks below.
    const int32_t width = saga->sagaText->GetSizeMax().x;
    for (int year : {1329, 1331}) {
        saga->showYear(year);
        // The trailing line break and space are measured too, because they are part of what the
        // label shows.
        const std::string caption = SagaLog().YearText(year) + "\n ";
        const int32_t measured = measureText(caption.c_str(), fontBook24, width, 10000, 0, 0).y;
        EXPECT_EQ(saga->sagaText->GetSizeMin(), (CZuVec2{width, measured})) << year;
        EXPECT_EQ(saga->sagaText->GetSizeMax(), (CZuVec2{width, measured + 20})) << year;
    }
}

TEST_F(SagaScreen, AYearOutsideTheSagaShowsAnEmptyText) {
    Open();
    saga->showYear(1400);
    EXPECT_EQ(Caption(saga->sagaText), "\n ");
}

TEST_F(SagaScreen, CancelLeavesGameAndViewAsTheyWere) {
    Open();
    Choose(2);
    ASSERT_TRUE(FireView("restoreGame"));
    ASSERT_NE(CMessageView::current(), nullptr);
    // Button 0 cancels and button 1 confirms. A confirmed load runs within one frame, so the two
    // frames that follow would bring out a load started by mistake.
    CMessageView::current()->dismiss(0);
    Frames(2);
    // Dates count eleven to a year: 14630 is 1330 * 11 + 0, the start of 1330, and is the date the
    // test began with.
    EXPECT_EQ(ScriptGameDate, 14630);
    EXPECT_EQ(SagaLog().LastYear(), 1331);
    EXPECT_TRUE(FireView("restoreGame")) << "the view's delegates stay";
}

// A year-end save as Sacred Time writes it, then a later state; Restore puts the save's back.
TEST_F(SagaScreen, RestoreLoadsTheYearEndSaveOfTheShownYear) {
    SagaClear();
    SagaAppend(1328, "The clan came to the valley.");
    SagaCloseEntry();
    SagaAppend(1329, "We built a stead.");
    ScriptGameDate = 1329 * 11 + 10;
    clan->food = 777;
    // The save is taken while 1329 is still the saga's last year, at date 14629. The later date
    // 14634, the food of 12 and the entry for 1330 must all be gone after the restore.
    ASSERT_TRUE(Game::saveState(Game::kYearly));
    SagaCloseEntry();
    SagaAppend(1330, "The harvest was good.");
    ScriptGameDate = 1330 * 11 + 4;
    clan->food = 12;
    Open();
    Choose(1);
    ASSERT_EQ(saga->shownYear, 1329);
    ASSERT_TRUE(RestoreShown());
    ASSERT_TRUE(FireView("restoreGame"));
    CMessageView* alert = CMessageView::current();
    ASSERT_NE(alert, nullptr);
    alert->dismiss(1);
    EXPECT_EQ(ScriptGameDate, 1330 * 11 + 4) << "the load waits until the question has gone";
    Frames(1);
    EXPECT_EQ(ScriptGameDate, 1329 * 11 + 10);
    // The player's clan is asked for again instead of using the pointer fetched before the load.
    EXPECT_EQ(ThePlayerClan()->food, 777);
    EXPECT_EQ(SagaLog().LastYear(), 1329);
    EXPECT_EQ(SagaLog().YearText(1330), "");
    EXPECT_FALSE(Game::snapshotPath().empty()) << "the restored state is the running game's snapshot";
}

TEST_F(SagaScreen, AnUnreadableYearEndSaveKeepsEverySaveAndTheRunningGame) {
    const std::string save = Game::saveBase(Game::kSnapshot);
    // Cutting after the last slash leaves the save folder, where the year-end files lie under
    // names that carry their year.
    const std::string folder = save.substr(0, save.rfind('/') + 1);
    ASSERT_TRUE(SaveFileReplace(folder + "WyMR-1329.wymr", "broken"));
    ASSERT_TRUE(SaveFileReplace(folder + "WyMR-1329.txt", "its saga"));
    ASSERT_TRUE(Game::saveState(Game::kSnapshot));
    // Changed after the snapshot was written, so a fallback that reloaded the snapshot would show
    // in the food.
    clan->food = 55;
    Open();
    Choose(1);
    ASSERT_TRUE(FireView("restoreGame"));
    ASSERT_NE(CMessageView::current(), nullptr);
    CMessageView::current()->dismiss(1);
    Frames(2);
    // The question is gone by now, so a current message can only be a new one.
    ASSERT_NE(CMessageView::current(), nullptr) << "the failure is reported";
    std::string bytes;
    EXPECT_TRUE(SaveFileReadAll((folder + "WyMR-1329.wymr").c_str(), bytes));
    EXPECT_EQ(bytes, "broken");
    EXPECT_TRUE(SaveFileReadAll((folder + "WyMR-1329.txt").c_str(), bytes));
    EXPECT_FALSE(Game::snapshotPath().empty());
    EXPECT_EQ(ScriptGameDate, 14630);
    EXPECT_EQ(ThePlayerClan()->food, 55);
    EXPECT_EQ(SagaLog().LastYear(), 1331);
    EXPECT_TRUE(FireView("restoreGame")) << "the view still answers";
}

TEST_F(SagaScreen, CloseLetsGoOfTheViewAndTellsTheEmbeddingScreenAfterTheTap) {
    Open();
    int heard = 0;
    // The observer counts through a pointer to a local variable, so it has to be removed before
    // the test returns, or a later notification would write to a dead variable.
    struct Count : PtrHolder {
        explicit Count(int* n) : n(n) {}
        void call() override { ++*n; }
        int* n;
    };
    auto* observer = new Count(&heard);
    CNotificationCenter::instance().addObserver(notifSagaHide, observer);
    ASSERT_TRUE(FireView("closeSaga"));
    // The notice waits for the next frame, so an embedding screen does not react while the
    // button's handler is still running.
    EXPECT_EQ(heard, 0);
    Frames(1);
    EXPECT_EQ(heard, 1);
    EXPECT_FALSE(FireView("restoreGame"));
    CNotificationCenter::instance().removeObserver(observer);
}

TEST_F(SagaScreen, ShareBuildsTheMailAndSendsNothing) {
    Open();
    const SagaMail mail = sagaMail();
    // The year in the subject matches the game date, 14630 / 11 = 1330, and not the saga's last
    // year, 1331.
    EXPECT_EQ(mail.subject, "WyMR: The " + clan->name + " Saga (1330)");
    EXPECT_EQ(mail.attachment, Game::saveBase(Game::kSnapshot) + ".txt");
    EXPECT_FALSE(mail.body.empty());
    // Sharing is registered by the controller and not by the view, so FireView, which searches
    // under SagaView, would not find it.
    auto* d = dynamic_cast<IDelegateN<CZuUIElement*>*>(
        view_->FindDelegate(nullptr, true, ZuStringHash("SagaController"), ZuStringHash("shareSaga")));
    ASSERT_NE(d, nullptr);
    d->Invoke(nullptr);
    EXPECT_EQ(CMessageView::current(), nullptr) << "nothing claims a mail was sent";
}

TEST_F(SagaScreen, TheMenusSagaKindOpensTheSagaScreen) {
    root->showMainScreen(kScreenSaga, 0);
    Frames(40);
    EXPECT_EQ(root->currentKind, kScreenSaga);
    EXPECT_EQ(root->lastMainKind, kScreenSaga);
    // The change of screens may still be under way after these frames: the incoming screen is
    // taken if there is one, otherwise the current one.
    auto* shown = dynamic_cast<SagaController*>(root->incomingScreen ? root->incomingScreen : root->currentScreen);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->sagaView->shownYear, 1331);
}

}  // namespace
}  // namespace zu::test
