// Runs the real launcher on temporary data folders holding test modules.
#include <gtest/gtest.h>

#include <elf.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "launcher/host/host_library.h"
#include "tests/support/jpeg_writer.h"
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
    EXPECT_EQ(none.exitCode, 1) << "nothing ran";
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

    // The only module a link whose file is gone: the launcher ends saying which file is missing.
    fs::remove(folder / "a.q86");
    fs::remove(folder / "b.q86");
    fs::remove(folder / "k7q.ekv");
    fs::create_symlink(folder / "gone" / "WyMR_PC.q86", folder / "WyMR_PC.q86");
    LaunchResult dangling = Run();
    EXPECT_EQ(dangling.exitCode, 1) << dangling.output;
    EXPECT_TRUE(dangling.Has("The executable WyMR_PC.q86 could not be loaded: it links to " +
                             (folder / "gone" / "WyMR_PC.q86").string() + ", which does not exist."))
        << dangling.output;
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

// A module built for loader 4.7 pushes itself with an appended setting: the setting is dropped.
TEST_F(LoaderRun, APushFromAModuleBeforeLoader4_8DropsItsTexts) {
    AddModule("again_4_7");
    LaunchResult run = Run();
    EXPECT_EQ(run.Count("test module 4.7 running"), 2u) << run.output;
    EXPECT_TRUE(run.Has("previous exit 3, bits 0")) << run.output;
    EXPECT_TRUE(run.Has("second run without the setting (4.7)")) << run.output;
}

// "sub/where" (or "sub\\where") gains ".q86" and runs with "sub" as its data folder: its
// settings are the ones of sub/k7q.ekv.
TEST_F(LoaderRun, APushedModuleWithAFolderRunsInThatFolder) {
    fs::create_directories(folder / "sub");
    fs::copy_file(fs::path(K7Q_TEST_MODULE_DIR) / "where.q86", folder / "sub" / "where.q86");
    Write("sub/k7q.ekv", "[K7Q]\nWhere = sub\n");
    for (const char* pusher : {"push_path", "push_backslash"}) {
        fs::copy_file(fs::path(K7Q_TEST_MODULE_DIR) / (std::string(pusher) + ".q86"), folder / "first.q86",
                      fs::copy_options::overwrite_existing);
        Write("k7q.ekv", "[K7Q]\ngameExecutable = first\nWhere = top\n");
        LaunchResult run = Run();
        EXPECT_EQ(run.exitCode, 0) << pusher << "\n" << run.output;
        EXPECT_TRUE(run.Has("where: sub")) << pusher << "\n" << run.output;
    }
}

// tmp:// goes to "__temp__" in the data folder when the host's temporary folder cannot be
// written, and stays out of the data folder when it can.
TEST_F(LoaderRun, AnUnwritableTemporaryFolderPutsTmpIntoTheDataFolder) {
    AddModule("v4_40");
    const char* saved = std::getenv("TMPDIR");
    const std::string before = saved ? saved : "";
    for (bool writable : {true, false}) {
        fs::remove_all(folder / "__temp__");
        setenv("TMPDIR", writable ? fs::temp_directory_path().c_str() : (folder / "missing" / "tmp").c_str(), 1);
        LaunchResult run = Run();
        EXPECT_EQ(run.exitCode, 0) << run.output;
        EXPECT_EQ(fs::is_directory(folder / "__temp__"), !writable) << writable;
    }
    if (saved) setenv("TMPDIR", before.c_str(), 1);
    else unsetenv("TMPDIR");
}

// A stack size of 0 or less would leave the application no stack: it runs on the default.
TEST_F(LoaderRun, AStackSizeOfZeroOrLessRunsOnTheDefault) {
    AddModule("v4_40");
    for (const char* size : {"0", "-4096"}) {
        Write("k7q.ekv", std::string("[K7Q]\nSysStackSize = ") + size + "\n");
        LaunchResult run = Run();
        EXPECT_EQ(run.exitCode, 0) << size << "\n" << run.output;
        EXPECT_TRUE(run.Has("test module 4.40 running")) << size << "\n" << run.output;
    }
}

// The loader shows the splash of the first application; one pushed after it gets none.
TEST_F(LoaderRun, OnlyTheFirstApplicationOfTheProcessHasASplash) {
    AddModule("again");
    Write("k7q.ekv", "[K7Q]\nSplashScreenFile = \"missing.jpg\"\nSplashScreenWidth = \"8\"\nSplashScreenHeight = \"8\"\n");
    LaunchResult run = Run();
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(run.Count("test module 4.40 running"), 2u) << run.output;
    EXPECT_EQ(run.Count("Splashscreen not found: missing.jpg.  Is this file included in your assets?"), 1u)
        << run.output;
}

// Without a display the splash draws into the surface in memory and still waits its time.
TEST_F(LoaderRun, AHeadlessSplashWaitsOutItsMinimumTime) {
    AddModule("v4_40");
    const std::vector<uint8_t> picture = k7q::test::JpegGradient(64, 32);
    std::ofstream(folder / "splash.jpg", std::ios::binary)
        .write(reinterpret_cast<const char*>(picture.data()), static_cast<std::streamsize>(picture.size()));
    Write("k7q.ekv", "[K7Q]\nSplashScreenFile = \"splash.jpg\"\nSplashScreenWidth = \"64\"\n"
                     "SplashScreenHeight = \"32\"\nSplashScreenMinTime = 400\n");
    const auto start = std::chrono::steady_clock::now();
    LaunchResult run = Run();
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(run.Has("test module 4.40 running")) << run.output;
    EXPECT_FALSE(run.Has("Splashscreen")) << run.output;
    EXPECT_GE(elapsed, std::chrono::milliseconds(400));
}

// A crash is printed once, logged, and ends the launcher with the crash's type (1, a memory
// exception) without going back into what the application held; an overflow of the
// application's stack is named as such.
TEST_F(LoaderRun, CrashesWriteACrashLogAndTheLauncherEnds) {
    struct Case {
        const char* module;
        const char* text;
    } cases[] = {
        {"crash", "Memory exception (11) attempting to access: 0x0000000000000000"},
        {"overflow", ": stack overflow of the application stack (its guard page)"},
#if !defined(__SANITIZE_THREAD__)
        // Most likely inside malloc: the launcher never asks the heap again. Under the thread
        // sanitizer the overflow comes inside its own allocator, holding the lock that every
        // intercepted call of the handler then waits on.
        {"heap_overflow", ": stack overflow of the application stack (its guard page)"},
#endif
    };
    for (const auto& c : cases) {
        fs::remove_all(folder);
        fs::create_directories(folder);
        AddModule(c.module);
        LaunchResult run = Run();
        EXPECT_EQ(run.exitCode, 1) << run.output;
        EXPECT_EQ(run.Count(c.text), 1u) << c.module << "\n" << run.output;
        std::vector<fs::path> logs;
        for (const auto& e : fs::directory_iterator(folder))
            if (e.path().filename().string().rfind("crashlog-", 0) == 0) logs.push_back(e.path());
        ASSERT_EQ(logs.size(), 1u) << c.module;
        std::ifstream in(logs[0]);
        std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(log.rfind("K7Q runtime Crashlog\n--------------------\n\nSystem Information:\n\n", 0), 0u) << log;
        EXPECT_NE(log.find("   OS             : WINDOWS (3)\n"), std::string::npos) << log;
        EXPECT_NE(log.find("\nCrash Information:\n\nMemory exception (11)"), std::string::npos) << log;
        EXPECT_NE(log.find(c.text), std::string::npos) << log;
    }
}

// With errors shown, the crash text comes in the dialog before the launcher ends.
TEST_F(LoaderRun, ACrashIsShownInTheDialogWhenErrorsAreShown) {
    AddModule("crash");
    Write("k7q.ekv", "[K7Q]\nSysErrorDontStop = 0\n");
    LaunchResult run = Run();
    EXPECT_EQ(run.exitCode, 1) << run.output;
    EXPECT_EQ(run.Count("An Error Has Occurred"), 1u) << run.output;
    EXPECT_EQ(run.Count("Memory exception (11)"), 2u) << run.output;  // the output and the dialog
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

// Where the last loadable segment of a module ends in its file.
uint64_t LoadEnd(const fs::path& module) {
    std::ifstream in(module, std::ios::binary);
    Elf64_Ehdr header{};
    in.read(reinterpret_cast<char*>(&header), sizeof(header));
    uint64_t end = 0;
    for (unsigned i = 0; i < header.e_phnum; ++i) {
        Elf64_Phdr segment{};
        in.seekg(static_cast<std::streamoff>(header.e_phoff + i * sizeof(segment)));
        in.read(reinterpret_cast<char*>(&segment), sizeof(segment));
        if (segment.p_type == PT_LOAD) end = std::max(end, segment.p_offset + segment.p_filesz);
    }
    return end;
}

void WriteTruncated(const fs::path& from, const fs::path& to, uint64_t size) {
    fs::copy_file(from, to, fs::copy_options::overwrite_existing);
    fs::resize_file(to, size);
}

// A module cut anywhere inside its loadable segments is refused before the system loader
// maps it (which would fault); cut after them it still loads.
TEST_F(LoaderRun, TruncatedModulesAreRefusedBeforeTheSystemLoader) {
    fs::path good = fs::path(K7Q_TEST_MODULE_DIR) / "v4_40.q86";
    uint64_t end = LoadEnd(good);
    // lld packs the segments without page gaps: cut at a dozen places, whatever the size.
    ASSERT_GT(end, 2048u);
    for (uint64_t size = 64; size < end; size += end / 12) {
        fs::path cut = folder / ("cut" + std::to_string(size) + ".q86");
        WriteTruncated(good, cut, size);
        EXPECT_EQ(k7q::host::LibraryOpen(cut.c_str()), nullptr) << size;
        EXPECT_NE(std::string(k7q::host::LibraryLastError()).find("truncated"), std::string::npos)
            << size << ": " << k7q::host::LibraryLastError();
    }
    fs::path whole = folder / "whole.q86";
    WriteTruncated(good, whole, end);
    void* handle = k7q::host::LibraryOpen(whole.c_str());
    EXPECT_NE(handle, nullptr) << k7q::host::LibraryLastError();
    if (handle) k7q::host::LibraryClose(handle);
}

// The launcher reports the load failure and goes on with the next exec entry.
TEST_F(LoaderRun, ATruncatedModuleOnTheExecStackIsSkipped) {
    fs::path good = fs::path(K7Q_TEST_MODULE_DIR) / "v4_40.q86";
    for (uint64_t size : {LoadEnd(good) / 2, LoadEnd(good) - 100}) {
        fs::remove_all(folder);
        fs::create_directories(folder);
        AddModule("push_broken");
        AddModule("v4_40");
        WriteTruncated(good, folder / "broken.q86", size);
        Write("k7q.ekv", "[K7Q]\ngameExecutable = push_broken.q86\n");
        LaunchResult run = Run();
        EXPECT_EQ(run.exitCode, 0) << size << "\n" << run.output;
        EXPECT_TRUE(run.Has("test module 4.38 running")) << run.output;
        EXPECT_TRUE(run.Has("Couldn't load .q86 file:")) << run.output;
        EXPECT_TRUE(run.Has("broken.q86")) << run.output;
        EXPECT_TRUE(run.Has("test module 4.40 running")) << size << "\n" << run.output;
    }
}

}  // namespace
