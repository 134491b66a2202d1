#include <gtest/gtest.h>

#include "tests/engine/gx/font/gx_font_fixture.h"

namespace zu::test {
namespace {

using FontLayout = FontTest;

TEST_F(FontLayout, NewLineAtTheEndOpensAnEmptyLine) {
    Lay(data_.get(), font_.get(), "AB\n", 100, 2 * kLine);
    EXPECT_EQ(data_->GetNumLines(), 2);
    EXPECT_EQ(data_->GetLineFirstChar(1), 3);
    EXPECT_EQ(data_->GetLineLastChar(1), 2);
    EXPECT_EQ(data_->height, 2 * kLine);
    EXPECT_EQ(data_->endX, 0);
    EXPECT_EQ(data_->endY, kLine);
    EXPECT_EQ(data_->width, 2 * kAdvance);
}

struct BreakCase {
    const char* name;
    const char* text;
    int16_t width;
    uint32_t flags;
    std::vector<int32_t> starts;
};

class FontBreaks : public FontLayout, public ::testing::WithParamInterface<BreakCase> {};

TEST_P(FontBreaks, LineStarts) {
    const BreakCase& c = GetParam();
    Lay(data_.get(), font_.get(), c.text, c.width, 1000, c.flags);
    EXPECT_EQ(LineStarts(*data_), c.starts) << c.text;
    // Every line begins at the left edge, one line step below the last.
    for (int32_t line = 0; line < data_->GetNumLines(); ++line) {
        int32_t f = data_->GetLineFirstChar(line);
        if (f >= int32_t(data_->chars.Size())) continue;
        EXPECT_EQ(data_->chars[uint32_t(f)].x, 0);
        EXPECT_EQ(data_->chars[uint32_t(f)].y, line * kLine);
    }
}

// Each character is 8 wide.
INSTANTIATE_TEST_SUITE_P(
    Table, FontBreaks,
    ::testing::Values(
        BreakCase{"SpaceThenWord", "aaa xbbb", 44, 0, {4}},
        BreakCase{"SpaceBeforeCommaNeverBreaks", "aaa ,bbb", 44, 0, {5}},
        BreakCase{"AfterTheHyphen", "foo-bar", 40, 0, {4}},
        BreakCase{"ExplicitNewLine", "ab\ncd", 100, 0, {3}},
        BreakCase{"LineSeparator", "ab\xE2\x80\xA8" "cd", 100, 0, {3}},
        BreakCase{"FullStopDoesNotStartALine", "\xE3\x81\x82\xE3\x81\x82\xE3\x81\x82\xE3\x81\x82\xE3\x80\x82", 32, 0,
                  {3}},
        BreakCase{"SmallKanaDoesNotStartALine", "\xE3\x81\x82\xE3\x81\x82\xE3\x81\xA3", 16, 0, {1}},
        BreakCase{"CjkRunBreaksBetweenCharacters",
                  "\xE4\xB8\x80\xE4\xB8\x81\xE4\xB8\x82\xE4\xB8\x83\xE4\xB8\x84", 20, 0, {2, 4}},
        BreakCase{"NoOpportunityBreaksBeforeTheOverflow", "aaaaaaa", 40, 0, {5}},
        BreakCase{"BreakAnywhere", "aaa xbbb", 44, kZuGxTextBreakAnywhere, {5}},
        BreakCase{"WholeWordsRunOn", "aaaaaaa bb", 40, kZuGxTextWholeWords, {8}},
        BreakCase{"CutAtNewLine", "aaaaaaa\nbb", 40, kZuGxTextCutAtNewLine, {8}},
        BreakCase{"WiderThanTheBoxFormsItsOwnLine", "aa", 4, 0, {1}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FontLayout, OneLineStopsAtTheFirstBreak) {
    Lay(data_.get(), font_.get(), "aaaaaaa", 40, 1000, kZuGxTextOneLine);
    EXPECT_EQ(data_->chars.Size(), 6u);
    EXPECT_EQ(data_->GetNumLines(), 1);
}

TEST_F(FontLayout, SpacesTakeNoAdvanceAndTheBlankGlyph) {
    Lay(data_.get(), font_.get(), "a b", 100);
    ASSERT_EQ(data_->chars.Size(), 3u);
    EXPECT_EQ(data_->chars[1].advance, 0);
    EXPECT_EQ(data_->chars[1].glyph, uint16_t(font_->blankGlyph));
    EXPECT_EQ(data_->chars[2].x, 2 * kAdvance);
}

TEST_F(FontLayout, RightAlignment) {
    Lay(data_.get(), font_.get(), "ab", 40, 1000, 0, 2);
    EXPECT_EQ(data_->chars[0].x, 40 - 2 * kAdvance);
    Lay(data_.get(), font_.get(), "ab", 40, 1000, 0, 1);
    EXPECT_EQ(data_->chars[0].x, (40 - 2 * kAdvance) / 2);
    // Wider than the box: stays where it is.
    Lay(data_.get(), font_.get(), "aaaaaaaaaa", 40, 1000, kZuGxTextWholeWords, 2);
    EXPECT_EQ(data_->GetNumLines(), 1);
    EXPECT_EQ(data_->chars[0].x, 0);
}

TEST_F(FontLayout, VerticalCentringMovesEveryLine) {
    ZuGxFontState& s = StateFor(font_.get(), 100, 5);
    s.alignV = 1;
    ZuGxFontPrepareText(data_.get(), "a\nb", -1);
    // (5 - 20) / 2 truncates toward zero: -7.
    EXPECT_EQ(data_->chars[0].y, -7);
    EXPECT_EQ(data_->chars[2].y, kLine - 7);
}

TEST_F(FontLayout, TabularDigitsTakeTheWidthOfZero) {
    Lay(data_.get(), font_.get(), "111", 100);
    EXPECT_EQ(data_->endX, 3 * kNarrow);
    Lay(data_.get(), font_.get(), "111", 100, 1000, kZuGxTextTabularDigits);
    EXPECT_EQ(data_->endX, 3 * kAdvance);
    EXPECT_EQ(data_->width, 3 * kAdvance);
    EXPECT_EQ(data_->chars[0].x, (kAdvance - kNarrow) / 2);
}

TEST_F(FontLayout, RightToLeftMirrorsEachLine) {
    Lay(data_.get(), font_.get(), "\xE2\x80\x8F" "abc\nde", 100);
    ASSERT_EQ(data_->chars.Size(), 6u);  // the mark takes no place
    EXPECT_EQ(data_->chars[0].x, 2 * kAdvance);
    EXPECT_EQ(data_->chars[1].x, kAdvance);
    EXPECT_EQ(data_->chars[2].x, 0);
    EXPECT_EQ(data_->chars[4].x, kAdvance);
    EXPECT_EQ(data_->chars[5].x, 0);
    // Alignment 3 means right for right-to-left text.
    Lay(data_.get(), font_.get(), "\xE2\x80\x8F" "ab", 100, 1000, 0, 3);
    EXPECT_EQ(data_->chars[0].x + data_->chars[0].advance, 100);
    EXPECT_EQ(data_->chars[1].x, 100 - 2 * kAdvance);
}

TEST_F(FontLayout, KerningAndSpacingMoveThePen) {
    font_->glyphs[font_->GetGlyphIndex('A')].flags = 1;
    font_->kerning.PushBack({font_->GetGlyphIndex('A'), font_->GetGlyphIndex('V'), -3});
    ZuGxFontState& s = StateFor(font_.get(), 100, 100);
    s.charSpacing = 1;
    ZuGxFontPrepareText(data_.get(), "AVA", -1);
    EXPECT_EQ(data_->chars[1].x, kAdvance - 3 + 1);
    EXPECT_EQ(data_->chars[2].x, 2 * kAdvance - 3 + 2);
}

TEST_F(FontLayout, NoFontDoesNothing) {
    ZuGxFontResetState();
    data_->chars.PushBack({1, 2, 3, 4});
    ZuGxFontPrepareText(data_.get(), "abc", -1);
    EXPECT_EQ(data_->chars.Size(), 1u);
}

}  // namespace
}  // namespace zu::test
