// The `k7qKeyboard` family: property ids of k7qKeyboardGetInt and k7qKeyboardSetInt.
#pragma once

#include <cstdint>

enum K7qKeyboardProperty : int32_t {
    K7Q_KEYBOARD_HAS_NUMPAD = 0,         // a numeric keypad is present (1 unless overridden)
    K7Q_KEYBOARD_HAS_ALPHA = 1,          // letter keys are present
    K7Q_KEYBOARD_HAS_DIRECTION = 2,      // arrow keys are present
    K7Q_KEYBOARD_DIRECTION_ROTATION = 3, // quarter turns of the arrow keys, 0 here
    K7Q_KEYBOARD_CHARACTER_INPUT = 4,    // characters are delivered as typed text; settable 0 or 1
    K7Q_KEYBOARD_STORED_FLAG = 6,        // settable, kept as 0 or 1 and only read back
};
