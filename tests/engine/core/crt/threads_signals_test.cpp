/*
 * Checks the engine's mutexes, per-thread keys and signal handlers on a single real thread.
 * ThreadExtGetHash plays the extension loader and fills the slot tables with the fakes below,
 * whose effects land in the g_ variables that the tests read. A test changes threads by assigning
 * g_current, and delivers a platform event by calling the callback that a fake has stored. SetUp
 * resets these variables before it binds the table, and TearDown ends the thread layer while the
 * fake heap is still bound.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>

#include "api/k7q_hash.h"
#include "api/k7q_thread.h"
#include "tests/engine/core/fake_api.h"
#include "tests/support/c_heap_table.h"

namespace zu::test {
namespace {

// A one-thread stand-in for the k7qThread extension.
int32_t g_current = 4000;
// Acquires minus releases: 0 means balanced, and a release too many would show as -1.
int g_acquired;
const void* g_quitCallback;
int g_handled;

int32_t GetCurrent() { return g_current; }
int32_t LockCreate() { return 5001; }
int32_t LockDestroy(int32_t) { return 0; }
int32_t LockAcquire(int32_t, int32_t timeout) {
    // The engine must always wait without limit; a finite timeout fails whichever test is running.
    EXPECT_EQ(timeout, -1);
    ++g_acquired;
    return 0;
}
int32_t LockRelease(int32_t) {
    --g_acquired;
    return 0;
}
bool g_withTest;
int32_t g_testCode = -1;
void (*g_testCallback)(int32_t, const int32_t*);
int TestSetSignal(int32_t code, void (*callback)(int32_t, const int32_t*)) {
    g_testCode = code;
    g_testCallback = callback;
    return 0;
}
// Fills the caller's slot table and answers 0, or answers 1 for an extension that does not exist.
// Slots without a fake are left as the caller passed them.
int ThreadExtGetHash(uint32_t hash, void* target, uint32_t size) {
    // The test extension exists only when a test asks for it, so the same signal calls can be
    // tried with and without it.
    if (g_withTest && hash == k7q::Djb2Folded("k7qTest")) {
        static_cast<void**>(target)[31] = reinterpret_cast<void*>(&TestSetSignal);
        return 0;
    }
    if (hash != k7q::Djb2Folded("k7qThread")) return 1;
    auto** slots = static_cast<void**>(target);
    slots[K7Q_THREAD_SLOT_GET_CURRENT] = reinterpret_cast<void*>(&GetCurrent);
    slots[K7Q_THREAD_SLOT_LOCK_CREATE] = reinterpret_cast<void*>(&LockCreate);
    slots[K7Q_THREAD_SLOT_LOCK_DESTROY] = reinterpret_cast<void*>(&LockDestroy);
    slots[K7Q_THREAD_SLOT_LOCK_ACQUIRE] = reinterpret_cast<void*>(&LockAcquire);
    slots[K7Q_THREAD_SLOT_LOCK_RELEASE] = reinterpret_cast<void*>(&LockRelease);
    return 0;
}
int DeviceRegister(int32_t id, const void* f, void*) {
    EXPECT_EQ(id, 2);
    g_quitCallback = f;
    return 0;
}
int DeviceUnRegister(int32_t, const void*) {
    // Null therefore means that no quit callback is registered at the moment.
    g_quitCallback = nullptr;
    return 0;
}
void OnInterrupt(int s) { g_handled = s; }

class Threads : public ::testing::Test {
protected:
    void SetUp() override {
        g_current = 4000;
        g_acquired = 0;
        g_quitCallback = nullptr;
        g_handled = 0;
        g_withTest = false;
        g_testCode = -1;
        g_testCallback = nullptr;
        // The two heap entries are needed because a name that is not set answers 0, and each
        // allocation would then come back null.
        api_.Set("k7qExtGetHash", &ThreadExtGetHash)
            .Set("k7qMallocBase", &k7q::testing::c_heap::Alloc)
            .Set("k7qFreeBase", &k7q::testing::c_heap::Free)
            .Set("k7qDeviceRegister", &DeviceRegister)
            .Set("k7qDeviceUnRegister", &DeviceUnRegister);
        api_.Bind();
    }
    // The value tables and the key lock go back as the run's end gives them back; the next
    // test's reset would only forget them.
    void TearDown() override { ThreadsEnd(nullptr); }
    FakeApi api_;
};

TEST_F(Threads, DefaultMutexRelockedByItsOwnerAnswersBusy) {
    PthreadMutex m = nullptr;
    EXPECT_EQ(pthread_mutex_lock(&m), 0);
    EXPECT_NE(m, nullptr) << "a static mutex is made by its first lock";
    // The owner gets an error instead of waiting for itself, which with the endless timeout would
    // hang on a real platform.
    EXPECT_EQ(pthread_mutex_lock(&m), kEBUSY);
    EXPECT_EQ(pthread_mutex_unlock(&m), 0);
    // An unlock without a lock answers 1 and must not reach the platform lock, or g_acquired would
    // end at -1.
    EXPECT_EQ(pthread_mutex_unlock(&m), 1);
    EXPECT_EQ(g_acquired, 0);
    pthread_mutex_destroy(&m);
}

TEST_F(Threads, RecursiveMutexNeedsAsManyUnlocks) {
    PthreadMutex m = nullptr;
    PthreadMutexAttr attr{kMutexRecursive};
    ASSERT_EQ(pthread_mutex_init(&m, &attr), 0);
    EXPECT_EQ(pthread_mutex_lock(&m), 0);
    EXPECT_EQ(pthread_mutex_lock(&m), 0);
    EXPECT_EQ(pthread_mutex_unlock(&m), 0);
    // Two locks and one unlock: the platform lock has to be still held, and only the second unlock
    // frees it.
    EXPECT_EQ(g_acquired, 1);
    EXPECT_EQ(pthread_mutex_unlock(&m), 0);
    EXPECT_EQ(g_acquired, 0);
    PthreadMutexAttr bad{3};
    PthreadMutex other = nullptr;
    EXPECT_EQ(pthread_mutex_init(&other, &bad), kEINVAL);
    pthread_mutex_destroy(&m);
}

TEST_F(Threads, KeysHoldValuesPerThread) {
    PthreadKey key = nullptr;
    // The third argument is the preferred slot, here 5.
    ASSERT_EQ(pthread_key_create(&key, nullptr, 5), 0);
    EXPECT_EQ(pthread_getspecific(key), nullptr);
    int value = 1;
    EXPECT_EQ(pthread_setspecific(key, &value), 0);
    EXPECT_EQ(pthread_getspecific(key), &value);
    // The same key read as another thread gives null, since each thread has its own values.
    g_current = 4001;
    EXPECT_EQ(pthread_getspecific(key), nullptr);
    g_current = 4200;
    // Thread id 4200 is one that the layer holds no values for, so the store fails instead of
    // landing in another thread's table.
    EXPECT_EQ(pthread_setspecific(key, &value), -1);
    // The preferred slot is taken: the next key gets the first free one.
    PthreadKey second = nullptr;
    // Back to the first thread, where the value of key was stored; both values are then read side
    // by side to show that the slots differ.
    g_current = 4000;
    ASSERT_EQ(pthread_key_create(&second, nullptr, 5), 0);
    int other = 2;
    EXPECT_EQ(pthread_setspecific(second, &other), 0);
    EXPECT_EQ(pthread_getspecific(key), &value);
    EXPECT_EQ(pthread_getspecific(second), &other);
    // Keys are blocks from the bound heap, so they are given back to that same heap.
    k7q::testing::c_heap::Free(key);
    k7q::testing::c_heap::Free(second);
}

TEST_F(Threads, InterruptHandlerRunsOnQuitAndRaise) {
    EXPECT_EQ(signal(2, OnInterrupt), nullptr);
    ASSERT_NE(g_quitCallback, nullptr);
    // Calls the registered callback as the platform would when the user quits. g_handled is
    // cleared afterwards so that raise has to set it anew.
    reinterpret_cast<int (*)(void*, void*)>(const_cast<void*>(g_quitCallback))(nullptr, nullptr);
    EXPECT_EQ(g_handled, 2);
    g_handled = 0;
    EXPECT_EQ(raise(2), 0);
    EXPECT_EQ(g_handled, 2);
    EXPECT_EQ(raise(11), -1);
    // Returns the handler being replaced, and removing it also unregisters the quit callback.
    EXPECT_EQ(signal(2, nullptr), OnInterrupt);
    EXPECT_EQ(g_quitCallback, nullptr);
}

TEST_F(Threads, CrashSignalsNeedTheTestExtension) {
    Errno() = 0;
    // The failure answer is the handler value -1, not null, because null already means that there
    // was no earlier handler.
    EXPECT_EQ(signal(11, OnInterrupt), reinterpret_cast<SignalHandler>(-1));
    EXPECT_EQ(Errno(), kEINVAL);
    EXPECT_EQ(signal(3, OnInterrupt), nullptr);
    EXPECT_EQ(sigaction(40, nullptr, nullptr), 0);
    Errno() = 0;
    EXPECT_EQ(sigaction(9, nullptr, nullptr), -1);
    EXPECT_EQ(Errno(), kEINVAL);
}

int32_t g_info[4];
// Reads the info block as four 32-bit words; it must be at least 16 bytes long.
void OnCrashSignal(int s, void* info, void*) {
    g_handled = s;
    std::memcpy(g_info, info, sizeof(g_info));
}

TEST_F(Threads, CrashSignalReportedByTheTestExtensionReachesTheHandler) {
    g_withTest = true;
    SigAction action{reinterpret_cast<void*>(&OnCrashSignal), 0, 0};
    EXPECT_EQ(sigaction(11, &action, nullptr), 0);
    // Signal 11 is registered with the extension under its own code 5, and the handler must get 11
    // again.
    EXPECT_EQ(g_testCode, 5);
    ASSERT_NE(g_testCallback, nullptr);
    const int32_t event[2] = {5, 77};
    g_testCallback(5, event);
    EXPECT_EQ(g_handled, 11);
    EXPECT_EQ(g_info[0], 11);
    // The second word of the event, 77, is passed on in the fourth word of the info block.
    EXPECT_EQ(g_info[3], 77);
}

}  // namespace
}  // namespace zu::test
