/*
 * Checks the function in slot k8qStackTrace, which turns a list of code addresses into text with
 * one frame per line. Both tests fetch it through the fixture and call it through a helper that
 * returns the text; two small functions kept out of line supply real addresses. One test reads
 * what a frame contains and where the list ends, the other how a short buffer cuts the text and
 * which arguments give none.
 */
#include <string>

#include "tests/extensions/launcher_fixture.h"

namespace k8qtest {
namespace {

using PrintStackTrace = void (*)(void* const*, int32_t, char*, int32_t);

// The frame printed for this function's entry: its own line.
constexpr int kTracedLine = __LINE__; __attribute__((noinline)) int TracedFunction(int x) { return x * 3 + 1; }
__attribute__((noinline)) int OtherFunction(int x) { return TracedFunction(x) - 2; }

using StackTrace = LauncherWithExtensions;

// The buffer is filled with 0x7f instead of zeros, so the text ends early only if print writes the
// terminator itself.
std::string Trace(PrintStackTrace print, std::initializer_list<void*> addresses, int32_t count, int32_t length = 4096) {
    std::string text(static_cast<size_t>(length > 0 ? length : 1), '\x7f');
    std::vector<void*> list(addresses);
    print(list.data(), count, text.data(), length);
    return text.c_str();
}

TEST_F(StackTrace, FramesGiveFileLineAndSymbol) {
    auto print = Slot<PrintStackTrace>("k8qStackTrace", 1, 0);
    ASSERT_NE(print, nullptr);
    void* traced = reinterpret_cast<void*>(&TracedFunction);
    void* other = reinterpret_cast<void*>(&OtherFunction);
    const std::string one = Trace(print, {traced, other, nullptr}, 1);
    const std::string position = "stack_trace_test.cpp(" + std::to_string(kTracedLine) + ") : ";
    ASSERT_NE(one.find(position), std::string::npos) << one;
    // Names stay as the linker knows them.
    EXPECT_NE(one.find(") : _ZN7k8qtest12_GLOBAL__N_114TracedFunctionEi\n"), std::string::npos) << one;
    EXPECT_EQ(one.back(), '\n');
    EXPECT_EQ(one.find("OtherFunction"), std::string::npos) << "count 1 prints one frame";

    // The terminating 0 ends the list before the count.
    const std::string both = Trace(print, {traced, other, nullptr, traced}, 10);
    EXPECT_LT(both.find("TracedFunction"), both.find("OtherFunction")) << both;
    // Searching on from the second frame shows that the address behind the null one was not
    // printed.
    EXPECT_EQ(both.find("TracedFunction", both.find("OtherFunction")), std::string::npos) << both;
}

TEST_F(StackTrace, OutputIsCutAndTerminated) {
    auto print = Slot<PrintStackTrace>("k8qStackTrace", 1, 0);
    ASSERT_NE(print, nullptr);
    void* traced = reinterpret_cast<void*>(&TracedFunction);
    const std::string whole = Trace(print, {traced, nullptr}, 1);
    // Length 9 holds 8 characters and the terminator.
    const std::string cut = Trace(print, {traced, nullptr}, 1, 9);
    EXPECT_EQ(cut, whole.substr(0, 8));
    // Wrong arguments leave an empty text.
    EXPECT_EQ(Trace(print, {traced, nullptr}, 0), "");
    EXPECT_EQ(Trace(print, {nullptr}, 1), "");
    // With length 0 there is no room even for a terminator; the call just has to return.
    print(nullptr, 1, nullptr, 0);
}

}  // namespace
}  // namespace k8qtest
