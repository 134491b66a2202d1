/*
 * Checks that application threads run on an application stack of their own, that their wrapped
 * calls move to the system stack, and that exiting from inside a wrapped call ends the thread or
 * the application fibre. The routines leave their findings in atomics, which the tests read after
 * the join. The set-up order is thread record, stack switching with its thread hooks, then the
 * thread core; the teardown goes the other way.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>

#include "launcher/core/errors/errors.h"
#include "launcher/core/fibres/fibres.h"
#include "launcher/core/fibres/stack_switch.h"
#include "launcher/core/fibres/stack_switch_hooks.h"
#include "launcher/core/threads/system_lock.h"
#include "launcher/core/threads/thread_record.h"
#include "launcher/core/threads/threads.h"
#include "launcher/core/fibres/thunks.h"
#include "tests/launcher/core/fibres/fibre_fixture.h"

using namespace k7q;
using namespace k7q::test;

namespace {

using ExitFn = void (*)(int32_t);
// Exits the way an application does, through a thunk. Size 0 stands for no result, and since the
// entry is not lock-free, the call holds the global lock when it leaves.
ExitFn ThunkedExit() {
    return reinterpret_cast<ExitFn>(
        DynamicThunkGet(reinterpret_cast<const void*>(k7qThreadExit), 0, false));
}

std::atomic<bool> g_onAppStack{false};
std::atomic<bool> g_callOnSystemStack{false};
std::atomic<int> g_afterExit{0};

// The address of a local shows which stack is really in use and OnSystemStack() what the
// bookkeeping says; both have to agree.
int64_t SystemProbe(int64_t x) {
    int local = 0;
    g_callOnSystemStack = !OnAppStack(&local) && OnSystemStack();
    return x;
}

int32_t ThreadReturns(void* argument) {
    int local = 0;
    g_onAppStack = OnAppStack(&local);
    // Size 8 keeps the whole 64-bit result. The test's 5 arrives as a pointer, passes through the
    // probe and becomes the thread's value.
    auto probe = reinterpret_cast<int64_t (*)(int64_t)>(
        DynamicThunkGet(reinterpret_cast<const void*>(SystemProbe), 8, false));
    return static_cast<int32_t>(probe(reinterpret_cast<intptr_t>(argument)));
}

int32_t ThreadExits(void*) {
    // The exit must not return: if it did, the join would give 1 instead of 9 and g_afterExit
    // would be counted up.
    ThunkedExit()(9);
    ++g_afterExit;
    return 1;
}

class AppThreads : public ::testing::Test {
protected:
    void SetUp() override {
        ThreadRecordCreate();
        ErrorRecordingRaise();
        StackSwitchConfigure(true, true, false);
        StackSwitchInstallThreadHooks();
        ASSERT_EQ(ThreadCoreStart(), 0);
        SystemLockRelease();  // as while the application runs
        g_onAppStack = false;
        g_callOnSystemStack = false;
        g_afterExit = 0;
    }
    void TearDown() override {
        ThreadCoreStop();
        FibreThreadFree();
        ThreadRecordRelease();
    }
};

TEST_F(AppThreads, AThreadRunsOnItsApplicationStackAndCallsOnItsSystemStack) {
    int32_t id = k7qThreadCreate(ThreadReturns, reinterpret_cast<void*>(intptr_t{5}), nullptr,
                                 0x20000, 0);
    ASSERT_NE(id, 0);
    int32_t value = -1;
    ASSERT_EQ(k7qThreadJoin(id, &value), 0);
    EXPECT_EQ(value, 5);
    EXPECT_TRUE(g_onAppStack);
    EXPECT_TRUE(g_callOnSystemStack);
}

TEST_F(AppThreads, ExitingFromAWrappedCallEndsTheThreadWithItsValue) {
    int32_t id = k7qThreadCreate(ThreadExits, nullptr, nullptr, 0x20000, 0);
    ASSERT_NE(id, 0);
    int32_t value = -1;
    ASSERT_EQ(k7qThreadJoin(id, &value), 0);
    EXPECT_EQ(value, 9);
    EXPECT_EQ(g_afterExit, 0);
}

const char* MainEntryExits(void*) {
    ThunkedExit()(3);
    ++g_afterExit;
    return nullptr;
}

TEST_F(AppThreads, ExitOnTheMainApplicationThreadLeavesTheApplicationFibre) {
    EXPECT_EQ(AppFibreRun(MainEntryExits, 0x40000), 0);
    EXPECT_EQ(g_afterExit, 0);
    EXPECT_EQ(FibreThreadTable(), nullptr);
    // The wrapped call that left took the global lock; the loader gets it back as it gave it.
    EXPECT_FALSE(SystemLockHeldByCaller());
    EXPECT_EQ(ThreadRecordGet()->errors.currentApi, nullptr);
}

TEST_F(AppThreads, TheThreadExtensionKeepsThunksOnWithoutSwitchingOrErrorStrings) {
    // With switching and error strings both off, thunks would normally be off too; the thread
    // support set up by the fixture keeps them on. The third argument, which disables thunks,
    // still wins over that.
    StackSwitchConfigure(false, false, false);
    EXPECT_TRUE(ThunksEnabled());
    EXPECT_FALSE(ThunksOff());
    StackSwitchConfigure(false, false, true);
    EXPECT_FALSE(ThunksEnabled());
    StackSwitchConfigure(true, true, false);
}

}  // namespace
