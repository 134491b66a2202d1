/*
 * Checks how calls are handed from application threads to the UI thread and how their results,
 * errors and waits come back. The functions sent across take twelve word-sized arguments; they
 * leave their traces in file-level atomics, which a test resets before it uses them. The fixture
 * starts the UI thread after the thread core and stops it before the core, while some tests leave
 * it out to see what happens without it. Other tests mix calls with semaphore waits, with a
 * pending stop of the threads and with restarts of the core.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "launcher/core/debug/debug.h"
#include "launcher/core/threads/os_thread_call.h"
#include "launcher/core/threads/ui_thread.h"
#include "thread_fixture.h"

using namespace k7q;
using namespace k7q::test;

namespace {

class OsCallTest : public ThreadCoreTest {
protected:
    // The core has to be up first. A fatal failure in the base SetUp returns only from that
    // function, so this one goes on to start the UI thread all the same.
    void SetUp() override {
        ThreadCoreTest::SetUp();
        ASSERT_EQ(UiThreadStart(), 0);
    }
    // Takes things down in the reverse order, so the UI thread is gone before the core it works
    // with.
    void TearDown() override {
        UiThreadStop();
        ThreadCoreTest::TearDown();
    }
};

std::atomic<bool> g_ranOnUi{false};

// Adds the first, second and twelfth argument, so a call that drops or shifts the last one gives a
// wrong sum. With the values from Call this is 2 + 3 + 100 = 105.
uintptr_t AddOnUi(uintptr_t a, uintptr_t b, uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t,
                  uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t twelfth) {
    g_ranOnUi = UiThreadIsCurrent();
    return a + b + twelfth;
}

// Raises an error and still returns a value, so a test can see that the result and the error both
// travel back to the caller.
uintptr_t FailOnUi(uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t,
                   uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t) {
    ErrorSetDetail("raised on the UI thread");
    ErrorSet(K7Q_DEVICE_FILE, K7Q_ERR_NOT_FOUND, 1);
    return 7;
}

uintptr_t Call(OsCallFunction f) {
    return ThreadRunOnOS(f, 12, uintptr_t{2}, uintptr_t{3}, uintptr_t{0}, uintptr_t{0}, uintptr_t{0},
                         uintptr_t{0}, uintptr_t{0}, uintptr_t{0}, uintptr_t{0}, uintptr_t{0},
                         uintptr_t{0}, uintptr_t{100});
}

TEST_F(OsCallTest, CallFromTheMainAppThreadRunsOnTheUiThread) {
    g_ranOnUi = false;
    EXPECT_EQ(Call(AddOnUi), 105u);
    EXPECT_TRUE(g_ranOnUi);
}

// Reports through its exit value which step went wrong: 1 for the plain call, 2 for the result of
// the failing call, 3 for the error it should have left with this thread.
int32_t CallFromAppThread(void*) {
    g_ranOnUi = false;
    if (Call(AddOnUi) != 105u || !g_ranOnUi) return 1;
    // The UI thread has no error state: its error comes back to this thread's slot.
    if (Call(FailOnUi) != 7u) return 2;
    if (ErrorTake(K7Q_DEVICE_FILE) != K7Q_ERR_NOT_FOUND) return 3;
    return 0;
}

TEST_F(OsCallTest, CallFromAnAppThreadCarriesTheUiThreadsErrorBack) {
    const int32_t id = k7qThreadCreate(CallFromAppThread, nullptr, nullptr, 0, 0);
    int32_t value = -1;
    ASSERT_EQ(k7qThreadJoin(id, &value), 0);
    EXPECT_EQ(value, 0);
    // The error went to the calling thread's slot, so nothing may be pending in the state for
    // threads without a record.
    EXPECT_FALSE(ThreadlessErrorPeek().pending);
}

TEST_F(OsCallTest, CallFromAThreadWithoutAppRecordRunsAtOnceOnIt) {
    bool onUi = true;
    uintptr_t result = 0;
    std::thread other([&] {
        // Set to true beforehand, so the false seen later must have been written by AddOnUi
        // running on this very thread.
        g_ranOnUi = true;
        result = Call(AddOnUi);
        onUi = g_ranOnUi;
    });
    other.join();
    EXPECT_EQ(result, 105u);
    EXPECT_FALSE(onUi);
}

std::atomic<int> g_asyncRuns{0};
uintptr_t CountAsync(uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t,
                     uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t) {
    return static_cast<uintptr_t>(++g_asyncRuns);
}

TEST_F(OsCallTest, AsynchronousCallsRunInOrderBeforeTheNextCall) {
    g_asyncRuns = 0;
    ThreadRunOnOSAsync(CountAsync, 0);
    ThreadRunOnOSAsync(CountAsync, 0);
    // Each run returns the raised counter, so 3 shows that both asynchronous calls had run before
    // this one. Had it overtaken them, the result would be 1 or 2.
    EXPECT_EQ(ThreadRunOnOS(CountAsync, 0), 3u);
}

// The UI thread waits on a semaphore and keeps serving calls meanwhile.
std::atomic<int> g_uiWaitResult{-1};
std::atomic<int32_t> g_uiWaitSem{0};
// Blocks the UI thread inside its own message handler, which is the state the calls of the test
// have to get through.
void WaitOnUi(const host::MailMessage& message) {
    if (message.message == 0x9000) g_uiWaitResult = ThreadSemWaitUi(g_uiWaitSem, 5000);
}

TEST_F(OsCallTest, UiThreadServesCallsWhileWaitingAndKeepsRealPosts) {
    g_uiWaitSem = k7qThreadSemCreate(0);
    g_uiWaitResult = -1;
    UiThreadSetMessageHandler(WaitOnUi);
    ASSERT_TRUE(UiThreadPost(0x9000, 0, 0));
    EXPECT_EQ(Call(AddOnUi), 105u);
    EXPECT_EQ(Call(AddOnUi), 105u);
    EXPECT_EQ(g_uiWaitResult, -1);  // calls alone do not end the wait
    ASSERT_EQ(k7qThreadSemPost(g_uiWaitSem), 0);
    ASSERT_TRUE(WaitFor([] { return g_uiWaitResult != -1; }));
    EXPECT_EQ(g_uiWaitResult, 0);
    int32_t value = -1;
    // A count of 0 shows that the single post was used up by the wait on the UI thread and was not
    // left over.
    k7qThreadSemGetValue(g_uiWaitSem, &value);
    EXPECT_EQ(value, 0);
    UiThreadSetMessageHandler(nullptr);
}

host::Semaphore* g_gate = nullptr;
uintptr_t BlockOnGate(uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t,
                      uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t) {
    return g_gate->Wait(5000) == host::WaitResult::kTaken ? 11 : 0;
}

// Opens a locked loader call around the call to the UI thread, so the thread holds the system lock
// while it waits for the result. The exit value is 11 when the gate was posted and 0 when the wait
// on it ran out.
int32_t CallInsideLockedCall(void*) {
    k7qDeviceLoaderCallStart(true, reinterpret_cast<const void*>(&CallInsideLockedCall));
    const uintptr_t result = ThreadRunOnOS(BlockOnGate, 0);
    k7qDeviceLoaderCallDone(true, reinterpret_cast<const void*>(&CallInsideLockedCall));
    return static_cast<int32_t>(result);
}

TEST_F(OsCallTest, CallerParkedByAStopLetsGoOfTheSystemLock) {
    g_gate = new host::Semaphore(0);
    const int32_t id = k7qThreadCreate(CallInsideLockedCall, nullptr, nullptr, 0, 0);
    // The stop must find the thread already waiting for its call, since a blocked thread counts as
    // stopped.
    ASSERT_TRUE(WaitFor([id] {
        AppThreadRecord* t = AppThreadForId(id);
        return t && t->suspended;
    }));
    EXPECT_TRUE(ThreadsStopOthers(5000));
    g_gate->Post(1);  // the call completes while the stop is pending
    std::atomic<bool> acquired{false};
    // This thread can only get the system lock if the parked caller has given it up.
    std::thread other([&] {
        SystemLockAcquire();
        acquired = true;
        SystemLockRelease();
    });
    EXPECT_TRUE(WaitFor([&] { return acquired.load(); }));
    // The resume has to come before the join, because the parked caller cannot finish while the
    // stop is pending.
    ThreadsResumeOthers();
    other.join();
    int32_t value = 0;
    ASSERT_EQ(k7qThreadJoin(id, &value), 0);
    EXPECT_EQ(value, 11);
    g_gate->Release();
}

TEST_F(OsCallTest, SemaphorePostMessagePostsById) {
    const int32_t sem = k7qThreadSemCreate(0);
    // The first argument carries the semaphore's id and the second the count, so one message
    // satisfies both waits below.
    ASSERT_TRUE(UiThreadPost(kUiMessageSemPost, static_cast<uintptr_t>(sem), 2));
    EXPECT_EQ(k7qThreadSemWait(sem, 5000), 0);
    EXPECT_EQ(k7qThreadSemWait(sem, 5000), 0);
}

std::string g_report;
bool CatchReport(const char* text) {
    g_report = text ? text : "";
    return true;
}

using OsCallWithoutUiTest = ThreadCoreTest;

TEST_F(OsCallWithoutUiTest, FailedPostIsReportedAndTheCallStillRuns) {
    g_report.clear();
    DebugSetErrorDispatch(CatchReport);
    // No UI thread runs under this fixture. The flag starts as true so that a false proves the
    // function ran on the calling thread.
    g_ranOnUi = true;
    EXPECT_EQ(Call(AddOnUi), 105u);
    EXPECT_FALSE(g_ranOnUi);
    // A result of 0 from rfind with position 0 means that the report begins with this text.
    EXPECT_EQ(g_report.rfind("PostThreadMessage error=", 0), 0u) << g_report;
    DebugSetErrorDispatch(nullptr);
}

// The caller of a call may stop the thread core (which lets go of the semaphore that tells
// a call's end) while the UI thread is still posting it: at once after an asynchronous
// call, or as soon as a waiting caller has woken.
TEST_F(OsCallTest, TheThreadCoreStopsRightAfterACall) {
    // Odd rounds make a waiting call and even rounds an asynchronous one; repeating them gives the
    // narrow overlap with the stop many chances to occur.
    for (int i = 0; i < 50; ++i) {
        if (i % 2) {
            EXPECT_EQ(Call(AddOnUi), 105u) << i;
        } else {
            ThreadRunOnOSAsync(AddOnUi, 2, uintptr_t{1}, uintptr_t{2});
        }
        ThreadCoreStop();
        ASSERT_EQ(ThreadCoreStart(), 0) << i;
        // Follows each new start as in the fixture's SetUp, so the next round begins with the
        // system lock free.
        SystemLockRelease();
    }
}

// Runs without the thread core, since starting, posting to and stopping the UI thread are the
// whole of the case.
TEST(UiThread, StopEndsTheThreadAndLaterPostsFail) {
    ASSERT_EQ(UiThreadStart(), 0);
    EXPECT_TRUE(UiThreadPost(0x9001, 0, 0));
    UiThreadStop();
    EXPECT_FALSE(UiThreadPost(0x9001, 0, 0));
    EXPECT_FALSE(UiThreadRunning());
}

}  // namespace
