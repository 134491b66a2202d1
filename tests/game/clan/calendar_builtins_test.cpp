// The scene code's season and year built-ins over the game date.
#include <vector>

#include "game/clan/flow/scene_flow_link.h"
#include "tests/game/clan/builtin_eval.h"
#include "tests/game/clan/clan_fixture.h"

using namespace wymr;

namespace clan_test {
namespace {

// Checks the season and year built-ins by setting the game date and evaluating one opcode at a
// time. The answers come from the global date, the player clan's tribe and two script variables,
// so each case sets these before it evaluates.
class CalendarBuiltinsTest : public ClanTest {
protected:
    void SetUp() override {
        ClanTest::SetUp();
        MakeWorld(2);
        InstallSceneFlow();
    }
    // A date counts units, eleven to the year: year 1340, unit 1 is 1340 * 11 + 1 = 14741.
    static void SetDate(int year, int unit) { ScriptGameDate = static_cast<int16_t>(year * 11 + unit); }
};

TEST_F(CalendarBuiltinsTest, SeasonsAndSeasonsUntil) {
    // Both opcode lists follow the order of the columns, not of the opcodes. 0x67D gives 1 at unit
    // 1, 5 at unit 2 where its own season has begun, and is back to 1 at unit 10; 0x67F instead
    // gives 0 in its season.
    constexpr uint16_t kIsSeason[6] = {0x679, 0x677, 0x676, 0x675, 0x67A, 0x678};
    constexpr uint16_t kUntil[5] = {0x67D, 0x67C, 0x67B, 0x67F, 0x680};
    const struct {
        int unit;  // of the season's two, the second where there are two
        int until[5];
    } rows[] = {
        {1, {1, 2, 3, 5, 4}}, {2, {5, 1, 2, 4, 3}}, {5, {4, 5, 1, 3, 2}},
        {6, {3, 4, 5, 2, 1}}, {9, {2, 3, 4, 1, 5}}, {10, {1, 2, 3, 0, 5}},
    };
    for (int s = 0; s < 6; ++s) {
        SetDate(1340, rows[s].unit);
        for (int k = 0; k < 6; ++k) EXPECT_EQ(Eval({kIsSeason[k]}).IsTrue(), k == s) << "season " << s << " opcode " << k;
        for (int k = 0; k < 5; ++k) EXPECT_EQ(Eval({kUntil[k]}).ToInt(), rows[s].until[k]) << "season " << s << " row " << k;
    }
    // The marker is compared by its two halves, since it is not an ordinary count.
    const CScriptValue marker = Eval({0x67E});
    EXPECT_EQ(marker.Whole(), 0);
    EXPECT_EQ(marker.Fraction(), 0x7FFF);
}

TEST_F(CalendarBuiltinsTest, YearsOfTheGame) {
    // From 1379 one year is left, which is raised to 27, 17 or 7; the last row sets both variables
    // and the lower limit wins.
    const struct {
        const char* what;
        int year;
        int16_t tribe;
        bool var849;
        int var919;
        uint16_t opcode;
        int value;
    } cases[] = {
        {"1360 outside a tribe is not late", 1360, 0, false, 0, 0x681, 0},
        {"1361 is", 1361, 0, false, 0, 0x681, 1},
        {"in a tribe it is late at once", 1340, 3, false, 0, 0x681, 1},
        {"years to 1380", 1340, 0, false, 0, 0x683, 40},
        {"at least 27", 1379, 0, false, 0, 0x683, 27},
        {"at least 17 with variable 919", 1379, 0, false, 1, 0x683, 17},
        {"at least 7 with variable 849", 1379, 0, true, 1, 0x683, 7},
    };
    for (const auto& k : cases) {
        SetDate(k.year, 3);
        PlayerClan()->tribe = k.tribe;
        // Cleared for each case, so a text from an earlier one cannot lower the limit.
        ScriptVars[kVarShortYearsLeft].Clear();
        if (k.var849) ScriptVars[kVarShortYearsLeft].AssignText("yes");
        ScriptVars[kVarYearsLeft17].AssignInt(k.var919);
        EXPECT_EQ(Eval({k.opcode}).ToInt(), k.value) << k.what;
    }
}

}  // namespace
}  // namespace clan_test
