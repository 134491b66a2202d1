// The `k7qPointer` family: property and notification ids.
#pragma once

#include <cstdint>

// k7qPointerGetInt and k7qPointerSetInt properties. 5 to 12 remap every reported position.
enum K7qPointerProperty : int32_t {
    K7Q_POINTER_AVAILABLE = 0,       // a pointer or touch screen is present
    K7Q_POINTER_HIDE_CURSOR = 1,     // settable
    K7Q_POINTER_TYPE = 2,            // 1: a mouse
    K7Q_POINTER_RESERVED_3 = 3,      // 1
    K7Q_POINTER_MULTI_TOUCH = 4,     // nonzero when more than one touch is reported
    K7Q_POINTER_REMAP_ON = 5,        // set only
    K7Q_POINTER_REMAP_ROTATION = 6,  // quarter turns
    K7Q_POINTER_REMAP_ORIGIN_X = 7,
    K7Q_POINTER_REMAP_ORIGIN_Y = 8,
    K7Q_POINTER_REMAP_WIDTH = 9,
    K7Q_POINTER_REMAP_HEIGHT = 10,
    K7Q_POINTER_REMAP_SCALE_X = 11,  // 1/4096 units
    K7Q_POINTER_REMAP_SCALE_Y = 12,
    // Readable, with the parameter error recorded: 13 answers 0, 15 and 16 answer -1.
    K7Q_POINTER_RESERVED_13 = 13,
    K7Q_POINTER_RESERVED_15 = 15,
    K7Q_POINTER_RESERVED_16 = 16,
};

// Notification ids.
enum K7qPointerCallback : int32_t {
    K7Q_POINTER_CALLBACK_BUTTON = 0,
    K7Q_POINTER_CALLBACK_MOTION = 1,
    K7Q_POINTER_CALLBACK_TOUCH = 2,
    K7Q_POINTER_CALLBACK_TOUCH_MOTION = 3,
};
