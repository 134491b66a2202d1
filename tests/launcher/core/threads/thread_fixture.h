// A started thread core on the test's thread (the main application thread, id 4000), with
// the extension's error slot and helpers to wait on other threads with a bounded time.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "launcher/core/errors/errors.h"
#include "launcher/core/threads/locks.h"
#include "launcher/core/threads/semaphores.h"
#include "launcher/core/threads/system_lock.h"
#include "launcher/core/threads/threads.h"
#include "launcher/host/host_thread.h"

namespace k7q::test {

inline ErrorSlot g_threadSlot;

inline ErrorSlot* ThreadSlotLookup(uint32_t hash) {
    return hash == static_cast<uint32_t>(kThreadErrorDevice) ? &g_threadSlot : nullptr;
}

class ThreadCoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        ThreadRecordCreate();
        ErrorRecordingRaise();
        g_threadSlot = ErrorSlot{};
        ErrorSetExtensionSlotLookup(ThreadSlotLookup);
        ASSERT_EQ(ThreadCoreStart(), 0);
        // The loader lets go of the system lock while the application runs.
        SystemLockRelease();
    }
    void TearDown() override {
        ThreadCoreStop();
        ErrorSetExtensionSlotLookup(nullptr);
        ThreadRecordRelease();
    }

    static std::string ErrorText() { return k7qThreadGetErrorString(); }
};

// Waits at most timeoutMs for a condition that another thread brings about.
template <typename Predicate>
bool WaitFor(Predicate predicate, int64_t timeoutMs = 5000) {
    const int64_t deadline = host::WaitClockMs() + timeoutMs;
    while (!predicate()) {
        if (host::WaitClockMs() > deadline) return false;
        host::ThreadYieldProcessor();
    }
    return true;
}

inline bool Finished(int32_t id) {
    AppThreadRecord* t = AppThreadForId(id);
    return t && t->finished;
}

}  // namespace k7q::test
