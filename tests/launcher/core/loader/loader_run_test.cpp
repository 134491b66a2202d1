// Runs the real launcher on temporary data folders holding test modules.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/launch.h"

namespace fs = std::filesystem;

namespace {

using k7q::test::LaunchResult;

class LoaderRun : public ::testing::Test {
protected:
    void SetUp() override {
        folder = fs::temp_directory_path() / ("k7q_loader_" + std::to_string(::getpid()) + "_" +
                                              ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }
    void AddModule(const std::string& name, const std::string& as = "") {
        fs::copy_file(fs::path(K7Q_TEST_MODULE_DIR) / (name + ".q86"), folder / (as.empty() ? name + ".q86" : as));
    }
    void Write(const std::string& name, const std::string& text) { std::ofstream(folder / name) << text; }
    LaunchResult Run() { return k7q::test::RunLauncher(folder); }
    fs::path folder;
};

TEST_F(LoaderRun, VersionChecks) {
    struct Case {
        const char* module;
        const char* running;
        const char* message;  // null: none
    } cases[] = {
        {"v4_39", "test module 4.39 running", nullptr},
        {"v4_40", "test module 4.40 running", nullptr},
        {"v4_41", "test module 4.41 running", "Game minor version number is greater"},
        {"v5_0", "test module 5.0 running", "Major versions are different"},
    };
    for (const auto& c : cases) {
        fs::remove_all(folder);
        fs::create_directories(folder);
        AddModule(c.module);
        LaunchResult run = Run();
        EXPECT_EQ(run.exitCode, 0) << run.output;
        EXPECT_TRUE(run.Has(c.running)) << c.module << "\n" << run.output;
        EXPECT_EQ(run.Has("is incompatible with loader K7Q version 4.40.0"), c.message != nullptr) << run.output;
        if (c.message) {
            EXPECT_TRUE(run.Has(c.message)) << run.output;
        }
    }
}

TEST_F(LoaderRun, IgnoreVersionMismatchFileSilencesTheMessage) {
    AddModule("v5_0");
    Write("ignore_version_mismatch", "");
    LaunchResult run = Run();
    EXPECT_TRUE(run.Has("test module 5.0 running")) << run.output;
    EXPECT_FALSE(run.Has("incompatible")) << run.output;
}

TEST_F(LoaderRun, ModuleSearch) {
    LaunchResult none = Run();
    EXPECT_EQ(none.exitCode, 0);
    EXPECT_TRUE(none.Has("No executable to load. Place an executable (.q86) file in your data directory")) << none.output;

    AddModule("v4_39", "a.q86");
    AddModule("v4_41", "b.q86");
    LaunchResult two = Run();
    EXPECT_EQ(two.Count("Multiple executable files found."), 1u) << two.output;
    EXPECT_TRUE(two.Has("test module 4.39 running")) << two.output;
    EXPECT_FALSE(two.Has("test module 4.41 running")) << two.output;

    // A setting without an extension gains ".q86".
    Write("k7q.ekv", "[K7Q]\ngameExecutable = b\n");
    LaunchResult named = Run();
    EXPECT_TRUE(named.Has("test module 4.41 running")) << named.output;
    EXPECT_FALSE(named.Has("Multiple executable")) << named.output;

    Write("k7q.ekv", "[K7Q]\ngameExecutable = missing.q86\n");
    LaunchResult missing = Run();
    EXPECT_TRUE(missing.Has("The executable specified in the EKV (missing.q86) could not be found.")) << missing.output;
    EXPECT_TRUE(missing.Has("test module 4.39 running")) << missing.output;
}

TEST_F(LoaderRun, BrokenModulesAreReportedAndTheLauncherEndsCleanly) {
    Write("junk.q86", "this is not a library");
    LaunchResult junk = Run();
    EXPECT_EQ(junk.exitCode, 0);
    EXPECT_TRUE(junk.Has("Couldn't load .q86 file:")) << junk.output;

    fs::remove(folder / "junk.q86");
    AddModule("noentry");
    LaunchResult noEntry = Run();
    EXPECT_EQ(noEntry.exitCode, 0);
    EXPECT_TRUE(noEntry.Has("Entry point (_ZuAppEntry) in Velkaro APP DLL not found")) << noEntry.output;
}

TEST_F(LoaderRun, PushNextRunsAgainWithTheExitCodeAndAppendedSettings) {
    AddModule("again");
    LaunchResult run = Run();
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(run.Count("test module 4.40 running"), 2u) << run.output;
    EXPECT_TRUE(run.Has("previous exit 0, bits 0")) << run.output;
    EXPECT_TRUE(run.Has("previous exit 3, bits 0")) << run.output;
    EXPECT_TRUE(run.Has("second run 11")) << run.output;
}

TEST_F(LoaderRun, CrashWritesACrashLogAndTheLauncherEndsCleanly) {
    AddModule("crash");
    LaunchResult run = Run();
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(run.Has("Memory exception (11) attempting to access: 0x0000000000000000")) << run.output;
    std::vector<fs::path> logs;
    for (const auto& e : fs::directory_iterator(folder))
        if (e.path().filename().string().rfind("crashlog-", 0) == 0) logs.push_back(e.path());
    ASSERT_EQ(logs.size(), 1u);
    std::ifstream in(logs[0]);
    std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(log.rfind("K7Q runtime Crashlog\n--------------------\n\nSystem Information:\n\n", 0), 0u) << log;
    EXPECT_NE(log.find("   OS             : WINDOWS (3)\n"), std::string::npos) << log;
    EXPECT_NE(log.find("\nCrash Information:\n\nMemory exception (11)"), std::string::npos) << log;
}

// A debug callback registered by the module for error texts: answering 0 marks the error
// handled (no dialog), any other answer lets the dialog come.
TEST_F(LoaderRun, ModuleDebugCallbackSeesErrorsAndMayHandleThem) {
    for (bool handled : {true, false}) {
        fs::remove_all(folder);
        fs::create_directories(folder);
        AddModule(handled ? "debug_handled" : "debug_unhandled");
        Write("k7q.ekv", "[K7Q]\nSysErrorDontStop = 0\n");
        LaunchResult run = Run();
        EXPECT_EQ(run.exitCode, 0) << run.output;
        EXPECT_TRUE(run.Has("debug callback got 'error from the module' (user data)")) << run.output;
        EXPECT_EQ(run.Has("An Error Has Occurred"), !handled) << run.output;
        EXPECT_TRUE(run.Has("after the error 0.0")) << run.output;
    }
}

}  // namespace
