// The location extension, registered as "k7qLocation" and "Location". Its init answers 1 (no
// receiver), so the registry marks it failed and no lookup reaches the slots; they keep the
// platform's answers for a block of "k7qLocation" that then never exists.
#include <cstring>

#include "api/k7q_hash.h"
#include "launcher/core/extensions/edk.h"
#include "launcher/media/sensors/sensors.h"

namespace k7q {
namespace {

constexpr uint32_t kLocationHash = Djb2Folded("k7qLocation");
constexpr int32_t kCallbackCount = 1;
// The caller's record must have room for this many bytes, since LocationFix clears them all.
constexpr size_t kFixBytes = 48;

struct LocationState {
    bool started;
};

LocationState* LocationStateGet() { return static_cast<LocationState*>(k7qEdkGlobalsGet(kLocationHash)); }

// Zero stands for available, so the 1 here makes LocationInit fail.
int LocationBackendAvailable() { return 1; }
int LocationBackendStart() { return 0; }
int LocationBackendStop() { return 0; }

void LocationParamError() {
    k7qEdkErrorSetString("K7Q_LOCATION_ERR_PARAM");
    k7qEdkErrorSet(static_cast<int32_t>(kLocationHash), K7Q_ERR_PARAM, 1);
}

int LocationInit() { return LocationBackendAvailable() == 0 ? 0 : 1; }
void LocationTerminate() {}

int32_t LocationRegister(int32_t id, const void* function, void* userData) {
    return k7qEdkCallbacksRegister(static_cast<int32_t>(kLocationHash), kCallbackCount, id, function, userData, 0);
}

int32_t LocationUnregister(int32_t id, const void* function) {
    return k7qEdkCallbacksUnRegister(static_cast<int32_t>(kLocationHash), kCallbackCount, id, function, 0);
}

const char* LocationErrorText() { return k7qEdkErrorGetString(static_cast<int32_t>(kLocationHash)); }
int32_t LocationError() { return k7qEdkErrorGet(static_cast<int32_t>(kLocationHash)); }

// A start when already started returns 0 without calling the back-end. Without a block the
// back-end's 0 is still returned but nothing is remembered, so a following stop answers 1.
uintptr_t StartOnOs(uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t,
                    uintptr_t, uintptr_t, uintptr_t, uintptr_t) {
    LocationState* s = LocationStateGet();
    if (s && s->started) return 0;
    int result = LocationBackendStart();
    if (result == 0 && s) s->started = true;
    return static_cast<uintptr_t>(result);
}

// Stopping what was never started answers 1. The flag is cleared only when the back-end agrees, so
// a refused stop can be repeated.
uintptr_t StopOnOs(uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t,
                   uintptr_t, uintptr_t, uintptr_t, uintptr_t) {
    LocationState* s = LocationStateGet();
    if (!s || !s->started) return 1;
    int result = LocationBackendStop();
    if (result == 0) s->started = false;
    return static_cast<uintptr_t>(result);
}

// Start and stop hand their work to the OS thread with no arguments; the twelve unnamed parameters
// only fit the signature that call expects.
int32_t LocationStart() { return static_cast<int32_t>(k7qEdkThreadRunOnOS(&StartOnOs, 0)); }
int32_t LocationStop() { return static_cast<int32_t>(k7qEdkThreadRunOnOS(&StopOnOs, 0)); }

// The state is checked before the pointer, so a null record adds the parameter error only while
// started.
int32_t LocationFix(void* record) {
    LocationState* s = LocationStateGet();
    if (!s || !s->started) return 1;
    if (!record) {
        LocationParamError();
        return 1;
    }
    // Cleared although the call fails, so the caller does not take old contents for a position.
    std::memset(record, 0, kFixBytes);
    return 1;  // no fix
}

// Sits at index 7 of the table, counted from zero.
int32_t LocationSeventh() { return -1; }

// Fills the last two slots. It answers 1 whatever it is given and never writes to the record; a
// null one also records the parameter error. Unlike LocationFix, it does not look at the state.
int32_t LocationRecordQuery(void* record) {
    if (!record) LocationParamError();
    return 1;
}

// Callers reach a function by its position, so the order is fixed, and kLocationFlags must keep
// one entry for each of the ten slots.
const void* const kLocationTable[] = {
    reinterpret_cast<const void*>(&LocationRegister),    reinterpret_cast<const void*>(&LocationUnregister),
    reinterpret_cast<const void*>(&LocationErrorText),   reinterpret_cast<const void*>(&LocationError),
    reinterpret_cast<const void*>(&LocationStart),       reinterpret_cast<const void*>(&LocationStop),
    reinterpret_cast<const void*>(&LocationFix),         reinterpret_cast<const void*>(&LocationSeventh),
    reinterpret_cast<const void*>(&LocationRecordQuery), reinterpret_cast<const void*>(&LocationRecordQuery),
};
constexpr uint32_t kLocationFlags[10] = {};

}  // namespace

// Only the name differs between the two registrations. The slots look up their state and errors by
// the hash of "k7qLocation" under either name.
BuiltinExtension LocationExtension(const char* name) {
    return {name, kLocationTable, static_cast<uint32_t>(sizeof(kLocationTable)), kLocationFlags, &LocationInit,
            &LocationTerminate, static_cast<uint32_t>(sizeof(LocationState))};
}

}  // namespace k7q
