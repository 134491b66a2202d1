/*
 * Answers the device's properties and runs the application's yield, pause, quit and exit.
 * k7qDeviceYield is the centre: it drains callbacks, updates the devices, runs timers and sleeps
 * in YieldWait, which frees the system lock so that other threads can run. Requests made elsewhere
 * are left as flags in DeviceCore() and sleepers are woken; a yielding thread then acts on them. A
 * pause is a handshake: PauseBegin sets the flags, PauseHandler stops the other threads and posts
 * semaphore 0, PauseEnd lets it go on, and semaphore 1 reports that it is done. DeviceSetServices
 * supplies the optional hooks into the other devices.
 */
#include "launcher/core/device/device_api.h"

#include <unistd.h>

#include <atomic>
#include <clocale>
#include <cstdlib>
#include <ctime>

#include "launcher/core/callbacks/callbacks.h"
#include "launcher/core/config/config.h"
#include "launcher/core/debug/debug.h"
#include "launcher/core/device/device_identity.h"
#include "launcher/core/errors/errors.h"
#include "launcher/core/text/lib.h"
#include "launcher/core/subsystems/subsystems.h"
#include "launcher/core/threads/system_lock.h"
#include "launcher/core/threads/thread_record.h"
#include "launcher/core/threads/threads.h"
#include "launcher/core/timers/timers.h"

namespace k7q {
namespace {

// Stands for a wait without end; code that does arithmetic on a wait must test for it first.
constexpr int32_t kNoLimit = 0x7FFFFFFF;
// Yields that would end within this time of the last full yield take the short path.
constexpr int32_t kShortYieldMs = 10;
// Bounds both the stopping of the other threads and the waits of PauseBegin and PauseEnd.
constexpr int32_t kPauseWaitMs = 5000;
constexpr int32_t kMainAppThreadId = 4000;
constexpr int32_t kExitNotification = 26;

// Hooks may be null, so each one is tested before its call.
DeviceServices g_services{};
std::atomic<int32_t> g_previousExitCode{0};
std::atomic<int32_t> g_previousExitBits{0};
std::atomic<int32_t> g_softKeyBack{0}, g_softKeyAdvance{0}, g_rotation{0};
// The one buffer behind k7qDeviceGetString: a result lasts until the next call. Asking
// k7qDeviceGetInt for the language overwrites it too, as that reads the locale text.
char g_text[64];

void ParamError() {
    ErrorSetDetail(nullptr);
    ErrorSet(K7Q_DEVICE_DEVICE, K7Q_ERR_PARAM, 1);
}

// The reverse of a lock guard: the caller must hold the system lock, which is free for the scope's
// life and taken again at its end.
struct LockOut {
    LockOut() { SystemLockRelease(); }
    ~LockOut() { SystemLockAcquire(); }
};

// Lets the other application threads in: the global lock is free for a moment.
void LetOthersRun() {
    ThreadParkWhileStopped(true);
    LockOut out;
    sched_yield();
}

void UpdateDevices(int64_t now) {
    if (g_services.socketUpdate) g_services.socketUpdate();
    if (g_services.videoUpdate) g_services.videoUpdate();
    if (g_services.soundUpdate) g_services.soundUpdate(now);
    if (g_services.vibraUpdate) g_services.vibraUpdate();
    if (g_services.cameraUpdate) g_services.cameraUpdate();
    if (g_services.recorderUpdate) g_services.recorderUpdate();
}

// The wait left of ms once the timed quit has had its say.
int32_t ApplyTimedQuit(int64_t now, int32_t ms) {
    DeviceCoreState& core = DeviceCore();
    // Zero or less means no timed quit. With now 1000, deadline 1300 and ms 500 the result is 300;
    // an endless wait becomes finite the same way.
    if (core.timedQuitDeadlineMs <= 0) return ms;
    if (now >= core.timedQuitDeadlineMs) {
        // Cleared before the request, so one deadline asks for one quit.
        core.timedQuitDeadlineMs = 0;
        k7qDeviceRequestQuit();
        return 0;
    }
    int64_t left = core.timedQuitDeadlineMs - now;
    return left < ms ? static_cast<int32_t>(left) : ms;
}

void Notify(int32_t id) {
    CallbackEvent event{};
    CallbackEvent::Init(&event, K7Q_DEVICE_DEVICE, id);
    CallbackEventDispatch(&event, nullptr);
}

void PauseHandler();

bool SuspendedAppThread() {
    AppThreadRecord* t = AppThreadCurrent();
    return t && t->suspended.load();
}

// Sleeps at most ms counted from yieldStart, or less if woken. The caller must hold the system
// lock and gets it back on return.
void YieldWait(int64_t yieldStart, int32_t ms) {
    ThreadRecord* r = ThreadRecordGet();
    if (!AppThreadCurrent() || !r) return;
    if (SuspendedAppThread()) {
        // Ends the loop in k7qDeviceYield, so a thread marked as suspended gets out of its yield
        // instead of waiting on.
        r->wake = true;
        return;
    }
    if (DeviceCore().pausePending) PauseHandler();
    if (ms != 0 && r->semaphore && !r->wake) {
        int32_t timeout = -1;
        if (ms != kNoLimit) {
            // Computed after the pause, whose length counts as waited: of 100 ms with 30 spent
            // pausing, 70 are left. Nothing left skips the sleep.
            int64_t left = ms - (k7qTimerGetMs() - yieldStart);
            timeout = left > 0 ? static_cast<int32_t>(left) : 0;
        }
        if (timeout != 0) {
            LockOut out;
            ThreadSetSuspended();
            ThreadRecordWait(r, timeout);
            ThreadSetResumed();
        }
    }
    LetOthersRun();
}

// Runs a whole pause on the yielding thread: first notification, stop, wait, resume, second
// notification. It returns when the pause is over or a quit is requested.
void PauseHandler() {
    DeviceCoreState& core = DeviceCore();
    ThreadRecord* r = ThreadRecordGet();
    if (!r || r->inPauseHandler || core.quitRequested) return;
    // The callbacks notified below may yield and come back here; this flag turns that second entry
    // away.
    r->inPauseHandler = true;
    core.pauseRequested = true;
    core.deviceState = kDeviceStatePausing;
    Notify(0);
    // Read again, since PauseEnd may have cleared it during the first notification; no thread is
    // stopped then.
    if (core.pausePending) {
        core.pausePending = false;
        ++core.pauseNesting;
        r->inPauseLoop = true;
        ThreadsStopOthers(kPauseWaitMs);
        CallbackQueueDrain();
        if (g_services.mediaPause) g_services.mediaPause();
        // Posted after the threads were told to stop and the media hook ran, so PauseBegin returns
        // to its caller no earlier than that.
        DeviceCoreSemaphorePost(0);
        // The wait may end by a wake or by its 50 ms limit, so the conditions decide, not the
        // wait's result. The lock is held again for each test.
        while (core.pausing && !core.quitRequested) {
            LockOut out;
            ThreadSetSuspended();
            ThreadRecordWait(r, 50);
            ThreadSetResumed();
        }
        ThreadsResumeOthers();
        // After a quit request nothing is resumed or redrawn, and the state set by
        // k7qDeviceRequestQuit must not be overwritten with running.
        if (!core.quitRequested) {
            if (g_services.mediaResume) g_services.mediaResume();
            if (g_services.keyboardReleaseAll) g_services.keyboardReleaseAll();
            if (g_services.surfaceRedraw && SubsystemIsEnabled(kSubsystemSurface)) g_services.surfaceRedraw();
            core.deviceState = kDeviceStateRunning;
        }
        r->inPauseLoop = false;
        --core.pauseNesting;
    }
    Notify(1);
    CallbackQueueDrain();
    // With pauses nested, only the outermost one releases the waiter in PauseEnd.
    if (core.pauseNesting == 0) DeviceCoreSemaphorePost(1);
    r->inPauseHandler = false;
}

void LocaleText(char* out, size_t size) {
    const char* names[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
    const char* locale = nullptr;
    // The first variable that is set and not empty wins, in the usual order of precedence for
    // message locales.
    for (const char* n : names) {
        const char* v = std::getenv(n);
        if (v && *v) {
            locale = v;
            break;
        }
    }
    // Kept for "C", "C.UTF-8" and "POSIX", and for whichever part the locale leaves out.
    char language[8] = "en", country[8] = "US";
    if (locale && LibStrCompare(locale, "C") != 0 && LibStrNCompare(locale, "C.", 2) != 0 &&
        LibStrCompare(locale, "POSIX") != 0) {
        char l[8] = {}, c[8] = {};
        // "de_AT.UTF-8" gives "de_AT"; plain "de" gives "de_US". The limit of 7 leaves room for
        // the null in 8 bytes.
        int n = LibSscanf(locale, "%7[a-zA-Z]_%7[a-zA-Z]", l, c);
        if (n >= 1) LibStrLCopy(language, l, sizeof(language));
        if (n >= 2) LibStrLCopy(country, c, sizeof(country));
    }
    LibSnprintf(out, size, "%s_%s", language, country);
}

// 0 is the standard name, 1 the daylight name, and a negative value picks the one in force now; an
// unknown daylight state counts as standard.
const char* TimeZoneName(int which) {
    tzset();
    if (which < 0) {
        std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        which = local.tm_isdst > 0 ? 1 : 0;
    }
    return tzname[which] ? tzname[which] : "";
}

}  // namespace

void DeviceSetServices(const DeviceServices& services) { g_services = services; }
void DeviceAppEnded() {
    if (g_services.appEnded) g_services.appEnded();
}
void DeviceSetSoftKeyCorners(int32_t back, int32_t advance) {
    g_softKeyBack = back;
    g_softKeyAdvance = advance;
}
// Keeps the rotation in 0 to 3: 5 becomes 1 and -1 becomes 3.
void DeviceSetSurfaceRotation(int32_t rotation) { g_rotation = rotation & 3; }

void DevicePublishPreviousExit(int32_t exitCode, int32_t exitBits) {
    g_previousExitCode = exitCode;
    g_previousExitBits = exitBits;
}

int32_t DeviceExitValue() { return DeviceCore().exitValue; }

// Zero or a negative time disarms the quit. The deadline is on the clock of k7qTimerGetMs and is
// checked during full yields.
void DeviceTimedQuitArm(int64_t now, int32_t ms) { DeviceCore().timedQuitDeadlineMs = ms > 0 ? now + ms : 0; }

int32_t k7qDeviceGetInt(int32_t property) {
    // Moves a corner number on by the surface's quarter turns: corner 3 at rotation 2 is (3 + 2) %
    // 4 = 1.
    auto turned = [](int32_t value) {
        int32_t rotation = g_rotation;
        return rotation >= 1 && rotation <= 3 ? (value + rotation) % 4 : value;
    };
    switch (property) {
        case K7Q_DEVICE_OS_ID: return kDeviceOsId;
        case K7Q_DEVICE_CLASS_ID: return kDeviceClassId;
        case K7Q_DEVICE_ID: return kDeviceIdValue;
        case K7Q_DEVICE_LANGUAGE: return LanguageCodeFromLocale(k7qDeviceGetString(K7Q_DEVICE_TEXT_LOCALE));
        case K7Q_DEVICE_STATE: return DeviceCore().deviceState;
        case K7Q_DEVICE_ARCHITECTURE: {
            // A negative override means none is set.
            int32_t o = DeviceCore().architectureOverride;
            return o >= 0 ? o : kDeviceArchitecture;
        }
        case K7Q_DEVICE_LOADER_VERSION: return 0x42800;
        case K7Q_DEVICE_RESERVED_10: return 100;
        case K7Q_DEVICE_SOFT_KEYS_SWAPPED: return 0;
        case K7Q_DEVICE_OS_VERSION: return kDeviceOsVersion;
        // Reads the published earlier code, not the value k7qDeviceSetInt stores; that one comes
        // back through DeviceExitValue.
        case K7Q_DEVICE_EXIT_VALUE: return g_previousExitCode;
        case K7Q_DEVICE_RESERVED_16: case K7Q_DEVICE_RESERVED_34: return 1;
        case K7Q_DEVICE_BACK_KEY_CORNER: return turned(g_softKeyBack);
        case K7Q_DEVICE_ADVANCE_KEY_CORNER: return turned(g_softKeyAdvance);
        case K7Q_DEVICE_PLATFORM_RELEASE: return 0x80800;
        case K7Q_DEVICE_RESERVED_22: case K7Q_DEVICE_RESERVED_42: return 1;
        case K7Q_DEVICE_EXIT_BITS: return g_previousExitBits;
        case K7Q_DEVICE_RESERVED_27: return 0;
        case K7Q_DEVICE_PROCESSOR_COUNT: {
            long n = sysconf(_SC_NPROCESSORS_ONLN);
            return n > 0 ? static_cast<int32_t>(n) : 1;
        }
        case K7Q_DEVICE_PROCESS_ID: return static_cast<int32_t>(getpid());
        case K7Q_DEVICE_SCREEN_DPI: case K7Q_DEVICE_SCREEN_DPI_2: return 96;
        case K7Q_DEVICE_RUNTIME:
            ErrorSetDetail(nullptr);
            ErrorSet(K7Q_DEVICE_DEVICE, K7Q_ERR_UNSUPPORTED, 1);
            return -1;
        case K7Q_DEVICE_MEMORY_SIZE_6: case K7Q_DEVICE_MEMORY_SIZE_7:
            ParamError();
            // These two sizes report failure as -1024, unlike the -1 of the other properties.
            return -1024;
        default:
            ParamError();
            return -1;
    }
}

const char* k7qDeviceGetString(int32_t property) {
    // Cleared first, so reserved, unsupported and unknown properties return an empty text, not the
    // previous one.
    g_text[0] = '\0';
    switch (property) {
        case K7Q_DEVICE_TEXT_OS_NAME: LibStrLCopy(g_text, kDeviceOsName, sizeof(g_text)); break;
        case K7Q_DEVICE_TEXT_MODEL: LibStrLCopy(g_text, kDeviceModelName, sizeof(g_text)); break;
        case K7Q_DEVICE_TEXT_RESERVED_3: break;
        case K7Q_DEVICE_TEXT_ARCHITECTURE:
            LibStrLCopy(g_text, ArchitectureName(k7qDeviceGetInt(K7Q_DEVICE_ARCHITECTURE)), sizeof(g_text));
            break;
        case K7Q_DEVICE_TEXT_LOADER_VERSION: LibStrLCopy(g_text, "4.40.0", sizeof(g_text)); break;
        case K7Q_DEVICE_TEXT_OS_VERSION:
            // The high 16 bits are the major number and the low 16 the minor: 0x60001 would read
            // "Windows 6.1".
            LibSnprintf(g_text, sizeof(g_text), "Windows %d.%d", kDeviceOsVersion >> 16, kDeviceOsVersion & 0xFFFF);
            break;
        case K7Q_DEVICE_TEXT_PROCESSOR: LibStrLCopy(g_text, "i386", sizeof(g_text)); break;
        case K7Q_DEVICE_TEXT_PLATFORM_RELEASE: LibStrLCopy(g_text, "8.8.0 [487222q]", sizeof(g_text)); break;
        case K7Q_DEVICE_TEXT_LOCALE: LocaleText(g_text, sizeof(g_text)); break;
        case K7Q_DEVICE_TEXT_TIME_ZONE: LibStrLCopy(g_text, TimeZoneName(-1), sizeof(g_text)); break;
        case K7Q_DEVICE_TEXT_TIME_ZONE_STANDARD: LibStrLCopy(g_text, TimeZoneName(0), sizeof(g_text)); break;
        case K7Q_DEVICE_TEXT_TIME_ZONE_DAYLIGHT: LibStrLCopy(g_text, TimeZoneName(1), sizeof(g_text)); break;
        case K7Q_DEVICE_TEXT_RUNTIME:
            ErrorSetDetail(nullptr);
            ErrorSet(K7Q_DEVICE_DEVICE, K7Q_ERR_UNSUPPORTED, 1);
            break;
        default: ParamError(); break;
    }
    return g_text;
}

int k7qDeviceSetInt(int32_t property, int32_t value) {
    if (property != K7Q_DEVICE_EXIT_VALUE) {
        ParamError();
        return 1;
    }
    DeviceCore().exitValue = value;
    return 0;
}

// Returns the current time after one of three paths: a short one close to the last full yield, a
// light one for negative times or threads without a record, and the full one with callbacks,
// devices, timers and waiting.
int64_t k7qDeviceYield(int32_t ms) {
    DeviceCoreState& core = DeviceCore();
    int64_t now = k7qTimerGetMs();
    bool negative = ms < 0;
    if (negative) ms = 0;
    ThreadRecord* r = ThreadRecordGet();

    // A last full yield "in the future" was stamped before the clock's origin was fixed.
    bool windowOpen = now >= core.lastFullYieldMs && now + ms - core.lastFullYieldMs < kShortYieldMs;
    // With the last full yield at 1000 and now 1004, ms 3 ends at 7 and stays short, while ms 8
    // ends at 12 and becomes a full yield. The short path does not sleep.
    if (ms < kShortYieldMs && windowOpen) {
        if (negative) return now;
        // Frequent short yields run the timers at most once per millisecond.
        if (now > core.lastTimerRunMs) {
            core.lastTimerRunMs = now;
            TimerRunDue(now);
        }
        if (r) CallbackQueueDrain();
        return now;
    }

    // No callbacks, devices or timers here, and the last full yield is not stamped; a pending
    // pause is still handled.
    if (negative || !r) {
        AppThreadRecord* t = AppThreadCurrent();
        if (t && t->suspended.load()) {
            if (r) r->wake = true;
            return now;
        }
        if (core.pausePending) PauseHandler();
        if (t) LetOthersRun();
        return now;
    }

    // A callback may yield again, so the outer yield's value is restored at the end instead of
    // plain false.
    bool savedInYield = CallbackInYield();
    CallbackInYieldSet(true);
    // Drops a wake left from earlier; one set by the callbacks or timers below counts and skips
    // the wait.
    r->wake = false;
    CallbackQueueDrain();
    UpdateDevices(now);
    TimerRunDue(now);
    // Runs what the devices and timers have just queued, before any sleep.
    CallbackQueueDrain();
    int32_t c = ApplyTimedQuit(now, ms);
    if (c == 0) {
        YieldWait(now, 0);
        // The deadline may have passed while others ran; with ms 0 the call does nothing but that
        // check.
        ApplyTimedQuit(k7qTimerGetMs(), 0);
    } else if (!r->wake) {
        int64_t waited = 0;
        // Sleeps in slices that end at the next timer: for 100 ms with a timer due in 30, it waits
        // 30, runs the timer, then waits up to 70 more.
        while (c == kNoLimit || waited < c) {
            int64_t before = k7qTimerGetMs();
            int32_t d = TimerTimeToNext(before);
            // Negative means no timer is pending, so the slice is bounded by the rest of the yield
            // alone.
            if (d < 0) d = kNoLimit;
            if (c != kNoLimit && d > c - waited) d = static_cast<int32_t>(c - waited);
            YieldWait(before, d);
            int64_t after = k7qTimerGetMs();
            CallbackQueueDrain();
            UpdateDevices(after);
            TimerRunDue(after);
            CallbackQueueDrain();
            // Counts the time in YieldWait, not the time spent in the callbacks, updates and
            // timers after it.
            waited += after - before;
            if (r->wake || core.quitRequested) break;
            if (c != kNoLimit) {
                int32_t capped = ApplyTimedQuit(after, static_cast<int32_t>(c - waited));
                if (capped <= 0) break;
                // Shortens the total when the deadline comes first: c 500, waited 100 and 250 ms
                // to the deadline give c 350.
                c = static_cast<int32_t>(waited + capped);
            } else if (ApplyTimedQuit(after, kNoLimit) == 0) {
                break;
            }
        }
    }
    now = k7qTimerGetMs();
    TimerRunDue(now);
    ApplyTimedQuit(now, 0);
    CallbackInYieldSet(savedInYield);
    r->wake = false;
    // Stamped with the end of the yield, which opens the window for the short path.
    core.lastFullYieldMs = now;
    return now;
}

int64_t k7qDeviceYieldUntilEvent(int32_t ms) {
    // Once a quit is requested, a single pass is enough; an endless wait could keep the
    // application from seeing it.
    if (SubsystemIsEnabled(kSubsystemDeviceCore) && DeviceCore().quitRequested) return k7qDeviceYield(0);
    ThreadRecord* r = ThreadRecordGet();
    if (r) r->inYieldUntilEvent = true;
    // Zero means no limit here, while k7qDeviceYield takes it as a single pass.
    int64_t now = k7qDeviceYield(ms == 0 ? kNoLimit : ms);
    if (r) r->inYieldUntilEvent = false;
    return now;
}

void k7qDeviceUnYield() {
    // The caller may be a callback inside its own yield, so its own record is marked as well.
    if (ThreadRecord* r = ThreadRecordGet()) r->wake = true;
    ThreadWakeScan(-1);
}

bool k7qDeviceCheckPauseRequest() {
    // Reading clears the request, so one pause is reported once; the quit request below stays set.
    return DeviceCore().pauseRequested.exchange(false);
}

bool k7qDeviceCheckQuitRequest() {
    return SubsystemIsEnabled(kSubsystemDeviceCore) && DeviceCore().quitRequested;
}

void k7qDeviceRequestQuit() {
    DeviceCoreState& core = DeviceCore();
    // Must be read before the state is overwritten, as it decides whether a running pause has to
    // be ended.
    bool wasPausing = core.deviceState == kDeviceStatePausing;
    core.deviceState = kDeviceStateQuitting;
    core.quitRequested = true;
    // Lets the loop in PauseHandler finish without waiting for it here.
    if (wasPausing && core.pausing) PauseEnd(false);
    CallbackEnqueueData(K7Q_DEVICE_DEVICE, 2, nullptr, 0, 0, false, nullptr, nullptr);
    if (ThreadRecord* r = ThreadRecordGet()) r->wake = true;
    ThreadWakeScan(-1);
}

void k7qDeviceExit(int32_t code) {
    DeviceCore().exitValue = code;
    ThreadExitCurrent(code);
}

void DeviceExitRequest(int32_t code) {
    DeviceCoreState& core = DeviceCore();
    // The code is stored before the flag, so whoever sees the flag finds the code that belongs to
    // it.
    core.exitRequestCode = code;
    core.exitRequested = true;
    ThreadWakeScan(-1);
}

void DeviceQuitRequestPoll() {
    DeviceCoreState& core = DeviceCore();
    if (!core.exitRequested.load() || ThreadIdCurrent() != kMainAppThreadId) return;
    // Takes the request, so it is acted on once. An application registered for the notification
    // decides itself; otherwise the thread exits with the stored code.
    if (!core.exitRequested.exchange(false)) return;
    if (CallbackIsRegistered(K7Q_DEVICE_DEVICE, kExitNotification, 0, nullptr))
        CallbackEnqueueData(K7Q_DEVICE_DEVICE, kExitNotification, nullptr, 0, 0, false, nullptr, nullptr);
    else
        k7qDeviceExit(core.exitRequestCode);
}

void k7qDeviceAbort() { std::abort(); }

int k7qDeviceExecPushNext(const char* module, const char* appendText, const char* prependText) {
    if (!g_services.execPush) return 1;
    // Modules built for loaders before 4.8 never pass texts.
    int32_t version = g_services.moduleVersion ? g_services.moduleVersion() : (4 << 8 | 40);
    // Versions pack major and minor: 4.7 is 1031, below 4.8 at 1032, so its texts are dropped.
    // Without a version hook 4.40 is assumed.
    if (version < (4 << 8 | 8)) appendText = prependText = nullptr;
    return g_services.execPush(module, appendText, prependText);
}

void k7qDeviceBacklightOn() {}
bool k7qDeviceNetworkCheckStart() { return true; }
bool k7qDeviceNetworkCheckStop() { return true; }
int32_t k7qDeviceGetError() { return ErrorTake(K7Q_DEVICE_DEVICE); }
const char* k7qDeviceGetErrorString() { return ErrorGetText(K7Q_DEVICE_DEVICE); }

bool PauseBegin(bool wait) {
    DeviceCoreState& core = DeviceCore();
    if (core.pausing.exchange(true)) return false;
    // Takes leftover posts from an earlier pause that nobody waited for or whose wait timed out;
    // otherwise the waits of this pause would return too early.
    while (DeviceCoreSemaphoreWait(0, 0)) {}
    while (DeviceCoreSemaphoreWait(1, 0)) {}
    core.pausePending = true;
    ThreadWakeScan(-1);
    // The result is ignored: true means the pause was begun, not that the threads stopped in time.
    if (wait) DeviceCoreSemaphoreWait(0, kPauseWaitMs);
    return true;
}

bool PauseEnd(bool wait) {
    DeviceCoreState& core = DeviceCore();
    if (!core.pausing.exchange(false)) return false;
    // Also withdraws a pause that no thread has picked up yet.
    core.pausePending = false;
    ThreadWakeScan(-1);
    if (wait) DeviceCoreSemaphoreWait(1, kPauseWaitMs);
    return true;
}

void DeviceVolumeKey(bool up) {
    struct Change {
        static void Run(bool up) {
            if (!g_services.volumeGet || !g_services.volumeSet) return;
            int32_t steps = ConfigGetK7qIntOr("DevVolNumSteps", 8);
            // 8 steps give 32 per key press, so 240 goes up to 272 and is held at 256. Zero or
            // negative steps jump the full range.
            int32_t step = steps > 0 ? 256 / steps : 256;
            for (int device = 0; device < 3; ++device) {
                int32_t v = g_services.volumeGet(device) + (up ? step : -step);
                g_services.volumeSet(device, v < 0 ? 0 : v > 256 ? 256 : v);
            }
        }
        static void Completion(int32_t, int32_t id, void* data, uintptr_t, int32_t, void*) {
            auto* bytes = static_cast<unsigned char*>(data);
            // A callback that sets the second byte has handled the key itself, and the volume
            // stays as it is.
            if (!bytes || bytes[1] == 0) Run(id == 17);
        }
    };
    int32_t id = up ? 17 : 18;
    // With a callback registered, the change waits for its completion so that the application can
    // prevent it.
    if (CallbackIsRegistered(K7Q_DEVICE_DEVICE, id, 0, nullptr)) {
        unsigned char data[2] = {static_cast<unsigned char>(up ? 1 : 0), 0};
        CallbackEnqueueData(K7Q_DEVICE_DEVICE, id, data, sizeof(data), 0, false, Change::Completion, nullptr);
    } else {
        Change::Run(up);
    }
}

}  // namespace k7q
