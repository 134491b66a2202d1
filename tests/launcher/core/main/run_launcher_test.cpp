// Runs the real k7q_release binary in temporary data folders.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/launch.h"

namespace fs = std::filesystem;

namespace {

using k7q::test::LaunchResult;
using k7q::test::RunLauncher;

// The folder's name holds the process id and the test's name, so tests running at the same time in
// separate processes keep their files apart.
class LauncherRun : public ::testing::Test {
protected:
    void SetUp() override {
        folder = fs::temp_directory_path() / ("k7q_run_" + std::to_string(::getpid()) + "_" +
                                              ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }
    fs::path folder;
};

// A missing k7q.ekv does not end the run by itself: the launcher goes on to look for a module, so
// both messages appear, and exit code 1 goes with nothing having run.
TEST_F(LauncherRun, EmptyFolderReportsTheMissingConfigurationAndModuleAndFails) {
    LaunchResult run = RunLauncher(folder);
    EXPECT_EQ(run.exitCode, 1) << run.output;
    EXPECT_TRUE(run.Has("could not find k7q.ekv, either embedded or as an external file")) << run.output;
    EXPECT_TRUE(run.Has("No executable to load. Place an executable (.q86) file in your data directory or use the "
                        "EKV file setting [K7Q] GameExecutable=x"))
        << run.output;
}

TEST_F(LauncherRun, ReadsBothConfigurationFiles) {
    std::ofstream(folder / "k7q.ekv") << "[K7Q]\nSysStackSize = 0x80000\n";
    std::ofstream(folder / "app.ekv") << "[K7Q]\nx = 1\n";
    // Both files set the same key, but the test only asks that the launcher reports finding the
    // two. Without a module the exit code is still 1.
    std::ofstream(folder / "game.ekv") << "[K7Q]\nx = 2\n";
    LaunchResult run = RunLauncher(folder);
    EXPECT_EQ(run.exitCode, 1) << "no module to run\n" << run.output;
    EXPECT_EQ(run.output.find("could not find k7q.ekv"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("app.ekv and game.ekv both found on device."), std::string::npos) << run.output;
}

}  // namespace
