// The `k7qVibra` family: property ids of k7qVibraGetInt and k7qVibraSetInt.
#pragma once

#include <cstdint>

enum K7qVibraProperty : int32_t {
    K7Q_VIBRA_AVAILABLE = 0,  // nonzero when the device can vibrate; not settable
    K7Q_VIBRA_ENABLED = 1,    // 1 once the device start has run
    K7Q_VIBRA_THRESHOLD = 2,
    K7Q_VIBRA_PROPERTY_COUNT = 3,
};
