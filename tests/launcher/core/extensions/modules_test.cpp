/*
 * Loads real shared objects from the test folder through the extension registry and checks which
 * of them register, what their function tables hand out and how they are unloaded. The set-up
 * starts the registry without built-ins, points it at the folder and runs the load while
 * CaptureShown collects the reported texts in g_shown. The tests then look the good module up by
 * name or by hash and call the functions they get. Whether a module is still mapped is asked of
 * the dynamic linker itself, independently of the registry's own count.
 */
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api/k7q_hash.h"
#include "api/system_api.h"
#include "launcher/core/debug/debug.h"
#include "launcher/core/extensions/extensions.h"
#include "launcher/core/loader/loader.h"
#include "launcher/core/apitable/system_api_table.h"
#include "launcher/core/threads/thread_record.h"
#include "launcher/core/timers/timers.h"
#include "tests/launcher/core/extensions/shown_errors.h"

using namespace k7q;
using namespace k7q::test;

namespace {

const std::string kFolder = K7Q_TEST_EXTENSION_DIR;
bool g_terminated = false;

// RTLD_NOLOAD gives a handle only if the object is already mapped, but that handle still counts as
// a reference. It is closed at once, or the probe itself would keep the module loaded.
bool Loaded(const char* file) {
    void* handle = dlopen((kFolder + "/" + file).c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (handle) dlclose(handle);
    return handle != nullptr;
}

class ExtensionModules : public ::testing::Test {
protected:
    void SetUp() override {
        ThreadRecordCreate();
        ErrorRecordingRaise();
        g_shown.clear();
        g_terminated = false;
        ExtensionsSetBuiltins(nullptr, 0);
        ExtensionsDeviceStart();
        ExtensionsFolderOverride(kFolder.c_str());
        ExtensionsSetApiTableHooks({BuildExtensionTable, ReleaseExtensionTable});
        // The capture covers the load alone, so g_shown holds nothing that the later lookup might
        // report.
        DebugSetErrorDispatch(CaptureShown);
        ExtensionDllsLoad();
        DebugSetErrorDispatch(nullptr);
        // Only initialised extensions are unloaded by the stop: initialise it in every test.
        k7qExtGet("k8qTestGood", nullptr, 0);
    }
    void TearDown() override {
        ExtensionsDeviceStop();
        ExtensionsSetApiTableHooks({nullptr, nullptr});
        ExtensionsFolderOverride(nullptr);
        ThreadRecordRelease();
    }
};

TEST_F(ExtensionModules, OnlyTheModuleWithBothExportsAndAWholeBindIsRegistered) {
    EXPECT_EQ(ExtensionCount(), 1);
    EXPECT_EQ(k7qExtGet("k8qTestGood", nullptr, 0), 0);
    struct Case {
        const char* name;
        const char* file;
        bool staysLoaded;
    };
    const Case cases[] = {
        {"k8qTestNoMain", "ext_nomain.so", false},
        {"k8qTestNoRegister", "ext_noregister.so", false},
        {"k8qTestBadBind", "ext_badbind.so", true},  // shown, left loaded
    };
    for (const Case& c : cases) {
        EXPECT_EQ(k7qExtGet(c.name, nullptr, 0), 1) << c.name;
        EXPECT_EQ(k7qExtGetError(), K7Q_ERR_NOT_FOUND) << c.name;
        EXPECT_EQ(Loaded(c.file), c.staysLoaded) << c.file;
    }
    EXPECT_TRUE(Loaded("ext_good.so"));
}

TEST_F(ExtensionModules, UnboundNamesAreShownInListOrder) {
    ASSERT_EQ(g_shown.size(), 1u);
    EXPECT_EQ(g_shown[0],
              "Warning: Couldn't bind the following functions (not exported by the loader). Crash is likely.:\n"
              "k7qEdkNoSuchEntry\nglNoSuchEntry\n");
}

TEST_F(ExtensionModules, TableCountsOnePointerPerSlotAndCopiesOnlyWhatIsAsked) {
    void* slots[6] = {};
    // Asks for 16 of the table's 40 bytes, so slots[2] must stay null.
    ASSERT_EQ(k7qExtGet("k8qTestGood", slots, 2 * sizeof(void*)), 0);
    ASSERT_NE(slots[0], nullptr);
    ASSERT_NE(slots[1], nullptr);
    EXPECT_EQ(slots[2], nullptr);
    EXPECT_EQ(reinterpret_cast<int32_t (*)()>(slots[0])(), 41);
    // Slot 1 calls back into the launcher through the function its binder found.
    const int64_t before = k7qTimerGetMs();
    EXPECT_GE(reinterpret_cast<int64_t (*)()>(slots[1])(), before);

    // Five pointers are the whole table, the largest request that succeeds.
    ASSERT_EQ(k7qExtGetHash(Djb2Folded("k8qtestgood"), slots, 5 * sizeof(void*)), 0);
    EXPECT_EQ(reinterpret_cast<int32_t (*)()>(slots[4])(), 5);

    void* more[6] = {};
    // Six pointers are 48 bytes, one slot too many. The request is refused whole instead of being
    // cut to 40 bytes.
    EXPECT_EQ(k7qExtGet("k8qTestGood", more, sizeof(more)), 1);
    EXPECT_EQ(k7qExtGetError(), K7Q_ERR_PARAM);
    EXPECT_NE(std::string(k7qExtGetErrorString()).find("Requested extension size (48) for k8qTestGood is too large, "
                                                       "maximum is 40"),
              std::string::npos)
        << k7qExtGetErrorString();
    EXPECT_EQ(more[0], nullptr);
}

TEST_F(ExtensionModules, StopTerminatesTheModuleAndUnloadsIt) {
    void* slots[3] = {};
    ASSERT_EQ(k7qExtGet("k8qTestGood", slots, sizeof(slots)), 0);
    // A lambda without captures converts to the plain function pointer that this slot takes; that
    // is why the flag it sets is a global.
    reinterpret_cast<void (*)(void (*)())>(slots[2])([] { g_terminated = true; });
    // TearDown stops the registry again, so a stop with nothing registered has to be harmless.
    ExtensionsDeviceStop();
    EXPECT_TRUE(g_terminated);
    EXPECT_FALSE(Loaded("ext_good.so"));
    EXPECT_EQ(ExtensionCount(), 0);
}

}  // namespace
