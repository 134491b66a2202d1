// Built-ins whose operands once led them astray: a fractional truth value, a value naming
// no single deity (its bits are still marked and the progress reported), a rating that borrowed another clan's person, and a rating cut off by the
// end of the code.
#include <vector>

#include "game/clan/flow/scene_flow_link.h"
#include "game/clan/magic/achievement_progress.h"
#include "tests/game/clan/builtin_eval.h"
#include "tests/game/clan/clan_fixture.h"

using namespace wymr;

namespace clan_test {
namespace {

// Runs built-in words with awkward operands and checks the state they leave in the player clan and
// the script variables. The fixture gives that clan a single person and empties its shrine, temple
// and deity masks, so a bit found later came from the words under test. Table rows arrange the
// variables, go through RunWords and are judged by a predicate. The last two tests check the
// progress reports and a run that must fail. Script variables and the remembered best person are
// shared state, so rows set what they depend on.
class BuiltinFaultTest : public ClanTest {
protected:
    void SetUp() override {
        ClanTest::SetUp();
        MakeWorld(3);
        InstallSceneFlow();
        p = ThePlayerClan();
        p->persons.clear();
        p->persons.push_back(MakePerson(1, "Asa", 'f', 0, {3, 2, 4, 1, 5, 2.5, 1}));
        p->shrineMask = p->templeMask = p->greatTempleMask = 0;
        p->deityList = 0;
    }
    // Runs the words as a scene frame; the run must end normally.
    void RunWords(std::vector<uint16_t> code) {
        // The end word is added here, so tables list just a built-in and its operands. A test of
        // code that stops without one has to drive the interpreter itself.
        code.push_back(0x400);
        CSceneInterpreter interp;
        interp.SetCode(code.data(), code.size());
        interp.Run(0, 0);
        EXPECT_FALSE(interp.Failed()) << interp.Error();
    }
    CPlayerClan* p = nullptr;
};

// The two functions are plain pointers, so their lambdas cannot capture; they reach the clan
// through the argument and the variables through the globals.
struct FaultCase {
    const char* what;
    void (*arrange)(CPlayerClan&);
    std::vector<uint16_t> code;
    bool (*holds)(const CPlayerClan&);
};

// (a, clan, result, kind) of 0x740: variable 1 holds the result, variable 2 the clan.
const std::vector<uint16_t> kRecordRaid = {0x740, 0x480, L(0), V(2), V(1), L(0), 0x481};

const FaultCase kFaultCases[] = {
    {"0x740: one half is a win", [](CPlayerClan&) { ScriptVars[1].AssignDouble(0.5); }, kRecordRaid,
     [](const CPlayerClan& c) { return c.lastRaidMade.result == 1 && c.lastRaidMade.clan == 2; }},
    {"0x740: a text is a win", [](CPlayerClan&) { ScriptVars[1].AssignText("yes"); }, kRecordRaid,
     [](const CPlayerClan& c) { return c.lastRaidMade.result == 1; }},
    {"0x740: number 0 is a loss", [](CPlayerClan&) {}, kRecordRaid,
     [](const CPlayerClan& c) { return c.lastRaidMade.result == -1 && c.lastRaidMade.kind == kMissionRaid; }},
    {"0x740: kind 1 is a cattle raid", [](CPlayerClan&) {}, {0x740, 0x480, L(0), V(2), V(1), L(1), 0x481},
     [](const CPlayerClan& c) { return c.lastRaidMade.kind == kMissionCattleRaid; }},
    {"0x740: kind 2 is an ordinary raid", [](CPlayerClan&) {}, {0x740, 0x480, L(0), V(2), V(1), L(2), 0x481},
     [](const CPlayerClan& c) { return c.lastRaidMade.kind == kMissionRaid; }},
    {"0x740: a = -1 is a raid suffered",
     [](CPlayerClan& c) {
         // This variable is the one V(3) reads in the row's words, where it supplies a.
         ScriptVars[kVarCaravanSize].AssignInt(-1);
         // Earlier rows left a raid by the player on record. Without emptying it, the check that
         // its clan is still 0 would fail.
         c.lastRaidMade = {};
     },
     {0x740, 0x480, V(3), V(2), L(1), L(1), 0x481},
     [](const CPlayerClan& c) {
         return c.lastRaidSuffered.clan == 2 && c.lastRaidSuffered.result == 1 && c.lastRaidSuffered.kind == kMissionCattleRaid &&
                c.lastRaidMade.clan == 0;
     }},
    {"0x723: one deity's bit builds its shrine",
     [](CPlayerClan&) { ScriptVars[1].AssignInt(static_cast<int32_t>(DeityBit(3))); },
     {0x723, V(1)},
     [](const CPlayerClan& c) { return c.shrineMask == DeityBit(3) && (c.deityList & DeityBit(3)); }},
    {"0x723: two deities' bits mark both shrines, without a blessing",
     [](CPlayerClan&) { ScriptVars[1].AssignInt(static_cast<int32_t>(DeityBit(3) | DeityBit(kDeityHealing))); },
     {0x723, V(1)},
     [](const CPlayerClan& c) {
         // Both masks must equal exactly the two bits joined, so a lost bit and a stray one both
         // fail the row.
         return c.shrineMask == (DeityBit(3) | DeityBit(kDeityHealing)) && c.deityList == (DeityBit(3) | DeityBit(kDeityHealing)) &&
                c.templeBlessing[2][0] == 0 && c.templeBlessing[3][0] == 0;
     }},
    {"0x723: zero builds nothing", [](CPlayerClan&) { ScriptVars[1].AssignInt(0); }, {0x723, V(1)},
     [](const CPlayerClan& c) { return c.shrineMask == 0 && c.deityList == 0; }},
    {"0x723: a bit beyond the deities is kept as it is", [](CPlayerClan&) { ScriptVars[1].AssignInt(1 << 30); },
     {0x723, V(1)}, [](const CPlayerClan& c) { return c.shrineMask == 1u << 30 && c.deityList == 1u << 30; }},
    {"0x649: another clan's best person is nobody of ours",
     [](CPlayerClan&) {
         // Person 1 also exists in the player clan, so a lookup that ignored the clan pointer
         // would wrongly find someone.
         LastBestPerson() = 1;
         LastBestPersonClan() = ClanByIndex(2);
     },
     {0x649}, [](const CPlayerClan&) { return !ScriptVars[kVarLastRatedPerson].IsTrue(); }},
    {"0x649: our own search's person is rated",
     [](CPlayerClan& c) {
         LastBestPerson() = 1;
         LastBestPersonClan() = &c;
     },
     {0x649}, [](const CPlayerClan&) { return ScriptVars[kVarLastRatedPerson].PersonIndex() == 1; }},
};

TEST_F(BuiltinFaultTest, OperandsLeaveTheStateTheRulesGive) {
    ScriptVars[2] = ClanReference(2);
    for (const FaultCase& c : kFaultCases) {
        // The loss row sets nothing and relies on this: a cleared variable 1 reads as number 0,
        // which is recorded as -1.
        ScriptVars[1].Clear();
        ScriptVars[kVarLastRatedPerson].Clear();
        c.arrange(*p);
        RunWords(c.code);
        EXPECT_TRUE(c.holds(*p)) << c.what;
        // The masks go back to zero because the 0x723 rows compare them for equality. The raid
        // records are not reset and carry over to the next row.
        p->shrineMask = 0;
        p->deityList = 0;
    }
}

// Collects the reported indices in call order, so the test can check their sequence as well as
// their presence.
std::vector<int> g_reported;
void RecordReport(int index, int) { g_reported.push_back(index); }

// Whatever the value names, the mysteries' and the holy places' progress is reported.
TEST_F(BuiltinFaultTest, ShrineBitsReportTheProgressForAnyValue) {
    // One deity is on the list beforehand, so even the value 0 is tried on a list that is not
    // empty.
    p->deityList = DeityBit(5);
    SetAchievementReporter(&RecordReport);
    for (uint32_t bits : {DeityBit(3), DeityBit(3) | DeityBit(kDeityHealing), 0u}) {
        g_reported.clear();
        ScriptVars[1].AssignInt(static_cast<int32_t>(bits));
        RunWords({0x723, V(1)});
        EXPECT_EQ(g_reported, (std::vector<int>{34, 33})) << bits;
    }
    // The reporter is global; left in place, it would go on collecting reports from later tests.
    SetAchievementReporter(nullptr);
}

TEST_F(BuiltinFaultTest, RatingCutOffByTheEndOfTheCodeEndsTheRun) {
    // 0x63C is the last of the four words, so nothing follows it to look at. RunWords would add an
    // end word and expect success, hence the direct use of the interpreter.
    const uint16_t code[] = {V(1), 0x800, L(5), 0x63C};
    CSceneInterpreter interp;
    interp.SetCode(code, std::size(code));
    EXPECT_EQ(interp.Run(0, 0), 0);
    EXPECT_TRUE(interp.Failed());
    EXPECT_EQ(interp.Error(), "a rating without its operand at the end of the code");
    // The words before the failing one assigned 5 to variable 1, and that effect stays although
    // the run failed.
    EXPECT_EQ(ScriptVarGetInt(1), 5);
}

}  // namespace
}  // namespace clan_test
