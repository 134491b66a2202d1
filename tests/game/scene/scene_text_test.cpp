/*
 * Checks how scene text is expanded and how the text helpers build phrases. Control bytes in a
 * string choose alternatives, insert variables and pick words by the subject's sex, using the
 * script variables, the subject sex and the prepared random rolls as input. The buffer tests need
 * none of that state and cover the length limit and number wording.
 */
#include <gtest/gtest.h>

#include <string>

#include "game/scene/interp/scene_text.h"
#include "game/scene/text/text_buffer.h"
#include "tests/game/scene/scene_fixture.h"

using namespace wymr;

namespace scene_test {
namespace {

using namespace std::string_literals;

class SceneTextTest : public SceneProgramTest {};

TEST_F(SceneTextTest, ControlBytesExpand) {
    struct Case {
        const char* name;
        std::string text;
        std::initializer_list<int> rolls;
        uint16_t sex;
        std::string expanded;
    };
    // Literals are split after some control bytes because a hex escape swallows any hex digits
    // that follow, such as the a of a/b. The s suffix keeps embedded zero bytes. A zero is dropped
    // and the byte after it is copied unexpanded. With count 5 and two alternatives, roll 4 wraps
    // to the second, b.
    const Case cases[] = {
        {"second alternative", "\x02\x03" "red/green/blue\x02!"s, {2}, 0, "green!"},
        {"first alternative", "\x02\x03" "red/green/blue\x02"s, {1}, 0, "red"},
        {"count 0 keeps the first", "\x02\x00" "red/green/blue\x02"s, {}, 0, "red"},
        {"count beyond the alternatives wraps", "\x02\x05" "a/b\x02"s, {4}, 0, "b"},
        {"code 2 at the end", "ab\x02"s, {}, 0, "ab"},
        {"code 2 and its count at the end", "ab\x02x"s, {}, 0, "abx"},
        {"no closing byte", "\x02x" "a/b"s, {}, 0, "xa/b"},
        {"she said", "\x05 said"s, {}, 2, "She said"},
        {"he said", "\x05 said"s, {}, 1, "He said"},
        {"every female word", "\x03\x04\x05\x06\x07\x08"s, {}, 2, "HerherSheshewomanher"},
        {"every male word", "\x03\x04\x05\x06\x07\x08"s, {}, 0, "HishisHehemanhim"},
        {"lone zero", "a\0b"s, {}, 0, "ab"},
        {"zero before a control byte", "\0\x05x"s, {}, 2, "\x05x"s},
        {"two zeros", "a\0\0b"s, {}, 0, "a\0b"s},
        {"value inserted", "[\x01\x40\x05]"s, {}, 0, "[Harald]"},
        {"value operand cut at the end", "ab\x01\x40"s, {}, 0, "ab"},
        {"value code as the last byte", "ab\x01"s, {}, 0, "ab"},
        {"subject from attribute 58", "\x01\xBA\x07\x05 nods"s, {}, 1, "She nods"},
    };
    for (const Case& c : cases) {
        ScriptVarSetText(5, "Harald");
        // Loading attribute 58 from this value inserts no text but makes the subject female, so
        // the last case turns sex 1 into She.
        ScriptVars[kVarMissionPurpose] = CScriptValue(kScriptPersonTag << 16 | 255, 2);  // generic person, female
        ScriptSubjectSex = c.sex;
        random.Rolls(c.rolls);
        std::string text = c.text;
        ExpandSceneText(text);
        EXPECT_EQ(text, c.expanded) << c.name;
        // Leftover rolls would mean that the expansion drew fewer numbers than the case expects.
        EXPECT_TRUE(random.draws.empty()) << c.name;
    }
}

TEST_F(SceneTextTest, StoredStringsExpandWhenRead) {
    ScriptVars[kVarWorldClan35] = Clan(2);
    // The roll must be ready before Run, since the alternative is chosen while the script
    // executes; 2 picks sword.
    random.Rolls({2});
    Run(R"(text_value "{$35} or {alt 2}spear/sword{/alt}" end)");
    EXPECT_EQ(ScriptAccumulator.OwnText(), "Ernalda or sword");
}

TEST(TextBuffer, LimitThrowsAndKeepsTheText) {
    CTextBuffer b;
    b.AssignRange(std::string(2047, 'x'));
    EXPECT_EQ(b.Length(), 2047);
    b.Assign("kept");
    // One character over the limit of 2047 throws, and the earlier content survives.
    EXPECT_THROW(b.AssignRange(std::string(2048, 'y')), int);
    EXPECT_STREQ(b.Text(), "kept");
    b.AssignRange(std::string(2000, 'z'));
    try {
        // 2000 + 48 is 2048, one too many, so nothing is appended; 47 more then fill the buffer
        // exactly.
        b.AppendRange(std::string(48, 'w'));
        ADD_FAILURE() << "no overflow";
    } catch (int code) {
        EXPECT_EQ(code, kTextBufferOverflow);
    }
    EXPECT_EQ(b.Length(), 2000);
    b.AppendRange(std::string(47, 'w'));
    EXPECT_EQ(b.Length(), 2047);
    EXPECT_EQ(b.Text()[2047], '\0');
}

// Only the count 1 takes the singular, so 0 gives cows. A change loses its sign to the word fewer,
// and AppendAndNumber brings its own leading space.
TEST(TextBuffer, NumberPhrases) {
    CTextBuffer b;
    AppendCount(b, 1, "sheep", "sheep");
    b.Append(", ");
    AppendCount(b, 0, "cow", "cows");
    b.Append(", ");
    AppendChange(b, -3);
    b.Append(", ");
    AppendChange(b, 0);
    b.Append(", ");
    AppendChange(b, 4);
    AppendAndNumber(b, 7);
    EXPECT_STREQ(b.Text(), "1 sheep, 0 cows, 3 fewer, no more, 4 more and 7");
    std::string s = "raid: ";
    AppendNumber(s, -12);
    s += " ";
    AppendCount(s, 2, "thane", "thanes");
    ToUpperAscii(s);
    EXPECT_EQ(s, "RAID: -12 2 THANES");
}

}  // namespace
}  // namespace scene_test
