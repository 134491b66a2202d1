#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <vector>

#include "game/clan/newgame/new_game.h"
#include "game/clan/save/game_file.h"
#include "game/clan/world/known_clans.h"
#include "game/clan/world/zone_model.h"
#include "tests/game/clan/clan_fixture.h"
#include "tests/game/clan/map_fixture.h"

using namespace wymr;

namespace {

using clan_test::ClanTest;
using clan_test::LoadTestMap;
using mapbuild::BoxZone;

// Zones of the query table, in file order:
//  0 "Ford"   10..19 x 10..19, full; neighbours 1, 2, 0 (itself), 1 again
//  1 "Ford"   15..24 x 15..24, overlapping 0, with a hole at (20, 20)
//  2 "Hill"   40..52 x 10..10, width 13 (stray bits set past the width in the file)
//  3 "Marsh"  reserved; 4 "Wild" of the other kind; 5 "Cairn" holy
constexpr const char* kQueryMap = R"(
zone Ford
rect 10 10 10 10
label 12 14
next 1 2 0 1
mask
##########
##########
##########
##########
##########
##########
##########
##########
##########
##########
end
zone Ford
rect 15 15 10 10
label 20 21
next 0 3 4
scale 5
mask
##
#.
end
zone Hill
rect 40 10 13 1
label 41 10
next 0 5
mask
#############
end
zone Marsh
rect 60 0 1 1
label 60 0
bits 0x8000
next 1
mask
#
end
zone Wild
rect 70 0 1 1
label 70 0
bits 0x10 0x2
high 0x1234
next 1
mask
#
end
zone Cairn
rect 80 0 1 1
label 80 0
bits 0x2
next 2
mask
#
end
)";

class ZoneModelTest : public ClanTest {
protected:
    void SetUp() override {
        ClanTest::SetUp();
        SetScriptRandom(&dice);
    }
    void TearDown() override {
        clan_test::ClearTestMap();
        ClanTest::TearDown();
    }
    static std::string QueryBytes() {
        mapbuild::Map m;
        std::string error;
        EXPECT_TRUE(mapbuild::Parse(kQueryMap, m, error)) << error;
        std::string bytes = mapbuild::Write(m, error);
        EXPECT_TRUE(error.empty()) << error;
        return bytes;
    }
    static bool Load(const std::string& bytes) {
        return loadMapBytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), "test.tirnmap");
    }
    void LoadQueryMap() {
        std::string bytes = QueryBytes();
        // Zone 2's mask row: 13 columns in two bytes; the last three bits carry no meaning.
        const size_t row = bytes.find("Hill") + 4 + 2 + 2 + 2 + 2 * 2;
        bytes[row] = static_cast<char>(0xFF), bytes[row + 1] = static_cast<char>(0xFF);
        ASSERT_TRUE(Load(bytes)) << MapLoadError();
    }
    clan_test::ScriptedRandom dice;
};

TEST_F(ZoneModelTest, LoadKeepsEveryFieldAndDropsSelfNeighbours) {
    LoadQueryMap();
    ASSERT_EQ(ZoneCount(), 6);
    const CMapZone& z = *MapZone(1);
    EXPECT_EQ(z.name, "Ford");
    EXPECT_EQ(z.left, 15);
    EXPECT_EQ(z.right, 24);
    EXPECT_EQ(z.bottom, 24);
    EXPECT_EQ(z.labelX, 20);
    EXPECT_EQ(z.labelY, 21);
    EXPECT_EQ(z.stride, 2);
    EXPECT_EQ(z.index, 1);
    EXPECT_EQ(MapZone(2)->stride, 2);  // 13 columns round up to one 16-bit word
    EXPECT_EQ(MapZone(4)->attributes, 0x12340012u);
    EXPECT_EQ(MapZone(0)->neighbours, (std::vector<int16_t>{1, 2, 1}));
    EXPECT_EQ(MapZone(6), nullptr);
}

TEST_F(ZoneModelTest, PointQueries) {
    LoadQueryMap();
    struct Case {
        int x, y, zone;
    } cases[] = {
        {10, 10, 0}, {19, 19, 0}, {17, 17, 0},  // in both: the first in the file wins
        {9, 12, -1}, {12, 9, -1},  // just left of and above zone 0
        {22, 22, -1},  // inside zone 1's rectangle, mask bit clear
        {24, 16, 1}, {52, 10, 2}, {53, 10, -1},  // stray bits past the width do not count
    };
    for (const Case& c : cases) EXPECT_EQ(zoneAt(c.x, c.y), c.zone) << c.x << "," << c.y;
    const std::vector<ZoneRun>& runs = zoneRuns(2);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].firstX, 40);
    EXPECT_EQ(runs[0].lastX, 52);
    EXPECT_EQ(&zoneRuns(2), &runs);  // built once and kept
    EXPECT_EQ(zoneRuns(1).size(), 10u);  // one run a row: the hole ends the lower five early
}

TEST_F(ZoneModelTest, OwnersAndNeighbourLists) {
    LoadQueryMap();
    MapZone(3)->owner = 7;
    EXPECT_EQ(zoneOwner(3), 7);  // a reserved zone answers its stored owner
    EXPECT_EQ(zoneOwner(-1), 0);
    EXPECT_EQ(zoneOwner(6), 0);
    EXPECT_EQ(neighbourZones({0, 1}), (CShortList{0, 1, 2, 3, 4}));
    // Unowned: the neighbour list as the file gives it.
    EXPECT_EQ(clanLandZones(0), (CShortList{1, 2, 1}));
    // Owned: the neighbours, and what borders the neighbours of the same owner.
    MapZone(0)->owner = MapZone(1)->owner = 2;
    EXPECT_EQ(clanLandZones(0), (CShortList{1, 2, 3, 4}));
    EXPECT_EQ(clanLandZones(1), (CShortList{0, 2, 3, 4}));
    EXPECT_TRUE(hasFreeNeighbour(0));  // zone 4
    MapZone(4)->owner = 3;
    MapZone(2)->owner = 3;
    EXPECT_FALSE(hasFreeNeighbour(0));  // 3 is reserved, the rest held
    resetMapState();
    for (const CMapZone& z : mapZones) EXPECT_EQ(z.owner, 0);
}

TEST_F(ZoneModelTest, NamesAndCentres) {
    LoadQueryMap();
    dice.Die(2);
    EXPECT_EQ(zonesNamed("Ford", false), 1);
    EXPECT_EQ(zonesNamed("Hill", false), 2);  // one match draws no die
    EXPECT_EQ(zonesNamed("Fo", false), -1);
    MapZone(2)->owner = 1;
    EXPECT_EQ(zonesNamed("Hill", true), -1);
    int16_t x = -1, y = -1;
    zonesCentre({0, 1}, x, y);
    EXPECT_EQ(x, 16);
    EXPECT_EQ(y, 17);  // 35 / 2, truncated
    zonesCentre({}, x, y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    EXPECT_TRUE(dice.queue.empty());
}

TEST_F(ZoneModelTest, CompassDirections) {
    mapbuild::Map m;
    m.zones.push_back(BoxZone("Here", 100, 100, 1, 1));
    LoadTestMap(m);
    // dx and dy run from the point to the label.
    struct Case {
        int dx, dy;
        const char* word;
    } cases[] = {
        {0, 0, "west"}, {-10, 3, "east"}, {-10, 6, "northeast"}, {10, 6, "northwest"},
        {-10, -6, "southeast"}, {10, -6, "southwest"}, {2, 10, "north"}, {-2, -10, "south"},
        {10, 0, "west"}, {-10, 0, "east"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(compassDirection(0, 100 - c.dx, 100 - c.dy), c.word) << c.dx << "," << c.dy;
    EXPECT_STREQ(compassDirection(-1, 0, 0), "unknown");
}

class ChooseFreeZoneTest : public ZoneModelTest {
protected:
    // Five zones in a row, each next to the following one.
    void LoadRow(std::initializer_list<uint16_t> attributes) {
        mapbuild::Map m = clan_test::RowMap(attributes.size());
        int i = 0;
        for (uint16_t a : attributes) {
            m.zones[static_cast<size_t>(i)].attributes = a;
            if (i > 0) clan_test::Link(m, i - 1, i);
            ++i;
        }
        LoadTestMap(m);
    }
};

TEST_F(ChooseFreeZoneTest, RandomDrawsByKind) {
    LoadRow({0, 0x10, 0x8000, 0, 0});
    MapZone(0)->owner = 1;
    // Kind 2: zone 1 after a miss on the owned zone 0.
    dice.Die(1), dice.Die(2);
    EXPECT_EQ(chooseFreeZone(-1, 2), 1);
    // Kind 0: the reserved zone and the other kind are passed over.
    dice.Die(3), dice.Die(2), dice.Die(4);
    EXPECT_EQ(chooseFreeZone(-1, 0), 3);
    // Kind 1 also wants free land around it: zone 0's only neighbour is held, zone 2 has 3.
    LoadRow({0, 0, 0, 0});
    MapZone(1)->owner = 2;
    dice.Die(1), dice.Die(3);
    EXPECT_EQ(chooseFreeZone(-1, 1), 2);
    EXPECT_TRUE(dice.queue.empty());
}

TEST_F(ChooseFreeZoneTest, TenThousandMissesGiveNoZone) {
    LoadRow({0, 0, 0});
    for (CMapZone& z : mapZones) z.owner = 1;
    struct Counting : CRandom15 {
        int Next() override {
            ++draws;
            return CRandom15::Next();
        }
        int draws = 0;
    } counting;
    SetScriptRandom(&counting);
    EXPECT_EQ(chooseFreeZone(-1, 0), -1);
    EXPECT_EQ(counting.draws, 10000);
    SetScriptRandom(&dice);
    clan_test::ClearTestMap();
    EXPECT_EQ(chooseFreeZone(-1, 0), -1);  // no map: no zone at all
}

// On a full map no caller takes a zone from its holder.
TEST_F(ChooseFreeZoneTest, AFullMapHandsOutNothing) {
    LoadRow({0, 0, 0});
    MakeWorld(40);
    for (int16_t z = 0; z < 3; ++z) ClanByIndex(2)->AddZone(z);
    SetScriptRandom(nullptr);
    CPlayerClan& p = *ThePlayerClan();
    for (int16_t claim : {3, 4}) {
        p.zones = CShortList{};
        p.landClaim = claim;
        EXPECT_EQ(p.HomeZone(-1, 0, true), -1) << claim;
        EXPECT_TRUE(p.zones.Empty()) << claim;
    }
    CClan& late = *ClanByIndex(31);
    late.zones = CShortList{};
    EXPECT_EQ(late.HomeZone(-1, 0, true), -1);
    EXPECT_TRUE(late.zones.Empty());
    EXPECT_EQ(ClanByIndex(2)->zones, (CShortList{0, 1, 2}));
    SetScriptRandom(&dice);
}

TEST_F(ChooseFreeZoneTest, AroundALand) {
    LoadRow({0, 0, 0, 0x8000, 0});
    MapZone(1)->owner = 3;
    MapZone(2)->owner = 3;
    // Land of zone 1: 0, 2 and what borders 2 (3 reserved): one candidate, no die.
    dice.Die(2);
    EXPECT_EQ(chooseFreeZone(1, 2), 0);
    EXPECT_EQ(dice.queue.size(), 1u);
    MapZone(0)->owner = 4;
    EXPECT_EQ(chooseFreeZone(1, 0), -1);
    dice.queue.clear();
    // Candidates sharing near's name are drawn until one comes up.
    mapbuild::Map m = clan_test::RowMap(4);
    m.zones[0].name = m.zones[3].name = "Mead";
    clan_test::Link(m, 0, 1), clan_test::Link(m, 0, 2), clan_test::Link(m, 0, 3);
    LoadTestMap(m);
    MapZone(0)->owner = 5;
    dice.Die(1), dice.Die(2), dice.Die(3);
    EXPECT_EQ(chooseFreeZone(0, 0), 3);
    EXPECT_TRUE(dice.queue.empty());
    m.zones[3].name = "Other";
    LoadTestMap(m);
    MapZone(0)->owner = 5;
    dice.Die(2);
    EXPECT_EQ(chooseFreeZone(0, 0), 2);
}

TEST_F(ZoneModelTest, CorridorBetweenTwoPlaces) {
    mapbuild::Map m;
    auto at = [&](int x, int y) { m.zones.push_back(BoxZone("p", x, y, 1, 1)); };
    // Two centres 10 apart on a line: the box still spans 100 each way.
    at(100, 100), at(110, 100), at(55, 100), at(54, 100), at(105, 150), at(105, 151);
    LoadTestMap(m);
    EXPECT_EQ(zonesBetween({0}, {1}), (CShortList{0, 1, 2, 4}));
    EXPECT_TRUE(zonesBetween({}, {1}).Empty());
    // Due north and south: zones within 100 of the vertical line, nearest the first end first.
    m.zones.clear();
    at(100, 300), at(100, 100), at(150, 200), at(100, 200), at(151, 200), at(100, 250);
    LoadTestMap(m);
    EXPECT_EQ(zonesBetween({0}, {1}), (CShortList{0, 5, 3, 2, 1}));
    // A slanted corridor: only labels within 100 of the line.
    m.zones.clear();
    at(0, 0), at(400, 400), at(200, 200), at(200, 330), at(300, 150);
    LoadTestMap(m);
    EXPECT_EQ(zonesBetween({0}, {1}), (CShortList{0, 2, 3, 1}));
}

TEST_F(ZoneModelTest, KnownClansBetweenAndToward) {
    MakeWorld(6);
    mapbuild::Map m;
    for (int x : {100, 200, 300, 400, 500}) m.zones.push_back(BoxZone("p", x, 100, 40, 1));
    LoadTestMap(m);
    for (int c = 1; c <= 5; ++c) ClanByIndex(c)->AddZone(static_cast<int16_t>(c - 1));
    CClan& player = *PlayerClan();
    player.Relation(3).contact = 1;
    player.Relation(4).contact = 2;
    EXPECT_TRUE(knownClansBetween(0, 5).Empty());
    player.relations.erase(2);
    EXPECT_EQ(knownClansBetween(1, 5), (CShortList{3, 4}));
    EXPECT_TRUE(player.relations.count(2));  // the lookup left a record behind
    ClanByIndex(4)->active = false;  // not listed
    EXPECT_EQ(knownClansBetween(1, 5), (CShortList{3}));
    EXPECT_EQ(knownClansBetween(3, 5), CShortList());
    EXPECT_EQ(knownClansToward(1, 520, 100), (CShortList{3}));
    EXPECT_TRUE(knownClansToward(1, 600, 100).Empty());  // no zone there
}

// One fault per field of a record, and the limits of the format.
TEST_F(ZoneModelTest, MalformedFilesAreRefusedWhole) {
    const std::string good = QueryBytes();
    ASSERT_TRUE(Load(good));
    // The last zone's record: "Cairn", one neighbour, one mask row.
    const size_t z = good.size() - (19 + 5 + 2 + 2);
    struct Truncation {
        size_t at;
        const char* fault;
    } cuts[] = {
        {1, "ends before the zone count"}, {3, "too short for 6 zones"},
        {z + 1, "zone 5: ends early in the width"}, {z + 3, "zone 5: ends early in the height"},
        {z + 5, "zone 5: ends early in the left edge"}, {z + 7, "zone 5: ends early in the top edge"},
        {z + 9, "zone 5: ends early in the label x"}, {z + 11, "zone 5: ends early in the label y"},
        {z + 12, "zone 5: ends early in the name length"}, {z + 15, "zone 5: ends early in the name"},
        {z + 19, "zone 5: ends early in the attributes"},
        {z + 21, "zone 5: ends early in the second attribute half"},
        {z + 23, "zone 5: ends early in the neighbour count"}, {z + 25, "zone 5: ends early in the neighbours"},
        {z + 27, "zone 5: ends early in the mask"},
    };
    for (const Truncation& t : cuts) {
        EXPECT_FALSE(Load(good.substr(0, t.at))) << t.at;
        EXPECT_EQ(MapLoadError(), std::string("test.tirnmap: ") + t.fault) << t.at;
        EXPECT_EQ(ZoneCount(), 0);
    }
    auto patched = [&](size_t at, std::initializer_list<uint8_t> bytes) {
        std::string b = good;
        for (uint8_t v : bytes) b[at++] = static_cast<char>(v);
        return b;
    };
    struct Fault {
        std::string bytes;
        const char* fault;
    } faults[] = {
        {good + '\0', "1 bytes run on past the last zone"},
        {patched(0, {0x00, 0x80}), "holds 32768 zones, more than 32767"},
        {patched(0, {0xFF, 0x7F}), "too short for 32767 zones"},
        {patched(z + 12, {100}), "zone 5: name of 100 bytes, more than 99"},
        {patched(z + 24, {6, 0}), "zone 5: neighbour 6 outside the table"},
        {patched(z + 4, {0x00, 0x80}), "zone 5: rectangle or label past 32767"},
        {patched(z, {0x02, 0x00, 0x00, 0x00, 0xFF, 0x7F}), "zone 5: rectangle or label past 32767"},
        {patched(z + 8, {0xFF, 0x7F}), "zone 5: rectangle or label past 32767"},
        {patched(z, {0x00, 0x04, 0x00, 0x04}), "zone 5: mask of 131072 bytes, more than 65535"},
        // What the format lets be checked beyond sizes: a name of text, a zone of pixels.
        {patched(z, {0x00, 0x00}), "zone 5: no width or height"},
        {patched(z + 2, {0x00, 0x00}), "zone 5: no width or height"},
        {patched(z + 14, {0xBC}), "zone 5: name holds a byte that is not text"},
        {patched(z + 14, {'\n'}), "zone 5: name holds a byte that is not text"},
        {patched(z + 14, {0x01}), "zone 5: name holds a byte that is not text"},
        {patched(good.size() - 2, {0x00}), "zone 5: mask covers no pixel"},
    };
    for (const Fault& f : faults) {
        EXPECT_FALSE(Load(f.bytes)) << f.fault;
        EXPECT_EQ(MapLoadError(), std::string("test.tirnmap: ") + f.fault);
        EXPECT_EQ(ZoneCount(), 0);
    }
}

TEST_F(ZoneModelTest, LoadMapThroughTheFileLayer) {
    const std::string bytes = QueryBytes();
    PutBytes("rom/WyMr/Map.tirnmap", std::vector<uint8_t>(bytes.begin(), bytes.end()));
    EXPECT_TRUE(loadMap("rom://WyMr/Map.tirnmap")) << MapLoadError();
    EXPECT_EQ(ZoneCount(), 6);
    EXPECT_FALSE(loadMap("rom://WyMr/None.tirnmap"));
    EXPECT_EQ(MapLoadError(), "rom://WyMr/None.tirnmap: cannot be opened");
    EXPECT_EQ(ZoneCount(), 0);
    EXPECT_EQ(zoneAt(12, 12), -1);
    // A downloaded data set is read below its root in place of the shipped folder.
    PutBytes("ram/dl/WyMr/Map.tirnmap", std::vector<uint8_t>(bytes.begin(), bytes.end()));
    downloadedDataRoot = "ram://dl";
    EXPECT_TRUE(loadMap("rom://data/WyMr/Map.tirnmap")) << MapLoadError();
    downloadedDataRoot.clear();
    EXPECT_EQ(ZoneCount(), 6);
}

TEST_F(ZoneModelTest, OwnersTravelInTheSavedGame) {
    MakeWorld(44);
    LoadQueryMap();
    ClanByIndex(3)->AddZone(1);
    ClanByIndex(5)->AddZone(4);
    const std::string saved = GameFileBytes();
    // The block is the last section before the four-byte trailer.
    const size_t block = saved.size() - 4 - 2 * 7;
    EXPECT_EQ(saved.substr(block, 6), std::string("\x06\x00\x00\x00\x03\x00", 6));
    resetMapState();
    ASSERT_EQ(ReadGameFileBytes(saved), 0);
    EXPECT_EQ(zoneOwner(1), 3);
    EXPECT_EQ(zoneOwner(4), 5);
    // Against a map of another size the whole load fails and no owner moves.
    mapbuild::Map other = clan_test::RowMap(5);
    LoadTestMap(other);
    MapZone(2)->owner = 9;
    EXPECT_EQ(ReadGameFileBytes(saved), SaveCode("frmt"));
    EXPECT_EQ(zoneOwner(2), 9);
    EXPECT_EQ(zoneOwner(1), 0);
}

}  // namespace

namespace {

std::string SampleRegionText() {
    std::ifstream in(std::string(K7Q_TEST_SOURCE_DIR) + "/data/map/region.txt", std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The sample region: every home the world content names is one zone, and a new game over it
// settles the world's clans on land of their own.
TEST_F(ZoneModelTest, SampleRegionTakesANewGame) {
    mapbuild::Map m;
    std::string error;
    ASSERT_TRUE(mapbuild::Parse(SampleRegionText(), m, error)) << error;
    LoadTestMap(m);
    for (const auto& [clan, name] : World().homeZones) {
        int named = 0;
        for (const CMapZone& z : mapZones) named += z.name == name;
        EXPECT_EQ(named, 1) << clan << " " << name;
    }
    ASSERT_EQ(World().tribeRoutePlaces.size(), WorldContent::kTribeRoutePlaces);
    for (const std::string& name : World().tribeRoutePlaces) EXPECT_GE(zonesNamed(name, false), 0) << name;
    int other = 0;
    for (const CMapZone& z : mapZones) other += z.Has(CMapZone::kOtherKind);
    EXPECT_GT(other, 0);
    // The new game seeds the dice from the clock; a run of fixed seeds covers the draws
    // where a zone was handed to two clans.
    for (uint32_t seed = 1; seed <= 40; ++seed) {
        LoadTestMap(m);
        ResetGameState();
        dice.Seed(seed);
        ThePlayerClan()->SetStartingWealth(1);
        SetupNewGameWorld(0);
        ASSERT_EQ(ClanCount(), 44);
        EXPECT_EQ(MapZone(PlayerClan()->zones[0])->name, "Stonehollow");
        for (const auto& [clan, name] : World().homeZones)
            if (clan <= ClanCount() && !ClanByIndex(clan)->zones.Empty()) {
                EXPECT_EQ(MapZone(ClanByIndex(clan)->zones[0])->name, name) << "seed " << seed << " clan " << clan;
            }
        int placed = 0;
        std::vector<int> listed(mapZones.size());
        for (int c = 1; c <= ClanCount(); ++c) {
            const CClan& clan = *ClanByIndex(c);
            placed += !clan.zones.Empty();
            for (int16_t z : clan.zones.Items()) {
                EXPECT_EQ(zoneOwner(z), c) << "seed " << seed;
                ++listed[static_cast<size_t>(z)];
            }
        }
        for (const CMapZone& z : mapZones) EXPECT_EQ(listed[static_cast<size_t>(z.index)], z.owner != 0) << seed;
        // All but 7 and 20 (not placed at a new game) and the factions without a place.
        EXPECT_EQ(placed, 29) << "seed " << seed;
        EXPECT_FALSE(PlayerClan()->AdjacentClans().Empty());
    }
}

}  // namespace
