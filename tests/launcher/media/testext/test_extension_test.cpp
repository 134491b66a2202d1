/*
 * Calls the functions of the k7qTest extension by their slot number and checks what they answer
 * and what they change. The fixture looks the table up again for each test, and a test casts a
 * slot to the signature it expects before calling it, so slot numbers and signatures here must
 * match the extension's table. Small functions at file level are handed to the slots and leave
 * their traces in globals, which the tests then read. Those globals outlive a single test, so a
 * test that counts calls has to zero the counter first.
 */
#include "tests/launcher/media/support/builtin_fixture.h"

#include <atomic>
#include <string>

#include "api/k7q_hash.h"
#include "launcher/core/device/device_api.h"
#include "launcher/core/threads/os_thread_call.h"
#include "launcher/core/threads/ui_thread.h"

namespace k7q::test {
namespace {

const int32_t kTestId = static_cast<int32_t>(Djb2Folded("k7qTest"));

class TestExtensionSlots : public BuiltinExtensionTest {
protected:
    // The base set-up installs the extensions, so it has to come before the lookup. Table returns
    // an empty vector when the lookup fails, which the size check turns into a failure before a
    // slot is used.
    void SetUp() override {
        BuiltinExtensionTest::SetUp();
        t_ = Table("k7qTest", 35);
        ASSERT_EQ(t_.size(), 35u);
    }
    std::vector<void*> t_;
};

int32_t g_calls = 0;
int32_t g_lastData = 0;
// Copies the number behind the user pointer, or 0 for null, so a test can tell which registration
// was called.
int32_t CountCall(void*, void* user) {
    ++g_calls;
    g_lastData = user ? *static_cast<int32_t*>(user) : 0;
    return 0;
}

// Gives each argument its own decimal place, so swapped arguments change the sum: 1, 2, 3, 4 make
// 1 + 20 + 300 + 4000 = 4321.
int32_t SumFour(int32_t a, int32_t b, int32_t c, int32_t d) { return a + b * 10 + c * 100 + d * 1000; }

// Atomic because the UI thread writes it while the test thread reads it.
std::atomic<uint32_t> g_ranOn{0};
uintptr_t RecordThread(uintptr_t a, uintptr_t b, uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t,
                       uintptr_t, uintptr_t, uintptr_t, uintptr_t) {
    g_ranOn = host::OsThreadId();
    return a + b;
}

TEST_F(TestExtensionSlots, RegisteredWithTwoLockFreeSlotsAndConstantSlots) {
    // Slots 30 to 33 answer 1 whatever they are given (the C library's signal hook is 31).
    for (int slot = 30; slot <= 33; ++slot) EXPECT_EQ(Slot<int32_t (*)(int32_t, void*)>(t_, slot)(3, nullptr), 1);
    for (int slot : {13, 28, 29}) EXPECT_EQ(Slot<int32_t (*)()>(t_, slot)(), 0) << slot;
    for (int slot : {17, 18}) EXPECT_FALSE(Slot<bool (*)()>(t_, slot)()) << slot;
    // These return nothing, so the test only shows that they can be called and come back.
    for (int slot : {21, 25, 26}) Slot<void (*)()>(t_, slot)();
    EXPECT_EQ(Slot<int32_t (*)()>(t_, 23)(), 0);
    EXPECT_EQ(Slot<int32_t (*)()>(t_, 24)(), 1);
    EXPECT_EQ(Slot<int32_t (*)(void*, size_t, int)>(t_, 7)(nullptr, 16, 0), 1);
}

TEST_F(TestExtensionSlots, SelfTests) {
    using Compare = int32_t (*)(const char*);
    // Only the exact text gives 0. One character less or one more gives 1, so a matching prefix is
    // not enough.
    EXPECT_EQ(Slot<Compare>(t_, 34)("LxAqrcqsBaaaRyxnba"), 0);
    EXPECT_EQ(Slot<Compare>(t_, 34)("LxAqrcqsBaaaRyxnb"), 1);
    EXPECT_EQ(Slot<Compare>(t_, 34)("LxAqrcqsBaaaRyxnbaa"), 1);
    EXPECT_EQ(Slot<int32_t (*)()>(t_, 22)(), 1);
    using Pattern = int32_t (*)(const void*, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t);
    auto pattern = Slot<Pattern>(t_, 14);
    // A null function gives -2, and a last value of 8 in place of 7 gives -3. Only the full run 1
    // to 7 returns the function's own sum.
    EXPECT_EQ(pattern(nullptr, 1, 2, 3, 4, 5, 6, 7), -2);
    EXPECT_EQ(pattern(reinterpret_cast<const void*>(&SumFour), 1, 2, 3, 4, 5, 6, 8), -3);
    EXPECT_EQ(pattern(reinterpret_cast<const void*>(&SumFour), 1, 2, 3, 4, 5, 6, 7), 4321);

    using RunOnOS = uintptr_t (*)(OsCallFunction, uint8_t, uintptr_t, uintptr_t);
    // With 0 as the second argument the caller gets the function's result, 20 + 22, so the thread
    // id is already recorded when the next line reads it.
    EXPECT_EQ(Slot<RunOnOS>(t_, 19)(&RecordThread, 0, 20, 22), 42u);
    EXPECT_EQ(g_ranOn.load(), UiThreadOsId());
    // With 1 the call is only queued, so the answer is 0 and not the sum 2.
    EXPECT_EQ(Slot<RunOnOS>(t_, 19)(&RecordThread, 1, 1, 1), 0u);
    EXPECT_EQ(Slot<int32_t (*)()>(t_, 23)(), 0);  // waits for the queued call first
    EXPECT_EQ(Slot<bool (*)(uintptr_t, intptr_t)>(t_, 20)(0, 0), true);
}

TEST_F(TestExtensionSlots, OwnCallbacksEventsAndNotifications) {
    int32_t user = 9;
    using Register = int32_t (*)(int32_t, const void*, void*);
    ASSERT_EQ(Slot<Register>(t_, 0)(0, reinterpret_cast<const void*>(&CountCall), &user), 0);
    EXPECT_EQ(Slot<Register>(t_, 0)(2, reinterpret_cast<const void*>(&CountCall), &user), 1);  // two ids
    EXPECT_EQ(Slot<int32_t (*)()>(t_, 3)(), K7Q_ERR_PARAM);
    EXPECT_EQ(Slot<int32_t (*)()>(t_, 3)(), 0);
    // From here the count runs on through the test: 1 after the first delivery, 2 after the
    // notification, and still 2 once the callback is unregistered.
    g_calls = 0;
    Slot<void (*)()>(t_, 15)();
    k7qDeviceYield(0);
    EXPECT_EQ(g_calls, 1);
    EXPECT_EQ(g_lastData, 9);

    // A notification on id 1 counts its completion once delivered, with or without a taker.
    int32_t completions = 0;
    ASSERT_EQ(Slot<Register>(t_, 0)(1, reinterpret_cast<const void*>(&CountCall), nullptr), 0);
    using Enqueue = int32_t (*)(uintptr_t, int32_t*);
    EXPECT_EQ(Slot<Enqueue>(t_, 27)(0, &completions), 0);
    k7qDeviceYield(0);
    EXPECT_EQ(g_calls, 2);
    EXPECT_EQ(completions, 1);
    using Unregister = int32_t (*)(int32_t, const void*);
    EXPECT_EQ(Slot<Unregister>(t_, 1)(1, reinterpret_cast<const void*>(&CountCall)), 0);
    // Removing the same callback a second time finds nothing and answers 1.
    EXPECT_EQ(Slot<Unregister>(t_, 1)(1, reinterpret_cast<const void*>(&CountCall)), 1);
    EXPECT_EQ(Slot<Enqueue>(t_, 27)(0, &completions), 0);
    k7qDeviceYield(0);
    EXPECT_EQ(completions, 2);
    EXPECT_EQ(g_calls, 2);

    // The kit's registration in its own argument order, then dispatch on the calling thread.
    using RegisterCurrent = int32_t (*)(int32_t, int32_t, int32_t, const void*, void*, int32_t);
    int32_t other = 5;
    ASSERT_EQ(Slot<RegisterCurrent>(t_, 10)(300, 4, 3, reinterpret_cast<const void*>(&CountCall), &other, 0), 0);
    CallbackEvent event;
    CallbackEvent::Init(&event, 300, 3);
    // Starts at -1 so that the 0 expected below can only have been written by the dispatch.
    int64_t result = -1;
    EXPECT_EQ(Slot<int (*)(CallbackEvent*, int64_t*)>(t_, 6)(&event, &result), 0);
    EXPECT_EQ(result, 0);
    // The previous call had a null user pointer and left 0 here, so 5 shows that this registration
    // was the one called.
    EXPECT_EQ(g_lastData, 5);
    using Unreg = int (*)(int32_t, int32_t, int32_t, const void*, uintptr_t);
    EXPECT_EQ(Slot<Unreg>(t_, 11)(300, 4, 3, reinterpret_cast<const void*>(&CountCall), 0), 0);
    // The same event now finds no taker, and the dispatch answers 1 instead of 0.
    EXPECT_EQ(Slot<int (*)(CallbackEvent*, int64_t*)>(t_, 6)(&event, &result), 1);
}

TEST_F(TestExtensionSlots, ConfigurationSlots) {
    using Set = int32_t (*)(const char*, const char*, const char*, int32_t);
    EXPECT_EQ(Slot<Set>(t_, 4)("Probe", "Answer", "41", 1), 0);
    // Section and key ignore case: this call replaces the 41 stored as Probe and Answer, and the
    // read through PROBE finds 42.
    EXPECT_EQ(Slot<Set>(t_, 4)("probe", "answer", "42", 1), 0);
    int32_t value = 0;
    EXPECT_EQ(k7qConfigGetInt("PROBE", "answer", &value), 0);
    EXPECT_EQ(value, 42);
    EXPECT_EQ(Slot<int32_t (*)(int32_t)>(t_, 8)(0), 1);
    EXPECT_EQ(ErrorTake(K7Q_DEVICE_CONFIG), K7Q_ERR_PARAM);
}

}  // namespace
}  // namespace k7q::test
