/*
 * Chooses a full-screen mode from a list and switches the window and the drawing surface to it.
 * PickDisplayMode first finds a reference mode that sets the aspect limit, then walks the list
 * again for the pick. ApplyDisplayMode feeds it the window extension's list and leaves the window
 * alone if the query fails or the pick is empty.
 */
#include "game/shell/frame/display_mode.h"

#include <vector>

#include "engine/core/api.h"

namespace wymr {

namespace {
float AspectOf(const zu::WindowDisplayMode& m) { return m.height ? float(m.width) / float(m.height) : 0.0f; }
}  // namespace

zu::WindowDisplayMode PickDisplayMode(const zu::WindowDisplayMode* modes, int32_t count) {
    // The desktop's mode: the deepest and largest (ties to the later mode).
    zu::WindowDisplayMode desktop = {};
    for (int32_t i = 0; i < count; ++i) {
        const zu::WindowDisplayMode& m = modes[i];
        if (m.bitsPerPixel >= desktop.bitsPerPixel && m.width * m.height >= desktop.width * desktop.height)
            desktop = m;
    }
    const float D = AspectOf(desktop);
    zu::WindowDisplayMode pick = {};
    float B = 0.0f;
    for (int32_t i = 0; i < count; ++i) {
        const zu::WindowDisplayMode& m = modes[i];
        const float a = AspectOf(m);
        if (D < 1.3f && a > B && B > 1.3f) continue;
        // With a 1920x1200 desktop (1.6) a 1280x720 mode (1.78) is skipped as too wide, while
        // 1280x800 ties at 1.6 and loses to the desktop's mode on area.
        if (a > D && D > 1.3f) continue;
        bool take = a > B;
        if (a == B)
            take = uint32_t(m.width) * uint32_t(m.height) >= uint32_t(pick.width) * uint32_t(pick.height) &&
                   m.bitsPerPixel >= pick.bitsPerPixel;
        if (!take) continue;
        pick = m;
        B = a;
    }
    return pick;
}

void ApplyDisplayMode() {
    int32_t count = 0;
    if (zu::k7qWindowGetDisplayModes(nullptr, &count) != 0 || count <= 0) return;
    std::vector<zu::WindowDisplayMode> modes(static_cast<size_t>(count));
    if (zu::k7qWindowGetDisplayModes(modes.data(), &count) != 0 || count <= 0) return;
    // The second call may report fewer modes than the first; the unfilled tail must not reach the
    // pick.
    if (size_t(count) < modes.size()) modes.resize(size_t(count));
    const zu::WindowDisplayMode pick = PickDisplayMode(modes.data(), int32_t(modes.size()));
    if (pick.width <= 0 || pick.height <= 0) return;
    zu::k7qWindowSetSize(pick.width, pick.height);
    zu::k7qWindowSetFullscreen(&pick);
    zu::api::k7qSurfaceSetInt(K7Q_SURFACE_WIDTH, pick.width);
    zu::api::k7qSurfaceSetInt(K7Q_SURFACE_HEIGHT, pick.height);
    zu::api::k7qSurfaceShow();
}

}  // namespace wymr
