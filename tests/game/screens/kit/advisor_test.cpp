// Who speaks first when a management screen appears: the screen's ring member, the second
// seat when that one is empty, nobody who is not at home; the shared panel staying alive
// when the screen goes; and the tutorial's step queued after the screen shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game/screens/clan/clan_controller.h"
#include "tests/game/screens/screen_fixture.h"

namespace zu::test {
namespace {

// Shows management screens over a clan whose ring is full and checks which advisor speaks when a
// screen first appears. The fixture seats people who are at home, and Appear() clears the panel's
// advisor before calling viewDidAppear, so a number read afterwards comes from that call. The
// tests change a seat, a sickness or the screen type around that step. The advice panel is a
// global that successive screens share, so its parent and owner are followed as screens come and
// go.
class SeventhSpeaks : public ClanController {
public:
    int advisorIndex() override { return 7; }
};

class FirstSpeaker : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        clan->CreateStartingPersons(0);
        int seat = 0;
        // Ids start at 1, and the first people found at home take the seats in order. Without a
        // full ring the tests on single seats would prove nothing, hence the assert below.
        for (int id = 1; id <= clan->PersonCount() && seat < kRingSeats; ++id) {
            CPerson* p = clan->Person(id);
            if (!p || !p->IsAvailableAtHome()) continue;
            clan->ring[seat++] = int16_t(id);
        }
        ASSERT_EQ(seat, kRingSeats) << "a full ring of people at home";
    }
    template <typename T = ClanController>
    void Appear() {
        screen = Show<T>();
        ASSERT_NE(theAdviceView, nullptr);
        theAdviceView->shownAdvisor = 0;
        screen->viewDidAppear(false);
    }
    ManagementController* screen = nullptr;
};

TEST_F(FirstSpeaker, TheScreensRingMemberSpeaksFirst) {
    Appear();
    EXPECT_EQ(theAdviceView->shownAdvisor, 1);
    EXPECT_EQ(theAdviceView->adviceText, clan->AdviceText(1));
}

TEST_F(FirstSpeaker, AnEmptyFirstSeatHandsTheWordToTheSecond) {
    // Both 0 and -1 mean an empty seat. Advisors count from 1, so ring[1] answers as advisor 2.
    for (int16_t empty : {0, -1}) {
        clan->ring[0] = empty;
        Appear();
        EXPECT_EQ(theAdviceView->shownAdvisor, 2) << empty;
    }
}

TEST_F(FirstSpeaker, AScreenMayNameTheSeventh) {
    Appear<SeventhSpeaks>();
    EXPECT_EQ(theAdviceView->shownAdvisor, 7);
}

TEST_F(FirstSpeaker, NobodySpeaksWhenTheMemberIsAway) {
    // The seat stays filled and its person is merely away, so the word does not pass to the second
    // seat and the cleared 0 remains.
    clan->Person(clan->ring[0])->sickSeasons = 2;
    Appear();
    EXPECT_EQ(theAdviceView->shownAdvisor, 0);
}

TEST_F(FirstSpeaker, OnlyTheFirstAppearanceCountsAndQueuesTheTutorialStep) {
    const size_t queued = CDeferredCalls::instance().size();
    Appear();
    EXPECT_EQ(CDeferredCalls::instance().size(), queued + 1);
    // A second speech would overwrite this 5 with 1, the first seat's number.
    theAdviceView->shownAdvisor = 5;
    screen->viewDidAppear(false);
    EXPECT_EQ(theAdviceView->shownAdvisor, 5);
    EXPECT_EQ(CDeferredCalls::instance().size(), queued + 1);
}

TEST_F(FirstSpeaker, LeaderCandidatesAreThePersonsAtHome) {
    Appear();
    clan->Person(clan->ring[2])->sickSeasons = 1;
    CScriptValue set;
    screen->leaderCandidates(set);
    const std::vector<int16_t> ids = set.PersonIdsByName();
    int atHome = 0;
    for (int id = 1; id <= clan->PersonCount(); ++id) atHome += clan->Person(id)->IsAvailableAtHome();
    EXPECT_EQ(int(ids.size()), atHome);
    EXPECT_EQ(std::count(ids.begin(), ids.end(), clan->ring[2]), 0);
    // Exactly 1 also shows that nobody is listed twice.
    EXPECT_EQ(std::count(ids.begin(), ids.end(), clan->ring[0]), 1);
}

TEST_F(FirstSpeaker, ThePanelOutlivesTheScreensThatHoldIt) {
    Appear();
    AdviceView* panel = theAdviceView;
    EXPECT_TRUE(panel->IsDescendantOf(screen));
    EXPECT_EQ(panel->owner, static_cast<Advisable*>(screen));
    screen->viewWillDisappear(false);
    EXPECT_FALSE(panel->IsDescendantOf(screen));
    EXPECT_EQ(panel->owner, nullptr);
    DropShown();
    // The next screen takes the same panel; deleting it without leaving keeps the panel too.
    Appear();
    EXPECT_EQ(theAdviceView, panel);
    EXPECT_TRUE(panel->IsDescendantOf(screen));
    // No viewWillDisappear comes first this time, so the panel must be detached as the screen
    // goes.
    DropShown();
    EXPECT_EQ(theAdviceView, panel);
    EXPECT_EQ(panel->GetParent(), nullptr);
}

}  // namespace
}  // namespace zu::test
