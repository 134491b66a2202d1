/*
 * Does the arithmetic of frame pacing without keeping state: the caller waits for PresentWaitMs,
 * presents, then stores the result of NextPresentUs for the next frame.
 */
#include "launcher/graphics/present_pacing.h"

#include <chrono>

namespace k7q {

int64_t SteadyUs() {
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

int32_t PresentWaitMs(int64_t nextUs, int32_t interval, int64_t now) {
    if (interval <= 0 || nextUs == 0) return 0;
    const int64_t wait = nextUs - now;
    // Rounded down to whole milliseconds: 16666 left waits 16.
    return wait > 0 ? static_cast<int32_t>(wait / 1000) : 0;
}

int64_t NextPresentUs(int64_t nextUs, int32_t interval, int64_t now) {
    // With no earlier frame (0), interval 1 and now at 1000000, the result is 1016666.
    const int64_t step = interval * kRefreshUs;
    return nextUs + step > now ? nextUs + step : now + step;
}

}  // namespace k7q
