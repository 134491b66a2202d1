// Sensors and vibration: the accelerometer (25) and vibra (17) devices and the compass and
// location extensions. A desktop has none of them: the interfaces answer as the platform
// defines them and every back-end reports itself absent.
// Calls the configuration (Accel settings), the statics blocks, the error area and the
// extension kit.
#pragma once

#include <cstdint>

#include "api/k7q_accelerometer.h"
#include "api/k7q_vibra.h"
#include "launcher/core/extensions/extensions.h"

namespace k7q {

int32_t k7qAccelerometerGetError();
const char* k7qAccelerometerGetErrorString();
// 1 with error 5: no accelerometer to start.
int32_t k7qAccelerometerStart();
void k7qAccelerometerStop();
int32_t k7qAccelerometerGetX();
int32_t k7qAccelerometerGetY();
int32_t k7qAccelerometerGetZ();
// Property 0 (availability) is 0; any other is a parameter error (-1).
int32_t k7qAccelerometerGetInt(int32_t property);

// The accelerometer's settings as its device start read them.
struct AccelerometerSettings {
    bool flipX, flipY, flipZ;
    int32_t damping;  // 0..99
    int32_t scale;
    int32_t rotation;
};
AccelerometerSettings AccelerometerSettingsGet();

// Device start (reads the Accel settings) and stop.
int AccelerometerStart();
void AccelerometerStop();

int32_t k7qVibraGetError();
const char* k7qVibraGetErrorString();
// 0 availability, 1 enabled, 2 threshold.
int32_t k7qVibraGetInt(int32_t property);
int32_t k7qVibraSetInt(int32_t property, int32_t value);
int32_t k7qVibraVibrate(int32_t level, int32_t durationMs);
int32_t k7qVibraStop();

// Device start: 1, there is no vibration motor, so the vibra is never enabled.
int VibraDeviceStart();
void VibraDeviceStop();
// Per-yield update; nothing to drive while no motor runs.
void VibraUpdate();

// The compass (4 slots) and location (10 slots) extensions, under either of their names.
// Both keep their state in the block of the prefixed name.
BuiltinExtension CompassExtension(const char* name);
BuiltinExtension LocationExtension(const char* name);

}  // namespace k7q
