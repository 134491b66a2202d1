/*
 * Checks the life of application threads, from creation through join, detach, cancel and exit to
 * the final wait for them all, together with the extension table, wake scans, callbacks and
 * thread-local slots. Ids start at 4000 with the test's own thread, and a slot stays in use until
 * its thread is joined or, if detached, has finished. Small thread functions either return at
 * once, wait on a semaphore or loop through locked calls, which gives the tests threads in a
 * chosen state. CancelProbe collects what such a loop did. A probe lives on the test's stack, so
 * its thread must have ended before the test returns.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "launcher/core/config/config.h"
#include "launcher/core/threads/thread_extension.h"
#include "thread_fixture.h"

using namespace k7q;
using namespace k7q::test;

namespace {

// The value travels inside the pointer itself and is narrowed back to 32 bits, so the argument
// needs no storage.
int32_t ReturnArgument(void* argument) { return static_cast<int32_t>(reinterpret_cast<intptr_t>(argument)); }

// The limit of 5000 ms lets the thread end by itself if a test gives up before it posts.
int32_t WaitOnSem(void* argument) {
    return k7qThreadSemWait(static_cast<int32_t>(reinterpret_cast<intptr_t>(argument)), 5000);
}

int32_t ReportCurrent(void* argument) {
    *static_cast<int32_t*>(argument) = k7qThreadGetCurrent();
    return 0;
}

// Holds its slot until the semaphore is posted, however long the others take to start.
int32_t HoldUntilPosted(void* argument) {
    return k7qThreadSemWait(static_cast<int32_t>(reinterpret_cast<intptr_t>(argument)), -1);
}

// Packs a number or a semaphore id into the argument pointer; the thread functions above unpack it
// the same way.
void* AsArg(intptr_t value) { return reinterpret_cast<void*>(value); }

using ThreadsTest = ThreadCoreTest;

TEST_F(ThreadsTest, MainThreadIs4000AndOtherOsThreadsAreNoAppThreads) {
    EXPECT_EQ(k7qThreadGetCurrent(), 4000);
    EXPECT_EQ(k7qThreadGetCount(), 1);
    int32_t seen = -1;
    // A thread made by the standard library has no application record, so it sees 0 instead of an
    // id.
    std::thread other([&] { seen = k7qThreadGetCurrent(); });
    other.join();
    EXPECT_EQ(seen, 0);
}

TEST_F(ThreadsTest, CreateJoinHandsBackExitValueAndOwnId) {
    int32_t inside = 0;
    const int32_t a = k7qThreadCreate(ReturnArgument, AsArg(77), nullptr, 0, 0);
    const int32_t b = k7qThreadCreate(ReportCurrent, &inside, nullptr, 65536, 0);
    EXPECT_EQ(a, 4001);
    EXPECT_EQ(b, 4002);
    int32_t value = 0;
    ASSERT_EQ(k7qThreadJoin(a, &value), 0);
    EXPECT_EQ(value, 77);
    ASSERT_EQ(k7qThreadJoin(b, nullptr), 0);
    // The thread sees the same id from inside that its creator was given.
    EXPECT_EQ(inside, 4002);
    EXPECT_EQ(k7qThreadGetCount(), 1);
    // The rotating start hands out the next slot, not the one just freed.
    const int32_t c = k7qThreadCreate(ReturnArgument, AsArg(1), nullptr, 0, 0);
    EXPECT_EQ(c, 4003);
    EXPECT_EQ(k7qThreadJoin(c, nullptr), 0);
}

// There are 128 slots and the main thread takes one, so 127 creations succeed and the next one
// returns 0 without changing the count.
TEST_F(ThreadsTest, The129thLiveThreadIsRefused) {
    const int32_t sem = k7qThreadSemCreate(0);
    std::vector<int32_t> ids;
    // Every thread started is released and joined, also when a check below gives up early.
    struct Release {
        int32_t sem;
        std::vector<int32_t>& ids;
        // Posts once for each thread before joining any of them. Joining inside the first loop
        // would work too, but only posts made up front let the threads end in whatever order they
        // wake.
        ~Release() {
            for (size_t i = 0; i < ids.size(); ++i) k7qThreadSemPost(sem);
            for (int32_t id : ids) {
                int32_t value = -1;
                EXPECT_EQ(k7qThreadJoin(id, &value), 0);
                EXPECT_EQ(value, 0);
            }
        }
    };
    {
        // Declared in an inner block so that its destructor has joined the threads before the
        // final count is checked. The same destructor runs when an assertion leaves the test
        // early.
        Release release{sem, ids};
        for (int i = 0; i < 127; ++i) {
            const int32_t id = k7qThreadCreate(HoldUntilPosted, AsArg(sem), nullptr, 65536, 1);
            ASSERT_NE(id, 0) << i;
            ids.push_back(id);
        }
        EXPECT_EQ(k7qThreadGetCount(), 128);
        EXPECT_EQ(k7qThreadCreate(ReturnArgument, nullptr, nullptr, 65536, 1), 0);
        EXPECT_EQ(k7qThreadGetCount(), 128);
    }
    EXPECT_EQ(k7qThreadGetCount(), 1);
}

TEST_F(ThreadsTest, NullThreadFunctionIsRefused) {
    EXPECT_EQ(k7qThreadCreate(nullptr, nullptr, nullptr, 0, 0), 0);
    // The refusal is recorded as a parameter error and takes up no slot.
    EXPECT_EQ(k7qThreadGetError(), K7Q_THREAD_ERR_PARAM);
    EXPECT_EQ(k7qThreadGetCount(), 1);
}

TEST_F(ThreadsTest, BadThreadIdsRecordTheDescriptorError) {
    // The valid range is 4000 to 4127. 3999 and 4128 lie just outside it, while 4127 lies inside
    // but has no thread yet.
    for (int32_t id : {0, 3999, 4127, 4128, -1}) {
        EXPECT_EQ(k7qThreadJoin(id, nullptr), 1) << id;
        EXPECT_EQ(k7qThreadGetError(), K7Q_THREAD_ERR_PARAM);
        EXPECT_EQ(k7qThreadDetach(id), 1);
        EXPECT_EQ(k7qThreadCancel(id), 1);
    }
    // The message gives the id in hexadecimal: 4127 is 0x101f.
    k7qThreadJoin(4127, nullptr);
    EXPECT_NE(ErrorText().find("Invalid k7qThread descriptor 0x101f"), std::string::npos) << ErrorText();
}

TEST_F(ThreadsTest, JoiningItselfFailsInsteadOfWaitingForEver) {
    EXPECT_EQ(k7qThreadJoin(4000, nullptr), 1);
    EXPECT_EQ(k7qThreadGetError(), K7Q_THREAD_ERR_JOIN);
    EXPECT_NE(ErrorText().find("Join_platform failed"), std::string::npos);
}

TEST_F(ThreadsTest, JoiningADetachedThreadFails) {
    const int32_t sem = k7qThreadSemCreate(0);
    const int32_t id = k7qThreadCreate(WaitOnSem, AsArg(sem), nullptr, 0, 0);
    // The thread is still waiting on its semaphore here, so the detach meets a live thread and the
    // later errors cannot stem from a slot already freed.
    ASSERT_EQ(k7qThreadDetach(id), 0);
    EXPECT_EQ(k7qThreadJoin(id, nullptr), 1);
    EXPECT_NE(ErrorText().find("attempt to join with detached thread"), std::string::npos);
    EXPECT_EQ(k7qThreadDetach(id), 1);
    EXPECT_NE(ErrorText().find("thread already detached"), std::string::npos);
    // A detached thread lowers the live count when it finishes.
    k7qThreadSemPost(sem);
    // Nobody can join a detached thread, so the falling count is the sign that it has ended.
    EXPECT_TRUE(WaitFor([] { return k7qThreadGetCount() == 1; }));
}

TEST_F(ThreadsTest, DetachingAFinishedThreadReleasesItsSlotAtOnce) {
    const int32_t id = k7qThreadCreate(ReturnArgument, AsArg(5), nullptr, 0, 0);
    ASSERT_TRUE(WaitFor([id] { return Finished(id); }));
    EXPECT_EQ(k7qThreadGetCount(), 2);  // joined threads count until they are joined
    // The thread has already finished and can no longer free its slot itself, so the detach has to
    // do it, as the two checks below show.
    ASSERT_EQ(k7qThreadDetach(id), 0);
    EXPECT_EQ(AppThreadForId(id), nullptr);
    EXPECT_EQ(k7qThreadGetCount(), 1);
}

TEST_F(ThreadsTest, CancelErrors) {
    EXPECT_EQ(k7qThreadCancel(4000), 1);
    EXPECT_NE(ErrorText().find("attempt to cancel self"), std::string::npos);
    const int32_t sem = k7qThreadSemCreate(0);
    const int32_t id = k7qThreadCreate(WaitOnSem, AsArg(sem), nullptr, 0, 0);
    // The first request is accepted while the thread waits, and it does not end the wait. A second
    // request finds the mark already set and is refused.
    EXPECT_EQ(k7qThreadCancel(id), 0);
    EXPECT_EQ(k7qThreadCancel(id), 1);
    EXPECT_EQ(k7qThreadGetError(), K7Q_THREAD_ERR_CANCELLED);
    EXPECT_NE(ErrorText().find("thread already cancelled"), std::string::npos);
    k7qThreadSemPost(sem);
    EXPECT_EQ(k7qThreadJoin(id, nullptr), 0);
}

// Shared between a test and its looping thread. The atomics let the test poll the loop while it
// runs.
struct CancelProbe {
    int32_t sem;
    std::atomic<int> lockedCalls{0};
    std::atomic<bool> stop{false};
    std::atomic<bool> pastCall{false};
    std::atomic<bool> finishRan{false};
};

// Makes locked system calls until the cancellation ends it at one of them.
int32_t LockedCallLoop(void* argument) {
    auto* probe = static_cast<CancelProbe*>(argument);
    for (;;) {
        // Nobody posts this semaphore in the tests here, so the wait is a pause of about 10 ms
        // between two locked calls.
        k7qThreadSemWait(probe->sem, 10);
        k7qDeviceLoaderCallStart(true, reinterpret_cast<const void*>(&LockedCallLoop));
        probe->lockedCalls.fetch_add(1);
        k7qDeviceLoaderCallDone(true, reinterpret_cast<const void*>(&LockedCallLoop));
        // Only a test that sets stop lets the loop return by itself. With stop left false,
        // pastCall can never become true and cancellation is the one way out.
        if (probe->stop) {
            probe->pastCall = true;
            return 99;
        }
    }
}

void MarkFinish(void* argument) { static_cast<CancelProbe*>(argument)->finishRan = true; }

TEST_F(ThreadsTest, CancelledThreadEndsAtItsNextLockedCall) {
    CancelProbe probe;
    probe.sem = k7qThreadSemCreate(0);
    const int32_t id = k7qThreadCreate(LockedCallLoop, &probe, MarkFinish, 0, 0);
    // One completed count shows that the loop is running, so the cancel reaches a thread that is
    // already making locked calls.
    ASSERT_TRUE(WaitFor([&] { return probe.lockedCalls >= 1; }));
    ASSERT_EQ(k7qThreadCancel(id), 0);
    int32_t value = -1;
    ASSERT_EQ(k7qThreadJoin(id, &value), 0);
    // A cancelled thread hands back 0, not the 99 of a normal return; the start value of -1 shows
    // that the join wrote it.
    EXPECT_EQ(value, 0);
    EXPECT_FALSE(probe.pastCall);
    // The finish function passed at creation runs for a cancelled thread too.
    EXPECT_TRUE(probe.finishRan);
}

// Sets the flag only if k7qThreadExit returns, which it must not do on a created thread.
int32_t ExitEarly(void* argument) {
    k7qThreadExit(42);
    *static_cast<bool*>(argument) = true;  // never reached
    return 0;
}

TEST_F(ThreadsTest, ThreadExitEndsTheThreadWithItsValue) {
    bool reached = false;
    const int32_t id = k7qThreadCreate(ExitEarly, &reached, nullptr, 0, 0);
    int32_t value = 0;
    ASSERT_EQ(k7qThreadJoin(id, &value), 0);
    EXPECT_EQ(value, 42);
    EXPECT_FALSE(reached);
}

TEST_F(ThreadsTest, WaitAllAtExitJoinsFinishedAndCancelsRunningThreads) {
    CancelProbe probe;
    probe.sem = k7qThreadSemCreate(0);
    const int32_t done = k7qThreadCreate(ReturnArgument, AsArg(3), nullptr, 0, 0);
    const int32_t running = k7qThreadCreate(LockedCallLoop, &probe, nullptr, 0, 0);
    ASSERT_TRUE(WaitFor([done] { return Finished(done); }));
    ASSERT_TRUE(WaitFor([&] { return probe.lockedCalls >= 1; }));
    // One call has to deal with both kinds: it joins the thread that has finished and cancels the
    // one still looping, whose stop flag is never set. When it returns, probe is no longer in use.
    ThreadsWaitAllAtExit();
    EXPECT_EQ(k7qThreadGetCount(), 1);
    EXPECT_EQ(AppThreadForId(done), nullptr);
    EXPECT_EQ(AppThreadForId(running), nullptr);
    EXPECT_FALSE(probe.pastCall);
}

TEST_F(ThreadsTest, WakeScanPostsATargetOnlyOnce) {
    ThreadRecord* self = ThreadRecordForId(4000);
    ASSERT_NE(self, nullptr);
    ThreadWakeScan(4000);
    ThreadWakeScan(-1);
    // Two scans in a row leave a single count. The first wait takes it and the second, with a zero
    // timeout, finds nothing.
    EXPECT_EQ(ThreadRecordSemCount(self), 1);
    EXPECT_EQ(ThreadRecordWait(self, 0), 0);
    EXPECT_EQ(ThreadRecordWait(self, 0), 1);
    // A thread waiting for an event is woken and flagged by any scan.
    self->inYieldUntilEvent = true;
    // This scan names a different id, yet the thread is posted because it is marked as waiting for
    // an event. The count is 1 again since the earlier one was taken above.
    ThreadWakeScan(4001);
    EXPECT_TRUE(self->wake);
    EXPECT_EQ(ThreadRecordSemCount(self), 1);
    self->inYieldUntilEvent = false;
}

std::atomic<int> g_enqueued{0};
AppThreadRecord* g_enqueueTarget = nullptr;
// Stands in for the real queue and keeps the target and the number it was given. One is added to
// the number, so the first callback, numbered 0, can be told from no call at all.
int EnqueueHook(AppThreadRecord* target, K7qThreadCallbackFunc, void*, uint32_t number) {
    g_enqueueTarget = target;
    g_enqueued = static_cast<int>(number) + 1;
    return 0;
}
void NoCallback(void*, void*) {}

TEST_F(ThreadsTest, EnqueueCallbackChecksItsFunctionAndNumbersTheCallbacks) {
    // The null function is refused before any hook is installed, so the check does not depend on
    // one.
    EXPECT_EQ(k7qThreadEnqueueCallback(4000, nullptr, nullptr), 1);
    EXPECT_NE(ErrorText().find("NULL callback ptr"), std::string::npos);
    ThreadCoreHooks hooks{};
    hooks.enqueueCallback = EnqueueHook;
    ThreadCoreSetHooks(hooks);
    EXPECT_EQ(k7qThreadEnqueueCallback(4000, NoCallback, nullptr), 0);
    EXPECT_EQ(g_enqueueTarget, AppThreadForId(4000));
    EXPECT_EQ(g_enqueued, 1);
    EXPECT_EQ(k7qThreadEnqueueCallback(4000, NoCallback, nullptr), 0);
    // The second callback arrives with number 1, which the hook stores as 2.
    EXPECT_EQ(g_enqueued, 2);
}

TEST_F(ThreadsTest, ExtensionTableAndItsLockFreeEntries) {
    size_t slots = 0;
    const void* const* table = ThreadExtensionTable(&slots);
    ASSERT_EQ(slots, 20u);
    const uint32_t* flags = ThreadExtensionFlags();
    for (size_t i = 0; i < slots; ++i) {
        EXPECT_NE(table[i], nullptr);
        // Seven of the twenty entries carry the flag bit 0x40; each of the others is checked for
        // not having it.
        const bool lockFree = i == 2 || i == 4 || i == 12 || i == 13 || i == 16 || i == 17 || i == 18;
        EXPECT_EQ((flags[i] & 0x40) != 0, lockFree) << i;
    }
    EXPECT_EQ(table[K7Q_THREAD_SLOT_GET_CURRENT], reinterpret_cast<const void*>(&k7qThreadGetCurrent));
    EXPECT_EQ(ThreadExtensionInit(), 0);
}

TEST_F(ThreadsTest, ExtensionIsUnavailableWithDisableThreadsOrThunksOff) {
    ASSERT_EQ(ConfigDeviceStart(), 0);
    const char text[] = "[K7Q]\nDisableThreads=1\n";
    // The length leaves out the terminating zero, which is not part of the configuration text.
    ConfigParseText(text, sizeof text - 1, "test");
    EXPECT_EQ(ThreadExtensionInit(), 1);
    ConfigDeviceStop();
    // With the configuration stopped the setting no longer applies, so the thunk switch is tested
    // on its own below.
    EXPECT_EQ(ThreadExtensionInit(), 0);
    SystemLockSetThunksOff(true);
    EXPECT_EQ(ThreadExtensionInit(), 1);
    // Switched back on, because the setting does not belong to the fixture and would reach later
    // tests.
    SystemLockSetThunksOff(false);
}

// Uses no fixture, so no thread core is running. The calls must answer with 0 instead of relying
// on records that do not exist.
TEST(ThreadCoreOff, ExtensionIsUnavailableAndCallsAnswerNothing) {
    EXPECT_EQ(ThreadExtensionInit(), 1);
    EXPECT_EQ(k7qThreadGetCurrent(), 0);
    EXPECT_EQ(k7qThreadCreate(ReturnArgument, nullptr, nullptr, 0, 0), 0);
    EXPECT_EQ(k7qThreadGetCount(), 0);
}

}  // namespace

namespace {

TEST_F(ThreadsTest, ThreadLocalSlotsHoldOneValuePerThread) {
    host::TlsSlot slot;
    ASSERT_TRUE(ThreadTlsAlloc(&slot));
    int mine = 1, theirs = 2;
    TlsSet(slot, &mine);
    // Starts as a non-null pointer, so the null seen later must come from the slot, which is empty
    // in a new thread.
    void* seenBefore = &theirs;
    void* seenAfter = nullptr;
    std::thread other([&] {
        seenBefore = TlsGet(slot);
        TlsSet(slot, &theirs);
        seenAfter = TlsGet(slot);
    });
    other.join();
    EXPECT_EQ(seenBefore, nullptr);
    EXPECT_EQ(seenAfter, &theirs);
    // The other thread's value has not replaced the one set here.
    EXPECT_EQ(TlsGet(slot), &mine);
    ThreadTlsFree(slot);
}

TEST_F(ThreadsTest, MainThreadExitKeepsOthersRunningUntilTheStateIsReset) {
    k7qThreadExit(3);  // without a loader to leave to, the call returns
    CancelProbe probe;
    probe.sem = k7qThreadSemCreate(0);
    const int32_t running = k7qThreadCreate(LockedCallLoop, &probe, nullptr, 0, 0);
    ASSERT_TRUE(WaitFor([&] { return probe.lockedCalls >= 1; }));
    // With the cancel-at-exit flag cleared the thread is waited for, not cancelled.
    probe.stop = true;
    // The loop sees stop after its next locked call and returns normally, which sets pastCall. In
    // the earlier exit test the same call cancelled the loop and left pastCall false.
    ThreadsWaitAllAtExit();
    EXPECT_TRUE(probe.pastCall);
    EXPECT_EQ(k7qThreadGetCount(), 1);
    EXPECT_EQ(AppThreadForId(running), nullptr);
    // Undoes what the main thread's exit changed, so that later tests again find running threads
    // cancelled at exit.
    ThreadAppStateReset();
}

}  // namespace
