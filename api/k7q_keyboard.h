// The `k7qKeyboard` family: property ids of k7qKeyboardGetInt and k7qKeyboardSetInt.
#pragma once

#include <cstdint>

enum K7qKeyboardProperty : int32_t {
    K7Q_KEYBOARD_HAS_KEYPAD = 0,      // a numeric keypad is present (1 unless overridden)
    K7Q_KEYBOARD_HAS_ALPHA = 1,       // letter keys are present
    K7Q_KEYBOARD_HAS_DIRECTIONS = 2,  // arrow keys are present
    K7Q_KEYBOARD_CHARACTER_INPUT = 4, // characters are delivered as typed text; settable 0 or 1
};
