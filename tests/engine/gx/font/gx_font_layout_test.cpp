/*
 * Checks where the text layout places characters and breaks lines. Tests set up the shared font
 * state through Lay or StateFor, call ZuGxFontPrepareText and read back the prepared data:
 * character records, line starts, size and end position. StateFor resets that state, so settings
 * such as alignment or spacing have to come after it and before the text is prepared. The first
 * tests work out positions by hand from the fixture's round sizes. The pinned table then reduces
 * whole layouts to one number each, so that a change no single test looks for still shows.
 */
#include <gtest/gtest.h>

#include <string>

#include "tests/engine/gx/font/gx_font_fixture.h"

namespace zu::test {
namespace {

using FontLayout = FontTest;

// The new line has a record of its own at index 2, so the empty line starts at 3, one past the
// last record, and its last character (2) comes before its first. The height counts the empty line
// and the end lies on it, while the width stays that of "AB".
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

// As an example, "aaa xbbb" in 44 has room for five characters (40), and the sixth would end at
// 48. The line breaks at the last opportunity, after the space, so the next one starts at index 4;
// with kZuGxTextBreakAnywhere it starts at the overflowing character, 5.
TEST_P(FontBreaks, LineStarts) {
    const BreakCase& c = GetParam();
    Lay(data_.get(), font_.get(), c.text, c.width, 1000, c.flags);
    EXPECT_EQ(LineStarts(*data_), c.starts) << c.text;
    // Every line begins at the left edge, one line step below the last.
    for (int32_t line = 0; line < data_->GetNumLines(); ++line) {
        int32_t f = data_->GetLineFirstChar(line);
        // A line opened by a closing new line starts one past the last record, so there is no
        // position to read.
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

// Five characters fill the width of 40. The sixth overflows but keeps its record, and the seventh
// is never laid out, hence 6 records on one line.
TEST_F(FontLayout, OneLineStopsAtTheFirstBreak) {
    Lay(data_.get(), font_.get(), "aaaaaaa", 40, 1000, kZuGxTextOneLine);
    EXPECT_EQ(data_->chars.Size(), 6u);
    EXPECT_EQ(data_->GetNumLines(), 1);
}

// Only the record's advance is 0. The pen still moves by the width of the space, which puts 'b' at
// 16 and not at 8.
TEST_F(FontLayout, SpacesTakeNoAdvanceAndTheBlankGlyph) {
    Lay(data_.get(), font_.get(), "a b", 100);
    ASSERT_EQ(data_->chars.Size(), 3u);
    EXPECT_EQ(data_->chars[1].advance, 0);
    EXPECT_EQ(data_->chars[1].glyph, uint16_t(font_->blankGlyph));
    EXPECT_EQ(data_->chars[2].x, 2 * kAdvance);
}

// Alignment 2 leaves the free space on the left, 40 - 16 = 24, and alignment 1 half of it, 12.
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

// Unlike the horizontal case, text taller than its box does move, to above the top edge. Index 1
// is the new line, so 'b' is chars[2] and lands at 10 - 7 = 3.
TEST_F(FontLayout, VerticalCentringMovesEveryLine) {
    ZuGxFontState& s = StateFor(font_.get(), 100, 5);
    s.alignV = 1;
    ZuGxFontPrepareText(data_.get(), "a\nb", -1);
    // (5 - 20) / 2 truncates toward zero: -7.
    EXPECT_EQ(data_->chars[0].y, -7);
    EXPECT_EQ(data_->chars[2].y, kLine - 7);
}

// Each '1' is 4 wide but takes the 8 of a '0', and is centred in that space by (8 - 4) / 2 = 2.
// Three of them end at 24 in place of 12.
TEST_F(FontLayout, TabularDigitsTakeTheWidthOfZero) {
    Lay(data_.get(), font_.get(), "111", 100);
    EXPECT_EQ(data_->endX, 3 * kNarrow);
    Lay(data_.get(), font_.get(), "111", 100, 1000, kZuGxTextTabularDigits);
    EXPECT_EQ(data_->endX, 3 * kAdvance);
    EXPECT_EQ(data_->width, 3 * kAdvance);
    EXPECT_EQ(data_->chars[0].x, (kAdvance - kNarrow) / 2);
}

// The leading mark turns the direction and leaves no record, so 'a' is chars[0]. Each line mirrors
// within its own width: "abc" is 24 wide and puts 'a' at 16, while "de" is 16 wide and puts 'd' at
// 8. The new line is chars[3].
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

// The glyph flag goes with the listed pair, on its first glyph. 'V' lands at 8 - 3 + 1 = 6 and the
// last 'A' at 16 - 3 + 2 = 15: the pair V, A is not listed, so only the spacing is added there.
TEST_F(FontLayout, KerningAndSpacingMoveThePen) {
    font_->glyphs[font_->GetGlyphIndex('A')].flags = 1;
    font_->kerning.PushBack({font_->GetGlyphIndex('A'), font_->GetGlyphIndex('V'), -3});
    ZuGxFontState& s = StateFor(font_.get(), 100, 100);
    s.charSpacing = 1;
    ZuGxFontPrepareText(data_.get(), "AVA", -1);
    EXPECT_EQ(data_->chars[1].x, kAdvance - 3 + 1);
    EXPECT_EQ(data_->chars[2].x, 2 * kAdvance - 3 + 2);
}

// Layouts of every kind, each pinned by a fingerprint of everything it prepared (the records,
// line starts, size and end) as the layout that moved every following character at each
// break made it; a changed fingerprint is a changed layout.
struct PinnedLayout {
    // Designated initializers have to follow the order of declaration, so moving a field breaks
    // the table. The text is a std::string because two-byte text holds zero bytes, which would cut
    // short a C string.
    const char* name;
    std::string text;
    int16_t width;
    uint32_t flags = 0;
    int32_t alignH = 0, alignV = 0, startX = 0, startY = 0, spacing = 0, lineSpacing = 0;
    int32_t encoding = kZuGxEncodingUtf8;
    uint64_t fingerprint;
};

// Builds the same text on each run, as the pinned numbers need. The indices go 0, 5, 2 and then 3
// * 5 + 1 = 16, which is 0 again, so Words(4) is "clan Ernalda of clan". Changing the list or the
// formula changes the fingerprints of the cases built from it.
std::string Words(int count) {
    static const char* const kWords[] = {"clan", "raid", "of", "the", "thanes", "Ernalda", "1999", "and"};
    std::string text;
    for (int i = 0; i < count; ++i) text += (i ? " " : "") + std::string(kWords[(i * 5 + i / 3) % 8]);
    return text;
}

// Folds each value in as eight bytes, by xor and then multiplication, so the order of the values
// counts as much as the values. The constants, the fields and their order are all part of the
// pinned numbers: changing one of them changes the table without any change in the layout.
uint64_t Fingerprint(const CZuGxFontPreparedData& d) {
    uint64_t h = 1469598103934665603ull;
    auto mix = [&h](int64_t v) {
        // Shifting takes the low byte first on any machine, and widening to 64 bits keeps the sign
        // of negative positions.
        for (int k = 0; k < 8; ++k) h = (h ^ uint8_t(v >> (8 * k))) * 1099511628211ull;
    };
    for (const ZuGxFontChar& c : d.chars) mix(c.glyph), mix(c.advance), mix(c.x), mix(c.y);
    for (uint16_t start : d.lineStarts) mix(start);
    mix(d.chars.Size()), mix(d.width), mix(d.height), mix(d.endX), mix(d.endY);
    return h;
}

// Compares exactly length bytes, so the name needs no closing zero. Any name but "name" gives
// null, which is how the table covers a name without a substitute. The text returned is a literal
// and outlives the call.
const char* SubstituteName(const char* name, int32_t length, void*) {
    return std::string(name, size_t(length)) == "name" ? "Orlanth of the Storm" : nullptr;
}

class PinnedLayouts : public FontLayout, public ::testing::WithParamInterface<PinnedLayout> {};

// Both passes are held to the same fingerprint, so the two ways through the layout have to agree
// to the last record and not merely each stay as it was.
TEST_P(PinnedLayouts, AsTheLayoutBeforeMadeThem) {
    const PinnedLayout& c = GetParam();
    font_->glyphs[font_->GetGlyphIndex('A')].flags = 1;
    // With a kerning pair listed the characters are laid out one by one; without, most of a
    // text goes the short way. Only a text that meets the pair lays out otherwise.
    for (const bool listed : {true, false}) {
        // The text of this case is full of the pair A, V, so without the listing its layout is
        // rightly another one and the pinned number does not apply.
        if (!listed && std::string(c.name).find("Kerning") != std::string::npos) continue;
        SCOPED_TRACE(listed ? "a kerning pair listed" : "no kerning pairs");
        font_->kerning.SetSize(0);
        if (listed) font_->kerning.PushBack({font_->GetGlyphIndex('A'), font_->GetGlyphIndex('V'), -3});
        // The reset also drops the substitute function and the settings of the pass before.
        ZuGxFontState& s = StateFor(font_.get(), c.width, 1000);
        s.flags = c.flags;
        s.alignH = c.alignH;
        s.alignV = c.alignV;
        s.startX = c.startX;
        s.startY = c.startY;
        s.charSpacing = c.spacing;
        s.lineSpacing = c.lineSpacing;
        s.encoding = c.encoding;
        if (std::string(c.name).find("Substituted") != std::string::npos) s.substitute = SubstituteName;
        // Two-byte text has zero bytes inside it, so its length is given in bytes: 10 for the five
        // characters of the table's case. The other encodings pass -1 and end at the closing zero.
        const int32_t length = c.encoding == kZuGxEncoding16 ? int32_t(c.text.size()) : -1;
        ZuGxFontPrepareText(data_.get(), c.text.c_str(), length);
        EXPECT_EQ(Fingerprint(*data_), c.fingerprint) << c.text.substr(0, 60);
    }
}

// Names are more than labels here: "Kerning" and "Substituted" within a name choose what the test
// does, and GoogleTest needs them unique and made of letters, digits and underscores. Literals are
// split after a hex escape because the escape takes in every hex digit that follows: "\x80cd"
// would be read as one character.
INSTANTIATE_TEST_SUITE_P(
    Table, PinnedLayouts,
    ::testing::Values(
        PinnedLayout{.name = "Empty", .text = "", .width = 100, .fingerprint = 3534942254438417251u},
        PinnedLayout{.name = "OneLine", .text = "clan raid", .width = 200, .fingerprint = 14173331077328249413u},
        PinnedLayout{.name = "Sentences", .text = Words(12), .width = 60, .fingerprint = 7959190584622016493u},
        PinnedLayout{.name = "PastTheStackBuffer", .text = Words(90), .width = 100, .fingerprint = 5229573179565936493u},
        PinnedLayout{.name = "PastSixteenBitsOfPen", .text = std::string(5000, 'a') + " " + std::string(4000, 'b'), .width = 20000, .fingerprint = 4540714690236475521u},
        PinnedLayout{.name = "StartsWithNewLines", .text = "\n\nab cd\n ef", .width = 30, .fingerprint = 6913746005602479576u},
        PinnedLayout{.name = "WrapsPastSixteenBitsOfPen", .text = std::string(9000, 'a') + " " + std::string(3066, 'b') + " c", .width = 30000, .fingerprint = 18270932767704683969u},
        PinnedLayout{.name = "BackwardSpacing", .text = Words(12), .width = 30, .spacing = -5, .fingerprint = 12999217163119462227u},
        PinnedLayout{.name = "NewLines", .text = "ab\n\ncd\nef gh ij\n", .width = 30, .fingerprint = 8469721017135408983u},
        PinnedLayout{.name = "TrailingSpaces", .text = "aaa bbb    ccc   ", .width = 40, .fingerprint = 12607428728067559245u},
        PinnedLayout{.name = "CjkAndKana", .text = "\xE4\xB8\x80\xE4\xB8\x81\xE3\x80\x82\xE4\xB8\x82\xE3\x81\x82\xE3\x81\xA3\xE4\xB8\x83", .width = 20, .fingerprint = 8447367876295619976u},
        PinnedLayout{.name = "RightToLeft", .text = "\xE2\x80\x8F" + Words(9), .width = 70, .fingerprint = 4603623846288794118u},
        PinnedLayout{.name = "TabularDigits", .text = "1234 5678 9012 1111", .width = 50, .flags = kZuGxTextTabularDigits, .fingerprint = 5487294565186300511u},
        PinnedLayout{.name = "WholeWords", .text = "aaaaaaaaaa bb cccccccccccc d", .width = 40, .flags = kZuGxTextWholeWords, .fingerprint = 12328327818323620468u},
        PinnedLayout{.name = "BreakAnywhere", .text = Words(6), .width = 45, .flags = kZuGxTextBreakAnywhere, .fingerprint = 2853587626576978475u},
        PinnedLayout{.name = "CutAtNewLine", .text = "aaaaaaaaa bbb\ncc dd\nee", .width = 40, .flags = kZuGxTextCutAtNewLine, .fingerprint = 17068572828894039241u},
        PinnedLayout{.name = "OneLineFlag", .text = Words(8), .width = 50, .flags = kZuGxTextOneLine, .fingerprint = 16491428926092417018u},
        PinnedLayout{.name = "KerningAndSpacing", .text = "AVAVAV AV VA AVA", .width = 50, .spacing = 1, .fingerprint = 3101216065532793882u},
        PinnedLayout{.name = "SkippedMarks", .text = "a\xE2\x80\x8E" "b\xE2\x80\xAA" "c d\xEF\xBF\xB9" "e", .width = 100, .fingerprint = 14913966566885045205u},
        PinnedLayout{.name = "BrokenUtf8EndsTheText", .text = "ab\x80" "cd", .width = 100, .fingerprint = 11030439698332836096u},
        PinnedLayout{.name = "Substituted", .text = "the {name} and {{ {none} {name} {open", .width = 60, .fingerprint = 2725305980163273985u},
        PinnedLayout{.name = "TwoBytesACharacter", .text = std::string("a\0b\0 \0c\0\x00\x4E", 10), .width = 100, .encoding = kZuGxEncoding16, .fingerprint = 14489132032563324339u},
        PinnedLayout{.name = "SingleBytes", .text = "ab\xE9\xFF cd", .width = 30, .encoding = kZuGxEncodingSingleByte, .fingerprint = 5627715634262118483u},
        PinnedLayout{.name = "StartOffsets", .text = Words(10), .width = 60, .startX = 25, .startY = 3, .fingerprint = 974279948006095590u},
        PinnedLayout{.name = "CentredAndRight", .text = Words(10), .width = 60, .alignH = 1, .alignV = 1, .fingerprint = 1204723503235164843u},
        PinnedLayout{.name = "RightAligned", .text = Words(10), .width = 60, .alignH = 2, .lineSpacing = 2, .fingerprint = 9559107712665693714u},
        PinnedLayout{.name = "WiderThanTheBox", .text = "ab cd", .width = 4, .fingerprint = 1032684971351217707u},
        PinnedLayout{.name = "UnknownCharacters", .text = "a\xC3\xA9 \xF0\x9F\x98\x80 b", .width = 20, .fingerprint = 16194779129992442354u},
        PinnedLayout{.name = "EndsInSpaces", .text = "clan raid  ", .width = 200, .fingerprint = 9528872955751568287u},
        PinnedLayout{.name = "WrapsAndEndsInSpaces", .text = Words(9) + "   ", .width = 60, .fingerprint = 3026423330762937236u},
        PinnedLayout{.name = "IdeographicSpaces", .text = "ab\xE3\x80\x80\xE3\x80\x80" "cd\xE3\x80\x80" "ef\xE3\x80\x80", .width = 30, .fingerprint = 3653626603176177189u},
        PinnedLayout{.name = "TabsAndControls", .text = "a\tb\x01" "c\x1F" "d ee\tff gg\x7F", .width = 30, .fingerprint = 16949047114635425387u},
        PinnedLayout{.name = "NegativeSpacing", .text = Words(12), .width = 50, .spacing = -2, .fingerprint = 11939369721644182833u},
        PinnedLayout{.name = "OneLineFlagEndingInSpaces", .text = "ab cd ef gh    ", .width = 25, .flags = kZuGxTextOneLine, .fingerprint = 2097984987758326526u},
        PinnedLayout{.name = "CutAtNewLineEndingInSpaces", .text = "aaaaaaaaa bbb  \ncc  ", .width = 40, .flags = kZuGxTextCutAtNewLine, .fingerprint = 7820426052227627797u}),
    [](const auto& info) { return std::string(info.param.name); });

// The reset alone sets no font. The record put in beforehand has to survive, which shows that the
// call returns before it clears the old layout; laying out "abc" would have left 3 records.
TEST_F(FontLayout, NoFontDoesNothing) {
    ZuGxFontResetState();
    data_->chars.PushBack({1, 2, 3, 4});
    ZuGxFontPrepareText(data_.get(), "abc", -1);
    EXPECT_EQ(data_->chars.Size(), 1u);
}

}  // namespace
}  // namespace zu::test
