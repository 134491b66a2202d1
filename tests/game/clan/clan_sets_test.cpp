// The scene code's clan sets on a small world: builders and filters through the interpreter.
#include <vector>

#include "game/clan/flow/scene_flow_link.h"
#include "game/clan/record/tribe.h"
#include "tests/game/clan/clan_fixture.h"

using namespace wymr;

using clan_test::ClanTest;

namespace {

// Runs one built-in word (with a variable operand where given) and gives the clans it leaves.
std::vector<int> Clans(std::vector<uint16_t> code) {
    // Runs the words from position 0 and reads back what they left in the shared
    // ScriptAccumulator. The number 0 comes back as an empty list just like an empty set does, so
    // tests that care which it was look at the accumulator themselves.
    CSceneInterpreter interp;
    interp.SetCode(code.data(), code.size());
    interp.EvalExpression(0);
    std::vector<int> clans;
    CScriptValue acc = ScriptAccumulator;
    const int n = acc.CountMembers();
    // Members are numbered from 1. The low 16 bits hold the clan's index; the mask drops the kind
    // tag in the high half.
    for (int k = 1; k <= n; ++k) clans.push_back(acc.Member(k) & 0xFFFF);
    return clans;
}

}  // namespace

// Clan 1 is the player's and appears in none of the results. Clan 6 has contact but is a special
// faction, so it shows which builders let factions in: 0x687 gives 3, 4, 6 where 0x686 gives 3, 4.
TEST_F(ClanTest, ClanSetBuildersAndFilters) {
    MakeWorld(6);
    InstallSceneFlow();
    CClan& p = *PlayerClan();
    ClanByIndex(6)->kind = kFactionClanKind;
    for (int c : {3, 4, 6}) p.Relation(c).contact = 1;
    p.Relation(4).alliance = 1;
    p.Relation(3).attitude = -10;
    p.Relation(6).attitude = 20;
    p.Relation(6).nearby = true;
    p.Relation(5).nearby = true;

    using V = std::vector<int>;
    EXPECT_EQ(Clans({0x685}), (V{2, 3, 4, 5, 6}));
    EXPECT_EQ(Clans({0x684}), (V{2, 3, 4, 5}));  // no special factions
    EXPECT_EQ(Clans({0x687}), (V{3, 4, 6}));
    EXPECT_EQ(Clans({0x686}), (V{3, 4}));
    EXPECT_EQ(Clans({0x68B}), (V{5}));

    // An operand word 0x4000 + n names variable n, so 0x4001 below reads the set built here.
    ScriptVars[1].Clear();
    for (int c : {2, 3, 4, 5, 6}) ScriptVars[1].AddClan(c);
    // The expected lists follow from the relations above: the alliance with 4, attitude -10 for 3
    // and 20 for 6, and 5 and 6 nearby, which leaves 2, 3, 4 for 0x6A8.
    const struct {
        uint16_t opcode;
        V clans;
    } filters[] = {{0x6A1, {4}}, {0x6A5, {3}}, {0x6A6, {6}}, {0x6A8, {2, 3, 4}}, {0x6AA, {}}, {0x6AE, {2, 3, 4, 5, 6}}};
    for (const auto& f : filters) EXPECT_EQ(Clans({f.opcode, 0x4001}), f.clans) << std::hex << f.opcode;
    EXPECT_EQ(ScriptVars[1].CountMembers(), 5);  // the operand's variable keeps its members

    // Odd clans get a chief of sex 2, even ones of sex 1, and the two filters split the set along
    // that line.
    for (int c : {2, 3, 4, 5, 6}) {
        CClan& k = *ClanByIndex(c);
        k.Person(k.EnsureChief())->sex = c % 2 ? 2 : 1;
    }
    EXPECT_EQ(Clans({0x6AB, 0x4001}), (V{3, 5}));
    EXPECT_EQ(Clans({0x6AC, 0x4001}), (V{2, 4, 6}));

    EXPECT_EQ(Clans({0x689}), V{});
    EXPECT_TRUE(ScriptAccumulator.EqualsInt(0));  // no tribe: the number 0
    // Constructing the tribe is enough to register it, so the next 0x689 finds it. The player's
    // clan 1 belongs to it but is left out of the result.
    CTribe* t = new CTribe("Ord");
    for (int16_t c : {1, 2, 3, 4}) t->AddClan(c);
    EXPECT_EQ(Clans({0x689}), (V{2, 3, 4}));
    // 0x688 takes the tribe's id as a plain number. Clan 2 is a member too but was given no
    // contact, so it drops out.
    ScriptVars[4].AssignShort(t->id);
    EXPECT_EQ(Clans({0x688, 0x4004}), (V{3, 4}));  // only those with contact
    ScriptVars[4].AssignShort(99);
    Clans({0x688, 0x4004});
    EXPECT_TRUE(ScriptAccumulator.EqualsInt(0));

    ScriptVars[2] = ClanReference(4);  // a plain reference acts as a one-member set
    EXPECT_EQ(Clans({0x6A1, 0x4002}), (V{4}));
    ScriptVars[kVarCaravanSize] = CScriptValue();
    ScriptVars[kVarCaravanSize].MakeSet();
    EXPECT_EQ(Clans({0x6A1, 0x4003}), V{});
}

TEST_F(ClanTest, NearbyClansKeepTheThreeWeakest) {
    MakeWorld(7);
    InstallSceneFlow();
    CClan& p = *PlayerClan();
    ScriptVars[1].Clear();
    // Indexed by clan - 2. Sorted, the numbers are 0, 200, 700, 800, 900, 1000, so clans 3, 6 and
    // 4 stay; the result still lists them in index order.
    const int weaponthanes[] = {900, 0, 700, 1000, 200, 800};  // clans 2..7
    for (int c = 2; c <= 7; ++c) {
        p.Relation(c).nearby = true;
        ClanByIndex(c)->weaponthanes.healthy = static_cast<int16_t>(weaponthanes[c - 2]);
        ScriptVars[1].AddClan(c);
    }
    EXPECT_EQ(Clans({0x6A9, 0x4001}), (std::vector<int>{3, 4, 6}));

    for (int c = 2; c <= 7; ++c) ClanByIndex(c)->weaponthanes.healthy = static_cast<int16_t>(c <= 3 ? 500 : 0);
    p.Relation(6).nearby = p.Relation(7).nearby = false;  // four nearby: the first of the two strongest goes
    EXPECT_EQ(Clans({0x6A9, 0x4001}), (std::vector<int>{3, 4, 5}));
}

TEST_F(ClanTest, ClanFiltersOnRecordsAndRelations) {
    MakeWorld(6);
    InstallSceneFlow();
    CClan& p = *PlayerClan();
    for (int c = 2; c <= 6; ++c) ClanByIndex(c)->keepsThralls = c == 2;
    p.Relation(3).favors = -1;  // we owe them
    p.Relation(4).favors = 1;   // they owe us
    p.Relation(5).resentment = -1;
    p.Relation(6).tradeRoute = true;
    for (int c : {2, 3, 4}) ClanByIndex(c)->clanType = kClanWar;
    ClanByIndex(5)->clanType = kClanBalanced;
    ClanByIndex(6)->clanType = kClanPeace;
    // 0x6B2 holds counter49 less counter91 against 3. Clans 3 and 4 both reach 4, yet clan 3 alone
    // is expected: clan 4 is the one that holds the kingship.
    p.Relation(3).counter49 = 4;  // 4 - 0 > 3
    p.Relation(4).counter49 = 4;
    ClanByIndex(4)->holdsKingship = true;
    p.Relation(5).counter49 = 5;  // 5 - 2 = 3 is not above 3
    p.Relation(5).counter91 = 2;
    ClanByIndex(2)->tribe = 3;
    ClanByIndex(3)->tribe = -1;
    p.Relation(2).adjacent = true;
    p.Relation(6).adjacent = true;
    ClanByIndex(6)->kind = kFactionClanKind;

    using V = std::vector<int>;
    EXPECT_EQ(Clans({0x68A}), V{2});  // adjacent, factions left out
    ScriptVars[1].Clear();
    for (int c : {2, 3, 4, 5, 6}) ScriptVars[1].AddClan(c);
    const struct {
        uint16_t opcode;
        V clans;
    } filters[] = {{0x6A0, {2}}, {0x6A4, {3}},       {0x6AF, {4}},          {0x6A7, {5}}, {0x6B4, {6}},
                   {0x6B1, {6}}, {0x6B6, {2, 3, 4}}, {0x6B5, {3, 4, 5, 6}}, {0x6B2, {3}}};
    for (const auto& f : filters) EXPECT_EQ(Clans({f.opcode, 0x4001}), f.clans) << std::hex << f.opcode;
}
