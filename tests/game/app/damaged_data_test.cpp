// The real launcher, without a display, on copies of the run folder with one data file the
// game cannot run without damaged (its screen groups, its SDK settings, its world, map and
// scenes): the start ends with the error dialog naming the file, no frame runs, and main ends
// with 1, while the launcher's own status stays 0 but where the settings make the first error
// end the process.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/game/app/headless_run_folder.h"
#include "tests/support/launch.h"

namespace zu::test {
namespace {

namespace fs = std::filesystem;

constexpr char kNoFrame[] = "WyMR_PC: the frame loop ran 0 frames\n";
constexpr char kMainFailed[] = "WyMR_PC: main ends with exit code 1\n";

std::string ReadBytes(const fs::path& path) { return k7q::test::ReadWholeFile(path); }

void WriteBytes(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), std::streamsize(bytes.size()));
}

class DamagedData : public HeadlessRunFolder {
protected:
    DamagedData() : HeadlessRunFolder("wymr_damaged_data") {}
    // Both screen groups damaged alike: the screen's class picks one of them.
    void DamageScreenGroups(void (*damage)(std::string*)) {
        for (const char* name : {"WyMR.group.bin", "WyMR1024.group.bin"}) {
            std::string bytes = ReadBytes(top_ / "data" / name);
            ASSERT_GT(bytes.size(), 10000u) << name;
            damage(&bytes);
            WriteBytes(top_ / "data" / name, bytes);
        }
    }
    // A run to its end; the game must end by itself, long before the run's deadline.
    std::string RunToTheEnd(int* status) {
        k7q::test::LauncherRun run(top_ / "data", top_ / "run.log", 90);
        *status = run.AwaitExit(std::chrono::seconds(60));
        return run.Output();
    }
};

TEST_F(DamagedData, ACutScreenGroupEndsTheStartWithTheDialogNamingIt) {
    DamageScreenGroups([](std::string* bytes) { bytes->resize(3000); });
    int status = -1;
    const std::string out = RunToTheEnd(&status);
    // The dialog's text reaches the trace in the default mode, which shows no dialog.
    const size_t told = out.find("The game cannot start: its screens in WyMR1024.group.bin could not be loaded (");
    ASSERT_NE(told, std::string::npos) << out;
    EXPECT_NE(out.find("past the end of the file).", told), std::string::npos) << out;
    EXPECT_EQ(k7q::test::CountOf(out, kNoFrame), 1u) << out;
    EXPECT_EQ(k7q::test::CountOf(out, kMainFailed), 1u) << out;
    EXPECT_EQ(out.find("RootController: screen"), std::string::npos) << out;
    // A module's exit code is not the launcher's.
    EXPECT_EQ(status, 0) << out;
}

TEST_F(DamagedData, AGarbledScreenGroupEndsTheStartWithTheDialogNamingIt) {
    DamageScreenGroups([](std::string* bytes) {
        for (size_t i = bytes->size() / 2; i < bytes->size() / 2 + 4096; ++i) (*bytes)[i] = char(~(*bytes)[i]);
    });
    int status = -1;
    const std::string out = RunToTheEnd(&status);
    EXPECT_NE(out.find("The game cannot start: its screens in WyMR1024.group.bin could not be loaded ("),
              std::string::npos)
        << out;
    EXPECT_EQ(k7q::test::CountOf(out, kNoFrame), 1u) << out;
    EXPECT_EQ(k7q::test::CountOf(out, kMainFailed), 1u) << out;
    EXPECT_EQ(status, 0) << out;
}

TEST_F(DamagedData, WhereTheFirstErrorEndsTheRunTheLauncherEndsWithOne) {
    // Errors shown, and a timed quit set: the first error ends the process with 1.
    std::ofstream(top_ / "data" / "k7q.ekv", std::ios::app) << "\n[K7Q]\nSysErrorDontStop = 0\nSysQuitAfterTime = 60000\n";
    DamageScreenGroups([](std::string* bytes) { bytes->resize(3000); });
    int status = -1;
    const std::string out = RunToTheEnd(&status);
    EXPECT_NE(out.find("WyMR1024.group.bin could not be loaded"), std::string::npos) << out;
    EXPECT_EQ(out.find("the frame loop ran"), std::string::npos) << out;
    EXPECT_EQ(status, 1) << out;
}

TEST_F(DamagedData, ACutSdkSettingsFileEndsTheStartWithTheDialogNamingIt) {
    const fs::path settings = top_ / "data" / "bksdk.cfg";
    WriteBytes(settings, ReadBytes(settings).substr(0, 10));
    int status = -1;
    const std::string out = RunToTheEnd(&status);
    EXPECT_NE(out.find("bksdk: the settings in bksdk.cfg end before their \"eop\" record"), std::string::npos) << out;
    EXPECT_NE(out.find("The game cannot start: the first profile round failed (framework exception 0x"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("The SDK's settings in bksdk.cfg end before their last record."), std::string::npos) << out;
    EXPECT_EQ(k7q::test::CountOf(out, kNoFrame), 1u) << out;
    EXPECT_EQ(k7q::test::CountOf(out, kMainFailed), 1u) << out;
    EXPECT_EQ(status, 0) << out;
}

// The data files of the game's model: each refused, and the start ends with its reason.
TEST_F(DamagedData, ADamagedModelFileEndsTheStartWithTheDialogNamingIt) {
    const struct {
        const char* file;
        void (*damage)(std::string*);
        const char* told;
    } cases[] = {
        {"WyMr/world.txt",
         [](std::string* t) { t->resize(t->find('\n', t->size() / 2) + 1); },
         "The game cannot start: WyMr/world.txt: no [end] after line "},
        {"WyMr/world.txt",
         [](std::string* t) {
             for (size_t i = t->size() / 2; i < t->size() / 2 + 64; ++i) (*t)[i] = char(~(*t)[i]);
         },
         "The game cannot start: WyMr/world.txt: line "},
        {"WyMr/scenes.dat", [](std::string* t) { (*t)[t->size() / 2] ^= 0x10; },
         "The game cannot start: WyMr/scenes.dat: the check at the file's end does not match its "},
        {"WyMr/scenes.dat", [](std::string* t) { t->resize(t->size() / 2); },
         "The game cannot start: WyMr/scenes.dat: scene "},
        {"WyMr/Map.tirnmap",
         [](std::string* t) {
             for (size_t i = 2; i < 10; ++i) (*t)[i] = char(~(*t)[i]);
         },
         "The game cannot start: WyMr/Map.tirnmap: zone 0: rectangle or label past 32767."},
    };
    const fs::path data = top_ / "data";
    for (const auto& c : cases) {
        const std::string whole = ReadBytes(data / c.file);
        ASSERT_FALSE(whole.empty()) << c.file;
        std::string bytes = whole;
        c.damage(&bytes);
        WriteBytes(data / c.file, bytes);
        int status = -1;
        const std::string out = RunToTheEnd(&status);
        WriteBytes(data / c.file, whole);
        EXPECT_NE(out.find(c.told), std::string::npos) << c.file << "\n" << out;
        EXPECT_EQ(k7q::test::CountOf(out, kNoFrame), 1u) << c.file << "\n" << out;
        EXPECT_EQ(k7q::test::CountOf(out, kMainFailed), 1u) << c.file << "\n" << out;
        EXPECT_EQ(status, 0) << c.file << "\n" << out;
    }
    // Whole again, the folder starts and plays.
    k7q::test::LauncherRun run(data, top_ / "whole.log", 60);
    EXPECT_TRUE(run.AwaitTrace("RootController: screen 100 shown\n", 1, std::chrono::seconds(40))) << run.Tail();
    EXPECT_EQ(run.Output().find("The game cannot start"), std::string::npos) << run.Tail();
}

}  // namespace
}  // namespace zu::test
