// formatString's growing buffer, and data texts used as formats only when their conversions
// are the ones of the values given.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/shell/text/checked_format.h"
#include "game/shell/text/format_string.h"
#include "game/shell/text/localize.h"
#include "tests/engine/core/crt/crt_fixture.h"

using namespace wymr;

namespace zu::test {
namespace {

std::string FormatTried(FormatTries* tries, const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = formatStringV(format, args, tries);
    va_end(args);
    return text;
}

TEST(FormatString, TheBufferGrowsToTheTextOnce) {
    struct Case {
        size_t length;
        std::vector<size_t> sizes;
    } cases[] = {
        {0, {100}}, {99, {100}}, {100, {100, 101}}, {101, {100, 102}}, {1500, {100, 1501}},
    };
    for (const Case& c : cases) {
        const std::string want(c.length, 'x');
        FormatTries tries;
        // The text comes from an argument, so every try must read the arguments afresh.
        EXPECT_EQ(FormatTried(&tries, "%s", want.c_str()), want) << c.length;
        EXPECT_EQ(tries.sizes, c.sizes) << c.length;
    }
    EXPECT_EQ(formatString("%d of %s", 3, "five"), "3 of five");
    EXPECT_EQ(formatString("%s", std::string(1001, 'y').c_str()), std::string(1001, 'y'));
}

TEST(FormatString, AFormatTheLibraryAlwaysRefusesEndsEmpty) {
    // A wide character the "C" locale cannot write: every try fails, whatever its size.
    FormatTries tries;
    EXPECT_EQ(FormatTried(&tries, "%lc", wint_t(0x263a)), "");
    ASSERT_FALSE(tries.sizes.empty());
    EXPECT_GT(tries.sizes.back(), kFormatStringLimit);
    EXPECT_LE(tries.sizes.back(), 2 * kFormatStringLimit);
    EXPECT_EQ(formatStringV(nullptr, nullptr), "");
}

TEST(CheckedFormat, ConversionsAgainstTheValuesKinds) {
    struct Case {
        const char* format;
        const char* kinds;
        bool ok;
    } cases[] = {
        {"plain", "", true},
        {"100%% sure", "", true},
        {"%s rules", "s", true},
        {"%s rules", "", false},
        {"%s rules", "ss", false},
        {"%d hides", "s", false},
        {"%s and %d", "si", true},
        {"%s and %d", "is", false},
        {"%i %u %x %X %o %c", "iiiiii", true},
        {"%.2f %e %g", "fff", true},
        {"%-5d|%05d|%+d|% d|%#x", "iiiii", true},
        {"%10.3s", "s", true},
        {"%1000d", "i", false},
        {"%.1000f", "f", false},
        {"%*d", "ii", false},
        {"%1$s", "s", false},
        {"%ld", "i", false},
        {"%n", "i", false},
        {"%p", "s", false},
        {"50% off", "", false},
        {"ends in %", "", false},
        {"%", "", false},
        {"%%%d", "i", true},
        {"%-8s|%-3c", "si", true},
        {"%08.3f %#x %#o %#g", "fiif", true},
        {"%#d", "i", false},
        {"%#s", "s", false},
        {"%05s", "s", false},
        {"%+s", "s", false},
        {"%0c", "i", false},
        {"%.2c", "i", false},
    };
    for (const Case& c : cases) EXPECT_EQ(formatConversionsAre(c.format, c.kinds), c.ok) << c.format << " / " << c.kinds;
    EXPECT_FALSE(formatConversionsAre(nullptr, ""));
}

TEST(CheckedFormat, TextsAreFilledOnlyWhenTheyFitTheValues) {
    EXPECT_EQ(formatText("Missing", nullptr, "x"), "");
    EXPECT_EQ(formatText("Rule", "%s rules", "Orlanth"), "Orlanth rules");
    EXPECT_EQ(formatText("Rule", "%s rules", std::string("Ernalda")), "Ernalda rules");
    EXPECT_EQ(formatText("Count", "%d where a name goes", "Orlanth"), "%d where a name goes");
    EXPECT_EQ(formatText("Stray", "50% off"), "50% off");
    EXPECT_EQ(formatText("Stray", "ends in %"), "ends in %");
    EXPECT_EQ(formatText("Write", "%n", 3), "%n");
    EXPECT_EQ(formatText("Sure", "100%% sure"), "100% sure");
    EXPECT_EQ(formatText("Two", "%s for %d years", "Vingkot", 12), "Vingkot for 12 years");
    EXPECT_EQ(formatText("Share", "%.1f%%", 12.25f), "12.2%");
    const char* none = nullptr;
    EXPECT_EQ(formatText("Null", "[%s]", none), "[]");
}

std::vector<std::string> g_formatTraces;
void FormatTraceLine(const char* text) { g_formatTraces.emplace_back(text); }

// The layer's debug output is watched: traces end up there.
class LocalizedFormat : public CrtTest {
protected:
    void SetUp() override {
        CrtTest::SetUp();
        g_formatTraces.clear();
        saved_ = g_api[kApi_k7qDebugOutputString].function;
        g_api[kApi_k7qDebugOutputString].function = reinterpret_cast<void (*)()>(&FormatTraceLine);
    }
    void TearDown() override {
        g_api[kApi_k7qDebugOutputString].function = saved_;
        CrtTest::TearDown();
    }
    void (*saved_)() = nullptr;
};

TEST_F(LocalizedFormat, ARefusedTextIsTracedByItsKey) {
    EXPECT_EQ(formatText("TribalMood", "%d", "x"), "%d");
    ASSERT_EQ(g_formatTraces.size(), 1u);
    EXPECT_NE(g_formatTraces[0].find("\"TribalMood\""), std::string::npos) << g_formatTraces[0];
    EXPECT_EQ(formatText("Fits", "%d", 1), "1");
    EXPECT_EQ(g_formatTraces.size(), 1u);
}


// The values are copied before the look-up, which overwrites the shared answer they may be.
// The game's look-up reads its file once per run: it is dropped first, so that it reads this
// test's file whatever ran before (a repeated run, another test's file).
TEST_F(LocalizedFormat, ValuesTakenFromEarlierLookUpsSurviveTheLookUp) {
    releaseLocalizedStrings();
    Put(base_ / "rom" / "WyMr" / "Text.xml",
        "<LocalizeString><Plain>Build a shrine</Plain><Umlaut>Gr\xc3\xbc\xc3\x9f" "e</Umlaut>"
        "<Mood>%s, %s</Mood></LocalizeString>");
    const char* word = localizeString("Plain");
    ASSERT_NE(word, nullptr);
    EXPECT_EQ(formatLocalized("Mood", "the clan", word), "the clan, Build a shrine");
    EXPECT_EQ(formatLocalized("Missing", 1), "");
    EXPECT_EQ(formatLocalized("Mood", 1, 2), "%s, %s");
}

}  // namespace
}  // namespace zu::test
