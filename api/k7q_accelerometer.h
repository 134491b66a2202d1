// The `k7qAccelerometer` family: property ids of k7qAccelerometerGetInt.
#pragma once

#include <cstdint>

enum K7qAccelerometerProperty : int32_t {
    K7Q_ACCELEROMETER_AVAILABLE = 0,  // nonzero when the device has an accelerometer
};
