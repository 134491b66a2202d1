// Operand words: script variables, and attributes of what a variable holds.
#include "game/scene/interp/scene_interpreter.h"
#include "game/scene/interp/script_attributes.h"
#include "game/scene/vars/script_vars.h"

namespace wymr {

namespace {

CScriptAttributes g_noAttributes;
// Never null: SetScriptAttributes puts the empty tables back when it is given nullptr, so callers
// need no check.
CScriptAttributes* g_attributes = &g_noAttributes;

constexpr int kGenericPerson = 255;
constexpr int kAttrSex = 28, kAttrSubjectSex = 58, kAttrKing = 102, kAttrKingCapital = 103;
constexpr int kAttrCount = 106, kAttrCountToo = 107;

// The generic person has no record: only the words that its carried sex decides.
void LoadGenericPerson(uint16_t sex, int attribute, CScriptValue& acc) {
    switch (attribute) {
    case kAttrSex:
        // An unknown sex (0) keeps the former subject here, while the king words below overwrite
        // the subject in either case.
        if (sex != 0) ScriptSubjectSex = sex;
        acc.AssignShort(static_cast<int16_t>(sex));
        break;
    case kAttrKing:
    case kAttrKingCapital:
        ScriptSubjectSex = sex;
        // Sex 1 gives the male title and every other value, 0 included, the female one; attribute
        // 103 is the capitalised form.
        acc.AssignText(sex == 1 ? (attribute == kAttrKing ? "king" : "King")
                                : (attribute == kAttrKing ? "queen" : "Queen"));
        break;
    default: break;
    }
}

// Clears the accumulator first, so an attribute that no branch answers leaves it cleared. The kind
// of value held decides who answers, and sets are tested before variable 0 is taken as the player
// clan.
void LoadAttribute(int variable, int attribute) {
    CScriptValue held = ScriptVars[variable];
    CScriptValue& acc = ScriptAccumulator;
    acc.Clear();
    if (held.IsSet()) {
        if (attribute == kAttrCount || attribute == kAttrCountToo) acc.AssignInt(held.CountMembers());
        return;
    }
    if (variable == 0 || (held.IsReference() && held.KindTag() == kScriptClanTag)) {
        const int clan = variable == 0 ? 0 : held.ClanIndex();
        if (variable == 0 || clan != 0) g_attributes->LoadClan(clan, attribute, acc);
        return;
    }
    if (!held.IsReference()) return;
    switch (held.KindTag()) {
    case kScriptPersonTag: {
        const uint16_t sex = held.Fraction();
        // Only the subject's sex changes; the accumulator stays cleared.
        if (attribute == kAttrSubjectSex) ScriptSubjectSex = sex;
        else if (held.PersonIndex() == kGenericPerson) LoadGenericPerson(sex, attribute, acc);
        else g_attributes->LoadPerson(held.PersonIndex(), sex, attribute, acc);
        break;
    }
    case kScriptTribeTag: g_attributes->LoadTribe(held.TribeIndex(), attribute, acc); break;
    case kScriptTreasureTag: acc.AssignText(held.Text()); break;
    default: break;
    }
}

void StoreAttribute(int variable, int attribute) {
    const CScriptValue held = ScriptVars[variable];
    // Variable 0 stands for the player clan unless it holds a set. The tests that follow rely on
    // an index of 0 meaning that the value is not of that kind.
    if (variable == 0 && !held.IsSet()) return g_attributes->StoreClan(0, attribute, ScriptAccumulator);
    if (const int clan = held.ClanIndex()) return g_attributes->StoreClan(clan, attribute, ScriptAccumulator);
    if (const int person = held.PersonIndex()) {
        // The generic person has no record to write to, so the store is dropped.
        if (person != kGenericPerson) g_attributes->StorePerson(person, attribute, ScriptAccumulator);
        return;
    }
    if (const int tribe = held.TribeIndex()) g_attributes->StoreTribe(tribe, attribute, ScriptAccumulator);
}

}  // namespace

CScriptAttributes& ScriptAttributes() { return *g_attributes; }
// Only the pointer is kept, so the installed object must outlive its use here.
void SetScriptAttributes(CScriptAttributes* attributes) { g_attributes = attributes ? attributes : &g_noAttributes; }

void ScriptLoadOperand(uint16_t word) {
    // The top bit marks an attribute word, with the attribute in the next 7 bits and the variable
    // in the low 8: 0x9C05 is attribute 28 of variable 5.
    if (word & 0x8000) return LoadAttribute(word & 0xFF, (word >> 8) & 0x7F);
    const int n = word & 0xFFF;
    // A number past the last variable loads nothing, and the accumulator keeps its former value.
    if (n < kScriptVarCount) ScriptLoadVariable(n);
}

void ScriptStoreAccumulator(uint16_t word) {
    if (word & 0x8000) return StoreAttribute(word & 0xFF, (word >> 8) & 0x7F);
    const int n = word & 0xFFF;
    if (n < kScriptVarCount) ScriptVars[n] = ScriptAccumulator;
}

}  // namespace wymr
