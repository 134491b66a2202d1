// What the clan rules hand to the installed achievement reporter: every report unchanged
// (also one below the progress reached), the treasure collector's share, the fortification
// builder's share and no holy-place share without a counted deity.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "game/clan/magic/achievement_progress.h"
#include "game/scene/pending/pending_queue.h"
#include "tests/game/clan/clan_fixture.h"

using namespace wymr;

namespace clan_test {
namespace {

// A plain function pointer carries no state of its own, so Record and the tests share this list.
std::vector<std::pair<int, int>> heard;

void Record(int index, int percent) { heard.emplace_back(index, percent); }

class AchievementReports : public ClanTest {
protected:
    // The reporter goes in last, after the world is built and the list emptied, so heard holds
    // what the test itself causes.
    void SetUp() override {
        ClanTest::SetUp();
        MakeWorld(4);
        ClearPendingQueue();
        ClearAchievementProgress();
        heard.clear();
        SetAchievementReporter(&Record);
    }
    // The reporter is held outside the fixture; left in place, it would go on filling heard during
    // later tests.
    void TearDown() override {
        SetAchievementReporter(nullptr);
        ClearPendingQueue();
        ClanTest::TearDown();
    }
    // Keeps the order of arrival and drops other indexes, so an unrelated report raised by the
    // same action does not fail a comparison.
    static std::vector<std::pair<int, int>> of(int index) {
        std::vector<std::pair<int, int>> out;
        for (const auto& h : heard)
            if (h.first == index) out.push_back(h);
        return out;
    }
};

// The 20 after the 60 is passed on and returned as it is, while the stored progress stays at 60:
// reporting and keeping are separate.
TEST_F(AchievementReports, EveryReportReachesTheReporterUnchanged) {
    EXPECT_EQ(ReportAchievement(5, 60), 60);
    EXPECT_EQ(ReportAchievement(5, 20), 20);
    EXPECT_EQ(ReportAchievement(47, 100), 100);
    EXPECT_EQ(heard, (std::vector<std::pair<int, int>>{{5, 60}, {5, 20}, {47, 100}}));
    EXPECT_EQ(AchievementProgress(5), 60) << "the progress kept never drops";
}

// The share is 4 percent for each treasure held, capped at 100: 2 give 8, 24 give 96, 25 and 40
// give 100. A single treasure sends no report.
TEST_F(AchievementReports, TheCollectorCountsThePlayersTreasures) {
    CClan* player = PlayerClan();
    player->treasures = TreasureSet();
    // (treasures held after the gain) -> report, -1 none.
    const struct {
        int16_t kind;
        int total;
        int percent;
    } gains[] = {{40, 1, -1}, {41, 2, 8}, {41, 3, 12}, {42, 24, 96}, {43, 25, 100}, {44, 40, 100}};
    // AddTreasure fills the set to one short of the wanted total and the list is emptied
    // afterwards, so what is heard comes from the one GainTreasure. The set carries over between
    // rows, so totals must rise down the table.
    for (const auto& g : gains) {
        while (player->treasures.TreasureTotal() < g.total - 1) player->treasures.AddTreasure(g.kind);
        heard.clear();
        player->GainTreasure(g.kind);
        ASSERT_EQ(player->treasures.TreasureTotal(), g.total);
        const auto expected = g.percent < 0 ? std::vector<std::pair<int, int>>{}
                                            : std::vector<std::pair<int, int>>{{32, g.percent}};
        EXPECT_EQ(of(32), expected) << g.total;
    }
    heard.clear();
    ClanByIndex(2)->GainTreasure(41);
    EXPECT_TRUE(of(32).empty()) << "only the player's clan collects";
}

// With six counted bits the share is built * 100 / 6, cut to a whole number: four give 66. The
// seventh build is the uncounted bit 7 and reports 100 again.
TEST_F(AchievementReports, TheBuilderReportsTheCountedShare) {
    CClan& c = *PlayerClan();
    c.fortifications = 0;
    c.goods = 1000;
    // Bits 0, 2, 3, 4, 5, 6 count; bit 7 does not; the first buildable is always the lowest left.
    const int expected[] = {16, 33, 50, 66, 83, 100, 100};
    for (int percent : expected) {
        heard.clear();
        EXPECT_EQ(c.BuildNthFortification(1), percent);
        EXPECT_EQ(of(35), (std::vector<std::pair<int, int>>{{35, percent}}));
    }
    heard.clear();
    EXPECT_EQ(c.BuildNthFortification(1), 0) << "nothing left to build";
    EXPECT_TRUE(heard.empty());
}

TEST_F(AchievementReports, HolyPlacesWithoutACountedDeityReportZero) {
    CPlayerClan* player = ThePlayerClan();
    // A report of 0 is still sent here, rather than none.
    player->deityList = DeityBit(2) | DeityBit(kDeityTrickster) | DeityBit(kDeityChaos);
    player->ReportHolyPlaceProgress();
    EXPECT_EQ(of(33), (std::vector<std::pair<int, int>>{{33, 0}}));
    heard.clear();
    player->deityList = DeityBit(3);
    player->ReportHolyPlaceProgress();
    EXPECT_EQ(of(33), (std::vector<std::pair<int, int>>{{33, 0}}));
}

}  // namespace
}  // namespace clan_test
