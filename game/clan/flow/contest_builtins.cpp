/*
 * Computes the player clan's rating for a contest and adjusts ScriptRollModifier for the roll.
 * OurRating rates a named person, a plain number or the clan's best, adds the bonuses for its key
 * and leaves the sum in ScriptAccumulator. ContestKind evaluates its operand and then applies the
 * bonuses for the kind of contest. The two share the rated-person variable, which a rating writes
 * and kind 1629 reads, so the rating must come first. Ratings also use up counters held in script
 * variables, so evaluating one twice is not harmless.
 */
#include "game/clan/flow/contest_builtins.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "game/clan/record/clan.h"
#include "game/clan/record/tribe.h"
#include "game/scene/words/scene_words.h"
#include "game/scene/dice/dice.h"
#include "game/scene/interp/scene_interpreter.h"
#include "game/scene/interp/script_loaders.h"
#include "game/scene/pending/pending_queue.h"
#include "game/scene/vars/script_vars.h"

namespace wymr {

namespace {

// The 16 rating opcodes map to keys 1594..1609 and the 22 kind opcodes to 1610..1631. Each key is
// simply its opcode in decimal: 0x63A is 1594 and 0x64A is 1610.
constexpr uint16_t kFirstRating = 0x63A, kLastRating = 0x649, kFirstKind = 0x64A, kLastKind = 0x65F;
constexpr int kFirstRatingKey = 1594, kFirstKindKey = 1610;
constexpr int kTribeStrengthKey = 1609;
// Where the scene finds the person whose rating it got.
constexpr int16_t kRatedPersonVar = 78;

using BestSearch = int16_t (CClan::*)(int16_t mode);

// A person's rating for the key (skills 1..7 as rated, combined ratings 11..18) and the
// search for the clan's best at it.
struct RatingRow {
    int key;
    int rating;
    BestSearch best;
};
// Key 1609 has no row on purpose: a null row is what sends BestOfClan to TribeStrength.
constexpr RatingRow kRatings[] = {
    {1594, kAnimals, &CClan::BestAnimals},
    {1595, kBargaining, &CClan::BestBargaining},
    {1596, kCombat, &CClan::BestCombat},
    {1597, kCustom, &CClan::BestCustom},
    {1598, 11, &CClan::BestBargainingLeadership},
    {1599, 12, &CClan::BestCustomBargaining},
    {1600, 13, &CClan::BestCombatBargaining},
    {1601, 14, &CClan::BestPlantsAnimals},
    {1602, 15, &CClan::BestFarming},
    {1603, kLeadership, &CClan::BestLeadership},
    {1604, kMagic, &CClan::BestMagic},
    {1605, kPlants, &CClan::BestPlants},
    {1606, 16, &CClan::BestLeadershipCustom},
    {1607, 17, &CClan::BestLeadershipMagic},
    {1608, 18, &CClan::BestLeadershipCombat},
};

const RatingRow* RatingOf(int key) {
    for (const RatingRow& r : kRatings)
        if (r.key == key) return &r;
    return nullptr;
}

// A treasure that adds to a rating key or to a contest kind.
struct TreasureBonus {
    int key;
    int16_t treasure;
    int plus;
};
// Rows with the same key add up: a clan owning treasures 66 and 111 gets 2 on key 1602.
constexpr TreasureBonus kRatingTreasures[] = {
    {1594, 116, 1}, {1595, 45, 1}, {1596, 16, 1}, {1597, 11, 1}, {1600, 42, 1}, {1602, 66, 1},
    {1602, 111, 1}, {1603, 89, 1}, {1604, 60, 1},  {1605, 49, 1}, {1606, 80, 1},
};
constexpr TreasureBonus kKindTreasures[] = {
    {1610, 29, 1},  {1612, 30, 1},  {1613, 53, 1}, {1615, 30, 1}, {1617, 27, 1}, {1618, 9, 1}, {1619, 67, 1},
    {1620, 102, 1}, {1622, 22, 1},  {1624, 115, 1}, {1627, 97, 1}, {1629, 88, 1}, {1631, 118, 1},
};

struct BlessingBonus {
    int kind;
    int deity, position, slot;
    int plus;
};
// Rows for one kind add up here too: both blessings of kind 1611 together raise the roll by 3.
constexpr BlessingBonus kKindBlessings[] = {
    {1611, 9, 1, 0, 2},  {1611, 20, 2, 2, 1}, {1613, 18, 3, 2, 2}, {1616, 11, 2, 2, 2},
    {1616, 20, 2, 2, 1}, {1624, 11, 1, 1, 2}, {1628, 20, 2, 2, 1},
};

// A script variable whose value a contest kind adds.
struct VariableBonus {
    int kind;
    ScriptVarId variable;
};
// Kinds 1627 and 1628 share one variable, and 1628 adds a second of its own.
constexpr VariableBonus kKindVariables[] = {
    {1611, kVarRollModifier1611}, {1612, kVarRollModifier1612}, {1616, kVarRollModifier1616},
    {1624, kVarRollModifier1624}, {1627, kVarRollModifier1627And1628}, {1628, kVarRollModifier1627And1628},
    {1628, kVarRollModifier1628},
};

bool Owns(const CClan& p, int treasure) { return p.treasures.TreasureOwned(treasure); }
// Ownership is tested first, so the bearer is only asked of a treasure the clan has.
bool Bears(const CClan& p, int treasure, int person) { return Owns(p, treasure) && p.treasures.Bearer(treasure) == person; }

// Variables that scenes add can hold any 32-bit value: sums are taken wide and held.
int64_t Held(int64_t v, int64_t low, int64_t high) { return std::clamp(v, low, high); }
// A modifier of 32760 raised by 100 stops at 32767; a bare cast would wrap it to -32676.
void RaiseModifier(int64_t n) { ScriptRollModifier = static_cast<int16_t>(Held(ScriptRollModifier + n, INT16_MIN, INT16_MAX)); }

// 1..5 for the five seasons, 6 for Sacred Time.
int Season() { return (((ScriptGameDate % 11) + 11) % 11) / 2 + 1; }

// Passes through ScriptAccumulator and overwrites it, so callers must have read their operand
// before this and set their result after it.
void StoreRatedPerson(int16_t id) {
    ScriptLoadPerson(kScriptPlayerClan, id);
    ScriptVars[kRatedPersonVar] = ScriptAccumulator;
}

// How many clans stand with ours when the tribe is called on.
int64_t TribeStrength(CClan& p) {
    // A clan without a tribe stands alone and counts 1; with a tribe, the member count replaces
    // this.
    int64_t strength = 1;
    if (const CTribe* t = TribeById(p.tribe)) {
        strength = static_cast<int64_t>(t->members.size());
        // Clan 7 counts twice when it is in our tribe: four members including it give 5.
        if (ClanByIndex(7)->tribe == p.tribe) ++strength;
    }
    strength += ScriptVarGetInt(kVarRatingBonus1609);
    // This treasure helps the roll and not the strength, so calling this function changes
    // ScriptRollModifier too.
    if (Owns(p, 13)) RaiseModifier(1);
    return strength;
}

// The ring's best at the key; the one who answers is that person, or anyone fit at home.
int64_t BestOfClan(CClan& p, const RatingRow* row) {
    // The search has to run before LastBestPerson is read, since that reports on the latest
    // search.
    const int64_t rating = row ? (p.*row->best)(-1) : TribeStrength(p);
    // The tribe's strength runs no search: the last one may have been another clan's.
    int16_t who = LastBestPersonClan() == &p ? LastBestPerson() : 0;
    if (who == -1) {
        CScriptValue fit;
        p.PersonSet(fit, -2);
        // Members are numbered from 1, which matches a die roll; the low 16 bits of a member are
        // the person's index.
        who = static_cast<int16_t>(fit.Member(RollDie(fit.CountMembers())) & 0xFFFF);
    }
    StoreRatedPerson(who);
    return rating;
}

// Operands that name whom (or what number) to rate; anything else leaves the word in place.
bool IsRatingOperand(uint16_t w) {
    // A word such as 0x63A has an empty top digit and lies outside the listed values, so it is no
    // operand and the clan's best is rated.
    return (w & 0xF000) != 0 || (w >= 0x600 && w <= 0x60F) || w == 0x440 || w == kSceneOpenBracket;
}

// Not a pure lookup: several keys spend uses, clear variables or queue a scene, so call it once
// per rating.
int64_t KeyBonus(CClan& p, int key) {
    int64_t plus = 0;
    for (const TreasureBonus& b : kRatingTreasures)
        if (b.key == key && Owns(p, b.treasure)) plus += b.plus;
    switch (key) {
    case 1595:
        // Each rating spends one use and still gets its point for the last one: with 1 use left
        // the bonus is added, the count falls to 0 and scene 352 is queued.
        if (Owns(p, 110)) {
            ++plus;
            ScriptVarSetInt(kVarTreasure110Uses, ScriptVarGetInt(kVarTreasure110Uses) - 1);
            if (ScriptVarGetInt(kVarTreasure110Uses) <= 0) QueueScene(352, 0);
        }
        break;
    case 1596: plus += ConsumeCounter(516) + ConsumeCounter(147); break;
    case 1597:
        // Owning treasure 57 raises the cow variable by 3 at each such rating; the rating itself
        // gains nothing from it.
        if (Owns(p, 57)) ScriptVarSetInt(kVarCowsAtNextSeason, ScriptVarGetInt(kVarCowsAtNextSeason) + 3);
        plus += ConsumeCounter(148) + ScriptVarGetInt(kVarRatingBonus1597);
        break;
    case 1600:
        // Added to one rating and then cleared, so the next one on this key gets nothing unless
        // the variable is set again.
        if (const int32_t once = ScriptVarGetInt(kVarExplorationDangerOnce)) {
            plus += once;
            ScriptVarSetInt(kVarExplorationDangerOnce, 0);
        }
        break;
    case 1602: {
        plus += p.MagicPoints(MagicArea::Hunting);
        const int hunters = p.hunters.Total();
        // Each comparison adds 1: 12 hunters give nothing, 13 to 25 give 1, and 26 or more give 2.
        plus += (hunters > 12) + (hunters > 25);
        plus += p.HasBlessing(kDeityHunting, 1, 1);
        if (Owns(p, 40) && p.RingHasWorshipper(DeityBit(kDeityHunting), false)) plus += 2;
        break;
    }
    case 1603: plus += ScriptVarGetInt(kVarRatingBonus1603); break;
    case 1604: plus -= ConsumeCounter(611); break;
    default: break;
    }
    return plus;
}

uint32_t OurRating(CSceneInterpreter& interp, uint16_t opcode, uint32_t next) {
    const int key = opcode - kFirstRating + kFirstRatingKey;
    const RatingRow* row = RatingOf(key);
    // The word past the code's end reads as an operand (0xFFFF) but names nobody.
    if (!interp.InCode(next)) interp.Fail("a rating without its operand at the end of the code");
    // Reading goes through a copy so that next still points at the word if it turns out to be no
    // operand.
    uint32_t after = next;
    const uint16_t w = interp.ReadWord(after);
    CClan* p = PlayerClan();
    const bool named = IsRatingOperand(w);
    // Dispatched before the check for a player clan, so the operand is consumed in either case and
    // the code that follows stays aligned.
    if (named) next = interp.Dispatch(w, after);
    if (!p) {
        ScriptSetInt(0);
        return next;
    }
    int64_t rating;
    if (!named) {
        rating = BestOfClan(*p, row);
    } else if (const int id = ScriptAccumulator.PersonIndex(); id == 0) {
        // No person was named, so the operand is a number, rounded down: 2.7 gives 2 and -1.5
        // gives -2.
        rating = static_cast<int16_t>(static_cast<int64_t>(std::floor(ScriptAccumulator.ToDouble())));
    } else if (!p->Person(id)) {
        // A person the clan does not have rates 1, and the rated-person variable keeps its former
        // value.
        rating = 1;
    } else if (!row) {
        // For key 1609 a named person makes no difference: the tribe's strength is the answer.
        rating = BestOfClan(*p, row);
    } else {
        const CPerson& person = *p->Person(id);
        rating = static_cast<int64_t>(row->rating <= 7 ? person.SkillRating(row->rating) : person.Rating(row->rating));
        StoreRatedPerson(static_cast<int16_t>(id));
        // Treasures 26 and 91 count only when the rated person bears them, while those in
        // kRatingTreasures need only be owned by the clan.
        rating += Bears(*p, 26, id);
        if (key == 1596) rating += Bears(*p, 91, id);
    }
    rating += KeyBonus(*p, key);
    // Each rating uses up one step of this counter for a point more, and one of the next counter
    // for a point less; while both run they cancel out.
    if (ScriptVarGetInt(kVarRatingCounter576) > 0) {
        ScriptVarSetInt(kVarRatingCounter576, ScriptVarGetInt(kVarRatingCounter576) - 1);
        ++rating;
    }
    if (ScriptVarGetInt(kVarRatingCounter891) > 0) {
        ScriptVarSetInt(kVarRatingCounter891, ScriptVarGetInt(kVarRatingCounter891) - 1);
        --rating;
    }
    // Set last, because storing the rated person has overwritten the accumulator.
    ScriptSetInt(static_cast<int32_t>(Held(rating, INT32_MIN, INT32_MAX)));
    return next;
}

uint32_t ContestKind(CSceneInterpreter& interp, uint16_t opcode, uint32_t next) {
    // Evaluated ahead of the bonuses, so a rating inside the operand has already stored its person
    // for the comparison under kind 1629.
    next = interp.EvalExpression(next);
    const int kind = opcode - kFirstKind + kFirstKindKey;
    CClan* p = PlayerClan();
    if (!p) return next;
    for (const TreasureBonus& b : kKindTreasures)
        if (b.key == kind && Owns(*p, b.treasure)) RaiseModifier(b.plus);
    for (const BlessingBonus& b : kKindBlessings)
        if (b.kind == kind && p->HasBlessing(b.deity, b.position, b.slot)) RaiseModifier(b.plus);
    for (const VariableBonus& b : kKindVariables)
        if (b.kind == kind) RaiseModifier(ScriptVarGetInt(b.variable));
    switch (kind) {
    case 1610:
        if (Owns(*p, 2)) p->mood = Sat16(p->mood + 5);
        break;
    case 1621:
        if (Owns(*p, 119) && p->RingHasWorshipper(DeityBit(19), true)) RaiseModifier(1);
        break;
    case 1629:
        // The bonus and the malus are independent: with both set the roll changes by nothing, and
        // magic goes up and back down.
        if (ScriptVars[kVarContest1629Bonus].IsTrue()) {
            RaiseModifier(1);
            p->SetMagic(Sat16(p->magic + 1));
        }
        if (ScriptVarGetInt(kVarContest1629Malus) > 0) {
            RaiseModifier(-1);
            p->SetMagic(Sat16(p->magic - 1));
        }
        if (ScriptVars[kRatedPersonVar] == ScriptVars[kVarCreatedPerson194]) RaiseModifier(ScriptVarGetInt(kVarContest1629PersonBonus));
        break;
    default: break;
    }
    // From here on the bonuses apply to every kind. This treasure is a coin toss, one point up or
    // down.
    if (Owns(*p, 106)) RaiseModifier(RollDie(2) == 1 ? 1 : -1);
    // Season 3 is dates that leave 4 or 5 when divided by 11 (4 / 2 + 1 = 3), and season 4 those
    // that leave 6 or 7.
    if (Owns(*p, 12) && Season() == 3) RaiseModifier(1);
    const int holyPlace = p->TempleLevel(10);
    if (holyPlace >= 1 && holyPlace <= 3 && Season() == 4) RaiseModifier(1);
    return next;
}

}  // namespace

void InstallContestBuiltins() {
    for (uint16_t op = kFirstRating; op <= kLastRating; ++op) SetSceneBuiltin(op, OurRating);
    // Kinds without a row or case, such as 1614, are bound as well and get just the general
    // bonuses.
    for (uint16_t op = kFirstKind; op <= kLastKind; ++op) SetSceneBuiltin(op, ContestKind);
}

}  // namespace wymr
