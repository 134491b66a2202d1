// Scene built-ins that reveal parts of the map to the player, ask whether a set holds a value
// and whether a scene has been played.
#pragma once

namespace wymr {

void InstallMapBuiltins();

}  // namespace wymr
