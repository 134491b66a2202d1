// The `k7qDevice` family: the property ids of k7qDeviceGetInt, k7qDeviceSetInt and
// k7qDeviceGetString, shared by the launcher's answers and the module's questions.
#pragma once

#include <climits>
#include <cstdint>

enum K7qDeviceProperty : int32_t {
    K7Q_DEVICE_OS_ID = 0,             // which platform the game runs on (a K7qDeviceOs here)
    K7Q_DEVICE_CLASS_ID = 1,          // 3000 here; the GL layer tests 3010 and 3020
    K7Q_DEVICE_ID = 2,                // the device within its platform, 2 here
    K7Q_DEVICE_LANGUAGE = 4,          // a language code derived from K7Q_DEVICE_TEXT_LOCALE
    K7Q_DEVICE_STATE = 5,             // 3 while pausing, 4 while quitting, 5 while running
    K7Q_DEVICE_MEMORY_SIZE_6 = 6,     // 6 and 7: memory sizes kept in kilobytes, not reported here
    K7Q_DEVICE_MEMORY_SIZE_7 = 7,
    K7Q_DEVICE_ARCHITECTURE = 8,      // the processor architecture code, 9 (X86) here
    K7Q_DEVICE_LOADER_VERSION = 9,    // major << 16 | minor << 8 | patch
    K7Q_DEVICE_RESERVED_10 = 10,      // 100
    K7Q_DEVICE_SOFT_KEYS_SWAPPED = 11,  // nonzero: the left and right soft keys trade places
    K7Q_DEVICE_OS_VERSION = 13,       // major version in the high 16 bits, minor in the low
    K7Q_DEVICE_EXIT_VALUE = 15,       // set: the application's result; get: the previous one's exit code
    K7Q_DEVICE_RESERVED_16 = 16,      // 1
    K7Q_DEVICE_BACK_KEY_CORNER = 17,  // 17, 18: 0 bottom left, 1 bottom right, 2 top right, 3 top left
    K7Q_DEVICE_ADVANCE_KEY_CORNER = 18,
    K7Q_DEVICE_PLATFORM_RELEASE = 19, // in K7Q_DEVICE_LOADER_VERSION's encoding
    K7Q_DEVICE_RESERVED_22 = 22,      // 1
    K7Q_DEVICE_EXIT_BITS = 23,        // bits 16 to 23 of the previous application's exit value
    K7Q_DEVICE_RESERVED_27 = 27,      // 0
    K7Q_DEVICE_PROCESSOR_COUNT = 28,
    K7Q_DEVICE_FREE_MEMORY = 29,      // bytes; not reported here
    K7Q_DEVICE_FREE_MEMORY_KB = 30,   // not reported here: -1
    K7Q_DEVICE_PROCESS_ID = 33,
    K7Q_DEVICE_RESERVED_34 = 34,      // 1
    K7Q_DEVICE_RUNTIME = 38,          // unsupported here
    K7Q_DEVICE_SCREEN_DPI = 39,       // 39, 40: the mean of the screen's horizontal and vertical dpi
    K7Q_DEVICE_SCREEN_DPI_2 = 40,
    K7Q_DEVICE_RESERVED_42 = 42,      // 1
};

// Values of K7Q_DEVICE_OS_ID that the code tests by name.
enum K7qDeviceOs : int32_t {
    K7Q_DEVICE_OS_DESKTOP = 3,  // this platform
};

enum K7qDeviceText : int32_t {
    K7Q_DEVICE_TEXT_OS_NAME = 0,            // "WINDOWS"
    K7Q_DEVICE_TEXT_CLASS = 1,              // none here
    K7Q_DEVICE_TEXT_MODEL = 2,              // the device's model name
    K7Q_DEVICE_TEXT_RESERVED_3 = 3,         // empty
    K7Q_DEVICE_TEXT_ARCHITECTURE = 8,       // the name of K7Q_DEVICE_ARCHITECTURE's code
    K7Q_DEVICE_TEXT_LOADER_VERSION = 9,     // "4.40.0"
    K7Q_DEVICE_TEXT_OS_VERSION = 13,        // "Windows major.minor"
    K7Q_DEVICE_TEXT_PROCESSOR = 14,         // "i386"
    K7Q_DEVICE_TEXT_PLATFORM_RELEASE = 19,
    K7Q_DEVICE_TEXT_LOCALE = 20,            // language and country, "en_US"
    K7Q_DEVICE_TEXT_NAME = 21,              // the device's own name; none here
    K7Q_DEVICE_TEXT_TIME_ZONE = 31,         // the name that applies now
    K7Q_DEVICE_TEXT_TIME_ZONE_STANDARD = 36,
    K7Q_DEVICE_TEXT_TIME_ZONE_DAYLIGHT = 37,
    K7Q_DEVICE_TEXT_RUNTIME = 38,           // unsupported here
};

// k7qDeviceYield with a negative time runs what is due and waits for nothing.
inline constexpr int32_t K7Q_DEVICE_YIELD_NO_WAIT = INT32_MIN;
