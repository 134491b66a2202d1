// The `k7qWindow` extension: property ids of k7qWindowGetInt and k7qWindowSetInt.
#pragma once

#include <cstdint>

enum K7qWindowProperty : int32_t {
    K7Q_WINDOW_FULLSCREEN = 0,    // read only: k7qWindowSetFullscreen switches the mode
    K7Q_WINDOW_CURSOR_SHOWN = 1,  // a set raises (nonzero) or lowers a count; shown while it is 0 or more
};
