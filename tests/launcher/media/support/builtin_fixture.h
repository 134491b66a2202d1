// The launcher's built-in extensions looked up through the registry as the game does, with
// the test's thread as the main application thread and the UI thread running.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "launcher/core/callbacks/callbacks.h"
#include "launcher/core/config/config.h"
#include "launcher/core/errors/errors.h"
#include "launcher/app/builtin_extensions.h"
#include "launcher/core/extensions/extensions.h"
#include "launcher/core/subsystems/subsystems.h"
#include "launcher/core/threads/system_lock.h"
#include "launcher/core/threads/thread_record.h"
#include "launcher/core/threads/threads.h"
#include "launcher/core/threads/ui_thread.h"

namespace k7q::test {

class BuiltinExtensionTest : public ::testing::Test {
protected:
    void SetUp() override {
        ThreadRecordCreate();
        ErrorRecordingRaise();
        ASSERT_EQ(ConfigDeviceStart(), 0);
        ASSERT_EQ(CallbackDeviceStart(), 0);
        ASSERT_EQ(ThreadCoreStart(), 0);
        SystemLockRelease();
        ASSERT_EQ(UiThreadStart(), 0);
        DeviceCore().applicationRunning = true;
        BuiltinExtensionsInstall();
        ExtensionsDeviceStart();
    }
    void TearDown() override {
        ExtensionsDeviceStop();
        ExtensionsSetBuiltins(nullptr, 0);
        DeviceCore().applicationRunning = false;
        UiThreadStop();
        ThreadCoreStop();
        CallbackDeviceStop();
        ConfigDeviceStop();
        ErrorRecordingLower();
        ThreadRecordRelease();
    }

    // The first `slots` entries of an extension's table; empty when the lookup fails.
    static std::vector<void*> Table(const char* name, uint32_t slots) {
        std::vector<void*> table(slots, nullptr);
        if (k7qExtGet(name, table.data(), slots * static_cast<uint32_t>(sizeof(void*))) != 0) table.clear();
        return table;
    }
    template <typename F>
    static F Slot(const std::vector<void*>& table, size_t slot) {
        return reinterpret_cast<F>(table.at(slot));
    }
};

}  // namespace k7q::test
