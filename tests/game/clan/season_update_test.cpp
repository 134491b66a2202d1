#include <gtest/gtest.h>

#include <cstring>

#include "game/scene/calendar/game_calendar.h"
#include "game/scene/omen/year_omen.h"
#include "game/scene/pending/pending_queue.h"
#include "tests/game/clan/clan_fixture.h"
#include "tests/game/clan/map_fixture.h"

using namespace wymr;

namespace clan_test {
namespace {

// Dates of the unit being left: the update enters the unit after it.
constexpr int16_t kYear1331 = 1331 * 11;
constexpr int16_t kLeavingSeason4 = kYear1331 + 6;  // enters unit 7: season 4, second unit
constexpr int16_t kEnteringSacredTime = kYear1331 + 9;

class SeasonUpdateTest : public ClanTest {
protected:
    void SetUp() override {
        ClanTest::SetUp();
        ClearPendingQueue();
        YearOmen = kOmenNone;
        GameCalendar.forecast = 4;
        GameCalendar.gameLength = 1;
        MakeWorld(31);
        player = ThePlayerClan();
        ScriptGameDate = kLeavingSeason4;
    }
    void TearDown() override {
        ClearPendingQueue();
        ClanTest::TearDown();
    }
    // A clan stripped to n healthy farmers: no land, herds, goods, children, crafts or holy
    // places, so that a step under test is the only one that changes anything.
    static void Strip(CClan& c, int16_t farmers) {
        c.crafters = c.weaponthanes = c.hunters = c.nobles = c.thralls = {};
        c.farmers = {farmers, 0, 0, 0};
        for (int16_t& k : c.children) k = 0;
        c.cows = c.horses = c.fields = c.pasture = c.wildLand = c.goods = c.food = 0;
        c.sowing = c.manure = c.harvestWork = c.magic = c.mood = 0;
        for (int i = 2; i < 7; ++i) c.crafts[i] = -1;
        c.shrineMask = c.templeMask = c.greatTempleMask = c.otherHolyPlaceMask = 0;
        std::memset(c.templeBlessing, 0, sizeof c.templeBlessing);
        std::memset(c.blessingCountdown, 0, sizeof c.blessingCountdown);
        std::memset(c.clanFlags, 0, sizeof c.clanFlags);
    }
    // The common update of the player's clan, without its own rules around it.
    void CommonUpdate(int16_t units = 1) { player->CClan::SeasonUpdate(units); }
    int Adults() { return player->TotalPopulation(); }

    CPlayerClan* player = nullptr;
};

TEST_F(SeasonUpdateTest, FamineKillsHalfTheShortfallLessOne) {
    // 110 people need 10 food a unit.
    struct Row {
        int16_t food, children;
        int dead, childrenDead, sick;
    } rows[] = {{9, 0, 0, 0, 1}, {8, 0, 0, 0, 2}, {0, 0, 4, 0, 6}, {0, 4, 2, 2, 6}};
    for (const Row& r : rows) {
        Strip(*player, static_cast<int16_t>(110 - r.children));
        player->children[5] = r.children;
        player->food = r.food;
        CommonUpdate();
        EXPECT_EQ(player->food, 0);
        EXPECT_EQ(Adults(), 110 - r.children - r.dead) << r.food;
        EXPECT_EQ(player->ChildCount(), r.children - r.childrenDead) << r.food;
        EXPECT_EQ(player->farmers.sick, r.sick) << r.food;
        EXPECT_EQ(player->mood, -r.dead - r.childrenDead);
        EXPECT_TRUE(IsScenePending(68));
        EXPECT_EQ(ScriptVarGetInt(kVarFamineDeaths), r.dead + r.childrenDead);
        ClearPendingQueue();
    }
}

TEST_F(SeasonUpdateTest, OvergrazingTakesAtLeastOneOfEach) {
    struct Row {
        int16_t cows, horses, pasture;
        int cowsLost, horsesLost;
        const char* text;
    } rows[] = {
        {1200, 72, 42, 0, 0, ""},  // the pasture exactly meets the need
        {110, 72, 0, 10, 6, "10 cows and 6 horses"},
        {5, 40, 0, 1, 3, "1 cow and 3 horses"},
        {0, 40, 0, 0, 3, "3 horses"},
    };
    for (const Row& r : rows) {
        Strip(*player, 110);
        player->food = 500;
        player->cows = r.cows, player->horses = r.horses, player->pasture = r.pasture;
        ScriptVarSetText(kVarOvergrazingText, "");
        CommonUpdate();
        EXPECT_EQ(r.cows - player->cows, r.cowsLost) << r.cows;
        EXPECT_EQ(r.horses - player->horses, r.horsesLost) << r.cows;
        EXPECT_EQ(ScriptVars[kVarOvergrazingText].OwnText(), r.text);
        EXPECT_EQ(IsScenePending(49), r.horsesLost > 0);
        ClearPendingQueue();
    }
}

TEST_F(SeasonUpdateTest, FoodSpoilsByItsShareOfTheHeadCount) {
    // After the 10 food eaten: above 3H spoils at 0.36 a year, above 2H at 0.26, else 0.16;
    // below H / 4 at 0.035.
    struct Row {
        int16_t food, left;
    } rows[] = {{1000, 958}, {300, 284}, {100, 89}, {30, 20}};
    for (const Row& r : rows) {
        Strip(*player, 110);
        player->food = r.food;
        CommonUpdate();
        EXPECT_EQ(player->food, r.left) << r.food;
    }
}

TEST_F(SeasonUpdateTest, SacredTimeMagicFromTheHeadCount) {
    // The scale is continuous at 900 (875 points either side). The player's clan with an
    // empty ring loses a point of it.
    struct Row {
        int16_t heads;
        int magic;
    } rows[] = {{800, 7}, {850, 7}, {900, 7}, {901, 7}, {1000, 8}, {1400, 10}};
    ScriptGameDate = kEnteringSacredTime;
    for (const Row& r : rows) {
        Strip(*player, r.heads);
        player->food = 3000;
        CommonUpdate();
        EXPECT_EQ(player->magic, r.magic) << r.heads;
    }
}

TEST_F(SeasonUpdateTest, TreasuresNeverTakeWhatIsNotThere) {
    // Treasure 83 moves three children a cohort up; a cohort of two gives its two.
    ScriptGameDate = kEnteringSacredTime;
    Strip(*player, 300);
    player->food = 3000;
    player->treasures.AddTreasure(83);
    player->children[12] = 2;
    player->children[3] = 5;
    CommonUpdate();
    for (int16_t k : player->children) EXPECT_GE(k, 0);
    EXPECT_EQ(player->children[13], 0);
    EXPECT_EQ(player->children[14], 2);
    EXPECT_EQ(player->children[4] + player->children[5], 5);
    // Treasure 23 adds to a herd that is short, and takes nothing from one that is not.
    ScriptGameDate = kLeavingSeason4;
    Strip(*player, 110);
    player->food = 500;
    player->treasures.AddTreasure(23);
    player->fields = 100;  // the oxen fall short, the cows do not
    player->cows = 400, player->pasture = 100;
    CommonUpdate();
    EXPECT_EQ(player->cows, 400);
    player->cows = 50;
    CommonUpdate();
    EXPECT_EQ(player->cows, 51);
    // A loss of food beyond the store is dropped.
    ScriptGameDate = kYear1331 + 3;  // entering the first unit of season 3
    Strip(*player, 110);
    player->food = 100;
    ScriptVarSetInt(kVarHarvestFoodTaken, 500);
    CommonUpdate();
    EXPECT_GE(player->food, 0);
    EXPECT_EQ(ScriptVarGetInt(kVarHarvestFoodTaken), 0);
}

TEST_F(SeasonUpdateTest, ClansThatTheUpdatePassesBy) {
    CClan* inactive = ClanByIndex(20);
    ASSERT_FALSE(inactive->active);
    const int16_t food = inactive->food, cows = inactive->cows;
    inactive->SeasonUpdate(1);
    EXPECT_EQ(inactive->food, food);
    EXPECT_EQ(inactive->cows, cows);
    // A special faction only regrows: one wounded weaponthane heals in a season.
    CClan* faction = ClanByIndex(30);
    faction->weaponthanes = {9, 0, 0, 1};
    faction->farmers = {500, 0, 0, 0};
    const int16_t factionFood = faction->food, factionGoods = faction->goods;
    faction->SeasonUpdate(1);
    EXPECT_EQ(faction->weaponthanes.healthy, 10);
    EXPECT_EQ(faction->weaponthanes.wounded, 0);
    EXPECT_EQ(faction->farmers.healthy, 500);
    EXPECT_EQ(faction->food, factionFood);
    EXPECT_EQ(faction->goods, factionGoods);
}

TEST_F(SeasonUpdateTest, FirstYearPersonsDoNotAge) {
    Strip(*player, 200);
    player->food = 500;
    player->persons.push_back(MakePerson(1, "Old", 'm', DeityBit(kDeityKingGod), {1, 1, 1, 1, 1, 1, 1}));
    player->Person(1)->age = 90;
    ScriptGameDate = 14629 + 6;
    CommonUpdate();
    EXPECT_EQ(player->Person(1)->age, 90);
}

TEST_F(SeasonUpdateTest, NewAdultsFillTheGroupsThatHaveRoom) {
    CClan& c = *ClanByIndex(2);
    Strip(c, 0);
    c.wildLand = 40;  // room for 10 hunters
    c.hunters.healthy = 10;
    c.GrowPopulation(50);
    EXPECT_EQ(c.hunters.healthy, 10) << "no room, no hunters";
    EXPECT_EQ(c.farmers.healthy + c.nobles.healthy + c.crafters.healthy, 50);
    // Room is tested once for the whole call.
    c.hunters.healthy = 9;
    c.GrowPopulation(300);
    EXPECT_GT(c.hunters.healthy, 10);
}

TEST_F(SeasonUpdateTest, HarvestFollowsTheForecast) {
    CClan& c = *ClanByIndex(2);
    Strip(c, 0);
    EXPECT_EQ(c.HarvestYield(), 0) << "no fields, no harvest";
    c.fields = 100, c.sowing = 500, c.manure = 200, c.harvestWork = 250, c.harvestFactor = 1.0;
    struct Row {
        int16_t forecast;
        int yield;
    } rows[] = {{7, 1002}, {4, 696}, {1, 390}};
    for (const Row& r : rows) {
        GameCalendar.forecast = r.forecast;
        EXPECT_EQ(c.HarvestYield(), r.yield) << r.forecast;
    }
    c.harvestWork = 125;  // half the work: half the harvest
    GameCalendar.forecast = 4;
    EXPECT_EQ(c.HarvestYield(), 348);
}

// 100 fields want 250 crop work and 200 oxen; 560 cows and 50 horses on open land are
// 560 cattle, 1120 pigs and 1120 sheep, which want 560/28 + 50/25 + 1120/56 + 1120/140 = 50
// herd work and 1120/240 + 50/36 + 560/40 = 19 pasture.
TEST_F(SeasonUpdateTest, WorkAndPastureNeedsAndTheWorkersShare) {
    struct Row {
        const char* what;
        bool player;
        int16_t farmers, thralls;
        bool cropBlessing;
        int var223;
        int cropNeed, herdNeed, crop, herd;
    } rows[] = {
        {"too few: shared by need", false, 200, 40, false, 0, 250, 50, 230 * 250 / 300, 230 * 50 / 300},
        {"enough for both", false, 400, 0, false, 0, 250, 50, 250, 50},
        {"the blessing adds a tenth of the farmers", false, 200, 40, true, 0, 227, 45, 250 * 250 / 300, 250 * 50 / 300},
        {"the player's share of variable 223", true, 200, 40, false, 10, 250, 50, 253 * 250 / 300, 253 * 50 / 300},
        {"variable 223 is the player's only", false, 200, 40, false, 10, 250, 50, 230 * 250 / 300, 230 * 50 / 300},
    };
    for (const Row& r : rows) {
        CClan& c = r.player ? *player : *ClanByIndex(2);
        Strip(c, r.farmers);
        c.thralls.healthy = r.thralls;
        c.fields = 100, c.cows = 560, c.horses = 50, c.pasture = 1000, c.wildLand = 1000;
        c.templeBlessing[2][2] = r.cropBlessing;
        ScriptVarSetInt(kVarLandWorkersPercent, r.var223);
        SCOPED_TRACE(r.what);
        EXPECT_EQ(c.CropWorkNeed(false), r.cropNeed);
        EXPECT_EQ(c.HerdWorkNeed(false), r.herdNeed);
        EXPECT_EQ(c.CropWorkNeed(true), 250);
        EXPECT_EQ(c.HerdWorkNeed(true), 50);
        EXPECT_EQ(c.CropWorkers(), r.crop);
        EXPECT_EQ(c.HerdWorkers(), r.herd);
    }
    CClan& c = *ClanByIndex(2);
    EXPECT_EQ(c.PastureNeeded(), 19);
    EXPECT_EQ(c.ManureYield(), 184);  // 560 x 0.33
    EXPECT_EQ(c.OxenNeeded(false), 200);
    c.fields = 101;
    c.templeBlessing[2][1] = 1;
    EXPECT_EQ(c.OxenNeeded(false), 161);  // 202 x 0.8
    EXPECT_EQ(c.OxenNeeded(true), 202);
    // Treasure 19 halves the cattle's sixth of the need; variable 679 adds its herds for all.
    c.treasures.AddTreasure(19);
    EXPECT_EQ(c.PastureNeeded(), 19 - (2 * 560 / 240) / 2);
    ScriptVarSetInt(kVarPastureNeedAll, 20);
    EXPECT_EQ(c.PastureNeeded(), 17 + 20 * 3 / 40);
    ScriptVarSetInt(kVarPastureNeedPlayer, 80);
    EXPECT_EQ(c.PastureNeeded(), 18) << "variable 1063 is the player's only";
    // Short pasture keeps the cattle rounded and the sheep truncated: 560 x 10 / 17, 1120 x 10 / 17.
    c.pasture = 10;
    EXPECT_EQ(c.CattleKept(), 329);
    EXPECT_EQ(c.SheepCount(), 658);
}

TEST_F(SeasonUpdateTest, ASmallClanBreaksUp) {
    // Clan 2 borders the player's clan and clan 3.
    MakeMap({{2, {1, 2}}, {1, {}}, {3, {}}});
    CClan& c = *ClanByIndex(2);
    Strip(c, 200);
    c.cows = 100;
    c.CheckCollapse();
    EXPECT_TRUE(c.active) << "200 heads and 100 cows hold together";
    c.farmers.healthy = 199;
    c.CheckCollapse();
    EXPECT_FALSE(c.active);
    EXPECT_EQ(ScriptVarGetInt(kVarRaidCollapseState), -1354);
    EXPECT_EQ(ScriptVars[kVarRaidCollapseClan].ClanIndex(), 2);
    EXPECT_EQ(ScriptVars[kVarRaidCollapseNeighbour1].ClanIndex(), 3);  // the neighbour, never the player's clan
    const int other = ScriptVars[kVarRaidCollapseNeighbour2].ClanIndex();
    EXPECT_TRUE(other != 1 && other != 3 && ClanByIndex(other)->active) << other;
    EXPECT_EQ(RemovePendingScene(328), 1);
    // Few cows say so; a pending scene 328 waits for the first break-up.
    CClan& d = *ClanByIndex(3);
    Strip(d, 300);
    d.cows = 99;
    QueueScene(328, 5);
    d.CheckCollapse();
    EXPECT_TRUE(d.active);
    RemovePendingScene(328);
    d.CheckCollapse();
    EXPECT_FALSE(d.active);
    EXPECT_EQ(ScriptVarGetInt(kVarRaidCollapseState), -1355);
    ClearTestMap();
}

// A unit of season 4 for 300 farmers and 500 children (H = 800) with food enough and no
// births: H x 0.006 = 4 fall sick, 500 x 0.006 = 3 children die, less what lowers each.
TEST_F(SeasonUpdateTest, SicknessAndChildDeaths) {
    struct Row {
        const char* what;
        uint8_t health, births;
        bool blessing10;
        int var169, var209;
        int sick, children;
    } rows[] = {
        {"plain", 0, 0, false, 0, 0, 4, 497},
        {"a health point lowers both", 1, 0, false, 0, 0, 3, 498},
        {"a births point spares a child", 0, 1, false, 0, 0, 4, 498},
        {"deity 10's second blessing spares a child", 0, 0, true, 0, 0, 4, 498},
        {"variable 169 spares the player's clan", 0, 0, false, 2, 0, 2, 497},
        {"variable 209 stops the sickness", 0, 0, false, 0, 1, 0, 497},
    };
    for (const Row& r : rows) {
        Strip(*player, 300);
        player->children[5] = 500;
        player->food = 1000;
        player->SetClanFlag(static_cast<int16_t>(MagicArea::Health), r.health);
        player->SetClanFlag(static_cast<int16_t>(MagicArea::Births), r.births);
        player->templeBlessing[9][2] = r.blessing10;
        ScriptVarSetInt(kVarFewerSick, r.var169);
        ScriptVarSetInt(kVarNoSickness, r.var209);
        ScriptVarSetInt(kVarNoBirths, 1);
        CommonUpdate();
        EXPECT_EQ(player->farmers.sick, r.sick) << r.what;
        EXPECT_EQ(player->ChildCount(), r.children) << r.what;
    }
}

// 100 nobles and 10 weaponthanes (H = 110) eat 10 as heads, then 20 and 2 more; the goods
// pay (10 + 100) / 11 of upkeep.
TEST_F(SeasonUpdateTest, NoblesAndWeaponthanesEatAndCost) {
    Strip(*player, 0);
    player->nobles = {100, 0, 0, 0};
    player->weaponthanes = {10, 0, 0, 0};
    player->food = 95;
    player->goods = 100;
    player->weaponthanesMood = 0;
    ScriptVarSetInt(kVarNoBirths, 1);
    CommonUpdate();
    EXPECT_EQ(player->food, 95 - 10 - 20 - 2);  // 63 spoils by trunc(0.16 x 63 / 11) = 0
    EXPECT_EQ(player->goods, 90);
    EXPECT_EQ(player->weaponthanesMood, 0);
    // Short: the nobles take the last 15 and the weaponthanes' want of 2 sours them.
    player->food = 25;
    CommonUpdate();
    EXPECT_EQ(player->food, 0);
    EXPECT_EQ(player->weaponthanesMood, -2);
}

// Births: H trials at the rate r = births points x 0.0015 + 0.07 / 11 (+ 0.002 with deity 6's
// first blessing, - 0.0015 with deity 19's, + 0.01 in situation 13); a trial succeeds below
// trunc(r x 10000) - 1 of 10000, so draws of t - 2 and t - 1 give one child.
TEST_F(SeasonUpdateTest, BirthRateByItsTerms) {
    struct Row {
        const char* what;
        uint8_t births;
        bool blessing6, blessing19;
        int omen;
        int t;
    } rows[] = {
        {"plain", 0, false, false, -1, 63},       {"two births points", 2, false, false, -1, 93},
        {"deity 6", 0, true, false, -1, 83},      {"deity 19", 0, false, true, -1, 48},
        {"situation 13", 0, false, false, 13, 163},
    };
    for (const Row& r : rows) {
        Strip(*player, 10);
        player->food = 100;
        player->SetClanFlag(static_cast<int16_t>(MagicArea::Births), r.births);
        player->templeBlessing[5][1] = r.blessing6;
        player->templeBlessing[18][1] = r.blessing19;
        YearOmen = static_cast<int16_t>(r.omen);
        ScriptVarSetInt(kVarNoBirths, 0);
        dice.queue.clear();
        for (int i = 0; i < 5; ++i) dice.queue.push_back(0);  // the hunt's die and four goods dice
        for (int v : {r.t - 2, r.t - 1, 9999, 9999, 9999, 9999, 9999, 9999, 9999, 9999}) dice.queue.push_back(v);
        CommonUpdate();
        EXPECT_EQ(player->ChildCount(), 1) << r.what;
    }
    YearOmen = kOmenNone;
    // Variable 1334 adds its children at once and is used up; variable 207 stops the births.
    Strip(*player, 10);
    player->food = 100;
    ScriptVarSetInt(kVarNewborns, 4);
    dice.queue.clear();
    for (int i = 0; i < 15; ++i) dice.queue.push_back(9999);
    CommonUpdate();
    EXPECT_EQ(player->ChildCount(), 4);
    EXPECT_EQ(ScriptVarGetInt(kVarNewborns), 0);
    Strip(*player, 10);
    player->food = 100;
    ScriptVarSetInt(kVarNoBirths, 1);
    ScriptVarSetInt(kVarNewborns, 4);
    dice.queue.clear();
    for (int i = 0; i < 15; ++i) dice.queue.push_back(0);
    CommonUpdate();
    EXPECT_EQ(player->ChildCount(), 0);
}

TEST_F(SeasonUpdateTest, HerdsAndHunt) {
    CClan& c = *ClanByIndex(2);
    Strip(c, 0);
    c.cows = 800, c.horses = 50, c.pasture = 55, c.wildLand = 80;
    EXPECT_EQ(c.CattleKept(), 800);
    EXPECT_EQ(c.SheepCount(), 1600);
    EXPECT_EQ(c.PigCount(), 1600);
    EXPECT_EQ(c.PastureNeeded(), 6 + 1 + 20);
    EXPECT_EQ(c.HerdYield(), 137);
    c.pasture = 10;
    EXPECT_EQ(c.CattleKept(), 296);
    c.wildLand = 10;
    EXPECT_EQ(c.PigCount(), 700);
    c.hunters.healthy = 8;
    c.wildLand = 80;
    // Other clans always count a worshipper of the hunting deity.
    EXPECT_EQ(c.HuntYield(), static_cast<int>(8 * 2.5 * 0.8 + 3 + 0.5));
}

TEST_F(SeasonUpdateTest, HarvestCorrectionsTreasuresAndBlessings) {
    // 100 fields fully sown, manured and worked under forecast 4 (weather 1): the crops are
    // 15, 35 and 50, worth 15 x 5.6 + 35 x 7.2 + 50 x 7.2 = 696.
    struct Row {
        const char* what;
        bool player;
        int var162, var182, var522;
        int omen;
        int treasure;
        int blessing;  // 6: (6, 2, 1); 5: (5, 2, 3)
        int yield;
    } rows[] = {
        {"plain", true, 0, 0, 0, -1, 0, 0, 696},
        {"variable 162 takes a tenth", true, 10, 0, 0, -1, 0, 0, 626},
        {"variable 162 at most all", true, 200, 0, 0, -1, 0, 0, 0},
        {"variable 522 takes half", true, 0, 0, 50, -1, 0, 0, 348},
        {"variable 522 at most all", true, 0, 0, 150, -1, 0, 0, 0},
        {"variable 182 lowers the points", true, 10, 10, 0, -1, 0, 0, 564},  // 626.4 - 62.64
        {"another clan ignores them", false, 10, 10, 50, -1, 0, 0, 696},
        {"omen 24: weather - 0.1", true, 0, 0, 0, 24, 0, 0, 635},
        {"omen 26: weather - 0.1", true, 0, 0, 0, 26, 0, 0, 635},
        {"omen 3 halves the late crop", true, 0, 0, 0, 3, 0, 0, 516},
        {"omen 4 halves the middle crop", true, 0, 0, 0, 4, 0, 0, 570},
        {"omens are the player's", false, 0, 0, 0, 3, 0, 0, 696},
        {"treasure 33: x 1.05", true, 0, 0, 0, -1, 33, 0, 731},
        {"treasure 34: late crop x 1.15", false, 0, 0, 0, -1, 34, 0, 750},
        {"blessing (6, 2, 1)", true, 0, 0, 0, -1, 0, 6, 722},
        {"blessing (5, 2, 3): 3 points", true, 0, 0, 0, -1, 0, 5, 717},
    };
    GameCalendar.forecast = 4;
    for (const Row& r : rows) {
        CClan& c = r.player ? *player : *ClanByIndex(2);
        Strip(c, 0);
        for (int k = 1; k <= 133; ++k) c.LoseTreasure(static_cast<int16_t>(k));
        c.fields = 100, c.sowing = 500, c.manure = 200, c.harvestWork = 250, c.harvestFactor = 1.0;
        c.cropBlight = 0, c.harvestBoost = 0;
        ScriptVarSetInt(kVarHarvestTakenPercent, r.var162);
        ScriptVarSetInt(kVarHarvestPointsLowered, r.var182);
        ScriptVarSetInt(kVarSecondHarvestTakenPercent, r.var522);
        YearOmen = static_cast<int16_t>(r.omen);
        if (r.treasure) c.GainTreasure(static_cast<int16_t>(r.treasure));
        if (r.blessing == 6) c.blessingCountdown[6 - 1][1] = 1;
        if (r.blessing == 5) c.blessingCountdown[5 - 1][3] = 1;
        EXPECT_EQ(c.HarvestYield(), r.yield) << r.what;
    }
    for (int v : {162, 182, 522}) ScriptVarSetInt(v, 0);
    YearOmen = kOmenNone;
}

TEST_F(SeasonUpdateTest, HerdRatesByHolyPlacesAndThePlayersVariables) {
    // 800 cattle on enough pasture keep 1600 pigs and 1600 sheep: 800 x 0.1 x 0.8 +
    // 1600 x 0.044 x 0.8 + 1600 x 0.011 = 137.92.
    struct Row {
        const char* what;
        bool player;
        int var182, var218;
        bool deity17, blessing;
        int food;
    } rows[] = {
        {"plain", true, 0, 0, false, false, 137},
        {"a holy place of deity 17: cattle rate 1", false, 0, 0, true, false, 153},
        {"variable 182 at 50 percent", true, 50, 0, false, false, 53},
        {"variable 218 takes the pigs' rate to 0", true, 0, 80, false, false, 81},
        {"another clan ignores them", false, 50, 80, false, false, 137},
        {"blessing (17, 2, 1): a fifth more of the cattle's", false, 0, 0, false, true, 150},
    };
    for (const Row& r : rows) {
        CClan& c = r.player ? *player : *ClanByIndex(2);
        Strip(c, 0);
        c.cows = 800, c.horses = 50, c.pasture = 55, c.wildLand = 80;
        if (r.deity17) c.shrineMask = 1u << 17;
        if (r.blessing) c.blessingCountdown[17 - 1][1] = 1;
        ScriptVarSetInt(kVarHarvestPointsLowered, r.var182);
        ScriptVarSetInt(kVarPigRateLowered, r.var218);
        EXPECT_EQ(c.HerdYield(), r.food) << r.what;
    }
    ScriptVarSetInt(kVarHarvestPointsLowered, 0);
    ScriptVarSetInt(kVarPigRateLowered, 0);
}

TEST_F(SeasonUpdateTest, OtherClansRegrowTowardTheirLimits) {
    struct Row {
        int16_t clan;
        CPopulationGroup weaponthanes, farmers;
        int die;  // drawn only while the weaponthanes are below their limit
        CPopulationGroup weaponthanesAfter, farmersAfter;
    } rows[] = {
        {2, {9, 0, 0, 0}, {419, 0, 0, 0}, 1, {11, 0, 0, 0}, {421, 0, 0, 0}},
        {2, {9, 0, 0, 0}, {420, 0, 0, 0}, 2, {9, 0, 0, 0}, {420, 0, 0, 0}},
        {2, {8, 0, 0, 2}, {400, 0, 0, 20}, 1, {9, 0, 0, 1}, {401, 0, 0, 19}},  // totals 10 and 420
        {2, {20, 0, 0, 31}, {100, 0, 0, 1}, 0, {22, 0, 0, 29}, {103, 0, 0, 0}},
        {31, {5, 0, 0, 0}, {399, 0, 0, 0}, 1, {7, 0, 0, 0}, {401, 0, 0, 0}},
        {31, {5, 0, 0, 0}, {400, 0, 0, 0}, 1, {7, 0, 0, 0}, {400, 0, 0, 0}},
        {28, {0, 0, 0, 5}, {0, 0, 0, 5}, 1, {0, 0, 0, 5}, {0, 0, 0, 5}},
    };
    ScriptGameDate = 1335 * 11 + 2;
    for (const Row& r : rows) {
        CClan& c = *ClanByIndex(r.clan);
        c.weaponthanes = r.weaponthanes;
        c.farmers = r.farmers;
        dice.queue.clear();
        if (r.die) dice.Die(r.die);
        c.RegrowPeople();
        EXPECT_EQ(c.weaponthanes.healthy, r.weaponthanesAfter.healthy) << r.clan << " " << r.weaponthanes.healthy;
        EXPECT_EQ(c.weaponthanes.wounded, r.weaponthanesAfter.wounded) << r.clan;
        EXPECT_EQ(c.farmers.healthy, r.farmersAfter.healthy) << r.clan << " " << r.farmers.healthy;
        EXPECT_EQ(c.farmers.wounded, r.farmersAfter.wounded) << r.clan;
    }
}

// Healing moves at most R sick and R wounded of the groups back to health each unit: sick
// R = 3 (5 with a holy place of deity 4, + 3 with a first blessing of deity 4 or 12), wounded
// R = 4 (6), doubled for the player's clan by variable 187 and again by 188 with it, + 3 with
// the second blessing of deity 4; both + the health points.
TEST_F(SeasonUpdateTest, HealingTakesBackAFewSickAndWoundedEachUnit) {
    struct Row {
        const char* what;
        bool player;
        bool shrine;
        int var187, var188;
        int blessing;  // 12: deity 12's first (timed), 4: deity 4's second (a temple's), 41: its timed one
        int health;
        int16_t sick;
        int sickLeft, woundedLeft;
    } rows[] = {
        {"plain", true, false, 0, 0, 0, 0, 10, 7, 16},
        {"holy place of deity 4", true, true, 0, 0, 0, 0, 10, 5, 14},
        {"variable 187", true, false, 1, 0, 0, 0, 10, 7, 12},
        {"variables 187 and 188", true, false, 1, 1, 0, 0, 10, 7, 4},
        {"variable 188 alone", true, false, 0, 1, 0, 0, 10, 7, 16},
        {"holy place, 187 and 188: all 20", true, true, 1, 1, 0, 0, 10, 5, 0},
        {"another clan ignores 187 and 188", false, false, 1, 1, 0, 0, 10, 7, 16},
        {"deity 12's first blessing", true, false, 0, 0, 12, 0, 10, 4, 16},
        {"deity 4's second blessing", true, false, 0, 0, 4, 0, 10, 7, 13},
        {"deity 4's timed second blessing", true, false, 0, 0, 41, 0, 10, 7, 13},
        {"health points", true, false, 0, 0, 0, 2, 10, 5, 14},
        {"fewer sick than R", true, false, 0, 0, 0, 0, 2, 0, 16},
    };
    for (const Row& r : rows) {
        CClan& c = r.player ? *player : *ClanByIndex(2);
        Strip(c, 100);
        c.food = 500;
        c.farmers.sick = r.sick, c.farmers.wounded = 20;
        if (r.shrine) c.shrineMask = DeityBit(kDeityHealing);
        if (r.blessing == 12) c.blessingCountdown[11][0] = 5;
        if (r.blessing == 4) c.templeBlessing[3][2] = 1;
        if (r.blessing == 41) c.blessingCountdown[3][1] = 5;
        c.clanFlags[MagicAreaSlot(MagicArea::Health)] = static_cast<int16_t>(r.health);
        ScriptVarSetInt(kVarWoundedGroupsHealFaster, r.var187);
        ScriptVarSetInt(kVarWoundedHealFaster, r.var188);
        c.CClan::SeasonUpdate(1);
        EXPECT_EQ(c.farmers.sick, r.sickLeft) << r.what;
        EXPECT_EQ(c.farmers.wounded, r.woundedLeft) << r.what;
    }
}

// Every draw the same value, so that a chance either always or never comes off.
class ConstantRandom : public CRandom15 {
public:
    explicit ConstantRandom(int v) : value(v) {}
    int Next() override { return value; }
    int value;
};

// Calving, on the first unit of seasons 1 and 5: each head of the kept cattle has the chance
// 0.0135 below 500 cows, 0.0108 below 750, else 0.009; each horse 0.0045, times 0.9 above 50
// horses and 0.75 above 100. A chance t / 10000 comes off for a draw d when d % 10000 + 1 < t.
TEST_F(SeasonUpdateTest, CalvingRatesByHerdSize) {
    struct Row {
        int16_t cows, horses;
        int draw;
        int cowsAfter, horsesAfter;
    } rows[] = {
        {400, 0, 133, 800, 0},     {400, 0, 134, 400, 0},     {499, 0, 133, 998, 0},
        {500, 0, 133, 500, 0},     {500, 0, 106, 1000, 0},    {600, 0, 107, 600, 0},
        {749, 0, 106, 1498, 0},    {750, 0, 106, 750, 0},     {800, 0, 88, 1600, 0},
        {800, 0, 89, 800, 0},      {0, 40, 43, 0, 80},        {0, 40, 44, 0, 40},
        {0, 50, 43, 0, 100},       {0, 60, 38, 0, 120},       {0, 60, 39, 0, 60},
        {0, 150, 31, 0, 300},      {0, 150, 32, 0, 150},
    };
    ScriptGameDate = kYear1331 + 7;  // enters unit 8: season 5, first unit
    for (const Row& r : rows) {
        CClan& c = *ClanByIndex(2);
        Strip(c, 100);
        c.persons.clear();
        for (int16_t& seat : c.ring) seat = -1;
        c.food = 500, c.pasture = 200, c.wildLand = 100;
        c.cows = r.cows, c.horses = r.horses;
        ConstantRandom draws(r.draw);
        SetScriptRandom(&draws);
        c.CClan::SeasonUpdate(1);
        SetScriptRandom(&dice);
        EXPECT_EQ(c.cows, r.cowsAfter) << r.cows << " cows, draw " << r.draw;
        EXPECT_EQ(c.horses, r.horsesAfter) << r.horses << " horses, draw " << r.draw;
    }
}

}  // namespace
}  // namespace clan_test
