// The `k7qDevice` family: the property ids of k7qDeviceGetInt, k7qDeviceSetInt and
// k7qDeviceGetString that the module asks for.
#pragma once

#include <climits>
#include <cstdint>

enum K7qDeviceProperty : int32_t {
    K7Q_DEVICE_OS_ID = 0,        // which platform the game runs on (3: the desktop)
    K7Q_DEVICE_OS_VERSION = 13,  // major version in the high 16 bits, minor in the low
    K7Q_DEVICE_EXIT_VALUE = 15,  // set only: the application's result, handed to the next run
};

enum K7qDeviceText : int32_t {
    K7Q_DEVICE_TEXT_MODEL = 2,  // the device's model name
};

// k7qDeviceYield with a negative time runs what is due and waits for nothing.
inline constexpr int32_t K7Q_DEVICE_YIELD_NO_WAIT = INT32_MIN;
