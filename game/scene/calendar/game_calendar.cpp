/*
 * Moves the game date and runs what depends on it. AdvanceTime first settles the unit being left
 * (cooldowns, pending entries, clan updates), then adds to ScriptGameDate and draws a new forecast
 * when it lands on unit 6. SeasonTurn works once for a date, even if called again: the clans act,
 * and on odd dates a scene may be queued. Year and unit are derived from ScriptGameDate at each
 * call, so code before and after the addition sees different dates.
 */
#include "game/scene/calendar/game_calendar.h"

#include "game/scene/interp/scene_interpreter.h"
#include "game/scene/interp/script_loaders.h"
#include "game/scene/value/clan_link.h"
#include "game/scene/value/script_world.h"
#include "game/scene/pending/pending_queue.h"
#include "game/scene/random/script_random.h"
#include "game/scene/vars/script_vars.h"

namespace wymr {

CGameCalendar GameCalendar;

namespace {

int16_t DrawForecast() {
    return static_cast<int16_t>(ScriptVarGetInt(kVarDifficulty) == 1 ? ScriptRand() % 6 + 2 : ScriptRand() % 7 + 1);
}
// A random clan's Sacred Time scene: a king's tribe (190) or a clan of no kingship (189).
void SacredTimeClanScene() {
    const int count = ScriptWorld().ClanCount();
    // A single clan is taken without a draw, so the random sequence does not move.
    const int c = count == 1 ? 1 : static_cast<int>(ScriptRand() % (count > 0 ? count : 1)) + 1;
    CClanState state;
    // An index outside the registry means the first clan, which is the player's.
    if (!ClanLink().ClanStateOf(c >= 1 && c <= count ? c : 1, state)) return;
    if (!state.active || state.kind == 0 || state.kind == 2) return;
    if (state.holdsKingship) {
        CClanState player;
        ClanLink().ClanStateOf(1, player);
        if (state.tribe == player.tribe) return;
        ScriptLoadTribe(static_cast<int16_t>(state.tribe));
        // Stores what ScriptAccumulator holds after the load, so nothing that changes it may come
        // between.
        ScriptVars[kVarSacredTimeEventTribe] = ScriptAccumulator;
        QueueScene(190, static_cast<int16_t>(ScriptRand() % 10));
    } else {
        ScriptLoadClan(static_cast<int16_t>(c));
        ScriptVars[kVarSacredTimeEventClan] = ScriptAccumulator;
        QueueScene(189, static_cast<int16_t>(ScriptRand() % 10));
    }
}
}  // namespace

int GameYear() { return ScriptGameDate / 11; }
int GameUnit() { return ScriptGameDate % 11; }
int GameSeason() { return SeasonOfUnit(GameUnit()); }

void ResetCalendar() {
    ScriptGameDate = kNewGameDate;
    GameCalendar = {};
    GameCalendar.forecast = DrawForecast();
    SetGameLength(1);
}

void AdvanceTime(int units) {
    if (GameSeason() == 6) {
        DecrementSceneCooldowns();
        if (GameYear() > 1330 && ScriptRand() % 3 != 0) SacredTimeClanScene();
    }
    CountDownPendingEntries(units);
    if ((GameUnit() + 1) % 2 == 1) ClanLink().ResetRaidsOnPlayer();
    ClanLink().SeasonUpdate(units);
    ScriptGameDate = static_cast<int16_t>(ScriptGameDate + units);
    if (GameUnit() == 6) {
        CGameCalendar& c = GameCalendar;
        c.previousForecast = c.forecast;
        c.forecast = DrawForecast();
        const int l = ScriptVarGetInt(kVarDifficultyBonus);
        // Each test redraws once and accepts the result. With l = 2, a 2 after a 1 is redrawn
        // here, while the next line needs both below 2. Before year 1333 a remaining 1 or 2 then
        // becomes 4.
        if (c.forecast <= l && c.previousForecast <= l) c.forecast = DrawForecast();
        if (c.forecast < l && c.previousForecast < l) c.forecast = DrawForecast();
        if (c.forecast < 3 && GameYear() < 2 * l + 1329) c.forecast = 4;
    }
    if (ScriptVarGetInt(kVarThreatRoads) < 0) ScriptVarSetInt(kVarThreatRoads, 0);
}

void SeasonTurn() {
    if (ScriptGameDate == GameCalendar.lastTurnDate) return;
    GameCalendar.lastTurnDate = ScriptGameDate;
    ClanLink().SeasonalAction();
    // The parity is that of the whole date, not the unit: with 11 units a year, unit 0 is even in
    // 1330 (14630) and odd in 1331 (14641).
    if (ScriptGameDate % 2 == 0) return;
    const CPendingScene* due = TakeDuePendingEntry(0);
    if (due && OccupiesTurn(*due)) return;
    const int coming = (ScriptGameDate + 1) % 11;
    // Outside the turn before unit 10 the pick is -1, which queues the seasonal pick; 0 queues
    // nothing.
    const int32_t pick = SeasonOfUnit(coming) == 6 ? PickSacredTimeScene() : -1;
    if (ScriptVarGetInt(kVarTutorial) != 0 && due) return;
    if (pick == 0) return;
    if (pick == -1)
        QueuePendingEvent(kSceneKindSeasonalPick, 0, 0);
    else
        QueueScene(pick, 0);
}

void SetGameLength(int16_t length) {
    GameCalendar.gameLength = length;
    ScriptVarSetInt(kVarGameLength, length);
}

}  // namespace wymr
