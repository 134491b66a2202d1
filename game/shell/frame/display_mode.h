// The full-screen mode the game asks for: the widest aspect up to the desktop's, the largest
// of that aspect.
#pragma once

#include <cstdint>

#include "engine/core/ext_stubs.h"

namespace wymr {

// The pick over the listed modes; all zero when there are none.
zu::WindowDisplayMode PickDisplayMode(const zu::WindowDisplayMode* modes, int32_t count);
// Asks the window extension for its modes and switches to the pick; with no modes the window
// keeps its size.
void ApplyDisplayMode();

}  // namespace wymr
