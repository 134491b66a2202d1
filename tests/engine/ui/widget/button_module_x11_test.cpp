// The real launcher runs a test module whose view holds a button, in a window of a private
// Xvfb on Mesa: an XTest click on the button runs its handler once, and the window shows the
// down look while the button is held and the up look again after.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "tests/launcher/graphics/support/x_watch.h"
#include "tests/support/launch.h"

#include <X11/extensions/XTest.h>

namespace zu::test {
namespace {

namespace fs = std::filesystem;

TEST(ButtonModuleX11, TheLaunchersWindowTakesAClickOnTheModulesButton) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "leak tracer crash under ASan after Mesa ran";
#endif
    k7q::testing::XWatch x;
    if (!x.Start()) GTEST_SKIP() << "Xvfb is not installed or did not start";
    Display* d = x.display();
    int ignored;
    if (!XTestQueryExtension(d, &ignored, &ignored, &ignored, &ignored)) GTEST_SKIP() << "the X server has no XTest";
    fs::path folder = fs::temp_directory_path() / ("zu_ui_button_module_" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    std::ofstream(folder / "k7q.ekv") << "[K7Q]\ngameExecutable = \"" << K7Q_TEST_UI_BUTTON_MODULE << "\"\n"
                                      << "WinWidth = 200\nWinHeight = 100\nWinPosX = 0\nWinPosY = 0\n"
                                      << "SysGlesVersion = 2\nMemSize6 = 0x100000\n[GL]\nEGL_RED_SIZE = 8\nEGL_GREEN_SIZE = 8\n"
                                      << "EGL_BLUE_SIZE = 8\n";
    setenv("DISPLAY", x.Name().c_str(), 1);
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    k7q::test::LaunchResult run;
    std::thread launcher([&] { run = k7q::test::RunLauncher(folder); });

    constexpr unsigned long kUp = 0x00c800, kDown = 0xc80000;
    Window w = x.AwaitWindowSized(200, 100);
    bool upBefore = false, down = false, upAfter = false;
    if (w) {
        // The first frame may come late on a loaded machine; a click before it would be lost.
        upBefore = x.AwaitPixel(w, 100, 50, kUp, std::chrono::seconds(20));
        int rootX = 0, rootY = 0;
        Window child;
        XTranslateCoordinates(d, w, DefaultRootWindow(d), 100, 50, &rootX, &rootY, &child);
        XTestFakeMotionEvent(d, DefaultScreen(d), rootX, rootY, CurrentTime);
        XTestFakeButtonEvent(d, 1, True, CurrentTime);
        XSync(d, False);
        down = x.AwaitPixel(w, 100, 50, kDown, std::chrono::seconds(10));
        XTestFakeButtonEvent(d, 1, False, CurrentTime);
        XSync(d, False);
        upAfter = x.AwaitPixel(w, 100, 50, kUp, std::chrono::seconds(10));
    }
    launcher.join();
    unsetenv("DISPLAY");
    fs::remove_all(folder);

    ASSERT_NE(w, 0u) << run.output;
    EXPECT_TRUE(upBefore) << "the up look before the click";
    EXPECT_TRUE(down) << "the down look while the button is held";
    EXPECT_TRUE(upAfter) << "the up look after the click";
    EXPECT_TRUE(run.Has("ui button: clicks 1")) << run.output;
    EXPECT_EQ(run.exitCode, 0) << run.output;
}

}  // namespace
}  // namespace zu::test
