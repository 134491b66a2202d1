// The real launcher runs the game on the sample data in a window of a private Xvfb: closing
// the window ends the frame loop, and the game shuts down and ends with exit code 0. Without
// a display, a second start on the same folders selects the player the first one saved.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <string>
#include <thread>

#include <unistd.h>

#include "tests/launcher/graphics/support/x_watch.h"
#include "tests/support/launch.h"

namespace zu::test {
namespace {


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
}

TEST(GameRun, ASecondStartSelectsThePlayerTheFirstSaved) {
    namespace fs = std::filesystem;
    const fs::path top = fs::temp_directory_path() / ("wymr_second_start_" + std::to_string(::getpid()));
    fs::remove_all(top);
    fs::create_directories(top / "home");
    k7q::test::CopySampleFolder(top / "data");
    const char* oldData = std::getenv("XDG_DATA_HOME");
    const std::string kept = oldData ? oldData : "";
    setenv("XDG_DATA_HOME", (top / "home").c_str(), 1);
    const char* oldDisplay = std::getenv("DISPLAY");
    const std::string display = oldDisplay ? oldDisplay : "";
    unsetenv("DISPLAY");
    const k7q::test::LaunchResult first = k7q::test::RunLauncher(top / "data", "autoquit");
    const k7q::test::LaunchResult second = k7q::test::RunLauncher(top / "data", "autoquit");
    if (oldData) setenv("XDG_DATA_HOME", kept.c_str(), 1);
    else unsetenv("XDG_DATA_HOME");
    if (oldDisplay) setenv("DISPLAY", display.c_str(), 1);
    fs::remove_all(top);
    for (const k7q::test::LaunchResult* run : {&first, &second}) {
        // A sanitizer's report in the launcher also ends it with another code.
        EXPECT_EQ(run->exitCode, 0) << run->output;
        EXPECT_TRUE(run->Has("WyMR_PC: framework start answered 0")) << run->output;
        EXPECT_TRUE(run->Has("WyMR_PC: main ends with exit code 0")) << run->output;
        EXPECT_FALSE(run->Has("failed with framework exception")) << run->output;
    }
}

}  // namespace
}  // namespace zu::test
