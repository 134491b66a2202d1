/*
 * Builds the function table of a diagnostic extension whose slots are reached by position. Some
 * slots point straight at launcher functions, some adapt their arguments first, and others answer
 * a constant. The self-tests send work to OS threads and check what comes back: TestRoundTrip
 * registers and dispatches a callback there and compares its result with a known value, and
 * TestStringCompareOnOS nests one OS-thread call in another. TestExtension hands out the table
 * with its flags and its start and stop functions.
 */
#include "launcher/media/testext/test_extension.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "api/k7q_hash.h"
#include "launcher/core/callbacks/callbacks.h"
#include "launcher/core/config/config.h"
#include "launcher/core/device/device_api.h"
#include "launcher/core/errors/errors.h"
#include "launcher/core/extensions/edk.h"
#include "launcher/core/files/file_api.h"
#include "launcher/core/memory/heap.h"
#include "launcher/core/threads/threads.h"
#include "launcher/core/timers/timers.h"
#include "launcher/graphics/window/main_window.h"
#include "launcher/graphics/window/ui_call.h"

namespace k7q {
namespace {

constexpr uint32_t kHash = Djb2Folded("k7qTest");
const int32_t kId = static_cast<int32_t>(kHash);
// The extension's own events use 0, in TestPostEvent, and 1, in TestEnqueueNotification.
constexpr int32_t kOwnIds = 2;
// The cross-thread round trip: a private device of its own.
constexpr int32_t kRoundTripDevice = 200;
constexpr int32_t kRoundTripIds = 114;
constexpr int32_t kRoundTripId = 100;
// Travels as the callback's user data and must come back as its result. It is neither 0 nor -1,
// the values a round trip holds when no callback ran or the dispatch gave 1.
constexpr uintptr_t kCheckValue = 0x5A17C0DE;
constexpr int64_t kRoundTripWaitMs = 1000;
constexpr char kCompareText[] = "LxAqrcqsBaaaRyxnba";
constexpr uint32_t kMessageSend = 0x8401;

using Word = uintptr_t;
// The ten unused words of a run-on-OS-thread function.
#define K7Q_OS_REST Word, Word, Word, Word, Word, Word, Word, Word, Word, Word

int32_t TestCallbackRegister(int32_t id, const void* function, void* userData) {
    return k7qEdkCallbacksRegister(kId, kOwnIds, id, function, userData, 0);
}
int32_t TestCallbackUnRegister(int32_t id, const void* function) {
    return k7qEdkCallbacksUnRegister(kId, kOwnIds, id, function, 0);
}
const char* TestGetErrorString() { return k7qEdkErrorGetString(kId); }
int32_t TestGetError() { return k7qEdkErrorGet(kId); }

int32_t ConfigSetString(const char* section, const char* key, const char* value, int32_t replace) {
    ConfigSet(section, key, value, replace != 0);
    return 0;
}

// The context is the file handle itself, carried in a pointer and never dereferenced.
// ConfigParseFile widens it through intptr_t and this narrows it back, so the number survives.
size_t ReadConfigFile(void* context, char* buffer, size_t size) {
    return k7qFileRead(buffer, 1, size, static_cast<int32_t>(reinterpret_cast<intptr_t>(context)));
}

// An open file of the launcher's drives.
int32_t ConfigParseFile(int32_t file) {
    if (!file) {
        ErrorRecord(K7Q_DEVICE_CONFIG, K7Q_ERR_PARAM, 1, "Null pointer for Config file.");
        return 1;
    }
    ConfigLoadSource(&ReadConfigFile, reinterpret_cast<void*>(static_cast<intptr_t>(file)), "test");
    return 0;
}

// Binds the callback to the calling application thread with instance 0; RegisterInstance does the
// same with an instance chosen by the caller.
int32_t RegisterCurrent(int32_t device, int32_t maximumId, int32_t id, const void* function, void* userData,
                        int32_t single) {
    return CallbackRegister(function, device, id, maximumId, userData, single != 0, 0, false, AppThreadCurrent());
}
int32_t RegisterInstance(int32_t device, int32_t maximumId, int32_t id, const void* function, void* userData,
                         int32_t single, uintptr_t instance) {
    return CallbackRegister(function, device, id, maximumId, userData, single != 0, instance, false,
                            AppThreadCurrent());
}

int32_t ReturnZero() { return 0; }
int32_t ReturnOne() { return 1; }
bool ReturnFalse() { return false; }
void Nothing() {}

// Checks that the seven numbers arrive in order before it calls the function. With p = 10 the rest
// must be 11 to 16; a 15 in the place of p3 gives -3, and a null function gives -2. Only the first
// four are passed on, negative ones sign-extended to a full word.
int32_t TestCallPattern(const void* function, int32_t p, int32_t p1, int32_t p2, int32_t p3, int32_t p4, int32_t p5,
                        int32_t p6) {
    if (!function) return -2;
    const int32_t rest[] = {p1, p2, p3, p4, p5, p6};
    for (int32_t i = 0; i < 6; ++i)
        if (rest[i] != p + i + 1) return -3;
    const uintptr_t words[] = {static_cast<uintptr_t>(p), static_cast<uintptr_t>(p1), static_cast<uintptr_t>(p2),
                               static_cast<uintptr_t>(p3)};
    return static_cast<int32_t>(AppCallbackCall(function, 4, words));
}

void TestPostEvent() {
    CallbackEvent event;
    CallbackEvent::Init(&event, kId, 0);
    CallbackEventPost(&event);
}

bool TestPostWindowMessage() {
    MainWindowPost(kMsgSuspendResume, 0, 0);
    return true;
}

// The asynchronous form returns 0 at once, since the function's own result is not known yet. The
// other form returns what the function returned.
uintptr_t TestRunOnOS(OsCallFunction function, uint8_t async, uintptr_t a, uintptr_t b) {
    if (async) {
        ThreadRunOnOSAsync(function, 2, a, b);
        return 0;
    }
    return ThreadRunOnOS(function, 2, a, b);
}

bool TestSendUiMessage(uintptr_t wParam, intptr_t lParam) {
    OnUiThread([&] {
        // Without a main window nothing is sent, and the caller still gets true.
        if (WindowHandle main = MainWindowHandle()) WindowSendMessage(main, kMessageSend, wParam, lParam);
        return 0;
    });
    return true;
}

// Lives on TestRoundTrip's stack while an OS thread writes to it, so it must outlast the
// asynchronous step. A value left at 0 means that no result came in.
struct RoundTrip {
    std::atomic<bool> done{false};
    intptr_t value = 0;
};

RoundTrip* g_roundTrip = nullptr;  // one round trip at a time, under the system lock

uint64_t TestInternalCallback(uintptr_t, uintptr_t userData, uintptr_t) {
    // The pointer is null outside a round trip, so a call at any other time leaves no mark.
    if (g_roundTrip) g_roundTrip->done = true;
    // The user data reaches only callers on OS threads.
    return AppThreadCurrent() ? 0 : userData;
}

// Registers the callback and dispatches its event from the same OS thread. The dispatch result
// becomes the trip's value, with -1 standing for a dispatch that returned 1.
uintptr_t TestRoundTripOnOS(Word a, Word, K7Q_OS_REST) {
    auto* trip = reinterpret_cast<RoundTrip*>(a);
    k7qEdkCallbacksRegisterInternal(kRoundTripDevice, kRoundTripIds, kRoundTripId,
                                    reinterpret_cast<const void*>(&TestInternalCallback),
                                    reinterpret_cast<void*>(kCheckValue), 0);
    uint32_t payload[2] = {static_cast<uint32_t>(kCheckValue), 0};
    CallbackEvent event;
    CallbackEvent::Init(&event, kRoundTripDevice, kRoundTripId);
    event.data = payload;
    int64_t result = 0;
    trip->value = CallbackEventDispatch(&event, &result) == 1 ? -1 : static_cast<intptr_t>(result);
    return 0;
}

uintptr_t TestRoundTripUnregister(Word, Word, K7Q_OS_REST) {
    k7qEdkCallbacksUnRegister(kRoundTripDevice, kRoundTripIds, kRoundTripId,
                              reinterpret_cast<const void*>(&TestInternalCallback), 0);
    return 0;
}

// Returns 1 when the check value came back through the callback, else 0. The wait yields in steps
// of 10 ms, so that the thread goes on serving the launcher, and ends when the callback has run,
// on a quit request, or after 1000 ms.
int32_t TestRoundTrip() {
    RoundTrip trip;
    g_roundTrip = &trip;
    ThreadRunOnOSAsync(&TestRoundTripOnOS, 1, reinterpret_cast<uintptr_t>(&trip));
    const int64_t start = k7qTimerGetMs();
    while (!trip.done && !k7qDeviceCheckQuitRequest() && k7qTimerGetMs() - start < kRoundTripWaitMs)
        k7qDeviceYield(10);
    // Waits for the asynchronous step to have ended, so its value is in.
    ThreadRunOnOS(&TestRoundTripUnregister, 0);
    // Cleared only after the callback is unregistered, and before the trip leaves the stack.
    g_roundTrip = nullptr;
    return trip.value == static_cast<intptr_t>(kCheckValue) ? 1 : 0;
}

uintptr_t ZeroOnOS(Word, Word, K7Q_OS_REST) { return 0; }
uintptr_t OneOnOS(Word, Word, K7Q_OS_REST) { return 1; }
int32_t TestRunZeroOnOS() {
    ThreadRunOnOS(&ZeroOnOS, 0);
    return 0;
}
int32_t TestRunOneOnOS() { return static_cast<int32_t>(ThreadRunOnOS(&OneOnOS, 1, uintptr_t{1})); }

// Runs when an enqueued notification completes. The counter may be null; otherwise it must stay
// valid until then, as only its address is kept with the notification.
void TestCountCompletion(int32_t, int32_t, void*, uintptr_t, int32_t, void* counter) {
    if (counter) ++*static_cast<int32_t*>(counter);
}

int32_t TestEnqueueNotification(uintptr_t instance, int32_t* counter) {
    return k7qEdkCallbacksEnqueue(kId, 1, nullptr, 0, instance, 0, &TestCountCompletion, counter);
}

// Returns 0 only for the whole text, the terminator included. "LxA" matches three characters, then
// its end meets a 'q' and the result is 1. A mismatch or the common end stops the loop, so it
// never reads past either terminator.
int32_t TestStringCompare(const char* text) {
    for (size_t i = 0;; ++i) {
        if (text[i] != kCompareText[i]) return 1;
        if (text[i] == '\0') return 0;
    }
}

// The first word is the function to call and the second its text, because an OS-thread call
// carries plain words only.
uintptr_t TestCallWithArgument(Word a, Word b, K7Q_OS_REST) {
    return static_cast<uintptr_t>(reinterpret_cast<int32_t (*)(const char*)>(a)(reinterpret_cast<const char*>(b)));
}

// Already runs on an OS thread and asks for another OS-thread call, which tests that such calls
// can be nested.
uintptr_t TestNestedCompareOnOS(Word a, Word, K7Q_OS_REST) {
    return ThreadRunOnOS(&TestCallWithArgument, 2, reinterpret_cast<uintptr_t>(&TestStringCompare), a);
}

int32_t TestStringCompareOnOS(const char* text) {
    if (!text) return 1;
    return static_cast<int32_t>(ThreadRunOnOS(&TestNestedCompareOnOS, 1, reinterpret_cast<uintptr_t>(text)));
}

#undef K7Q_OS_REST

template <typename F>
constexpr const void* E(F f) {
    return reinterpret_cast<const void*>(f);
}

// The order is the interface: a slot's index is all that names it, so entries that only return a
// constant or do nothing must keep their places. Too many entries would not compile, but a missing
// one would leave a null slot at the end without a message.
const void* const kTable[kTestSlotCount] = {
    E(&TestCallbackRegister), E(&TestCallbackUnRegister), E(&TestGetErrorString), E(&TestGetError),
    E(&ConfigSetString), E(&CallbackEventPost), E(&CallbackEventDispatch), E(&MemProtect),
    E(&ConfigParseFile), E(&CallbackQueueDrain), E(&RegisterCurrent), E(&CallbackUnregister),
    E(&RegisterInstance), E(&ReturnZero), E(&TestCallPattern), E(&TestPostEvent),
    E(&TestPostWindowMessage), E(&ReturnFalse), E(&ReturnFalse), E(&TestRunOnOS),
    E(&TestSendUiMessage), E(&Nothing), E(&TestRoundTrip), E(&TestRunZeroOnOS),
    E(&TestRunOneOnOS), E(&Nothing), E(&Nothing), E(&TestEnqueueNotification),
    E(&ReturnZero), E(&ReturnZero), E(&ReturnOne), E(&ReturnOne),
    E(&ReturnOne), E(&ReturnOne), E(&TestStringCompareOnOS),
};

// Runs parallel to kTable: index 19 is TestRunOnOS and index 26 one of the Nothing slots. Entries
// not listed are 0. A slot moved in one array has to move in the other.
constexpr uint32_t kFlags[kTestSlotCount] = {
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, kExtensionFlagLockFree,
    0, 0, 0, 0, 0, 0, kExtensionFlagLockFree,
};

int TestInit() { return 0; }
void TestTerminate() {}

}  // namespace

BuiltinExtension TestExtension() {
    // The size is in bytes, not slots: 35 pointers of 8 bytes make 280.
    return {"k7qTest", kTable, static_cast<uint32_t>(sizeof(kTable)), kFlags, &TestInit, &TestTerminate, 0};
}

}  // namespace k7q
