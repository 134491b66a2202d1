/*
 * Rounds surface sizes up to fixed steps and answers the primary display's size, from the override
 * when both its sides are positive, else from the host.
 */
#include "launcher/graphics/display_metrics.h"

#include <atomic>
#include <mutex>

#include "launcher/host/host_display.h"

namespace k7q {
namespace {

// Must stay ascending, as the first step not below n wins: 321 gives 352.
constexpr int kSizeSteps[] = {128, 176, 208, 220, 240, 288, 320, 352, 416, 480, 512, 540,
                              600, 640, 768, 800, 960, 1024, 1152, 1280, 1600, 2048, 4096};

std::atomic<int> g_overrideWidth{0}, g_overrideHeight{0};

}  // namespace

int SurfaceSizeRoundUp(int n) {
    for (int step : kSizeSteps)
        if (step >= n) return step;
    return n;
}

void PrimaryDisplaySize(int* width, int* height) {
    if (g_overrideWidth > 0 && g_overrideHeight > 0) {
        *width = g_overrideWidth;
        *height = g_overrideHeight;
        return;
    }
    static std::once_flag once;
    static int w = 0, h = 0;
    // Asked once per process; later display changes are not seen.
    std::call_once(once, [] { host::QueryPrimaryDisplaySize(&w, &h); });
    *width = w;
    *height = h;
}

void PrimaryDisplaySizeOverride(int width, int height) {
    g_overrideWidth = width;
    g_overrideHeight = height;
}

}  // namespace k7q
