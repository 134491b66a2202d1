#include <gtest/gtest.h>

#include "game/scene/omen/year_omen.h"
#include "game/scene/pending/pending_queue.h"
#include "tests/game/clan/clan_fixture.h"

using namespace wymr;

namespace clan_test {
namespace {

class EconomyTest : public ClanTest {
protected:
    void SetUp() override {
        ClanTest::SetUp();
        ClearPendingQueue();
        YearOmen = -1;
        MakeWorld(12);
        player = ThePlayerClan();
    }
    void TearDown() override {
        ClearPendingQueue();
        ClanTest::TearDown();
    }
    void TradeWith(std::initializer_list<int> clans) {
        for (int c : clans) player->Relation(c).tradeRoute = true;
    }
    int Routes() {
        int n = 0;
        for (const auto& [c, r] : player->relations) n += r.tradeRoute;
        return n;
    }
    CPlayerClan* player = nullptr;
};

TEST_F(EconomyTest, RoutesBeyondCapacityAreDroppedOnce) {
    TradeWith({2, 3, 4, 5, 6, 8});  // clan 7 is not active
    player->clanFlags[8] = 2;  // trade points: capacity 3 + 1 + 1
    ASSERT_EQ(player->TradeRouteCapacity(), 5);
    player->TradeRoutesUpkeep(1);
    EXPECT_EQ(Routes(), 5);
    EXPECT_TRUE(IsScenePending(63));
    EXPECT_EQ(ScriptVars[368].CountMembers(), 1);
    player->Relation(9).tradeRoute = true;
    player->TradeRoutesUpkeep(1);
    EXPECT_EQ(Routes(), 6) << "nothing more while the scene is pending";
}

TEST_F(EconomyTest, AnnualMarketEarnsOnlyInSeasonTwo) {
    TradeWith({2, 3});
    ASSERT_EQ(player->MarketLevel(), 1);
    player->goods = 100;
    for (int season : {1, 3, 4, 5, 6}) player->TradeRoutesUpkeep(season);
    EXPECT_EQ(player->goods, 100);
    player->TradeRoutesUpkeep(2);
    EXPECT_GT(player->goods, 100);
}

TEST_F(EconomyTest, CraftersBeyondTheLimitTurnFarmers) {
    CClan& c = *ClanByIndex(3);
    const int limit = c.CrafterLimit();
    c.crafters = {static_cast<int16_t>(limit + 10), 0, 0, 0};
    c.farmers = {400, 0, 0, 0};
    // Keep the later choices idle: rich enough, armed, fortified, horsed.
    c.food = 5000, c.goods = 100, c.cows = 3000, c.horses = 300, c.fortifications = 0xFF;
    c.weaponthanes = {100, 0, 0, 0};
    ScriptGameDate = 1331 * 11 + 10;
    dice.Die(20);   // no mishap
    dice.Die(100);  // no mishap of the hundred
    c.OtherClanDecisions();
    EXPECT_EQ(c.crafters.healthy, limit + 5);
    EXPECT_EQ(c.farmers.healthy, 405);
}

TEST_F(EconomyTest, CraftersWithoutLimitEarnAThird) {
    ASSERT_EQ(player->CrafterLimit(), 0);
    player->crafters = {30, 0, 0, 0};
    player->goods = 100;
    for (int i = 2; i < 7; ++i) player->crafts[i] = -1;
    for (int i = 0; i < 4; ++i) dice.Die(10);  // four terms of 1.7
    EXPECT_DOUBLE_EQ(player->GoodsIncome(), 30 * 6.8 / 3);
}

TEST_F(EconomyTest, OtherClansSpendTheirMagic) {
    CClan& c = *ClanByIndex(5);
    c.traits[0] = 1, c.traits[3] = 1;  // reserve 2
    c.clanType = 1;
    c.magic = 6;
    c.SpendMagic();
    // Areas 2, 5, 10 and 9 in turn while more than the reserve is left.
    EXPECT_EQ(c.magic, 2);
    EXPECT_EQ(c.clanFlags[1], 1);
    EXPECT_EQ(c.clanFlags[4], 1);
    EXPECT_EQ(c.clanFlags[9], 1);
    EXPECT_EQ(c.clanFlags[8], 1);
    EXPECT_EQ(c.clanFlags[0], 0);
}

TEST_F(EconomyTest, HolyPlacesTheClanCannotKeep) {
    player->shrineMask = DeityBit(4);
    player->templeMask = DeityBit(9);
    player->cows = 0;
    player->goods = 100;
    ScriptGameDate = 1331 * 11 + 10;
    player->HolyPlaceUpkeep();
    EXPECT_EQ(ScriptVarGetInt(369), 2 + 5);
    EXPECT_EQ(ScriptVarGetInt(370), 4 + 10);
    EXPECT_EQ(player->TempleLevel(4), 0) << "a shrine goes first";
    EXPECT_EQ(player->TempleLevel(9), 2);
    EXPECT_TRUE(IsScenePending(67));
    EXPECT_EQ(ScriptVarGetInt(166), 4);
    EXPECT_EQ(player->goods, 100 - 14) << "the full upkeep is still paid";
}

}  // namespace
}  // namespace clan_test
