// The screen size every screens fixture sets before its first screen. The process's screen
// metrics come from the first screen it sees, so all fixtures of one program must agree:
// large (1280 x 800), or small (400 x 240) where K7Q_SMALL_SCREEN is set.
#pragma once

#include <cstdlib>

#include "engine/gx/core/gx_context.h"

namespace zu::test {

inline void SetProcessScreenSize() {
    if (!g_zuGx) return;
    const bool small = std::getenv("K7Q_SMALL_SCREEN") != nullptr;
    g_zuGx->screenWidth = small ? 400 : 1280;
    g_zuGx->screenHeight = small ? 240 : 800;
}

}  // namespace zu::test
