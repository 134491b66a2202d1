/*
 * Covers how errors and debug lines are shown, how text is drawn into a pixel buffer and wrapped,
 * and how locale names map to language numbers. The error tests replace the dialog with a function
 * that records each text and answers at once, so nothing waits for a user. They write settings as
 * configuration text and then have the debug code read them again. The drawing, wrapping and
 * language tests need no device and run without the fixture.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <sstream>
#include <string>
#include <vector>

#include "launcher/core/config/config.h"
#include "launcher/core/debug/debug.h"
#include "launcher/core/errors/errors.h"
#include "launcher/core/threads/thread_record.h"

using namespace k7q;

namespace {

class Debug : public ::testing::Test {
protected:
    void SetUp() override {
        ThreadRecordCreate();
        ErrorRecordingRaise();
        ConfigDeviceStart();
        DebugDeviceStart();
        shown.clear();
        // The answer depends on the type, so a test can tell from the return value that its type
        // reached the dialog. The function captures nothing, which is why the list it fills is a
        // static member.
        ErrorDialogSetAnswerer([](int type, const char* text) -> int {
            shown.push_back(text);
            return type == 2 ? kDialogIgnoreAll : kDialogBreak;
        });
    }
    void TearDown() override {
        ErrorDialogSetAnswerer(nullptr);
        DebugSetErrorDispatch(nullptr);
        ConfigDeviceStop();
        // Read again after the configuration device has stopped, every setting falls back to its
        // default, so one test's values do not reach the next.
        DebugSettingsRead();
        DebugDeviceStop();
        ThreadRecordRelease();
    }
    // Parsing alone does not change the debug code's behaviour; its settings take effect only when
    // they are read again. Settings from earlier calls in the same test remain stored.
    static void Settings(const std::string& text) {
        ConfigParseText(text.data(), text.size(), "test");
        DebugSettingsRead();
    }
    static std::vector<std::string> shown;
};
std::vector<std::string> Debug::shown;

TEST_F(Debug, ErrorModes) {
    Settings("");
    testing::internal::CaptureStderr();
    // Without any setting the error goes to stderr and the call returns 0, with no dialog.
    // SysErrorDontStop = 0 switches to the dialog, whose answer then becomes the return value.
    EXPECT_EQ(k7qDebugErrorShow(1, "quiet"), 0);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("quiet"), std::string::npos);
    EXPECT_TRUE(shown.empty());

    Settings("[K7Q]\nSysErrorDontStop = 0\n");
    EXPECT_EQ(k7qDebugErrorShow(1, "shown"), kDialogBreak);
    EXPECT_EQ(k7qDebugErrorShow(2, nullptr), kDialogIgnoreAll);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0], "shown");
    EXPECT_EQ(shown[1], "<null text pointer>");
}

TEST_F(Debug, TimedQuitMakesTheFirstErrorEndTheProcess) {
    Settings("[K7Q]\nSysErrorDontStop = 0\nSysQuitAfterTime = 5000\n");
    EXPECT_EQ(DebugSettingsGet().quitAfterMs, 5000);
    // The call runs in a child process, which must exit with code 1 and print the error text; the
    // test process itself carries on.
    EXPECT_EXIT(k7qDebugErrorShow(0, "fatal"), ::testing::ExitedWithCode(1), "fatal");
    Settings("[K7Q]\nSysErrorDontStop = 0\nSysQuitAfterTime = 100\nAutoStop = 300\n");
    // With both settings present the result is the 300 of AutoStop, not the 100 of
    // SysQuitAfterTime.
    EXPECT_EQ(DebugSettingsGet().quitAfterMs, 300);
}

TEST_F(Debug, HandledByAnApplicationCallback) {
    Settings("[K7Q]\nSysErrorDontStop = 0\n");
    // Returning true marks the error as handled, so the dialog is skipped and the caller gets 0.
    DebugSetErrorDispatch([](const char*) { return true; });
    EXPECT_EQ(k7qDebugErrorShow(1, "handled"), 0);
    EXPECT_TRUE(shown.empty());
}

TEST_F(Debug, ErrorShowIsNotReentrant) {
    Settings("[K7Q]\nSysErrorDontStop = 0\n");
    // Starting from -1 proves that the inner call really ran and returned 0. Without the guard,
    // this answerer would call itself without end.
    static int inner = -1;
    ErrorDialogSetAnswerer([](int, const char*) -> int {
        inner = k7qDebugErrorShow(1, "inner");
        return kDialogBreak;
    });
    EXPECT_EQ(k7qDebugErrorShow(1, "outer"), kDialogBreak);
    EXPECT_EQ(inner, 0);
}

// A line feed is added only where the text lacks one, so "two" does not get a second. Without its
// own line feed, a text of 600 characters is cut to 510 before one is added. A null pointer prints
// nothing.
TEST_F(Debug, OutputIsSilentInsideAnInternalCall) {
    testing::internal::CaptureStderr();
    k7qDebugOutputString("one");
    InternalCallBegin();
    k7qDebugOutputString("hidden");
    InternalCallEnd();
    k7qDebugOutputString("two\n");
    k7qDebugOutputString(nullptr);
    k7qDebugOutputString(std::string(600, 'x').c_str());
    k7qDebugOutputString((std::string(600, 'y') + "\n").c_str());  // its own line feed: whole
    std::string out = testing::internal::GetCapturedStderr();
    EXPECT_EQ(out, "one\ntwo\n" + std::string(510, 'x') + "\n" + std::string(600, 'y') + "\n");
}

// Trace lines are dropped unless the setting asks for them, as in the release build.
TEST_F(Debug, TraceLinesFollowTheTraceLevel) {
    // The order matters, since settings stay stored between passes: the empty text must come first
    // to show the default, before a level is set.
    for (const auto& [settings, printed] : {std::pair{"", ""}, std::pair{"[K7Q]\nSysTraceLevel = 0\n", ""},
                                            std::pair{"[K7Q]\nSysTraceLevel = 1\n", "traced\n"}}) {
        Settings(settings);
        testing::internal::CaptureStderr();
        k7qDebugTraceLine("traced");
        k7qDebugTraceLine(nullptr);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), printed) << settings;
    }
}

TEST_F(Debug, Properties) {
    EXPECT_EQ(k7qDebugSetInt(4, 100), 0);
    // Property 4 is held between 1 and 40, so 100 becomes 40 and 0 becomes 1, and the call still
    // reports success. The two values read next, 240 and 360, are 6 and 9 times that 40.
    EXPECT_EQ(k7qDebugGetInt(4), 40);
    EXPECT_EQ(k7qDebugGetInt(5), 240);
    EXPECT_EQ(k7qDebugGetInt(6), 360);
    EXPECT_EQ(k7qDebugSetInt(4, 0), 0);
    EXPECT_EQ(k7qDebugGetInt(4), 1);
    EXPECT_EQ(k7qDebugGetInt(2), 0);
    // An unknown number gives -1 and records an error when read, while setting one returns 1.
    EXPECT_EQ(k7qDebugGetInt(7), -1);
    EXPECT_EQ(k7qDebugGetError(), K7Q_ERR_PARAM);
    EXPECT_EQ(k7qDebugSetInt(9, 1), 1);
    EXPECT_FALSE(k7qDebugTraceChannelSwitch());
    EXPECT_EQ(k7qDebugAssertShow(), 0);
}

TEST(DebugPrint, DrawsGlyphsAndControls) {
    std::vector<uint32_t> pixels(64 * 32, 0);
    // The fourth value is the length of a row in bytes, not pixels, and the last one selects
    // 32-bit pixels.
    DebugSurface s{pixels.data(), 64, 32, 64 * 4, true};
    auto at = [&](int x, int y) { return pixels[static_cast<size_t>(y) * 64 + x]; };

    // The result is the x position after the last glyph, and each glyph advances it by 6.
    EXPECT_EQ(DebugPrintInto(s, 0, 0, "I", false), 6);
    // 'I': the middle column is set on all seven rows, white.
    for (int y = 0; y < 7; ++y) EXPECT_EQ(at(2, y), 0xFFFFFFu) << y;
    EXPECT_EQ(at(0, 3), 0u);

    std::fill(pixels.begin(), pixels.end(), 0u);
    EXPECT_EQ(DebugPrintInto(s, 0, 0, "`xff0000I\nI", false), 6);
    EXPECT_EQ(at(2, 0), 0xFF0000u);
    EXPECT_EQ(at(2, 9), 0xFF0000u);  // the next line, same colour

    // A colour other than black makes the painted background visible: the space after the control
    // turns rows 0 to 7 black and leaves row 8 alone.
    std::fill(pixels.begin(), pixels.end(), 0x123456u);
    DebugPrintInto(s, 0, 0, "`a ", false);
    EXPECT_EQ(at(0, 7), 0u);  // opaque background includes an eighth row
    EXPECT_EQ(at(0, 8), 0x123456u);

    EXPECT_EQ(DebugPrintInto(s, 0, 0, "\tx", false), 32 + 6);
    // Neither this nor the next call returns 18, the advance of three glyphs, as the text does not
    // fit on the surface.
    EXPECT_EQ(DebugPrintInto(s, 0, -1, "abc", false), 3);
    EXPECT_EQ(DebugPrintInto(s, 0, 30, "abc", false), 8);  // no room for a line
    // Wrapping moves to the next line at the start + 2.
    EXPECT_EQ(DebugPrintInto(s, 0, 0, "0123456789ab", true), 2 + 6 * 2);
}

TEST(DebugPrint, SixteenBitSurface) {
    std::vector<uint16_t> pixels(32 * 16, 0);
    DebugSurface s{pixels.data(), 32, 16, 32 * 2, false};
    DebugPrintInto(s, 0, 0, "`x00ff00I", false);
    // Pure green fills the six middle bits of a 5-6-5 pixel: 63 << 5 = 0x07E0. Index 2 is the
    // middle column of the "I" in the top row.
    EXPECT_EQ(pixels[2], 0x07E0);
}

// A line breaks at a space where it can, and that space is dropped, as are spaces at the start. A
// word longer than the width is cut hard, so ten letters at width 4 give 4, 4 and 2. An empty text
// has no lines at all.
TEST(TextWrap, Lines) {
    struct Case {
        const char* text;
        int width;
        std::vector<std::string> lines;
    } cases[] = {
        {"hello world", 20, {"hello world"}},
        {"hello world", 8, {"hello", "world"}},
        {"  lead\nnext", 10, {"lead", "next"}},
        {"abcdefghij", 4, {"abcd", "efgh", "ij"}},
        {"a bcdefghij", 8, {"a bcdefg", "hij"}},  // moving back would give back too much
        {"", 5, {}},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(TextWrapLineCount(c.text, c.width), static_cast<int>(c.lines.size())) << c.text;
        char buffer[64];
        for (size_t i = 0; i < c.lines.size(); ++i) {
            ASSERT_TRUE(TextWrapLine(c.text, static_cast<int>(i), buffer, sizeof(buffer), c.width));
            EXPECT_EQ(buffer, c.lines[i]) << c.text << " line " << i;
        }
    }
}

// The part after the underscore matters for Chinese, where TW and Hant give 25 and anything else
// shown gives 24. The codes iw and he share one number, and an unknown or empty locale gives 0.
TEST(LanguageCodes, Table) {
    struct Case {
        const char* locale;
        int32_t code;
    } cases[] = {{"zh_TW", 25}, {"zh_CN", 24}, {"zh_Hant", 25}, {"zh", 24}, {"pt_BR", 6},
                 {"en_GB", 1},  {"iw_IL", 47}, {"he_IL", 47},   {"xx_YY", 0}, {"", 0}};
    for (const auto& c : cases) EXPECT_EQ(LanguageCodeFromLocale(c.locale), c.code) << c.locale;
}

// Every two-letter code of the table, by its number; the numbers 24, 28, 43, 53, 65, 70 and 72
// have no code of their own.
TEST(LanguageCodes, EveryCodeOfTheTable) {
    const char* const codes =
        "en 1 fr 2 de 3 es 4 it 5 pt 6 nl 7 tr 8 hr 9 cs 10 da 11 fi 12 hu 13 no 14 pl 15 ru 16 sr 17 "
        "sk 18 sl 19 sv 20 uk 21 el 22 ja 23 zn 25 ko 26 is 27 th 29 af 30 sq 31 am 32 ar 33 hy 34 "
        "az 35 tl 36 be 37 bn 38 bg 39 my 40 ca 41 et 42 gd 44 ka 45 gu 46 he 47 iw 47 hi 48 in 49 "
        "ga 50 kn 51 kk 52 lo 54 lv 55 lt 56 mk 57 ms 58 ml 59 mr 60 mo 61 mn 62 pa 63 ro 64 so 66 "
        "sw 67 tg 68 ta 69 bo 71 tk 73 ur 74 uz 75 vi 76 cy 77 zu 78";
    std::istringstream in(codes);
    std::string code;
    int32_t value = 0;
    int count = 0;
    while (in >> code >> value) {
        // The made-up region XX must not affect the result; the second check then uses upper case
        // with no region.
        EXPECT_EQ(LanguageCodeFromLocale((code + "_XX").c_str()), value) << code;
        std::string upper = code;
        for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        EXPECT_EQ(LanguageCodeFromLocale(upper.c_str()), value) << upper;
        ++count;
    }
    // Of 78 numbers 7 have no code, and 47 has two, which makes 71 + 1 = 72. The count also
    // catches a slip in the text above that would end the reading early.
    EXPECT_EQ(count, 72);
}

}  // namespace
