// A new game in three stages: ResetGameState empties everything and runs NewGame, which
// seeds the dice, creates the player's clan and sets the starting variables and scenes; the
// introduction screens then ask how the clan begins and run SetupNewGameWorld(choice), which
// creates the other 43 clans and the first tribe, places the clans on the map and rolls
// their relations with the player's clan.
//
// Set-up choices: 0 a random clan, 1 and 2 the standard clan (2 as the tribe's king), 3 the
// second fixed clan, 4 the tutorial start, 5 the standard clan as a warrior clan.
#pragma once

#include <optional>

#include <cstdint>

namespace wymr {

struct CNewGameState {
    static constexpr int kSetupAnswers = 12;
    static constexpr int16_t kDefaultAnswers[kSetupAnswers] = {2, 8, 2, 1, 1, 2, 6, 1, 2, 1, 1, 2};

    // Set by SetupNewGameWorld; while set, NewGame and SetupNewGameWorld do nothing.
    bool worldSetUp = false;
    // The introduction questions' answers.
    int16_t setupAnswers[kSetupAnswers] = {};
    // What the developer scene picker shows and shifts, and its switch for the player's raids.
    int32_t developerValues[8] = {};
    bool developerSwitch = false;
};
extern CNewGameState NewGameState;
// Set by the tutorial start; the tutorial's screens read it.
extern uint8_t tutorialStart;

void ResetGameState();
void NewGame();
// The seed every new game draws from; unset (the default), each new game seeds from the clock.
// A fixed seed makes a game repeat exactly (the setting [WyMR] ScriptSrand).
void SetNewGameSeed(std::optional<uint32_t> seed);
void InitNewGameVariables();
void CreateWorldClans(int16_t choice);
void SetupNewGameWorld(int16_t choice);
void SetupTribesAtNewGame(int16_t choice);

}  // namespace wymr
