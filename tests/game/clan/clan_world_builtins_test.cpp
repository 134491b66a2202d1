// The scene code's built-ins over the world's clans and tribes, on a small world with a map:
// filters on raids, the map and tribes; choices, tests and sums; clans and tribes that come
// and go. Each family is one table of cases run through the interpreter.
#include <vector>

#include "game/clan/flow/scene_flow_link.h"
#include "game/clan/record/tribe.h"
#include "game/scene/pending/pending_queue.h"
#include "tests/game/clan/builtin_eval.h"
#include "tests/game/clan/clan_fixture.h"
#include "tests/game/clan/map_fixture.h"

using namespace wymr;

namespace clan_test {
namespace {

using Ids = std::vector<int>;

void SetClans(int var, Ids clans) {
    ScriptVars[var].Clear();
    for (int c : clans) ScriptVars[var].AddClan(c);
}

// A tribe member is put together by hand: the kind tag in the high 16 bits, the id in the low 16.
void SetTribes(int var, Ids tribes) {
    ScriptVars[var].Clear();
    for (int t : tribes) ScriptVars[var].AddMember(kScriptTribeTag << 16 | t);
}

// Clans 1..8; clan k holds zone k - 1 at height heights[k - 1]; zones 3-4-5 (clans 4, 5, 6)
// touch in a row, and clan 6's zone carries the marker.
class WorldBuiltinTest : public ClanTest {
protected:
    // The world comes first, since the map's zones are handed to its clans. The pending scenes are
    // emptied so that a scene found later was put there by the test itself.
    void SetUp() override {
        ClanTest::SetUp();
        MakeWorld(8);
        ClearPendingQueue();
        mapbuild::Map m;
        // Clans 3 and 4 alone lie away from the player's height of 0. The filter for far to the
        // south takes 30 and refuses 26.
        const int heights[] = {0, 0, 30, 26, 0, 0, 0, 0};
        for (int i = 0; i < 8; ++i) {
            m.zones.push_back(mapbuild::BoxZone("zone" + std::to_string(i), 10 * i, heights[i], 1, 1));
            m.zones.back().neighbours.emplace();
        }
        Link(m, 3, 4);
        Link(m, 4, 5);
        m.zones[5].attributes = CMapZone::kMarker;
        LoadTestMap(m);
        for (int c = 1; c <= 8; ++c) {
            // Drops what MakeWorld handed out, so each clan starts with exactly one zone, numbered
            // one below the clan.
            ClanByIndex(c)->zones.Clear();
            ClanByIndex(c)->AddZone(static_cast<int16_t>(c - 1));
        }
        InstallSceneFlow();
        p = PlayerClan();
    }
    void TearDown() override {
        // The map and the queue of scenes are not members of the fixture, so they have to be
        // emptied by hand or the next test could start with them.
        ClearTestMap();
        ClearPendingQueue();
        ClanTest::TearDown();
    }
    // A tribe of the given clans, the first its king, whose chief has that sex.
    CTribe* MakeTribe(const char* name, Ids clans, int kingSex) {
        // The new tribe registers itself, and ids count up from 1 in the order made, so the order
        // of calls fixes the ids the tests use. The list must not be empty, because its first
        // entry is read as the king.
        CTribe* t = new CTribe(name);
        for (int c : clans) t->AddClan(static_cast<int16_t>(c));
        CClan& king = *ClanByIndex(clans[0]);
        king.Person(king.EnsureChief())->sex = static_cast<char>(kingSex);
        return t;
    }
    CClan* p = nullptr;
};

TEST_F(WorldBuiltinTest, FiltersOnRaidsMapAndTribes) {
    ClanByIndex(7)->kind = kFactionClanKind;
    // The third number is the date. 22 back still counts as recent and 23 does not, which drops
    // clan 4; clan 99 is in none of the sets.
    p->raidsMade = {{3, -4, static_cast<int16_t>(ScriptGameDate - 5), 0},
                    {7, -4, static_cast<int16_t>(ScriptGameDate - 22), 0},
                    {4, -4, static_cast<int16_t>(ScriptGameDate - 23), 0},
                    {99, -4, ScriptGameDate, 0}};
    SetClans(1, {2, 3, 4, 5, 6, 7, 8});
    SetClans(2, {2, 3, 4, 5});
    SetClans(3, {5, 6});
    ScriptVars[4] = ClanReference(5);
    // Tribes: 1 is the player's; 2 hostile with a female king; 3 friendly, male king; 4 has one clan.
    MakeTribe("Own", {2, 1}, 1);
    // -6 is just hostile and -5 just is not, so 0x6D2 gives tribe 2 and leaves out tribe 3.
    MakeTribe("Hostile", {3, 4}, 2)->scriptValue = -6;
    MakeTribe("Friendly", {5, 6}, 1)->scriptValue = -5;
    // One clan is not enough for a king or queen: tribe 4 is missing from both results though its
    // chief has sex 2.
    MakeTribe("Lone", {8}, 2);
    SetTribes(5, {1, 2, 3, 4});

    // In the 0x6AD cases y is clan 5, whose neighbours are 4 and 6. From 2, 3, 4, 5 that leaves 2
    // and 3. From 5 and 6 it would leave nobody, so only clan 5 itself is taken out and 6 stays.
    const struct {
        const char* name;
        std::vector<uint16_t> code;
        int tag;
        Ids members;
    } cases[] = {
        {"recent raids, factions left out", {0x6A2, 0x4001}, kScriptClanTag, {3}},
        {"recent raids of every kind", {0x6B3, 0x4001}, kScriptClanTag, {3, 7}},
        {"recent raids outside x", {0x6B3, 0x4003}, kScriptClanTag, {}},
        {"far to the south", {0x6A3, 0x4001}, kScriptClanTag, {3}},
        {"marked zone", {0x6B0, 0x4001}, kScriptClanTag, {6}},
        {"without y and its neighbours", {0x6AD, 0x4002, 0x4004}, kScriptClanTag, {2, 3}},
        {"neighbours would leave nobody", {0x6AD, 0x4003, 0x4004}, kScriptClanTag, {6}},
        {"other tribes of two or more", {0x6CF}, kScriptTribeTag, {2, 3}},
        {"hostile tribes", {0x6D2, 0x4005}, kScriptTribeTag, {2}},
        {"tribes with a king", {0x6D9, 0x4005}, kScriptTribeTag, {1, 3}},
        {"tribes with a queen", {0x6DA, 0x4005}, kScriptTribeTag, {2}},
        {"tribe filter on clans", {0x6D9, 0x4001}, kScriptTribeTag, {}},
    };
    for (const auto& c : cases) {
        CScriptValue out = Eval(c.code);
        EXPECT_EQ(MemberIndices(out), c.members) << c.name;
        if (!c.members.empty()) {
            EXPECT_EQ(out.KindTag(), c.tag) << c.name;
        }
    }
    EXPECT_EQ(ScriptVars[1].CountMembers(), 7);  // the operand keeps its members

    p->raidsMade.clear();
    EXPECT_TRUE(Eval({0x6B3, 0x4001}).EqualsInt(0));  // no record: no members
}

// Population groups that make a clan's strength mostly 5 x its weaponthanes.
void SetForces(int clan, int farmers, int weaponthanes) {
    CClan& c = *ClanByIndex(clan);
    c.crafters = c.hunters = c.nobles = CPopulationGroup{};
    c.farmers = CPopulationGroup{static_cast<int16_t>(farmers)};
    c.weaponthanes = CPopulationGroup{static_cast<int16_t>(weaponthanes)};
    c.clanType = kClanBalanced;
}

TEST_F(WorldBuiltinTest, ChoicesTestsAndSums) {
    // Clans 3 and 5 share the best attitude, 30: the plain choice takes 3, the first, while the
    // best friend is 5, the ally. The sums follow from the columns: favors owed to us 5 + 5 = 10,
    // owed by us 4 + 1 = 5, and the average attitude (10 + 30 - 20 + 30 + 0) / 5 = 10.
    struct Relation {
        int clan, attitude, feud, alliance, resentment, favors, counter49, counter91, cows;
    } rows[] = {{2, 10, 0, 0, 0, 5, 1, 0, 100},
                {3, 30, 0, 0, 2, -4, 2, 0, 300},
                {4, -20, 1, 0, 0, 5, 0, 7, 300},
                {5, 30, 0, 1, 0, 0, 0, 0, 50},
                {6, 0, 0, 0, 12, -1, 0, 0, 0}};
    for (const Relation& r : rows) {
        CClanRelation& rel = p->Relation(r.clan);
        rel.attitude = static_cast<int16_t>(r.attitude);
        rel.feud = static_cast<int16_t>(r.feud);
        rel.alliance = static_cast<int16_t>(r.alliance);
        rel.resentment = static_cast<int16_t>(r.resentment);
        rel.favors = static_cast<int16_t>(r.favors);
        rel.counter49 = static_cast<int16_t>(r.counter49);
        rel.counter91 = static_cast<int16_t>(r.counter91);
        CClan& c = *ClanByIndex(r.clan);
        c.cows = static_cast<int16_t>(r.cows);
        // With food and goods at 0, wealth goes by cows: clans 3 and 4 tie at 300 and the first of
        // them is richest.
        c.food = c.goods = 0;
        c.shrineMask = c.templeMask = c.greatTempleMask = 0;
    }
    p->Relation(2).adjacent = true;
    // The mask asked for is 4. Clan 2's shrine and clan 3's temple both match it and the temple
    // wins; clan 6's great temple is for 8 and does not count.
    ClanByIndex(2)->shrineMask = 4;
    ClanByIndex(3)->templeMask = 4;
    ClanByIndex(6)->greatTempleMask = 8;
    // A second zone gives clan 4 the most. Clan 8 holds zone 7 too, but is in none of the sets.
    ClanByIndex(4)->AddZone(7);
    // Strength about 500, 180, 300, 5 and 200 for clans 2..6; the player's about 150.
    SetForces(2, 0, 100);
    // 5 x 20 gives only 100 of clan 3's 180; the farmers bring the rest. That is close enough to
    // the player's 150 to count as matched, while 500 is strong and 5 is weak.
    SetForces(3, 200, 20);
    SetForces(4, 0, 60);
    SetForces(5, 0, 1);
    SetForces(6, 0, 40);
    SetForces(1, 0, 30);
    p->lastRaidMade.clan = 6;
    MakeTribe("Ours", {2, 1}, 1)->scriptValue = 4;
    MakeTribe("Theirs", {3, 4, 5}, 1)->scriptValue = -3;

    // Variables by number: 1 holds all five clans, 2 nobody, 3 the mask 4, 4 two clans that are
    // not hostile, 5 the two tribes, 6 two clans stronger than the player's, and 12, 13, 15 and 16
    // one clan each as a plain reference.
    SetClans(1, {2, 3, 4, 5, 6});
    SetClans(2, {});
    ScriptVars[kVarCaravanSize].AssignInt(4);
    SetClans(4, {2, 3});
    SetTribes(5, {1, 2});
    SetClans(6, {2, 4});
    for (int c : {2, 3, 5, 6}) ScriptVars[10 + c] = ClanReference(c);

    // A choice from nobody, from a number, or where no clan beats the start value gives the number
    // 0: clan 6 without cows is not chosen even alone. Tests over an empty set differ by their
    // sense: "some" gives 0, while "none" and matched forces give 1.
    const struct {
        const char* name;
        std::vector<uint16_t> code;
        int32_t whole;  // a clan or tribe index where tag is set
        int tag;
    } cases[] = {
        {"best attitude, the first of equals", {0x68F, 0x4001}, 3, kScriptClanTag},
        {"best friend", {0x690, 0x4001}, 5, kScriptClanTag},
        {"worst enemy", {0x69F, 0x4001}, 4, kScriptClanTag},
        {"holy places for the mask", {0x691, 0x4001, 0x4003}, 3, kScriptClanTag},
        {"lowest attitude", {0x693, 0x4001}, 4, kScriptClanTag},
        {"lowest tribe attitude", {0x693, 0x4005}, 2, kScriptTribeTag},
        {"most cows", {0x694, 0x4001}, 3, kScriptClanTag},
        {"highest favors", {0x695, 0x4001}, 2, kScriptClanTag},
        {"most zones", {0x696, 0x4001}, 4, kScriptClanTag},
        {"highest resentment", {0x697, 0x4001}, 6, kScriptClanTag},
        {"strongest", {0x698, 0x4001}, 2, kScriptClanTag},
        {"resentment nearest favors", {0x699, 0x4001}, 5, kScriptClanTag},
        {"weakest", {0x69B, 0x4001}, 5, kScriptClanTag},
        {"weakest, high start", {0x69E, 0x4001}, 5, kScriptClanTag},
        {"poorest", {0x69C, 0x4001}, 6, kScriptClanTag},
        {"richest", {0x69D, 0x4001}, 3, kScriptClanTag},
        {"last member of a clan's tribe", {0x69A, 0x4000 + 13}, 5, kScriptClanTag},
        {"last raid's target", {0x6CB}, 6, kScriptClanTag},
        {"empty set chooses nobody", {0x698, 0x4002}, 0, 0},
        {"no cows beats the start", {0x694, 0x4000 + 16}, 0, 0},
        {"lowest attitude of a number", {0x693, 0x4003}, 0, 0},
        {"tribe with best attitude", {0x6D3, 0x4005}, 1, kScriptTribeTag},
        {"tribe with worst attitude", {0x6D4, 0x4005}, 2, kScriptTribeTag},
        {"some ally", {0x6BA, 0x4001}, 1, 0},
        {"no ally", {0x6BA, 0x4004}, 0, 0},
        {"some hostile", {0x6BB, 0x4001}, 1, 0},
        {"empty set has no hostile", {0x6BB, 0x4002}, 0, 0},
        {"none hostile", {0x6BE, 0x4004}, 1, 0},
        {"none hostile in an empty set", {0x6BE, 0x4002}, 1, 0},
        {"not all friendly", {0x6BE, 0x4001}, 0, 0},
        {"some weaker than us", {0x6BC, 0x4001}, 1, 0},
        {"none weaker than us", {0x6BC, 0x4006}, 0, 0},
        {"some stronger than us", {0x6C0, 0x4000 + 12}, 1, 0},
        {"none stronger than us", {0x6C0, 0x4000 + 15}, 0, 0},
        {"some feud", {0x6BD, 0x4001}, 1, 0},
        {"some owed favors", {0x6BF, 0x4004}, 1, 0},
        {"matched forces", {0x6B7, 0x4000 + 13}, 1, 0},
        {"matched forces of nobody", {0x6B7, 0x4002}, 1, 0},
        {"strong forces", {0x6B8, 0x4000 + 12}, 1, 0},
        {"no strong forces in an empty set", {0x6B8, 0x4002}, 0, 0},
        {"weak forces", {0x6B9, 0x4000 + 15}, 1, 0},
        {"no weak forces in an empty set", {0x6B9, 0x4002}, 0, 0},
        {"marked zone", {0x6C1, 0x4000 + 16}, 1, 0},
        {"no marked zone", {0x6C1, 0x4000 + 12}, 0, 0},
        {"same tribe", {0x6C2, 0x4000 + 12}, 1, 0},
        {"other tribe", {0x6C2, 0x4000 + 13}, 0, 0},
        {"adjacent", {0x6C3, 0x4000 + 12}, 1, 0},
        {"average attitude", {0x6C4, 0x4001}, 10, 0},
        {"average of nobody", {0x6C4, 0x4002}, 0, 0},
        {"favors owed to us", {0x6C5, 0x4001}, 10, 0},
        {"favors we owe", {0x6C6, 0x4001}, 5, 0},
        {"counter 49", {0x6C7, 0x4001}, 3, 0},
        {"resentment", {0x6C8, 0x4001}, 14, 0},
        {"counter 91", {0x6C9, 0x4001}, 7, 0},
        {"allies", {0x6CE}, 1, 0},
    };
    for (const auto& c : cases) {
        const CScriptValue out = Eval(c.code);
        // A clan or tribe is its tag in the high 16 bits with the index in the low ones, and it
        // carries a text; the plain numbers expected here have neither.
        const int32_t whole = c.tag ? c.tag << 16 | c.whole : c.whole;
        EXPECT_EQ(out.Whole(), whole) << c.name;
        EXPECT_EQ(out.HasText(), c.tag != 0) << c.name;
    }
    // The start values: one clan that only the start value can keep from being chosen.
    SetForces(7, 0, 2000);  // strength 10000
    // Owning nothing and with very low relations, clan 7 is chosen only where the start value is
    // worse still. Its strength of 10000 is not below the start of 0x69B, which gives nobody, but
    // it is below that of 0x69E.
    CClan& seven = *ClanByIndex(7);
    seven.food = seven.goods = seven.cows = 0;
    p->Relation(7).favors = -50;
    p->Relation(7).resentment = -50;
    p->Relation(7).attitude = -75;
    SetClans(7, {7});
    const struct {
        uint16_t opcode;
        int chosen;
    } starts[] = {{0x69B, 0}, {0x69E, 7}, {0x69D, 7}, {0x695, 7}, {0x697, 7}, {0x68F, 7}, {0x690, 7}};
    for (const auto& c : starts) EXPECT_EQ(Eval({c.opcode, 0x4007}).ClanIndex(), c.chosen) << std::hex << c.opcode;
    p->Relation(7).attitude = 75;
    EXPECT_EQ(Eval({0x693, 0x4007}).ClanIndex(), 7);
    p->Relation(7).alliance = 1;
    p->Relation(7).resentment = -60;
    EXPECT_EQ(Eval({0x69F, 0x4007}).ClanIndex(), 0);  // 75 + 1000 + 6000 + 3000 is above the start

    // Nobody in the tribe of a clan without one.
    ClanByIndex(6)->JoinTribe(0);
    EXPECT_TRUE(Eval({0x69A, 0x4000 + 16}).EqualsInt(0));
}

TEST_F(WorldBuiltinTest, AttackTargetSparesVariable210) {
    SetForces(2, 400, 100);  // full weight
    SetForces(3, 0, 5);      // a quarter
    // Worth 7 x 6 = 42 each before the attitude. Clan 3 loses 20 for its attitude of 30 and keeps
    // a quarter of the 22 left, so clan 2 is well ahead.
    p->Relation(2).grievance = 6;
    p->Relation(3).grievance = 6;
    p->Relation(3).attitude = 30;
    SetClans(1, {2, 3});
    EXPECT_EQ(Eval({0x692, 0x4001}).ClanIndex(), 2);
    // This is variable 210. A plain reference to one clan spares it just as a set would, and the
    // choice falls to clan 3 although it is worth less.
    ScriptVars[kVarNoRaidClans] = ClanReference(2);
    EXPECT_EQ(Eval({0x692, 0x4001}).ClanIndex(), 3);
    SetClans(210, {2, 3});
    // The roll has to be set up before the evaluation that uses it; 1 picks the first of the two.
    dice.Die(1);
    EXPECT_EQ(Eval({0x692, 0x4001}).ClanIndex(), 2);  // nobody left: the dice pick from all
    SetClans(2, {});
    EXPECT_TRUE(Eval({0x692, 0x4002}).EqualsInt(0));
}

// Farmers enough that the clan has exactly `footmen` footmen for a raid.
void SetFootmen(int clan, int footmen, int weaponthanes) {
    // The farmers go up by one until there are enough footmen. A step could jump past the number,
    // or the weaponthanes alone exceed it, so the last check demands equality. Its ASSERT leaves
    // only this helper; the calling test goes on.
    int farmers = 0;
    for (SetForces(clan, farmers, weaponthanes); ClanByIndex(clan)->AvailableFootmen(kBattleRaid) < footmen;)
        SetForces(clan, ++farmers, weaponthanes);
    ASSERT_EQ(ClanByIndex(clan)->AvailableFootmen(kBattleRaid), footmen);
}

TEST_F(WorldBuiltinTest, AttackValueWeighsGrievanceDealingsAndForces) {
    // Clans 2 and 4 are read against clan 3 made worth exactly the value expected: members go
    // in index order, so clan 2 is chosen when worth at least as much, clan 4 only when worth more.
    const struct {
        // The forces scale the sum: 8 weaponthanes with 150 footmen give full weight, 7
        // weaponthanes or 100 to 149 footmen a half, 3 weaponthanes or 99 footmen a quarter. So 4
        // x 7 = 28 becomes 14 or 7, and 7 at a quarter is 1.75, cut to 1. A trade route takes 5
        // off, a feud adds 5 and enslavement 10.
        const char* name;
        int grievance, attitude, alliance, feud;
        bool tradeRoute, enslaved;
        int weaponthanes, footmen, value;
    } cases[] = {
        {"seven a grievance", 3, 0, 0, 0, false, false, 8, 150, 21},
        {"less two thirds of the attitude", 3, 9, 0, 0, false, false, 8, 150, 15},
        {"two thirds truncated", 0, -10, 0, 0, false, false, 8, 150, 6},
        {"an ally, its trade route not counted", 5, 0, 1, 0, true, false, 8, 150, 17},
        {"a trade route", 5, 0, 0, 0, true, false, 8, 150, 30},
        {"a feud", 2, 0, 0, 1, false, false, 8, 150, 19},
        {"enslaved", 2, 0, 0, 0, false, true, 8, 150, 24},
        {"three weaponthanes: a quarter", 4, 0, 0, 0, false, false, 3, 150, 7},
        {"99 footmen: a quarter", 4, 0, 0, 0, false, false, 8, 99, 7},
        {"100 footmen: a half", 4, 0, 0, 0, false, false, 8, 100, 14},
        {"149 footmen: a half", 4, 0, 0, 0, false, false, 8, 149, 14},
        {"seven weaponthanes: a half", 4, 0, 0, 0, false, false, 7, 150, 14},
        {"a quarter truncated", 1, 0, 0, 0, false, false, 3, 150, 1},
    };
    SetFootmen(3, 150, 8);
    for (const auto& c : cases) {
        for (int k : {2, 4}) {
            CClanRelation& r = p->Relation(k);
            r.grievance = static_cast<int16_t>(c.grievance);
            r.attitude = static_cast<int16_t>(c.attitude);
            r.alliance = static_cast<int16_t>(c.alliance);
            r.feud = static_cast<int16_t>(c.feud);
            r.tradeRoute = c.tradeRoute;
            ClanByIndex(k)->enslaved = c.enslaved;
            SetFootmen(k, c.footmen, c.weaponthanes);
        }
        // Clan 3 at full weight: 7 x grievance (1 for odd values) less two thirds of the attitude.
        p->Relation(3).grievance = static_cast<int16_t>(c.value % 2);
        // For 21, grievance 1 gives 7 and the other 14 needs attitude -3 x 14 / 2 = -21, two
        // thirds of which is 14 again. Taking 7 off an odd value leaves an even one, so both
        // divisions come out exact.
        p->Relation(3).attitude = static_cast<int16_t>(-3 * (c.value - 7 * (c.value % 2)) / 2);
        SetClans(1, {2, 3});
        // At least as much as clan 3 here and not more than it below: the two checks together pin
        // the value exactly.
        EXPECT_EQ(Eval({0x692, 0x4001}).ClanIndex(), 2) << c.name;
        SetClans(1, {3, 4});
        EXPECT_EQ(Eval({0x692, 0x4001}).ClanIndex(), 3) << c.name;
    }
    // No weaponthanes: worth nothing, and a clan worth 1 is chosen before it.
    SetFootmen(2, 150, 0);
    p->Relation(2).grievance = 9;
    p->Relation(3).grievance = 1;
    p->Relation(3).attitude = 9;  // 7 - 6
    SetClans(1, {2, 3});
    EXPECT_EQ(Eval({0x692, 0x4001}).ClanIndex(), 3);
}

TEST_F(WorldBuiltinTest, ClansAndTribesComeAndGo) {
    // A new clan with its home zone, in the accumulator and variable 283.
    CScriptValue made = Eval({0x6CC});
    EXPECT_EQ(ClanCount(), 9);
    EXPECT_EQ(made.ClanIndex(), 9);
    EXPECT_EQ(ScriptVars[kVarCreatedClan].ClanIndex(), 9);

    // A clan leaves: dealings end, it leaves its tribe, and scene 339 tells it.
    CClan& c = *ClanByIndex(3);
    CClanRelation& r = p->Relation(3);
    r.captivesTaken = r.alliance = r.tributePaid = r.tributeReceived[1] = 4;
    r.contact = 9;
    r.tradeRoute = r.nearby = r.adjacent = true;
    c.captivesHeld = 5;
    // The first seat must be filled before the persons are counted, since the removal is expected
    // to take that one person.
    ASSERT_EQ(c.ring[0], c.EnsureChief());
    const int persons = c.PersonCount();
    CTribe* t = MakeTribe("Theirs", {4, 3}, 1);
    ScriptVars[1] = ClanReference(3);
    EXPECT_EQ(Eval({0x6CD, 0x4001}).ClanIndex(), 3);
    EXPECT_FALSE(c.active);
    EXPECT_EQ(c.captivesHeld, 0);
    EXPECT_EQ(c.PersonCount(), persons - 1);  // the first seat's person is gone
    EXPECT_EQ(c.ring[0], -1);
    EXPECT_EQ(c.tribe, 0);
    EXPECT_FALSE(t->HasMember(3));
    const CClanRelation& left = p->Relation(3);
    EXPECT_EQ(left.captivesTaken + left.alliance + left.feud + left.tributePaid + left.tributeReceived[1], 0);
    EXPECT_EQ(left.contact, 0);
    EXPECT_FALSE(left.tradeRoute || left.nearby || left.adjacent);
    EXPECT_EQ(ScriptVars[kVarRemovedClan].ClanIndex(), 3);
    // SetUp emptied the queue, so the scene can only have been added during this test.
    EXPECT_TRUE(IsScenePending(339));
    // Variable 2 keeps this 77; the new tribes further down read it as their number without text.
    ScriptVars[2].AssignInt(77);
    Eval({0x6CD, 0x4002});  // no clan: the player's own
    EXPECT_EQ(ScriptVars[kVarRemovedClan].ClanIndex(), 1);

    // Kings of the other tribes: only "Theirs" has two clans, and a king.
    const struct {
        uint16_t opcode;
        bool before, after;
    } kings[] = {{0x6D7, true, false}, {0x6D8, true, true}};
    // Clan 3 has already left, so this empties "Theirs" before the first column is read. The
    // second is read after clans 5 and 6 form a tribe under a chief of sex 1, which turns 0x6D7
    // false and leaves 0x6D8 true.
    t->RemoveClan(4);
    for (const auto& k : kings) EXPECT_EQ(Eval({k.opcode}).IsTrue(), k.before) << std::hex << k.opcode;
    MakeTribe("Others", {5, 6}, 1);
    for (const auto& k : kings) EXPECT_EQ(Eval({k.opcode}).IsTrue(), k.after) << std::hex << k.opcode;

    // New tribes: named by a text, otherwise drawn.
    ScriptVars[kVarCaravanSize].AssignText("Stonefolk");
    CScriptValue named = Eval({0x6D6, 0x4003});
    ASSERT_NE(TribeById(named.TribeIndex()), nullptr);
    EXPECT_EQ(TribeById(named.TribeIndex())->name, "Stonefolk");
    SetClans(4, {2, 3});
    for (uint16_t var : {0x4004, 0x4002}) {  // a set, a number without text
        CScriptValue drawn = Eval({0x6D6, var});
        ASSERT_NE(TribeById(drawn.TribeIndex()), nullptr);
        EXPECT_FALSE(TribeById(drawn.TribeIndex())->name.empty());
    }

    // The number of tribes that come is left open; the check only sets a ceiling of four new ones.
    const size_t before = Tribes().size();
    Eval({0x6D5});
    EXPECT_LE(Tribes().size(), before + 4);
}

TEST_F(WorldBuiltinTest, FullRegistriesRefuseNewClansAndTribes) {
    while (ClanCount() < kMaxClans) new CClan(false);
    // The loop above ends because each new CClan registers itself. At the limit the built-in gives
    // the number 0 and adds no clan.
    EXPECT_TRUE(Eval({0x6CC}).EqualsInt(0));
    EXPECT_EQ(ClanCount(), kMaxClans);
    // The variable for the new clan reads 0 as well, so code that looks there and not at the
    // accumulator also finds nobody.
    EXPECT_TRUE(ScriptVars[kVarCreatedClan].EqualsInt(0));
    while (Tribes().size() < 127) new CTribe("T");
    // With 127 tribes registered the request is refused in the same way, and the count stays where
    // it was.
    EXPECT_TRUE(Eval({0x6D6, 0x4001}).EqualsInt(0));
    EXPECT_EQ(Tribes().size(), 127u);
}

}  // namespace
}  // namespace clan_test
