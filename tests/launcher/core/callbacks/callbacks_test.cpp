/*
 * Exercises the callback subsystem from registration through posting to dispatch and removal. An
 * event for the posting application thread runs at once if that thread is inside its own yield;
 * otherwise its data is copied and it waits until the registered thread calls CallbackQueueDrain.
 * The tests follow this through per-thread Seen records, the queue length and completion counters.
 * The fixture starts the callback device and makes the test's own thread an application thread;
 * some tests add further threads with or without such a record.
 */
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstring>
#include <future>
#include <string>
#include <thread>
#include <utility>

#include "launcher/core/callbacks/callbacks.h"
#include "launcher/core/errors/errors.h"
#include "launcher/core/subsystems/subsystems.h"
#include "launcher/core/threads/system_lock.h"
#include "launcher/core/threads/thread_record.h"
#include "launcher/core/threads/threads.h"

using namespace k7q;

namespace {

constexpr int32_t kKeyboard = K7Q_DEVICE_KEYBOARD;

// Makes the calling thread an application thread of the registry.
struct AppThreadScope {
    AppThreadRecord app{};
    ThreadRecord* record;
    AppThreadScope() {
        record = ThreadRecordCreate();
        record->appThread = &app;
        app.perThread = record;
        ErrorRecordingRaise();
    }
    // Detaching comes first: registrations and queued events refer to app, which ceases to exist
    // with this scope.
    ~AppThreadScope() {
        CallbackThreadDetach(&app);
        ThreadRecordRelease();
    }
};

struct Seen {
    int calls = 0;
    std::string data;
    void* userData = nullptr;
    uintptr_t instance = 0;
};
// One per thread, so a callback that runs on another thread leaves the test thread's record
// untouched.
thread_local Seen t_seen;

// Copies the data into a string, because the event's own buffer need not outlive the call. The
// data is read as text and so must end in a zero byte; null is recorded as empty.
int32_t Record(void* data, void* userData) {
    ++t_seen.calls;
    t_seen.data = data ? static_cast<const char*>(data) : "";
    t_seen.userData = userData;
    return 7;
}
int32_t Other(void*, void*) { return 0; }
// The shape of a callback registered for an instance: the instance comes first, then the two usual
// arguments.
int32_t RecordInstance(uintptr_t instance, void* data, void* userData) {
    t_seen.instance = instance;
    return Record(data, userData);
}

int g_completions = 0;
// The tests that use this either never deliver the event or deliver it to a callback returning 0,
// hence the expected result.
void CountCompletion(int32_t, int32_t, void*, uintptr_t, int32_t result, void*) {
    EXPECT_EQ(result, 0);
    ++g_completions;
}

const void* Fn(int32_t (*f)(void*, void*)) { return reinterpret_cast<const void*>(f); }

// The size includes the closing zero, so "now" is posted as 4 bytes and the queued copy is still a
// valid string. Null text goes with size 0.
void Post(const char* text, uintptr_t instance = 0, bool oneShot = false,
          CallbackCompletion completion = nullptr) {
    CallbackEnqueueData(kKeyboard, 0, text, text ? static_cast<uint32_t>(std::strlen(text) + 1) : 0,
                        instance, oneShot, completion, nullptr);
}

class Callbacks : public ::testing::Test {
protected:
    void SetUp() override {
        CallbackDeviceStart();
        DeviceCore().applicationRunning = true;
        t_seen = {};
        g_completions = 0;
    }
    // A test may end with the yield flag set or the device already stopped, so both are put back
    // here whatever happened; stopping a second time has to be harmless.
    void TearDown() override {
        CallbackInYieldSet(false);
        CallbackDeviceStop();
        DeviceCore().applicationRunning = false;
    }
    // As a member it is built before SetUp and destroyed after TearDown, so the thread has its
    // application record while the device starts and stops.
    AppThreadScope self;
};

std::string ErrorText(int32_t device) { return ErrorGetText(device); }

TEST_F(Callbacks, RegistrationErrorsCarryTheirCodeAndText) {
    struct Case {
        const char* name;
        const void* function;
        int32_t id;
        bool single;
        int32_t code;
        const char* text;
    };
    // Takes id 1 in advance, so that the last two cases below have something to clash with. With a
    // maximum of 2, the valid ids are 0 and 1.
    ASSERT_EQ(CallbackRegisterCurrent(Fn(Record), kKeyboard, 1, 2, nullptr), 0);
    const Case cases[] = {
        {"null function", nullptr, 0, false, K7Q_ERR_PARAM, "Null callback"},
        {"id at the maximum", Fn(Record), 2, false, K7Q_ERR_PARAM, "Invalid callback ID: 2"},
        {"negative id", Fn(Record), -1, false, K7Q_ERR_PARAM, "Invalid callback ID: -1"},
        {"same function twice", Fn(Record), 1, false, K7Q_ERR_ALREADY_REG, "is already registered on device 13 callback 1"},
        {"single but taken", Fn(Other), 1, true, K7Q_ERR_ALREADY_REG, "A callback 0x"},
    };
    // Error texts are cut to 127 characters: the long ones are checked by their start.
    for (const Case& c : cases) {
        EXPECT_EQ(CallbackRegister(c.function, kKeyboard, c.id, 2, nullptr, c.single, 0, false,
                                   &self.app),
                  1)
            << c.name;
        EXPECT_NE(ErrorText(kKeyboard).find(c.text), std::string::npos) << c.name << ": " << ErrorText(kKeyboard);
        EXPECT_EQ(ErrorTake(kKeyboard), c.code) << c.name;
    }
    // With no buffer the call just counts. The answer is still 1, so none of the refused
    // registrations left anything behind.
    EXPECT_EQ(CallbackCollect(kKeyboard, 1, 0, nullptr, nullptr, nullptr, 0), 1);
}

TEST_F(Callbacks, UnregisteringWhatIsNotThereFails) {
    // Id 0 is valid but empty, which gives "not found"; id 2 equals the maximum and is refused as
    // a parameter. Once the device is stopped the call still fails but records no error.
    EXPECT_EQ(CallbackUnregister(kKeyboard, 2, 0, Fn(Record), 0), 1);
    EXPECT_EQ(ErrorTake(kKeyboard), K7Q_ERR_NOT_FOUND);
    // The text is cut to 127 characters.
    EXPECT_NE(ErrorText(kKeyboard).find("not found for unregistering"), std::string::npos);
    EXPECT_EQ(CallbackUnregister(kKeyboard, 2, 2, Fn(Record), 0), 1);
    EXPECT_EQ(ErrorTake(kKeyboard), K7Q_ERR_PARAM);
    CallbackDeviceStop();
    EXPECT_EQ(CallbackUnregister(kKeyboard, 2, 0, Fn(Record), 0), 1);
    EXPECT_EQ(ErrorTake(kKeyboard), K7Q_ERR_NONE);  // off: silent
}

TEST_F(Callbacks, PublicFunctionsKeepToTheirDevicesLimits) {
    // Each pair tries the last id allowed and the one after it: 33 and 34 for the device, 1 and 2
    // for the keyboard.
    EXPECT_EQ(k7qDeviceRegister(33, Fn(Record), nullptr), 0);
    EXPECT_EQ(k7qDeviceRegister(34, Fn(Record), nullptr), 1);
    EXPECT_EQ(k7qKeyboardRegister(1, Fn(Record), nullptr), 0);
    EXPECT_EQ(k7qKeyboardRegister(2, Fn(Record), nullptr), 1);
    EXPECT_EQ(k7qGLRegister(1, Fn(Record), nullptr), 0);
    EXPECT_TRUE(CallbackIsRegistered(K7Q_DEVICE_GL, 1, 0, &self.app));
    // Registering GL callback 1 is what makes the thread count as having pause callbacks, and
    // removing it takes that away again.
    EXPECT_TRUE(CallbackThreadHasPauseCallbacks(&self.app));
    EXPECT_EQ(k7qGLUnRegister(1, Fn(Record)), 0);
    EXPECT_FALSE(CallbackThreadHasPauseCallbacks(&self.app));
    EXPECT_EQ(k7qDeviceUnRegister(33, Fn(Record)), 0);
}

TEST_F(Callbacks, APostInsideTheOwnYieldRunsAtOnce) {
    int marker = 0;
    ASSERT_EQ(CallbackRegisterCurrent(Fn(Record), kKeyboard, 0, 2, &marker), 0);
    CallbackInYieldSet(true);
    Post("now");
    EXPECT_EQ(t_seen.calls, 1);
    EXPECT_EQ(t_seen.data, "now");
    EXPECT_EQ(t_seen.userData, &marker);
    EXPECT_EQ(CallbackQueueLength(), 0);
    // The flag is off while a callback runs, so this checks that it was put back afterwards.
    EXPECT_TRUE(CallbackInYield());
}

TEST_F(Callbacks, APostOutsideAYieldIsQueuedWithItsOwnCopyOfTheData) {
    ASSERT_EQ(CallbackRegisterCurrent(Fn(Record), kKeyboard, 0, 2, nullptr), 0);
    char text[] = "first";
    Post(text);
    // Overwrites the caller's buffer while the event waits. "later" is as long as "first", so it
    // fits the six bytes.
    std::strcpy(text, "later");
    EXPECT_EQ(t_seen.calls, 0);
    EXPECT_EQ(CallbackQueueLength(), 1);
    CallbackQueueDrain();
    EXPECT_EQ(t_seen.calls, 1);
    EXPECT_EQ(t_seen.data, "first");
    EXPECT_EQ(CallbackQueueLength(), 0);
}

// The yield flag is off in here, so the nested post is queued and does not call a second callback
// from inside the first. Its size of 6 is the five letters of "inner" and the closing zero.
int32_t PostFromCallback(void*, void*) {
    ++t_seen.calls;
    EXPECT_FALSE(CallbackInYield());
    CallbackEnqueueData(kKeyboard, 1, "inner", 6, 0, false, nullptr, nullptr);
    return 0;
}
int32_t RecordInner(void* data, void* user) { return Record(data, user); }

TEST_F(Callbacks, APostFromInsideACallbackWaitsForTheNextDrain) {
    ASSERT_EQ(CallbackRegisterCurrent(Fn(PostFromCallback), kKeyboard, 0, 2, nullptr), 0);
    ASSERT_EQ(CallbackRegisterCurrent(Fn(RecordInner), kKeyboard, 1, 2, nullptr), 0);
    CallbackInYieldSet(true);
    Post("outer");
    EXPECT_EQ(t_seen.calls, 1);  // the outer ran, the inner is queued
    EXPECT_EQ(CallbackQueueLength(), 1);
    EXPECT_TRUE(CallbackInYield());
    CallbackQueueDrain();
    EXPECT_EQ(t_seen.calls, 2);
    EXPECT_EQ(t_seen.data, "inner");
}

TEST_F(Callbacks, AOneShotEventRemovesItsRegistrationBeforeTheCall) {
    ASSERT_EQ(CallbackRegisterCurrent(Fn(Record), kKeyboard, 0, 2, nullptr), 0);
    // Both events are queued while the registration exists. Draining "a" removes it before the
    // call, so "b" then finds nobody and the count stays at 1.
    Post("a", 0, true);
    Post("b", 0, true);
    CallbackQueueDrain();
    EXPECT_EQ(t_seen.calls, 1);
    EXPECT_FALSE(CallbackIsRegistered(kKeyboard, 0, 0, &self.app));
}

TEST_F(Callbacks, AnEventNobodyWantsStillCompletesOnce) {
    Post("x", 0, false, CountCompletion);
    // No drain is needed: with nobody registered, the completion runs before Post returns, and so
    // it does when the application is not running.
    EXPECT_EQ(g_completions, 1);
    DeviceCore().applicationRunning = false;
    Post("x", 0, false, CountCompletion);
    EXPECT_EQ(g_completions, 2);
}

TEST_F(Callbacks, InstancesSelectTheirRegistrationsAndArePassedFirst) {
    ASSERT_EQ(CallbackRegister(reinterpret_cast<const void*>(RecordInstance), kKeyboard, 0, 2,
                               nullptr, true, 42, false, &self.app),
              0);
    CallbackInYieldSet(true);
    // Instance 41 matches no registration, so the event is not delivered even though device and id
    // agree.
    Post("other", 41);
    EXPECT_EQ(t_seen.calls, 0);
    Post("mine", 42);
    EXPECT_EQ(t_seen.calls, 1);
    EXPECT_EQ(t_seen.instance, 42u);
    EXPECT_EQ(t_seen.data, "mine");
}

// Each N makes a separate function with its own address, needed because registering the same
// function twice is refused. The returned N tells which one ran last.
template <int N>
int32_t Counter(void*, void*) {
    ++t_seen.calls;
    return N;
}
// The comma fold registers from 0 upwards, which fixes the order the dispatch test relies on.
template <int... N>
void RegisterCounters(std::integer_sequence<int, N...>) {
    (CallbackRegisterCurrent(reinterpret_cast<const void*>(Counter<N>), kKeyboard, 0, 2, nullptr), ...);
}

TEST_F(Callbacks, MoreThanTenRegistrationsAreAllCalledInOrder) {
    RegisterCounters(std::make_integer_sequence<int, 12>());
    CallbackEvent event;
    CallbackEvent::Init(&event, kKeyboard, 0);
    // Starts at a value that no counter returns. The twelve return 0 to 11 in order and the last
    // result stays, so 11 also shows that the order was kept.
    int64_t result = -1;
    EXPECT_EQ(CallbackEventDispatch(&event, &result), 0);
    EXPECT_EQ(t_seen.calls, 12);
    EXPECT_EQ(result, 11);  // the last one's
    CallbackEvent::Init(&event, kKeyboard, 1);
    EXPECT_EQ(CallbackEventDispatch(&event, &result), 1);
}

TEST_F(Callbacks, UnregisteringAllOfADeviceDropsItsPendingEvents) {
    ASSERT_EQ(CallbackRegisterCurrent(Fn(Record), kKeyboard, 0, 2, nullptr), 0);
    ASSERT_EQ(CallbackRegisterCurrent(Fn(Record), kKeyboard, 1, 2, nullptr), 0);
    Post("dropped", 0, false, CountCompletion);
    // Id -1 with no function stands for everything on the device. The waiting event is completed
    // without its callback being called.
    EXPECT_EQ(CallbackUnregister(kKeyboard, 2, -1, nullptr, 0), 0);
    EXPECT_EQ(CallbackQueueLength(), 0);
    EXPECT_EQ(g_completions, 1);
    EXPECT_EQ(CallbackCollect(kKeyboard, 1, 0, nullptr, nullptr, nullptr, 0), 0);
    CallbackQueueDrain();
    EXPECT_EQ(t_seen.calls, 0);
}

TEST_F(Callbacks, AnEventStaysQueuedForACallbackThatIsStillRegistered) {
    ASSERT_EQ(CallbackRegisterCurrent(Fn(Record), kKeyboard, 0, 2, nullptr), 0);
    ASSERT_EQ(CallbackRegisterCurrent(Fn(Other), kKeyboard, 0, 2, nullptr), 0);
    // Both callbacks share device, id and thread. Removing one must not take the event away from
    // the other.
    Post("kept");
    EXPECT_EQ(CallbackUnregister(kKeyboard, 2, 0, Fn(Other), 0), 0);
    CallbackQueueDrain();
    EXPECT_EQ(t_seen.calls, 1);
    EXPECT_EQ(t_seen.data, "kept");
}

TEST_F(Callbacks, StoppingDiscardsQueuedEventsWithTheirCompletions) {
    ASSERT_EQ(CallbackRegisterCurrent(Fn(Record), kKeyboard, 0, 2, nullptr), 0);
    Post("a", 0, false, CountCompletion);
    Post("b", 0, false, CountCompletion);
    // Stopping calls the completions itself, so whoever posted an event can still free what
    // belongs to it.
    CallbackDeviceStop();
    EXPECT_EQ(g_completions, 2);
    EXPECT_EQ(CallbackQueueLength(), 0);
    EXPECT_FALSE(CallbackDeviceEnabled());
}

TEST_F(Callbacks, AThreadsEndTakesItsRegistrationsAndEvents) {
    ASSERT_EQ(CallbackRegisterCurrent(Fn(Record), kKeyboard, 0, 2, nullptr), 0);
    Post("gone", 0, false, CountCompletion);
    // Done by hand here; the scope's destructor detaches the same thread again later, when nothing
    // is left to remove.
    CallbackThreadDetach(&self.app);
    EXPECT_EQ(CallbackQueueLength(), 0);
    EXPECT_EQ(g_completions, 1);
    EXPECT_FALSE(CallbackIsRegistered(kKeyboard, 0, 0, &self.app));
}

void* g_enqueuedArgument = nullptr;
// Starts as non-null, so that the null seen after the drain must have been written by the call.
void* g_enqueuedUser = reinterpret_cast<void*>(1);
void Enqueued(void* argument, void* user) {
    g_enqueuedArgument = argument;
    g_enqueuedUser = user;
}

TEST_F(Callbacks, ACallbackEnqueuedForAThreadRunsOnceAtItsNextDrain) {
    int argument = 0;
    // The last argument is the id under which the call is registered on kThreadErrorDevice. It is
    // posted as a one-time call, so that registration must be gone after the drain.
    EXPECT_EQ(CallbackThreadEnqueue(&self.app, Enqueued, &argument, 3), 0);
    EXPECT_EQ(g_enqueuedArgument, nullptr);
    EXPECT_EQ(ThreadRecordSemCount(self.record), 1);  // woken
    CallbackQueueDrain();
    EXPECT_EQ(g_enqueuedArgument, &argument);
    EXPECT_EQ(g_enqueuedUser, nullptr);
    EXPECT_FALSE(CallbackIsRegistered(kThreadErrorDevice, 3, 0, &self.app));
}

// Starts as true, so the test also fails if the probe never runs.
bool g_lockHeldInCallback = true;
int32_t LockProbe(void*, void*) {
    g_lockHeldInCallback = SystemLockHeldByCaller();
    return 0;
}

TEST_F(Callbacks, ApplicationCallbacksRunWithTheGlobalLockReleased) {
    SystemLockCreate();
    SystemLockAcquire();
    ASSERT_EQ(CallbackRegisterCurrent(Fn(LockProbe), kKeyboard, 0, 2, nullptr), 0);
    CallbackInYieldSet(true);
    // Post's address is merely a recognisable marker: the dispatch must leave currentApi as it
    // found it, just as it takes the global lock again after the callback.
    self.record->errors.currentApi = reinterpret_cast<const void*>(Post);
    Post("x");
    EXPECT_FALSE(g_lockHeldInCallback);
    EXPECT_TRUE(SystemLockHeldByCaller());
    EXPECT_EQ(self.record->errors.currentApi, reinterpret_cast<const void*>(Post));
    SystemLockRelease();
    SystemLockDestroy();
}

// Separate for each thread, so both can show that the event reached them exactly once.
thread_local int t_calls = 0;
int32_t CountOnThread(void*, void*) {
    ++t_calls;
    return 0;
}

TEST_F(Callbacks, AnEventForTwoThreadsIsQueuedToEachAndCompletesAfterTheLast) {
    // The promises fix the order: "registered" makes sure both threads are registered before the
    // post, and "go" holds the other thread back until this one has drained and checked the
    // counter. The waits are limited to 5 seconds so that a lost wake-up fails the test and does
    // not hang it.
    std::promise<void> registered, go;
    std::promise<int> drained;
    std::thread other([&] {
        AppThreadScope scope;
        CallbackRegisterCurrent(Fn(CountOnThread), kKeyboard, 0, 2, nullptr);
        registered.set_value();
        bool woken = ThreadRecordWait(scope.record, 5000) == 0;
        go.get_future().wait_for(std::chrono::seconds(5));
        CallbackQueueDrain();
        // -1 marks a thread that was never woken, which no delivery count can equal.
        drained.set_value(woken ? t_calls : -1);
    });
    ASSERT_EQ(registered.get_future().wait_for(std::chrono::seconds(5)), std::future_status::ready);
    ASSERT_EQ(CallbackRegisterCurrent(Fn(CountOnThread), kKeyboard, 0, 2, nullptr), 0);
    t_calls = 0;
    Post("both", 0, false, CountCompletion);
    // The length covers all threads: one node for each of the two.
    EXPECT_EQ(CallbackQueueLength(), 2);
    CallbackQueueDrain();
    EXPECT_EQ(t_calls, 1);
    EXPECT_EQ(g_completions, 0);  // the other thread's node is still queued
    go.set_value();
    auto result = drained.get_future();
    ASSERT_EQ(result.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    EXPECT_EQ(result.get(), 1);
    // Joined before the counter is read, because the final completion runs on the other thread and
    // g_completions is not atomic.
    other.join();
    EXPECT_EQ(g_completions, 1);
    EXPECT_EQ(CallbackQueueLength(), 0);
}

TEST_F(Callbacks, AThreadWithoutApplicationRecordQueuesWhatItCannotRun) {
    ASSERT_EQ(CallbackRegisterCurrent(Fn(Record), kKeyboard, 0, 2, nullptr), 0);
    std::thread poster([] {
        ThreadRecordCreate();  // a launcher thread: a record, but no application thread
        // The yield flag makes no difference here: the callback belongs to another thread, so the
        // event is queued there and run by that thread's drain.
        CallbackInYieldSet(true);
        Post("from outside");
        ThreadRecordRelease();
    });
    poster.join();
    EXPECT_EQ(t_seen.calls, 0);
    EXPECT_EQ(CallbackQueueLength(), 1);
    CallbackQueueDrain();
    EXPECT_EQ(t_seen.data, "from outside");
}

TEST_F(Callbacks, AOneShotDispatchOutsideTheApplicationRemovesOnlyWhatItCalled) {
    // Static, so that the lambda can use it without a capture; only a lambda that captures nothing
    // converts to a function pointer through the unary plus.
    static std::atomic<int> internalCalls;
    internalCalls = 0;
    auto internal = [](uintptr_t, uintptr_t, uintptr_t) -> uint64_t {
        ++internalCalls;
        return 0;
    };
    ASSERT_EQ(CallbackRegisterCurrent(Fn(Record), kKeyboard, 0, 2, nullptr), 0);
    // Registered as internal and bound to no application thread, so any thread with a record may
    // call it, unlike Record above.
    ASSERT_EQ(CallbackRegister(reinterpret_cast<const void*>(+internal), kKeyboard, 0, 2, nullptr, false, 0, true,
                               nullptr),
              0);
    std::thread([] {
        ThreadRecordCreate();  // a launcher thread: a record, but no application thread
        CallbackEvent event;
        CallbackEvent::Init(&event, kKeyboard, 0);
        event.flags = kCallbackEventOneShot;
        CallbackEventDispatch(&event, nullptr);
        ThreadRecordRelease();
    }).join();
    EXPECT_EQ(internalCalls, 1);
    EXPECT_EQ(t_seen.calls, 0);
    // The one-time flag must not cost Record its registration, since this dispatch could not call
    // it.
    EXPECT_TRUE(CallbackIsRegistered(kKeyboard, 0, 0, &self.app));
    EXPECT_EQ(CallbackCollect(kKeyboard, 0, 0, reinterpret_cast<const void*>(+internal), nullptr, nullptr, 0), 0);
}

// Atomic, since completions come from the poster, the registrar and finally the stopping thread.
std::atomic<int> g_stressCompletions{0};
void CountStressCompletion(int32_t, int32_t, void*, uintptr_t, int32_t, void*) { ++g_stressCompletions; }

template <int... N>
auto CounterTable(std::integer_sequence<int, N...>) {
    return std::array<const void*, sizeof...(N)>{reinterpret_cast<const void*>(Counter<N>)...};
}

// Posting from a launcher thread while an application thread keeps adding and removing 64
// registrations: every post sees one consistent set of registrations, and every event
// completes exactly once.
TEST_F(Callbacks, PostingWhileRegistrationsComeAndGo) {
    static const auto kFunctions = CounterTable(std::make_integer_sequence<int, 64>());
    g_stressCompletions = 0;
    std::atomic<bool> done{false};
    std::atomic<int> posts{0};
    std::thread poster([&] {
        ThreadRecordCreate();
        while (!done) {
            Post("stress", 0, false, CountStressCompletion);
            ++posts;
        }
        ThreadRecordRelease();
    });
    std::thread registrar([&] {
        AppThreadScope scope;
        // Both sides overlap for a while whichever thread gets going first.
        for (int round = 0; round < 20000 && (round < 200 || posts < 2000); ++round) {
            // Drains happen in one round out of eight; in the others the queued events end by
            // being dropped, so both ways to a completion are exercised. The loop runs at least
            // 200 rounds, goes on until 2000 posts have been made and gives up after 20000.
            for (const void* f : kFunctions) CallbackRegisterCurrent(f, kKeyboard, 0, 2, nullptr);
            if (round % 8 == 0) CallbackQueueDrain();
            CallbackUnregister(kKeyboard, 2, -1, nullptr, 0);  // drops its queued events
        }
        done = true;
    });
    // The registrar is joined first because it sets done, which is what ends the poster's loop.
    registrar.join();
    poster.join();
    EXPECT_GT(posts.load(), 0);
    // A post that copied the registrations just before they went may still leave a node for
    // the thread; it completes when the subsystem stops.
    EXPECT_EQ(g_stressCompletions.load() + CallbackQueueLength(), posts.load());
    // Just one thread registers, so a pending event has one node and the sum above counts events.
    // Stopping completes the rest, after which a lost event or a double completion would show as a
    // difference.
    CallbackDeviceStop();
    EXPECT_EQ(g_stressCompletions.load(), posts.load());
}

}  // namespace
