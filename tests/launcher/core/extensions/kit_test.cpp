/*
 * Checks the functions that the launcher offers to extensions: errors, globals, memory, sleeping,
 * callbacks and calls run on the UI thread. The Kit tests need just a thread record and the
 * extension device, and some register a one-slot sample extension to work on. The KitThreads tests
 * also start callbacks, the thread core and the UI thread, then send small functions to the UI
 * thread and check that their work counts for the app thread that made the call. Helpers sent
 * there return 99 if they find themselves on another thread.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>

#include "api/k7q_hash.h"
#include "launcher/core/callbacks/callbacks.h"
#include "launcher/core/extensions/edk.h"
#include "launcher/core/errors/errors.h"
#include "launcher/core/memory/heap.h"
#include "launcher/core/subsystems/subsystems.h"
#include "launcher/core/threads/system_lock.h"
#include "launcher/core/threads/thread_record.h"
#include "launcher/core/threads/threads.h"
#include "launcher/core/timers/timers.h"
#include "launcher/core/threads/ui_thread.h"

using namespace k7q;

namespace {

int Answer() { return 5; }

class Kit : public ::testing::Test {
protected:
    void SetUp() override {
        ThreadRecordCreate();
        ErrorRecordingRaise();
        // With the built-in list empty, the extensions a test can find are those it registers
        // itself.
        ExtensionsSetBuiltins(nullptr, 0);
        ExtensionsDeviceStart();
    }
    void TearDown() override {
        ExtensionsDeviceStop();
        ThreadRecordRelease();
    }
    // The size is given in bytes, not slots, and success is a nonzero result, unlike most calls
    // here. A failed ASSERT leaves this helper alone, not the test that called it.
    static void RegisterSample(const char* name, uint32_t globals) {
        void* table[1] = {reinterpret_cast<void*>(Answer)};
        ASSERT_NE(k7qEdkRegister(name, table, sizeof(table), nullptr, nullptr, nullptr, globals), 0);
    }
};

TEST_F(Kit, ErrorsOfAnExtensionLiveUnderItsNameHash) {
    RegisterSample("k8qSample", 0);
    // The extension's name hash serves as its device id; the cast is there because the error
    // functions take a signed id.
    const int32_t device = static_cast<int32_t>(Djb2Folded("k8qSample"));
    k7qEdkErrorSetString("bad value %d", 7);
    k7qEdkErrorSet(device, K7Q_ERR_PARAM, 1);
    EXPECT_NE(std::string(k7qEdkErrorGetString(device)).find("bad value 7"), std::string::npos)
        << k7qEdkErrorGetString(device);
    EXPECT_EQ(k7qEdkErrorGet(device), K7Q_ERR_PARAM);
    EXPECT_EQ(k7qEdkErrorGet(device), K7Q_ERR_NONE);  // taken
}

// The detail has its own limit, apart from that of the finished text: 127 of the 300 characters
// are kept, and a null format empties it.
TEST_F(Kit, ErrorDetailIsCutAt127Characters) {
    const std::string longText(300, 'x');
    k7qEdkErrorSetString("%s", longText.c_str());
    EXPECT_EQ(std::strlen(ThreadErrorStateGet()->detail), 127u);
    k7qEdkErrorSetString(nullptr);
    EXPECT_EQ(ThreadErrorStateGet()->detail[0], '\0');
}

TEST_F(Kit, GlobalsAreMadeZeroedAtTheFirstLookup) {
    RegisterSample("k8qWithGlobals", 24);
    // The hash is made from the lower-case name and still finds the mixed-case registration,
    // because the hash folds case.
    const uint32_t hash = Djb2Folded("k8qwithglobals");
    EXPECT_EQ(k7qEdkIsInitialised(hash), 0);
    EXPECT_EQ(k7qEdkGlobalsGet(hash), nullptr);
    // This is the lookup that makes the globals. It passes no table to fill, and that is enough;
    // registration alone left the extension uninitialised with null globals.
    ASSERT_EQ(k7qExtGet("k8qWithGlobals", nullptr, 0), 0);
    EXPECT_EQ(k7qEdkIsInitialised(hash), 1);
    auto* globals = static_cast<const unsigned char*>(k7qEdkGlobalsGet(hash));
    ASSERT_NE(globals, nullptr);
    for (int i = 0; i < 24; ++i) EXPECT_EQ(globals[i], 0) << i;
    EXPECT_EQ(k7qEdkIsInitialised(Djb2Folded("k8qmissing")), 0);
    EXPECT_EQ(k7qEdkGlobalsGet(Djb2Folded("k8qmissing")), nullptr);
}

TEST_F(Kit, OsMemoryAllocatesGrowsAndFailsQuietly) {
    auto* block = static_cast<char*>(k7qEdkMallocOS(16, 0));
    ASSERT_NE(block, nullptr);
    // Five bytes take the terminator along, so the string can be compared after the block has
    // grown.
    std::memcpy(block, "kept", 5);
    block = static_cast<char*>(k7qEdkReallocOS(block, 4096, 0));
    ASSERT_NE(block, nullptr);
    EXPECT_STREQ(block, "kept");
    k7qEdkFreeOS(block);

    // Cleared first so that a set flag can come only from the huge request below, and cleared
    // again afterwards so that later tests do not see it.
    OutOfMemoryFlagSet(false);
    EXPECT_EQ(k7qEdkMallocOS(SIZE_MAX / 2, 1), nullptr);
    EXPECT_TRUE(OutOfMemoryFlag());
    OutOfMemoryFlagSet(false);
}

TEST_F(Kit, AppVersionIsWhatTheLoaderSet) {
    EdkSetAppVersion(4, 40);
    EXPECT_EQ(k7qEdkGetAppVersionMajor(), 4);
    EXPECT_EQ(k7qEdkGetAppVersionMinor(), 40);
    // The version is kept outside the fixture, so it is put back to zero by hand.
    EdkSetAppVersion(0, 0);
}

TEST(KitWindow, WithoutGLThereIsNoGLWindowAndNoFullScreenRequest) {
    EXPECT_EQ(k7qEdkGetGLHwnd(), nullptr);
    EXPECT_EQ(k7qEdkWindowCheckSetFullScreen(), 0);
}

// The new thread has no application thread behind it, so the sleep is refused with 1. The limit of
// 1000 ms lies far below the 5000 asked for, which leaves room for a slow machine.
TEST(KitSleep, OffAnApplicationThreadReturnsAtOnce) {
    int result = -1;
    int64_t took = -1;
    std::thread other([&] {
        const int64_t start = PerfCounterMs();
        result = k7qEdkThreadSleep(5000);
        took = PerfCounterMs() - start;
    });
    other.join();
    EXPECT_EQ(result, 1);
    EXPECT_LT(took, 1000);
}

// The test's thread as the main application thread of a started thread core, with the
// callbacks and the UI thread running.
class KitThreads : public ::testing::Test {
protected:
    void SetUp() override {
        ThreadRecordCreate();
        ErrorRecordingRaise();
        ASSERT_EQ(CallbackDeviceStart(), 0);
        ASSERT_EQ(ThreadCoreStart(), 0);
        // Starting the thread core leaves the system lock with this thread. It is given up here,
        // so a test that needs it, such as the one for a sleeping thread, acquires it itself.
        SystemLockRelease();
        ASSERT_EQ(UiThreadStart(), 0);
        DeviceCore().applicationRunning = true;
    }
    // Stops everything in the reverse of the order it was started, with the thread record going
    // last.
    void TearDown() override {
        DeviceCore().applicationRunning = false;
        UiThreadStop();
        ThreadCoreStop();
        CallbackDeviceStop();
        ThreadRecordRelease();
    }
};

// A hash that no extension is registered under: callbacks need just an id, not an extension behind
// it.
const int32_t kDevice = static_cast<int32_t>(Djb2Folded("k8qTestDevice"));

int32_t Handler(void*, void*) { return 0; }
// Registrations are matched by this address when they are removed, so the same pointer has to be
// passed both times.
const void* const kHandler = reinterpret_cast<const void*>(&Handler);

// The signature is fixed at twelve word-sized arguments, whatever the number used. The 99 cannot
// be mistaken for a result of the registration, which gives 0 when it succeeds and 1 when it
// refuses.
uintptr_t RegisterOnUi(uintptr_t id, uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t,
                       uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t) {
    if (!UiThreadIsCurrent()) return 99;
    return static_cast<uintptr_t>(
        k7qEdkCallbacksRegister(kDevice, 4, static_cast<int32_t>(id), kHandler, nullptr, 0));
}

uintptr_t UnregisterOnUi(uintptr_t id, uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t,
                         uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t) {
    if (!UiThreadIsCurrent()) return 99;
    return static_cast<uintptr_t>(k7qEdkCallbacksUnRegister(kDevice, 4, static_cast<int32_t>(id), kHandler, 0));
}

// Turns plain arguments into the va_list that the kit function takes. The count must match the
// arguments, and each must be a full uintptr_t, which is why callers write uintptr_t{2} and not 2.
uintptr_t RunOnOs(OsCallFunction function, int count, ...) {
    va_list args;
    va_start(args, count);
    uintptr_t result = k7qEdkThreadRunOnOSV(function, count, args);
    va_end(args);
    return result;
}

TEST_F(KitThreads, RegistrationOnTheUiThreadBelongsToTheCallingAppThread) {
    ASSERT_EQ(RunOnOs(RegisterOnUi, 1, uintptr_t{2}), 0u);
    // The registration ran on the UI thread, yet it is found under the app thread that was waiting
    // for the call.
    EXPECT_TRUE(CallbackIsRegistered(kDevice, 2, 0, AppThreadCurrent()));
    EXPECT_EQ(k7qEdkCallbacksIsRegistered(kDevice, 2, 0), 1);
    EXPECT_EQ(k7qEdkCallbacksIsRegistered(kDevice, 3, 0), 0);
    EXPECT_EQ(k7qEdkCallbacksUnRegisterDevice(kDevice, 0), 0);
    EXPECT_EQ(k7qEdkCallbacksIsRegistered(kDevice, 2, 0), 0);
    // Removal there acts for the calling thread too.
    ASSERT_EQ(RunOnOs(RegisterOnUi, 1, uintptr_t{1}), 0u);
    EXPECT_EQ(RunOnOs(UnregisterOnUi, 1, uintptr_t{1}), 0u);
    EXPECT_EQ(k7qEdkCallbacksIsRegistered(kDevice, 1, 0), 0);
}

uintptr_t SleepOnUi(uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t,
                    uintptr_t, uintptr_t, uintptr_t, uintptr_t) {
    if (!UiThreadIsCurrent()) return 99;
    return static_cast<uintptr_t>(k7qEdkThreadSleep(50));
}

// 1 is the refusal from the sleep, passed back through the call; taking less than the 50 ms asked
// for shows that the UI thread was not held up.
TEST_F(KitThreads, SleepOnTheUiThreadReturnsOneAtOnce) {
    const int64_t start = PerfCounterMs();
    EXPECT_EQ(RunOnOs(SleepOnUi, 0), 1u);
    EXPECT_LT(PerfCounterMs() - start, 50);
}

// Atomic because the UI thread adds to it while the test thread polls it.
std::atomic<int> g_asyncRuns{0};
uintptr_t CountOnUi(uintptr_t add, uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t,
                    uintptr_t, uintptr_t, uintptr_t, uintptr_t) {
    if (UiThreadIsCurrent()) g_asyncRuns += static_cast<int>(add);
    return 0;
}

uintptr_t RunOnOsAsync(OsCallFunction function, int count, ...) {
    va_list args;
    va_start(args, count);
    uintptr_t result = k7qEdkThreadRunOnOSAsyncV(function, count, args);
    va_end(args);
    return result;
}

// Nothing waits for the function, so the test polls for up to 5 s. Ending at 3 shows that the
// argument arrived and was added once; on a wrong thread the count would stay 0.
TEST_F(KitThreads, AsyncCallRunsOnTheUiThreadWithoutWaiting) {
    g_asyncRuns = 0;
    RunOnOsAsync(CountOnUi, 1, uintptr_t{3});
    const int64_t deadline = PerfCounterMs() + 5000;
    while (g_asyncRuns.load() == 0 && PerfCounterMs() < deadline) std::this_thread::yield();
    EXPECT_EQ(g_asyncRuns.load(), 3);
}

TEST_F(KitThreads, RegistrationKindsAndUnregistration) {
    ASSERT_EQ(k7qEdkCallbacksRegisterInternal(kDevice, 4, 0, kHandler, nullptr, 0), 0);
    ASSERT_EQ(k7qEdkCallbacksRegisterSpecific(kDevice, 4, 1, kHandler, nullptr, 0, 0x77), 0);
    CallbackRegistration regs[2];
    // One result, because the specific registration is under id 1. An internal registration
    // belongs to no app thread, so its thread is null.
    ASSERT_EQ(CallbackCollect(kDevice, 0, 0, nullptr, nullptr, regs, 2), 1);
    EXPECT_TRUE(regs[0].internal);
    EXPECT_EQ(regs[0].thread, nullptr);
    // A specific registration answers to its own instance value: 0x77 matches and 0x78 does not.
    EXPECT_EQ(k7qEdkCallbacksIsRegistered(kDevice, 1, 0x77), 1);
    EXPECT_EQ(k7qEdkCallbacksIsRegistered(kDevice, 1, 0x78), 0);
    EXPECT_EQ(k7qEdkCallbacksUnRegister(kDevice, 4, 1, kHandler, 0x77), 0);
    EXPECT_EQ(k7qEdkCallbacksIsRegistered(kDevice, 1, 0x77), 0);
    // Ids at or above the maximum are refused.
    EXPECT_EQ(k7qEdkCallbacksRegister(kDevice, 4, 4, kHandler, nullptr, 0), 1);
    CallbackUnregister(kDevice, 4, 0, kHandler, 0);
}

TEST_F(KitThreads, EnqueuedOneShotEventCarriesItsFlagAndData) {
    ASSERT_EQ(k7qEdkCallbacksRegister(kDevice, 4, 3, kHandler, nullptr, 0), 0);
    // Eight bytes are the seven letters of the text and its terminator.
    ASSERT_EQ(k7qEdkCallbacksEnqueue(kDevice, 3, "payload", 8, 0, 1, nullptr, nullptr), 0);
    CallbackEvent* node = CallbackQueueTake(kDevice, 0, AppThreadCurrent(), 3);
    ASSERT_NE(node, nullptr);
    EXPECT_TRUE(node->flags & kCallbackEventOneShot);
    EXPECT_STREQ(static_cast<const char*>(node->data), "payload");
    // Taking the event removes it from the queue and makes the caller its owner, so it must be
    // freed here.
    CallbackQueueNodeFree(node);
    k7qEdkCallbacksUnRegisterDevice(kDevice, 0);
}

// The post comes before the sleep and must not cut it short: the full 40 ms pass, and the wake
// mark is still set for the next yield to use.
TEST_F(KitThreads, SleepLastsItsTimeAndKeepsAWakeUpForTheNextYield) {
    ThreadRecord* record = ThreadRecordGet();
    record->wake = false;
    ThreadRecordPost(record);
    const int64_t start = PerfCounterMs();
    EXPECT_EQ(k7qEdkThreadSleep(40), 0);
    EXPECT_GE(PerfCounterMs() - start, 40);
    EXPECT_TRUE(record->wake);
    record->wake = false;
}

// The stop request succeeds while the other thread is in its 300 ms sleep, without that thread
// reaching a yield. The joined value 0 shows that the sleep still ended normally after the resume.
TEST_F(KitThreads, SleepingThreadCountsAsStoppedForAPause) {
    SystemLockAcquire();
    const int32_t id = k7qThreadCreate([](void*) -> int32_t { return k7qEdkThreadSleep(300); }, nullptr,
                                       nullptr, 0, 0);
    ASSERT_GT(id, 0);
    SystemLockRelease();
    EXPECT_TRUE(ThreadsStopOthers(5000));
    ThreadsResumeOthers();
    int32_t value = -1;
    ASSERT_EQ(k7qThreadJoin(id, &value), 0);
    EXPECT_EQ(value, 0);
}

}  // namespace
