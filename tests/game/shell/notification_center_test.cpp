/*
 * Checks how the notification centre calls, removes and frees its observers, and pins the constant
 * names and tables the game shell shares. Each observer is a probe that writes a mark when called
 * and counts its own destruction, so the tests compare the order of the marks and the number of
 * deaths. The centre owns the holders it is given: removing one also deletes it, at once when
 * nothing is being posted and otherwise when the post ends.
 */
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "game/shell/globals/game_globals.h"
#include "game/shell/notify/notification_center.h"

using namespace wymr;

namespace {

// A holder that runs a step and counts its own destruction.
struct ProbeHolder : PtrHolder {
    ProbeHolder(std::function<void()> step, int& deaths) : step_(std::move(step)), deaths_(deaths) {}
    ~ProbeHolder() override { ++deaths_; }
    void call() override { step_(); }
    std::function<void()> step_;
    int& deaths_;
};

class NotificationCenter : public ::testing::Test {
protected:
    // The mark is recorded before the extra step runs, so marks made by a nested post come after
    // the one that caused it. The holder returned is raw and passes to the centre when it is
    // registered.
    ProbeHolder* Probe(const std::string& mark, std::function<void()> more = {}) {
        return new ProbeHolder(
            [this, mark, more] {
                calls.push_back(mark);
                if (more) more();
            },
            deaths);
    }
    CNotificationCenter centre;
    std::vector<std::string> calls;
    int deaths = 0;
};

TEST_F(NotificationCenter, ObserversRunInRegistrationOrderAndRemovalLeavesTheOthers) {
    ProbeHolder* first = Probe("first");
    centre.addObserver(notifPickListHideDescription, first);
    centre.addObserver(notifPickListHideDescription, Probe("second"));
    centre.addObserver(notifSagaHide, Probe("other name"));
    centre.postNotification(notifPickListHideDescription);
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "second"}));
    centre.removeObserver(first);
    // No post is running, so the removed holder is deleted before removeObserver returns.
    EXPECT_EQ(deaths, 1);
    calls.clear();
    centre.postNotification(notifPickListHideDescription);
    EXPECT_EQ(calls, (std::vector<std::string>{"second"}));
}

TEST_F(NotificationCenter, EmptiedUnknownAndUnregisteredDoNothing) {
    ProbeHolder* only = Probe("only");
    centre.addObserver(notifSagaHide, only);
    centre.removeObserver(only);
    centre.postNotification(notifSagaHide);
    centre.postNotification("Nobody:Listens");
    // Lives on the stack and was never registered. The centre must leave it alone, since deleting
    // it would be an error; the count of 1 below is the death of "only".
    ProbeHolder stranger([] {}, deaths);
    centre.removeObserver(&stranger);
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(deaths, 1);
}

TEST_F(NotificationCenter, AHolderUnderTwoNamesGoesFromBothAndDiesOnce) {
    ProbeHolder* both = Probe("both");
    centre.addObserver(notifSagaHide, both);
    centre.addObserver(notifTutorialNext, both);
    centre.removeObserver(both);
    centre.postNotification(notifSagaHide);
    centre.postNotification(notifTutorialNext);
    EXPECT_TRUE(calls.empty());
    // Two registrations share one object, so it has to be dropped from both names but deleted a
    // single time.
    EXPECT_EQ(deaths, 1);
}

TEST_F(NotificationCenter, DuringAPostARemovedHolderIsSkippedAndAnAddedOneWaits) {
    // Declared ahead of the probes because the step captures them by reference. They are filled in
    // before the post, so the step sees the final pointers when it runs.
    ProbeHolder* second = nullptr;
    ProbeHolder* self = nullptr;
    self = Probe("remover", [&] {
        centre.removeObserver(second);
        centre.addObserver(notifTutorialNext, Probe("late"));
        // The holder removes itself while its own step is running. Deleting it at this point would
        // destroy the function being executed, so the deletion has to wait.
        centre.removeObserver(self);
        EXPECT_EQ(deaths, 0) << "the running holder lives until the post ends";
    });
    second = Probe("second");
    centre.addObserver(notifTutorialNext, self);
    centre.addObserver(notifTutorialNext, second);
    centre.postNotification(notifTutorialNext);
    EXPECT_EQ(calls, (std::vector<std::string>{"remover"}));
    // Both removed holders are freed once the post is over. The late one is alive and gets its
    // first call from the next post.
    EXPECT_EQ(deaths, 2);
    calls.clear();
    centre.postNotification(notifTutorialNext);
    EXPECT_EQ(calls, (std::vector<std::string>{"late"}));
}

TEST_F(NotificationCenter, APostInsideAPostRunsAtOnce) {
    centre.addObserver(notifSagaHide, Probe("outer", [&] { centre.postNotification(notifTutorialNext); }));
    centre.addObserver(notifTutorialNext, Probe("inner"));
    centre.addObserver(notifSagaHide, Probe("after"));
    centre.postNotification(notifSagaHide);
    // The inner post runs to its end before the outer one goes on to "after"; a queued post would
    // have put "inner" last.
    EXPECT_EQ(calls, (std::vector<std::string>{"outer", "inner", "after"}));
}

TEST_F(NotificationCenter, HidingDescriptionsTellsListsBeforeTheAdvisorPanel) {
    CNotificationCenter& shared = CNotificationCenter::instance();
    ProbeHolder* panel = Probe("advisor panel");
    ProbeHolder* list = Probe("list");
    // The panel is registered first on purpose: the list still has to come first, so the order
    // comes from postHideDescriptions and not from registration.
    shared.addObserver(notifAdviceHideDescription, panel);
    shared.addObserver(notifPickListHideDescription, list);
    postHideDescriptions();
    EXPECT_EQ(calls, (std::vector<std::string>{"list", "advisor panel"}));
    // The shared centre outlives this test, while the probes write into the fixture, so they must
    // be taken out before the fixture goes.
    shared.removeObserver(panel);
    shared.removeObserver(list);
}

TEST(GameGlobals, NotificationNames) {
    EXPECT_EQ(notifAdviceHideDescription, "AdviceView:HideDescription");
    EXPECT_EQ(notifAdviceShow, "AdviceView:Show");
    EXPECT_EQ(notifPickListHideDescription, "PickList:HideDescription");
    EXPECT_EQ(notifSagaHide, "Saga:Hide");
    EXPECT_EQ(notifTutorialNext, "Tutorial:Next");
}

TEST(GameGlobals, SeasonTracksPlaySeaSeasonForSacredTime) {
    // The entry for a season kind is at kind - 1, so kinds 1 and 6 both find "SeaSeason".
    EXPECT_EQ(seasonTrackNames, (std::vector<std::string>{"SeaSeason", "FireSeason", "EarthSeason", "DarkSeason",
                                                          "StormSeason", "SeaSeason", "MythMusic"}));
    EXPECT_EQ(readerDetailSuffixes, (std::vector<std::string>{"_mini", "_full", "_secret"}));
}

TEST(GameGlobals, ReaderPagesAreDistinctWithTheNamedChaptersInPlace) {
    ASSERT_EQ(readerPageNames.size(), size_t(kReaderChapterCount));
    // A set drops duplicates, so equal sizes mean that no page name occurs twice.
    EXPECT_EQ(std::set<std::string>(readerPageNames.begin(), readerPageNames.end()).size(), readerPageNames.size());
    const struct {
        int chapter;
        const char* page;
    } named[] = {
        {1, "Beginning"}, {2, "SwordStory"}, {3, "Contests"},  {4, "StormAge"},     {5, "StormTribe"},
        {12, "GreatDarkness"}, {24, "History"}, {27, "EarlySettlements"}, {29, "Calendar"}, {30, "Chaos"},
        {31, "Deities"}, {32, "Foreigners"}, {33, "Glossary"}, {35, "Law"}, {36, "Map"}, {37, "Runes"},
        {38, "toc"}, {39, "Intro"}, {42, "SacredTime"}, {50, "ExplorationMap"}, {57, "Winning"},
        {58, "Eldmarra"}, {59, "Credits"}, {60, "Info"},
    };
    // Chapters count from 1 and the table from 0, so chapter 12 is entry 11.
    for (const auto& n : named) EXPECT_EQ(readerPageNames[size_t(n.chapter - 1)], n.page) << n.chapter;
    // One myth in eight pages: a stem, then the stem with 1 to 7.
    const std::string& stem = readerPageNames[15];
    // The stem is entry 15, chapter 16. Chapter 17 then ends in 17 - 16 = 1 and chapter 23 in 7.
    for (int c = 17; c <= 23; ++c) EXPECT_EQ(readerPageNames[size_t(c - 1)], stem + std::to_string(c - 16));
}

}  // namespace
