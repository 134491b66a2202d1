// Whether a scene may be played now: its word of the scene file's shared table is a marker
// or the start of a short program in that table whose result decides.
#pragma once

#include <cstdint>

#include "game/scene/interp/scene_interpreter.h"

namespace wymr {

// The process-wide interpreter of the eligibility code; its scene is the current scene.
CSceneInterpreter& SceneEligibilityInterpreter();
// Runs the program at code index start of a table (the shared table of the loaded file, or
// any other) and answers whether the accumulator is true afterwards.
bool SceneEligibleAt(const uint16_t* table, int words, uint16_t start);
// Scene id, by the loaded scene file's table.
bool IsSceneEligible(int32_t id);

}  // namespace wymr
