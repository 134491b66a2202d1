// The scene code's built-ins over the world's clans and tribes, on a small world with a map:
// filters on raids, the map and tribes; choices, tests and sums; clans and tribes that come
// and go. Each family is one table of cases run through the interpreter.
#include <vector>

#include "game/clan/flow/scene_flow_link.h"
#include "game/clan/record/tribe.h"
#include "game/scene/pending/pending_queue.h"
#include "tests/game/clan/clan_fixture.h"
#include "tests/game/clan/map_fixture.h"

namespace clan_test {
namespace {

using V = std::vector<int>;

// Runs one built-in with its operand words and gives the accumulator.
CScriptValue RunWords(std::vector<uint16_t> code) {
    CSceneInterpreter interp;
    interp.SetCode(code.data(), code.size());
    interp.EvalExpression(0);
    return ScriptAccumulator;
}

// The member indices of a result (a reference counts as one member).
V Members(CScriptValue v) {
    V out;
    const int n = v.CountMembers();
    for (int k = 1; k <= n; ++k) out.push_back(v.Member(k) & 0xFFFF);
    return out;
}

void SetClans(int var, V clans) {
    ScriptVars[var].Clear();
    for (int c : clans) ScriptVars[var].AddClan(c);
}

void SetTribes(int var, V tribes) {
    ScriptVars[var].Clear();
    for (int t : tribes) ScriptVars[var].AddMember(kScriptTribeTag << 16 | t);
}

// Clans 1..8; clan k holds zone k - 1 at height heights[k - 1]; zones 3-4-5 (clans 4, 5, 6)
// touch in a row, and clan 6's zone carries the marker.
class WorldBuiltinTest : public ClanTest {
protected:
    void SetUp() override {
        ClanTest::SetUp();
        MakeWorld(8);
        ClearPendingQueue();
        mapbuild::Map m;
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
            ClanByIndex(c)->zones.Clear();
            ClanByIndex(c)->AddZone(static_cast<int16_t>(c - 1));
        }
        InstallSceneFlow();
        p = PlayerClan();
    }
    void TearDown() override {
        ClearTestMap();
        ClearPendingQueue();
        ClanTest::TearDown();
    }
    // A tribe of the given clans, the first its king, whose chief has that sex.
    CTribe* MakeTribe(const char* name, V clans, int kingSex) {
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
    MakeTribe("Hostile", {3, 4}, 2)->scriptValue = -6;
    MakeTribe("Friendly", {5, 6}, 1)->scriptValue = -5;
    MakeTribe("Lone", {8}, 2);
    SetTribes(5, {1, 2, 3, 4});

    const struct {
        const char* name;
        std::vector<uint16_t> code;
        int tag;
        V members;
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
        CScriptValue out = RunWords(c.code);
        EXPECT_EQ(Members(out), c.members) << c.name;
        if (!c.members.empty()) {
            EXPECT_EQ(out.KindTag(), c.tag) << c.name;
        }
    }
    EXPECT_EQ(ScriptVars[1].CountMembers(), 7);  // the operand keeps its members

    p->raidsMade.clear();
    EXPECT_TRUE(RunWords({0x6B3, 0x4001}).EqualsInt(0));  // no record: no members
}

}  // namespace
}  // namespace clan_test
