#include <gtest/gtest.h>

#include <utility>

#include "tests/game/clan/clan_fixture.h"

using namespace wymr;

namespace clan_test {
namespace {

// A computer clan with small groups: farmers 4, weaponthanes 2, nobles 3, crafters 1,
// hunters 2, thralls 0 (healthy), and no persons.
class PopulationTest : public ClanTest {
protected:
    void SetUp() override {
        ClanTest::SetUp();
        MakeWorld(2);
        c = ClanByIndex(2);
        Fill();
    }
    void Fill() {
        c->farmers = {4, 0, 0, 0}, c->weaponthanes = {2, 0, 0, 0}, c->nobles = {3, 0, 0, 0};
        c->crafters = {1, 0, 0, 0}, c->hunters = {2, 0, 0, 0}, c->thralls = {0, 0, 0, 0};
        for (int16_t& k : c->children) k = 0;
    }
    std::vector<int> Healthy() const {
        return {c->farmers.healthy, c->weaponthanes.healthy, c->nobles.healthy,
                c->crafters.healthy, c->hunters.healthy,      c->thralls.healthy};
    }
    CClan* c = nullptr;
};

TEST_F(PopulationTest, MovePeopleDrawsByRunningSums) {
    // Draws over g = 12 in the order farmers (1-4), weaponthanes (5-6), nobles (7-9),
    // crafters (10), hunters (11-12).
    struct Case {
        int roll;
        std::vector<int> healthy;
    } cases[] = {
        {1, {3, 2, 3, 1, 2, 0}}, {4, {3, 2, 3, 1, 2, 0}},  {5, {4, 1, 3, 1, 2, 0}},
        {9, {4, 2, 2, 1, 2, 0}}, {10, {4, 2, 3, 0, 2, 0}}, {12, {4, 2, 3, 1, 1, 0}},
    };
    for (const Case& k : cases) {
        Fill();
        dice.Die(k.roll);
        c->MovePeople(1, 0, 2);
        EXPECT_EQ(Healthy(), k.healthy) << k.roll;
        EXPECT_EQ(c->SickCount(false), 1) << k.roll;
    }
}

TEST_F(PopulationTest, MovePeopleCapsAndLeavingTheClan) {
    c->MovePeople(-5, 0, 2);
    c->MovePeople(0, 0, 2);
    EXPECT_EQ(c->SickCount(false), 0);
    for (CPopulationGroup* g : {&c->farmers, &c->weaponthanes, &c->nobles, &c->crafters, &c->hunters})
        *g = {0, 0, 0, 0};
    c->MovePeople(5, 0, 2);  // nobody to move
    EXPECT_EQ(c->SickCount(false), 0);
    c->farmers = {0, 0, 3, 0};
    c->MovePeople(10, 2, -1);  // capped at the sick total; they leave the clan
    EXPECT_EQ(c->farmers.Total(), 0);
    // A group drawn with an empty column falls back to the farmers.
    c->farmers = {0, 0, 0, 2}, c->hunters = {0, 0, 0, 1};
    dice.Die(3);
    c->MovePeople(1, 3, 0);
    EXPECT_EQ(c->hunters.healthy, 1);
}

TEST_F(PopulationTest, KillAdultsWalksItsOwnOrder) {
    // W = 14 without persons. The walk takes the group that brings r below 0: crafters (1)
    // would need r = 0, nobles take 1..3, weaponthanes 4..5, hunters 6..7, farmers the rest.
    struct Case {
        int roll;
        bool withWeaponthanes;
        std::vector<int> healthy;
    } cases[] = {
        {1, true, {4, 2, 2, 1, 2, 0}},  {2, true, {4, 2, 2, 1, 2, 0}},  {5, true, {4, 1, 3, 1, 2, 0}},
        {7, true, {4, 2, 3, 1, 1, 0}},  {9, true, {3, 2, 3, 1, 2, 0}},  {5, false, {4, 2, 3, 1, 1, 0}},
        {7, false, {3, 2, 3, 1, 2, 0}},
    };
    for (const Case& k : cases) {
        Fill();
        dice.Die(k.roll);
        EXPECT_TRUE(c->KillAdults(1, k.withWeaponthanes));
        EXPECT_EQ(Healthy(), k.healthy) << k.roll << " " << k.withWeaponthanes;
    }
    Fill();
    EXPECT_FALSE(c->KillAdults(0, true));
    for (CPopulationGroup* g : {&c->weaponthanes, &c->nobles, &c->crafters, &c->hunters}) *g = {0, 0, 0, 0};
    EXPECT_FALSE(c->KillAdults(30, true));  // stops once nobody is left
    EXPECT_EQ(c->TotalPopulation(), 0);
    // A group loses from its first count above zero.
    Fill();
    c->crafters = {0, 0, 2, 0};
    dice.Die(1);
    c->KillAdults(1, true);
    EXPECT_EQ(c->crafters.sick, 1);
}

TEST_F(PopulationTest, WoundAdultsAndWeaponthanes) {
    dice.Die(2);  // crafters 1, nobles 2..4
    EXPECT_TRUE(c->WoundAdults(1));
    EXPECT_EQ(c->nobles.wounded, 1);
    EXPECT_EQ(c->WoundedCount(false), 1);
    EXPECT_TRUE(c->WeaponthanesFallSick(2));
    EXPECT_EQ(c->weaponthanes.sick, 2);
    c->weaponthanes.healthy = 1;
    EXPECT_FALSE(c->WeaponthanesWounded(3));
    EXPECT_EQ(c->weaponthanes.healthy, 0);
    EXPECT_EQ(c->weaponthanes.wounded, 1);
    // The player's weaponthane variable never exceeds the weaponthanes.
    CClan& p = *PlayerClan();
    ScriptVarSetInt(kVarWeaponthaneCap, 50);
    p.weaponthanes = {10, 0, 2, 0};
    EXPECT_EQ(p.SetWeaponthanes(5), 7);
}

TEST_F(PopulationTest, LimitsAndEstimates) {
    c->horses = 0, c->goods = 0;
    EXPECT_EQ(c->WeaponthaneLimit(), 2);  // never below the healthy weaponthanes
    c->horses = 100, c->goods = 300, c->weaponthanes = {22, 0, 0, 0};
    EXPECT_EQ(c->WeaponthaneLimit(), 24);
    c->clanType = kClanWar;
    // (1 + 2 + 0 + 3 + 4) / 2 = 5; a clan that kept its type for long: 0.94.
    EXPECT_EQ(c->AvailableFootmen(0), static_cast<int16_t>(5 * 0.94));
    c->clanType = kClanPeace;
    EXPECT_EQ(c->AvailableFootmen(0), 3);
    // The levy of deity 19's blessing.
    c->farmers.healthy = 400, c->clanType = kClanBalanced;
    c->templeBlessing[18][1] = 1;
    EXPECT_EQ(c->BlessingLevy(), static_cast<int16_t>(c->TotalPopulation() * 0.05));
    EXPECT_EQ(c->MaxAuxiliaries(), static_cast<int16_t>(((3 + 2 + 400 + 1) / 2 - c->BlessingLevy()) * 0.2));
}

// The weaponthane limit's steps by the weaponthanes counted, the goods and the horses (the
// nobles count 3, so the horses lose 1 to them).
TEST_F(PopulationTest, WeaponthaneLimitByItsSteps) {
    struct Row {
        CPopulationGroup weaponthanes;
        int goods, horses, limit;
    } rows[] = {
        {{26, 0, 0, 0}, 300, 100, 27}, {{25, 0, 0, 0}, 300, 100, 27}, {{21, 0, 0, 0}, 300, 100, 23},
        {{20, 0, 0, 0}, 300, 100, 24}, {{7, 0, 0, 0}, 300, 100, 11},  {{6, 0, 0, 0}, 300, 100, 10},
        {{7, 0, 0, 0}, 6, 100, 9},     {{7, 0, 0, 0}, 12, 100, 11},   {{5, 0, 1, 1}, 300, 10, 7},
        {{3, 2, 1, 1}, 300, 10, 7},    {{5, 0, 1, 1}, 300, 6, 5},
    };
    for (const Row& r : rows) {
        c->weaponthanes = r.weaponthanes;
        c->goods = static_cast<int16_t>(r.goods), c->horses = static_cast<int16_t>(r.horses);
        EXPECT_EQ(c->WeaponthaneLimit(), r.limit) << r.weaponthanes.healthy << " " << r.goods << " " << r.horses;
    }
}

// Footmen: half the healthy adults but weaponthanes and thralls, less half the crafters for
// kind 5, by clan type, and the levy of deity 19's blessing by clan type.
TEST_F(PopulationTest, FootmenAndTheLevyByClanType) {
    c->farmers.healthy = 100, c->crafters.healthy = 11;  // (11 + 2 + 3 + 100) / 2 = 58
    struct Row {
        int type, kind, footmen;
    } rows[] = {{1, 0, 46}, {1, 5, 42}, {3, 0, 46}, {2, 0, 40}, {2, 5, 37}, {0, 0, 54}};
    for (const Row& r : rows) {
        c->clanType = static_cast<int16_t>(r.type);
        EXPECT_EQ(c->AvailableFootmen(r.kind), r.footmen) << r.type << " " << r.kind;
    }
    CPlayerClan& p = *ThePlayerClan();
    p.farmers = {100, 0, 0, 0}, p.crafters = p.hunters = p.nobles = p.thralls = p.weaponthanes = {};
    p.persons.clear();
    p.clanType = kClanWar;
    for (auto [years, footmen] : {std::pair{0, 40}, std::pair{3, 43}, std::pair{7, 47}, std::pair{10, 47}}) {
        p.SetYearsAsClanType(static_cast<int16_t>(years));
        EXPECT_EQ(p.AvailableFootmen(0), footmen) << years;
    }
    c->templeBlessing[18][1] = 1;
    const int total = c->TotalPopulation();
    for (auto [type, f] : {std::pair{0, 0.075}, std::pair{2, 0.025}, std::pair{1, 0.05}, std::pair{4, 0.05}}) {
        c->clanType = static_cast<int16_t>(type);
        EXPECT_EQ(c->BlessingLevy(), static_cast<int16_t>(total * f)) << type;
    }
}

TEST_F(PopulationTest, SpareStocks) {
    c->food = 100, c->goods = 10, c->horses = 9;
    c->children[0] = 3;
    // Total 12 adults, 3 children, the nobles group 3, no persons, weaponthanes 2.
    EXPECT_EQ(c->SpareFood(), 100 - 12 - 3 - 3 - 2);
    ScriptVarSetInt(kVarDifficultyBonus, 2);
    EXPECT_EQ(c->SpareFood(), 130);
    EXPECT_EQ(c->SpareGoods(), 0);
    EXPECT_EQ(c->SpareHorses(), 9 - (2 + 3 / 2));
    for (int i = 3; i <= 32; ++i) new CClan(true);
    EXPECT_EQ(ClanByIndex(32)->SpareFood(), 20);
    EXPECT_EQ(ClanByIndex(31)->SpareGoods(), 20);
    EXPECT_EQ(ClanByIndex(32)->SpareHorses(), 0);
}

TEST_F(PopulationTest, ChildrenAndCrafters) {
    c->children[0] = 5, c->children[5] = 5;
    c->SetChildTotal(4);
    EXPECT_EQ(c->children[0], 2);
    EXPECT_EQ(c->children[5], 2);
    c->SetChildTotal(10);
    EXPECT_EQ(c->children[0], 8);
    EXPECT_EQ(c->ChildCount(), 10);
    // Craft workshops follow the capacity (4 outside a tribe): 3 + 1 fits, 4 + 3 loses from both.
    c->crafts[0] = 4, c->crafts[1] = 3;
    c->SetCrafters(12);
    EXPECT_EQ(c->crafts[0], 3);
    EXPECT_EQ(c->crafts[1], 2);
    c->crafts[0] = 1, c->crafts[1] = 0;
    for (int i = 2; i < 7; ++i) c->crafts[i] = -1;
    c->tribe = 1;
    c->SetCrafters(12);  // capacity 5: crafts[0] rises to 4, crafts[1] takes the last one
    EXPECT_EQ(c->crafts[0], 4);
    EXPECT_EQ(c->crafts[1], 1);
}

TEST_F(PopulationTest, CrowdingChildrenAndHorses) {
    // 12 adults, no persons.
    struct Case {
        int16_t pasture, fields, children, horses;
        bool crowded, fewChildren, shortOfHorses;
    } cases[] = {
        // room = trunc(pasture*40*0.1 + fields*7.2): 0 + 7 = 7 <= 12 adults.
        {0, 1, 0, 3, true, true, true},
        // 40*0.1 + 14.4 = 18 > 16 heads; 4*3 <= 16; riders 2 + 3/2 = 3 < 4 horses.
        {1, 2, 4, 4, false, true, false},
        // 19 heads against room 18; 7 * 3 > 19.
        {1, 2, 7, 3, true, false, true},
        // pasture*40 wraps at 16 bits: 820*40 = 32800 -> -32736, room cut to 16 bits.
        {820, 0, 0, 0, true, true, true},
        // 35 heads against room 5 x 7.2 = 36; 23 x 3 > 35.
        {0, 5, 23, 0, false, false, true},
        // 18 heads: 6 x 3 <= 18 is still few.
        {0, 1, 6, 20, true, true, false},
    };
    for (const Case& k : cases) {
        c->pasture = k.pasture, c->fields = k.fields, c->horses = k.horses;
        c->children[0] = k.children;
        EXPECT_EQ(c->IsOvercrowded(), k.crowded) << k.pasture << " " << k.fields << " " << k.children;
        EXPECT_EQ(c->HasFewChildren(), k.fewChildren) << k.children;
        EXPECT_EQ(c->ShortOfHorses(), k.shortOfHorses) << k.horses;
    }
}

TEST_F(PopulationTest, FoodUntilHarvestAndASmallHerd) {
    // 12 adults and 100 children: 112 heads eat 10 a season until the harvest, which is
    // 3, 2, 1, 5, 4 and 3 seasons off from season index 0..5.
    c->children[3] = 100;
    const int seasons[6] = {3, 2, 1, 5, 4, 3};
    for (int index = 0; index < 6; ++index) {
        ScriptGameDate = static_cast<int16_t>(1331 * 11 + 2 * index);
        EXPECT_EQ(c->FoodNeedUntilHarvest(), 112 / 11 * seasons[index]) << index;
    }
    // The herd is small with more heads than 1.2 a cow, or with fewer oxen than the fields
    // want, not counting deity 3's blessing that lowers the need.
    c->pasture = c->wildLand = 1000;
    c->fields = 10;
    c->cows = 94;  // 112 heads > 112.8? no; oxen 31 >= 20
    EXPECT_FALSE(c->HerdIsSmall());
    c->cows = 93;  // 112 > 111.6
    EXPECT_TRUE(c->HerdIsSmall());
    c->cows = 100, c->fields = 17;  // oxen trunc(100 x 0.33) = 33 < 34
    EXPECT_TRUE(c->HerdIsSmall());
    c->templeBlessing[2][1] = 1;  // the blessing would want only 27
    EXPECT_TRUE(c->HerdIsSmall());
    c->fields = 16;
    EXPECT_FALSE(c->HerdIsSmall());
}

}  // namespace
}  // namespace clan_test
