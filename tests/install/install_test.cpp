// `cmake --install` of this build into a temporary prefix: the layout a desktop expects, a
// menu entry that desktop-file-validate accepts, and the installed launcher started from
// elsewhere without a display, which runs the installed game to its menu and keeps what it
// writes in the player's folder under XDG_DATA_HOME, not in the installed data.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "tests/support/launch.h"

namespace k7q::test {
namespace {

namespace fs = std::filesystem;

// Every path below the folder, relative to it.
std::set<std::string> Tree(const fs::path& folder) {
    std::set<std::string> out;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(folder))
        out.insert(fs::relative(e.path(), folder).string());
    return out;
}

// A command's exit status, its output (both streams) in *output.
int RunCommand(const std::string& command, std::string* output) {
    output->clear();
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe) return -1;
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) output->append(buffer, n);
    const int status = pclose(pipe);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class Install : public ::testing::Test {
protected:
    void SetUp() override {
        top_ = fs::temp_directory_path() / ("wymr_install_" + std::to_string(::getpid()));
        fs::remove_all(top_);
        fs::create_directories(top_ / "elsewhere");
        std::string output;
        ASSERT_EQ(RunCommand("'" K7Q_TEST_CMAKE "' --install '" + std::string(k7q_test::BuildDir()) + "' --prefix '" +
                          prefix().string() + "'",
                      &output),
                  0)
            << output;
    }
    void TearDown() override {
        EXPECT_EQ(ProcessesWorkingIn(top_), std::vector<pid_t>{});
        fs::remove_all(top_);
    }
    fs::path prefix() const { return top_ / "prefix"; }
    fs::path top_;
};

TEST_F(Install, TheLayoutIsTheDesktopsAndTheMenuEntryValidates) {
    const fs::path p = prefix();
    // The launcher in bin/ is a link to the one beside the module and the extensions, which it
    // loads from its own folder.
    ASSERT_TRUE(fs::is_symlink(p / "bin/k7q_release"));
    EXPECT_EQ(fs::canonical(p / "bin/k7q_release"), fs::canonical(p / "lib/wymr/k7q_release"));
    EXPECT_EQ(access((p / "lib/wymr/k7q_release").c_str(), X_OK), 0);
    EXPECT_TRUE(fs::is_regular_file(p / "lib/wymr/WyMR_PC.q86"));
    for (const char* e : {"k8qDeviceInfo", "k8qReadString", "k8qGAnalytics", "k8qSharedProperties", "k8qStackTrace_d"})
        EXPECT_TRUE(fs::is_regular_file(p / "lib/wymr/extensions" / (std::string(e) + ".so"))) << e;
    // The data folder as the build writes it, its module a link into lib/, without the build's
    // own files or what runs leave behind.
    const fs::path data = p / "share/wymr";
    for (const char* f : {"k7q.ekv", "game.ekv", "WyMR.group.bin", "bksdk.dat", "WyMr/Map.tirnmap",
                          "WyMr/textures/Menu/MenuBackground.jpg", "WyMr/sound/IntroTheme.mp3"})
        EXPECT_TRUE(fs::is_regular_file(data / f)) << f;
    ASSERT_TRUE(fs::is_symlink(data / "WyMR_PC.q86"));
    EXPECT_EQ(fs::canonical(data / "WyMR_PC.q86"), fs::canonical(p / "lib/wymr/WyMR_PC.q86"));
    for (const char* f : {"CMakeFiles", "cmake_install.cmake", "rms", "langid", "advisor", "scenes", "sound"})
        EXPECT_FALSE(fs::exists(data / f)) << f;

    const fs::path icon = p / "share/icons/hicolor/256x256/apps/wymr.png";
    ASSERT_TRUE(fs::is_regular_file(icon));
    EXPECT_EQ(ReadWholeFile(icon).substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));

    const fs::path entry = p / "share/applications/wymr.desktop";
    const std::string text = ReadWholeFile(entry);
    for (const std::string line : {"[Desktop Entry]\n", "\nType=Application\n", "\nName=WyMR\n", "\nIcon=wymr\n",
                                   "\nCategories=Game;StrategyGame;\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line << text;
    EXPECT_NE(text.find("\nExec=" + p.string() + "/bin/k7q_release\n"), std::string::npos) << text;
    std::string output;
    EXPECT_EQ(RunCommand("desktop-file-validate '" + entry.string() + "'", &output), 0)
        << output << "(desktop-file-validate comes with desktop-file-utils, which scripts/deps installs)";
    EXPECT_EQ(output, "");
}

TEST_F(Install, TheInstalledGameRunsFromElsewhereAndWritesOnlyThePlayersFolder) {
    const fs::path data = prefix() / "share/wymr";
    const std::set<std::string> installed = Tree(data);
    const char* display = std::getenv("DISPLAY");
    const std::string savedDisplay = display ? display : "";
    unsetenv("DISPLAY");
    setenv("XDG_DATA_HOME", (top_ / "home").c_str(), 1);
    int exitCode = -1;
    std::string output;
    {
        LauncherRun run(top_ / "elsewhere", top_ / "run.log", 60, "autoquit traces",
                        (prefix() / "bin/k7q_release").string());
        EXPECT_TRUE(run.AwaitTrace("RootController: screen 100 shown\n", 1, std::chrono::seconds(40))) << run.Tail();
        // The timed quit of "autoquit" ends the run.
        exitCode = run.AwaitExit(std::chrono::seconds(30));
        output = run.Output();
    }
    if (!savedDisplay.empty()) setenv("DISPLAY", savedDisplay.c_str(), 1);
    unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(exitCode, 0) << output;
    EXPECT_NE(output.find("WyMR_PC: main ends with exit code 0"), std::string::npos) << output;
    // The device-information extension, loaded from beside the launcher, names the folder.
    EXPECT_NE(output.find("[PC] GetUserPath - raw://" + (top_ / "home").string() + "/WyMR/"), std::string::npos)
        << output;
    // What the run wrote went to the player's folder: the record stores and the language the
    // launcher keeps, the settings the game keeps.
    const fs::path player = top_ / "home" / "WyMR";
    for (const char* f : {"rms", "langid", "UserDefaults.ini"}) EXPECT_TRUE(fs::exists(player / f)) << f;
    EXPECT_EQ(Tree(data), installed);
    EXPECT_TRUE(fs::is_empty(top_ / "elsewhere"));
}

}  // namespace
}  // namespace k7q::test
