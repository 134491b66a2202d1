// The management screens' constant tables: the seasons by date with Sacred Time, the menu
// buttons by kind, the blessing captions and filter segments, and the stats grid's lines.
#include <gtest/gtest.h>

#include <string>

#include "game/screens/kit/management_tables.h"
#include "tests/game/screens/screen_fixture.h"

namespace zu::test {
namespace {

// Holds the lookups to fixed rows: a date gives a season index, and that index gives the name,
// caption and picture, while a kind gives a menu button, a blessing caption and filter segments.
// The stats grid is then built from a clan whose numbers are set first, once for each value of the
// layout flag. An entry changed in the tables has to be changed in these rows too.
TEST(ManagementTables, SeasonsByDateWithSacredTimeShowingTheStormPicture) {
    const struct {
        int date;
        int season;
        const char *name, *caption, *picture;
    } rows[] = {
        {14630, 0, "Sea", "Sea Season", "WyMr/textures/M/SeaSeason.png"},
        {14631, 0, "Sea", "Sea Season", "WyMr/textures/M/SeaSeason.png"},
        {14632, 1, "Fire", "Fire Season", "WyMr/textures/M/FireSeason.png"},
        {14634, 2, "Earth", "Earth Season", "WyMr/textures/M/EarthSeason.png"},
        {14636, 3, "Dark", "Dark Season", "WyMr/textures/M/DarknessSeason.png"},
        {14639, 4, "Storm", "Storm Season", "WyMr/textures/M/StormSeason.png"},
        {14640, 5, "Sacred", "Sacred Time", "WyMr/textures/M/StormSeason.png"},
        {14641, 0, "Sea", "Sea Season", "WyMr/textures/M/SeaSeason.png"},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(seasonIndex(r.date), r.season) << r.date;
        // Index 5 alone counts as Sacred Time: 14639 before it and 14641 after it must both answer
        // false.
        EXPECT_EQ(isSacredTime(r.date), r.season == 5) << r.date;
        const SeasonRow& s = seasonRow(seasonIndex(r.date));
        EXPECT_STREQ(s.name, r.name) << r.date;
        EXPECT_STREQ(s.caption, r.caption) << r.date;
        EXPECT_STREQ(s.picture, r.picture) << r.date;
    }
}

TEST(ManagementTables, MenuButtonsCaptionsAndSegmentsByKind) {
    const struct {
        int kind;
        const char* button;
        const char* captionStart;
        size_t segments;
    } rows[] = {
        {0, nullptr, "These blessings affect scouting.", 3},
        {1, "MHButFarming", "These blessings affect Farming.", 3},
        {2, "MHButRelations", "These blessings affect Relations.", 3},
        {3, "MHButTrade", "These blessings affect Trade.", 3},
        {4, "MHButWar", "These blessings affect War.", 3},
        {5, "MHButClan", "These blessings affect Clan.", 3},
        {6, "MHButMagic", "Mythwalks correspond to myths.", 2},
        {7, "MHButMap", "These blessings affect scouting.", 3},
        {8, "MHButLore", "", 3},
        {10, "MHButControls", "", 3},
        {11, nullptr, "", 3},
        {222, "MHButManual", "", 3},
    };
    for (const auto& r : rows) {
        if (r.button) EXPECT_STREQ(menuButtonFor(r.kind), r.button) << r.kind;
        else EXPECT_EQ(menuButtonFor(r.kind), nullptr) << r.kind;
        // Searching backwards from position 0 can match at the start and nowhere else, so a result
        // of 0 means the caption begins with captionStart. An empty start matches any caption,
        // which leaves the wording open for kinds 8, 10, 11 and 222.
        EXPECT_EQ(std::string(blessingCaption(r.kind)).rfind(r.captionStart, 0), 0u) << r.kind;
        EXPECT_EQ(blessingFilterSegments(r.kind).size(), r.segments) << r.kind;
    }
    // The order of the segments is compared as well as their number.
    EXPECT_EQ(blessingFilterSegments(6), (std::vector<std::string>{"Performable", "All"}));
    EXPECT_EQ(blessingFilterSegments(1), (std::vector<std::string>{"Active", "Known", "All"}));
    EXPECT_EQ(menuButtonNames(true)[9], std::string("MHButManual"));
    EXPECT_EQ(menuButtonNames(false)[9], std::string("MHButMoreInfo"));
}

class StatsGrid : public ScreenTest {};

TEST_F(StatsGrid, LinesFromTheClanWithWeaponthanesAbridgedOnSmallLayouts) {
    clan->cows = 321;
    clan->food = 654;
    clan->goods = 87;
    clan->magic = 9;
    // Four different numbers that add up to 16, so a grid that leaves one out shows 6, 15, 14 or
    // 13 instead.
    clan->weaponthanes = {10, 1, 2, 3};
    // Taken after the weaponthanes are set, so that the expected number and the grid count the
    // same clan.
    const int population = clan->TotalPopulation() + clan->ChildCount();
    const std::array<std::string, 6> large = statsGridTexts(*clan, true);
    EXPECT_EQ(large[0], "Cows: 321");
    EXPECT_EQ(large[1], "Food: 654");
    EXPECT_EQ(large[2], "Population: " + std::to_string(population));
    EXPECT_EQ(large[3], "Goods: 87");
    EXPECT_EQ(large[4], "Magic: 9");
    EXPECT_EQ(large[5], "Weaponthanes: 16");
    EXPECT_EQ(statsGridTexts(*clan, false)[5], "Wpnthanes: 16");
}

}  // namespace
}  // namespace zu::test
