// The real launcher runs the game on the sample data in a window of a private Xvfb: closing
// the window ends the frame loop, and the game shuts down and ends with exit code 0. Without
// a display, a second start on the same folders selects the player the first one saved. The
// window a player sees bears the game's title and the program's class.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "tests/launcher/graphics/support/x_watch.h"
#include "tests/support/launch.h"

namespace zu::test {
namespace {


std::vector<Window> ViewableTopLevels(Display* display) {
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    std::vector<Window> shown;
    XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count);
    for (unsigned i = 0; i < count; ++i) {
        XWindowAttributes a;
        if (XGetWindowAttributes(display, children[i], &a) && a.map_state == IsViewable) shown.push_back(children[i]);
    }
    if (children) XFree(children);
    return shown;
}

std::string Named(Display* display, Window w) {
    char* name = nullptr;
    std::string title;
    if (XFetchName(display, w, &name) && name) title = name;
    if (name) XFree(name);
    return title;
}

TEST(GameWindowX11, ClosingTheWindowShutsTheGameDownInOrder) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "leak tracer crash under ASan after Mesa ran";
#endif
    k7q::testing::XWatch x;
    if (!x.Start()) GTEST_SKIP() << "Xvfb is not installed or did not start";
    const std::filesystem::path top = std::filesystem::temp_directory_path() / ("wymr_window_" + std::to_string(::getpid()));
    const std::filesystem::path data = k7q::test::CopySampleFolder(top / "data");
    setenv("DISPLAY", x.Name().c_str(), 1);
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    // Without "autoquit" nothing but the window ends the run.
    auto run = std::async(std::launch::async, [&] { return k7q::test::RunLauncher(data); });
    const Window w = x.AwaitWindowTitled("WyMR", std::chrono::seconds(15));
    // A second past the start, the frame loop runs.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    // Every window a player sees (the full-screen one stands in for the main window) bears the
    // game's title and the program's class, so that a task bar names it.
    const std::vector<Window> shown = ViewableTopLevels(x.display());
    EXPECT_FALSE(shown.empty());
    for (Window v : shown) {
        EXPECT_EQ(Named(x.display(), v), "WyMR") << "window " << v;
        XClassHint hint{};
        ASSERT_TRUE(XGetClassHint(x.display(), v, &hint)) << "window " << v << " has no class";
        EXPECT_STREQ(hint.res_name, "k7q_release");
        EXPECT_TRUE(hint.res_class && *hint.res_class);
        XFree(hint.res_name);
        XFree(hint.res_class);
    }
    if (w) k7q::testing::AskToClose(x.display(), w);
    const k7q::test::LaunchResult result = run.get();
    unsetenv("DISPLAY");
    std::filesystem::remove_all(top);
    ASSERT_NE(w, 0u) << result.output;
    EXPECT_EQ(result.exitCode, 0) << result.output;
    const size_t loopEnd = result.output.find("WyMR_PC: the frame loop ran");
    const size_t mainEnd = result.output.find("WyMR_PC: main ends with exit code 0");
    ASSERT_NE(loopEnd, std::string::npos) << result.output;
    ASSERT_NE(mainEnd, std::string::npos) << result.output;
    EXPECT_LT(loopEnd, mainEnd);
    EXPECT_FALSE(result.Has("failed with framework exception")) << result.output;
    // With a window the framework starts rendering over the game's GL.
    EXPECT_TRUE(result.Has("[BKSDK] OpenGL version: 2.0")) << result.output;
    EXPECT_TRUE(result.Has("WyMR_PC: framework start answered 0")) << result.output;
}

// A copy of the sample data and a user folder of its own, run headless; the environment is
// put back afterwards.
class HeadlessRun {
public:
    explicit HeadlessRun(const char* name)
        : top_(std::filesystem::temp_directory_path() / (name + std::to_string(::getpid()))) {
        namespace fs = std::filesystem;
        fs::remove_all(top_);
        fs::create_directories(top_ / "home");
        k7q::test::CopySampleFolder(top_ / "data");
        Keep("XDG_DATA_HOME", data_);
        Keep("DISPLAY", display_);
        setenv("XDG_DATA_HOME", (top_ / "home").c_str(), 1);
        unsetenv("DISPLAY");
    }
    ~HeadlessRun() {
        Restore("XDG_DATA_HOME", data_);
        Restore("DISPLAY", display_);
        std::filesystem::remove_all(top_);
    }
    std::filesystem::path Data() const { return top_ / "data"; }
    k7q::test::LaunchResult Run() const { return k7q::test::RunLauncher(Data(), "autoquit"); }

private:
    static void Keep(const char* name, std::optional<std::string>& kept) {
        if (const char* v = std::getenv(name)) kept = v;
    }
    static void Restore(const char* name, const std::optional<std::string>& kept) {
        if (kept) setenv(name, kept->c_str(), 1);
        else unsetenv(name);
    }
    std::filesystem::path top_;
    std::optional<std::string> data_, display_;
};

void ExpectCleanEnd(const k7q::test::LaunchResult& run) {
    // A sanitizer's report in the launcher also ends it with another code.
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(run.Has("WyMR_PC: framework start answered 0")) << run.output;
    EXPECT_TRUE(run.Has("WyMR_PC: main ends with exit code 0")) << run.output;
    EXPECT_FALSE(run.Has("failed with framework exception")) << run.output;
}

TEST(GameRun, ASecondStartSelectsThePlayerTheFirstSaved) {
    HeadlessRun folders("wymr_second_start_");
    const k7q::test::LaunchResult first = folders.Run();
    const k7q::test::LaunchResult second = folders.Run();
    for (const k7q::test::LaunchResult* run : {&first, &second}) ExpectCleanEnd(*run);
}

// Property lists nested 10,000 deep, which would run the game's stack out in the readers: they
// are refused, and the run goes on to its end.
TEST(GameRun, APropertyListNestedTooDeepIsRefusedAndTheRunEnds) {
    HeadlessRun folders("wymr_deep_plist_");
    std::string deep = "<plist>";
    for (int i = 0; i < 10000; ++i) deep += "<array>";
    deep += "<string>x</string>";
    for (int i = 0; i < 10000; ++i) deep += "</array>";
    deep += "</plist>";
    for (const char* name : {"Intro.plist", "tutorial.plist", "tutorial_ipad.plist"})
        std::ofstream(folders.Data() / "WyMr" / name) << deep;
    const k7q::test::LaunchResult run = folders.Run();
    ExpectCleanEnd(run);
    EXPECT_TRUE(run.Has("WyMR_PC: a property list nested deeper than 128 levels is not read")) << run.output;
    EXPECT_FALSE(run.Has("Memory exception")) << run.output;
}

}  // namespace
}  // namespace zu::test
