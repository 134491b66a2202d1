#include <gtest/gtest.h>

#include "game/scene/omen/year_omen.h"
#include "game/clan/record/tribe.h"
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
        YearOmen = kOmenNone;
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
    EXPECT_EQ(ScriptVars[kVarDroppedRouteClans].CountMembers(), 1);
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
    c.clanType = kClanBalanced;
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
    player->shrineMask = DeityBit(kDeityHealing);
    player->templeMask = DeityBit(kDeityTrade);
    player->cows = 0;
    player->goods = 100;
    ScriptGameDate = 1331 * 11 + 10;
    player->HolyPlaceUpkeep();
    EXPECT_EQ(ScriptVarGetInt(kVarHolyPlaceCowsCost), 2 + 5);
    EXPECT_EQ(ScriptVarGetInt(kVarHolyPlaceGoodsCost), 4 + 10);
    EXPECT_EQ(player->TempleLevel(kDeityHealing), 0) << "a shrine goes first";
    EXPECT_EQ(player->TempleLevel(kDeityTrade), 2);
    EXPECT_TRUE(IsScenePending(67));
    EXPECT_EQ(ScriptVarGetInt(kVarAbandonedHolyPlaceDeity), 4);
    EXPECT_EQ(player->goods, 100 - 14) << "the full upkeep is still paid";
}

TEST_F(EconomyTest, CapacitiesAndMarkets) {
    CClan& c = *ClanByIndex(3);
    // Capacity: the level of deity 9's holy place + 3 (4 with its second or fourth blessing)
    // + 1 in a tribe + 1 with more than one trade point + 1.
    struct Row {
        const char* what;
        unsigned shrine, temple, great;
        int blessingPosition;  // of deity 9, -1 none
        bool tribe;
        uint8_t tradePoints;
        int capacity, crafts;
    } rows[] = {
        {"bare", 0, 0, 0, -1, false, 0, 4, 4},
        {"a shrine", DeityBit(kDeityTrade), 0, 0, -1, false, 0, 5, 4},
        {"a great temple", 0, 0, DeityBit(kDeityTrade), -1, false, 0, 7, 5},
        {"the second blessing", 0, 0, 0, 2, false, 0, 5, 4},
        {"the fourth blessing", 0, 0, 0, 4, false, 0, 5, 4},
        {"in a tribe", 0, 0, 0, -1, true, 0, 5, 5},
        {"a great temple in a tribe", 0, DeityBit(kDeityTrade), DeityBit(kDeityTrade), -1, true, 0, 8, 6},
        {"one trade point", 0, 0, 0, -1, false, 1, 4, 4},
        {"two trade points", 0, 0, 0, -1, false, 2, 5, 4},
    };
    for (const Row& r : rows) {
        c.shrineMask = r.shrine, c.templeMask = r.temple, c.greatTempleMask = r.great, c.otherHolyPlaceMask = 0;
        for (uint8_t& b : c.templeBlessing[8]) b = 0;
        if (r.blessingPosition >= 0) c.templeBlessing[8][r.blessingPosition] = 1;
        c.tribe = r.tribe ? 1 : 0;
        c.SetClanFlag(static_cast<int16_t>(MagicArea::Trade), r.tradePoints);
        EXPECT_EQ(c.TradeRouteCapacity(), r.capacity) << r.what;
        EXPECT_EQ(c.CraftCapacity(), r.crafts) << r.what;
    }
    c.tribe = 0;
    // Other clans: 4 routes, 3 for clan 10, 8 for clan 23 (which holds a weekly market).
    EXPECT_EQ(c.TradeRouteCount(), 4);
    EXPECT_EQ(ClanByIndex(10)->TradeRouteCount(), 3);
    EXPECT_EQ(c.MarketLevel(), 2);
    EXPECT_EQ(c.CrafterLimit(), 16);
    // The player's market by its routes: 0, 1..3, 4..7, 8 and more.
    for (int i = 13; i <= 23; ++i) new CClan(true);
    EXPECT_EQ(ClanByIndex(23)->TradeRouteCount(), 8);
    EXPECT_EQ(ClanByIndex(23)->MarketLevel(), 3);
    const int market[] = {0, 1, 1, 1, 2, 2, 2, 2, 3};
    const int active[] = {2, 3, 4, 5, 6, 8, 9, 10};  // clan 7 does not count
    EXPECT_EQ(player->MarketLevel(), 0);
    for (int n = 1; n <= 8; ++n) {
        player->Relation(static_cast<int16_t>(active[n - 1])).tradeRoute = true;
        EXPECT_EQ(player->TradeRouteCount(), n);
        EXPECT_EQ(player->MarketLevel(), market[n]) << n;
    }
    player->Relation(7).tradeRoute = true;
    EXPECT_EQ(player->TradeRouteCount(), 8);
}

TEST_F(EconomyTest, TheHolyPlacesUpkeep) {
    // Per deity by level: shrine 4 goods and 2 cows, temple 10 and 5, great temple 20 and 11
    // (6 and 3 for deity 9 with treasure 99), other holy place 0 and 5.
    player->shrineMask = DeityBit(1) | DeityBit(2);
    player->templeMask = DeityBit(3);
    player->greatTempleMask = DeityBit(kDeityHealing) | DeityBit(kDeityTrade);
    player->otherHolyPlaceMask = DeityBit(5);
    player->cows = 2000, player->pasture = 1000;
    player->goods = 1000;
    player->standing = 0;
    player->magic = 5;
    player->HolyPlaceUpkeep();
    EXPECT_EQ(ScriptVarGetInt(kVarHolyPlaceGoodsCost), 4 + 4 + 10 + 20 + 20);
    EXPECT_EQ(ScriptVarGetInt(kVarHolyPlaceCowsCost), 2 + 2 + 5 + 11 + 11 + 5);
    EXPECT_EQ(player->goods, 1000 - 58);
    EXPECT_EQ(player->cows, 2000 - 36);
    EXPECT_EQ(player->standing, 2);  // a point for each great temple
    EXPECT_EQ(player->magic, 7);
    player->treasures.AddTreasure(99);
    player->HolyPlaceUpkeep();
    EXPECT_EQ(ScriptVarGetInt(kVarHolyPlaceGoodsCost), 4 + 4 + 10 + 20 + 6);
    EXPECT_EQ(ScriptVarGetInt(kVarHolyPlaceCowsCost), 2 + 2 + 5 + 11 + 3 + 5);
    EXPECT_FALSE(IsScenePending(67) || IsScenePending(71));

    // Without shrines a temple falls back to a shrine and keeps only its first blessing left.
    player->shrineMask = player->greatTempleMask = player->otherHolyPlaceMask = 0;
    player->templeMask = DeityBit(6);
    for (uint8_t& b : player->templeBlessing[5]) b = 1;
    player->goods = 5;
    player->HolyPlaceUpkeep();
    EXPECT_EQ(player->TempleLevel(6), 1);
    int kept = 0;
    for (uint8_t b : player->templeBlessing[5]) kept += b;
    EXPECT_EQ(kept, 1);
    EXPECT_TRUE(IsScenePending(71));
    EXPECT_EQ(ScriptVarGetInt(kVarAbandonedHolyPlaceDeity), 6);
    // Other clans keep their holy places for nothing.
    CClan& other = *ClanByIndex(3);
    other.greatTempleMask = DeityBit(kDeityHealing);
    const int16_t goods = other.goods;
    other.HolyPlaceUpkeep();
    EXPECT_EQ(other.goods, goods);
}

// The choices of a clan the player does not lead in a season-4 unit, past the mishaps.
TEST_F(EconomyTest, OtherClansChooseOneThingASeason) {
    CClan& c = *ClanByIndex(3);
    ScriptGameDate = 1331 * 11 + 6;
    auto reset = [&] {
        c.crafters = c.hunters = c.nobles = c.thralls = {};
        c.farmers = {400, 0, 0, 0};
        c.weaponthanes = {100, 0, 0, 0};
        for (int16_t& k : c.children) k = 0;
        c.food = 5000, c.goods = 100, c.cows = 3000, c.horses = 300, c.fortifications = 0xFF;
        dice.queue.clear();
        dice.Die(2);    // no mishap: season 4 wants 1 of 20
        dice.Die(100);  // nor one of a hundred
    };
    // Food short: goods buy two bushels each, up to three quarters of the 500 heads.
    reset();
    c.food = 40, c.goods = 30;
    c.OtherClanDecisions();
    EXPECT_EQ(c.food, 40 + 60);
    EXPECT_EQ(c.goods, 0);
    reset();
    c.food = 40, c.goods = 400;
    c.OtherClanDecisions();
    EXPECT_EQ(c.food, 40 + 2 * 375);
    EXPECT_EQ(c.goods, 25);
    reset();
    c.food = 40, c.goods = 0;
    c.OtherClanDecisions();
    EXPECT_EQ(c.food, 90);
    EXPECT_EQ(c.cows, 2950);
    // Recruiting: 5 of a limit of 10, one die for an extra recruit and one of three.
    reset();
    c.weaponthanes = {5, 0, 0, 0};
    ASSERT_EQ(c.WeaponthaneLimit(), 10);
    ScriptVarSetInt(kVarDifficulty, 2);
    dice.Die(3);  // no extra
    dice.Die(2);
    dice.Die(1);
    c.OtherClanDecisions();
    EXPECT_EQ(c.weaponthanes.healthy, 8);
    EXPECT_EQ(c.farmers.healthy, 399);
    EXPECT_EQ(c.goods, 91);
    // Healing: goods pay for the sick, one each.
    reset();
    c.farmers = {400, 0, 25, 0};
    c.goods = 10;
    dice.Die(1);
    c.OtherClanDecisions();
    EXPECT_EQ(c.farmers.sick, 15);
    EXPECT_EQ(c.goods, 0);
    // Fortifying: watch tower, ditch and stockade in turn, each on a die of 1 in 4.
    struct Fort {
        int16_t goods;
        std::initializer_list<int> dice;
        unsigned bit;
        int16_t left;
    } forts[] = {{30, {1}, 6, 20}, {60, {2, 1}, 0, 35}, {200, {2, 2, 1}, 4, 125}, {21, {2, 1}, 0xFF, 21}};
    for (const Fort& f : forts) {
        reset();
        c.fortifications = 0;
        c.goods = f.goods;
        c.cows = 3000;
        for (int v : f.dice) dice.Die(v);
        dice.Die(2), dice.Die(2), dice.Die(2);
        c.OtherClanDecisions();
        EXPECT_EQ(c.fortifications, f.bit == 0xFF ? 0u : 1u << f.bit) << f.goods;
        EXPECT_EQ(c.goods, f.left) << f.goods;
    }
    // Herds: cows for a short herd, else horses for the rich.
    reset();
    c.cows = 100, c.goods = 60;
    dice.Die(1);
    c.OtherClanDecisions();
    EXPECT_EQ(c.cows, 150);
    EXPECT_EQ(c.goods, 10);
    reset();
    c.goods = 600;
    c.OtherClanDecisions();
    EXPECT_EQ(c.horses, 310);
    EXPECT_EQ(c.goods, 560);
}

}  // namespace
}  // namespace clan_test
