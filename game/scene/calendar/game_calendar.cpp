#include "game/scene/calendar/game_calendar.h"

#include "game/scene/interp/scene_interpreter.h"
#include "game/scene/pending/pending_queue.h"
#include "game/scene/random/script_random.h"
#include "game/scene/vars/script_vars.h"

CGameCalendar GameCalendar;

namespace {
CCalendarHooks g_hooks;

int16_t DrawForecast() {
    return static_cast<int16_t>(ScriptVarGetInt(168) == 1 ? ScriptRand() % 6 + 2 : ScriptRand() % 7 + 1);
}
}  // namespace

int GameYear() { return ScriptGameDate / 11; }
int GameUnit() { return ScriptGameDate % 11; }
int GameSeason() { return SeasonOfUnit(GameUnit()); }

void SetCalendarHooks(const CCalendarHooks& hooks) { g_hooks = hooks; }

void ResetCalendar() {
    ScriptGameDate = kNewGameDate;
    GameCalendar = {};
    GameCalendar.forecast = DrawForecast();
    SetGameLength(1);
}

void AdvanceTime(int units) {
    if (GameSeason() == 6) {
        DecrementSceneCooldowns();
        if (GameYear() > 1330 && ScriptRand() % 3 != 0 && g_hooks.sacredTimeClanScene) g_hooks.sacredTimeClanScene();
    }
    CountDownPendingEntries(units);
    if ((GameUnit() + 1) % 2 == 1 && g_hooks.resetRaidsOnPlayer) g_hooks.resetRaidsOnPlayer();
    if (g_hooks.seasonUpdate) g_hooks.seasonUpdate(units);
    ScriptGameDate = static_cast<int16_t>(ScriptGameDate + units);
    if (GameUnit() == 6) {
        CGameCalendar& c = GameCalendar;
        c.previousForecast = c.forecast;
        c.forecast = DrawForecast();
        const int l = ScriptVarGetInt(305);
        if (c.forecast <= l && c.previousForecast <= l) c.forecast = DrawForecast();
        if (c.forecast < l && c.previousForecast < l) c.forecast = DrawForecast();
        if (c.forecast < 3 && GameYear() < 2 * l + 1329) c.forecast = 4;
    }
    if (ScriptVarGetInt(80) < 0) ScriptVarSetInt(80, 0);
}

void SeasonTurn() {
    if (ScriptGameDate == GameCalendar.lastTurnDate) return;
    GameCalendar.lastTurnDate = ScriptGameDate;
    if (g_hooks.seasonalAction) g_hooks.seasonalAction();
    if (ScriptGameDate % 2 == 0) return;
    const CPendingScene* due = TakeDuePendingEntry(0);
    if (due && OccupiesTurn(*due)) return;
    const int coming = (ScriptGameDate + 1) % 11;
    const int32_t pick = SeasonOfUnit(coming) == 6 ? PickSacredTimeScene() : -1;
    if (ScriptVarGetInt(257) != 0 && due) return;
    if (pick == 0) return;
    if (pick == -1)
        QueuePendingEvent(kSeasonalPickEvent, 0, 0);
    else
        QueueScene(pick, 0);
}

void SetGameLength(int16_t length) {
    GameCalendar.gameLength = length;
    ScriptVarSetInt(76, length);
}
