// The accelerometer device. Its settings are read and kept although no reading ever passes
// through them: the back-end initialises but can never start here.
#include "launcher/core/config/config.h"
#include "launcher/core/errors/errors.h"
#include "launcher/core/subsystems/subsystems.h"
#include "launcher/media/sensors/sensors.h"

namespace k7q {
namespace {

constexpr int32_t kDampingMax = 99;

// Apart from the block being cleared as a whole, no code here writes x, y or z. The settings are
// filled by AccelerometerStart, while started belongs to k7qAccelerometerStart and its stop.
struct AccelerometerState {
    int32_t x, y, z;
    bool flipX, flipY, flipZ;
    int32_t damping;
    int32_t scale;
    int32_t rotation;
    bool started;
};

AccelerometerState g_accel;

void AccelerometerFail(int32_t code) { ErrorRecord(K7Q_DEVICE_ACCELEROMETER, code, kErrorPriority); }

// Records the unavailable error itself, so callers only have to return their own failure value.
bool AccelerometerEnabled() {
    if (SubsystemIsEnabled(kSubsystemAccelerometer)) return true;
    AccelerometerFail(K7Q_ERR_UNAVAIL);
    return false;
}

int AccelerometerBackendInit() { return 0; }
int AccelerometerBackendStart() {
    AccelerometerFail(K7Q_ERR_UNAVAIL);
    return 1;
}
void AccelerometerBackendStop() {}

// Returns 0 both when the subsystem is disabled and when the device is not started, but only the
// first case records an error.
int32_t Reading(const int32_t& axis) {
    if (!AccelerometerEnabled()) return 0;
    return g_accel.started ? axis : 0;
}

}  // namespace

int32_t k7qAccelerometerGetError() { return ErrorTake(K7Q_DEVICE_ACCELEROMETER); }
const char* k7qAccelerometerGetErrorString() { return ErrorGetText(K7Q_DEVICE_ACCELEROMETER); }

// A repeated start would return 0 without touching the back-end. The flag is set only after the
// back-end accepts, so a refused start leaves the device stopped.
int32_t k7qAccelerometerStart() {
    if (!AccelerometerEnabled()) return 1;
    if (g_accel.started) return 0;
    if (AccelerometerBackendStart() != 0) return 1;
    g_accel.started = true;
    return 0;
}

void k7qAccelerometerStop() {
    if (!AccelerometerEnabled()) return;
    if (!g_accel.started) return;
    AccelerometerBackendStop();
    g_accel.started = false;
}

int32_t k7qAccelerometerGetX() { return Reading(g_accel.x); }
int32_t k7qAccelerometerGetY() { return Reading(g_accel.y); }
int32_t k7qAccelerometerGetZ() { return Reading(g_accel.z); }

int32_t k7qAccelerometerGetInt(int32_t property) {
    // Answered before any check of the subsystem, so asking records no error even when it is
    // disabled.
    if (property == K7Q_ACCELEROMETER_AVAILABLE) return 0;
    AccelerometerFail(K7Q_ERR_PARAM);
    return -1;
}

AccelerometerSettings AccelerometerSettingsGet() {
    // The values are matched by position, so this order must follow the fields of
    // AccelerometerSettings.
    return {g_accel.flipX, g_accel.flipY, g_accel.flipZ, g_accel.damping, g_accel.scale, g_accel.rotation};
}

// Loads the settings and does not start readings. The block is prepared first because damping,
// scale and rotation fall back to the values it already holds.
int AccelerometerStart() {
    StaticsZeroOnce(kStaticsAccelerometer, &g_accel, sizeof(g_accel));
    g_accel.flipX = ConfigGetK7qBoolOr("AccelFlipX", 0);
    g_accel.flipY = ConfigGetK7qBoolOr("AccelFlipY", 0);
    g_accel.flipZ = ConfigGetK7qBoolOr("AccelFlipZ", 0);
    AccelerometerBackendInit();
    int32_t damping = ConfigGetK7qIntOr("AccelDampingFactor", g_accel.damping);
    // Clamped to 0 to 99: 150 becomes 99, -5 becomes 0 and 40 stays.
    g_accel.damping = damping > kDampingMax ? kDampingMax : damping < 0 ? 0 : damping;
    g_accel.scale = ConfigGetK7qIntOr("AccelScaleFactor", g_accel.scale);
    g_accel.rotation = ConfigGetK7qIntOr("AccelRot", g_accel.rotation);
    return 0;
}

// Stops the back-end without asking whether it is enabled or started, then gives up the block.
void AccelerometerStop() {
    AccelerometerBackendStop();
    StaticsRelease(kStaticsAccelerometer, &g_accel, sizeof(g_accel));
}

}  // namespace k7q
