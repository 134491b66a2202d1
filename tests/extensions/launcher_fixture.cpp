/*
 * Starts the launcher's parts around each test and loads five extension modules through links in
 * one temporary folder shared by the suite. SetUp brings up threads, callbacks and the UI thread
 * first, then the extension device, and runs the load while a hook gathers error texts in shown_.
 * TearDown stops the extensions before the threads. Slots and shown_ are what the tests read
 * afterwards.
 */
#include "tests/extensions/launcher_fixture.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "launcher/core/apitable/system_api_table.h"
#include "launcher/core/callbacks/callbacks.h"
#include "launcher/core/debug/debug.h"
#include "launcher/core/errors/errors.h"
#include "launcher/core/extensions/extensions.h"
#include "launcher/core/loader/loader.h"
#include "launcher/core/subsystems/subsystems.h"
#include "launcher/core/threads/system_lock.h"
#include "launcher/core/threads/thread_record.h"
#include "launcher/core/threads/threads.h"
#include "launcher/core/threads/ui_thread.h"

using namespace k7q;
namespace fs = std::filesystem;

namespace k8qtest {

std::string LauncherWithExtensions::folder_;
std::vector<std::string> LauncherWithExtensions::shown_;

void LauncherWithExtensions::SetUpTestSuite() {
    char pattern[] = "/tmp/k8q_extensions_XXXXXX";
    // mkdtemp writes the final name over the X characters, so the pattern is a writable array and
    // is copied to folder_ only after the call.
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
    for (const char* name : {"k8qDeviceInfo", "k8qReadString", "k8qGAnalytics", "k8qSharedProperties",
                             "k8qStackTrace_d"}) {
        const fs::path module = fs::path(K7Q_TEST_BIN_DIR) / "extensions" / (std::string(name) + ".so");
        fs::create_symlink(module, fs::path(folder_) / module.filename());
    }
}

// Removes the links themselves; the built modules they point to stay.
void LauncherWithExtensions::TearDownTestSuite() { fs::remove_all(folder_); }

void LauncherWithExtensions::SetUp() {
    ThreadRecordCreate();
    ErrorRecordingRaise();
    ASSERT_EQ(CallbackDeviceStart(), 0);
    ASSERT_EQ(ThreadCoreStart(), 0);
    SystemLockRelease();
    ASSERT_EQ(UiThreadStart(), 0);
    DeviceCore().applicationRunning = true;
    ExtensionsSetBuiltins(nullptr, 0);
    ExtensionsDeviceStart();
    ExtensionsFolderOverride(folder_.c_str());
    ExtensionsSetApiTableHooks({BuildExtensionTable, ReleaseExtensionTable});
    shown_.clear();
    // Set only around the load, so shown_ holds loading errors and none from the test body. The
    // lambda captures nothing, as shown_ is static.
    DebugSetErrorDispatch([](const char* text) {
        shown_.emplace_back(text ? text : "");
        return true;
    });
    ExtensionDllsLoad();
    DebugSetErrorDispatch(nullptr);
}

void LauncherWithExtensions::TearDown() {
    ExtensionsDeviceStop();
    ExtensionsSetApiTableHooks({nullptr, nullptr});
    ExtensionsFolderOverride(nullptr);
    DeviceCore().applicationRunning = false;
    UiThreadStop();
    ThreadCoreStop();
    CallbackDeviceStop();
    ThreadRecordRelease();
}

std::vector<void*> LauncherWithExtensions::Slots(const char* name, uint32_t slots) {
    std::vector<void*> table(slots, nullptr);
    // The size goes in bytes: 13 slots are 104 with 8-byte pointers. A failed lookup empties the
    // vector, so callers check its size.
    if (k7qExtGet(name, table.data(), slots * static_cast<uint32_t>(sizeof(void*))) != 0) table.clear();
    return table;
}

}  // namespace k8qtest
