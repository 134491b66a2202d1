/*
 * Looks up the launcher's built-in extensions by name and calls through the tables of function
 * pointers that come back. The fixture starts the configuration and extension devices around every
 * test and diverts reported errors into g_shown, where a test can read them. A lookup takes a
 * name, a buffer and the buffer's size in bytes, and answers 0 on success and 1 on failure. Slots
 * are untyped, so a test casts a slot to its real signature before calling it.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "launcher/app/builtin_extensions.h"
#include "launcher/core/config/config.h"
#include "launcher/core/debug/debug.h"
#include "launcher/core/extensions/extensions.h"
#include "launcher/core/files/drives.h"
#include "launcher/core/files/file_api.h"
#include "launcher/core/memory/heap.h"
#include "launcher/core/threads/thread_record.h"
#include "launcher/core/timers/timers.h"
#include "tests/launcher/core/extensions/shown_errors.h"

using namespace k7q;
using namespace k7q::test;

namespace {

class Builtins : public ::testing::Test {
protected:
    // g_shown outlives a test, so it is emptied here and a count of messages covers the current
    // test alone. The built-in list is installed before the extension device starts and taken away
    // again after that device has stopped.
    void SetUp() override {
        ThreadRecordCreate();
        ErrorRecordingRaise();
        ConfigDeviceStart();
        g_shown.clear();
        DebugSetErrorDispatch(CaptureShown);
        BuiltinExtensionsInstall();
        ExtensionsDeviceStart();
    }
    // The debug heap is made on demand and handed out again on later calls, so it is released
    // here; otherwise a later test with another MemSizeDebug would still meet the old block.
    void TearDown() override {
        ExtensionsDeviceStop();
        DebugHeapRelease();
        ExtensionsSetBuiltins(nullptr, 0);
        DebugSetErrorDispatch(nullptr);
        ConfigDeviceStop();
        ThreadRecordRelease();
    }
};

TEST_F(Builtins, TablesThatExistAreRegisteredUnderBothNames) {
    struct Case {
        const char* name;
        int slots;  // -1: not registered here
    };
    const Case cases[] = {
        {"k7qLibrary", 8},       {"k7qExtLoadLibaray", 8}, {"k7qDebugHeap", 2},     {"k7qExtDebugHeap", 2},
        {"k7qHighResTimer", 1},  {"k7qVFS", 4},
        {"k7qContacts", 15},     {"k7qClipboard", 4},      {"k7qImagePicker", 8},
        {"k7qOSExec", 2},        {"k7qExtOSExec", 2},      {"k7qOSReadString", 4},     {"k7qSocketOpt", 2},     {"k7qExtSocketOpt", 2},
        {"k7qCompass", 4},       {"Compass", 4},           {"k7qSoundRecord", 6},   {"Win32Surface", -1},
        {"Win32DataDirChange", 1}, {"Win32UIProcessMessage", -1},
    };
    for (const Case& c : cases) {
        // Sixteen pointers, because the largest table has 15 slots and the oversized request below
        // claims one more: 15 + 1 = 16.
        void* table[16] = {};
        if (c.slots < 0) {
            // A failed lookup answers 1 for other reasons too, so the error code is what shows
            // that the name is unknown.
            EXPECT_EQ(k7qExtGet(c.name, nullptr, 0), 1) << c.name;
            EXPECT_EQ(k7qExtGetError(), K7Q_ERR_NOT_FOUND) << c.name;
            continue;
        }
        // The size must match to the byte: with 8-byte pointers, k7qLibrary's 8 slots make 64
        // bytes, and asking with 72 is refused.
        const uint32_t bytes = static_cast<uint32_t>(c.slots * sizeof(void*));
        EXPECT_EQ(k7qExtGet(c.name, table, bytes), 0) << c.name;
        EXPECT_EQ(k7qExtGet(c.name, table, bytes + sizeof(void*)), 1) << c.name;  // exactly that size
        for (int i = 0; i < c.slots; ++i) EXPECT_NE(table[i], nullptr) << c.name << " slot " << i;
    }
    // Registered, but without a capture library their init fails.
    for (const char* name : {"k7qCamera", "k7qCameraCapture"}) EXPECT_EQ(k7qExtGet(name, nullptr, 0), 1) << name;
    EXPECT_EQ(ExtensionCount(), 25);  // the test, thread, location and window tables too, which no lookup can use here
}

// k7qVFS: its error text and code, then ExtraDriveMount and ExtraDriveUnmount; and
// Win32DataDirChange binds rom:// and ram:// to the folder it is given.
TEST_F(Builtins, VfsMountsExtraDrivesAndTheDataFolderChangeBindsRomAndRam) {
    namespace fs = std::filesystem;
    // The process id in the name keeps test runs going on at the same time out of each other's
    // folder.
    const fs::path folder = fs::temp_directory_path() / ("k7q_vfs_" + std::to_string(getpid()));
    fs::create_directories(folder);
    std::ofstream(folder / "x.txt") << "x";
    FileSystemInit();
    void* vfs[4] = {};
    ASSERT_EQ(k7qExtGet("k7qVFS", vfs, sizeof(vfs)), 0);
    EXPECT_EQ(vfs[2], reinterpret_cast<void*>(&ExtraDriveMount));
    EXPECT_EQ(vfs[3], reinterpret_cast<void*>(&ExtraDriveUnmount));
    EXPECT_STREQ(reinterpret_cast<const char* (*)()>(vfs[0])(), "");
    EXPECT_EQ(reinterpret_cast<int32_t (*)()>(vfs[1])(), 0);
    using Mount = int (*)(const char*, const char*);
    ASSERT_EQ(reinterpret_cast<Mount>(vfs[2])("dlc://", folder.c_str()), 0);
    EXPECT_EQ(k7qFileCheckExists("dlc://x.txt"), 1);
    EXPECT_EQ(reinterpret_cast<int (*)(const char*)>(vfs[3])("dlc://"), 0);
    EXPECT_EQ(k7qFileCheckExists("dlc://x.txt"), 0);

    void* change[1] = {};
    ASSERT_EQ(k7qExtGet("Win32DataDirChange", change, sizeof(change)), 0);
    // Asked before and after the change, so that the 1 is the work of the call and not of
    // FileSystemInit.
    EXPECT_EQ(k7qFileGetInt(K7Q_FILE_INT_ROM_HAS_ROOT), 0);
    reinterpret_cast<void (*)(const char*)>(change[0])(folder.c_str());
    EXPECT_EQ(k7qFileGetInt(K7Q_FILE_INT_ROM_HAS_ROOT), 1);
    EXPECT_EQ(k7qFileCheckExists("rom://x.txt"), 1);
    EXPECT_EQ(k7qFileCheckExists("ram://x.txt"), 1);
    FileSystemTerminate();
    fs::remove_all(folder);
}

TEST_F(Builtins, LibraryTableHoldsTheFourFunctionsTwice) {
    void* table[8] = {};
    ASSERT_EQ(k7qExtGet("k7qLibrary", table, sizeof(table)), 0);
    EXPECT_EQ(table[0], reinterpret_cast<void*>(&k7qEdkLibraryOpen));
    EXPECT_EQ(table[1], reinterpret_cast<void*>(&k7qEdkLibraryClose));
    EXPECT_EQ(table[2], reinterpret_cast<void*>(&k7qEdkLibraryError));
    EXPECT_EQ(table[3], reinterpret_cast<void*>(&k7qEdkLibraryGetSymbol));
    for (int i = 0; i < 4; ++i) EXPECT_EQ(table[i + 4], table[i]) << i;
}

TEST_F(Builtins, ThreadExtensionRefusesItselfWithoutTheThreadCore) {
    EXPECT_EQ(k7qExtGet("k7qThread", nullptr, 0), 1);
}

TEST_F(Builtins, HighResTimerCountsNanoseconds) {
    void* table[1] = {};
    ASSERT_EQ(k7qExtGet("k7qHighResTimer", table, sizeof(table)), 0);
    auto ns = reinterpret_cast<int64_t (*)()>(table[0]);
    // Nanoseconds are read first: 5,999,999 divides down to 5, and a millisecond reading taken
    // afterwards from the same origin is at least 5. Swapping the two reads could fail at a
    // millisecond boundary.
    const int64_t first = ns();
    const int64_t ms = PerfCounterMs();
    EXPECT_LE(first / 1000000, ms);
    EXPECT_GE(ns(), first);
}

TEST_F(Builtins, DebugHeapIsOneBlockOfTheConfiguredSize) {
    // The size is set before the first use, since the block is made from it then and stays the
    // same for later calls. Filling all 65536 bytes shows that the whole size is usable.
    ConfigSet("K7Q", "MemSizeDebug", "65536", true);
    void* table[2] = {};
    ASSERT_EQ(k7qExtGet("k7qDebugHeap", table, sizeof(table)), 0);
    auto get = reinterpret_cast<void* (*)()>(table[0]);
    auto size = reinterpret_cast<int32_t (*)()>(table[1]);
    EXPECT_EQ(size(), 65536);
    auto* heap = static_cast<unsigned char*>(get());
    ASSERT_NE(heap, nullptr);
    std::memset(heap, 0xA5, 65536);
    EXPECT_EQ(get(), heap);
    EXPECT_TRUE(g_shown.empty());
}

TEST_F(Builtins, DebugHeapThatCannotBeMadeIsReportedAndAbsent) {
    // A negative size must not turn into a huge request.
    for (const char* size : {"0", "-1"}) {
        // Cleared for both sizes, so that exactly one message per attempt can be required. The
        // size stays text and goes unchanged into the setting and the expected message, as in
        // "allocating -1 bytes".
        g_shown.clear();
        ConfigSet("K7Q", "MemSizeDebug", size, true);
        EXPECT_EQ(DebugHeapGet(), nullptr) << size;
        ASSERT_EQ(g_shown.size(), 1u) << size;
        const std::string expected = std::string("Out of memory allocating ") + size +
                                     " bytes for debug heap. Debug heap is not available.";
        EXPECT_NE(g_shown[0].find(expected), std::string::npos) << g_shown[0];
    }
}

}  // namespace
