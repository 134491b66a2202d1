// Which folders an installed launcher takes, over a small installed tree of its own.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "launcher/core/loader/installed_layout.h"

namespace k7q {
namespace {

namespace fs = std::filesystem;

// Each test gets a throwaway tree under the temporary folder, with the process id in its name so
// that two test processes don't share one: the launcher in prefix/lib/wymr, its data in
// prefix/share/wymr, and an empty "elsewhere" that serves as a neutral working folder. The tests
// change the environment of the whole process, so the fixture saves XDG_DATA_HOME and HOME and
// puts them back.
class InstalledLayout : public ::testing::Test {
protected:
    void SetUp() override {
        top_ = fs::temp_directory_path() / ("k7q_installed_" + std::to_string(::getpid()));
        // Process ids come round again, and files left by an earlier run that died would change
        // which folders are found.
        fs::remove_all(top_);
        fs::create_directories(top_ / "prefix/lib/wymr");
        fs::create_directories(top_ / "prefix/share/wymr");
        fs::create_directories(top_ / "elsewhere");
        // Opening the stream creates the file and the end of the statement closes it. The launcher
        // is an empty file here, since the tests only pass its path and don't run it.
        std::ofstream(top_ / "prefix/lib/wymr/k7q_release") << "";
        std::ofstream(top_ / "prefix/share/wymr/k7q.ekv") << "[K7Q]\n";
        Keep("XDG_DATA_HOME", xdg_);
        Keep("HOME", home_);
    }
    void TearDown() override {
        Restore("XDG_DATA_HOME", xdg_);
        Restore("HOME", home_);
        fs::remove_all(top_);
    }
    // The value is copied because a later setenv may invalidate what getenv returned. An unset
    // variable is kept as a string of one NUL character, which no environment value can equal, so
    // unset and set but empty stay apart.
    static void Keep(const char* name, std::string& into) {
        const char* v = std::getenv(name);
        into = v ? v : std::string(1, '\0');
    }
    static void Restore(const char* name, const std::string& value) {
        if (value == std::string(1, '\0')) unsetenv(name);
        else setenv(name, value.c_str(), 1);
    }
    std::string Launcher() const { return (top_ / "prefix/lib/wymr/k7q_release").string(); }
    fs::path top_;
    std::string xdg_, home_;
};

TEST_F(InstalledLayout, TheDataBesideTheLauncherAndThePlayersFolderUnderXdgDataHome) {
    // The base ends in a slash on purpose, and the folder itself does not exist: finding the
    // folders must not depend on the player's folder being there.
    setenv("XDG_DATA_HOME", (top_ / "xdg/").c_str(), 1);
    InstalledFolders f{};
    ASSERT_TRUE(InstalledFoldersFind(Launcher().c_str(), (top_ / "elsewhere").c_str(), &f));
    // The data folder is expected with its links resolved, which matters where the temporary
    // folder is itself reached through a link.
    EXPECT_EQ(std::string(f.data), fs::canonical(top_ / "prefix/share/wymr").string());
    EXPECT_EQ(std::string(f.writable), (top_ / "xdg/WyMR").string()) << "one trailing slash dropped";

    // A relative XDG_DATA_HOME is no base (the XDG rule): HOME's then.
    setenv("XDG_DATA_HOME", "relative", 1);
    setenv("HOME", (top_ / "home").c_str(), 1);
    ASSERT_TRUE(InstalledFoldersFind(Launcher().c_str(), (top_ / "elsewhere").c_str(), &f));
    EXPECT_EQ(std::string(f.writable), (top_ / "home/.local/share/WyMR").string());

    // A working folder that cannot be read holds no data of its own.
    ASSERT_TRUE(InstalledFoldersFind(Launcher().c_str(), (top_ / "gone").c_str(), &f));

    // The folders are made with what is missing above them.
    ASSERT_EQ(InstalledFolderMake(f.writable), 0);
    // Nothing of top/home existed before, so the one call made home, .local, share and WyMR.
    EXPECT_TRUE(fs::is_directory(f.writable));
    EXPECT_EQ(InstalledFolderMake(f.writable), 0) << "an existing folder is made";
    std::ofstream(top_ / "file") << "";
    EXPECT_NE(InstalledFolderMake((top_ / "file").c_str()), 0) << "a file is no folder";
}

// Each row spoils one condition of a layout that would otherwise be found. The preparing lambdas
// capture nothing, as a plain function pointer requires, and so get the tree's top as an argument.
TEST_F(InstalledLayout, NoInstalledLayoutTable) {
    const struct {
        const char* name;
        std::string launcher;
        std::string working;
        void (*prepare)(const fs::path& top);
    } cases[] = {
        {"a working folder with settings runs as it always has", Launcher(), (top_ / "prefix/share/wymr").string(), nullptr},
        {"a working folder with a module", Launcher(), (top_ / "elsewhere").string(),
         [](const fs::path& t) { std::ofstream(t / "elsewhere/Game.Q86") << ""; }},
        {"a working folder with app.ekv", Launcher(), (top_ / "elsewhere").string(),
         [](const fs::path& t) { std::ofstream(t / "elsewhere/app.ekv") << ""; }},
        {"a working folder with game.ekv", Launcher(), (top_ / "elsewhere").string(),
         [](const fs::path& t) { std::ofstream(t / "elsewhere/GAME.EKV") << ""; }},
        {"a launcher named without its folder", "k7q_release", (top_ / "elsewhere").string(), nullptr},
        {"a launcher at the root", "/k7q_release", (top_ / "elsewhere").string(), nullptr},
        {"a launcher outside the layout (the build's)", (top_ / "bin/k7q_release").string(), (top_ / "elsewhere").string(), nullptr},
        {"data without its k7q.ekv", Launcher(), (top_ / "elsewhere").string(),
         [](const fs::path& t) { fs::remove(t / "prefix/share/wymr/k7q.ekv"); }},
        {"no XDG_DATA_HOME and no HOME", Launcher(), (top_ / "elsewhere").string(), [](const fs::path&) {
             // The loop sets XDG_DATA_HOME again for each row but not HOME, which stays unset from
             // here until TearDown.
             unsetenv("XDG_DATA_HOME");
             unsetenv("HOME");
         }},
        {"a player's folder longer than a drive's root", Launcher(), (top_ / "elsewhere").string(),
         [](const fs::path&) { setenv("XDG_DATA_HOME", ("/" + std::string(300, 'x')).c_str(), 1); }},
    };
    for (const auto& c : cases) {
        // Each case from the whole tree and the same environment.
        for (const char* name : {"Game.Q86", "app.ekv", "GAME.EKV"}) fs::remove(top_ / "elsewhere" / name);
        // An earlier row may have removed this file, and without it the later rows would be
        // refused for the wrong reason.
        std::ofstream(top_ / "prefix/share/wymr/k7q.ekv") << "[K7Q]\n";
        setenv("XDG_DATA_HOME", (top_ / "xdg").c_str(), 1);
        if (c.prepare) c.prepare(top_);
        InstalledFolders f{};
        // A marker in the output: a refused search must leave the caller's structure as it was.
        std::strcpy(f.data, "untouched");
        EXPECT_FALSE(InstalledFoldersFind(c.launcher.c_str(), c.working.c_str(), &f)) << c.name;
        EXPECT_STREQ(f.data, "untouched") << c.name;
    }
}

}  // namespace
}  // namespace k7q
