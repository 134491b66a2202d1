// The `k7qTimer` family: clocks and per-thread one-shot timers.
#pragma once

#include <cstdint>

// Error codes of device 14 (K7Q_TIMER_ERR_...).
enum K7qTimerErrorCode : int32_t {
    K7Q_TIMER_ERR_NONE = 0,
    K7Q_TIMER_ERR_PARAM = 1,        // null callback, unsupported property
    K7Q_TIMER_ERR_TOO_MANY = 2,     // 32 timers active
    K7Q_TIMER_ERR_ALREADY_REG = 3,
    K7Q_TIMER_ERR_NOT_FOUND = 4,    // cancel found nothing
    K7Q_TIMER_ERR_UNAVAIL = 5,      // timer device not started
};

constexpr int32_t K7Q_TIMER_MAX_ACTIVE = 32;

// k7qTimerGetInt properties.
enum K7qTimerProperty : int32_t {
    K7Q_TIMER_RESERVED_0 = 0,  // 1
};

// Called on the setting thread's application stack from inside its yield.
using K7qTimerCallback = void (*)(void* systemData, void* userData);
