// A game some years in, built through the clan model's own operations, in which every section
// of the saved game holds something: 44 clans with persons, relations and distinct crafts, a
// treasure, a tribe, variables, explored hexes, a small map with owners, queued entries, the
// calendar and omen, and a saga over three years. The world's names must be loaded first.
#pragma once

#include "game/clan/people/person.h"
#include "game/clan/record/clan.h"
#include "game/clan/record/tribe.h"
#include "game/clan/world/exploration_grid.h"
#include "game/scene/calendar/game_calendar.h"
#include "game/scene/file/scene_file.h"
#include "game/scene/interp/scene_interpreter.h"
#include "game/scene/omen/year_omen.h"
#include "game/scene/pending/pending_queue.h"
#include "game/scene/saga/saga_log.h"
#include "game/scene/vars/script_vars.h"
#include "tests/game/clan/map_fixture.h"

namespace save_test {

using namespace wymr;

inline void MakeMidGame() {
    FillNamePool(false);
    new CPlayerClan(true);
    for (int i = 2; i <= 44; ++i) new CClan(true);
    clan_test::MakeMap({{1, {1, 2}}, {1, {3}}, {2, {4}}, {3, {5}}, {0, {5}}, {0, {}, CMapZone::kReserved}});
    for (int i = 0; i < 6; ++i) PlayerClan()->AddRandomPerson();
    ClanByIndex(5)->EnsureChief();
    PlayerClan()->Relation(3).attitude = -20;
    PlayerClan()->Relation(3).feud = 1;
    ClanByIndex(9)->Relation(1).contact = 3;
    // Crafts that a version-1 file (one byte each) can hold too.
    for (CClan* c : Clans())
        for (int k = 0; k < 7; ++k) c->crafts[k] = static_cast<int16_t>(c->index * 5 + k);
    ResetTreasurePool();
    PlayerClan()->GainTreasure(DrawFromPool());
    CTribe* tribe = new CTribe("Haldrun");
    for (int16_t c = 2; c <= 4; ++c) ClanByIndex(c)->JoinTribe(tribe->id);
    ScriptVarSetInt(300, 7);
    ScriptVarSetText(kVarNewLine, "\n");
    SetExplorationCell(0, 0, true);
    SetExplorationCell(31, 26, true);
    SetExplorationCell(5, 7, true);
    QueueScene(30, 2);
    QueuePendingMission(kMissionRaid, 3, 5, 2);
    if (int16_t* plays = ScenePlayCounts()) plays[0] = 4;
    YearOmen = kOmenBadForExploring;
    GameCalendar.forecast = 5, GameCalendar.previousForecast = 3, GameCalendar.gameLength = 2;
    ScriptGameDate = kNewGameDate + 11 * 3 + 4;
    SagaLog().Reset();
    SagaLog().Append("The clan was founded.", 1328);
    SagaLog().Append("Cows were lost.", 1330);
    SagaLog().Append("A feast.", 1330);
}

}  // namespace save_test
