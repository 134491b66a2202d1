/*
 * Answers scene opcodes with sets of clans, left in ScriptAccumulator. Rule tables pair an opcode
 * with a test on the player clan and a candidate: BuildSet starts a set from the clan registry or
 * from the player's relation records, and FilterSet narrows the set its operand yields.
 * TribeMembers does the same job from a tribe's member list. The install function binds the rows
 * to their handlers, so a new condition in an existing family needs just a new row.
 */
#include "game/clan/flow/clan_set_builtins.h"

#include "game/clan/flow/builtin_rows.h"
#include "game/clan/record/clan.h"
#include "game/clan/record/tribe.h"
#include <vector>

#include "game/scene/interp/scene_interpreter.h"
#include "game/scene/interp/script_loaders.h"

namespace wymr {

namespace {

using ClanPairTest = bool (*)(CClan& player, CClan& c);

// The chief's sex, 0 when there is none; other clans get a chief when they have none.
int ChiefSex(CClan& c) {
    // A clan still without a chief gives 0, which passes neither 0x6AB (sex 2) nor 0x6AC (sex 1),
    // so those two filters are not opposites.
    const CPerson* chief = c.Person(c.EnsureChief());
    return chief ? chief->sex : 0;
}

struct SetRule {
    uint16_t opcode;
    ClanPairTest test;
};

// MakeSet runs before any member is added, so a search that matches nothing still yields a set.
CScriptValue EmptySet() {
    CScriptValue s;
    s.MakeSet();
    return s;
}

// Builders walk every clan (2..count) or the player's relation records.
constexpr SetRule kBuilders[] = {
    {0x684, [](CClan&, CClan& c) { return c.kind == kOrdinaryClanKind; }},
    {0x685, [](CClan&, CClan&) { return true; }},
};
// A clan without a relation record is not tested here at all, whatever its kind.
constexpr SetRule kFromRelations[] = {
    {0x686, [](CClan& p, CClan& c) { return p.Relation(c.index).contact != 0 && c.kind == kOrdinaryClanKind; }},
    {0x687, [](CClan& p, CClan& c) { return p.Relation(c.index).contact != 0; }},
    {0x68A, [](CClan& p, CClan& c) { return p.Relation(c.index).adjacent && c.kind != kFactionClanKind; }},
    {0x68B, [](CClan& p, CClan& c) { return p.Relation(c.index).nearby && c.kind != kFactionClanKind; }},
};
// Named because FilterSet needs it a second time: the row only keeps nearby clans, and the cut to
// three follows after the loop.
constexpr uint16_t kNearbyWeakest = 0x6A9;
constexpr SetRule kFilters[] = {
    {0x6A0, [](CClan&, CClan& c) { return c.keepsThralls; }},
    {0x6A1, [](CClan& p, CClan& c) { return p.Relation(c.index).alliance > 0; }},
    {0x6A3,
     [](CClan& p, CClan& c) {
         // Only the second coordinate counts, and the bound is strict: with the player at 40, a
         // clan at 67 passes and one at 66 does not.
         int16_t px = 0, py = 0, cx = 0, cy = 0;
         p.MapPosition(px, py);
         c.MapPosition(cx, cy);
         return cy - py > 26;
     }},
    {0x6A4, [](CClan& p, CClan& c) { return p.Relation(c.index).favors < 0; }},
    {0x6A5, [](CClan& p, CClan& c) { return p.Relation(c.index).attitude < 0; }},
    {0x6A6, [](CClan& p, CClan& c) { return p.Relation(c.index).attitude > 0; }},
    {0x6A7, [](CClan& p, CClan& c) { return p.Relation(c.index).resentment != 0; }},
    {0x6A8, [](CClan& p, CClan& c) { return !p.Relation(c.index).nearby; }},
    {kNearbyWeakest, [](CClan& p, CClan& c) { return p.Relation(c.index).nearby; }},
    {0x6AA, [](CClan& p, CClan& c) { return p.Relation(c.index).feud > 0; }},
    {0x6AB, [](CClan&, CClan& c) { return ChiefSex(c) == 2; }},
    {0x6AC, [](CClan&, CClan& c) { return ChiefSex(c) == 1; }},
    {0x6AE, [](CClan& p, CClan& c) { return p.Relation(c.index).feud <= 0; }},
    {0x6AF, [](CClan& p, CClan& c) { return p.Relation(c.index).favors > 0; }},
    {0x6B0, [](CClan&, CClan& c) { return c.HasMarkedZone(); }},
    {0x6B1, [](CClan&, CClan& c) { return c.clanType == kClanPeace; }},
    {0x6B2,
     [](CClan& p, CClan& c) {
         // The lead must be at least 4: counters of 5 and 1 pass, 4 and 1 do not.
         const CClanRelation& r = p.Relation(c.index);
         return !c.holdsKingship && r.counter49 - r.counter91 > 3;
     }},
    {0x6B4, [](CClan& p, CClan& c) { return p.Relation(c.index).tradeRoute; }},
    {0x6B5, [](CClan&, CClan& c) { return c.tribe <= 0; }},
    {0x6B6, [](CClan&, CClan& c) { return c.clanType == kClanWar; }},
};

// Null for an opcode without a row; BuildSet relies on that to move on from the registry table to
// the relations table.
template <size_t N>
ClanPairTest TestOf(const SetRule (&rules)[N], uint16_t opcode) {
    const SetRule* r = FindRow(rules, opcode);
    return r ? r->test : nullptr;
}

// Takes no operand, so next goes back unchanged. Without a player clan the answer is an empty set.
uint32_t BuildSet(CSceneInterpreter&, uint16_t opcode, uint32_t next) {
    CScriptValue out = EmptySet();
    CClan* p = PlayerClan();
    if (p) {
        if (ClanPairTest test = TestOf(kBuilders, opcode)) {
            // Indices start at 1 and the count is itself a valid index, hence the inclusive bound:
            // with five clans this visits 2, 3, 4 and 5.
            for (int i = 2; i <= ClanCount(); ++i)
                if (test(*p, *ClanByIndex(i))) out.AddClan(i);
        } else if (ClanPairTest test = TestOf(kFromRelations, opcode)) {
            // Copy the indices first: the tests may add records to the map.
            std::vector<int16_t> known;
            for (const auto& [index, rel] : p->relations) known.push_back(index);
            // The range is checked before the test, so ClanByIndex and the rule see only indices
            // within the registry, and the player's own clan never enters the set.
            for (int16_t i : known)
                if (i >= 1 && i <= ClanCount() && i != p->index && test(*p, *ClanByIndex(i))) out.AddClan(i);
        }
    }
    ScriptAccumulator = out;
    return next;
}

uint32_t FilterSet(CSceneInterpreter& interp, uint16_t opcode, uint32_t next) {
    next = interp.EvalExpression(next);
    // The operand is copied out of the accumulator, which the result overwrites at the end.
    CScriptValue x = ScriptAccumulator;
    CClan* p = PlayerClan();
    // Not checked for null: only opcodes from kFilters are bound to this handler, and it must stay
    // so.
    const ClanPairTest test = TestOf(kFilters, opcode);
    std::vector<int> kept;
    const int n = x.CountMembers();
    for (int k = 1; p && k <= n; ++k) {
        const int32_t member = x.Member(k);
        // A member packs its tag in the upper 16 bits and its index in the lower 16. The mask
        // after the shift removes any copied sign bits; members that are not clans are dropped
        // silently.
        if ((member >> 16 & 0xFFFF) != kScriptClanTag) continue;
        const int clan = member & 0xFFFF;
        if (test(*p, *ClanByIndex(clan))) kept.push_back(clan);
    }
    // The nearby clans worth a scene: the three weakest.
    while (opcode == kNearbyWeakest && kept.size() > 3) {
        // Each pass removes one clan, the strongest left. Strengths 10, 40, 20, 30, 5 lose 40,
        // then 30, and leave 10, 20, 5 in their old order; on a tie the earlier clan goes.
        auto strongest = kept.begin();
        for (auto it = kept.begin(); it != kept.end(); ++it)
            if (ClanByIndex(*it)->MilitaryStrength() > ClanByIndex(*strongest)->MilitaryStrength()) strongest = it;
        // Erasing invalidates the iterators from here on, so each pass searches afresh.
        kept.erase(strongest);
    }
    CScriptValue out = EmptySet();
    for (int clan : kept) out.AddClan(clan);
    ScriptAccumulator = out;
    return next;
}

// A tribe's member clans other than the player's; a tribe that does not exist gives the number 0.
void TribeMembers(int tribe, bool contactOnly) {
    CClan* p = PlayerClan();
    const CTribe* t = TribeById(tribe);
    // The number 0 keeps "no such tribe" apart from an empty set, which means a tribe with no
    // other clan that qualifies.
    if (!p || !t) return ScriptSetInt(0);
    CScriptValue out = EmptySet();
    // Contact is looked up last, and only when asked for, because Relation may add a record for
    // the clan it is given.
    for (const TribeMember& m : t->members)
        if (m.clan != p->index && m.clan >= 1 && m.clan <= ClanCount() && (!contactOnly || p->Relation(m.clan).contact != 0))
            out.AddClan(m.clan);
    ScriptAccumulator = out;
}

uint32_t TribeWithContact(CSceneInterpreter& interp, uint16_t, uint32_t next) {
    next = interp.EvalExpression(next);
    TribeMembers(ScriptAccumulator.ToShort(), true);
    return next;
}

// Unlike TribeWithContact this reads no operand and also lists members the player has had no
// contact with.
uint32_t PlayersTribe(CSceneInterpreter&, uint16_t, uint32_t next) {
    CClan* p = PlayerClan();
    TribeMembers(p ? p->tribe : 0, false);
    return next;
}

}  // namespace

void InstallClanSetBuiltins() {
    SetSceneBuiltin(0x688, TribeWithContact);
    SetSceneBuiltin(0x689, PlayersTribe);
    for (const SetRule& r : kBuilders) SetSceneBuiltin(r.opcode, BuildSet);
    for (const SetRule& r : kFromRelations) SetSceneBuiltin(r.opcode, BuildSet);
    for (const SetRule& r : kFilters) SetSceneBuiltin(r.opcode, FilterSet);
}

}  // namespace wymr
