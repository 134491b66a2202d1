// The Reorganize dialog's counsel: instead of seven lines, every person of the clan gets a
// ring remark (a code into the remark table) about serving on the ring, which the person's
// description shows.
#include <string>

#include "game/clan/counsel/counsel_frame.h"
#include "game/clan/counsel/ring_remarks.h"
#include "game/scene/dice/dice.h"
#include "game/scene/vars/script_vars.h"

namespace wymr {

using namespace counsel;

namespace {

// Picks the rung of the remark ladders: A, C and K have a rung each, and None leaves the choice to
// the person's age.
enum class TraitClass { None, A, C, K };

// The groups are tried in the order A, C, K and the first hit returns, so a person with traits 7
// and 5 is A, not C.
TraitClass ClassOf(const CPerson& p) {
    for (int t : {0, 1, 2, 3, 7, 9, 12, 14, 15, 20, 26, 28})
        if (Trait(p, t)) return TraitClass::A;
    for (int t : {4, 5, 6, 8})
        if (Trait(p, t)) return TraitClass::C;
    if (Skill(p, kLeadership) > 3 || Trait(p, 22) || Trait(p, 29)) return TraitClass::K;
    return TraitClass::None;
}

// The band is added to the first of three neighbouring codes: ages 29, 30 and 56 give +0, +1 and
// +2.
int AgeBand(const CPerson& p) { return p.age < 30 ? 0 : p.age < 56 ? 1 : 2; }

// The code block of a kind in the remark table: the veteran's code on the ring; the ladder
// follows it, then the same for a candidate off the ring.
int KindBase(int kind) {
    // A block holds 12 codes, six on the ring and six off it, but kind 2 takes 16 (92 to 107) for
    // its split by sex. Kind 9 has no block and gives -1, which ByKind turns into 192.
    switch (kind) {
    case 1: return 80;
    case 2: return 92;
    case 3: return 108;
    case 4: return 120;
    case 5: return 144;
    case 6: return 132;
    case 7: return 156;
    case 8: return 168;
    case 10: return 180;
    default: return -1;
    }
}

// The first test that holds gives the code: veteran, nobody of the kind on the ring, trait class,
// then age. 192 is the answer when none does.
int16_t ByKind(const CPerson& p, TraitClass cls, bool onRing, bool kindOnRing) {
    const int base = KindBase(p.kind);
    if (base < 0) return 192;
    // For these kinds 16 years on the ring make a veteran only together with an age of 56 or more;
    // for kinds 3, 7, 8 and 10 the years are enough.
    const bool ageToo = p.kind == 1 || p.kind == 2 || p.kind == 4 || p.kind == 5 || p.kind == 6;
    const bool veteran = p.yearsOnRing >= 16 && (!ageToo || p.age >= 56);
    const bool male = p.sex == 1, female = p.sex == 2;
    if (p.kind == 2) {
        // Farmers speak of plowing or milking, by sex; other sexes go down the ladder.
        if (onRing && veteran && (male || female)) return male ? 92 : 93;
        if (!onRing && !kindOnRing) return 100;
        const int a = onRing ? 94 : 101, cm = onRing ? 95 : 102, cf = onRing ? 96 : 103;
        if (cls == TraitClass::A) return static_cast<int16_t>(a);
        if (cls == TraitClass::C && (male || female)) return static_cast<int16_t>(male ? cm : cf);
        if (cls == TraitClass::K) return onRing ? 97 : 104;
        if (p.age <= 20) return onRing ? 98 : 105;
        if (p.age >= 66) {
            if (onRing) return 99;
            if (male || female) return male ? 106 : 107;
        }
        return 192;
    }
    if (onRing && veteran) return static_cast<int16_t>(base);
    if (!onRing && !kindOnRing) return static_cast<int16_t>(base + 6);
    // Kind 3 has base 108, so class K gives 109 + 2 = 111 on the ring and 115 + 2 = 117 off it.
    const int ladder = onRing ? base + 1 : base + 7;
    switch (cls) {
    case TraitClass::A: return static_cast<int16_t>(ladder);
    case TraitClass::C: return static_cast<int16_t>(ladder + 1);
    case TraitClass::K: return static_cast<int16_t>(ladder + 2);
    default: break;
    }
    if (p.age <= 20) return static_cast<int16_t>(ladder + 3);
    if (p.age >= 66) return static_cast<int16_t>(ladder + 4);
    return 192;
}

// Codes 2 to 31. The five traits at the top win over the kind, and within a kind the first trait
// named wins over class A; a kind outside 1 to 10 gives -1.
int16_t WithoutChief(const CPerson& p, TraitClass cls) {
    const bool a = cls == TraitClass::A;
    if (Trait(p, 18)) return 2;
    if (Trait(p, 21)) return 3;
    if (Trait(p, 24)) return 4;
    if (Trait(p, 12)) return 5;
    if (Trait(p, 15)) return 6;
    switch (p.kind) {
    case 1: case 2: case 4: return Trait(p, 30) ? 7 : Trait(p, 14) ? 8 : a ? 9 : 10;
    case 3: case 6: return Trait(p, 26) ? 11 : a ? 12 : 13;
    case 5: return Trait(p, 26) ? 14 : Trait(p, 10) ? 15 : Trait(p, 9) ? 16 : a ? 17 : 18;
    case 7: return a ? 19 : 20;
    case 8: return Trait(p, 26) ? 21 : Trait(p, 14) ? 22 : Trait(p, 28) ? 23 : Trait(p, 23) ? 24 : a ? 25 : 26;
    case 9: return a ? 27 : 28;
    case 10: return Trait(p, 28) ? 29 : a ? 30 : 31;
    default: return -1;
    }
}

int16_t Trickster(const CPerson& p, TraitClass cls, bool onRing) {
    // Entry 0 is for those under 21, 1 to 3 for the classes, 4 to 7 for the age bands. The last
    // two codes stand in swapped order: on the ring, ages 56 to 65 give 44 and 66 upward gives 43.
    static constexpr int16_t kOn[8] = {37, 38, 39, 40, 41, 42, 44, 43}, kOff[8] = {45, 46, 47, 48, 49, 50, 52, 51};
    const int16_t* c = onRing ? kOn : kOff;
    if (p.age < 21) return c[0];
    if (cls == TraitClass::A) return c[1];
    if (cls == TraitClass::C) return c[2];
    if (cls == TraitClass::K) return c[3];
    return p.age < 30 ? c[4] : p.age < 56 ? c[5] : p.age < 66 ? c[6] : c[7];
}

}  // namespace

const char* RingRemarkText(int16_t code) {
    static constexpr struct {
        int16_t code, same;
    } kShared[] = {{104, 97}, {117, 111}, {129, 123}, {141, 135}, {153, 147}, {165, 159}, {189, 183}};
    // The left-hand codes are class K rungs off the ring that borrow the words of the same rung on
    // it. No target is itself a left-hand code, so one pass settles it.
    for (auto s : kShared)
        if (code == s.code) code = s.same;
    if (code < 0 || code >= kRingRemarkCount) return "";
    static std::string id;
    id = "remark." + std::to_string(code);
    return CounselText(id.c_str());
}

void CPlayerClan::AssignRingRemarks() {
    Frame f(*this);
    int ringBest[8] = {};
    for (int k = 1; k <= 7; ++k) ringBest[k] = Cut(f.BestOf(k == kCustom ? kByCustom : k).value);
    bool kindOnRing[11] = {};
    for (int16_t id : ring)
        if (const CPerson* p = Person(id); p && p->kind >= 1 && p->kind <= 10) kindOnRing[p->kind] = true;
    const bool chiefPresent = Person(ring[0]) != nullptr;
    const int subject = ScriptVars[kVarCreatedPerson194].PersonIndex(), content = ScriptVars[kVarCreatedPerson265].PersonIndex();

    for (int n = 1; n <= PersonCount(); ++n) {
        CPerson& p = *Person(n);
        // People skipped here keep the adviceLine they had; the reset to -1 comes after this test.
        if (p.deathStage != 0 || p.status == kPersonAwayForGood || p.status == kPersonGoneForGood || p.age <= 0) continue;
        p.adviceLine = -1;
        if (p.status != kPersonHome) continue;
        if (p.absentSeasons != 0) {
            p.adviceLine = 0;
            continue;
        }
        if (p.sickSeasons >= 1 || p.woundedSeasons >= 1) {
            p.adviceLine = 1;
            continue;
        }
        const TraitClass cls = ClassOf(p);
        if (!chiefPresent) {
            p.adviceLine = WithoutChief(p, cls);
            continue;
        }
        const bool onRing = p.ringSeat >= 1;
        int16_t& r = p.adviceLine;
        if (n == subject) {
            // On the ring: 32 under age 17, 34 with fewer than 3 years served, else 33. Off it: 35
            // under 17, else 36.
            r = !onRing ? (p.age < 17 ? 35 : 36) : p.age < 17 ? 32 : p.yearsOnRing < 3 ? 34 : 33;
            continue;
        }
        if (n == content) {
            r = onRing ? 193 : 194;
            continue;
        }
        if (p.Worships(kDeityTrickster)) {
            r = Trickster(p, cls, onRing);
            continue;
        }
        if (Trait(p, 16) && clanType == kClanWar && p.kind == 3) {
            r = onRing ? 53 : 54;
            continue;
        }
        if (Trait(p, 30) && clanType == kClanPeace && p.kind == 10) {
            r = onRing ? 55 : 56;
            continue;
        }
        // Rolled before the traits are looked at, so whoever gets this far uses up one die.
        const int roll = RollDie(2);
        // Only the first of traits 18, 21 and 24 counts. When its roll fails, r stays -1 and the
        // skill and kind remarks below are tried.
        if (Trait(p, 18)) {
            if (roll == 1) r = 57;
        } else if (Trait(p, 21)) {
            // Trait 21 off the ring at age 40 gives 61 + 1 = 62.
            if (roll == 1) r = static_cast<int16_t>((onRing ? 58 : 61) + AgeBand(p));
        } else if (Trait(p, 24)) {
            if (roll == 1) r = static_cast<int16_t>((onRing ? 64 : 67) + AgeBand(p));
        }
        if (r != -1) continue;
        const int k = p.BestSkillIndex();
        // The person must beat the ring's best in their own best skill; a tie goes on to ByKind.
        // Both sides pass through Cut, so they are compared on the same scale.
        if (Cut(p.Skill(k)) > ringBest[k]) {
            static constexpr int16_t kBestOfKind[11] = {192, 70, 72, 73, 74, 76, 75, 77, 78, 192, 79};
            r = p.kind >= 1 && p.kind <= 10 ? kBestOfKind[p.kind] : 192;
            if (p.kind == 2 && k == kAnimals) r = 71;
            continue;
        }
        r = ByKind(p, cls, onRing, p.kind >= 1 && p.kind <= 10 && kindOnRing[p.kind]);
    }
}

}  // namespace wymr
