// Frames presented at the display's refresh where nothing else paces them: a GL library that
// keeps the swap interval itself has waited already, but a software driver on a server without
// refresh, and the software surface without a display, would present as fast as the game draws.
#pragma once

#include <cstdint>

namespace k7q {

// The display's refresh, at which an interval of 1 presents.
constexpr int64_t kRefreshUs = 1000000 / 60;

// Steady microseconds.
int64_t SteadyUs();

// How long a frame waits at now before it is presented at the interval (in refreshes) after
// the one before, whose next time was nextUs (0: none yet); 0 for an interval of 0 or less.
int32_t PresentWaitMs(int64_t nextUs, int32_t interval, int64_t now);

// The next frame's time after one presented at now: one interval after this frame's time, or
// one after now when the frame was late by more than an interval.
int64_t NextPresentUs(int64_t nextUs, int32_t interval, int64_t now);

}  // namespace k7q
