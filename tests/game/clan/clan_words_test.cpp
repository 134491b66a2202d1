/*
 * Checks the answers a clan gives from fixed tables and limits: words for mood, weapons and
 * market, prices and ratings of fortifications, the order of healing, and raid strength by season.
 * Each test builds its own world with MakeWorld, writes the clan's fields directly and compares
 * what the methods return. Building and healing change the clan in place, so later checks in a
 * test start from what earlier ones left. Raid strength also depends on the player's clan and on
 * script variables.
 */
#include <string>

#include "tests/game/clan/map_fixture.h"
#include "tests/game/clan/clan_fixture.h"

using namespace wymr;

using clan_test::ClanTest;
using clan_test::MakePerson;

TEST_F(ClanTest, MoodWordsAndFortifications) {
    MakeWorld(2);
    CClan& c = *ClanByIndex(2);
    const struct {
        int16_t mood;
        const char* word;
    } moods[] = {{5, "reserved"}, {6, "optimistic"}, {-6, "worried"}, {-66, "grim"}, {66, "jubilant"}};
    for (const auto& m : moods) {
        c.mood = m.mood;
        EXPECT_EQ(std::string(c.MoodWord()), m.word) << m.mood;
    }
    // The field is a mask with one bit for each fortification. The number passed in counts the
    // missing ones that can be bought, from 1: with nothing built, 1 is bit 0 at 25 and 2 is bit 2
    // at 50, the Hillfort on bit 1 being skipped.
    c.fortifications = 0;
    EXPECT_EQ(c.NthBuildablePrice(1), 25);
    EXPECT_EQ(c.NthBuildablePrice(2), 50);
    c.fortifications = 0xFD;  // all but the Hillfort
    EXPECT_EQ(c.NthBuildablePrice(1), 0);
    c.goods = 100;
    EXPECT_EQ(c.BuildNthFortification(1), 0);
    EXPECT_EQ(c.goods, 100);
    // 0x3D sets bits 0 and 2 to 5, so the first missing one is bit 6, at 10: goods go from 100 to
    // 90.
    c.fortifications = 0x3D;  // five of the six counted ones
    EXPECT_EQ(c.BuildNthFortification(1), 100);  // the watch tower
    EXPECT_EQ(c.goods, 90);
}

TEST_F(ClanTest, MarketAndMarkedZones) {
    MakeWorld(24);
    CClan& p = *PlayerClan();
    EXPECT_STREQ(p.MarketText(), "None");
    // Four routes give Seasonal; losing one to an inactive partner leaves three, which give
    // Annual.
    for (int c : {2, 3, 4, 5}) p.Relation(c).tradeRoute = true;
    EXPECT_STREQ(p.MarketText(), "Seasonal");
    ClanByIndex(5)->active = false;  // an inactive partner does not count
    EXPECT_STREQ(p.MarketText(), "Annual");
    EXPECT_STREQ(ClanByIndex(23)->MarketText(), "Weekly");
    EXPECT_STREQ(ClanByIndex(2)->MarketText(), "Seasonal");

    mapbuild::Map m = clan_test::RowMap(2);
    // The marker is on the map's zone, not on the clan: holding zone 0 is not enough, gaining zone
    // 1 is.
    m.zones[1].attributes = CMapZone::kMarker;
    clan_test::LoadTestMap(m);
    p.AddZone(0);
    EXPECT_FALSE(p.HasMarkedZone());
    p.AddZone(1);
    EXPECT_TRUE(p.HasMarkedZone());
    clan_test::ClearTestMap();
}

TEST_F(ClanTest, WordsByTheirTables) {
    MakeWorld(44);
    CClan& c = *ClanByIndex(2);
    // Both ends of the bands: 51 to 65 is splendid, 36 to 50 happy, 21 to 35 contented. Below zero
    // the limits are mirrored, with -5 still reserved and -21 already dissatisfied.
    const struct {
        int16_t mood;
        const char* word;
    } moods[] = {{66, "jubilant"}, {65, "splendid"}, {51, "splendid"}, {50, "happy"}, {36, "happy"}, {35, "contented"},
                 {21, "contented"}, {20, "optimistic"}, {-5, "reserved"}, {-20, "worried"}, {-21, "dissatisfied"},
                 {-35, "dissatisfied"}, {-36, "gloomy"}, {-50, "gloomy"}, {-51, "ugly"}, {-65, "ugly"}};
    for (const auto& m : moods) {
        c.mood = m.mood;
        EXPECT_STREQ(c.MoodWord(), m.word) << m.mood;
    }
    const char* types[] = {"This is a War clan.", "This is a Balanced clan.", "This is a Peace clan."};
    for (int16_t t = 0; t <= 2; ++t) {
        c.clanType = t;
        EXPECT_STREQ(c.ClanTypeText(), types[t]);
    }
    c.swordTradition = 2;
    EXPECT_STREQ(c.WeaponWord(), "Sword");
    c.swordTradition = 0;
    EXPECT_STREQ(c.WeaponWord(), "Spear");
    const struct {
        int clan;
        const char* word;
    } missiles[] = {{9, "arrows"}, {34, "arrows"}, {12, "rocks"}, {18, "slingstones"}, {21, "slingstones"},
                    {41, "slingstones"}, {25, "javelins"}, {2, "missiles"}, {33, "missiles"}};
    for (const auto& m : missiles) EXPECT_STREQ(ClanByIndex(m.clan)->MissileWord(), m.word) << m.clan;
    // Goes through all 44 clans, so a clan wrongly added to the six on foot shows as well as one
    // left out.
    for (int i = 1; i <= 44; ++i) {
        const bool onFoot = i == 29 || i == 31 || i == 32 || i == 37 || i == 41 || i == 42;
        EXPECT_EQ(ClanByIndex(i)->IsMounted(), !onFoot) << i;
    }
}

TEST_F(ClanTest, FortificationsByTheirTable) {
    MakeWorld(2);
    CClan& c = *ClanByIndex(2);
    c.fortifications = 0xFF;
    EXPECT_STREQ(c.BuiltFortificationsText(),
                 "Ditch\nHillfort\nRamparts\nStake Perimeter\nWooden Stockade\nStone Wall\nWatch Tower\nImproved Stone Wall");
    EXPECT_STREQ(c.MissingFortificationsText(), "");
    c.fortifications = 0;
    EXPECT_STREQ(c.MissingFortificationsText(), "Ditch\nRamparts\nStake Perimeter\nWooden Stockade\nStone Wall\nWatch Tower");
    // Prices in bit order, the Hillfort left out; the improved wall can be bought.
    const int16_t prices[] = {25, 50, 40, 75, 150, 10, 150, 0};
    // Seven can be bought, so n = 8 runs past the end and gives 0.
    for (int16_t n = 1; n <= 8; ++n) EXPECT_EQ(c.NthBuildablePrice(n), prices[n - 1]) << n;
    // Ratings of each fortification alone.
    const int16_t ratings[] = {1, 9, 3, 2, 6, 8, 1, 10};
    for (int bit = 0; bit < 8; ++bit) {
        c.fortifications = static_cast<uint16_t>(1u << bit);
        EXPECT_EQ(c.FortificationRating(1), ratings[bit]) << bit;
        EXPECT_EQ(c.FortificationRating(2), ratings[bit]) << bit;
    }
    c.fortifications = 0x11;
    c.treasures.AddTreasure(63);
    EXPECT_EQ(c.FortificationRating(1), 7 + 2);
    // The player's rating grows by variable 1315 percent, before the treasure.
    CClan& p = *PlayerClan();
    // Bits 0 and 4 rate 1 + 6 = 7. With 50 percent more that is 10.5, cut to 10, and the
    // treasure's 2 then makes 12. Had the percentage covered the treasure too, 9 would have grown
    // to 13.
    p.fortifications = 0x11;
    ScriptVarSetInt(kVarFortificationPercent, 50);
    EXPECT_EQ(p.FortificationRating(1), 10);
    p.treasures.AddTreasure(63);
    EXPECT_EQ(p.FortificationRating(1), 12);
    // Code 0175 raises the hillfort for nothing.
    c.fortifications = 0, c.goods = 40;
    // The leading zero makes the code octal, 125 in decimal. It is not a position in the list, and
    // it comes back unchanged as the result.
    EXPECT_EQ(c.BuildNthFortification(0175), 0175);
    EXPECT_EQ(c.fortifications, 1u << 1);
    EXPECT_EQ(c.goods, 40);
    // The third buildable (stake perimeter, 40) takes the goods down to 0, not below.
    c.goods = 30;
    c.BuildNthFortification(3);
    EXPECT_EQ(c.fortifications, (1u << 1) | (1u << 3));
    EXPECT_EQ(c.goods, 0);
}

TEST_F(ClanTest, HealingWoundedPersonsFirst) {
    MakeWorld(2);
    CClan& c = *ClanByIndex(2);
    c.persons.clear();
    c.persons.push_back(MakePerson(2, "Arn", 'm', 0, {1, 1, 1, 1, 1, 1, 1}));
    c.persons.push_back(MakePerson(2, "Vara", 'f', 0, {1, 1, 1, 1, 1, 1, 1}));
    c.persons[0].SetWoundedSeasons(2);
    c.persons[1].SetWoundedSeasons(2);
    c.persons[1].status = 1;  // away: not healed here
    c.weaponthanes = {10, 0, 0, 5};
    c.farmers = {100, 0, 0, 4};
    // One of the three goes to Arn and clears both his seasons at once; two go to the
    // weaponthanes, wounded 5 to 3 and healthy 10 to 12. Nothing is left for the farmers.
    c.HealWounded(3);
    EXPECT_EQ(c.persons[0].woundedSeasons, 0);
    EXPECT_GT(c.persons[1].woundedSeasons, 0);
    EXPECT_EQ(c.weaponthanes.wounded, 3);
    EXPECT_EQ(c.weaponthanes.healthy, 12);
    EXPECT_EQ(c.farmers.wounded, 4);
    // Past the weaponthanes the rest heals from the groups.
    c.HealWounded(5);
    // The weaponthanes' last three wounded take 3 of the 5, and the farmers get the other 2.
    EXPECT_EQ(c.weaponthanes.wounded, 0);
    EXPECT_EQ(c.farmers.wounded, 2);
}

TEST_F(ClanTest, WhoConsidersARaidEachSeason) {
    MakeWorld(44);
    CClan& p = *PlayerClan();
    // The table below needs this setting: clan 42 stays at home while the player has no tribe, and
    // two weaponthanes are the most the wanderers will still raid against.
    p.tribe = 1;
    p.Relation(31).contact = 1;
    p.weaponthanes.healthy = 2;
    const struct {
        int clan;
        int bySeason[6];
    } rows[] = {
        {2, {0, 2, 0, 0, 5, 0}},   {34, {5, 5, 5, 0, 0, 0}}, {41, {0, 0, 0, 2, 5, 0}}, {42, {5, 5, 5, 0, 5, 5}},
        {37, {0, 5, 0, 0, 0, 0}},  {31, {0, 2, 0, 0, 0, 0}}, {32, {0, 0, 0, 0, 0, 0}}, {30, {0, 0, 0, 0, 0, 0}},
        {20, {0, 0, 0, 0, 0, 0}},  // inactive
        {28, {0, 0, 0, 0, 0, 0}},  // an inactive special faction with no rule
    };
    for (const auto& r : rows)
        for (int s = 1; s <= 6; ++s)
            EXPECT_EQ(ClanByIndex(r.clan)->SeasonalRaidStrength(s), r.bySeason[s - 1]) << r.clan << " season " << s;
    // Clan 42 waits while the player has no tribe or variable 1085 is set; the wanderers
    // while the player has more than two weaponthanes.
    ScriptVarSetBool(kVarClan42NoRaids, true);
    EXPECT_EQ(ClanByIndex(42)->SeasonalRaidStrength(1), 0);
    // Set back first, so that the next 0 comes from the missing tribe alone.
    ScriptVarSetBool(kVarClan42NoRaids, false);
    p.tribe = 0;
    EXPECT_EQ(ClanByIndex(42)->SeasonalRaidStrength(1), 0);
    p.weaponthanes.healthy = 3;
    // Season 2 is the one in which clan 31 had a strength of 2 above, so the 0 here is due to the
    // third weaponthane.
    EXPECT_EQ(ClanByIndex(31)->SeasonalRaidStrength(2), 0);
    ClanByIndex(34)->active = false;  // special factions act whether active or not
    EXPECT_EQ(ClanByIndex(34)->SeasonalRaidStrength(1), 5);
}
