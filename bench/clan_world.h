// The clan benchmarks' world: the rules' generator counting its draws, and a fresh world of
// the player's clan and 43 others on a fixed seed.
#pragma once

#include "game/clan/people/person.h"
#include "game/clan/record/clan.h"
#include "game/scene/calendar/game_calendar.h"
#include "game/scene/pending/pending_queue.h"
#include "game/scene/random/script_random.h"
#include "game/scene/vars/script_vars.h"

namespace bench {

using namespace wymr;

class CountingRandom : public CRandom15 {
public:
    int Next() override {
        ++draws;
        return CRandom15::Next();
    }
    long draws = 0;
};

inline void NewClanWorld(CountingRandom& random) {
    SetScriptRandom(&random);
    random.Seed(1234);
    ScriptResetAllVars();
    ResetClans();
    ResetPersonPools();
    ResetNamePools();
    ClearPendingQueue();
    ResetCalendar();
    FillNamePool(false);
    new CPlayerClan(true);
    for (int i = 2; i <= 44; ++i) new CClan(true);
}

}  // namespace bench
