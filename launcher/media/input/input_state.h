// The state byte of a key or a button, the same for the keyboard and the pointer: held now,
// and pressed or released since the last update cleared those edges.
#pragma once

#include <cstdint>

namespace k7q {

constexpr uint8_t kStateDown = 1, kStatePressed = 2, kStateReleased = 4, kStateEdgesCleared = 0xf9;

}  // namespace k7q
