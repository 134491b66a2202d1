/*
 * Checks that the exec stack holds three pending programs and refuses a fourth. The test wires up
 * the devices, starts the file and configuration subsystems over a temporary ram folder, then
 * pushes four files in turn. The refusal must show in the return value, the recorded error and its
 * text, and leave the count unchanged.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "launcher/app/device_wiring.h"
#include "launcher/core/files/drives.h"
#include "launcher/core/errors/errors.h"
#include "launcher/core/loader/loader.h"
#include "launcher/core/subsystems/subsystems.h"
#include "launcher/core/threads/thread_record.h"

using namespace k7q;
namespace fs = std::filesystem;

namespace {

TEST(ExecStack, AFourthPendingPushIsRefused) {
    fs::path folder = fs::temp_directory_path() / ("k7q_exec_" + std::to_string(getpid()));
    fs::create_directories(folder);
    fs::path before = fs::current_path();
    fs::current_path(folder);
    // All four files exist, so a missing file can't explain the refusal.
    for (const char* n : {"a.q86", "b.q86", "c.q86", "d.q86"}) std::ofstream(n) << "x";
    ThreadRecordCreate();
    ErrorRecordingRaise();
    DeviceWiringInstall();
    ASSERT_EQ(SubsystemsStart(kSubsystemFile | kSubsystemConfiguration), 0);
    DriveSetRoot("ram://", folder.c_str());
    FileSystemMountAtStart();
    EXPECT_EQ(ExecPush("a", nullptr, nullptr, nullptr), 0);  // gains ".q86"
    EXPECT_EQ(ExecPush("b.q86", nullptr, "[K7Q]\nx = 1\n", nullptr), 0);
    EXPECT_EQ(ExecPush("c.q86", nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(ExecStackCount(), 3);
    // Takes any error left by the earlier pushes, so the next one read belongs to the fourth.
    ErrorTake(K7Q_DEVICE_DEVICE);
    EXPECT_EQ(ExecPush("d.q86", nullptr, nullptr, nullptr), 1);
    EXPECT_EQ(ErrorTake(K7Q_DEVICE_DEVICE), K7Q_ERR_TOO_MANY);
    EXPECT_NE(std::string(ErrorGetText(K7Q_DEVICE_DEVICE)).find("Exec Stack is Full."), std::string::npos);
    EXPECT_EQ(ExecStackCount(), 3);
    SubsystemsStop(0xFFFFFFFFu);
    ThreadRecordRelease();
    // Steps out of the folder before it is deleted.
    fs::current_path(before);
    fs::remove_all(folder);
}

}  // namespace
