// The clan model's side of the scene flow: the player's clan and the registry answer what the
// current scene, the choices, the pending queue, the calendar and the omen ask of them.
#pragma once

namespace wymr {

// Installs the clan link and the scene code's choice requests; the game calls it once at
// start, before the first scene runs.
void InstallSceneFlow();

}  // namespace wymr
