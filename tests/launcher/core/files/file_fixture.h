// A file device started over temporary host folders for rom:// and ram://.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "launcher/core/files/drives.h"
#include "launcher/core/errors/errors.h"
#include "launcher/core/files/file_api.h"
#include "launcher/core/files/path_normalise.h"
#include "launcher/core/subsystems/subsystems.h"
#include "launcher/core/threads/thread_record.h"

namespace k7q::test {

namespace fs = std::filesystem;

// Gives a test its own host folder tree with the file subsystem running over it. Set-up and
// tear-down mirror each other: the thread record and error recording are raised first and released
// last, after the subsystem has stopped and the folder is gone.
class FileTest : public ::testing::Test {
protected:
    void SetUp() override {
        ThreadRecordCreate();
        ErrorRecordingRaise();
        // A writable array is needed, because mkdtemp replaces the trailing X characters in place.
        char pattern[] = "/tmp/k7q_files_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        base_ = pattern;
        fs::create_directories(base_ / "rom");
        fs::create_directories(base_ / "ram");
        SubsystemSetHandlers(kSubsystemFile, FileSystemInit, FileSystemTerminate);
        ASSERT_EQ(SubsystemsStart(kSubsystemFile), 0);
        ASSERT_EQ(DriveSetRoot("rom://", Rom().c_str()), 0);
        ASSERT_EQ(DriveSetRoot("ram://", Ram().c_str()), 0);
        k7qFileGetError();
    }
    void TearDown() override {
        SubsystemsStop(kSubsystemFile | kSubsystemDeviceCore);
        SubsystemSetHandlers(kSubsystemFile, nullptr, nullptr);
        std::error_code ec;
        // The error_code overload keeps a failed removal from throwing out of tear-down.
        fs::remove_all(base_, ec);
        ErrorRecordingLower();
        ThreadRecordRelease();
    }

    std::string Rom() const { return (base_ / "rom").string(); }
    std::string Ram() const { return (base_ / "ram").string(); }

    static void Put(const fs::path& path, const std::string& bytes) {
        fs::create_directories(path.parent_path());
        // The temporary stream closes at the end of this statement, so the bytes are on file when
        // Put returns.
        std::ofstream(path, std::ios::binary) << bytes;
    }
    // A file that can't be opened reads as an empty string, the same as an empty file.
    static std::string Get(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    static std::string ErrorText() { return k7qFileGetErrorString(); }

    fs::path base_;
};

}  // namespace k7q::test
