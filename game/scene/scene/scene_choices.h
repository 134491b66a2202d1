// The scene code's requests to the player: each fills the current scene's choice fields,
// tells the story screen, and suspends the scene until the screen has stored the answer.
#pragma once

#include <cstdint>

// The player clan's values that limit amount choices; installed by the clan model, each
// optional (0 when missing).
struct CChoiceHooks {
    int (*cows)() = nullptr;
    int (*goods)() = nullptr;
    int (*weaponthanes)() = nullptr;
    int (*raidPartySize)() = nullptr;
};
void SetChoiceHooks(const CChoiceHooks& hooks);

extern uint8_t battleRequested;
extern int16_t battleParameter;

// Registers the choice requests with the interpreter.
void InstallChoiceBuiltins();
