// The `k7qDebug` family: property ids of k7qDebugGetInt and k7qDebugSetInt.
#pragma once

#include <cstdint>

enum K7qDebugProperty : int32_t {
    K7Q_DEBUG_FLAG = 0,        // accepted and ignored; the stack-trace library writes 0 on, 1 off
    K7Q_DEBUG_RESERVED_1 = 1,  // 1 to 3 accept any value and answer 0
    K7Q_DEBUG_RESERVED_2 = 2,
    K7Q_DEBUG_RESERVED_3 = 3,
    K7Q_DEBUG_FONT_SCALE = 4,  // of the built-in debug text font, settable 1 to 40
    K7Q_DEBUG_CHAR_WIDTH = 5,  // pixels, 6 times the scale
    K7Q_DEBUG_LINE_HEIGHT = 6, // pixels, 9 times the scale
};
