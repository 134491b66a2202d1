/*
 * Drives the device API from the app thread's side, with subsystems really started but host time
 * faked, so yields, timers and deadlines move when a test advances the clock. The fixture puts a
 * counter in the sound-update service, and the yield tests read it to tell a full device update
 * from a short yield. Requests such as quit, exit and pause are raised first, and then a yield,
 * poll or queue drain on this thread acts on them. Tests that truly wait on another thread go back
 * to the real clock first.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "launcher/core/callbacks/callbacks.h"
#include "launcher/core/config/config.h"
#include "launcher/core/device/device_api.h"
#include "launcher/app/device_wiring.h"
#include "launcher/core/errors/errors.h"
#include "launcher/core/subsystems/subsystems.h"
#include "launcher/core/threads/system_lock.h"
#include "launcher/core/threads/thread_record.h"
#include "launcher/core/threads/threads.h"
#include "launcher/core/timers/timers.h"
#include "launcher/host/host_clock.h"
#include "tests/support/fake_host_clock.h"

using namespace k7q;
using k7q::test::FakeHostClock;

namespace {

int g_updates = 0;
int g_timers = 0;
void CountUpdate(int64_t) { ++g_updates; }
void CountTimer(void*, void*) { ++g_timers; }

constexpr uint32_t kMask = kSubsystemThreadCore | kSubsystemTimer | kSubsystemCallbacks | kSubsystemConfiguration;

class DeviceApi : public ::testing::Test {
protected:
    void SetUp() override {
        // The fake clock goes in before the subsystems start, so a time they read while starting
        // is on the same clock that the tests advance.
        FakeHostClock::Install(1000LL * 1000000, 1700000000LL * 1000000000);
        DeviceWiringInstall();
        ASSERT_EQ(SubsystemsStart(kMask), 0);
        ErrorRecordingRaise();
        DeviceCore().applicationRunning = true;
        DeviceServices services{};
        services.soundUpdate = CountUpdate;
        DeviceSetServices(services);
        // These are globals that outlive the fixture, so counts from the test before must be
        // dropped here.
        g_updates = g_timers = 0;
    }
    void TearDown() override {
        // An empty service table replaces the test's hooks first, so stopping the subsystems and
        // the next test do not run them.
        DeviceSetServices(DeviceServices{});
        DeviceCore().applicationRunning = false;
        SubsystemsStop(0xFFFFFFFFu);
        // A null source puts the real clock back.
        host::ClockSetSource(nullptr);
    }
};

// A failed read has no single failing value: property 6 gives -1024 where 30, 38 and 99 give -1.
// The error code therefore has to be checked along with the value, and it also tells unsupported
// (38) from a bad parameter.
TEST_F(DeviceApi, Properties) {
    struct Case {
        int32_t property;
        int32_t value;
        int32_t error;
    } cases[] = {
        {0, 3, 0},    {1, 3000, 0}, {2, 2, 0},   {5, 5, 0},        {8, 9, 0},   {9, 0x42800, 0},
        {10, 100, 0}, {13, 0xA0000, 0}, {16, 1, 0}, {19, 0x80800, 0}, {30, -1, K7Q_ERR_PARAM},
        {6, -1024, K7Q_ERR_PARAM}, {38, -1, K7Q_ERR_UNSUPPORTED}, {99, -1, K7Q_ERR_PARAM},
    };
    for (const auto& c : cases) {
        // Reading the error takes it, so this throws away a code left by the row before.
        k7qDeviceGetError();
        EXPECT_EQ(k7qDeviceGetInt(c.property), c.value) << c.property;
        EXPECT_EQ(k7qDeviceGetError(), c.error) << c.property;
    }
    EXPECT_GE(k7qDeviceGetInt(28), 1);
    EXPECT_STREQ(k7qDeviceGetString(0), "WINDOWS");
    EXPECT_STREQ(k7qDeviceGetString(2), "Windows Desktop");
    EXPECT_STREQ(k7qDeviceGetString(8), "X86");
    EXPECT_STREQ(k7qDeviceGetString(13), "Windows 10.0");
    EXPECT_STREQ(k7qDeviceGetString(19), "8.8.0 [487222q]");
    EXPECT_NE(std::string(k7qDeviceGetString(20)).find('_'), std::string::npos);
    k7qDeviceGetError();
    // A failing string property gives an empty string rather than null; the error is what marks
    // the failure.
    EXPECT_STREQ(k7qDeviceGetString(1), "");
    EXPECT_EQ(k7qDeviceGetError(), K7Q_ERR_PARAM);
}

TEST_F(DeviceApi, ExitValueAndPreviousExit) {
    EXPECT_EQ(k7qDeviceSetInt(15, 3), 0);
    EXPECT_EQ(DeviceExitValue(), 3);
    // A refused set returns 1 and leaves its reason in the device error; property 15 can be set,
    // 14 cannot.
    EXPECT_EQ(k7qDeviceSetInt(14, 3), 1);
    EXPECT_EQ(k7qDeviceGetError(), K7Q_ERR_PARAM);
    DevicePublishPreviousExit(3, 11);
    EXPECT_EQ(k7qDeviceGetInt(15), 3);
    EXPECT_EQ(k7qDeviceGetInt(23), 11);
    // Puts the published values back to zero, so they do not reach later tests.
    DevicePublishPreviousExit(0, 0);
}

// Counting from the first full yield at 0 ms: the yield at 1 ms fires the timer but makes no
// update, the one at 2 ms is negative and does nothing, and the one at 12 ms is past the window,
// so it makes one update and also fires the timer that the negative yield left pending.
TEST_F(DeviceApi, ShortYieldsOnlyRunTimersAndTheQueue) {
    FakeHostClock::Advance(10);
    k7qDeviceYield(0);  // a full yield (no wait) opens the 10 ms window
    int updates = g_updates;
    EXPECT_GE(updates, 1);
    k7qTimerSetTimer(0, CountTimer, nullptr);
    FakeHostClock::Advance(1);
    k7qDeviceYield(0);
    EXPECT_EQ(g_updates, updates);  // no device update within the 10 ms window
    EXPECT_EQ(g_timers, 1);
    FakeHostClock::Advance(1);
    k7qTimerSetTimer(0, CountTimer, nullptr);
    k7qDeviceYield(-5);  // negative: returns at once, no timers
    EXPECT_EQ(g_timers, 1);
    FakeHostClock::Advance(10);
    k7qDeviceYield(0);
    EXPECT_EQ(g_updates, updates + 1);
    EXPECT_EQ(g_timers, 2);
}

// With the deadline at 2000 ms, the yield at 1995 is full but too early, and it opens a new 10 ms
// window. At 2003 the deadline has passed, yet only 8 ms have gone since the full yield, so
// nothing is checked. At 2008 the gap is 13 ms, the yield is full and the quit is requested.
TEST_F(DeviceApi, TimedQuitRequestsQuitAtTheFirstFullYieldPastTheDeadline) {
    DeviceTimedQuitArm(k7qTimerGetMs(), 2000);
    FakeHostClock::Advance(1995);
    k7qDeviceYield(0);
    EXPECT_FALSE(k7qDeviceCheckQuitRequest());
    FakeHostClock::Advance(8);  // past the deadline, but inside the short-yield window
    k7qDeviceYield(0);
    EXPECT_FALSE(k7qDeviceCheckQuitRequest());
    FakeHostClock::Advance(5);
    k7qDeviceYield(0);
    EXPECT_TRUE(k7qDeviceCheckQuitRequest());
    // The same property reads 5 in the Properties test, where no quit has been requested.
    EXPECT_EQ(k7qDeviceGetInt(5), 4);
}

TEST_F(DeviceApi, YieldUntilEventReturnsWhenAWakeArrives) {
    std::atomic<bool> returned{false};
    // A wake can come before the yield has begun to wait, so it is repeated every 2 ms, for at
    // least a second in all, until the yield has returned.
    std::thread waker([&] {
        // The yield releases the lock while it waits; wake it from outside.
        for (int i = 0; i < 500 && !returned; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            ThreadWakeScan(-1);
        }
    });
    host::ClockSetSource(nullptr);  // real time for a real wait
    auto start = std::chrono::steady_clock::now();
    k7qDeviceYieldUntilEvent(0);
    returned = true;
    waker.join();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

TEST_F(DeviceApi, QuitRequestPostsTheQuitNotification) {
    // Static because the handler is passed as a plain function pointer, and a lambda with captures
    // cannot be converted to one. It keeps its value between runs, hence the reset.
    static int quits;
    quits = 0;
    auto onQuit = [](void*, void*) -> int32_t {
        ++quits;
        return 0;
    };
    ASSERT_EQ(k7qDeviceRegister(2, reinterpret_cast<const void*>(+onQuit), nullptr), 0);
    k7qDeviceRequestQuit();
    CallbackQueueDrain();
    EXPECT_EQ(quits, 1);
    EXPECT_TRUE(k7qDeviceCheckQuitRequest());
}

// With a handler for notification 26, the request becomes one notification and the exit value
// stays 0. Without one, the requested 9 becomes the exit value itself.
TEST_F(DeviceApi, AnExitRequestIsActedOnByTheAppThreadsPollOnly) {
    static int exits;
    exits = 0;
    auto onExit = [](void*, void*) -> int32_t {
        ++exits;
        return 0;
    };
    struct Case {
        const char* name;
        bool registered;
        int expectedNotifications;
        int32_t expectedExitValue;
    };
    for (const Case& c : {Case{"notified", true, 1, 0}, Case{"ended", false, 0, 9}}) {
        exits = 0;
        // Clears the exit value, so that a 9 found later can only come from this case's request.
        k7qDeviceSetInt(15, 0);
        if (c.registered) {
            ASSERT_EQ(k7qDeviceRegister(26, reinterpret_cast<const void*>(+onExit), nullptr), 0);
        }
        std::thread([] { DeviceExitRequest(9); }).join();
        // Another thread's poll leaves the request for the app thread.
        std::thread([] { DeviceQuitRequestPoll(); }).join();
        EXPECT_TRUE(DeviceCore().exitRequested) << c.name;
        DeviceQuitRequestPoll();
        EXPECT_FALSE(DeviceCore().exitRequested) << c.name;
        CallbackQueueDrain();
        EXPECT_EQ(exits, c.expectedNotifications) << c.name;
        EXPECT_EQ(DeviceExitValue(), c.expectedExitValue) << c.name;
        // Acted on once.
        DeviceQuitRequestPoll();
        CallbackQueueDrain();
        EXPECT_EQ(exits, c.expectedNotifications) << c.name;
        // The second case needs notification 26 to have no handler.
        if (c.registered) k7qDeviceUnRegister(26, reinterpret_cast<const void*>(+onExit));
    }
}

TEST_F(DeviceApi, PauseHandshakeDeliversPauseAndUnpause) {
    static std::atomic<int> pauses, unpauses;
    pauses = unpauses = 0;
    auto onPause = [](void*, void*) -> int32_t { ++pauses; return 0; };
    auto onUnpause = [](void*, void*) -> int32_t { ++unpauses; return 0; };
    k7qDeviceRegister(0, reinterpret_cast<const void*>(+onPause), nullptr);
    k7qDeviceRegister(1, reinterpret_cast<const void*>(+onUnpause), nullptr);
    host::ClockSetSource(nullptr);
    std::atomic<bool> acknowledged{false}, ended{false};
    std::thread ui([&] {
        acknowledged = PauseBegin(true);
        EXPECT_FALSE(PauseBegin(false));  // already under way
        ended = PauseEnd(true);
    });
    // This thread plays the app: its yields answer the handshake that the UI thread is waiting on.
    // The count bounds the loop to about 4 s of yields if no answer comes.
    for (int i = 0; i < 200 && !ended; ++i) k7qDeviceYield(20);
    ui.join();
    EXPECT_TRUE(acknowledged);
    EXPECT_TRUE(ended);
    EXPECT_EQ(pauses, 1);
    EXPECT_EQ(unpauses, 1);
    // The check reports the pause once and clears it, so the second call is false.
    EXPECT_TRUE(k7qDeviceCheckPauseRequest());
    EXPECT_FALSE(k7qDeviceCheckPauseRequest());
    EXPECT_EQ(k7qDeviceGetInt(5), 5);
    // With the pause already ended there is nothing to end, so the call is refused.
    EXPECT_FALSE(PauseEnd(false));
}

// One step is 32 and the top is 256: 128 goes to 160, 250 stops at 256 instead of reaching 282,
// and 0 goes to 32.
TEST_F(DeviceApi, VolumeKeysMoveEveryVolumeByOneStep) {
    static int32_t volumes[3];
    volumes[0] = 128;
    volumes[1] = 250;
    volumes[2] = 0;
    DeviceServices services{};
    services.volumeGet = [](int d) { return volumes[d]; };
    services.volumeSet = [](int d, int32_t v) { volumes[d] = v; };
    DeviceSetServices(services);
    DeviceVolumeKey(true);
    EXPECT_EQ(volumes[0], 160);
    EXPECT_EQ(volumes[1], 256);
    EXPECT_EQ(volumes[2], 32);
    // A callback that sets the second byte suppresses the change.
    auto suppress = [](void* data, void*) -> int32_t {
        static_cast<unsigned char*>(data)[1] = 1;
        return 0;
    };
    k7qDeviceRegister(18, reinterpret_cast<const void*>(+suppress), nullptr);
    DeviceVolumeKey(false);
    CallbackQueueDrain();
    // An unsuppressed key down would have left 128 here.
    EXPECT_EQ(volumes[0], 160);
}

}  // namespace
