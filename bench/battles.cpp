// Battles per second: a tribe raiding the player (briefing, fight and results) and the
// player's cattle raid on a neighbour, each against as many bare draws of the rules'
// generator as the battle took on average.
#include <benchmark/benchmark.h>

#include "bench/clan_world.h"
#include "bench/ratio_reporter.h"
#include "game/clan/combat/raid_rules.h"
#include "game/clan/people/person.h"
#include "game/clan/record/clan.h"
#include "game/scene/calendar/game_calendar.h"
#include "game/scene/interp/scene_interpreter.h"
#include "game/scene/interp/script_loaders.h"
#include "game/scene/pending/pending_queue.h"
#include "game/scene/random/script_random.h"
#include "game/scene/saga/saga_log.h"
#include "game/scene/vars/script_vars.h"

using namespace wymr;

namespace {

// Shared by both raids: NewClanWorld installs it as the script generator, so the battles' draws
// are counted in its running total.
bench::CountingRandom g_random;
// Each raid benchmark stores its average here for its draws benchmark to read later; 0 means that
// the raid has not run.
double g_drawsPerTribeRaid = 0, g_drawsPerCattleRaid = 0;

// NewClanWorld leaves the saga alone, so it is cleared here. The date goes in last, after the
// calendar reset: 1335 * 11 + 2 = 14687.
void NewWorld() {
    SagaClear();
    bench::NewClanWorld(g_random);
    ScriptGameDate = 1335 * 11 + 2;
}

// The counts a battle changes, back to where they were, so that every battle is alike.
void Restore(CClan& c, int16_t weaponthanes, int16_t farmers) {
    // The generator is not reseeded between battles, so their draws can still differ; hence the
    // averages.
    c.weaponthanes = {weaponthanes, 0, 0, 0};
    c.farmers = {farmers, 0, 0, 0};
    c.cows = 300, c.goods = 300, c.food = 2000, c.horses = 40, c.magic = 5;
    c.thralls = {10, 0, 0, 0};
    c.raidsMade.clear();
    c.raidsSuffered.clear();
}

// Callers pass a count that starts at 1, so the saga is emptied after battles 256, 512 and so on,
// which bounds its growth without paying for a clear each time.
void AfterBattle(long n) {
    ClearPendingQueue();
    if (n % 256 == 0) SagaClear();
}

void TribeRaid(benchmark::State& state) {
    NewWorld();
    CPlayerClan& p = *ThePlayerClan();
    long n = 0;
    // Read after NewWorld, so that the draws spent building the world are left out.
    const long before = g_random.draws;
    for (auto _ : state) {
        Restore(p, 12, 300);
        // -1 stands in place of a clan: the raiders are a tribe.
        ScriptVarSetInt(kVarOpponent, -1);
        p.BattleBriefing(kBattleRaidOnClan);
        p.FightDefence(0, 0, kDriveOff, kCharge, 0);
        benchmark::DoNotOptimize(p.battle.result);
        AfterBattle(++n);
    }
    // The library may run this function several times with growing iteration counts; the last
    // run's average stays.
    g_drawsPerTribeRaid = static_cast<double>(g_random.draws - before) / static_cast<double>(state.iterations());
    state.counters["draws/battle"] = g_drawsPerTribeRaid;
    state.SetItemsProcessed(state.iterations());
}

void CattleRaid(benchmark::State& state) {
    NewWorld();
    CPlayerClan& p = *ThePlayerClan();
    CClan& target = *ClanByIndex(2);
    long n = 0;
    const long before = g_random.draws;
    for (auto _ : state) {
        Restore(p, 12, 300);
        Restore(target, 8, 200);
        // Loading leaves clan 2 in the accumulator, which is then copied to the opponent variable.
        ScriptLoadClan(2);
        ScriptVars[kVarOpponent] = ScriptAccumulator;
        // The party stays within the restored strength: 20 of 300 farmers and 4 of 12
        // weaponthanes.
        ScriptVarSetInt(kVarFootmen, 20);
        ScriptVarSetInt(kVarWeaponthanes, 4);
        ScriptVarSetInt(kVarFollowers, 0);
        p.battle.raidKind = kMissionCattleRaid;
        TheRaidForces().cattleRaidSpotted = true;
        p.BattleBriefing(kBattleCattleRaid);
        p.RunRaid(0, 0, kPlunder, kSkirmish, 0);
        benchmark::DoNotOptimize(p.battle.result);
        AfterBattle(++n);
    }
    g_drawsPerCattleRaid = static_cast<double>(g_random.draws - before) / static_cast<double>(state.iterations());
    state.counters["draws/battle"] = g_drawsPerCattleRaid;
    state.SetItemsProcessed(state.iterations());
}

// The average is cut to a whole number, 57.8 giving 57 draws per iteration. Without one, as when a
// filter skips the raid, 100 draws are timed.
void Draws(benchmark::State& state, double perBattle) {
    CRandom15 random;
    const long n = perBattle > 0 ? static_cast<long>(perBattle) : 100;
    for (auto _ : state) {
        int sum = 0;
        for (long i = 0; i < n; ++i) sum += random.Next();
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations());
}
// The average is read when the benchmark runs, not when it is registered.
void TribeRaidDraws(benchmark::State& state) { Draws(state, g_drawsPerTribeRaid); }
void CattleRaidDraws(benchmark::State& state) { Draws(state, g_drawsPerCattleRaid); }

// Benchmarks run in the order of registration, so each raid must stand before its draws.
BENCHMARK(TribeRaid);
BENCHMARK(TribeRaidDraws);
BENCHMARK(CattleRaid);
BENCHMARK(CattleRaidDraws);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The times exist only once the run is over. The ratio tells how many times longer a battle
    // takes than its random draws alone.
    reporter.PrintTimeRatio("TribeRaid", "TribeRaidDraws");
    reporter.PrintTimeRatio("CattleRaid", "CattleRaidDraws");
    benchmark::Shutdown();
    return 0;
}
