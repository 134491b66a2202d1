/*
 * Checks how console text reaches its outputs: held back until a line is complete or long enough,
 * passed to the debug output, copied to a redirect file, and cut by printf. Fake launcher
 * functions record into globals, which SetUp clears before it binds the table. A last test reads
 * from standard input with no redirect set.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "tests/engine/core/fake_api.h"

namespace zu::test {
namespace {

std::vector<std::string> g_debugLines;
std::map<std::string, std::string> g_settings;
std::string g_fileBytes;
std::string g_openedName;

void DebugOutput(const char* text) { g_debugLines.emplace_back(text); }
// Answers 1 and leaves the value alone when the key is absent, so a test without settings runs as
// if nothing were configured.
int ConfigString(const char* section, const char* key, char* value) {
    auto it = g_settings.find(std::string(section) + "." + key);
    if (it == g_settings.end()) return 1;
    std::strcpy(value, it->second.c_str());
    return 0;
}
int32_t FileOpen(const char* name, const char*) {
    g_openedName = name;
    // One fixed handle is enough, since FileWrite ignores it and gathers all bytes in one string.
    return 1000;
}
size_t FileWrite(const void* b, size_t s, size_t c, int32_t) {
    g_fileBytes.append(static_cast<const char*>(b), s * c);
    return c;
}
void* MallocBase(size_t n) { return std::malloc(n); }
void* ReallocBase(void* p, size_t n) { return std::realloc(p, n); }
void FreeBase(void* p) { std::free(p); }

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
            .Set("k7qMallocBase", &MallocBase)
            .Set("k7qReallocBase", &ReallocBase)
            .Set("k7qFreeBase", &FreeBase);
        api_.Bind();
    }
    FakeApi api_;
};

TEST_F(Console, TextWithoutLineFeedWaitsUntil127Characters) {
    ConsoleWrite(false, "abc", 3);
    EXPECT_TRUE(g_debugLines.empty());
    std::string more(127, 'x');
    ConsoleWrite(false, more.data(), more.size());
    ASSERT_EQ(g_debugLines.size(), 1u);
    // The held 3 characters and the new 127 come out as one text of 130: passing the limit sends
    // the text but does not split it.
    EXPECT_EQ(g_debugLines[0], "abc" + more);
}

TEST_F(Console, LinesGoToTheDebugOutputAndTheRedirectFile) {
    g_settings["k7q.SysStdOut"] = "ram://out.txt";
    ConsoleWrite(false, "a\nb\n", 4);
    // The debug output gets each line without its line feed, while the file gets the bytes
    // unchanged.
    EXPECT_EQ(g_debugLines, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(g_openedName, "ram://out.txt");
    EXPECT_EQ(g_fileBytes, "a\nb\n");
}

TEST_F(Console, PrintfCutsLongTextsAndFprintfDoesNot) {
    std::string text(600, 'p');
    printf("%s\n", text.c_str());
    ASSERT_EQ(g_debugLines.size(), 1u);
    // 507 characters and three dots make 510, and the line feed is lost with the cut tail.
    EXPECT_EQ(g_debugLines[0], std::string(507, 'p') + "...");
    g_debugLines.clear();
    std::string big(5000, 'q');
    EXPECT_EQ(fprintf(stdout_(), "%s", big.c_str()), 5000);
    EXPECT_EQ(ftell(stdout_()), 510 + 5000);
}

TEST_F(Console, ReadWithoutRedirectAnswersNothing) {
    char b[4];
    EXPECT_EQ(read(0, b, sizeof(b)), 0);
}

}  // namespace
}  // namespace zu::test
