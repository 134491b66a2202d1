// The real launcher on the sample data under a private X server: the main window and the
// surface come up and go down with the run.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "tests/launcher/graphics/support/xvfb.h"
#include "tests/support/launch.h"

namespace k7q {
namespace {

TEST(LauncherOnX11, RunsTheSampleGameAndEnds) {
    testing::Xvfb xvfb;
    if (!xvfb.Start()) GTEST_SKIP() << "Xvfb is not installed or did not start";
    const std::filesystem::path data = std::filesystem::path(K7Q_TEST_BIN_DIR) / ".." / "data";
    ASSERT_TRUE(std::filesystem::exists(data));
    setenv("DISPLAY", xvfb.Name().c_str(), 1);
    // The sample data's settings end an "autoquit" run after ten seconds.
    test::LaunchResult run = test::RunLauncher(data, "autoquit");
    unsetenv("DISPLAY");
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(run.Has("main ends with exit code 0")) << run.output;
    EXPECT_TRUE(run.Has("WyMR_PC: the frame loop ran")) << run.output;
}

}  // namespace
}  // namespace k7q
