/*
 * Scene opcodes that judge the player clan and its raiding parties. A handler evaluates its
 * operand, if it has one, leaves its answer in the script accumulator and returns the position
 * where the scene code goes on. The party is held in the footmen and weaponthane script variables:
 * the rating handlers read them, while the casualty handlers lower them together with the clan's
 * own people. None of this is reachable from a scene until InstallStoreBuiltins has registered the
 * opcodes.
 */
#include "game/clan/flow/store_builtins.h"

#include <algorithm>
#include <cstdint>
#include <initializer_list>

#include "game/clan/flow/player_rules.h"
#include "game/clan/record/clan.h"
#include "game/scene/dice/dice.h"
#include "game/scene/interp/script_loaders.h"
#include "game/scene/pending/pending_queue.h"
#include "game/scene/vars/script_vars.h"

namespace wymr {

namespace {

// Saturated: a rich clan's sum would otherwise wrap to a negative wealth.
int16_t SaturatedWealth(const CClan& c) { return Sat16(c.StoredWealth()); }
int Thralls(const CClan& c) { return c.thralls.healthy; }
// Each division drops its remainder before the sum, so 480 sheep, 40 horses and 100 cows need 2 +
// 1 + 2 = 5, and 239 sheep alone need nothing.
int HerdPasture(const CClan& c) { return c.SheepCount() / 240 + c.horses / 36 + c.cows / 40; }

// The weaponthanes against the lands they guard (strong: enough to spare; weak: too few).
bool WeaponthanesHold(CClan& c, bool strong) {
    const int32_t v = ScriptVarGetInt(kVarStrengthOverride);
    const bool helped = c.treasures.TreasureOwned(37) || ScriptVars[kVarForceStrong].IsTrue();
    // A negative override settles both questions as weak. A positive one settles only the strong
    // question; the weak one still goes by the numbers unless the clan is helped.
    if (v < 0) return !strong;
    if (strong && (helped || v > 0)) return true;
    if (!strong && helped) return false;
    const int b = c.IsBlessingActive(16, 0) ? 2 : 0;
    const int zones = c.zones.Size();
    // Three zones ask for 2 more, four or more for 5.
    const int reach = (zones > 2 ? 2 : 0) + (zones > 3 ? 3 : 0);
    const int half = c.HalfWeaponthanesDown();
    // The two tests leave a gap: with no blessing, at most two zones and both halves at 8, the
    // clan is neither strong (above 9) nor weak (below 7).
    if (strong) return b + c.HalfWeaponthanes() > 9 && b + half > reach + 9;
    return b + c.HalfWeaponthanes() < 7 || b + half < reach + 7;
}

struct Assessment {
    uint16_t opcode;
    bool (*test)(CClan& c);
};
// Paired rows also leave a middle ground where both are false: with 100 people, 6 thralls are
// still few (90 < 100) and 9 are many (108 > 100), but 7 or 8 are neither. Multiplying instead of
// dividing keeps remainders from shifting these limits.
constexpr Assessment kAssessments[] = {
    {0x6F0, [](CClan& c) { return c.food > c.PeopleCount(); }},
    {0x6F1, [](CClan& c) { return c.food > 2 * c.PeopleCount(); }},
    {0x6F3, [](CClan& c) { return 15 * Thralls(c) < c.PeopleCount(); }},
    {0x6F4, [](CClan& c) { return 12 * Thralls(c) > c.PeopleCount(); }},
    {0x6F7, [](CClan& c) { return SaturatedWealth(c) < c.PeopleCount(); }},
    {0x6F8, [](CClan& c) { return 2 * c.PeopleCount() < SaturatedWealth(c); }},
    {0x6FB, [](CClan& c) { return c.cows > c.PeopleCount() && c.SheepCount() > 600; }},
    {0x6FC, [](CClan& c) { return !(c.cows >= c.PeopleCount() && c.SheepCount() >= 500); }},
    {0x6FD, [](CClan& c) { return c.pasture >= HerdPasture(c) * 1.25; }},
    {0x6FF, [](CClan& c) { return HerdPasture(c) * 1.1 >= c.pasture; }},
    {0x6FE, [](CClan& c) { return c.zones.Size() > 1 && c.pasture + c.wildLand + c.fields > 240; }},
    {0x735, [](CClan& c) { return WeaponthanesHold(c, true); }},
    {0x736, [](CClan& c) { return WeaponthanesHold(c, false); }},
    {0x746, [](CClan& c) { return c.lastRaidSuffered.result == -1; }},
    {0x747, [](CClan& c) { return c.lastRaidMade.result == -1; }},
    {0x748, [](CClan& c) { return c.lastRaidMade.result == 1; }},
};

// Serves every row of the table, finding its test by opcode. Without a player clan the answer is
// false, whichever question was asked.
uint32_t Assess(CSceneInterpreter&, uint16_t opcode, uint32_t next) {
    CClan* p = PlayerClan();
    for (const Assessment& a : kAssessments)
        if (a.opcode == opcode) ScriptSetBool(p && a.test(*p));
    return next;
}

// Asks about the clan named by the operand, not just the player's. An index that finds no clan
// gives false, and food equal to the people is enough.
uint32_t ClanGoesHungry(CSceneInterpreter& interp, uint16_t, uint32_t next) {
    next = interp.EvalExpression(next);
    CClan* c = ClanByIndex(ScriptAccumulator.ClanIndex());
    ScriptSetBool(c && c->food < c->PeopleCount());
    return next;
}

// How many of the bounds q reaches: a rating 0..count.
int Band(int64_t q, std::initializer_list<int> bounds) {
    // The count is a rating because callers list the bounds in ascending order: 7 against 2, 7,
    // 15, 30, 45 reaches two of them and rates 2.
    return static_cast<int>(std::count_if(bounds.begin(), bounds.end(), [q](int b) { return q >= b; }));
}

// A weaponthane weighs as much as five footmen.
int Party() { return ScriptVarGetInt(kVarFootmen) + 5 * ScriptVarGetInt(kVarWeaponthanes); }

// A party or an offering measured against x; 0 leaves the accumulator holding it.
uint32_t RatePartyAgainst(CSceneInterpreter& interp, uint16_t, uint32_t next) {
    next = interp.EvalExpression(next);
    const int64_t n = ScriptAccumulator.ToInt();
    // 20 footmen and 4 weaponthanes make 40; against 5 that is 8, which rates 2.
    if (n != 0) ScriptSetInt(Band(Party() / n, {2, 7, 15, 30, 45}));
    return next;
}

uint32_t RateOffering(CSceneInterpreter& interp, uint16_t, uint32_t next) {
    next = interp.EvalExpression(next);
    int64_t n = ScriptAccumulator.ToInt();
    CClan* p = PlayerClan();
    if (n == 0 || !p) return next;
    // Tribe members are expected to give more: 10 becomes 20, or 25 with the kingship, so an
    // offering worth 100 drops from rating 3 to 2.
    if (p->tribe > 0) n = 2 * n + (p->holdsKingship ? 5 : 0);
    const double offered = ScriptVars[kVarOfferedGoods].ToDouble() + (ScriptVars[kVarOfferedFood].ToDouble() * 0.5 + ScriptVars[kVarOfferedCows].ToDouble());
    ScriptSetInt(Band(static_cast<int64_t>(offered) / n, {1, 4, 8, 15, 22}));
    return next;
}

// (their strength, divisor): how the player's raid goes, -4 .. 11.
uint32_t RaidOutcome(CSceneInterpreter& interp, uint16_t, uint32_t next) {
    OperandPair args;
    next = ReadOperandPair(interp, next, args);
    const int64_t x = args.first.ToInt(), y = args.second.ToInt();
    CClan* c = PlayerClan();
    if (y == 0 || !c) return next;
    const int p = Party();
    int bonus = 0;
    // A party that takes most of the clan's fighters leaves the home open.
    if (p > 0.6 * (c->AvailableFootmen(kBattleRaidOnClan) + 5 * c->weaponthanes.healthy)) {
        // Every two weaponthanes left at home take a point off the chance of scene 817, down to a
        // floor of 10: with 30 healthy and 10 in the party, it is 37 - 10 = 27.
        const int t = std::max(10, 37 - (c->weaponthanes.healthy - ScriptVarGetInt(kVarWeaponthanes)) / 2);
        if (RollDie(100) <= t) QueueScene(817, 0);
        bonus = RollDie(2);
    }
    // Taking off 4 puts an even match at 0. A party of 40 against 60 with divisor 8 gives -20 / 8
    // = -2, which reaches three bounds and rates -1.
    const int r = Band((p - x) / y, {-10, -5, -2, 0, 2, 7, 15, 30, 45}) - 4;
    // The die adds 0 to 4 on top, so the best band of 5 with a bonus of 2 can reach 11.
    ScriptSetInt(r + bonus + 5 - RollDie(5));
    return next;
}

// A healthy one of the group is wounded; false when there is none.
bool WoundOne(CPopulationGroup& g) {
    if (g.healthy <= 0) return false;
    --g.healthy;
    g.wounded = Sat16(g.wounded + 1);
    return true;
}

struct Losses {
    int footmen = 0, thanes = 0;
};

// n of the party's footmen (variable 87) and weaponthanes (variable 89) are struck, each one
// drawn by the share of its kind; the variables keep who is left.
template <typename HitThane, typename HitFootman>
Losses StrikeParty(int n, HitThane hitThane, HitFootman hitFootman) {
    // The hit callbacks change the clan while these local counts track the party, so a loss is
    // counted even when a callback finds nobody healthy to strike. The loop stops when the party
    // is used up, however large n is.
    int f = ScriptVarGetInt(kVarFootmen), w = ScriptVarGetInt(kVarWeaponthanes);
    Losses lost;
    for (; n > 0 && f + w > 0; --n) {
        // With 6 footmen and 2 weaponthanes, a roll of 7 or 8 out of 8 strikes a weaponthane.
        if (RollDie(f + w) > f) {
            hitThane();
            --w, ++lost.thanes;
        } else {
            hitFootman();
            --f, ++lost.footmen;
        }
    }
    ScriptVarSetInt(kVarFootmen, f);
    ScriptVarSetInt(kVarWeaponthanes, w);
    return lost;
}

uint32_t PartyCasualties(CSceneInterpreter& interp, uint16_t, uint32_t next) {
    next = interp.EvalExpression(next);
    const int n = ScriptAccumulator.ToShort();
    CClan* c = PlayerClan();
    if (!c) return next;
    const Losses hurt = StrikeParty(
        n,
        [c] {
            // Nobody is wounded who is not there to be.
            if (c->weaponthanes.healthy > 0) {
                c->weaponthanes.wounded = Sat16(c->weaponthanes.wounded + 1);
                c->SetWeaponthanes(static_cast<int16_t>(c->weaponthanes.healthy - 1));
            }
        },
        [c] {
            // Footmen come from two groups: hunters are hurt only when no healthy farmer is left.
            if (!WoundOne(c->farmers)) WoundOne(c->hunters);
        });
    ScriptVarSetInt(kVarOurFootmenWounded, hurt.footmen);
    ScriptVarSetInt(kVarOurWeaponthanesWounded, hurt.thanes);
    return next;
}

// Losses of a fight that the scene tells: the party's dead.
uint32_t FightCasualties(CSceneInterpreter& interp, uint16_t, uint32_t next) {
    next = interp.EvalExpression(next);
    const int n = ScriptAccumulator.ToShort();
    CClan* p = PlayerClan();
    if (!p) return next;
    // The chance grows with the casualties asked for, not those found: 3 succeed on a roll of 3 or
    // less, 10 or more on any roll.
    if (p->treasures.TreasureOwned(75) && n >= RollDie(10)) p->SetMagic(Sat16(p->magic + 1));
    const Losses lost = StrikeParty(
        n, [p] { p->SetWeaponthanes(static_cast<int16_t>(p->weaponthanes.healthy - 1)); },
        [p] {
            // The dead leave the healthy count without joining the wounded, farmers before
            // hunters.
            if (p->farmers.healthy > 0) --p->farmers.healthy;
            else if (p->hunters.healthy > 0) --p->hunters.healthy;
        });
    ScriptVarSetInt(kVarOurFootmenKilled, lost.footmen);
    ScriptVarSetInt(kVarOurWeaponthanesKilled, lost.thanes);
    return next;
}

}  // namespace

void InstallStoreBuiltins() {
    // Registration follows the table, so a new row needs no line of its own here.
    for (const Assessment& a : kAssessments) SetSceneBuiltin(a.opcode, Assess);
    SetSceneBuiltin(0x6F2, ClanGoesHungry);
    SetSceneBuiltin(0x6F9, RatePartyAgainst);
    SetSceneBuiltin(0x6FA, RateOffering);
    SetSceneBuiltin(0x700, RaidOutcome);
    SetSceneBuiltin(0x701, PartyCasualties);
    SetSceneBuiltin(0x6E7, FightCasualties);
}

}  // namespace wymr
