// Counsel of the War screen and the Fortify dialog, with the fortification and raid-promise lines
// that the raid dialogs share.
#include "game/clan/counsel/counsel_frame.h"
#include "game/clan/counsel/war_counsel.h"
#include "game/scene/dice/dice.h"
#include "game/scene/vars/script_vars.h"

namespace wymr {

using namespace counsel;

namespace {

constexpr uint16_t kDitch = 1u << 0, kRamparts = 1u << 2, kStakes = 1u << 3, kStockade = 1u << 4, kStoneWall = 1u << 5,
                   kWatchTower = 1u << 6, kAllFortifications = 125;

// Factions that no war party can find: the reason each one escapes a counter-raid; any other
// raider lives too far away.
struct Unreachable {
    int16_t clan;
    const char* reason;
};
constexpr Unreachable kUnreachable[] = {
    {27, "war.unreachable_27"},        {32, "war.unreachable_32"}, {34, "war.unreachable_34"},
    {35, "war.unreachable_wanderers"}, {44, "war.unreachable_wanderers"}, {37, "war.unreachable_37"},
    {40, "war.unreachable_40"},        {41, "war.unreachable_41"}, {42, "war.unreachable_42"},
    {43, "war.unreachable_43"},
};
const char* UnreachableReason(int clan) {
    for (const Unreachable& u : kUnreachable)
        if (u.clan == clan) return u.reason;
    return "war.unreachable_far";
}

}  // namespace

namespace counsel {

std::vector<int16_t> NearClans(CPlayerClan& c, bool feudsOnly) {
    std::vector<int16_t> out;
    for (const auto& [id, r] : c.relations) {
        if (r.contact == 0 || !r.nearby || id < 1 || id > ClanCount()) continue;
        const CClan* other = ClanByIndex(id);
        if (!other->active || other->kind == kFactionClanKind) continue;
        if (!feudsOnly || r.feud > 0) out.push_back(id);
    }
    return out;
}

const char* FortificationLine(const CPlayerClan& c, const CPerson& p) {
    if (Skill(p, kCombat) <= 2) return nullptr;
    const uint16_t m = c.fortifications;
    if (!(m & kWatchTower)) return "fortify.watch_tower";
    if (!(m & kStakes)) return "fortify.stakes";
    if (!(m & kDitch) && OneIn(2)) return "fortify.ditch";
    if (!(m & kStockade) && OneIn(2)) return "fortify.stockade";
    if (!(m & kRamparts)) return "fortify.ramparts";
    if (!(m & kStoneWall)) return "fortify.stone_wall";
    if (m == kAllFortifications) return OneIn(2) ? "fortify.formidable" : "fortify.no_need";
    return nullptr;
}

}  // namespace counsel

bool CPlayerClan::AdviseFortifications(int16_t person, int16_t slot) {
    const CPerson* p = Person(person);
    if (!p || slot < 0 || slot >= kRingSeats || advised[slot]) return false;
    const char* line = FortificationLine(*this, *p);
    if (!line) return false;
    Frame(*this).Say(slot, line);
    return true;
}

void CPlayerClan::AdviseRaidPromises() {
    CScriptValue promised;
    promised.MakeSet();
    // Member by member: a united set would keep no kind, and a single clan is no set at all.
    for (int v : {309, 312, 314, 315})
        for (int16_t c : ScriptVars[v].ClanIdsByName()) promised.AddClan(c);
    const std::vector<int16_t> clans = promised.ClanIdsByName();
    std::vector<std::string> names;
    for (int16_t c : clans)
        if (c >= 1 && c <= ClanCount()) names.push_back(ClanByIndex(c)->pluralName);
    if (names.empty()) return;
    Frame f(*this);
    const Best leader = f.BestOf(kLeadership);
    if (names.size() == 1) f.Say(leader.slot, "war.promised_one", {ClanByIndex(clans[0])->name});
    else f.Say(leader.slot, "war.promised_many", {JoinNames(names)});
}

namespace {

// What the rows read: the clan, the build's quantities and once flags, and the member asked.
struct WarAsk {
    CPlayerClan& c;
    Frame& f;
    bool fortify;  // the Fortify dialog
    int healthy, total;  // healthy weaponthanes, and all four counts
    int lastRaider;
    bool unreachable;  // the last raider is a faction no war party finds
    std::vector<int16_t> nearFeuds = {};
    int warPoints = 0;
    bool ancestorsFoe = false, omen44 = false, omen46 = false;
    // The member asked.
    const CPerson* p = nullptr;
    int s = -1;
    // Once flags over the whole build; the fortification line is given once in all blocks.
    bool fortOnce = false, idleSpoke = false, pointsOnce = false, unreachableOnce = false, treasureOnce = false;
    bool sit58Once = false, sit59Once = false, sit49Once = false, sit45Once = false, sparedOnce = false, seasonOnce = false;
    bool sit16Once = false, sit44Once = false, obeyOnce = false, sit46Once = false, sit50Once = false, sit56Once = false;
    bool provokeOnce = false;

    bool T(int n) const { return Trait(*p, n); }
    bool W(int d) const { return p->Worships(d); }
    double Sk(int key) const { return SkillOrRating(*p, key); }
    bool Season(int index) const { return f.seasonIndex == index; }
    bool AllFortifications() const { return c.fortifications == kAllFortifications; }
};
using WarRow = Row<WarAsk>;

// The fortification line when the member has one; the once flag of its row is taken then.
bool SayFortification(WarAsk& a) {
    const char* line = FortificationLine(a.c, *a.p);
    if (!line) return false;
    a.f.Say(a.s, line);
    return true;
}

// The near feuds: a healer or a member who shuns killing keeps silent; the women, and the men
// who love a raid, name a foe drawn among them; other men go on.
bool SayFeud(WarAsk& a) {
    if (a.T(13) || a.W(kDeityHealing)) return true;
    const int count = static_cast<int>(a.nearFeuds.size());
    const std::string foe = ClanByIndex(a.nearFeuds[static_cast<size_t>(RollDie(count) - 1)])->pluralName;
    // The line, and what it adds by the season.
    auto say = [&](const char* id, std::initializer_list<std::string> pieces, const char* more) {
        a.f.SayText(a.s, id, Frame::Text(id, pieces) + (more ? Frame::Text(more) : ""));
        return true;
    };
    if (a.p->IsFemale()) {
        if (count == 1) return say("war.feud_one", {foe}, a.Season(1) ? "war.feud_one_raid_now" : nullptr);
        if (a.Season(0)) return say("war.feuds_after_planting", {}, nullptr);
        if (a.Season(2)) return say("war.feuds_after_harvest", {}, nullptr);
        return say("war.feuds", {}, a.Season(1) ? "war.feuds_raid_now" : nullptr);
    }
    if (a.T(2)) return say("war.t2_raid_hated", {foe}, a.Season(2) ? "war.t2_harvesting" : a.Season(0) ? "war.t2_sowing" : nullptr);
    if (a.T(3) || a.T(30)) return say("war.t3_raid", {foe}, a.Season(2) ? "war.t3_harvest" : a.Season(0) ? "war.t3_sowing" : nullptr);
    return false;
}

Said WomenDefend(WarAsk& a) {
    std::string text = Frame::Text("war.women_defend", {Num(a.c.BlessingLevy())});
    if (!a.c.HasBlessing(19, 1, 0)) text += Frame::Text(a.c.BlessingState(19, 0) ? "war.women_ask_d19" : "war.women_learn_d19");
    return {"war.women_defend", text};
}

// A warrior's kenning by season index 0..3; none later in the year.
constexpr const char* kKennings[4] = {"war.t18_kenning0", "war.t18_kenning1", "war.t18_kenning2", "war.t18_kenning3"};
constexpr const char* kCourageSayings[3] = {"war.t21_courage1", "war.t21_courage2", "war.t21_courage3"};

// Each free member, first row that holds: battle magic, the women's levy, the raid record,
// the feuds, the omens of raiding, the fortifications, and the warriors' sayings.
constexpr WarRow kWarRows[] = {
    {[](WarAsk& a) { return a.Sk(kMagic) > 2 || a.Sk(kCombat) > 2; }, "war.battle_magic_idle", nullptr, &WarAsk::idleSpoke},
    {[](WarAsk& a) { return a.Sk(kMagic) > 2.5; }, nullptr,
     [](WarAsk& a) { return Words(a.warPoints == 0 ? "war.points_none" : "war.points", {Num(a.warPoints)}); },
     &WarAsk::pointsOnce},
    {WorshipsDeity<19>, nullptr, WomenDefend},
    {HasTrait<1>, nullptr, [](WarAsk& a) { return Words(a.f.Situation(kOmenUndeadRaid) ? "war.t1_sit43_undead" : "war.t1_walking_dead"); }},
    {[](WarAsk& a) { return a.c.raidStreak < -1 && a.T(5); }, nullptr,
     [](WarAsk& a) { return Words("war.t5_cursed", {Num(-a.c.raidStreak)}); }},
    {[](WarAsk& a) { return a.unreachable && a.Sk(kCombat) >= 2; }, nullptr,
     [](WarAsk& a) {
         const CClan* raider = ClanByIndex(a.lastRaider);
         return Said{"war.too_bad", Frame::Text("war.too_bad") + Frame::Text(UnreachableReason(a.lastRaider), {raider->name})};
     },
     &WarAsk::unreachableOnce},
    {[](WarAsk& a) { return !a.nearFeuds.empty() && SayFeud(a); }, nullptr},
    {[](WarAsk& a) { return a.nearFeuds.empty() && a.c.FeudCount() > 0 && a.T(2); }, "war.t2_no_near_feud"},
    {[](WarAsk& a) { return a.T(5) && a.c.HalfWeaponthanes() == 0; }, "war.t5_no_watch"},
    {[](WarAsk& a) { return a.W(kDeityTrade) && a.f.Situation(kOmenHoardTreasures); }, "war.sit47_treasures", nullptr, &WarAsk::treasureOnce},
    {[](WarAsk& a) { return a.f.Situation(kOmenStrikeAtOnce); }, "war.sit58_strike", nullptr, &WarAsk::sit58Once},
    {[](WarAsk& a) { return a.f.Situation(kOmenRaidSoon); }, "war.sit59_blessings", nullptr, &WarAsk::sit59Once},
    {[](WarAsk& a) { return a.f.Situation(kOmenSmallCattleRaid); }, "war.sit49_cattle_raid", nullptr, &WarAsk::sit49Once},
    {[](WarAsk& a) { return a.f.Situation(kOmenCallForPeace); }, "war.sit45_no_raiding", nullptr, &WarAsk::sit45Once},
    {[](WarAsk& a) { return (!a.AllFortifications() || a.fortify) && SayFortification(a); }, nullptr, nullptr,
     &WarAsk::fortOnce},
    {HasTrait<18>, nullptr, [](WarAsk& a) { return a.f.seasonIndex <= 3 ? Words(kKennings[a.f.seasonIndex]) : Said{}; }},
    {HasTrait<21>, nullptr,
     [](WarAsk& a) {
         if (a.Season(1)) return Words("war.t21_rise_early");
         if (a.Season(2)) return Words("war.t21_harvest_waits");
         return Words(kCourageSayings[RollDie(3) - 1]);
     }},
    {[](WarAsk& a) { return a.T(27) && a.lastRaider > 0 && a.lastRaider <= ClanCount(); }, nullptr,
     [](WarAsk& a) { return Words("war.t27_told_you", {ClanByIndex(a.lastRaider)->pluralName}); }},
};

// Each free member, first row that holds: the farmers and the keepers of custom on raiding in
// this season.
constexpr WarRow kSeasonRows[] = {
    {[](WarAsk& a) { return a.Sk(kPlants) > 2 && a.Season(0); }, "war.plants_planting"},
    {[](WarAsk& a) { return a.Sk(kPlants) > 2 && a.Season(1); }, "war.plants_spare", nullptr, &WarAsk::sparedOnce},
    {[](WarAsk& a) { return a.Sk(kPlants) > 2 && a.Season(2); }, "war.plants_harvest"},
    {[](WarAsk& a) { return a.Sk(kCustom) > 2 && !a.seasonOnce && a.Season(0); }, "war.custom_planting"},
    {[](WarAsk& a) { return a.Sk(kCustom) > 2 && a.Season(1); }, "war.custom_fire_season", nullptr, &WarAsk::seasonOnce},
    {[](WarAsk& a) { return a.Sk(kCustom) > 2 && !a.seasonOnce && a.Season(2); }, "war.custom_harvest"},
    {[](WarAsk& a) { return a.Sk(kCustom) > 2 && a.Season(3); }, nullptr,
     [](WarAsk& a) { return Words(a.ancestorsFoe ? "war.custom_3_ancestors" : "war.custom_3_unlikely"); }, &WarAsk::seasonOnce},
    {[](WarAsk& a) { return a.Sk(kCustom) > 2 && a.Season(4); }, nullptr,
     [](WarAsk& a) { return Words(a.ancestorsFoe ? "war.custom_4_ancestors" : "war.custom_4_risky"); }, &WarAsk::seasonOnce},
};

// Each free member, first row that holds: the wounded, the raid record, too few weaponthanes,
// the omens, then the raid's risks; the last two rows give way to any of those.
constexpr WarRow kRiskRows[] = {
    {[](WarAsk& a) { return a.W(kDeityHealing) && a.total > 0 && a.c.weaponthanes.wounded >= a.total; }, "war.d4_all_wounded"},
    {[](WarAsk& a) { return a.W(kDeityHealing) && a.total > 0 && 3 * a.c.weaponthanes.wounded >= a.total; }, "war.d4_many_wounded"},
    {[](WarAsk& a) { return a.c.raidStreak > 1 && a.T(2); }, nullptr,
     [](WarAsk& a) { return Words("war.t2_unstoppable", {Num(a.c.raidStreak)}); }},
    {[](WarAsk& a) { return a.c.raidStreak < -1 && a.T(8); }, nullptr,
     [](WarAsk& a) { return Words("war.t8_wrong", {Num(-a.c.raidStreak)}); }},
    {[](WarAsk& a) { return a.healthy <= 6 && a.Sk(kCombat) >= 2; }, nullptr,
     [](WarAsk& a) { return Words(a.c.weaponthanes.sick + a.c.weaponthanes.wounded > 0 ? "war.few_healthy" : "war.few"); }},
    {[](WarAsk& a) { return a.f.Situation(kOmenOmensOfBattle) && a.Sk(kCombat) > 2; }, "war.sit16_patrols", nullptr, &WarAsk::sit16Once},
    {[](WarAsk& a) { return a.f.Situation(kOmenHolyMountain) && a.omen44; }, "war.sit44_mountain", nullptr, &WarAsk::sit44Once},
    {[](WarAsk& a) { return a.f.Situation(kOmenCallForPeace); }, "war.sit45_obey", nullptr, &WarAsk::obeyOnce},
    {[](WarAsk& a) { return a.f.Situation(kOmenNorthwestKingdom) && a.omen46; }, nullptr,
     [](WarAsk& a) { return Words(a.healthy > 6 ? "war.sit46_send_some" : "war.sit46_keep_most"); }, &WarAsk::sit46Once},
    {[](WarAsk& a) { return a.f.Situation(kOmenCowsForBlessings); }, "war.sit50_cattle", nullptr, &WarAsk::sit50Once},
    {[](WarAsk& a) { return a.f.Situation(kOmenWarMagic); }, nullptr,
     [](WarAsk& a) { return Words(a.W(18) ? "war.sit56_d18_honour" : "war.sit56_d18_sacrifice"); }, &WarAsk::sit56Once},
    {[](WarAsk& a) { return a.Sk(kLeadership) > 2; }, "war.counter_raids", nullptr, &WarAsk::provokeOnce},
    {[](WarAsk& a) { return (a.AllFortifications() || a.fortify) && SayFortification(a); }, nullptr, nullptr, &WarAsk::fortOnce},
    {[](WarAsk& a) { return a.T(15) && a.c.HasHolyPlace(DeityBit(19)); }, "war.t15_mans_job"},
    {HasTrait<4>, "war.t4_raided_anyway"},
};

// Each free member, first row that holds: the last words on raiding.
constexpr WarRow kRaidLastWords[] = {
    {[](WarAsk& a) { return a.c.clanType == kClanPeace && a.T(30); }, "war.peace_clan_raid"},
    {[](WarAsk& a) { return a.c.clanType == kClanWar && a.T(16); }, "war.war_clan_restraint"},
    {HasTrait<10>, "war.t10_sagas"},
    {HasTrait<5>, "war.t5_raid_back"},
    {HasTrait<19>, "war.t19_emissary"},
    {[](WarAsk& a) { return a.Sk(kCombat) >= 2; }, "war.nothing_to_add"},
};

}  // namespace

void CPlayerClan::AdviseWar(CounselTopic topic) {
    Frame f(*this);
    const int lastRaider = lastRaidSuffered.clan;
    WarAsk a{*this, f, topic == kCounselFortify, weaponthanes.healthy, weaponthanes.Total(), lastRaider,
             lastRaider >= 27 && lastRaider <= 44 && lastRaider != 31};
    // One fortification line per build: the Fortify dialog's first speaker, else one later block.
    if (a.fortify) {
        for (int s = 0; s < kRingSeats && !a.fortOnce; ++s)
            if (f.Free(s) && AdviseFortifications(ring[s], static_cast<int16_t>(s))) a.fortOnce = true;
    }

    const bool highMorale = weaponthanesMood >= 1;
    BestWarLeader(-1);
    int16_t leader = LastBestPerson();
    if (leader == -1) leader = (BestWarLeader(0), LastBestPerson());
    for (int s = 0; s < kRingSeats; ++s) {
        if (ring[s] != leader || leader == -1 || !f.Free(s)) continue;
        if (a.healthy >= 8 && 60 * a.healthy >= f.population)
            f.SayText(s, "war.enough_warriors",
                      Frame::Text("war.enough_warriors") + Frame::Text(highMorale ? "war.morale_high" : "war.morale_low"));
        else if (a.healthy > 0)
            f.SayText(s, "war.too_few_warriors",
                      Frame::Text("war.too_few_warriors") + Frame::Text(highMorale ? "war.spirits_high" : "war.thanes_unhappy"));
        else if (weaponthanes.sick + weaponthanes.wounded == 0) f.Say(s, "war.no_weaponthanes");
        else f.Say(s, "war.recruit_and_heal");
    }

    const Best herder = f.BestOf(kAnimals);
    if (f.Situation(kOmenSevereWinter) && f.seasonIndex != 4) f.Say(herder.slot, "war.sit9_predators");
    else if (a.total + NobleCount(0) + nobles.healthy >= horses) f.Say(herder.slot, "war.more_horses");

    a.nearFeuds = NearClans(*this, true);
    a.idleSpoke = CanUseBattleMagic();
    a.warPoints = MagicPoints(MagicArea::War);
    EachFreeSays(kWarRows, a);

    a.ancestorsFoe = ScriptVarGetInt(kVarWorstEnemiesAnswer) == 5;
    EachFreeSays(kSeasonRows, a);

    a.omen44 = ExplorationOmen44();
    a.omen46 = ExplorationOmen46();
    EachFreeSays(kRiskRows, a);

    AdviseRaidPromises();
    EachFreeSays(kRaidLastWords, a);
}

}  // namespace wymr
