// The real launcher on the sample data from a fresh user folder under a private Xvfb: after
// the splash the root's start-up shows the main menu, read back below the first-start hint.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "tests/game/shell/x11/golden_picture.h"
#include "tests/launcher/graphics/support/x_watch.h"
#include "tests/support/launch.h"

namespace zu::test {
namespace {

namespace fs = std::filesystem;

// Rows y0 .. y0 + h of the window's part on the screen, w wide, as RGB bytes, read from the
// screen (the other process's GL frames show there).
std::vector<uint8_t> WindowRows(Display* d, Window win, int y0, int w, int h) {
    int ox = 0, oy = 0;
    Window child;
    XTranslateCoordinates(d, win, DefaultRootWindow(d), 0, 0, &ox, &oy, &child);
    return DrawableRgb(d, DefaultRootWindow(d), std::max(ox, 0), oy + y0, w, h);
}

TEST(MenuWindowX11, AFreshStartShowsTheMainMenu) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "leak tracer crash under ASan after Mesa ran";
#endif
    k7q::testing::XWatch x;
    if (!x.Start()) GTEST_SKIP() << "Xvfb is not installed or did not start";
    const fs::path folder = fs::temp_directory_path() / ("wymr_menu_x11_" + std::to_string(::getpid()));
    const fs::path data = k7q::test::CopySampleFolder(folder / "data");
    const fs::path user = folder / "user";
    fs::create_directories(user);
    setenv("DISPLAY", x.Name().c_str(), 1);
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    setenv("XDG_DATA_HOME", user.c_str(), 1);
    // The run ends when the test closes the window.
    auto run = std::async(std::launch::async, [&] { return k7q::test::RunLauncher(data); });
    const Window w = x.AwaitWindowTitled("WyMR", std::chrono::seconds(15));
    // The hills under the buttons (green above red and blue) show once the splash and the
    // first fade are over.
    bool shown = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (w && !shown && std::chrono::steady_clock::now() < deadline) {
        const std::vector<uint8_t> p = WindowRows(x.display(), w, 300, 640, 1);
        shown = p[1321] > 20 && p[1321] > p[1320] && p[1321] > p[1322];
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    // The menu's own fade from black ends within half a second.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    // Below the hint: the buttons and the hills.
    XWindowAttributes a{};
    if (w) XGetWindowAttributes(x.display(), w, &a);
    // The part of the window on the screen.
    int ox = 0, oy = 0;
    Window child;
    if (w) XTranslateCoordinates(x.display(), w, DefaultRootWindow(x.display()), 0, 0, &ox, &oy, &child);
    const int width = std::min(a.width + std::min(ox, 0), DisplayWidth(x.display(), 0) - std::max(ox, 0));
    const int top = 200, height = 110;
    const std::vector<uint8_t> rows = w ? WindowRows(x.display(), w, top, width, height) : std::vector<uint8_t>();
    if (w) k7q::testing::AskToClose(x.display(), w);
    const k7q::test::LaunchResult result = run.get();
    unsetenv("DISPLAY");
    unsetenv("XDG_DATA_HOME");
    fs::remove_all(folder);
    ASSERT_NE(w, 0u) << result.output;
    ASSERT_TRUE(shown) << result.output;
    size_t black = 0;
    for (size_t i = 0; i + 2 < rows.size(); i += 3) black += rows[i] == 0 && rows[i + 1] == 0 && rows[i + 2] == 0;
    EXPECT_LT(black, rows.size() / 3 / 10) << "the menu covers the screen";
    // The hills of the menu's picture: green above red and blue along the lowest row.
    long r = 0, g = 0, b = 0;
    for (int col = 0; col < width; ++col) {
        const uint8_t* p = &rows[(size_t(height - 1) * size_t(width) + size_t(col)) * 3];
        r += p[0], g += p[1], b += p[2];
    }
    EXPECT_GT(g, r);
    EXPECT_GT(g, b);
    EXPECT_GT(g / std::max(width, 1), 20);
    EXPECT_FALSE(result.Has("failed with framework exception")) << result.output;
}

}  // namespace
}  // namespace zu::test
