// The real launcher on the sample data under a private X server: the main window and the
// surface come up and go down with the run, and a server that goes away ends the run.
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

#include <X11/Xlib.h>

namespace k7q {
namespace {

// Where this process runs the launcher on its own copy of the sample folder.
std::filesystem::path SampleCopy() {
    return std::filesystem::temp_directory_path() / ("k7q_launcher_x11_" + std::to_string(::getpid())) / "data";
}

TEST(LauncherOnX11, RunsTheSampleGameAndEnds) {
    testing::Xvfb xvfb;
    if (!xvfb.Start()) GTEST_SKIP() << "Xvfb is not installed or did not start";
    const std::filesystem::path data = test::CopySampleFolder(SampleCopy());
    ASSERT_TRUE(std::filesystem::exists(data / "k7q.ekv"));
    setenv("DISPLAY", xvfb.Name().c_str(), 1);
    // The sample data's settings end an "autoquit" run after ten seconds.
    test::LaunchResult run = test::RunLauncher(data, "autoquit");
    unsetenv("DISPLAY");
    std::filesystem::remove_all(SampleCopy().parent_path());
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(run.Has("main ends with exit code 0")) << run.output;
    EXPECT_TRUE(run.Has("WyMR_PC: the frame loop ran")) << run.output;
}

// The game asks for a window of the widest display mode up to the desktop's, here the
// screen's, and reads the surface's size at once: it reads the size it asked for. Closed once
// the window has that size, the run ends after its first frame.
TEST(LauncherOnX11, TheGameReadsTheSizeItAskedFor) {
    testing::XWatch x;
    if (!x.Start("800x600x24")) GTEST_SKIP() << "Xvfb is not installed or did not start";
    const std::filesystem::path data = test::CopySampleFolder(SampleCopy());
    setenv("DISPLAY", x.Name().c_str(), 1);
    auto run = std::async(std::launch::async, [&] { return test::RunLauncher(data, "autoquit"); });
    const Window window = x.AwaitWindowSized(800, 600, std::chrono::seconds(20));
    if (window) testing::AskToClose(x.display(), window);
    test::LaunchResult result = run.get();
    unsetenv("DISPLAY");
    std::filesystem::remove_all(SampleCopy().parent_path());
    ASSERT_NE(window, 0u) << result.output;
    EXPECT_TRUE(result.Has("Screen size at run = 800 x 600")) << result.output;
    EXPECT_TRUE(result.Has("WIDTH = 800, HEIGHT = 600 || WIDTH = 800, HEIGHT = 600")) << result.output;
    EXPECT_TRUE(result.Has("WyMR_PC: the frame loop ran")) << result.output;
    EXPECT_EQ(result.exitCode, 0) << result.output;
}

// Waits (bounded) until some client has mapped a window on the server.
bool AWindowIsShown(const std::string& display) {
    Display* observer = XOpenDisplay(display.c_str());
    if (!observer) return false;
    bool shown = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!shown && std::chrono::steady_clock::now() < deadline) {
        Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        if (XQueryTree(observer, DefaultRootWindow(observer), &root, &parent, &children, &count)) {
            for (unsigned int i = 0; i < count && !shown; ++i) {
                XWindowAttributes a;
                shown = XGetWindowAttributes(observer, children[i], &a) && a.map_state == IsViewable;
            }
            if (children) XFree(children);
        }
        if (!shown) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // Closed before the server goes: a broken connection would end this process too.
    XCloseDisplay(observer);
    return shown;
}

TEST(LauncherOnX11, ALostServerEndsTheRunWithoutAnAbort) {
    testing::Xvfb xvfb;
    if (!xvfb.Start()) GTEST_SKIP() << "Xvfb is not installed or did not start";
    const std::filesystem::path data = test::CopySampleFolder(SampleCopy());
    setenv("DISPLAY", xvfb.Name().c_str(), 1);
    auto run = std::async(std::launch::async, [&] { return test::RunLauncher(data, "autoquit"); });
    const bool shown = AWindowIsShown(xvfb.Name());
    xvfb.Stop();
    test::LaunchResult result = run.get();
    unsetenv("DISPLAY");
    std::filesystem::remove_all(SampleCopy().parent_path());
    ASSERT_TRUE(shown) << result.output;
    EXPECT_EQ(result.exitCode, 1) << result.output;
    EXPECT_TRUE(result.Has("broken: the launcher ends.")) << result.output;
    EXPECT_FALSE(result.Has("terminate called")) << result.output;
}

}  // namespace
}  // namespace k7q
