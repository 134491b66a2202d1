/*
 * Checks the console in both of its forms: text sent to the debug output and a redirect file, and
 * the on-screen console that takes typed characters. Fake launcher functions record what they are
 * given, and the settings decide which form a test gets. The on-screen tests add more functions
 * and bind again; there a read yields to the launcher until typing completes a line or a quit is
 * requested, so the fake yields type or ask to quit themselves. TearDown ends the console after
 * each test.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "tests/engine/core/fake_api.h"
#include "tests/support/c_heap_table.h"

namespace zu::test {
namespace {

std::vector<std::string> g_debugLines;
std::string g_fileBytes;
std::string g_openedName;

void DebugOutput(const char* text) { g_debugLines.emplace_back(text); }
int32_t FileOpen(const char* name, const char*) {
    g_openedName = name;
    return 1000;
}
// Reports all items as written, so the console sees no failed or short write.
size_t FileWrite(const void* b, size_t s, size_t c, int32_t) {
    g_fileBytes.append(static_cast<const char*>(b), s * c);
    return c;
}

class Console : public ::testing::Test {
protected:
    void SetUp() override {
        g_debugLines.clear();
        g_settings.clear();
        g_fileBytes.clear();
        g_openedName.clear();
        api_.Set("k7qDebugOutputString", &DebugOutput)
            .Set("k7qConfigGetString", &ConfigString)
            .Set("k7qFileOpen", &FileOpen)
            .Set("k7qFileWrite", &FileWrite)
            .Set("k7qMallocBase", &k7q::testing::c_heap::Alloc)
            .Set("k7qReallocBase", &k7q::testing::c_heap::Realloc)
            .Set("k7qFreeBase", &k7q::testing::c_heap::Free);
        api_.Bind();
    }
    // The buffers, redirect files and the console lock go back as the run's end gives them
    // back; the next test's reset would only forget the lock.
    void TearDown() override { ConsoleEnd(); }
    FakeApi api_;
};

TEST_F(Console, TextWithoutLineFeedWaitsUntil127Characters) {
    ConsoleWrite(false, "abc", 3);
    EXPECT_TRUE(g_debugLines.empty());
    std::string more(127, 'x');
    ConsoleWrite(false, more.data(), more.size());
    ASSERT_EQ(g_debugLines.size(), 1u);
    // 3 held characters plus 127 new ones pass the limit together and leave as a single text of
    // 130.
    EXPECT_EQ(g_debugLines[0], "abc" + more);
}

TEST_F(Console, LinesGoToTheDebugOutputAndTheRedirectFile) {
    g_settings["k7q.SysStdOut"] = "ram://out.txt";
    ConsoleWrite(false, "a\nb\n", 4);
    EXPECT_EQ(g_debugLines, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(g_openedName, "ram://out.txt");
    // The file keeps the line feeds that the debug output drops.
    EXPECT_EQ(g_fileBytes, "a\nb\n");
}

TEST_F(Console, PrintfCutsLongTextsAndFprintfDoesNot) {
    std::string text(600, 'p');
    printf("%s\n", text.c_str());
    ASSERT_EQ(g_debugLines.size(), 1u);
    EXPECT_EQ(g_debugLines[0], std::string(507, 'p') + "...");
    g_debugLines.clear();
    std::string big(5000, 'q');
    EXPECT_EQ(fprintf(stdout_(), "%s", big.c_str()), 5000);
    // The stream position counts what was really written: 510 characters from the cut printf, then
    // all 5000 from fprintf.
    EXPECT_EQ(ftell(stdout_()), 510 + 5000);
}

TEST_F(Console, ReadWithoutRedirectAnswersNothing) {
    char b[4];
    EXPECT_EQ(read(0, b, sizeof(b)), 0);
}

// Reads the same map as the string settings, so a test writes numbers as text, such as "1".
int ConfigInt(const char* section, const char* key, int32_t* out) {
    auto it = g_settings.find(std::string(section) + "." + key);
    if (it == g_settings.end()) return 1;
    *out = std::atoi(it->second.c_str());
    return 0;
}
int32_t DebugGetInt(int32_t p) { return p == 5 ? 8 : p == 6 ? 10 : 0; }
// 160 and 120 match the size of g_pixels, and 320 is 160 of its two-byte elements. These have to
// change together, or drawing could run past the array.
int32_t SurfaceGetInt(int32_t p) { return p == 0 ? 160 : p == 1 ? 120 : p == 2 ? 320 : 0; }
uint16_t g_pixels[160 * 120];
void* SurfacePtr() { return g_pixels; }
std::vector<std::string> g_printed;
int32_t DebugPrint(int32_t, int32_t, const char* text, int32_t) {
    g_printed.emplace_back(text);
    return 0;
}
int g_yields;
// Plays a user who presses Enter while the read waits. Without the typed 13 the read would have no
// complete line to return.
int64_t YieldTypingEnter(int32_t) {
    ++g_yields;
    ConsoleTypeCharacter(13);
    return 0;
}

bool g_quit;
bool CheckQuit() { return g_quit; }
// Asks to quit at the first yield; a read that waits on regardless gets a line at the third.
int64_t YieldUntilQuit(int32_t) {
    g_quit = true;
    // The third yield completes a line so that a read which ignores the quit request still
    // returns, and the test fails on its counts instead of hanging.
    if (++g_yields == 3) {
        ConsoleTypeCharacter('x');
        ConsoleTypeCharacter(13);
    }
    return 0;
}

TEST_F(Console, AQuitRequestEndsAnOnScreenReadThatWaitsForTyping) {
    g_settings["K7Q.SysConsole"] = "1";
    // The globals outlive a test, so both are set here and not left to the order in which tests
    // run.
    g_quit = false;
    g_yields = 0;
    api_.Set("k7qConfigGetInt", &ConfigInt)
        .Set("k7qDebugGetInt", &DebugGetInt)
        .Set("k7qSurfaceGetInt", &SurfaceGetInt)
        .Set("k7qSurfacePtr", &SurfacePtr)
        .Set("k7qDebugPrint", &DebugPrint)
        .Set("k7qDeviceCheckQuitRequest", &CheckQuit)
        .Set("k7qDeviceYieldUntilEvent", &YieldUntilQuit);
    // SetUp has already bound the table, so functions added afterwards need a second binding to
    // take effect.
    api_.Bind();
    char b[8] = {};
    EXPECT_EQ(read(0, b, sizeof(b)), 0) << "the game can leave while its console waits";
    EXPECT_EQ(g_yields, 1);
}

TEST_F(Console, OnScreenTypingWithBackspaceDeliversTheLine) {
    g_settings["K7Q.SysConsole"] = "1";
    api_.Set("k7qConfigGetInt", &ConfigInt)
        .Set("k7qDebugGetInt", &DebugGetInt)
        .Set("k7qSurfaceGetInt", &SurfaceGetInt)
        .Set("k7qSurfacePtr", &SurfacePtr)
        .Set("k7qDebugPrint", &DebugPrint)
        .Set("k7qDeviceYieldUntilEvent", &YieldTypingEnter);
    api_.Bind();
    ConsoleWrite(false, "> ", 2);
    ConsoleTypeCharacter('x');
    ConsoleTypeCharacter('y');
    // Backspace removes the 'y', so the line holds "x" and the Enter typed by the yield makes it
    // "x\n", 2 bytes.
    ConsoleTypeCharacter(8);
    g_yields = 0;
    char b[8] = {};
    EXPECT_EQ(read(0, b, sizeof(b)), 2);
    EXPECT_STREQ(b, "x\n");
    EXPECT_EQ(g_yields, 1) << "the read waits for Enter";
    // Backspace cannot erase the prompt.
    ConsoleWrite(false, "> ", 2);
    // Five backspaces on an empty input line: the prompt was written, not typed, so it must
    // survive them.
    for (int i = 0; i < 5; ++i) ConsoleTypeCharacter(8);
    ConsoleTypeCharacter('z');
    EXPECT_EQ(g_printed.back(), "`a ") << "the cursor cell follows the line";
    // The line is printed before the cursor cell, so it is the last but one text recorded.
    EXPECT_EQ(g_printed[g_printed.size() - 2].rfind("`a> z ", 0), 0u);
    // Enter comes before the read this time, so the line is already complete when the read starts.
    ConsoleTypeCharacter(13);
    EXPECT_EQ(read(0, b, sizeof(b)), 2);
    EXPECT_EQ(b[0], 'z');
    // Character 4 is the end-of-transmission control code (Ctrl+D). It ends the input for good, so
    // the 'q' typed later is never delivered.
    ConsoleTypeCharacter(4);
    EXPECT_EQ(read(0, b, sizeof(b)), 0);
    ConsoleTypeCharacter('q');
    EXPECT_EQ(read(0, b, sizeof(b)), 0) << "after the end of input every read answers 0";
    EXPECT_FALSE(g_printed.empty());
}

}  // namespace
}  // namespace zu::test
