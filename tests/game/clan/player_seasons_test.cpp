#include <gtest/gtest.h>

#include "game/scene/calendar/game_calendar.h"
#include "game/scene/omen/year_omen.h"
#include "game/scene/pending/pending_queue.h"
#include "tests/game/clan/clan_fixture.h"

using namespace wymr;

namespace clan_test {
namespace {

class PlayerSeasonTest : public ClanTest {
protected:
    void SetUp() override {
        ClanTest::SetUp();
        ClearPendingQueue();
        YearOmen = -1;
        MakeWorld(4);
        player = ThePlayerClan();
        player->food = 5000;
        for (int s = 0; s < kRingSeats; ++s) {
            player->persons.push_back(MakePerson(1, s % 2 ? "Asa" : "Bera", s % 2 ? 'm' : 'f', DeityBit(15),
                                                 {2, 2, 2, 2, 2, 2, 2}));
            player->ring[s] = static_cast<int16_t>(player->PersonCount());
        }
    }
    void TearDown() override {
        ClearPendingQueue();
        ClanTest::TearDown();
    }
    CPlayerClan* player = nullptr;
};

TEST_F(PlayerSeasonTest, TooSmallAClanEndsTheGame) {
    struct Row {
        int16_t farmers, cows;
        int16_t flag;
    } rows[] = {{199 - kRingSeats, 800, 671}, {600, 59, 670}};  // the ring's persons count
    for (const Row& r : rows) {
        for (int16_t& c : player->children) c = 0;
        player->crafters = player->weaponthanes = player->hunters = player->nobles = player->thralls = {};
        player->farmers.healthy = r.farmers, player->cows = r.cows;
        const int16_t food = player->food;
        player->SeasonUpdate(1);
        EXPECT_TRUE(IsScenePending(578)) << r.flag;
        EXPECT_TRUE(ScriptVars[r.flag].IsTrue());
        EXPECT_EQ(player->food, food) << "nothing else happens";
        ClearPendingQueue();
    }
}

TEST_F(PlayerSeasonTest, FirstYearEndsWithTheFirstUpdate) {
    ASSERT_TRUE(player->firstYear);
    player->SeasonUpdate(1);
    EXPECT_FALSE(player->firstYear);
}

TEST_F(PlayerSeasonTest, RingHarmonyCountsWhatIsInOrder) {
    player->goods = 0, player->food = 0;
    player->scene68Seen = player->scene68SeenLast = true;
    for (int i = 2; i < 7; ++i) player->crafts[i] = -1;
    EXPECT_EQ(player->RingHarmony(), 1);
    player->goods = 32000, player->food = 32000, player->crafts[3] = 1;
    player->scene68Seen = player->scene68SeenLast = false;
    EXPECT_EQ(player->RingHarmony(), 6);
}

TEST_F(PlayerSeasonTest, EmptySeatReminderAfterFiveUnits) {
    struct Row {
        bool refillBetween;
        bool reminded;
    } rows[] = {{false, true}, {true, false}};
    for (const Row& r : rows) {
        ScriptGameDate = 1331 * 11;
        player->ringGapSince = 0;
        const int16_t seated = player->ring[3];
        bool reminded = false;
        for (int turn = 0; turn <= 6; ++turn) {
            player->ring[3] = r.refillBetween && turn == 3 ? seated : -1;
            player->SeasonalAction();
            reminded = reminded || IsScenePending(152);
            ++ScriptGameDate;
        }
        EXPECT_EQ(reminded, r.reminded) << r.refillBetween;
        player->ring[3] = seated;
        ClearPendingQueue();
    }
}

TEST_F(PlayerSeasonTest, HarvestReportFollowsTheForecast) {
    struct Row {
        int16_t forecast;
        int32_t scene;
    } rows[] = {{1, 52}, {7, 54}, {4, 0}};
    for (const Row& r : rows) {
        ScriptGameDate = 1331 * 11 + 4;  // the first unit of season 3
        GameCalendar.forecast = r.forecast;
        player->SeasonUpdate(1);
        for (int32_t s : {52, 53, 54}) EXPECT_EQ(IsScenePending(s), s == r.scene) << r.forecast << " " << s;
        ClearPendingQueue();
    }
}

}  // namespace
}  // namespace clan_test
