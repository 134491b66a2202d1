#include <string>

#include "tests/game/clan/map_fixture.h"
#include "tests/game/clan/clan_fixture.h"

using namespace wymr;

using clan_test::ClanTest;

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
    c.fortifications = 0;
    EXPECT_EQ(c.NthBuildablePrice(1), 25);
    EXPECT_EQ(c.NthBuildablePrice(2), 50);
    c.fortifications = 0xFD;  // all but the Hillfort
    EXPECT_EQ(c.NthBuildablePrice(1), 0);
    c.goods = 100;
    EXPECT_EQ(c.BuildNthFortification(1), 0);
    EXPECT_EQ(c.goods, 100);
    c.fortifications = 0x3D;  // five of the six counted ones
    EXPECT_EQ(c.BuildNthFortification(1), 100);  // the watch tower
    EXPECT_EQ(c.goods, 90);
}

TEST_F(ClanTest, MarketAndMarkedZones) {
    MakeWorld(24);
    CClan& p = *PlayerClan();
    EXPECT_STREQ(p.MarketText(), "None");
    for (int c : {2, 3, 4, 5}) p.Relation(c).tradeRoute = true;
    EXPECT_STREQ(p.MarketText(), "Seasonal");
    ClanByIndex(5)->active = false;  // an inactive partner does not count
    EXPECT_STREQ(p.MarketText(), "Annual");
    EXPECT_STREQ(ClanByIndex(23)->MarketText(), "Weekly");
    EXPECT_STREQ(ClanByIndex(2)->MarketText(), "Seasonal");

    mapbuild::Map m = clan_test::RowMap(2);
    m.zones[1].attributes = CMapZone::kMarker;
    clan_test::LoadTestMap(m);
    p.AddZone(0);
    EXPECT_FALSE(p.HasMarkedZone());
    p.AddZone(1);
    EXPECT_TRUE(p.HasMarkedZone());
    clan_test::ClearTestMap();
}
