/*
 * Runs the scene opcodes for sacrifices, shrines, mysteries, mythwalks and ritual magic. Most are
 * rows in two tables, for one operand or a pair, which Rule and PairRule look up by opcode; the
 * rest have handlers of their own. Rules that answer a question leave the result in
 * ScriptAccumulator. Deities come either as a number or as a single bit of a mask, so check which
 * form a rule takes before reusing its operand.
 */
#include "game/clan/flow/deity_builtins.h"

#include <algorithm>

#include "game/clan/flow/player_rules.h"
#include "game/clan/world/world_content.h"
#include "game/scene/dice/dice.h"
#include "game/scene/interp/script_loaders.h"
#include "game/scene/vars/script_vars.h"

namespace wymr {

namespace {

// Mythwalks are 1..10; a larger number from scene code names none and changes nothing.
constexpr int kMythwalks = 10;

// The number is set first and the name is then attached to it, so a scene can use the value as
// either. Below 1 there is no name and the bare number stays.
void SetMystery(int16_t m) {
    ScriptSetInt(m);
    if (m >= 1) ScriptAccumulator.SetText(WorldMysteryName(m));
}

uint32_t Bits(const CScriptValue& x) { return static_cast<uint32_t>(x.ToInt()); }

// The mystery a leader of each job must have learned.
struct JobMystery {
    int job;
    int mystery;
};
constexpr JobMystery kJobMysteries[] = {{2, 13}, {3, 15}, {4, 6}, {5, 7}, {6, 8}, {7, 5}, {8, 9}};

bool LeaderKnowsMystery(CPlayerClan& p, int job) {
    // Without a leader for the job the answer is false, whatever the clan has learned.
    if (p.ChooseLeaderFor(job) < 1) return false;
    for (const JobMystery& j : kJobMysteries)
        if (j.job == job) return p.mysteryLevel[j.mystery] > 1;
    return false;
}

// The deity whose bit x is, 0 when x is no single deity's bit.
int DeityNamedBy(uint32_t bit) {
    for (int d = 1; d <= kDeities; ++d)
        if (bit == DeityBit(d)) return d;
    return 0;
}

// A sacrifice remembered without its blessing; x must be one deity's bit.
void RecordSacrifice(CPlayerClan& p, uint32_t bit) {
    if (bit == DeityBit(kDeityChaos)) {
        p.otherHolyPlaceMask |= bit;
        ScriptVarSetInt(kVarDeity12Sacrifices, ScriptVarGetInt(kVarDeity12Sacrifices) + 1);
    }
    if (bit == DeityBit(kDeityCows)) p.farmersMood = Sat16(p.farmersMood + ScriptVarGetInt(kVarDeity17MoodBonus));
    // The array starts at 0, so deity 3 uses entry 2; the test for 0 prevents an index of -1.
    if (const int d = DeityNamedBy(bit)) p.recentSacrifice[d - 1] = 11;
}

constexpr PlayerRule kRules[] = {
    {0x741, [](CPlayerClan& p, const CScriptValue& x) { RecordSacrifice(p, Bits(x)); }},
    // A value naming no single deity still marks its bits; only one deity's bit brings a blessing.
    {0x723,
     [](CPlayerClan& p, const CScriptValue& x) {
         p.BuildShrine(Bits(x));
         p.ReportMysteryProgress();
         p.ReportHolyPlaceProgress();
     }},
    {0x730, [](CPlayerClan& p, const CScriptValue& x) { p.AddDeityToList(Bits(x)); }},
    {0x731, [](CPlayerClan& p, const CScriptValue& x) { p.AdvanceDeityLevel(x.ToShort()); }},
    {0x724, [](CPlayerClan& p, const CScriptValue& x) { ScriptSetBool(LeaderKnowsMystery(p, x.ToInt())); }},
    {0x737,
     [](CPlayerClan& p, const CScriptValue& x) {
         // 1 to 10 asks about one mythwalk (3 reads entry 2), while 0 or less counts the active
         // ones.
         const int k = x.ToInt();
         if (k > kMythwalks) return;
         if (k >= 1) ScriptSetBool(p.mythwalkActive[k - 1]);
         else ScriptSetInt(static_cast<int32_t>(std::count(p.mythwalkActive, p.mythwalkActive + kMythwalks, true)));
     }},
    {0x73F,
     [](CPlayerClan& p, const CScriptValue& x) {
         // Zero or a negative number does the reverse of a valid one: it clears all ten instead of
         // marking one done.
         const int k = x.ToInt();
         if (k > kMythwalks) return;
         if (k >= 1) p.SetMythwalkDone(k, true);
         else
             for (int i = 1; i <= kMythwalks; ++i) p.SetMythwalkDone(i, false);
     }},
    // The person worships a deity that has a holy place of the clan's.
    {0x711,
     [](CPlayerClan& p, const CScriptValue& x) {
         // One shared bit is enough, whether the holy place is a shrine, a temple or a great
         // temple; an unknown person gives false.
         const CPerson* person = p.Person(x.PersonIndex());
         ScriptSetBool(person && (person->deityMask & (p.shrineMask | p.templeMask | p.greatTempleMask)) != 0);
     }},
    {0x73C, [](CPlayerClan&, const CScriptValue& x) { ScriptVarSetBool(kVarSafeExploration, x.IsTrue()); }},
};

constexpr PlayerPairRule kPairRules[] = {
    // (clan, d): a negative d is the old way of naming deities 15 and 2.
    {0x625,
     [](CPlayerClan&, const OperandPair& a) {
         int16_t d = a.second.ToShort();
         // -32768 becomes 15 and any other negative number, such as -1, becomes 2.
         if (d < 0) d = d == INT16_MIN ? 15 : 2;
         ClanByIndex(a.first.ClanIndex())->SetTempleLevel(d, 0);
     }},
    {0x732,
     [](CPlayerClan& p, const OperandPair& a) {
         SetMystery(p.GrantDeityKnowledge(a.first.ToInt(), a.second.ToInt()));
     }},
    {0x725,
     [](CPlayerClan&, const OperandPair& a) {
         ScriptSetBool(ClanByIndex(a.first.ClanIndex())->CanRaiseDeityLevel(a.second.ToShort()));
     }},
};

uint32_t Rule(CSceneInterpreter& interp, uint16_t opcode, uint32_t next) {
    return RunPlayerRule(kRules, interp, opcode, next);
}
uint32_t PairRule(CSceneInterpreter& interp, uint16_t opcode, uint32_t next) {
    return RunPlayerPairRule(kPairRules, interp, opcode, next);
}

uint32_t SpendRitualMagic(CSceneInterpreter&, uint16_t, uint32_t next) {
    CClan* p = PlayerClan();
    if (!p) return next;
    const int m = p->magic;
    // Magic 7 spends 2 and 3 spends 1. Negative magic is left as it is but still answers with a
    // penalty: -1 for -1 to -4, and -2 from -5 down.
    const int spent = m >= 5 ? 2 : m >= 1 ? 1 : 0;
    if (spent > 0) p->SetMagic(static_cast<int16_t>(m - spent));
    ScriptSetInt(spent > 0 ? spent : m < -4 ? -2 : m < 0 ? -1 : 0);
    return next;
}

uint32_t RandomMystery(CSceneInterpreter&, uint16_t, uint32_t next) {
    SetMystery(static_cast<int16_t>(RollDie(15)));
    return next;
}

uint32_t RandomRaisableMystery(CSceneInterpreter&, uint16_t, uint32_t next) {
    // Set beforehand, so both early exits answer 0.
    ScriptSetInt(0);
    CPlayerClan* p = ThePlayerClan();
    // This check guards the loop below, which ends only when some mystery from 1 to 15 can be
    // raised.
    if (!p || !p->CanRaiseDeityLevel(-1)) return next;
    int16_t m = 0;
    // Drawing again until one fits gives each raisable mystery the same chance.
    do m = static_cast<int16_t>(RollDie(15));
    while (!p->CanRaiseDeityLevel(m));
    SetMystery(m);
    return next;
}

}  // namespace

void InstallDeityBuiltins() {
    for (const PlayerRule& r : kRules) SetSceneBuiltin(r.opcode, Rule);
    for (const PlayerPairRule& r : kPairRules) SetSceneBuiltin(r.opcode, PairRule);
    SetSceneBuiltin(0x6ED, SpendRitualMagic);
    SetSceneBuiltin(0x738, RandomMystery);
    SetSceneBuiltin(0x739, RandomRaisableMystery);
}

}  // namespace wymr
