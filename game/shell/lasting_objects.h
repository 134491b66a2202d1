// The game's objects that live from their first use to the end of the game (settings, metrics,
// the picture cache, the frame's queues, the touch registry, the tutorial, the game itself),
// released together when the game ends: after the screens are gone, before the graphics stop
// and the module is unloaded. Each comes back fresh when it is asked for again.
#pragma once

namespace wymr {

void releaseLastingObjects();

}  // namespace wymr
