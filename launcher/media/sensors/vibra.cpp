// The vibra device. Its start marks it enabled and then fails for want of a motor, so the
// subsystem stays off for the whole run and every action answers "unavailable".
#include "launcher/core/errors/errors.h"
#include "launcher/core/subsystems/subsystems.h"
#include "launcher/media/sensors/sensors.h"

namespace k7q {
namespace {

// Answers the vibra calls from one small static state and the error slot of the vibra device.
// Device start prepares the state and asks the back-end for a motor, the property calls read and
// write the state, and device stop hands it back to the statics blocks. Refusals are recorded
// through one helper, and the two error calls read them back afterwards.
struct VibraState {
    bool enabled;
    int32_t threshold;
};

VibraState g_vibra;

void VibraFail(int32_t code, const char* detail = nullptr) {
    ErrorRecord(K7Q_DEVICE_VIBRA, code, kErrorPriority, detail);
}

bool InRange(int32_t property) { return property >= 0 && property < K7Q_VIBRA_PROPERTY_COUNT; }

int VibraBackendStart() { return 1; }

}  // namespace

int32_t k7qVibraGetError() { return ErrorTake(K7Q_DEVICE_VIBRA); }
const char* k7qVibraGetErrorString() { return ErrorGetText(K7Q_DEVICE_VIBRA); }

int32_t k7qVibraGetInt(int32_t property) {
    switch (property) {
    case K7Q_VIBRA_AVAILABLE: return 0;
    case K7Q_VIBRA_ENABLED: return g_vibra.enabled ? 1 : 0;
    case K7Q_VIBRA_THRESHOLD: return g_vibra.threshold;
    default:
        VibraFail(K7Q_ERR_PARAM, "enum out of range");
        return -1;
    }
}

// The order of the checks decides the error. An unknown property is a parameter error even while
// the subsystem is off, but writing availability then reports unavailable, because the subsystem
// is asked first.
int32_t k7qVibraSetInt(int32_t property, int32_t value) {
    if (!InRange(property)) {
        VibraFail(K7Q_ERR_PARAM, "enum out of range");
        return 1;
    }
    if (!SubsystemIsEnabled(kSubsystemVibra)) {
        VibraFail(K7Q_ERR_UNAVAIL);
        return 1;
    }
    if (property == K7Q_VIBRA_AVAILABLE) {  // availability cannot be written
        VibraFail(K7Q_ERR_PARAM, "enum out of range");
        return 1;
    }
    if (property == K7Q_VIBRA_ENABLED) g_vibra.enabled = value != 0;
    else g_vibra.threshold = value;
    return 0;
}

int32_t k7qVibraVibrate(int32_t, int32_t) {
    VibraFail(K7Q_ERR_UNAVAIL);
    return 1;
}

// The result is 0 although an error is recorded, so a caller learns of the refusal only through
// k7qVibraGetError.
int32_t k7qVibraStop() {
    VibraFail(K7Q_ERR_UNAVAIL);
    return 0;
}

int VibraDeviceStart() {
    // Comes before the flag is set, since clearing the block afterwards would wipe it.
    StaticsZeroOnce(kStaticsVibra, &g_vibra, sizeof(g_vibra));
    g_vibra.enabled = true;
    return VibraBackendStart();
}

void VibraDeviceStop() { StaticsRelease(kStaticsVibra, &g_vibra, sizeof(g_vibra)); }

void VibraUpdate() {}

}  // namespace k7q
