#include "game/clan/flow/player_clan_builtins.h"

#include <algorithm>
#include <string>

#include "game/clan/flow/builtin_rows.h"
#include "game/clan/flow/clan_world_builtins.h"
#include "game/clan/magic/achievement_progress.h"
#include "game/clan/record/clan.h"
#include "game/clan/world/world_content.h"
#include "game/scene/words/scene_words.h"
#include "game/scene/dice/dice.h"
#include "game/scene/interp/scene_interpreter.h"
#include "game/scene/interp/script_loaders.h"
#include "game/scene/vars/script_vars.h"

namespace wymr {

using clan_world::Wealth;

namespace {

struct ClanRule {
    uint16_t opcode;
    bool (*test)(CClan& c);
};

// Yes/no questions about the player clan, without an operand.
constexpr ClanRule kPlayerTests[] = {
    {0x61A, [](CClan& p) { return !p.NeedsWeaponthanes(); }},
    {0x734, [](CClan& p) { return p.NeedsWeaponthanes(); }},
    {0x61B, [](CClan& p) { return p.HasFewChildren(); }},
    {0x61C, [](CClan& p) { return p.HerdIsSmall(); }},
    {0x61D, [](CClan& p) { return p.ShortOfHorses(); }},
    {0x6E0, [](CClan& p) { return p.IsOvercrowded(); }},
    {0x629, [](CClan& p) { return p.HasSpareCattle(); }},
    {0x62A, [](CClan& p) { return p.HasSpareHorses(); }},
    {0x62C, [](CClan& p) { return p.HasManyThralls(); }},
    {0x631, [](CClan& p) { return p.FarmersBelowThralls10(); }},
    {0x6EC, [](CClan& p) { return p.IsLargeClan(); }},
    {0x6EE, [](CClan& p) { return p.FewFarmersPerWeaponthane(); }},
    {0x6F5, [](CClan& p) { return p.FarmersOutnumberWeaponthanes(); }},
    {0x6F6, [](CClan& p) { return p.FarmersBelowWeaponthanes18(); }},
    {0x628, [](CClan& p) { return p.ChildCount() * 2.1 > p.PeopleCount(); }},
    {0x62B,
     [](CClan& p) {
         const int sick = p.SickCount(true);
         return 25 * sick < p.PeopleCount() || sick > 33;
     }},
    {0x62D,
     [](CClan& p) {
         const int wounded = p.WoundedCount(true);
         return p.AvailableFootmen(kBattleRaidOnClan) < 4 * wounded || wounded > 33;
     }},
    {0x6DF, [](CClan& p) { return p.fields * 5.6 >= p.PeopleCount(); }},
    {0x6E1, [](CClan& p) { return p.PeopleCount() < 8 * p.wildLand; }},
    {0x6E2, [](CClan& p) { return 16 * p.wildLand < p.PeopleCount(); }},
    {0x6E4, [](CClan& p) { return p.goods < 32; }},
    {0x6E9, [](CClan& p) { return p.goods > 100; }},
    {0x6EA, [](CClan& p) { return p.weaponthanes.healthy > 11; }},
    {0x72E, [](CClan& p) { return p.magic > 5 || p.MagicPoints(MagicArea::Quests) != 0; }},
    {0x72F, [](CClan& p) { return p.magic < 0 || p.MagicPoints(MagicArea::Quests) == 0; }},
    // The die is cast only while the blessing holds.
    {0x6DE, [](CClan& p) { return !(p.HasBlessing(18, 1, 1) && ScriptVarGetInt(kVarThreatChaos) < RollDie(8)); }},
};

// The same for the clan that the operand names (the player clan when it names none).
constexpr ClanRule kClanTests[] = {
    {0x621, [](CClan& c) { return c.HerdIsSmall(); }},
    {0x622, [](CClan& c) { return c.HasSpareCattle(); }},
    {0x6E5, [](CClan& c) { return Wealth(c) < 900; }},
    {0x6E6, [](CClan& c) { return Wealth(c) > 1800; }},
};

// The clan the accumulator names; anything else addresses the player clan.
CClan* OperandClan() { return ClanByIndex(ScriptAccumulator.ClanIndex()); }

uint32_t PlayerTest(CSceneInterpreter&, uint16_t opcode, uint32_t next) {
    CClan* p = PlayerClan();
    ScriptSetBool(p && FindRow(kPlayerTests, opcode)->test(*p));
    return next;
}

uint32_t OperandClanTest(CSceneInterpreter& interp, uint16_t opcode, uint32_t next) {
    next = interp.EvalExpression(next);
    CClan* c = OperandClan();
    ScriptSetBool(c && FindRow(kClanTests, opcode)->test(*c));
    return next;
}

// (clan, deity bits): whether the clan has a shrine, temple or great temple of one of them.
uint32_t HasHolyPlaceOf(CSceneInterpreter& interp, uint16_t, uint32_t next) {
    bool bracketed = false;
    next = interp.EvalFirstArg(next, bracketed);
    CClan* c = OperandClan();
    next = interp.EvalFinalArg(next, bracketed);
    const uint32_t mask = static_cast<uint32_t>(ScriptAccumulator.ToInt());
    ScriptSetBool(c && (mask & (c->shrineMask | c->templeMask | c->greatTempleMask)) != 0);
    return next;
}

// The deity of the clan's greatest holy place; the main deity wins ties, and other holy
// places (level 4) never count.
uint32_t GreatestHolyPlaceDeity(CSceneInterpreter& interp, uint16_t, uint32_t next) {
    next = interp.EvalExpression(next);
    CClan* c = OperandClan();
    int best = 0, deity = 0;
    for (int d = 1; c && d <= kDeities; ++d) {
        const int level = c->TempleLevel(d);
        if ((level != 4 && level > best) || (level == best && d == c->mainDeity)) best = level, deity = d;
    }
    ScriptAccumulator.Clear();
    if (deity == 0) return next;
    ScriptAccumulator.AssignInt(deity);
    ScriptAccumulator.SetText(WorldDeitySentenceName(deity));
    return next;
}

// x new persons join the player clan, grown for some years; their names as "A, B, and C".
uint32_t NewPersons(CSceneInterpreter& interp, uint16_t, uint32_t next) {
    next = interp.EvalExpression(next);
    CClan* p = PlayerClan();
    // Person ids are 16-bit: a clan that is full takes nobody more.
    const int n = p ? std::min(ScriptAccumulator.ToInt(), kMaxPersons - p->PersonCount()) : 0;
    std::string names;
    for (int k = 0; k < n; ++k) {
        p->AddRandomPerson();
        CPerson& person = p->persons.back();
        const int years = RollDice(3, 10);
        for (int y = 0; y < years; ++y) person.YearlyGrowth(p->SetupChoice());
        if (k > 0) names += ", ";
        if (k == n - 1) names += "and ";
        names += person.name;
    }
    ScriptAccumulator.Clear();
    ScriptAccumulator.SetText(names);
    return next;
}

// (clan, n): n adults of the clan die; a clan operand that names no clan kills nobody.
uint32_t KillAdults(CSceneInterpreter& interp, uint16_t, uint32_t next) {
    bool bracketed = false;
    next = interp.EvalFirstArg(next, bracketed);
    const int clan = ScriptAccumulator.ClanIndex();
    next = interp.EvalFinalArg(next, bracketed);
    if (clan != 0) ClanByIndex(clan)->KillAdults(Sat16(ScriptAccumulator.ToInt()), true);
    return next;
}

uint32_t ChangeGoods(CSceneInterpreter& interp, uint16_t, uint32_t next) {
    next = interp.EvalExpression(next);
    if (CClan* p = PlayerClan()) p->ChangeGoods(Sat16(ScriptAccumulator.ToInt()));
    return next;
}

// (clan, text): the text joins the clan's deeds.
uint32_t AddDeed(CSceneInterpreter& interp, uint16_t, uint32_t next) {
    bool bracketed = false;
    next = interp.EvalFirstArg(next, bracketed);
    CClan* c = OperandClan();
    std::string text;
    interp.ReadString(text, next);
    uint32_t after = next;
    if (bracketed && interp.ReadWord(after) == kSceneCloseBracket) next = after;
    if (!c) return next;
    c->AddDeed(text);
    return next;
}

// A player-clan operation that does nothing.
uint32_t Nothing(CSceneInterpreter&, uint16_t, uint32_t next) { return next; }

uint32_t RaidCandidates(CSceneInterpreter&, uint16_t, uint32_t next) {
    CClan* p = PlayerClan();
    if (p) ScriptAccumulator = p->RaidCandidates();
    else ScriptSetInt(0);
    return next;
}

// 0x70E: the persons at home and fit; 0x718: the ring's, or those when the ring has none.
uint32_t PersonsAtHome(CSceneInterpreter&, uint16_t opcode, uint32_t next) {
    CScriptValue set;
    if (CClan* p = PlayerClan()) {
        if (opcode == 0x718) p->PersonSet(set, -1);
        if (opcode != 0x718 || set.CountMembers() == 0) p->PersonSet(set, -2);
    }
    ScriptAccumulator = set;
    return next;
}

struct NameRule {
    uint16_t opcode;
    bool female;
    bool permanent;
};
constexpr NameRule kNamePicks[] = {
    {0x610, true, false}, {0x611, true, true}, {0x613, false, false}, {0x614, false, true}};

uint32_t PickName(CSceneInterpreter&, uint16_t opcode, uint32_t next) {
    for (const NameRule& r : kNamePicks)
        if (r.opcode == opcode)
            ScriptAccumulator.AssignText(r.female ? PickFemaleName(r.permanent) : PickMaleName(r.permanent));
    return next;
}

// 0x612 keeps the operand's name for good; 0x615 frees it.
uint32_t StampName(CSceneInterpreter& interp, uint16_t opcode, uint32_t next) {
    next = interp.EvalExpression(next);
    const std::string name = ScriptAccumulator.Text();
    if (opcode == 0x612) SetNameStamp(name, kNameBlocked);
    else ReleaseName(name);
    return next;
}

// x, or (x, y) with y read and unused: achievement x is reached.
uint32_t ReachAchievement(CSceneInterpreter& interp, uint16_t opcode, uint32_t next) {
    int32_t index;
    if (opcode == 0x721) {
        next = interp.EvalExpression(next);
        index = ScriptAccumulator.ToInt();
    } else {
        bool bracketed = false;
        next = interp.EvalFirstArg(next, bracketed);
        index = ScriptAccumulator.ToInt();
        next = interp.EvalFinalArg(next, bracketed);
    }
    ReportAchievement(index, 100);
    return next;
}

}  // namespace

void InstallPlayerClanBuiltins() {
    for (const ClanRule& r : kPlayerTests) SetSceneBuiltin(r.opcode, PlayerTest);
    for (const ClanRule& r : kClanTests) SetSceneBuiltin(r.opcode, OperandClanTest);
    for (const NameRule& r : kNamePicks) SetSceneBuiltin(r.opcode, PickName);
    SetSceneBuiltin(0x6E3, HasHolyPlaceOf);
    SetSceneBuiltin(0x6DC, GreatestHolyPlaceDeity);
    SetSceneBuiltin(0x6DB, NewPersons);
    SetSceneBuiltin(0x6E8, KillAdults);
    SetSceneBuiltin(0x6EB, ChangeGoods);
    SetSceneBuiltin(0x6CA, AddDeed);
    SetSceneBuiltin(0x707, Nothing);
    SetSceneBuiltin(0x68C, RaidCandidates);
    SetSceneBuiltin(0x70E, PersonsAtHome);
    SetSceneBuiltin(0x718, PersonsAtHome);
    SetSceneBuiltin(0x612, StampName);
    SetSceneBuiltin(0x615, StampName);
    SetSceneBuiltin(0x721, ReachAchievement);
    SetSceneBuiltin(0x722, ReachAchievement);
}

}  // namespace wymr
