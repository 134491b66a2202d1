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

// Factions that no war party can find: the reason each one escapes a counter-raid.
const char* UnreachableReason(int clan) {
    switch (clan) {
    case 27: return "war.unreachable_27";
    case 32: return "war.unreachable_32";
    case 34: return "war.unreachable_34";
    case 35:
    case 44: return "war.unreachable_wanderers";
    case 37: return "war.unreachable_37";
    case 40: return "war.unreachable_40";
    case 41: return "war.unreachable_41";
    case 42: return "war.unreachable_42";
    case 43: return "war.unreachable_43";
    default: return "war.unreachable_far";
    }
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

void CPlayerClan::AdviseWar(ScreenT kind) {
    Frame f(*this);
    const bool fortify = kind == kScreenFortify;
    // One fortification line per build: the Fortify dialog's first speaker, else one later block.
    bool fortOnce = false;
    if (fortify) {
        for (int s = 0; s < kRingSeats && !fortOnce; ++s)
            if (f.Free(s) && AdviseFortifications(ring[s], static_cast<int16_t>(s))) fortOnce = true;
    }

    const int healthy = weaponthanes.healthy, total = weaponthanes.Total();
    const bool highMorale = weaponthanesMood >= 1;
    BestWarLeader(-1);
    int16_t leader = LastBestPerson();
    if (leader == -1) leader = (BestWarLeader(0), LastBestPerson());
    for (int s = 0; s < kRingSeats; ++s) {
        if (ring[s] != leader || leader == -1 || !f.Free(s)) continue;
        if (healthy >= 8 && 60 * healthy >= f.population)
            f.SayText(s, "war.enough_warriors",
                      Frame::Text("war.enough_warriors") + Frame::Text(highMorale ? "war.morale_high" : "war.morale_low"));
        else if (healthy > 0)
            f.SayText(s, "war.too_few_warriors",
                      Frame::Text("war.too_few_warriors") + Frame::Text(highMorale ? "war.spirits_high" : "war.thanes_unhappy"));
        else if (weaponthanes.sick + weaponthanes.wounded == 0) f.Say(s, "war.no_weaponthanes");
        else f.Say(s, "war.recruit_and_heal");
    }

    const Best herder = f.BestOf(kAnimals);
    if (f.Situation(9) && f.seasonIndex != 4) f.Say(herder.slot, "war.sit9_predators");
    else if (total + NobleCount(0) + nobles.healthy >= horses) f.Say(herder.slot, "war.more_horses");

    const std::vector<int16_t> nearFeuds = NearClans(*this, true);
    const int feudCount = static_cast<int>(nearFeuds.size());
    const int lastRaider = lastRaidSuffered.clan;
    const bool unreachable = lastRaider >= 27 && lastRaider <= 44 && lastRaider != 31;
    const bool battleMagicIdle = !CanUseBattleMagic();
    const int warPoints = MagicPoints(MagicArea::War);
    bool idleOnce = false, pointsOnce = false, unreachableOnce = false, treasureOnce = false, sit58Once = false,
         sit59Once = false, sit49Once = false, sit45Once = false;
    f.EachFree([&](int s, const CPerson& p) {
        const bool female = p.IsFemale();
        if (battleMagicIdle && !idleOnce && (Skill(p, kMagic) > 2 || Skill(p, kCombat) > 2)) {
            idleOnce = true;
            return f.Say(s, "war.battle_magic_idle");
        }
        if (Skill(p, kMagic) > 2.5 && !pointsOnce) {
            pointsOnce = true;
            return f.Say(s, warPoints == 0 ? "war.points_none" : "war.points", {Num(warPoints)});
        }
        if (p.Worships(19)) {
            std::string text = Frame::Text("war.women_defend", {Num(BlessingLevy())});
            if (!HasBlessing(19, 1, 0)) text += Frame::Text(BlessingState(19, 0) ? "war.women_ask_d19" : "war.women_learn_d19");
            return f.SayText(s, "war.women_defend", text);
        }
        if (Trait(p, 1)) return f.Say(s, f.Situation(43) ? "war.t1_sit43_undead" : "war.t1_walking_dead");
        if (raidStreak < -1 && Trait(p, 5)) return f.Say(s, "war.t5_cursed", {Num(-raidStreak)});
        if (unreachable && !unreachableOnce && Skill(p, kCombat) >= 2) {
            unreachableOnce = true;
            const CClan* raider = ClanByIndex(lastRaider);
            return f.SayText(s, "war.too_bad",
                             Frame::Text("war.too_bad") + Frame::Text(UnreachableReason(lastRaider), {raider->pluralName}));
        }
        if (feudCount > 0) {
            if (Trait(p, 13) || p.Worships(4)) return;
            const std::string foe = ClanByIndex(nearFeuds[static_cast<size_t>(RollDie(feudCount) - 1)])->pluralName;
            const int season = f.seasonIndex;
            if (female) {
                if (feudCount == 1) {
                    std::string text = Frame::Text("war.feud_one", {foe});
                    if (season == 1) text += Frame::Text("war.feud_one_raid_now");
                    return f.SayText(s, "war.feud_one", text);
                }
                if (season == 0) return f.Say(s, "war.feuds_after_planting");
                if (season == 2) return f.Say(s, "war.feuds_after_harvest");
                std::string text = Frame::Text("war.feuds");
                if (season == 1) text += Frame::Text("war.feuds_raid_now");
                return f.SayText(s, "war.feuds", text);
            }
            if (Trait(p, 2)) {
                std::string text = Frame::Text("war.t2_raid_hated", {foe});
                if (season == 2) text += Frame::Text("war.t2_harvesting");
                else if (season == 0) text += Frame::Text("war.t2_sowing");
                return f.SayText(s, "war.t2_raid_hated", text);
            }
            if (Trait(p, 3) || Trait(p, 30)) {
                std::string text = Frame::Text("war.t3_raid", {foe});
                if (season == 2) text += Frame::Text("war.t3_harvest");
                else if (season == 0) text += Frame::Text("war.t3_sowing");
                return f.SayText(s, "war.t3_raid", text);
            }
        } else if (FeudCount() > 0 && Trait(p, 2)) {
            return f.Say(s, "war.t2_no_near_feud");
        }
        if (Trait(p, 5) && HalfWeaponthanes() == 0) return f.Say(s, "war.t5_no_watch");
        if (!treasureOnce && p.Worships(9) && f.Situation(47)) return treasureOnce = true, f.Say(s, "war.sit47_treasures");
        if (!sit58Once && f.Situation(58)) return sit58Once = true, f.Say(s, "war.sit58_strike");
        if (!sit59Once && f.Situation(59)) return sit59Once = true, f.Say(s, "war.sit59_blessings");
        if (!sit49Once && f.Situation(49)) return sit49Once = true, f.Say(s, "war.sit49_cattle_raid");
        if (!sit45Once && f.Situation(45)) return sit45Once = true, f.Say(s, "war.sit45_no_raiding");
        if (!fortOnce && (fortifications != kAllFortifications || fortify)) {
            if (const char* line = FortificationLine(*this, p)) return fortOnce = true, f.Say(s, line);
        }
        if (Trait(p, 18)) {
            static constexpr const char* kKennings[4] = {"war.t18_kenning0", "war.t18_kenning1", "war.t18_kenning2",
                                                         "war.t18_kenning3"};
            if (f.seasonIndex <= 3) return f.Say(s, kKennings[f.seasonIndex]);
            return;
        }
        if (Trait(p, 21)) {
            static constexpr const char* kSayings[3] = {"war.t21_courage1", "war.t21_courage2", "war.t21_courage3"};
            if (f.seasonIndex == 1) return f.Say(s, "war.t21_rise_early");
            if (f.seasonIndex == 2) return f.Say(s, "war.t21_harvest_waits");
            return f.Say(s, kSayings[RollDie(3) - 1]);
        }
        if (Trait(p, 27) && lastRaider > 0 && lastRaider <= ClanCount())
            f.Say(s, "war.t27_told_you", {ClanByIndex(lastRaider)->pluralName});
    });

    bool sparedOnce = false, seasonOnce = false;
    const bool ancestorsFoe = ScriptVarGetInt(kVarWorstEnemiesAnswer) == 5;
    f.EachFree([&](int s, const CPerson& p) {
        if (Skill(p, kPlants) > 2) {
            if (f.seasonIndex == 0) return f.Say(s, "war.plants_planting");
            if (f.seasonIndex == 1 && !sparedOnce) return sparedOnce = true, f.Say(s, "war.plants_spare");
            if (f.seasonIndex == 2) return f.Say(s, "war.plants_harvest");
        }
        if (Skill(p, kCustom) <= 2 || seasonOnce) return;
        switch (f.seasonIndex) {
        case 0: f.Say(s, "war.custom_planting"); break;
        case 1: seasonOnce = true, f.Say(s, "war.custom_fire_season"); break;
        case 2: f.Say(s, "war.custom_harvest"); break;
        case 3: seasonOnce = true, f.Say(s, ancestorsFoe ? "war.custom_3_ancestors" : "war.custom_3_unlikely"); break;
        case 4: seasonOnce = true, f.Say(s, ancestorsFoe ? "war.custom_4_ancestors" : "war.custom_4_risky"); break;
        default: break;
        }
    });

    bool sit16Once = false, sit44Once = false, obeyOnce = false, sit46Once = false, sit50Once = false, sit56Once = false,
         provokeOnce = false;
    const bool all = fortifications == kAllFortifications;
    const bool omen44 = ExplorationOmen44(), omen46 = ExplorationOmen46();
    f.EachFree([&](int s, const CPerson& p) {
        if (p.Worships(4) && total > 0) {
            if (weaponthanes.wounded >= total) return f.Say(s, "war.d4_all_wounded");
            if (3 * weaponthanes.wounded >= total) return f.Say(s, "war.d4_many_wounded");
        }
        if (raidStreak > 1 && Trait(p, 2)) return f.Say(s, "war.t2_unstoppable", {Num(raidStreak)});
        if (raidStreak < -1 && Trait(p, 8)) return f.Say(s, "war.t8_wrong", {Num(-raidStreak)});
        if (healthy <= 6 && Skill(p, kCombat) >= 2)
            return f.Say(s, weaponthanes.sick + weaponthanes.wounded > 0 ? "war.few_healthy" : "war.few");
        if (!sit16Once && f.Situation(16) && Skill(p, kCombat) > 2) return sit16Once = true, f.Say(s, "war.sit16_patrols");
        if (!sit44Once && f.Situation(44) && omen44) return sit44Once = true, f.Say(s, "war.sit44_mountain");
        if (!obeyOnce && f.Situation(45)) return obeyOnce = true, f.Say(s, "war.sit45_obey");
        if (!sit46Once && f.Situation(46) && omen46)
            return sit46Once = true, f.Say(s, healthy > 6 ? "war.sit46_send_some" : "war.sit46_keep_most");
        const char* line = nullptr;
        if (Trait(p, 4)) line = "war.t4_raided_anyway";
        if (Trait(p, 15) && HasHolyPlace(DeityBit(19))) line = "war.t15_mans_job";
        if (!sit50Once && f.Situation(50)) sit50Once = true, line = "war.sit50_cattle";
        else if (!sit56Once && f.Situation(56)) sit56Once = true, line = p.Worships(18) ? "war.sit56_d18_honour" : "war.sit56_d18_sacrifice";
        else if (!provokeOnce && Skill(p, kLeadership) > 2) provokeOnce = true, line = "war.counter_raids";
        else if (!fortOnce && (all || fortify)) {
            if (const char* fort = FortificationLine(*this, p)) fortOnce = true, line = fort;
        }
        if (line) f.Say(s, line);
    });

    AdviseRaidPromises();

    f.EachFree([&](int s, const CPerson& p) {
        if (clanType == 2 && Trait(p, 30)) f.Say(s, "war.peace_clan_raid");
        else if (clanType == 0 && Trait(p, 16)) f.Say(s, "war.war_clan_restraint");
        else if (Trait(p, 10)) f.Say(s, "war.t10_sagas");
        else if (Trait(p, 5)) f.Say(s, "war.t5_raid_back");
        else if (Trait(p, 19)) f.Say(s, "war.t19_emissary");
        else if (Skill(p, kCombat) >= 2) f.Say(s, "war.nothing_to_add");
    });
}

}  // namespace wymr
