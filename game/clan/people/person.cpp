/*
 * Creates a clan's people, ages them, rates them for tasks, describes them in text and stores
 * them. SeasonAging drives the passing of time: it runs the yearly growth and the death rolls
 * first, then the season counters. Skills are numbered from 1 but stored from 0, and a person's id
 * is the 1-based position in the clan's vector, so reordering that vector changes ids. The ring
 * seat is held both in the person and in the player clan's ring, and the status and absence
 * setters clear both sides. Save and Load must handle fields in the same order.
 */
#include "game/clan/people/person.h"

#include <cstring>
#include <functional>

#include "game/clan/counsel/ring_remarks.h"
#include "game/clan/people/person_tables.h"
#include "game/clan/record/clan.h"
#include "game/clan/world/world_content.h"
#include "game/scene/dice/dice.h"
#include "game/scene/interp/scene_interpreter.h"
#include "game/scene/save/save_file.h"
#include "game/scene/vars/script_vars.h"

namespace wymr {

// PortraitKey reads this to decide which legend stem keeps its middle-aged portrait past 55.
bool lowMemoryTextures = false;

namespace {

// Zeroes all 12 bytes because Save writes the whole array, and copies at most 11 so a terminator
// always remains. A null stem becomes an empty one.
void CopyStem(char (&out)[12], const char* stem) {
    std::memset(out, 0, sizeof(out));
    if (stem) std::strncpy(out, stem, sizeof(out) - 1);
}

// Finds the id from the record's address, so it must be given the element itself and not a copy.
// Returns 0 for a null or empty clan and for a record outside the vector.
int PersonIdIn(const CClan* clan, const CPerson* p) {
    if (!clan || clan->persons.empty()) return 0;
    const CPerson* first = clan->persons.data();
    const CPerson* end = first + clan->persons.size();
    // The record may belong to no clan's vector (a person not yet added).
    std::less<const CPerson*> before;
    // std::less gives a total order even for unrelated pointers, which the plain operators do not
    // promise. The subtraction below is only valid once this range test has passed.
    if (before(p, first) || !before(p, end)) return 0;
    return static_cast<int>(p - first) + 1;
}

// Clears the slot in the player clan's ring, whichever clan the person belongs to, then the
// person's own field. Seat 3 is slot ring[2].
void ReleaseSeat(CPerson& p) {
    if (p.ringSeat == -1) return;
    CClan* player = PlayerClan();
    if (player && p.ringSeat >= 1 && p.ringSeat <= kRingSeats) player->ring[p.ringSeat - 1] = -1;
    p.ringSeat = -1;
}

}  // namespace

// Builds a person from given values. Any sex letter other than f or F means male (1), and a null
// name has one picked to match the sex.
CPerson::CPerson(int16_t clan, const char* given, char sexLetter, int16_t years, const char* stem, int16_t k,
                 uint32_t deities, uint32_t traitBits, const double (&values)[7])
    : age(years), clanIndex(clan), sex(sexLetter == 'f' || sexLetter == 'F' ? 2 : 1), deityMask(deities),
      traits(traitBits), kind(k) {
    if (given) {
        name = given;
        SetNameStamp(name, kNameBlocked);
    } else {
        name = sex == 2 ? PickFemaleName(true) : PickMaleName(true);
    }
    CopyStem(portraitStem, stem);
    for (int i = 0; i < 7; ++i) skills[i] = values[i];
}

// Rolls a random person. The portrait row fixes sex, stem and kind, the kind's template then
// suggests deities and skills, and later steps adjust deities and traits to fit together.
CPerson::CPerson(int16_t clan, uint32_t mainDeityMask, uint32_t otherDeityMask, bool allowTrickster)
    : clanIndex(clan) {
    age = static_cast<int16_t>(RollDie(6) + 16);
    const int row = TakePortraitRow(allowTrickster);
    const PortraitRow& portrait = PortraitTableRow(row);
    sex = portrait.sex == 'F' ? 2 : 1;
    SetName(sex == 2 ? PickFemaleName(true) : PickMaleName(true));
    CopyStem(portraitStem, PortraitRowStem(row));
    kind = portrait.kind;
    bool fixedDeity = false;
    // One in four women of kind 4 becomes kind 10 with deity 8. The flag stops the template's
    // deity roll from overwriting that choice.
    if (kind == 4 && sex == 2 && RollDie(4) == 1) {
        kind = 10;
        deityMask = DeityBit(8);
        fixedDeity = true;
    }
    // Taken after the kind may have changed, so a converted woman gets the skills of kind 10.
    const KindTemplate& t = TakeKindTemplate(kind, sex == 2 ? 'F' : 'M');
    if (!fixedDeity) {
        uint32_t a = DeityBit(t.deityA), b = DeityBit(t.deityB);
        if (b == 0) {
            deityMask = a;
        } else {
            // A roll of 1 gives the first deity, 2 the second and 3 both. Only templates whose
            // first deity is 15 or 6 roll the third side.
            int r = RollDie(t.deityA == 15 || t.deityA == 6 ? 3 : 2);
            deityMask = r == 3 ? a | b : r == 2 ? b : a;
        }
    }
    const bool male = sex == 1;
    // Switches on the portrait's kind, not the person's. A woman converted from 4 to 10 thus skips
    // case 10 and keeps deity 8 instead of getting 19.
    switch (portrait.kind) {
    case 1: deityMask = male ? mainDeityMask : DeityBit(6); break;
    case 2:
        if (male && (Worships(6) || Worships(kDeityCows))) deityMask = DeityBit(3);
        if (!male && (Worships(3) || Worships(kDeityKingGod))) deityMask = DeityBit(6);
        break;
    case 6:
    case 7:
        // Compares the whole mask, so someone who worships this deity together with another keeps
        // both.
        if (male && deityMask == DeityBit(kDeityKingGod)) deityMask = mainDeityMask;
        else if (male && deityMask == DeityBit(5)) deityMask = otherDeityMask;
        break;
    case 10:
        if (!male) deityMask = DeityBit(19);
        break;
    default: break;
    }
    traits = TakeTraitMask();
    // Clears one trait bit and sets another. If the target bit was already set, the person ends up
    // with one trait fewer.
    auto swap = [this](int from, int to) { traits = (traits & ~(1u << from)) | 1u << to; };
    auto has = [this](int bit) { return (traits & 1u << bit) != 0; };
    // The swaps run in order and each sees the result of those before it, so moving one can change
    // the final mask.
    if (male && has(12)) swap(12, 15);
    if (Worships(kDeityHealing) && has(30)) swap(30, 16);
    if ((Worships(5) || Worships(8) || Worships(18) || Worships(19)) && has(5)) swap(5, RollDie(2) == 1 ? 0 : 1);
    if (Worships(8) || Worships(18)) {
        if (has(8)) swap(8, 3);
        if (has(16)) swap(16, 30);
    }
    if (has(20) && ScriptVarGetInt(kVarStrangersAnswer) == 1) swap(20, 25);
    // Every skill starts at 1.8 to 2.1. The template then overwrites three of them: primary 3.1 to
    // 4.0, secondary 2.5 to 3.0, weak exactly 1.0.
    for (double& s : skills) s = RollDie(4) / 10.0 + 1.7;
    skills[t.primary - 1] = RollDie(10) / 10.0 + 3.0;
    skills[t.secondary - 1] = RollDie(6) / 10.0 + 2.4;
    skills[t.weak - 1] = 1.0;
    if (kind == 9) {
        // The weak skill sits at exactly 1.0 and so escapes this reduction.
        for (double& s : skills)
            if (s > 1.0) s -= 0.05;
    } else if (RollDie(10) == 1) {
        AddToAll(1.0);
        for (double s : skills) skillMastered = skillMastered || s >= 6.0;
    }
}

void CPerson::AddToAll(double d) {
    for (double& s : skills) s += d;
}

// Looks the clan up by index on each call, so the record holds no clan pointer. Callers here allow
// for a null result.
CClan* CPerson::Clan() const { return ClanByIndex(clanIndex); }

// Age goes up first, so someone turning 51 already takes the older branch. Sat16 keeps the counter
// within 16 bits.
void CPerson::YearlyGrowth(int setupChoice) {
    age = Sat16(age + 1);
    const bool male = sex != 2;
    if (age > 50) {
        switch (RollDie(4)) {
        case 1:
            // The threshold keeps combat from dropping below about 1.0 through old age.
            if (skills[kCombat - 1] > 1.1) AddSkill(kCombat, -0.1);
            break;
        case 2: AddSkill(BestSkillIndex(), 0.05); break;
        case 3: AddToAll(0.02); break;
        default: break;
        }
    } else {
        // Of ten rolls, two raise everything by 0.04, three give other small gains, and the
        // remaining five use the table by kind.
        int r = RollDie(10);
        if (r <= 2) AddToAll(0.04);
        else if (r == 3) AddToAll(0.02);
        else if (r == 4) AddSkill(BestSkillIndex(), 0.08);
        else if (r == 5) AddSkill(RollDie(7), 0.03);
        else {
            // Each kind's gains add up to 0.15, for men and women alike. Kind 7 men, for example,
            // get 0.04 + 0.03 + 0.02 + 0.06. Keep that total when changing a row.
            switch (kind) {
            case 1:
                AddSkill(kBargaining, 0.06), AddSkill(male ? kCombat : kPlants, 0.02), AddSkill(kCustom, 0.03);
                AddSkill(kLeadership, 0.02), AddSkill(kMagic, 0.02);
                break;
            case 2:
                AddSkill(kAnimals, 0.06), AddSkill(male ? kCombat : kMagic, 0.02), AddSkill(kCustom, 0.01);
                AddSkill(kPlants, 0.06);
                break;
            case 3: AddSkill(kCustom, 0.04), AddSkill(kMagic, 0.06), AddSkill(kPlants, 0.05); break;
            case 4: AddSkill(kAnimals, 0.06), AddSkill(kCombat, 0.06), AddSkill(kPlants, 0.03); break;
            case 5:
                AddSkill(kBargaining, 0.01), AddSkill(kCustom, 0.06), AddSkill(kLeadership, 0.04);
                AddSkill(kMagic, 0.04);
                break;
            case 6:
                AddSkill(kBargaining, 0.02), AddSkill(kCombat, 0.02), AddSkill(kCustom, 0.03);
                AddSkill(kLeadership, 0.03), AddSkill(kMagic, 0.05);
                break;
            case 7:
                if (male) AddSkill(kCombat, 0.04), AddSkill(kMagic, 0.03);
                else AddSkill(kBargaining, 0.01), AddSkill(kCombat, 0.02), AddSkill(kMagic, 0.04);
                AddSkill(RollDie(2) == 1 ? kBargaining : kCustom, 0.02);
                AddSkill(kLeadership, 0.06);
                break;
            case 8:
                AddSkill(kBargaining, 0.06), AddSkill(kCombat, 0.02), AddSkill(kCustom, 0.01);
                AddSkill(kLeadership, 0.03), AddSkill(kMagic, 0.03);
                break;
            case 9:
                AddSkill(RollDie(7), 0.075);
                AddSkill(RollDie(7), 0.075);
                break;
            case 10: AddSkill(kCombat, 0.06), AddSkill(kLeadership, 0.045), AddSkill(kMagic, 0.045); break;
            default: break;
            }
        }
    }
    const CClan* clan = Clan();
    if (clan && clan->IsPlayer() && ScriptVarGetInt(kVarSkillGrowth) != 0)
        AddSkill(kAnimals, 0.01), AddSkill(kCustom, 0.01), AddSkill(kMagic, 0.01), AddSkill(kPlants, 0.01);
    // Each listed choice is worth 0.015 a year in total; choice 2 splits it over three skills.
    // Other values add nothing.
    switch (setupChoice) {
    case 2: AddSkill(kAnimals, 0.005), AddSkill(kCombat, 0.005), AddSkill(kPlants, 0.005); break;
    case 3: AddSkill(kBargaining, 0.015); break;
    case 4: AddSkill(kAnimals, 0.015); break;
    case 5: AddSkill(kPlants, 0.015); break;
    case 6: AddSkill(kCustom, 0.015); break;
    case 8: AddSkill(kLeadership, 0.015); break;
    default: break;
    }
    if (ringSeat != -1) yearsOnRing = Sat16(yearsOnRing + 1);
}

// Returns true if the person died, in which case the season counters are not advanced.
// reportMastery is set only in the yearly step, and skillMastered is read but not changed, so the
// report can recur until that flag is set.
bool CPerson::SeasonAging(int ticks, int setupChoice, bool protectedFromOldAge, bool& reportMastery) {
    reportMastery = false;
    // The second modulo brings negative dates into 0..10, so -1 becomes 10. Only remainder 10
    // passes the next test, making the yearly step one date in eleven.
    const int unit = ((ScriptGameDate % 11) + 11) % 11;
    if (unit / 2 == 5) {
        YearlyGrowth(setupChoice);
        // The threshold falls between 31 and 67, so death is impossible below 31 and certain from
        // 67.
        if (status == kPersonAwayForGood && age >= RollDie(37) + 30) {
            Die(false);
            ScriptVarSetInt(kVarNamedPlace6Persons348, 0);
            ScriptVarSetInt(kVarNamedPlace6Persons390, 0);
            return true;
        }
        // The threshold falls between 61 and 97. At 79, rolls of 1 to 19 out of 37 are fatal. This
        // runs after YearlyGrowth, so the new age counts.
        if (status == kPersonHome && !protectedFromOldAge && age >= RollDie(37) + 60) {
            Die(false);
            return true;
        }
        if (!skillMastered)
            for (double s : skills) reportMastery = reportMastery || s >= 6.0;
    } else if (status == kPersonHome && age >= 97) {
        // On the other dates 97 is a fixed limit, and protectedFromOldAge is not consulted.
        Die(false);
        return true;
    }
    SeasonTick();
    // However large ticks is, the counters advance at most twice, and they advance once even for
    // 0.
    if (ticks > 1) SeasonTick();
    return false;
}

// Moves each countdown one step towards zero and a death one stage onward. Stage 1 takes two ticks
// to reach 3, and the name is released on arrival.
void CPerson::SeasonTick() {
    if (sickSeasons > 0) --sickSeasons;
    if (woundedSeasons > 0) --woundedSeasons;
    const CClan* clan = Clan();
    // Tests the wound count again after the first decrement, so the extra healing cannot take it
    // below zero: 3 becomes 1, and 1 becomes 0.
    if (woundedSeasons > 0 && clan && clan->IsPlayer() && ScriptVarGetInt(kVarWoundedHealFaster) != 0) --woundedSeasons;
    if (absentSeasons > 0) --absentSeasons;
    if (deathStage == 1) {
        deathStage = 2;
    } else if (deathStage == 2) {
        deathStage = 3;
        ReleaseName(name);
    }
}

// With keepStage the death starts at stage 1 and SeasonTick finishes it. Without it, or for
// worshippers of deity 8, it goes straight to stage 3 and the name is released here. Someone away
// for good keeps that status.
void CPerson::Die(bool keepStage) {
    if (status != kPersonAwayForGood) status = kPersonDead;
    if (!keepStage || Worships(8)) {
        deathStage = 3;
        ReleaseName(name);
    } else {
        deathStage = 1;
    }
    ringSeat = -1;
    CClan* clan = Clan();
    const int id = PersonIdIn(clan, this);
    // The id must be above 0, since a person outside the vector gets 0 and must not be matched
    // with a bearer.
    if (clan && id > 0 && clan->treasures.TreasureOwned(26) && clan->treasures.Bearer(26) == id) clan->LoseTreasure(26);
}

// The status is stored before IsAway is asked, so the answer reflects the change.
void CPerson::SetStatus(int16_t v) {
    status = v;
    if (IsAway()) ReleaseSeat(*this);
}

// Any positive absence gives up the seat, and returning to 0 does not restore it.
void CPerson::SetAbsentSeasons(int16_t v) {
    absentSeasons = v;
    if (v > 0) ReleaseSeat(*this);
}

void CPerson::SetName(const std::string& text) {
    // Must come before the assignment, as it stamps the old name that is about to be replaced.
    SetNameStamp(name, 12);
    name = text;
}

// Adds the blessing's 0.25 to the returned value only; the stored skill stays unchanged.
double CPerson::SkillRating(int k) const {
    double s = Skill(k);
    const CClan* clan = Clan();
    if (Worships(kDeityKingGod) && clan && clan->HasBlessing(20, 3, 3)) s += 0.25;
    return s;
}

// Keys 0 to 7 give raw skills, while the combined keys go through SkillRating and so include the
// blessing. Unknown keys rate 0.
double CPerson::Rating(int key) const {
    auto e = [this](int k) { return SkillRating(k); };
    switch (static_cast<uint16_t>(key)) {
    case 0: return BestSkill();
    case 1: case 2: case 3: case 4: case 5: case 6: case 7: return Skill(static_cast<uint16_t>(key));
    case 11: return (e(kBargaining) + e(kLeadership)) / 2;
    case 12: return (e(kCustom) + e(kBargaining)) / 2;
    case 13: return (e(kCombat) + e(kBargaining)) / 2;
    case 14: return (e(kPlants) + e(kAnimals)) / 2;
    case 15: {
        double a = e(kAnimals), c = e(kCombat), p = e(kPlants);
        // Hunting worshippers are rated by their best of the three skills, others by the mean.
        // Skills of 2, 5 and 2 give 5 instead of 3.
        if (!Worships(kDeityHunting)) return (a + c + p) / 3;
        return a > c ? (a > p ? a : p) : (c > p ? c : p);
    }
    case 16: return (e(kLeadership) + e(kCustom)) / 2;
    case 17: return (e(kLeadership) + e(kMagic)) / 2;
    case 18: return (e(kLeadership) + e(kCombat)) / 2;
    case 100: return sex == 1 || Worships(19) ? 3 : 0;
    default: return 0;
    }
}

// Custom, combat and magic share one third of the weight. With 2, 3 and 4 there, bargaining 4 and
// leadership 5, the result is (3 + 4 + 5) / 3 = 4.
double CPerson::ChiefRating() const {
    auto e = [this](int k) { return SkillRating(k); };
    return ((e(kCustom) + e(kCombat) + e(kMagic)) / 3 + e(kBargaining) + e(kLeadership)) / 3;
}

double CPerson::WarLeaderRating() const {
    double r = SkillRating(kLeadership) / 2 + SkillRating(kCombat);
    // Only the first matching branch applies, so a worshipper of both the trickster and deity 8
    // gets -1 and no bonus.
    if (Worships(kDeityTrickster) || Worships(kDeityHealing)) r -= 1;
    else if (Worships(8) || Worships(19)) r += 1;
    else if (Worships(18)) r += 0.1;
    else if (Worships(3) || Worships(6) || Worships(kDeityCows)) r -= 0.5;
    return r;
}

double CPerson::BestSkill() const {
    double best = skills[0];
    for (double s : skills) best = s > best ? s : best;
    return best;
}

// The strict comparison gives ties to the lowest skill number, and 1 is returned if no skill is
// above zero.
int CPerson::BestSkillIndex() const {
    int best = 1;
    double value = 0;
    for (int k = 1; k <= 7; ++k)
        if (skills[k - 1] > value) value = skills[k - 1], best = k;
    return best;
}

// Reduces the mask to one deity. The lowest number wins, except that the king god and then 6 are
// used only when nothing else is worshipped; an empty mask gives 0.
int CPerson::Deity() const {
    for (int d = 1; d <= 20; ++d)
        if (d != 6 && d != kDeityKingGod && Worships(d)) return d;
    return Worships(kDeityKingGod) ? 15 : Worships(6) ? 6 : 0;
}

bool CPerson::IsKingPerson() const {
    const CClan* clan = Clan();
    // Requires kingPerson above 0 so that a record outside the vector, with id 0, cannot match an
    // unset king.
    return clan && clan->kingPerson > 0 && PersonIdIn(clan, this) == clan->kingPerson;
}

// Appends an age letter to the stem: t below 17, y below 30, m up to 55, then o. Ysmerel and the
// legend stem stay on m, and Ysmerel has a separate key when dying, away or of age 0 or less.
std::string CPerson::PortraitKey() const {
    const char* legend = lowMemoryTextures ? "war5lmem" : "war5";
    const bool ysmerel = name == "Ysmerel";
    if (ysmerel && (deathStage != 0 || IsAway() || age <= 0)) return "war5k";
    std::string key(portraitStem, strnlen(portraitStem, sizeof(portraitStem)));
    if (age < 17) key += "t";
    else if (age < 30) key += "y";
    else if (age <= 55) key += "m";
    else key += ysmerel || std::strncmp(portraitStem, legend, 11) == 0 ? "m" : "o";
    return key;
}

std::string CPerson::DeityLabel(char suffix) const {
    std::string label = WorldDeityName(Deity());
    label += suffix;
    return label;
}

void CPerson::Describe(int flags, std::string& out) const {
    static const char* const kSkillNames[7] = {"Animals", "Bargaining", "Combat", "Custom",
                                               "Leadership", "Magic", "Plants"};
    static const char* const kSkillWords[6] = {"Fair", "Good", "Very Good", "Excellent", "Renowned", "Heroic"};
    out.clear();
    auto newLine = [&out] {
        if (!out.empty()) out += '\n';
    };
    if (flags & kDescribeName) out += name;
    if (flags & kDescribeAge) {
        out += out.empty() ? "Age: " : ", age ";
        out += std::to_string(age / 10);
        // Tens and last digit are written separately, so age 5 reads "05". Taking the absolute
        // value keeps the digit within 0 to 9 for negative ages.
        out += static_cast<char>('0' + (age < 0 ? -age : age) % 10);
    }
    if (flags & kDescribeSex) out += sex == 2 ? " (female)." : " (male).";
    if (flags & kDescribeSkills)
        for (int k = 0; k < 7; ++k)
            if (skills[k] > 1.4) {
                // Truncates and shifts, then clamps to the six words: 1.5 is "Fair", 3.7 is "Very
                // Good", and 6.0 or more is "Heroic". Skills of 1.4 or less are not listed.
                int level = static_cast<int>(skills[k]) - 1;
                newLine();
                out += kSkillNames[k];
                out += ": ";
                out += kSkillWords[level < 0 ? 0 : level > 5 ? 5 : level];
            }
    if (flags & kDescribeWorship) {
        newLine();
        out += "Worships: ";
        bool first = true;
        for (int d = 1; d <= 20; ++d)
            if (Worships(d)) {
                if (!first) out += ", ";
                out += WorldDeityName(d);
                first = false;
            }
    }
    if ((flags & kDescribeAway) && status != kPersonHome) {
        newLine();
        out += status == kPersonDead ? "Dead" : "(Away from the holdmark)";
    }
    if ((flags & kDescribeUnwell) && (sickSeasons || woundedSeasons || deathStage != 0 || IsAway() || age <= 0) &&
        status != kPersonDead) {
        newLine();
        // Sickness takes precedence when the person is also wounded.
        if (sickSeasons) out += "Sick";
        else if (woundedSeasons) out += "Wounded";
    }
    if (!(flags & kDescribeAdvice)) {
        const CClan* clan = Clan();
        const int id = PersonIdIn(clan, this);
        if (clan && id > 0 && clan->treasures.TreasureOwned(26) && clan->treasures.Bearer(26) == id) {
            newLine();
            out += WorldTreasureName(26);
        }
    }
    // With the advice flag: the ring remark the Reorganize dialog's counsel gave.
    if ((flags & kDescribeAdvice) && adviceLine != -1) {
        // The exact comparison leaves out the blank line when advice is the only thing asked for.
        if (flags != kDescribeAdvice) out += "\n\n";
        out += RingRemarkText(adviceLine);
    }
}

// The order and widths here are the file format, so any change must be mirrored in Load.
// adviceLine is not written.
void CPerson::Save() const {
    for (int16_t v : {age, clanIndex, sex, absentSeasons}) SaveFileWriteShort(v);
    SaveFileWriteBool(skillMastered);
    SaveFileWriteShort(status);
    SaveFileWriteString(name);
    SaveFileWriteBytes(portraitStem, sizeof(portraitStem));
    SaveFileWriteInt(static_cast<int32_t>(deityMask));
    SaveFileWriteShort(ringSeat);
    SaveFileWriteShort(sickSeasons);
    for (double s : skills) SaveFileWriteDouble(s);
    SaveFileWriteShort(deathStage);
    SaveFileWriteInt(static_cast<int32_t>(traits));
    for (int16_t v : {kind, woundedSeasons, yearsOnRing}) SaveFileWriteShort(v);
}

void CPerson::Load() {
    for (int16_t* v : {&age, &clanIndex, &sex, &absentSeasons}) *v = SaveFileReadShort();
    skillMastered = SaveFileReadBool();
    status = SaveFileReadShort();
    name = SaveFileReadString();
    SaveFileReadBytes(portraitStem, sizeof(portraitStem));
    // The bytes come from the file and might lack a terminator, which strncmp and later readers of
    // the stem rely on.
    portraitStem[sizeof(portraitStem) - 1] = '\0';
    deityMask = static_cast<uint32_t>(SaveFileReadInt());
    ringSeat = SaveFileReadShort();
    // A seat is 1..7 or none; anything else would index past the ring.
    if (ringSeat != -1 && (ringSeat < 1 || ringSeat > kRingSeats)) throw SaveCode("frmt");
    sickSeasons = SaveFileReadShort();
    for (double& s : skills) s = SaveFileReadDouble();
    deathStage = SaveFileReadShort();
    traits = static_cast<uint32_t>(SaveFileReadInt());
    for (int16_t* v : {&kind, &woundedSeasons, &yearsOnRing}) *v = SaveFileReadShort();
    // Not part of the saved record, so any earlier remark is dropped.
    adviceLine = -1;
}

void SaveClanPersons(const CClan& clan) {
    SaveFileWriteShort(static_cast<int16_t>(clan.persons.size()));
    for (const CPerson& p : clan.persons) p.Save();
}

void LoadClanPersons(CClan& clan) {
    clan.persons.clear();
    // Read as unsigned, so a negative count such as -1 becomes 65535 and is judged by the limit
    // below.
    int n = static_cast<uint16_t>(SaveFileReadShort());
    if (n > kMaxPersons) throw SaveCode("frmt");
    SaveFileRequire(static_cast<size_t>(n), sizeof(CPerson::skills));  // a record holds at least its skills
    // Sized only after both checks pass. Records are then loaded in place and in order, so ids
    // saved elsewhere as positions still point to the same people.
    clan.persons.resize(static_cast<size_t>(n));
    for (CPerson& p : clan.persons) p.Load();
}

}  // namespace wymr
