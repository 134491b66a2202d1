/*
 * Runs AppRun against a fake launcher table and checks the argument list it builds from the
 * settings and the exit code it passes to the device. The fixture fills the table with functions
 * that record into globals, each test adds settings and calls AppRun, and the recorded values are
 * compared afterwards. The last test takes the whole path instead: it starts the launcher on a
 * temporary folder and looks for the module's lines in the output.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "engine/core/app_run.h"
#include "tests/engine/core/fake_api.h"
#include "tests/support/c_heap_table.h"
#include "tests/support/launch.h"

namespace zu::test {
namespace {

std::vector<std::string> g_args;
int32_t g_exitProperty = -1;
int32_t g_exitCode = -1;

int DeviceSetInt(int32_t p, int32_t v) {
    g_exitProperty = p;
    g_exitCode = v;
    return 0;
}

int RecordingMain(int argc, char** argv) {
    g_args.clear();
    for (int i = 0; i < argc; ++i) g_args.emplace_back(argv[i]);
    // C requires a null pointer after the last argument, so every run through this main checks it.
    EXPECT_EQ(argv[argc], nullptr);
    return 7;
}

class AppRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_settings.clear();
        g_args.clear();
        // Set to -1 so that a run that never reaches DeviceSetInt cannot pass on values left by an
        // earlier test.
        g_exitCode = g_exitProperty = -1;
        api_.Set("k7qConfigGetString", &ConfigString)
            .Set("k7qDeviceSetInt", &DeviceSetInt)
            .Set("k7qMallocBase", &k7q::testing::c_heap::Alloc)
            .Set("k7qReallocBase", &k7q::testing::c_heap::Realloc)
            .Set("k7qFreeBase", &k7q::testing::c_heap::Free);
        api_.Bind();
    }
    FakeApi api_;
};

TEST_F(AppRunTest, ArgumentsFromCaptionAndGaplessSettings) {
    g_settings["k7q.SysAppCaption"] = "Cap";
    g_settings["commandline.argv[1]"] = "a";
    g_settings["commandline.argv[2]"] = "b";
    // Index 3 is missing, so the arguments end after "b" and this one never arrives.
    g_settings["commandline.argv[4]"] = "d";
    AppRun(RecordingMain);
    EXPECT_EQ(g_args, (std::vector<std::string>{"Cap", "a", "b"}));
    EXPECT_EQ(g_exitProperty, 15);
    EXPECT_EQ(g_exitCode, 7) << "main's result is the device exit code";
}

TEST_F(AppRunTest, WithoutCaptionOrFirstArgumentOnlyK7q) {
    g_settings["commandline.argv[2]"] = "b";
    AppRun(RecordingMain);
    EXPECT_EQ(g_args, std::vector<std::string>{"K7Q"});
}

TEST_F(AppRunTest, AtMost31Arguments) {
    for (int i = 1; i <= 40; ++i) g_settings["commandline.argv[" + std::to_string(i) + "]"] = std::to_string(i);
    AppRun(RecordingMain);
    // The program name takes one place, so 30 of the 40 settings fit and the last one is "30".
    ASSERT_EQ(g_args.size(), 31u);
    EXPECT_EQ(g_args[30], "30");
}

TEST(ModuleRun, LauncherRunsTheModuleToTheEndOfMain) {
    namespace fs = std::filesystem;
    // The process id keeps test runs that go on at the same time out of each other's folder.
    fs::path folder = fs::temp_directory_path() / ("zu_module_run_" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    std::ofstream(folder / "k7q.ekv") << "[K7Q]\ngameExecutable = \"" << K7Q_TEST_BIN_DIR << "/WyMR_PC.q86\"\n"
                                      << "SysAppCaption = \"Test\"\nSysQuitAfterTime = 1500\n[commandline]\nargv[1] = \"x\"\n";
    k7q::test::LaunchResult run = k7q::test::RunLauncher(folder);
    fs::remove_all(folder);
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(run.Has("WyMR_PC: main started, argc 2, argv[0] Test")) << run.output;
    // A folder without the SDK's data: its start fails, the first profile round then raises,
    // and main ends with 1 after its shutdown, which is the end this test waits for.
    EXPECT_TRUE(run.Has("WyMR_PC: main ends with exit code 1")) << run.output;
    EXPECT_FALSE(run.Has("Couldn't bind")) << run.output;
}

}  // namespace
}  // namespace zu::test
