// The clan's persons: lookups, the best-person searches, the ring and its offices, person
// sets for scenes, sorting and removal. Only computer clans erase records (and renumber the
// ids they keep); the player clan's dead stay in place.
#include <algorithm>

#include "game/clan/record/clan.h"
#include "game/clan/record/tribe.h"
#include "game/clan/world/world_content.h"
#include "game/scene/dice/dice.h"
#include "game/scene/interp/scene_interpreter.h"
#include "game/scene/pending/pending_queue.h"
#include "game/scene/vars/script_vars.h"

namespace wymr {

namespace {

// Which modes a best-rating search honours beyond -1 (the ring) and "all".
enum ModeFlags : unsigned { kPositive = 1, kSkipChief = 2, kUnseated = 4, kSkipKing = 8, kSkipBoth = 16 };

CScriptValue PersonReference(const CPerson& p, int id) {
    CScriptValue v;
    v.AssignInt(kScriptPersonTag << 16 | (id & 0xFFFF));
    v.SetText(p.name);
    return v;
}

// Indexed by job 1 to 10 together with kJobKeys. Entry 0 only pads, as ChooseLeaderFor turns lower
// jobs away. A set bit names a deity whose worshippers are preferred for the job.
constexpr uint32_t kJobDeities[11] = {0,
                                      DeityBit(kDeityHealing),
                                      DeityBit(5),
                                      DeityBit(6),
                                      DeityBit(8),
                                      DeityBit(kDeityTrade),
                                      DeityBit(11),
                                      DeityBit(kDeityKingGod) | DeityBit(19),
                                      DeityBit(kDeityKingGod) | DeityBit(19),
                                      DeityBit(kDeityCows),
                                      DeityBit(kDeityKingGod) | DeityBit(19)};
constexpr int kJobKeys[11] = {0, 6, 3, 17, 18, 2, 16, 3, 3, 3, 3};
constexpr int32_t kKingMourningScene = 342;

// An office holder's name is drawn right after the sex, before the age and skill dice.
std::string OfficeHolderName(bool female) { return female ? PickFemaleName(false) : PickMaleName(false); }

}  // namespace

// Ids count from 1. Anything outside the list, including the -1 of an empty seat, gives null, so
// callers can pass seat values without checking first.
CPerson* CClan::Person(int n) { return n >= 1 && n <= PersonCount() ? &persons[static_cast<size_t>(n - 1)] : nullptr; }
const CPerson* CClan::Person(int n) const {
    return n >= 1 && n <= PersonCount() ? &persons[static_cast<size_t>(n - 1)] : nullptr;
}

int16_t CClan::LivingPersonCount() const {
    int n = 0;
    for (const CPerson& p : persons) n += p.IsLiving();
    return Sat16(n);
}

// State 0 counts the healthy, 2 the sick, 3 the wounded and 5 all living persons; other states
// give 0. A person both sick and wounded counts under 2 and under 3.
int16_t CClan::NobleCount(int state) const {
    int n = 0;
    for (const CPerson& p : persons) {
        if (!p.IsLiving()) continue;
        switch (state) {
        case 0: n += p.sickSeasons == 0 && p.woundedSeasons == 0; break;
        case 2: n += p.sickSeasons > 0; break;
        case 3: n += p.woundedSeasons > 0; break;
        case 5: ++n; break;
        default: break;
        }
    }
    return Sat16(n);
}

// The search shared by most Best methods. A positive mode is a person's id and means the ring
// without that person; -1 is the ring, -3 leaves out the chief, -4 the whole ring, -5 the king and
// -6 both chief and king. A mode that the rate's flags do not list falls back to everyone, as -2
// does. The winner's id goes to LastBestPerson, and the return value is the rating with its
// fraction dropped.
template <typename Rate>
int16_t CClan::BestBy(int16_t mode, Rate rate) {
    // rate(person) gives {key compared, value returned}.
    const unsigned flags = rate.flags;
    const bool positive = mode > 0 && (flags & kPositive);
    const bool ringOnly = positive || mode == -1;
    const bool skipChief = (mode == -3 && (flags & kSkipChief)) || (mode == -6 && (flags & kSkipBoth));
    const bool unseated = mode == -4 && (flags & kUnseated);
    const bool skipKing = ((mode == -5 && (flags & kSkipKing)) || (mode == -6 && (flags & kSkipBoth))) && holdsKingship;
    double best = 0, value = 0;
    int16_t who = -1;
    auto consider = [&](int id) {
        const CPerson* p = Person(id);
        if (!p || !p->IsAvailableAtHome()) return;
        if (positive && id == mode) return;
        if (skipChief && id == ring[0]) return;
        if (skipKing && id == kingPerson) return;
        if (unseated && std::find(ring, ring + kRingSeats, id) != ring + kRingSeats) return;
        double key = rate.key(*p);
        // Strictly greater, from a start of 0: ties go to the person met first, and someone rated
        // 0 is never chosen.
        if (key > best) best = key, value = rate.value(*p), who = static_cast<int16_t>(id);
    };
    if (ringOnly)
        for (int16_t id : ring) consider(id);
    else
        for (int id = 1; id <= PersonCount(); ++id) consider(id);
    // Written even when nobody fits, as -1. The next search overwrites both, so callers must read
    // them straight after their own call.
    LastBestPerson() = who;
    LastBestPersonClan() = this;
    return who == -1 ? 0 : static_cast<int16_t>(value);
}

namespace {

struct ByRating {
    int rating;  // 1..7 an effective skill, otherwise a Rating key
    unsigned flags;
    double key(const CPerson& p) const { return rating <= 7 ? p.SkillRating(rating) : p.Rating(rating); }
    double value(const CPerson& p) const { return key(p); }
};

struct ByCustom {
    unsigned flags = kPositive | kSkipChief;
    // Worshippers of 11 compete with a doubled key: 2.5 becomes 5 + 1 = 6 and beats another
    // person's 5.5. The value reported stays the plain 2.5, so the bonus affects who is chosen,
    // not the skill returned.
    double key(const CPerson& p) const {
        double c = p.SkillRating(kCustom);
        return p.Worships(11) ? static_cast<int>(2 * c) + 1 : c;
    }
    double value(const CPerson& p) const { return p.SkillRating(kCustom); }
};

struct ByWarLeader {
    unsigned flags = kPositive | kSkipChief;
    double key(const CPerson& p) const { return p.WarLeaderRating(); }
    double value(const CPerson& p) const { return key(p); }
};

}  // namespace

int16_t CClan::BestAnimals(int16_t mode) { return BestBy(mode, ByRating{kAnimals, kPositive}); }
int16_t CClan::BestBargaining(int16_t mode) { return BestBy(mode, ByRating{kBargaining, kPositive | kSkipChief | kSkipKing}); }
int16_t CClan::BestCombat(int16_t mode) { return BestBy(mode, ByRating{kCombat, kPositive}); }
int16_t CClan::BestCustom(int16_t mode) { return BestBy(mode, ByCustom{}); }
int16_t CClan::BestBargainingLeadership(int16_t mode) { return BestBy(mode, ByRating{11, kSkipChief}); }
int16_t CClan::BestCustomBargaining(int16_t mode) { return BestBy(mode, ByRating{12, kPositive | kSkipChief}); }
int16_t CClan::BestCombatBargaining(int16_t mode) { return BestBy(mode, ByRating{13, kSkipChief | kSkipKing | kSkipBoth}); }
int16_t CClan::BestPlantsAnimals(int16_t mode) { return BestBy(mode, ByRating{14, 0}); }
int16_t CClan::BestFarming(int16_t mode) { return BestBy(mode, ByRating{15, kPositive}); }
int16_t CClan::BestLeadership(int16_t mode) { return BestBy(mode, ByRating{kLeadership, kPositive | kSkipChief | kUnseated}); }
int16_t CClan::BestMagic(int16_t mode) { return BestBy(mode, ByRating{kMagic, kPositive | kSkipChief}); }
int16_t CClan::BestPlants(int16_t mode) { return BestBy(mode, ByRating{kPlants, 0}); }
int16_t CClan::BestLeadershipCustom(int16_t mode) { return BestBy(mode, ByRating{16, 0}); }
int16_t CClan::BestLeadershipMagic(int16_t mode) { return BestBy(mode, ByRating{17, kPositive | kSkipChief}); }
int16_t CClan::BestLeadershipCombat(int16_t mode) { return BestBy(mode, ByRating{18, kPositive | kSkipChief}); }
int16_t CClan::BestWarLeader(int16_t mode) { return BestBy(mode, ByWarLeader{}); }

// Jobs 20 to 23 go straight to a person and leave the candidate set untouched, while jobs 1 to 10
// also fill it. Returns -1 for an unknown job or when nobody fits.
int16_t CClan::ChooseLeaderFor(int job) {
    CScriptValue& candidates = CandidateSet();
    switch (job) {
    case 20: BestBargaining(-5); return LastBestPerson();
    case 21:
        if (ReservedPersonId() >= 1) {
            // A reserved person is used up by this call: the id is handed out once and then reset
            // to -1. It is recorded as the last best person, so that code reading LastBestPerson
            // finds the same answer as after a search.
            LastBestPerson() = ReservedPersonId();
            LastBestPersonClan() = this;
            ReservedPersonId() = -1;
            return LastBestPerson();
        }
        BestCombatBargaining(-6);
        return LastBestPerson();
    case 22: return BestEmissary(-5);
    case 23: return NthRecentlyDead(1);
    default: break;
    }
    candidates.Clear();
    if (job < 1 || job > 10) return -1;
    const uint32_t mask = kJobDeities[job];
    const int key = kJobKeys[job];
    auto eligible = [](const CPerson& p) {
        return p.IsLiving() && p.sickSeasons == 0 && p.woundedSeasons == 0 && p.status == kPersonHome;
    };
    // Not applied in the deity pass: a worshipper of the job's deity is considered whatever the
    // sex.
    auto sexFits = [job](const CPerson& p) {
        if (job == 2) return !p.IsFemale();
        if (job == 3 || job == 9) return p.IsFemale();
        return true;
    };
    double best = 0;
    int16_t who = -1;
    auto consider = [&](const CPerson& p, int id) {
        double r = p.Rating(key);
        if (r > best) best = r, who = static_cast<int16_t>(id);
    };
    // The first choice is an eligible worshipper of the job's deities. One with a rating above 0
    // wins even over a better-rated person without the deity.
    for (int id = 1; id <= PersonCount(); ++id) {
        const CPerson& p = *Person(id);
        if (eligible(p) && (p.deityMask & mask)) {
            candidates.AddPerson(id);
            consider(p, id);
        }
    }
    // Reached when no worshipper scored above 0. Job 1 refuses worshippers of 8 here, and job 4
    // refuses those of healing.
    if (who == -1)
        for (int id = 1; id <= PersonCount(); ++id) {
            const CPerson& p = *Person(id);
            if (!eligible(p) || !sexFits(p)) continue;
            if ((job == 1 && p.Worships(8)) || (job == 4 && p.Worships(kDeityHealing))) continue;
            consider(p, id);
        }
    for (int id = 1; id <= PersonCount(); ++id) {
        const CPerson& p = *Person(id);
        if (eligible(p) && sexFits(p)) candidates.AddPerson(id);
    }
    CheckRingDeities();
    return who;
}

int16_t CClan::CreateOfficeHolder(bool female, const std::string& given, int16_t age, int16_t personKind, int deity,
                                  const double (&skills)[7]) {
    persons.emplace_back(index, given.c_str(), female ? 'F' : 'M', age, lowMemoryTextures ? "noble2lmem" : "noble2",
                         personKind, DeityBit(deity), 0u, skills);
    return static_cast<int16_t>(PersonCount());
}

// For the player's clan this only answers who acts as chief and changes no seat: the chief if at
// home, else the best rated of the other seats, else of the whole clan, and at last ring[0]
// itself, which can be -1. A computer clan keeps an existing chief and otherwise gets a new one,
// created and seated.
int16_t CClan::EnsureChief() {
    if (IsPlayer()) {
        const CPerson* chief = Person(ring[0]);
        if (chief && chief->IsAvailableAtHome()) return ring[0];
        double best = 0;
        int16_t who = -1;
        auto consider = [&](int id) {
            const CPerson* p = Person(id);
            if (p && p->IsAvailableAtHome() && p->ChiefRating() > best) best = p->ChiefRating(), who = static_cast<int16_t>(id);
        };
        for (int seat = 1; seat < kRingSeats; ++seat) consider(ring[seat]);
        if (who != -1) return who;
        for (int id = 1; id <= PersonCount(); ++id) consider(id);
        return who != -1 ? who : ring[0];
    }
    if (Person(ring[0])) return ring[0];
    const bool wanderers = index == 31 || index == 32;
    // Clan 25 skips the roll; the others have 3 chances in 20. The order of these steps is the
    // rule: the variable can turn a rolled man into a woman, but the last line has the final word
    // for clans 9, 12, 31 and 32.
    bool female = index == 25 || RollDie(20) <= 3;
    if (ScriptVars[kVarFemaleChiefs].IsTrue()) female = true;
    if (index == 9 || index == 12 || wanderers) female = false;
    std::string given;
    const auto& chiefs = World().chiefNames;
    if (wanderers && !chiefs.empty()) {
        if (SpecialChiefNameIndex() < 0 || SpecialChiefNameIndex() >= static_cast<int>(chiefs.size()))
            SpecialChiefNameIndex() = 0;
        given = chiefs[static_cast<size_t>(SpecialChiefNameIndex())];
        SpecialChiefNameIndex() = static_cast<int16_t>((SpecialChiefNameIndex() + 1) % chiefs.size());
    }
    const int16_t age = static_cast<int16_t>(RollDie(20) + 18);
    static constexpr double kNoSkills[7] = {};
    persons.emplace_back(index, given.empty() ? nullptr : given.c_str(), female ? 'F' : 'M', age,
                         lowMemoryTextures ? "noble2lmem" : "noble2", 0, 0u, 0u, kNoSkills);
    ring[0] = static_cast<int16_t>(PersonCount());
    int16_t t[4];
    t[0] = static_cast<int16_t>(wanderers ? RollDie(2) : RollDie(3));
    for (int i = 1; i < 4; ++i) t[i] = static_cast<int16_t>(RollDie(3));
    // Replaces a roll only when it equals from. The clan type is applied last and so overrules a
    // clan's own rule: clan 13 turns a first trait of 1 into 3, and in a peace clan that 3 goes
    // back to 1.
    auto change = [&t](int i, int16_t from, int16_t to) {
        if (t[i] == from) t[i] = to;
    };
    if (index == 12) change(0, 2, 3), change(1, 2, 1), change(2, 2, 3), change(3, 2, 1);
    if (index == 22) change(2, 3, 1);
    if (index == 13) change(0, 1, 3), change(1, 3, 1), change(2, 1, 2);
    if (index == 22) change(0, 3, 1), change(3, 1, 3);
    if (clanType == kClanPeace) change(0, 3, 1);
    else if (clanType == kClanWar) change(0, 1, 3);
    for (int i = 0; i < 4; ++i) traits[i] = t[i];
    return ring[0];
}

// The player's clan uses a random worshipper of 11 from the ring, else the best at custom, where
// someone outside the ring must be ahead in whole points: 4.2 on the ring against 4.8 outside
// compares 4 with 4 and keeps the ring member. A computer clan keeps its person or creates one.
int16_t CClan::EnsureLawPerson() {
    if (IsPlayer()) {
        int16_t r = RandomRingWorshipper(DeityBit(11));
        if (r) return r;
        // LastBestPerson is read between the two searches, since the second overwrites it.
        int16_t ringValue = BestCustom(-1), ringWho = LastBestPerson();
        int16_t allValue = BestCustom(-2), allWho = LastBestPerson();
        return allValue > ringValue ? allWho : ringWho;
    }
    if (Person(lawPerson)) return lawPerson;
    const bool female = index == 25 || RollDie(20) < 4;
    const std::string given = OfficeHolderName(female);
    const int16_t age = static_cast<int16_t>(RollDie(20) + 25);
    const double bargaining = RollDie(2) + 1, custom = RollDie(3) + 3;
    const double skills[7] = {1.0, bargaining, 1.0, custom, 2.0, 2.0, 1.0};
    lawPerson = CreateOfficeHolder(female, given, age, 7, 11, skills);
    return lawPerson;
}

int16_t CClan::EnsureWarLeader() {
    if (IsPlayer()) {
        // The ring is asked first. Only when nobody there rates above 0 does the whole clan count,
        // and even then -1 can remain.
        BestWarLeader(-1);
        if (LastBestPerson() == -1) BestWarLeader(-2);
        return LastBestPerson();
    }
    if (Person(warLeader)) return warLeader;
    const bool female = index == 25 || RollDie(20) < 4;
    const std::string given = OfficeHolderName(female);
    const int16_t age = static_cast<int16_t>(RollDie(20) + 18);
    const double combat = RollDie(3) + 3, leadership = RollDie(4);
    const double skills[7] = {1.0, 1.0, combat, 1.0, leadership, 2.0, 1.0};
    warLeader = CreateOfficeHolder(female, given, age, 7, 8, skills);
    return warLeader;
}

int16_t CClan::BestEmissary(int16_t mode) {
    // Low enough that the shunned person can still be sent when nobody else is at home: skill 3
    // less 20 is -17, which is above -20.
    double best = -20;
    int16_t who = -1;
    const int shunned = ScriptVars[kVarEmissaryLessRated].PersonIndex();
    for (int id = 1; id <= PersonCount(); ++id) {
        const CPerson& p = *Person(id);
        if (mode == -5 && holdsKingship && id == kingPerson) continue;
        if (!p.IsLiving() || p.sickSeasons || p.woundedSeasons || p.status != kPersonHome) continue;
        // Trade worship outweighs ordinary skill: a worshipper at 2 scores 12, ahead of another
        // bargainer at 5.
        double score = p.SkillRating(kBargaining) + (p.Worships(kDeityTrade) ? 10 : 0) - (id == shunned ? 20 : 0);
        if (score > best) best = score, who = static_cast<int16_t>(id);
    }
    return who;
}

// Returns 0, not -1, when nobody fits, so callers can test the result as a truth value.
// RandomElement is not asked of an empty list.
int16_t CClan::RandomWorshipper(uint32_t deityMask) const {
    CShortList found;
    for (int id = 1; id <= PersonCount(); ++id)
        if (Person(id)->IsAvailableAtHome() && (Person(id)->deityMask & deityMask)) found.Add(static_cast<int16_t>(id));
    return found.Empty() ? 0 : found.RandomElement();
}

int16_t CClan::PersonWithTrait(uint32_t traitMask) const {
    for (int id = 1; id <= PersonCount(); ++id)
        if (Person(id)->IsAvailableAtHome() && (Person(id)->traits & traitMask)) return static_cast<int16_t>(id);
    return 0;
}

int16_t CClan::RandomRingWorshipper(uint32_t deityMask) const {
    int16_t found[kRingSeats];
    int n = 0;
    for (int16_t id : ring) {
        const CPerson* p = Person(id);
        if (p && (p->deityMask & deityMask) && p->IsAvailableAtHome()) found[n++] = id;
    }
    return n == 0 ? 0 : found[RollDie(n) - 1];
}

int16_t CClan::RingMemberWithTrait(uint32_t traitMask) const {
    for (int16_t id : ring) {
        const CPerson* p = Person(id);
        if (p && (p->traits & traitMask) && p->IsAvailableAtHome()) return id;
    }
    return 0;
}

// Computer clans always pass. With anyState set, ring members who are not available at home count
// as well.
bool CClan::RingHasWorshipper(uint32_t deityMask, bool anyState) const {
    if (!IsPlayer()) return true;
    for (int16_t id : ring) {
        const CPerson* p = Person(id);
        if (p && (p->deityMask & deityMask) && (anyState || p->IsAvailableAtHome())) return true;
    }
    return false;
}

bool CClan::ChiefWorshipsClanDeity() const {
    if (!IsPlayer()) return true;
    const CPerson* chief = Person(ring[0]);
    return chief && (chief->Worships(mainDeity) || (mainDeity == kDeityKingGod && chief->Worships(19)));
}

int16_t CClan::RecentlyDeadCount() const {
    int n = 0;
    for (const CPerson& p : persons) n += p.deathStage == 1 || p.deathStage == 2;
    return Sat16(n);
}

// Counts n down over the persons in death stages 1 and 2 in id order, so n = 1 gives the first.
// Returns -1 when there are fewer.
int16_t CClan::NthRecentlyDead(int n) const {
    for (int id = 1; id <= PersonCount(); ++id)
        if ((Person(id)->deathStage == 1 || Person(id)->deathStage == 2) && --n == 0) return static_cast<int16_t>(id);
    return -1;
}

// Category -1 walks the ring and the others the whole list. The test is chosen separately, so -1
// and unlisted categories share the default, which drops the person named by kVarLeftOutPerson.
// The accumulator is overwritten for each person looked at, taken or not.
void CClan::PersonSet(CScriptValue& set, int category) {
    set.Clear();
    const int excluded = ScriptVars[kVarLeftOutPerson].PersonIndex();
    auto examine = [&](int id) {
        const CPerson* p = Person(id);
        if (!p) return;
        ScriptAccumulator = PersonReference(*p, id);
        bool take;
        switch (category) {
        case 18: take = p->status == kPersonAwayForGood && p->deathStage != 3; break;
        case -7: take = p->IsLiving(); break;
        case -8: take = p->deathStage == 1 || p->deathStage == 2; break;
        default: take = p->IsAvailableAtHome() && id != excluded; break;
        }
        if (take) set += ScriptAccumulator;
    };
    if (category == -1) {
        const int seats = PersonCount() < kRingSeats ? PersonCount() : kRingSeats;
        for (int s = 0; s < seats; ++s) examine(ring[s]);
    } else {
        for (int id = 1; id <= PersonCount(); ++id) examine(id);
    }
}

// Keys 1 to 7 sort by that skill, highest first; larger keys sort by name in ascending order; keys
// below 1 change nothing. Unknown ids count as skill 0 or as an empty name.
void CClan::SortPersons(std::vector<int16_t>& list, int key) const {
    auto skill = [this, key](int16_t id) { return Person(id) ? Person(id)->Skill(key) : 0.0; };
    auto name = [this](int16_t id) -> std::string { return Person(id) ? Person(id)->name : std::string(); };
    // Both loops run over the full list, which makes the comparison look reversed: skills 1 and 3
    // stay put in the first round and swap at i = 1, j = 0, giving 3, 1. Starting j at i + 1 would
    // turn the order round.
    for (size_t i = 0; i < list.size(); ++i)
        for (size_t j = 0; j < list.size(); ++j) {
            bool swap = key >= 1 && key <= 7 ? skill(list[i]) > skill(list[j]) : key > 7 && name(list[i]) < name(list[j]);
            if (swap) std::swap(list[i], list[j]);
        }
}

void CClan::RemovePerson(int n) {
    CPerson* p = Person(n);
    if (!p) return;
    ReleaseName(p->name);
    // The scene that mourns a king: the person in variable 417, two flags, and scene 342 due
    // in three turns (once, however many kings died).
    auto mournKing = [&] {
        ScriptVarSetValueWithText(kVarDeadChief, kScriptPersonTag << 16 | (n & 0xFFFF), p->name);
        ScriptVarSetBool(kVarNamedKingClosed, true);
        ScriptVarSetBool(kVarChiefRemoved, true);
        RemovePendingScene(kKingMourningScene);
        QueueScene(kKingMourningScene, 3);
    };
    // The tribe draws a new king: none is proposed.
    auto redecideKing = [&] {
        if (CTribe* t = TribeById(tribe)) t->ChooseKing(0);
    };
    if (IsPlayer()) {
        for (int16_t& seat : ring)
            if (seat == n) seat = -1;
        if (n == kingPerson) {
            ScriptAccumulator = PersonReference(*p, n);
            mournKing();
            kingPerson = -1;
            redecideKing();
        }
        if (warLeader == n) warLeader = -1;
        if (lawPerson == n) lawPerson = -1;
        for (int16_t t : {26, 91})
            if (treasures.TreasureOwned(t) && treasures.Bearer(t) == n) LoseTreasure(t);
        // Asked after the seat was vacated, so the removed person no longer counts. These are the
        // slots that CreateStartingPersons sets.
        if (!RingHasWorshipper(DeityBit(kDeityTrickster), false)) blessingKnowledge[6][0] = blessingKnowledge[6][1] = 0;
        CheckRingDeities();
        return;
    }
    if (ring[0] == n) {
        ring[0] = -1;
        ScriptAccumulator = PersonReference(*p, n);
        const CClan* player = PlayerClan();
        // For computer clans, only the removal of a king in the player's own tribe is mourned and
        // starts a new choice here.
        if (holdsKingship && player && tribe == player->tribe) {
            mournKing();
            redecideKing();
        }
    }
    // Ids above n slide down by one with the erase: removing 3 turns war leader 5 into 4 and
    // leaves law person 2 alone. Any further person id stored for a computer clan would need the
    // same step.
    for (int16_t* id : {&ring[0], &warLeader, &lawPerson}) {
        if (*id == n) *id = -1;
        else if (*id > n) --*id;
    }
    // Comes last, since p and the lambdas that use it refer to this record.
    persons.erase(persons.begin() + (n - 1));
}

void CClan::RemoveFirstSeatPerson() {
    if (ring[0] != -1) RemovePerson(ring[0]);
}

bool CClan::SetFirstSeat(int n) {
    if (!Person(n)) return false;
    ring[0] = static_cast<int16_t>(n);
    return true;
}

void CClan::AddRandomPerson() {
    bool trickster = false;
    // The last constructor argument is true only while no living person worships the trickster.
    // mainDeity must be set before the call, as it decides which of the two masks comes first.
    for (const CPerson& p : persons) trickster = trickster || (p.IsLiving() && p.Worships(kDeityTrickster));
    uint32_t main = DeityBit(kDeityKingGod), other = DeityBit(5);
    if (mainDeity == 5) std::swap(main, other);
    persons.emplace_back(index, main, other, !trickster);
}

void CClan::KingName(std::string& text, int16_t& sex) {
    const CPerson* king = nullptr;
    // A computer clan without a chief gets one created here, so asking for the name can add a
    // person and use up dice.
    if (holdsKingship) king = Person(IsPlayer() && kingPerson > 0 ? kingPerson : EnsureChief());
    if (king) {
        text = king->name;
        sex = king->sex;
        return;
    }
    // The king of another clan's tribe is the tribe's to name.
    if (const CTribe* t = TribeById(tribe)) {
        text = t->KingName(sex);
        return;
    }
    text = "(invalid king)";
    sex = 1;
}

void CClan::LeaderNameAndSex(std::string& name, int16_t& sex) const {
    // Unlike KingName, this only reads the first seat and creates nobody. Sex 2 is kept and any
    // other value becomes 1.
    if (const CPerson* leader = Person(ring[0])) {
        name = leader->name;
        sex = leader->sex == 2 ? 2 : 1;
        return;
    }
    name = "(invalid king)";
    sex = 1;
}

}  // namespace wymr
