// The game's UI: the library, the controller and the view from start-up to shut-down, and
// the UI's share of each frame.
#pragma once

#include <cstdint>

namespace wymr {

// Starts the UI library and makes the controller and the view; the view renders in the
// game's mode 2. False when a UI already runs.
bool StartGameUI();
// Delivers the queued input, updates the view by UIFrameDelta(dtMs), renders and flushes.
void RunUIFrame(int64_t dtMs);
// Deletes the view's elements, the controller and the view, then stops the library.
void StopGameUI();
// The view's step for a frame of dtMs milliseconds: 20 x dt, a frame over 50 ms or running
// backwards counting as 50 ms.
int32_t UIFrameDelta(int64_t dtMs);

}  // namespace wymr
