// Game time: one 16-bit counter of year x 11 + unit. Units 0..9 are five two-unit seasons,
// unit 10 is Sacred Time. The shell moves it on a unit per turn and then runs the season turn.
#pragma once

#include <cstdint>

namespace wymr {

constexpr int16_t kNewGameDate = 14629;  // year 1329, Sacred Time

struct CGameCalendar {
    int16_t forecast = 4;
    int16_t previousForecast = -1;
    int16_t gameLength = 1;
    int16_t lastTurnDate = 0;
};
extern CGameCalendar GameCalendar;

// The date itself is ScriptGameDate (the scene code reads it).
int GameYear();
int GameUnit();
constexpr int SeasonOfUnit(int unit) { return unit / 2 + 1; }
int GameSeason();

void AdvanceTime(int units);
void SeasonTurn();
void SetGameLength(int16_t length);
// A new game's forecast with its previous value cleared.
void ResetCalendar();

}  // namespace wymr
