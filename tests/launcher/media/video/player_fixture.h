// Shared by the tests that run the video player on a UI thread of its own.
#pragma once

#include <cstdint>

#include "launcher/core/subsystems/subsystems.h"

namespace k7q::test {

// The subsystems beneath the player: the thread core for the UI thread, the timers, the
// callbacks and the configuration.
constexpr uint32_t kPlayerSubsystems =
    kSubsystemThreadCore | kSubsystemTimer | kSubsystemCallbacks | kSubsystemConfiguration;

}  // namespace k7q::test
