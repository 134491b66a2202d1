// The module's developer traces go to the launcher's trace entry, one line each.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/util/trace.h"
#include "tests/engine/core/fake_api.h"

namespace zu::test {
namespace {

// The hook is a plain function pointer with no user argument, so the lines it receives are
// collected in a global, which the test clears before use.
std::vector<std::string> g_traceLines;
void TraceLine(const char* text) { g_traceLines.emplace_back(text); }

TEST(Trace, OneFormattedLineWithoutItsLineFeedCutTo511Bytes) {
    g_traceLines.clear();
    FakeApi api;
    api.Set("k7qDebugTraceLine", &TraceLine);
    api.Bind();
    trace("Game: state %d -> %s\n", 3, "menu");
    trace("no line feed");
    // Empty text still reaches the entry, which is why five lines are expected below and not four.
    trace("%s", "");
    trace("%s", "two\n\n");
    // With 600 bytes the line arrives as its first 511, with no mark of the cut.
    trace("%s", std::string(600, 't').c_str());
    ASSERT_EQ(g_traceLines.size(), 5u);
    EXPECT_EQ(g_traceLines[0], "Game: state 3 -> menu");
    EXPECT_EQ(g_traceLines[1], "no line feed");
    EXPECT_EQ(g_traceLines[2], "");
    EXPECT_EQ(g_traceLines[3], "two\n") << "only the last line feed goes";
    EXPECT_EQ(g_traceLines[4], std::string(511, 't'));
}

}  // namespace
}  // namespace zu::test
