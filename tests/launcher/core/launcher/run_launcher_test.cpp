// Runs the real k7q_release binary in temporary data folders.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

// An exit code of -1 means the shell could not be started or did not exit normally.
struct LaunchResult {
    int exitCode;
    std::string output;
};

// Runs the binary through a shell with the folder as its current directory. Error output is merged
// into the captured text, and input comes from /dev/null so the program cannot wait on a terminal.
// K7Q_TEST_BIN_DIR must be a string literal, as it is joined to its neighbours at compile time.
LaunchResult RunLauncher(const fs::path& folder) {
    std::string command = "cd '" + folder.string() + "' && '" K7Q_TEST_BIN_DIR "/k7q_release' 2>&1 </dev/null";
    LaunchResult run{-1, ""};
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return run;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof(buffer), pipe)) > 0) run.output.append(buffer, n);
    // The pipe is read to its end first, so the program can't block on a full pipe while pclose
    // waits for it.
    int status = pclose(pipe);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

class LauncherRun : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and test name keep tests running at the same time out of each other's
        // folders.
        folder = fs::temp_directory_path() / ("k7q_run_" + std::to_string(::getpid()) + "_" +
                                              ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }
    fs::path folder;
};

TEST_F(LauncherRun, EmptyFolderReportsTheMissingConfiguration) {
    LaunchResult run = RunLauncher(folder);
    // A missing configuration still exits with 0, so the message is what tells the cases apart.
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("could not find k7q.ekv, either embedded or as an external file"), std::string::npos)
        << run.output;
}

TEST_F(LauncherRun, ReadsBothConfigurationFiles) {
    // Each temporary stream closes at the end of its statement, so the files are complete before
    // the launcher starts.
    std::ofstream(folder / "k7q.ekv") << "[K7Q]\nSysStackSize = 0x80000\n";
    std::ofstream(folder / "app.ekv") << "[K7Q]\nx = 1\n";
    std::ofstream(folder / "game.ekv") << "[K7Q]\nx = 2\n";
    LaunchResult run = RunLauncher(folder);
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(run.output.find("could not find k7q.ekv"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("app.ekv and game.ekv both found on device."), std::string::npos) << run.output;
}

}  // namespace
