// Built-ins that reduce a set of clans or tribes to one value: the best or worst clan by a
// measure, a yes/no answer about the set, or a sum. Members are visited in member order and
// a later member must be strictly better, so the first of equal ones wins.
#include <cstdlib>
#include <vector>

#include "game/clan/flow/builtin_rows.h"
#include "game/clan/flow/clan_world_builtins.h"
#include "game/clan/record/tribe.h"
#include "game/scene/dice/dice.h"
#include "game/scene/interp/scene_interpreter.h"
#include "game/scene/interp/script_loaders.h"
#include "game/scene/vars/script_vars.h"

namespace wymr {

using clan_world::MembersOfKind;
using clan_world::Wealth;

namespace {

// arg: the built-in's second argument where it takes one (a deity mask), else 0.
using Measure = int (*)(CClan& p, CClan& c, int32_t arg);
using Test = bool (*)(CClan& p, CClan& c);

CClanRelation& Rel(CClan& p, CClan& c) { return p.Relation(c.index); }
// One sign is enough: a feud, a negative attitude, or resentment of 11 or more.
bool Hostile(CClan& p, CClan& c) {
    const CClanRelation& r = Rel(p, c);
    return r.feud > 0 || r.attitude < 0 || r.resentment > 10;
}

// One pick-a-clan opcode. The start value is the mark to beat, and a clan that only equals it is
// not chosen, so it also sets which clans can never win. With takesMask the opcode reads two
// operands instead of one.
struct Chooser {
    uint16_t opcode;
    int start;
    bool lowest;
    bool takesMask;
    Measure measure;
};

// A start of 0 shuts out clans that score 0, such as one with no cows in 0x694. 0x69B and 0x69E
// both seek the weakest clan, but 0x69B cannot pick one with a strength of 10000 or more.
constexpr Chooser kChoosers[] = {
    {0x68F, -10000, false, false, [](CClan& p, CClan& c, int32_t) { return int{Rel(p, c).attitude}; }},
    {0x690, -10000, false, false,
     [](CClan& p, CClan& c, int32_t) {
         const CClanRelation& r = Rel(p, c);
         // The large constants act as tiers above plain attitude. An ally with attitude 20 and
         // resentment 2 scores 20 + 5000 - 100 = 4920 and beats a clan without an alliance at
         // attitude 60, which scores 60.
         return r.attitude - (r.attitude <= 0 ? 1000 : 0) - (r.feud > 0 ? 6000 : 0) + (r.alliance > 0 ? 5000 : 0) -
                50 * r.resentment;
     }},
    {0x69F, 10000, true, false,
     [](CClan& p, CClan& c, int32_t) {
         const CClanRelation& r = Rel(p, c);
         // Lowest wins here, so a feud pulls the score down and an alliance lifts it. Attitude -20
         // with a feud and resentment 10 gives -20 - 5000 - 500 = -5520, while a neutral clan at
         // attitude 10 gives 1010.
         return r.attitude + (r.attitude >= 0 ? 1000 : 0) - (r.feud > 0 ? 5000 : 0) + (r.alliance > 0 ? 6000 : 0) -
                50 * r.resentment;
     }},
    {0x691, 0, false, true,
     [](CClan&, CClan& c, int32_t m) {
         const uint32_t mask = static_cast<uint32_t>(m);
         // Only the highest matching level counts, and one shared bit is a match. A clan with no
         // match scores 0, which does not beat the start value.
         return mask & c.greatTempleMask ? 3 : mask & c.templeMask ? 2 : mask & c.shrineMask ? 1 : 0;
     }},
    {0x693, 10000, true, false, [](CClan& p, CClan& c, int32_t) { return int{Rel(p, c).attitude}; }},
    {0x694, 0, false, false, [](CClan&, CClan& c, int32_t) { return int{c.cows}; }},
    {0x695, -9999, false, false, [](CClan& p, CClan& c, int32_t) { return int{Rel(p, c).favors}; }},
    {0x696, -9999, false, false, [](CClan&, CClan& c, int32_t) { return c.zones.Size(); }},
    {0x697, -9999, false, false, [](CClan& p, CClan& c, int32_t) { return int{Rel(p, c).resentment}; }},
    {0x698, 0, false, false, [](CClan&, CClan& c, int32_t) { return int{c.MilitaryStrength()}; }},
    {0x699, 10000, true, false,
     [](CClan& p, CClan& c, int32_t) { return std::abs(Rel(p, c).resentment - Rel(p, c).favors); }},
    {0x69B, 10000, true, false, [](CClan&, CClan& c, int32_t) { return int{c.MilitaryStrength()}; }},
    {0x69C, 32767, true, false, [](CClan&, CClan& c, int32_t) { return int{Wealth(c)}; }},
    {0x69D, -1, false, false, [](CClan&, CClan& c, int32_t) { return int{Wealth(c)}; }},
    {0x69E, 32767, true, false, [](CClan&, CClan& c, int32_t) { return int{c.MilitaryStrength()}; }},
};

// Yes/no over the members: any (or, with none, no) member passes.
struct SetTest {
    uint16_t opcode;
    bool none;
    Test test;
};

constexpr SetTest kSetTests[] = {
    {0x6BA, false, [](CClan& p, CClan& c) { return Rel(p, c).alliance > 0; }},
    {0x6BB, false, Hostile},
    {0x6BE, true, Hostile},
    {0x6BC, false, [](CClan& p, CClan& c) { return c.MilitaryStrength() < p.MilitaryStrength(); }},
    {0x6C0, false, [](CClan& p, CClan& c) { return c.MilitaryStrength() > p.MilitaryStrength(); }},
    {0x6BD, false, [](CClan& p, CClan& c) { return Rel(p, c).feud > 0; }},
    {0x6BF, false, [](CClan& p, CClan& c) { return Rel(p, c).favors < 0; }},
};

// The forces of a set: (empty, average strength, average healthy weaponthanes).
struct ForcesTest {
    uint16_t opcode;
    bool (*test)(bool empty, int strength, int weaponthanes);
};

// An empty set passes the first test and fails the other two. Those two can both hold: average
// strength 300 with 1 weaponthane is above one limit and below the other.
constexpr ForcesTest kForcesTests[] = {
    {0x6B7, [](bool e, int s, int w) { return e || (s >= 150 && s <= 250 && w > 2 && w <= 20); }},
    {0x6B8, [](bool e, int s, int w) { return !e && (s > 250 || w > 20); }},
    {0x6B9, [](bool e, int s, int w) { return !e && (s < 150 || w <= 2); }},
};

// Yes/no about one clan operand.
struct ClanTest {
    uint16_t opcode;
    Test test;
};

// The second row also requires that the player's tribe can be found, so equal tribe numbers with
// no tribe behind them do not count as a match.
constexpr ClanTest kClanTests[] = {
    {0x6C1, [](CClan&, CClan& c) { return c.HasMarkedZone(); }},
    {0x6C2, [](CClan& p, CClan& c) { return TribeById(p.tribe) && c.tribe == p.tribe; }},
    {0x6C3, [](CClan& p, CClan& c) { return Rel(p, c).adjacent; }},
};

// Sums over the members, in 16 bits; average divides by the member count.
struct Sum {
    uint16_t opcode;
    bool average;
    Measure measure;
};

// 0x6C5 and 0x6C6 split favors by sign, and both give totals of positive amounts: favors of 3 and
// -2 add 3 to the first and 2 to the second.
constexpr Sum kSums[] = {
    {0x6C4, true, [](CClan& p, CClan& c, int32_t) { return int{Rel(p, c).attitude}; }},
    {0x6C5, false, [](CClan& p, CClan& c, int32_t) { return Rel(p, c).favors > 0 ? int{Rel(p, c).favors} : 0; }},
    {0x6C6, false, [](CClan& p, CClan& c, int32_t) { return Rel(p, c).favors < 0 ? -Rel(p, c).favors : 0; }},
    {0x6C7, false, [](CClan& p, CClan& c, int32_t) { return int{Rel(p, c).counter49}; }},
    {0x6C8, false, [](CClan& p, CClan& c, int32_t) { return int{Rel(p, c).resentment}; }},
    {0x6C9, false, [](CClan& p, CClan& c, int32_t) { return int{Rel(p, c).counter91}; }},
};

template <typename Row, size_t N>
const Row& InstalledRow(const Row (&rows)[N], uint16_t opcode) {
    const Row* r = FindRow(rows, opcode);
    return r ? *r : rows[0];  // only installed opcodes reach here
}

// The clans of the operand (players' clan for an invalid index) with the player clan.
struct Operand {
    CClan* player = PlayerClan();
    std::vector<int> clans;
};

uint32_t ReadClans(CSceneInterpreter& interp, uint32_t next, Operand& out) {
    next = interp.EvalExpression(next);
    // The list stays empty without a player clan. Callers rely on this: they dereference the
    // player only inside loops over the clans.
    if (out.player) out.clans = MembersOfKind(ScriptAccumulator, kScriptClanTag);
    return next;
}

// The tribe with the best attitude towards the player; loaded as a tribe.
void ChooseTribe(const std::vector<int>& tribes, int start, bool lowest) {
    // The lowest flag turns the comparison round, so this finds either extreme. Ids without a
    // tribe are skipped, and tribe 0 is loaded when none beats the start value.
    int best = 0, bestValue = start;
    for (int id : tribes)
        if (const CTribe* t = TribeById(id); t && (lowest ? t->scriptValue < bestValue : t->scriptValue > bestValue))
            best = id, bestValue = t->scriptValue;
    ScriptLoadTribe(static_cast<int16_t>(best));
}

uint32_t ChooseClan(CSceneInterpreter& interp, uint16_t opcode, uint32_t next) {
    const Chooser& row = InstalledRow(kChoosers, opcode);
    bool bracketed = false;
    // The form read must match the opcode's operand count, or the returned index would not lie
    // just past its operands.
    next = row.takesMask ? interp.EvalFirstArg(next, bracketed) : interp.EvalExpression(next);
    // Kept as a copy, because reading the mask overwrites the accumulator.
    const CScriptValue x = ScriptAccumulator;
    int32_t mask = 0;
    if (row.takesMask) {
        next = interp.EvalFinalArg(next, bracketed);
        mask = ScriptAccumulator.ToInt();
    }
    // This opcode alone also accepts tribes, and then loads the tribe with the lowest value
    // instead of a clan.
    if (opcode == 0x693 && x.KindTag() == kScriptTribeTag) {
        ChooseTribe(MembersOfKind(x, kScriptTribeTag), 10000, true);
        return next;
    }
    // Anything that is neither tribe nor clan gives the integer 0 here, while the other opcodes go
    // on to the member loop.
    if (opcode == 0x693 && x.KindTag() != kScriptClanTag) {
        ScriptSetInt(0);
        return next;
    }
    CClan* p = PlayerClan();
    int best = 0, bestValue = row.start;
    // Without a player clan the list is empty, so the null pointer is not dereferenced.
    for (int i : p ? MembersOfKind(x, kScriptClanTag) : std::vector<int>{}) {
        CClan& c = *ClanByIndex(i);
        const int v = row.measure(*p, c, mask);
        // Strict comparison keeps the earliest of equals: attitudes 30, -5, -5 under a lowest row
        // pick the second clan. If nobody beats the start value, best stays 0 and that index is
        // loaded.
        if (row.lowest ? v < bestValue : v > bestValue) best = c.index, bestValue = v;
    }
    ScriptLoadClan(static_cast<int16_t>(best));
    return next;
}

// The clan to attack: grievance against goodwill, weighed by the clan's forces; the clans in
// variable 210 are spared, unless nobody is worth it and the dice pick from all of x.
int AttackValue(CClan& p, CClan& c) {
    const CClanRelation& r = Rel(p, c);
    // Grievance 10 with attitude -30 gives 70 + 20 = 90; a good attitude lowers the score.
    int score = 7 * r.grievance - (2 * r.attitude) / 3;
    // An alliance takes precedence, so a trade route with an ally takes nothing more off.
    if (r.alliance > 0) score -= 18;
    else if (r.tradeRoute) score -= 5;
    if (r.feud > 0) score += 5;
    if (c.enslaved) score += 10;
    const int wt = c.weaponthanes.healthy;
    // A clan with no healthy weaponthanes scores 0, which AttackTarget does not accept as a target
    // by merit.
    if (wt == 0) return 0;
    const int footmen = c.AvailableFootmen(kBattleRaid);
    // Either shortage cuts the score to a quarter, and full weight needs both larger forces. A
    // score of 90 becomes 22 with 3 weaponthanes, 45 with 6 weaponthanes and 150 footmen, and
    // stays 90 with 8 and 150.
    if (wt < 4 || footmen < 100) return score / 4;
    if (wt >= 8 && footmen >= 150) return score;
    return score / 2;
}

uint32_t AttackTarget(CSceneInterpreter& interp, uint16_t, uint32_t next) {
    Operand x;
    next = ReadClans(interp, next, x);
    const CScriptValue spared = ScriptVars[kVarNoRaidClans];
    int best = 0, bestValue = 0;
    for (int i : x.clans) {
        CClan& c = *ClanByIndex(i);
        // Set members are keyed by the kind tag in the high 16 bits and the index in the low 16.
        if (spared.Contains(kScriptClanTag << 16 | i)) continue;
        const int v = AttackValue(*x.player, c);
        // Starting from 0 means that only a positive score can win.
        if (v > bestValue) best = c.index, bestValue = v;
    }
    // The roll is over the whole operand, so a spared clan can still come up. The die counts from
    // 1, hence the subtraction; an empty operand is not rolled for and loads 0.
    if (best == 0 && !x.clans.empty())
        best = ClanByIndex(x.clans[static_cast<size_t>(RollDie(static_cast<int>(x.clans.size())) - 1)])->index;
    ScriptLoadClan(static_cast<int16_t>(best));
    return next;
}

// The last clan in the member list of a tribe (or of a clan's tribe).
uint32_t LastTribeMember(CSceneInterpreter& interp, uint16_t, uint32_t next) {
    next = interp.EvalExpression(next);
    const CScriptValue x = ScriptAccumulator;
    int tribe = x.TribeIndex();
    // A clan operand stands for its tribe. This lookup is made only when there is a player clan;
    // otherwise the operand's own tribe index is used.
    if (x.KindTag() == kScriptClanTag && PlayerClan()) tribe = ClanByIndex(x.ClanIndex())->tribe;
    const CTribe* t = TribeById(tribe);
    // An unknown tribe or one without members gives the integer 0, not a clan value.
    if (!t || t->members.empty()) ScriptSetInt(0);
    else ScriptLoadClan(t->members.back().clan);
    return next;
}

uint32_t LastRaidTarget(CSceneInterpreter&, uint16_t, uint32_t next) {
    // Reads the stored last raid made; without a player clan, index 0 is loaded.
    ScriptLoadClan(PlayerClan() ? PlayerClan()->lastRaidMade.clan : 0);
    return next;
}

uint32_t TestSet(CSceneInterpreter& interp, uint16_t opcode, uint32_t next) {
    const SetTest& row = InstalledRow(kSetTests, opcode);
    Operand x;
    next = ReadClans(interp, next, x);
    bool any = false;
    // Once one member passes, the rest are not tested.
    for (int i : x.clans) any = any || row.test(*x.player, *ClanByIndex(i));
    // For an empty set any stays false, so the none row answers true and the others false.
    ScriptSetBool(row.none ? !any : any);
    return next;
}

uint32_t TestForces(CSceneInterpreter& interp, uint16_t opcode, uint32_t next) {
    Operand x;
    next = ReadClans(interp, next, x);
    // Totals are kept in 16 bits, so a strength total above 32767 wraps before the average is
    // taken.
    int16_t strength = 0, weaponthanes = 0;
    for (int i : x.clans) {
        CClan& c = *ClanByIndex(i);
        strength = static_cast<int16_t>(strength + c.MilitaryStrength());
        weaponthanes = static_cast<int16_t>(weaponthanes + c.weaponthanes.healthy);
    }
    const int n = static_cast<int>(x.clans.size());
    // The checks on n prevent a division by zero. Strengths 200 and 120 average 160, and
    // weaponthanes 5 and 2 average 3 after truncation, so 0x6B7 is true.
    ScriptSetBool(InstalledRow(kForcesTests, opcode).test(n == 0, n ? strength / n : 0, n ? weaponthanes / n : 0));
    return next;
}

uint32_t TestClan(CSceneInterpreter& interp, uint16_t opcode, uint32_t next) {
    next = interp.EvalExpression(next);
    CClan* p = PlayerClan();
    // With no player clan the answer is false and the operand's clan is not looked up.
    ScriptSetBool(p && InstalledRow(kClanTests, opcode).test(*p, *ClanByIndex(ScriptAccumulator.ClanIndex())));
    return next;
}

uint32_t SumSet(CSceneInterpreter& interp, uint16_t opcode, uint32_t next) {
    const Sum& row = InstalledRow(kSums, opcode);
    Operand x;
    next = ReadClans(interp, next, x);
    int16_t sum = 0;
    // The sum is cut back to 16 bits after each member, so the order of additions does not change
    // the result.
    for (int i : x.clans) sum = static_cast<int16_t>(sum + row.measure(*x.player, *ClanByIndex(i), 0));
    const int n = static_cast<int>(x.clans.size());
    // The average truncates toward zero: -7 over two clans gives -3. An empty set gives 0.
    ScriptSetInt(row.average ? (n ? sum / n : 0) : sum);
    return next;
}

uint32_t AllyCount(CSceneInterpreter&, uint16_t, uint32_t next) {
    ScriptSetInt(PlayerClan() ? PlayerClan()->AllyCount() : 0);
    return next;
}

uint32_t TribeByAttitude(CSceneInterpreter& interp, uint16_t opcode, uint32_t next) {
    next = interp.EvalExpression(next);
    const bool lowest = opcode == 0x6D4;
    // The start value lies at the far end from the one sought: 10000 for the lowest, -10000 for
    // the highest.
    ChooseTribe(MembersOfKind(ScriptAccumulator, kScriptTribeTag), lowest ? 10000 : -10000, lowest);
    return next;
}

}  // namespace

// Table rows are registered by the loops, and their handler finds the row again by opcode. An
// opcode must therefore appear once within its table, as the first match is used, and must not be
// registered for a handler whose table lacks it.
void InstallClanChoiceBuiltins() {
    for (const Chooser& r : kChoosers) SetSceneBuiltin(r.opcode, ChooseClan);
    for (const SetTest& r : kSetTests) SetSceneBuiltin(r.opcode, TestSet);
    for (const ForcesTest& r : kForcesTests) SetSceneBuiltin(r.opcode, TestForces);
    for (const ClanTest& r : kClanTests) SetSceneBuiltin(r.opcode, TestClan);
    for (const Sum& r : kSums) SetSceneBuiltin(r.opcode, SumSet);
    SetSceneBuiltin(0x692, AttackTarget);
    SetSceneBuiltin(0x69A, LastTribeMember);
    SetSceneBuiltin(0x6CB, LastRaidTarget);
    SetSceneBuiltin(0x6CE, AllyCount);
    SetSceneBuiltin(0x6D3, TribeByAttitude);
    SetSceneBuiltin(0x6D4, TribeByAttitude);
}

}  // namespace wymr
