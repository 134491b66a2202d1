#include "game/clan/flow/treasure_builtins.h"

#include <algorithm>
#include <initializer_list>

#include "game/clan/flow/player_rules.h"
#include "game/clan/world/world_content.h"
#include "game/scene/interp/script_loaders.h"

namespace wymr {

namespace {

// A kind outside 1..133 from scene code names no treasure: the rules that act on one then
// change nothing and leave the accumulator as the operand left it.
bool ValidKind(int t) { return TreasureSet::Valid(t); }

bool Listed(std::initializer_list<int16_t> kinds, int16_t t) {
    return std::find(kinds.begin(), kinds.end(), t) != kinds.end();
}

// The number t carrying the treasure's name; 0 with empty text for none.
void SetKindWithName(int16_t t) {
    ScriptSetInt(t);
    if (t != 0) ScriptAccumulator.SetText(WorldTreasureName(t));
}

CClan& ClanOf(const CScriptValue& v) { return *ClanByIndex(v.ClanIndex()); }

struct KindValue {
    int16_t kind;
    int16_t value;
};
constexpr KindValue kKindValues[] = {{9, 1},   {73, 1},  {25, -2},  {28, -2},  {87, -2},
                                     {125, -2}, {46, -1}, {101, -1}, {103, -3}};

// A clan with too little to give gets a treasure still to be found, or the common one.
void GiveFoundTreasure(CClan& c, bool onlyWhenEmpty) {
    if (const int16_t t = DrawFromPool(); t != 0) c.GainTreasure(t);
    else if (!onlyWhenEmpty || c.treasures.TreasureKindsOwned() == 0) c.GainTreasure(103);
}

constexpr int kMaxRedraws = 100;

// A treasure clan c can give up: never one the story still needs.
int16_t GivableTreasure(CClan& c) {
    if (!c.IsPlayer() && c.treasures.TreasureKindsOwned() <= 1) GiveFoundTreasure(c, true);
    auto kept = [&c](int16_t t) { return Listed({15, 16, 26, 43, 100, 123}, t) || (t == 47 && c.index == 9); };
    int16_t t = c.treasures.RandomTreasureFromSet();
    for (int redraws = 0; kept(t); t = c.treasures.RandomTreasureFromSet()) {
        if (++redraws > kMaxRedraws) return 0;
        if (redraws == 50 && !c.IsPlayer()) GiveFoundTreasure(c, false);
    }
    return t;
}

// A random treasure of the player clan, drawn again while it is one the scene must not name;
// favoured is the answer whenever it is owned.
void PickPlayerTreasure(CClan& p, std::initializer_list<int16_t> skip, int16_t favoured) {
    ScriptSetInt(0);
    int16_t t = p.treasures.RandomTreasureFromSet();
    if (t == 0) return;
    if (favoured != 0 && p.treasures.TreasureOwned(favoured)) {
        t = favoured;
    } else {
        for (int redraws = 0; Listed(skip, t); t = p.treasures.RandomTreasureFromSet())
            if (++redraws > kMaxRedraws) return;
    }
    SetKindWithName(t);
}

constexpr PlayerRule kKindRules[] = {
    {0x61E,
     [](CPlayerClan& p, const CScriptValue& x) {
         if (ValidKind(x.ToShort())) p.GainTreasure(x.ToShort());
     }},
    {0x626, [](CPlayerClan& p, const CScriptValue& x) { ScriptSetBool(p.LoseTreasure(x.ToShort())); }},
    {0x72D,
     [](CPlayerClan& p, const CScriptValue& x) {
         const int16_t t = x.ToShort();
         if (t == 0) ScriptSetInt(p.treasures.TreasureKindsOwned());
         else ScriptSetBool(p.treasures.TreasureOwned(t));
     }},
    {0x742,
     [](CPlayerClan&, const CScriptValue& x) {
         const int16_t t = x.ToShort();
         if (!ValidKind(t)) return;
         ScriptAccumulator = CScriptValue(static_cast<int32_t>(kScriptTreasureTag) << 16 | t, 0);
         ScriptAccumulator.SetText(WorldTreasureName(t));
     }},
    {0x743,
     [](CPlayerClan& p, const CScriptValue& x) {
         if (ValidKind(x.ToShort())) ScriptAccumulator.SetText(p.TreasureDescription(x.ToShort(), false));
     }},
    // The article spoken before the name; these kinds go without one.
    {0x744,
     [](CPlayerClan&, const CScriptValue& x) {
         const int16_t t = x.ToShort();
         if (!ValidKind(t)) return;
         const bool bare = Listed({3, 4, 15, 29, 30, 31, 32, 33, 34, 35, 36, 52, 57, 58, 61, 62, 63, 64, 65, 68, 83,
                                   86, 109, 116, 117, 119, 120, 128, 132, 133},
                                  t);
         ScriptAccumulator.SetText(bare ? " " : " the ");
     }},
    {0x633,
     [](CPlayerClan&, const CScriptValue& x) {
         int16_t value = 0;
         for (const KindValue& k : kKindValues)
             if (k.kind == x.ToShort()) value = k.value;
         ScriptSetInt(value);
     }},
    {0x630, [](CPlayerClan&, const CScriptValue& x) { SetKindWithName(ClanOf(x).treasures.RandomTreasureFromSet()); }},
    {0x632, [](CPlayerClan&, const CScriptValue& x) { SetKindWithName(GivableTreasure(ClanOf(x))); }},
};

constexpr PlayerPairRule kPairRules[] = {
    // (clan, t): taken from a clan that exists.
    {0x61F,
     [](CPlayerClan& p, const OperandPair& a) {
         const int16_t t = a.second.ToShort();
         if (!ValidKind(t) || a.first.ClanIndex() < 1) return;
         ClanOf(a.first).LoseTreasure(t);
         p.GainTreasure(t);
     }},
    // (clan, t): handed to the clan.
    {0x638,
     [](CPlayerClan& p, const OperandPair& a) {
         const int16_t t = a.second.ToShort();
         if (!ValidKind(t)) return;
         ClanOf(a.first).GainTreasure(t);
         p.LoseTreasure(t);
     }},
    // (person, t): the bearer, owned or not; the person is -1 or one of the clan's.
    {0x70C,
     [](CPlayerClan& p, const OperandPair& a) {
         const int16_t person = a.first.ToShort(), t = a.second.ToShort();
         if (ValidKind(t) && (person == -1 || p.Person(person))) p.treasures.bearer[t - 1] = person;
     }},
};

uint32_t KindRule(CSceneInterpreter& interp, uint16_t opcode, uint32_t next) {
    return RunPlayerRule(kKindRules, interp, opcode, next);
}
uint32_t PairRule(CSceneInterpreter& interp, uint16_t opcode, uint32_t next) {
    return RunPlayerPairRule(kPairRules, interp, opcode, next);
}

uint32_t OwnsNone(CSceneInterpreter&, uint16_t, uint32_t next) {
    CClan* p = PlayerClan();
    ScriptSetBool(!p || p->treasures.TreasureKindsOwned() == 0);
    return next;
}

uint32_t AnyToSpeakOf(CSceneInterpreter&, uint16_t, uint32_t next) {
    if (CClan* p = PlayerClan()) PickPlayerTreasure(*p, {15, 45, 100, 103, 109}, 0);
    return next;
}

uint32_t AnyButTheStorys(CSceneInterpreter&, uint16_t, uint32_t next) {
    if (CClan* p = PlayerClan()) PickPlayerTreasure(*p, {10, 15, 16, 25, 26, 43, 47, 100, 107, 114, 123}, 62);
    return next;
}

}  // namespace

void InstallTreasureBuiltins() {
    for (const PlayerRule& r : kKindRules) SetSceneBuiltin(r.opcode, KindRule);
    for (const PlayerPairRule& r : kPairRules) SetSceneBuiltin(r.opcode, PairRule);
    SetSceneBuiltin(0x72C, OwnsNone);
    SetSceneBuiltin(0x62F, AnyToSpeakOf);
    SetSceneBuiltin(0x73E, AnyButTheStorys);
}

}  // namespace wymr
