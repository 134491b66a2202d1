/*
 * Takes the window system's screen size, replacing each non-positive dimension separately: 1920 by
 * 0 becomes 1920 by 768.
 */
#include "launcher/host/host_display.h"

#include "launcher/host/window/window_system.h"

namespace k7q::host {

void QueryPrimaryDisplaySize(int* width, int* height) {
    int32_t w = 0, h = 0;
    WindowSystemGet().ScreenSize(&w, &h);
    *width = w > 0 ? w : kHeadlessWidth;
    *height = h > 0 ? h : kHeadlessHeight;
}

}  // namespace k7q::host
