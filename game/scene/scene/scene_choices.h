// The scene code's requests to the player: each fills the current scene's choice fields,
// tells the story screen, and suspends the scene until the screen has stored the answer.
#pragma once

#include <cstdint>

namespace wymr {

// The player clan's counts that limit amount choices come through the clan link.
extern uint8_t battleRequested;
// Set by the leader pick that starts a Mythwalk: the scene's end then leaves the turn to the
// Mythwalk (the story screen clears it there, as does an answer of -1).
extern uint8_t leaderPickRequested;
extern int16_t battleParameter;
// Deity 12 stays out of the player's deity list while set.
extern uint8_t hideDeity12;

// Registers the choice requests, and the threat total of the loaders, with the interpreter.
void InstallChoiceBuiltins();

}  // namespace wymr
