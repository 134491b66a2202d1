#include <gtest/gtest.h>

#include <set>

#include "game/scene/vars/script_vars.h"
#include "tests/game/scene/game_file_fixture.h"
#include "tests/game/scene/world_fixture.h"

using namespace wymr;

namespace scene_test {
namespace {

class ScriptVarsTest : public GameFileTest {
protected:
    void SetUp() override {
        GameFileTest::SetUp();
        ScriptResetAllVars();
    }
    void TearDown() override {
        ScriptResetAllVars();
        GameFileTest::TearDown();
    }
    // Writes the variable section with the given count (the values of 0 .. count - 1).
    void WriteSection(int16_t count) {
        zu::FILE* f = zu::fopen("ram://vars.sav", "w");
        ASSERT_NE(f, nullptr);
        SaveFileBind(f);
        SaveFileWriteShort(count);
        // count may be one that the loader has to refuse: 0 and -1 write no values, and a count
        // beyond the table stops at its end.
        for (int i = 0; i < count && i < kScriptVarCount; ++i) ScriptVars[i].Save();
        SaveFileBind(nullptr);
        zu::fclose(f);
    }
    // Reads the section back; the thrown code, or 0.
    int32_t ReadSection() {
        zu::FILE* f = zu::fopen("ram://vars.sav", "r");
        // EXPECT rather than ASSERT, because a fatal assertion returns without a value and this
        // method must return the code.
        EXPECT_NE(f, nullptr);
        SaveFileBind(f);
        int32_t code = 0;
        // Catching here lets the unbinding and closing below run after a refusal too, so the next
        // case starts with no file bound.
        try {
            LoadScriptVars();
        } catch (int32_t thrown) {
            code = thrown;
        }
        SaveFileBind(nullptr);
        zu::fclose(f);
        return code;
    }
};

TEST_F(ScriptVarsTest, AccessorsSetNumbersTextsAndReferences) {
    ScriptVarSetDouble(5, -3.75);
    EXPECT_EQ(ScriptVarGetInt(5), -4);
    ScriptVarSetValueWithText(kVarPlayerClan, 0x7FF30001, "Orlanth");
    EXPECT_EQ(ScriptVars[kVarPlayerClan].Whole(), 0x7FF30001);
    EXPECT_EQ(ScriptVars[kVarPlayerClan].OwnText(), "Orlanth");
    ScriptVarSetText(kVarPlayerClan, "free text");
    EXPECT_EQ(ScriptVars[kVarPlayerClan].Whole(), 0) << "a text replaces the clan reference";
    EXPECT_EQ(ScriptVars[kVarPlayerClan].OwnText(), "free text");
    ScriptVarSetInt(kVarPlayerClan, 7);
    EXPECT_FALSE(ScriptVars[kVarPlayerClan].HasText());
    ScriptVarSetBool(kVarTutorial, true);
    EXPECT_EQ(ScriptVarGetInt(kVarTutorial), 1);
}

TEST_F(ScriptVarsTest, SectionRoundTripsWithEveryAcceptedCount) {
    for (int16_t count : kScriptVarCountsAccepted) {
        SCOPED_TRACE(count);
        ScriptResetAllVars();
        ScriptVarSetDouble(kVarPlayerClanSlot, -1.25);
        ScriptVarSetValueWithText(kVarOpponent, 0x7FF30007, "Clan7");
        ScriptVars[kVarNoRaidClans] = Clans({3, 9, 127});
        ScriptVarSetText(1419, "last of the oldest saves");
        WriteSection(count);
        // What the section does not hold keeps its value.
        ScriptResetAllVars();
        // Marker values show which entries the load touches. A section of 1420 values ends at
        // index 1419, so 1439 keeps its 98; the larger accepted counts overwrite it with the saved
        // 0.
        ScriptVarSetInt(kVarProphecySpoken, 99);
        ScriptVarSetInt(1439, 98);
        ASSERT_EQ(ReadSection(), 0);
        EXPECT_EQ(ScriptVars[kVarPlayerClanSlot].Whole(), -1);
        EXPECT_EQ(ScriptVars[kVarPlayerClanSlot].Fraction(), 16384);
        EXPECT_TRUE(ScriptVars[kVarPlayerClanSlot].Negative());
        EXPECT_EQ(ScriptVars[kVarOpponent].Whole(), 0x7FF30007);
        EXPECT_EQ(ScriptVars[kVarOpponent].OwnText(), "Clan7");
        EXPECT_EQ(ScriptVars[kVarNoRaidClans].CountMembers(), 3);
        EXPECT_EQ(ScriptVars[kVarNoRaidClans].Member(3), 0x7FF3007F);
        EXPECT_EQ(ScriptVars[1419].OwnText(), "last of the oldest saves");
        EXPECT_EQ(ScriptVarGetInt(kVarProphecySpoken), count == kScriptVarCount ? 0 : 99);
        EXPECT_EQ(ScriptVarGetInt(1439), count == 1420 ? 98 : 0);
    }
}

TEST_F(ScriptVarsTest, OtherCountsAreRefused) {
    for (int16_t count : {int16_t(1464), int16_t(0), int16_t(1466), int16_t(-1)}) {
        WriteSection(count);
        EXPECT_EQ(ReadSection(), SaveCode("OSLv")) << count;
    }
    // The four letters are packed with the first in the highest byte.
    EXPECT_EQ(SaveCode("OSLv"), 0x4F534C76);
}

TEST_F(ScriptVarsTest, SavedOneMemberSetLoadsAsTheReference) {
    ScriptVars[kVarMissionPurpose] = Clans({7, 9});
    // Two ways down to one member: taking away {9, 11} leaves clan 7 here, and removing the single
    // member 4 leaves clan 5 below. Both must load as plain references.
    ScriptVars[kVarMissionPurpose].RemoveMembersOf(Clans({9, 11}));
    ScriptVars[kVarLeaderPickJob] = Clans({4, 5});
    // A one-member set whose count is not yet normalised.
    ScriptVars[kVarLeaderPickJob].RemoveMember(4);
    WriteSection(kScriptVarCount);
    ASSERT_EQ(ReadSection(), 0);
    EXPECT_FALSE(ScriptVars[kVarMissionPurpose].IsSet());
    EXPECT_EQ(ScriptVars[kVarMissionPurpose].Whole(), 0x7FF30007);
    EXPECT_EQ(ScriptVars[kVarLeaderPickJob].Whole(), 0x7FF30005);
}

TEST_F(ScriptVarsTest, SaveFormIsLittleEndianWithBoolBytesAndCountedText) {
    ScriptVarSetValueWithText(kVarPlayerClanSlot, -2, "ab");
    zu::FILE* f = zu::fopen("ram://one.sav", "w");
    ASSERT_NE(f, nullptr);
    SaveFileBind(f);
    ScriptVars[kVarPlayerClanSlot].Save();
    SaveFileBind(nullptr);
    zu::fclose(f);
    // Whole -2 is stored low byte first, then come the fraction 0, the sign flag as 0xFF, the text
    // length 2 in two bytes and the letters. The zeros at the end are the member set, which is
    // empty for a number.
    const std::vector<uint8_t> expected = {0xFE, 0xFF, 0xFF, 0xFF, 0, 0, 0xFF, 2, 0, 'a', 'b',
                                           0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(GetBytes("ram/one.sav"), expected);
}

TEST_F(ScriptVarsTest, WritesWithoutAFileFail) {
    // Depends on no file being bound, which is why the other tests unbind theirs.
    EXPECT_THROW(SaveFileWriteShort(1), int32_t);
}

TEST(ScriptVarList, NumbersAndNamesAreUniqueAndInRange) {
    struct Row {
        int n;
        const char* id;
    };
    // A table and one loop: the rows expanded into checks made one function too big to build.
    static const Row kRows[] = {
#define SCRIPT_VAR(n, id, k) {n, #id},
#include "game/scene/words/script_vars.def"
#undef SCRIPT_VAR
    };
    std::set<int> numbers;
    // Holding std::string makes the set compare letters; with const char* it would compare
    // addresses and could miss a repeated name.
    std::set<std::string> names;
    int rows = 0;
    for (const Row& r : kRows) {
        ++rows;
        EXPECT_TRUE(numbers.insert(r.n).second) << "twice: " << r.n;
        EXPECT_TRUE(names.insert(r.id).second) << "twice: " << r.id;
        EXPECT_LT(r.n, kScriptVarCount);
        // The lookup must agree both ways, from name to number and from number to name.
        EXPECT_EQ(ScriptVarByName(r.id), r.n);
        EXPECT_STREQ(ScriptVarInfoOf(r.n).name, r.id);
    }
    EXPECT_GT(rows, 0);
    // 1000 stands for a number without a list entry: it has no name and counts as Free.
    EXPECT_EQ(ScriptVarInfoOf(1000).name, nullptr);
    EXPECT_EQ(ScriptVarInfoOf(1000).kind, ScriptVarKind::Free);
    EXPECT_TRUE(ScriptVarIsSceneLocal(26) && ScriptVarIsSceneLocal(126) && !ScriptVarIsSceneLocal(27));
}

}  // namespace
}  // namespace scene_test
