// The scene code's gifts to other clans, harm to them and their zones, through the interpreter.
#include <functional>
#include <vector>

#include "game/clan/flow/scene_flow_link.h"
#include "tests/game/clan/builtin_eval.h"
#include "tests/game/clan/clan_fixture.h"
#include "tests/game/clan/map_fixture.h"

using namespace wymr;

namespace clan_test {
namespace {

// Runs the built-ins that move goods, people, fortifications and zones between clans, then looks
// at the clans directly. Variables 1 to 6 refer to the clans of the same number, so V(2) in a row
// means clan 2 and L(2) is a mere number. The table tests set the fields they check before each
// row, while the zone test is one sequence in which each step starts from the map the last one
// left.
class ClanHarmTest : public ClanTest {
protected:
    void SetUp() override {
        ClanTest::SetUp();
        MakeWorld(6);
        InstallSceneFlow();
        p = PlayerClan();
        other = ClanByIndex(2);
        for (int c = 1; c <= 6; ++c) ScriptVars[c] = ClanReference(c);
    }
    // The map is cleared before the base class resets the clans, and after tests that made none as
    // well.
    void TearDown() override {
        ClearTestMap();
        ClanTest::TearDown();
    }
    CClan* p = nullptr;
    CClan* other = nullptr;
};

TEST_F(ClanHarmTest, GiftsFromThePlayerClan) {
    ScriptVars[10].AssignInt(31990);
    // The giver loses at most what it has, yet the receiver is credited in full: 10 cows with a
    // gift of 30 leave 0 and 5 + 30 = 35. Above 32000 the stocks differ: cows stay at 31990 while
    // goods stop at 32000, and the player still pays in both cases. A negative gift turns this
    // round, so 5 horses come in although clan 2 had just 3.
    const struct {
        const char* what;
        std::vector<uint16_t> code;
        // A pointer to member lets one loop set and check a different stock in each row.
        int16_t CClan::*field;
        int ours, theirs, ourAfter, theirAfter;
    } cases[] = {
        {"more cows than we have: all ours go, they get the full amount", {0x634, V(2), L(30)}, &CClan::cows, 10, 5, 0, 35},
        {"a herd above 32000 is not stored", {0x634, V(2), L(20)}, &CClan::cows, 40, 31990, 20, 31990},
        {"food", {0x635, V(2), L(40)}, &CClan::food, 100, 7, 60, 47},
        {"goods", {0x636, V(2), L(40)}, &CClan::goods, 30, 7, 0, 47},
        {"goods stop at 32000", {0x636, V(2), L(40)}, &CClan::goods, 50, 31990, 10, 32000},
        {"horses taken back: theirs never below 0", {0x637, V(2), L(-5)}, &CClan::horses, 10, 3, 15, 0},
        {"a number is no clan", {0x634, L(2), L(5)}, &CClan::cows, 10, 5, 10, 5},
    };
    for (const auto& k : cases) {
        p->*k.field = static_cast<int16_t>(k.ours);
        other->*k.field = static_cast<int16_t>(k.theirs);
        Eval(k.code);
        EXPECT_EQ(p->*k.field, k.ourAfter) << k.what;
        EXPECT_EQ(other->*k.field, k.theirAfter) << k.what;
    }
}

TEST_F(ClanHarmTest, HarmToAClan) {
    // People change state and are not removed: in every row healthy, sick and wounded still add up
    // to 10.
    const struct {
        const char* what;
        std::vector<uint16_t> code;
        int healthy, sick, wounded;  // the weaponthanes after, from 10 healthy
    } cases[] = {
        {"some weaponthanes fall sick", {0x6EF, V(2), L(4)}, 6, 4, 0},
        {"more than there are: all of them", {0x6EF, V(2), L(20)}, 0, 10, 0},
        {"nothing for 0", {0x6EF, V(2), L(0)}, 10, 0, 0},
        {"some are wounded", {0x702, V(2), L(3)}, 7, 0, 3},
        {"an index outside the clans: nothing", {0x702, L(99), L(3)}, 10, 0, 0},
    };
    for (const auto& k : cases) {
        other->weaponthanes = CPopulationGroup();
        other->weaponthanes.healthy = 10;
        Eval(k.code);
        EXPECT_EQ(other->weaponthanes.healthy, k.healthy) << k.what;
        EXPECT_EQ(other->weaponthanes.sick, k.sick) << k.what;
        EXPECT_EQ(other->weaponthanes.wounded, k.wounded) << k.what;
    }

    // The other groups are emptied so that all 12 wounded must come from farmers and weaponthanes.
    // How they are divided is left open, so the sums are checked: 100 - 12 = 88 stay healthy.
    for (CPopulationGroup* g : {&other->nobles, &other->thralls, &other->hunters, &other->crafters}) *g = CPopulationGroup();
    other->farmers = other->weaponthanes = CPopulationGroup();
    other->farmers.healthy = other->weaponthanes.healthy = 50;
    Eval({0x704, V(2), L(12)});
    EXPECT_EQ(other->farmers.wounded + other->weaponthanes.wounded, 12);
    EXPECT_EQ(other->farmers.healthy + other->weaponthanes.healthy, 88);
}

TEST_F(ClanHarmTest, FortificationsWrecked) {
    // A share from 10 to 99 is a percentage of the bits set among 0 to 7, rounded down but at
    // least one: 70 percent of 8 is 5.6, so five go. 0x40 goes first, then 0x08; 0x01 and 0x10
    // follow, then 0x20, 0x04, 0x80 and 0x02. Four taken from 0xFF are 0x59, which leaves 0xA6.
    // Bits that are not set are passed over, so 0x19 loses 0x08 first.
    const struct {
        const char* what;
        uint16_t before;
        int share;
        uint16_t after;
    } cases[] = {
        {"100 or more wrecks everything, bits above 7 too", 0x3FF, 150, 0},
        {"below 10 counts bits: 5 of 3", 0x07, 5, 0},
        {"0 still takes 0x40", 0x41, 0, 0x01},
        {"1 without 0x40 takes 0x08", 0x19, 1, 0x11},
        {"50 percent of 8 in the fixed order", 0xFF, 50, 0xA6},
        {"70 percent of 8: five", 0xFF, 70, 0x86},
        {"80 percent of 8: six", 0xFF, 80, 0x82},
        {"90 percent of 8: seven, 0x02 last", 0xFF, 90, 0x02},
        {"9 counts bits: all 8", 0xFF, 9, 0},
        {"10 is a percentage: one of 8", 0xFF, 10, 0xBF},
        {"10 percent is at least one", 0x03, 10, 0x02},
        {"nothing among bits 0..7", 0x100, 50, 0x100},
    };
    for (const auto& k : cases) {
        other->fortifications = k.before;
        Eval({0x624, V(2), L(k.share)});
        EXPECT_EQ(other->fortifications, k.after) << k.what;
    }
    p->fortifications = 0x40;
    Eval({0x624, L(99), L(0)});
    EXPECT_EQ(p->fortifications, 0);  // the first clan stands in for a bad index
}

TEST_F(ClanHarmTest, ZonesChangeHands) {
    // Zone 1 is of the other kind; clan 3 holds 0 next to clan 2's 3, and 2 is free beside it.
    MakeMap({{3, {3}}, {0, {}, CMapZone::kOtherKind}, {0, {3}}, {2, {}}, {1, {}}});
    // Each gain uses up a zone: clan 2 takes the free zone 2 beside its own, clan 4 takes zone 1,
    // and so clan 5 finds nothing. Changing this order changes the results.
    Eval({0x620, V(2)});
    EXPECT_EQ(other->zones, (CShortList{3, 2}));
    EXPECT_EQ(zoneOwner(2), 2);
    Eval({0x620, V(4)});
    EXPECT_EQ(ClanByIndex(4)->zones, (CShortList{1}));  // no zone yet: one of the other kind
    Eval({0x620, V(5)});
    EXPECT_TRUE(ClanByIndex(5)->zones.Empty());  // none left: zone 0 stays clan 3's
    EXPECT_EQ(zoneOwner(0), 3);

    // The flag is set by hand to a value the map does not support, so it can only turn false if
    // the relations are worked out again.
    p->Relation(2).nearby = true;
    Eval({0x627, V(2)});
    EXPECT_EQ(other->zones, (CShortList{3}));
    EXPECT_EQ(zoneOwner(2), 0);
    EXPECT_FALSE(p->Relation(2).nearby);  // recomputed
    p->Relation(3).adjacent = true;
    Eval({0x627, V(6)});
    EXPECT_FALSE(p->Relation(3).adjacent);  // no zones, still recomputed

    // A plain 3 is not a reference to clan 3, so nothing moves and the next call still finds zone
    // 0 in that clan's hands.
    EXPECT_FALSE(Eval({0x639, L(3), V(2)}).IsTrue());
    EXPECT_TRUE(Eval({0x639, V(3), V(2)}).IsTrue());  // clan 3 had one zone, now clan 2's
    EXPECT_EQ(zoneOwner(0), 2);
    EXPECT_TRUE(ClanByIndex(3)->zones.Empty());
}

}  // namespace
}  // namespace clan_test
