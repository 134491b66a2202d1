#include "game/clan/flow/person_builtins.h"

#include <algorithm>
#include <vector>

#include "game/clan/flow/builtin_operands.h"
#include "game/clan/record/clan.h"
#include "game/scene/dice/dice.h"
#include "game/scene/interp/script_loaders.h"

namespace wymr {

namespace {

// A person operand: a reference or set names its (first) person, a number is the id itself.
int PersonId(const CScriptValue& v) { return v.IsNumber() ? v.ToShort() : v.PersonIndex(); }

CPerson* PersonOf(const CScriptValue& v) {
    CClan* c = PlayerClan();
    return c ? c->Person(PersonId(v)) : nullptr;
}

// Scenes name the clan's king by the id 255.
int KingAlias(const CClan& c, int id) { return id == 255 ? c.kingPerson : id; }

std::vector<int> MemberIds(CScriptValue set) {
    std::vector<int> ids;
    set.ResetCursor();
    for (int32_t m = set.NextMember(); m != 0; m = set.NextMember()) ids.push_back(m & 0xFFFF);
    return ids;
}

// Alive and at home, whatever its health.
bool AliveAtHome(const CPerson* p) { return p && p->IsLiving() && p->status == kPersonHome; }

void LoadPlayerPerson(int id) { ScriptLoadPerson(kScriptPlayerClan, static_cast<int16_t>(id)); }

CScriptValue PersonSetOf(const std::vector<int>& ids) {
    CScriptValue out;
    for (int id : ids) out.AddPerson(id);
    return out;
}

// One pass of the best-person search. The best so far is kept as its whole part, so a later
// 3.4 beats an earlier 3.2, but 3.0 does not.
int BestPass(CClan& c, const std::vector<int>& ids, uint32_t mask, int16_t key) {
    int best = 0, who = 0;
    for (int id : ids) {
        const CPerson* p = c.Person(id);
        if (!p || !p->IsAvailableAtHome() || (mask != 0 && (p->deityMask & mask) == 0)) continue;
        const double r = p->Rating(key);
        if (r > best) best = static_cast<int>(r), who = id;
    }
    return who;
}

int BestWithFallback(CClan& c, const std::vector<int>& ids, uint32_t mask, int16_t key) {
    const int who = BestPass(c, ids, mask, key);
    return who ? who : BestPass(c, ids, 0, key);
}

// (mask, key): 0x706 over every person, 0x709 over the ring first.
uint32_t PickBest(CSceneInterpreter& interp, uint16_t opcode, uint32_t next) {
    CScriptValue v[2];
    next = ReadOperands(interp, next, v);
    CClan* c = PlayerClan();
    if (!c) return next;
    // Widened with its sign: a mask with bit 15 also takes deities 16 and up.
    const uint32_t mask = static_cast<uint32_t>(static_cast<int32_t>(v[0].ToShort()));
    const int16_t key = v[1].ToShort();
    int who = 0;
    if (opcode == 0x709) who = BestWithFallback(*c, std::vector<int>(std::begin(c->ring), std::end(c->ring)), mask, key);
    if (!who) {
        std::vector<int> all;
        for (int id = 1; id <= c->PersonCount(); ++id) all.push_back(id);
        who = BestWithFallback(*c, all, mask, key);
    }
    LoadPlayerPerson(who ? who : c->EnsureChief());
    return next;
}

struct RingPick {
    uint16_t opcode;
    int16_t (CClan::*pick)(uint32_t) const;
};
constexpr RingPick kRingPicks[] = {
    {0x70A, &CClan::RandomRingWorshipper},
    {0x70B, &CClan::RingMemberWithTrait},
};

uint32_t PickFromRing(CSceneInterpreter& interp, uint16_t opcode, uint32_t next) {
    next = interp.EvalExpression(next);
    const uint32_t mask = static_cast<uint32_t>(ScriptAccumulator.ToInt());
    CClan* c = PlayerClan();
    for (const RingPick& r : kRingPicks)
        if (r.opcode == opcode && c) LoadPlayerPerson((c->*r.pick)(mask));
    return next;
}

// (set, key): the member rated highest, above 0.
uint32_t HighestRated(CSceneInterpreter& interp, uint16_t, uint32_t next) {
    CScriptValue v[2];
    next = ReadOperands(interp, next, v);
    CClan* c = PlayerClan();
    if (!c) return next;
    double best = 0;
    int who = 0;
    for (int id : MemberIds(v[0]))
        if (const CPerson* p = c->Person(id); p && p->Rating(v[1].ToShort()) > best) best = p->Rating(v[1].ToShort()), who = id;
    LoadPlayerPerson(who);
    return next;
}

struct SexFilter {
    uint16_t opcode;
    int16_t sex;
};
constexpr SexFilter kSexFilters[] = {{0x70F, 2}, {0x716, 1}};

uint32_t FilterBySex(CSceneInterpreter& interp, uint16_t opcode, uint32_t next) {
    next = interp.EvalExpression(next);
    CClan* c = PlayerClan();
    int16_t sex = 0;
    for (const SexFilter& f : kSexFilters)
        if (f.opcode == opcode) sex = f.sex;
    std::vector<int> kept;
    for (int id : MemberIds(ScriptAccumulator))
        if (const CPerson* p = c ? c->Person(id) : nullptr; p && p->sex == sex) kept.push_back(id);
    ScriptAccumulator = PersonSetOf(kept);
    return next;
}

// (key, threshold, set): the members rated at least threshold; the whole set when none is.
uint32_t RatedAtLeast(CSceneInterpreter& interp, uint16_t, uint32_t next) {
    CScriptValue v[3];
    next = ReadOperands(interp, next, v);
    CClan* c = PlayerClan();
    if (!c || v[0].IsSet() || v[1].IsSet()) return next;
    std::vector<int> kept;
    for (int id : MemberIds(v[2]))
        if (const CPerson* p = c->Person(id); p && p->Rating(v[0].ToShort()) >= v[1].ToDouble()) kept.push_back(id);
    if (!kept.empty()) ScriptAccumulator = PersonSetOf(kept);
    return next;
}

uint32_t PersonsAway(CSceneInterpreter&, uint16_t, uint32_t next) {
    CScriptValue set;
    if (CClan* c = PlayerClan()) c->PersonSet(set, 18);
    ScriptAccumulator = set;
    return next;
}

struct MaskTest {
    uint16_t opcode;
    uint32_t CPerson::*field;
};
constexpr MaskTest kMaskTests[] = {{0x710, &CPerson::traits}, {0x713, &CPerson::deityMask}};

// (set, mask): some member shares a bit with the mask.
uint32_t SomeMemberShares(CSceneInterpreter& interp, uint16_t opcode, uint32_t next) {
    CScriptValue v[2];
    next = ReadOperands(interp, next, v);
    const uint32_t mask = static_cast<uint32_t>(v[1].ToInt());
    CClan* c = PlayerClan();
    bool found = false;
    for (const MaskTest& t : kMaskTests)
        if (t.opcode == opcode && c)
            for (int id : MemberIds(v[0]))
                if (const CPerson* p = c->Person(id)) found = found || (p->*t.field & mask) != 0;
    ScriptSetBool(found);
    return next;
}

uint32_t IsUsable(CSceneInterpreter& interp, uint16_t, uint32_t next) {
    next = interp.EvalExpression(next);
    const CPerson* p = PersonOf(ScriptAccumulator);
    ScriptSetBool(p && p->IsAvailableAtHome() && p->IsAvailable());
    return next;
}

uint32_t YearsOnRing(CSceneInterpreter& interp, uint16_t, uint32_t next) {
    next = interp.EvalExpression(next);
    const CPerson* p = ScriptAccumulator.EqualsInt(0) ? nullptr : PersonOf(ScriptAccumulator);
    ScriptSetInt(p ? p->yearsOnRing : 0);
    return next;
}

uint32_t BestSkill(CSceneInterpreter& interp, uint16_t, uint32_t next) {
    next = interp.EvalExpression(next);
    const CPerson* p = PersonOf(ScriptAccumulator);
    ScriptAccumulator.Clear();
    ScriptAccumulator.AssignDouble(p ? p->BestSkill() : 0.0);
    return next;
}

// 0x705: no seat holds a living person at home; 0x708: some seat does.
uint32_t RingHeld(CSceneInterpreter&, uint16_t opcode, uint32_t next) {
    const CClan* c = PlayerClan();
    bool held = false;
    for (int s = 0; c && s < kRingSeats; ++s)
        if (const CPerson* p = c->Person(c->ring[s])) held = held || p->IsLiving();
    ScriptSetBool(opcode == 0x708 ? held : !held);
    return next;
}

uint32_t DevoteToSexDeity(CSceneInterpreter& interp, uint16_t, uint32_t next) {
    next = interp.EvalExpression(next);
    if (CPerson* p = PersonOf(ScriptAccumulator)) p->deityMask = DeityBit(p->sex == 1 ? 15 : 19);
    return next;
}

// (p, value): the first best stored skill grows.
uint32_t TrainBestSkill(CSceneInterpreter& interp, uint16_t, uint32_t next) {
    CScriptValue v[2];
    next = ReadOperands(interp, next, v);
    if (CPerson* p = PersonOf(v[0])) p->skills[p->BestSkillIndex() - 1] += v[1].ToDouble();
    return next;
}

void KillAndRemove(CClan& c, int id, bool keepStage) {
    if (CPerson* p = c.Person(id)) {
        p->Die(keepStage);
        c.RemovePerson(id);
    }
}

// (set, keep): every member dies.
uint32_t KillMembers(CSceneInterpreter& interp, uint16_t, uint32_t next) {
    CScriptValue v[2];
    next = ReadOperands(interp, next, v);
    CClan* c = PlayerClan();
    const bool keep = v[1].IsTrue();
    for (int id : c ? MemberIds(v[0]) : std::vector<int>()) KillAndRemove(*c, KingAlias(*c, id), keep);
    return next;
}

// Each member of the set, in member order, that a roll of chance or less hits; every member
// takes its roll, whether the clan has it or not.
template <typename Hit>
void ForEachHitMember(CClan& c, const CScriptValue& set, int chance, Hit hit) {
    for (int id : MemberIds(set))
        if (RollDie(100) <= chance)
            if (CPerson* p = c.Person(id)) hit(id, *p);
}

// (set, chance): each member at home that the roll hits dies.
uint32_t KillSomeMembers(CSceneInterpreter& interp, uint16_t, uint32_t next) {
    CScriptValue v[2];
    next = ReadOperands(interp, next, v);
    if (CClan* c = PlayerClan())
        ForEachHitMember(*c, v[0], v[1].ToShort(), [c](int id, CPerson& p) {
            if (p.status == kPersonHome) KillAndRemove(*c, id, true);
        });
    return next;
}

uint32_t BringBack(CSceneInterpreter& interp, uint16_t, uint32_t next) {
    next = interp.EvalExpression(next);
    if (CPerson* p = PersonOf(ScriptAccumulator)) {
        p->deathStage = 0;
        p->SetStatus(kPersonHome);
    }
    return next;
}

void AddWounds(CPerson& p, int n) { p.SetWoundedSeasons(Sat16(p.woundedSeasons + 2 * n)); }

struct SeasonsChange {
    uint16_t opcode;
    int16_t CPerson::*field;
    void (CPerson::*set)(int16_t);
    bool kingAlias;
};
constexpr SeasonsChange kSeasonsChanges[] = {
    {0x719, &CPerson::sickSeasons, &CPerson::SetSickSeasons, false},
    {0x71D, &CPerson::woundedSeasons, &CPerson::SetWoundedSeasons, true},
};

// (p, n): 2n more sick or wounded seasons (never below 0).
uint32_t ChangeSeasons(CSceneInterpreter& interp, uint16_t opcode, uint32_t next) {
    CScriptValue v[2];
    next = ReadOperands(interp, next, v);
    CClan* c = PlayerClan();
    for (const SeasonsChange& s : kSeasonsChanges) {
        if (s.opcode != opcode || !c) continue;
        const int id = s.kingAlias ? KingAlias(*c, PersonId(v[0])) : PersonId(v[0]);
        if (CPerson* p = c->Person(id)) (p->*s.set)(Sat16(p->*s.field + 2 * v[1].ToShort()));
    }
    return next;
}

// (set, chance, n): each member that the roll hits takes 2n wounded seasons.
uint32_t WoundSomeMembers(CSceneInterpreter& interp, uint16_t, uint32_t next) {
    CScriptValue v[3];
    next = ReadOperands(interp, next, v);
    const int n = v[2].ToShort();
    if (CClan* c = PlayerClan()) ForEachHitMember(*c, v[0], v[1].ToShort(), [n](int, CPerson& p) { AddWounds(p, n); });
    return next;
}

// (set, count, n): count draws with replacement among the members; each one alive at home
// takes 2n wounded seasons, so one person may be hit twice.
uint32_t WoundAtRandom(CSceneInterpreter& interp, uint16_t, uint32_t next) {
    CScriptValue v[3];
    next = ReadOperands(interp, next, v);
    CClan* c = PlayerClan();
    if (!c) return next;
    const std::vector<int> ids = MemberIds(v[0]);
    const int home = static_cast<int>(std::count_if(ids.begin(), ids.end(), [c](int id) { return AliveAtHome(c->Person(id)); }));
    int left = std::min(home, static_cast<int>(v[1].ToShort()));
    while (left > 0) {
        CPerson* p = c->Person(ids[static_cast<size_t>(RollDie(static_cast<int>(ids.size())) - 1)]);
        if (!p) {
            --left;
        } else if (AliveAtHome(p)) {
            AddWounds(*p, v[2].ToShort());
            --left;
        }
    }
    return next;
}

}  // namespace

void InstallPersonBuiltins() {
    SetSceneBuiltin(0x706, PickBest);
    SetSceneBuiltin(0x709, PickBest);
    for (const RingPick& r : kRingPicks) SetSceneBuiltin(r.opcode, PickFromRing);
    SetSceneBuiltin(0x71C, HighestRated);
    for (const SexFilter& f : kSexFilters) SetSceneBuiltin(f.opcode, FilterBySex);
    SetSceneBuiltin(0x71A, RatedAtLeast);
    SetSceneBuiltin(0x71F, PersonsAway);
    for (const MaskTest& t : kMaskTests) SetSceneBuiltin(t.opcode, SomeMemberShares);
    SetSceneBuiltin(0x749, IsUsable);
    SetSceneBuiltin(0x720, YearsOnRing);
    SetSceneBuiltin(0x623, BestSkill);
    SetSceneBuiltin(0x705, RingHeld);
    SetSceneBuiltin(0x708, RingHeld);
    SetSceneBuiltin(0x70D, DevoteToSexDeity);
    SetSceneBuiltin(0x712, TrainBestSkill);
    SetSceneBuiltin(0x714, KillMembers);
    SetSceneBuiltin(0x715, KillSomeMembers);
    SetSceneBuiltin(0x717, BringBack);
    for (const SeasonsChange& s : kSeasonsChanges) SetSceneBuiltin(s.opcode, ChangeSeasons);
    SetSceneBuiltin(0x71E, WoundSomeMembers);
    SetSceneBuiltin(0x703, WoundAtRandom);
}

}  // namespace wymr
