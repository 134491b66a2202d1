// Counsel of the Sacrifice dialog: the size of the offering, what to ask the selected deity for,
// and each deity's worshippers and sceptics.
#include "game/clan/counsel/counsel_frame.h"
#include "game/clan/counsel/magic_counsel.h"
#include "game/clan/world/world_content.h"
#include "game/scene/dice/dice.h"
#include "game/scene/vars/script_vars.h"

namespace wymr {

using namespace counsel;

namespace {

// A blessing the member asks for when it is known, else learns of.
const char* KnownOr(CPlayerClan& c, int d, int slot, const char* known, const char* learn) {
    return c.BlessingState(d, slot) != 0 ? known : learn;
}

}  // namespace

void CPlayerClan::AdviseSacrifice(int16_t d) {
    Frame f(*this);
    if (d < 1 || d > kDeities) return AdviseMagic();
    const Best magician = f.BestOf(kMagic);
    const char* offering = d == 1 || d == 11 ? "sacrifice.offer_divination"
                           : d == 4          ? "sacrifice.offer_d4"
                           : d == 7          ? "sacrifice.offer_d7"
                           : OneIn(2)        ? "sacrifice.offer_seven"
                                             : "sacrifice.offer_seven_more";
    f.Say(magician.slot, offering);
    const Best leader = f.BestOf(kLeadership, magician.person);

    const bool knowsSome = KnownPositionBlessings(d, 0) > 0;
    const bool mysteriesAllotted = clanFlags[7] != 0;
    const std::string name = WorldDeityName(d);
    BestWarLeader(-1);
    const int16_t warLeader = LastBestPerson();
    BestEmissary(-2);
    const int16_t emissary = LastBestPerson();
    bool omenOnce = false, mysteriesOnce = false;
    auto omen = [&](int s, int situation, bool skill, int deity, int position, int slot, int also = -1) {
        if (omenOnce || !f.Situation(situation) || !skill) return false;
        if (!OmenBlessingLine(f, s, situation, deity, position, slot, also)) return false;
        omenOnce = true;
        return true;
    };

    // The rows of the selected deity; true when the member got a line.
    auto deityRows = [&](int s, const CPerson& p) -> bool {
        const int16_t id = ring[s];
        auto say = [&](const char* line, std::initializer_list<std::string> pieces = {}) {
            f.Say(s, line, pieces);
            return true;
        };
        switch (d) {
        case 1: {
            const bool cursed = treasures.TreasureOwned(101) || ScriptVarGetInt(92) >= 1;
            if (Trait(p, 9) && cursed) return say("sacrifice.d1_curse");
            if (Trait(p, 5)) return say("sacrifice.d1_t5_curses");
            if (Trait(p, 28)) return say("sacrifice.d1_treasures");
            if (Trait(p, 2)) return say("sacrifice.d1_dead_see");
            if (Trait(p, 21)) return say("sacrifice.d1_fate");
            if (Trait(p, 0)) return say("sacrifice.d1_elves");
            if (Trait(p, 17)) return say("sacrifice.d1_know_many");
            if (Skill(p, kBargaining) > 2 && !omenOnce) {
                if (f.Situation(22) && BlessingState(1, 0)) return omenOnce = true, say("sacrifice.d1_sit22_honour");
                if (f.Situation(61) && !mysteriesAllotted) return omenOnce = true, say("sacrifice.d1_sit61_mysteries");
            }
            return false;
        }
        case 3:
            if (p.Worships(3)) return say("sacrifice.d3_loyal");
            if (p.Worships(7)) return say("sacrifice.d3_d7_everything");
            if (HasHolyPlace(DeityBit(3))) return say("sacrifice.d3_shrine");
            if (Trait(p, 30)) return say("sacrifice.d3_t30_waste");
            return false;
        case 4: {
            const bool gloomy = mood < 0 || farmersMood < 0 || weaponthanesMood < 0;
            if (id == leader.person && gloomy && BlessingState(4, 1)) return say("sacrifice.d4_cheer");
            if (RecentlyDeadCount() > 0 && !p.Worships(8)) {
                const CPerson* dead = Person(NthRecentlyDead(RollDie(RecentlyDeadCount())));
                if (dead) {
                    if (BlessingState(4, 3)) return say("sacrifice.d4_reunite", {dead->name, dead->IsFemale() ? "her" : "his"});
                    return say("sacrifice.d4_resurrection_unknown", {dead->name});
                }
            }
            if (p.Worships(8) && RecentlyDeadCount() > 0) return say("sacrifice.d4_d8_offends");
            if (f.wounded >= 11 && f.wounded >= f.sick) return say(KnownOr(*this, 4, 2, "sacrifice.d4_heal", "sacrifice.d4_learn_heal"));
            if (f.sick >= 11) return say(KnownOr(*this, 4, 0, "sacrifice.d4_cure", "sacrifice.d4_learn_cure"));
            if (f.sick + f.wounded > 0) {
                if (!omenOnce && f.Situation(23) && Skill(p, kLeadership) > 2)
                    return omenOnce = true, say(KnownOr(*this, 4, 0, "sacrifice.d4_sit23_spirits", "sacrifice.d4_sit23_learn"));
                if (Trait(p, 13)) return say("sacrifice.d4_t13_better");
                if (Trait(p, 18)) return say(f.sick > f.wounded ? "sacrifice.d4_t18_fevers" : "sacrifice.d4_t18_flesh");
                return say("sacrifice.d4_few_sick");
            }
            return say("sacrifice.d4_all_well");
        }
        case 5:
            if (ShortOfHorses() && (p.Worships(5) || Skill(p, kAnimals) > 2)) return say("sacrifice.d5_horse_blessing");
            if (id == warLeader || Trait(p, 30)) return say(KnownOr(*this, 5, 1, "sacrifice.d5_battle", "sacrifice.d5_learn_battle"));
            if (p.Worships(5)) return say("sacrifice.d5_steadfast");
            if (Skill(p, kPlants) > 3) return say("sacrifice.d5_sunshine");
            if (Skill(p, kAnimals) > 3) return say("sacrifice.d5_horses_thrive");
            if (p.Worships(15)) return say("sacrifice.d5_less_than_master");
            if (omen(s, 24, Skill(p, kPlants) > 2, 5, 2, 3)) return true;
            if (BlessingState(5, 0) == 0) return say("sacrifice.d5_learn_horse_friend");
            return false;
        case 6:
            if (p.Worships(6)) return say("sacrifice.d6_mother");
            if (omen(s, 14, Skill(p, kPlants) > 2, 6, 1, 0)) return true;
            if (omen(s, 3, Skill(p, kPlants) > 2, 6, 2, 1) || omen(s, 4, Skill(p, kPlants) > 2, 6, 2, 1)) return true;
            return omen(s, 34, Skill(p, kAnimals) > 2, 6, 3, 3);
        case 7:
            if (p.Worships(7)) return say("sacrifice.d7_luck");
            if (Trait(p, 18)) return say("sacrifice.d7_t18_fools");
            if (Trait(p, 2)) return say("sacrifice.d7_t2_curses");
            if (Trait(p, 17)) return say("sacrifice.d7_t17_great");
            if (Skill(p, kCustom) > 2) return say("sacrifice.d7_nothing_good");
            return false;
        case 8:
            if (id == emissary) return say("sacrifice.d8_oaths");
            if (p.Worships(5)) return say("sacrifice.d8_d5_guard");
            if (p.Worships(8)) return say("sacrifice.d8_slaying");
            if (p.Worships(15)) return say("sacrifice.d8_d15_battle_thane");
            if (!p.Worships(7)) return omen(s, 16, Skill(p, kCombat) > 2, 8, 1, 0, 3);
            return say("sacrifice.d8_d7_jest");
        case 9:
            if (p.Worships(11) && OneIn(2)) return say("sacrifice.d9_d11_seldom");
            if (p.Worships(11)) return say("sacrifice.d9_d11_get_something");
            if (Trait(p, 18)) return say("sacrifice.d9_t18_heralds");
            if (p.Worships(9)) return say("sacrifice.d9_bargaining");
            if (!p.Worships(3) && !p.Worships(6)) {
                if (omen(s, 2, Skill(p, kBargaining) > 2, 9, 2, 1)) return true;
                if (omen(s, 6, Skill(p, kBargaining) > 2, 9, 4, 3)) return true;
                return say("sacrifice.d9_spare_grain");
            }
            return false;
        case 10:
            if (Trait(p, 26)) return say("sacrifice.d10_proud");
            return false;
        case 11:
            if (Trait(p, 10)) return say(KnownOr(*this, 11, 3, "sacrifice.d11_literacy", "sacrifice.d11_learn_reading"));
            if (Trait(p, 0)) return say("sacrifice.d11_elves");
            if (Trait(p, 1)) return say("sacrifice.d11_undead");
            if (Trait(p, 5) && BlessingState(11, 0)) return say("sacrifice.d11_who_threatens");
            if (s == 0) return say(KnownOr(*this, 11, 0, "sacrifice.d11_what_others_think", "sacrifice.d11_learn_divination"));
            if (id == warLeader) return say("sacrifice.d11_how_strong");
            if (Trait(p, 28)) return say("sacrifice.d11_treasures");
            if (Trait(p, 21)) return say("sacrifice.d11_fate");
            if (p.Worships(3) || p.Worships(6)) return say("sacrifice.d11_warn_foes");
            if (!p.Worships(9)) {
                if (omen(s, 38, true, 11, 3, 3) || omen(s, 40, true, 11, 1, 1)) return true;
                return false;
            }
            return say("sacrifice.d11_stingy");
        case 12:
            if (Trait(p, 18)) return say("sacrifice.d12_t18_cattle");
            if (p.Worships(7)) return say("sacrifice.d12_d7");
            if (p.Worships(18)) return say("sacrifice.d12_d18");
            if (Trait(p, 24)) return say("sacrifice.d12_crazy");
            if (Trait(p, 9)) return say("sacrifice.d12_always");
            if (p.Worships(9)) return say("sacrifice.d12_unfair");
            if (Trait(p, 8)) return say("sacrifice.d12_bad_feeling");
            if (p.Worships(4)) return say("sacrifice.d12_why_discuss");
            if (Trait(p, 3)) return say("sacrifice.d12_risky");
            if (Trait(p, 25)) return say("sacrifice.d12_nobody_asks");
            if (Trait(p, 14) && f.sick > 0) return say("sacrifice.d12_heal_cheaply");
            if (Skill(p, kCustom) > 2 || p.Worships(11))
                return say(ScriptVars[177].IsTrue() ? "sacrifice.d12_unwise" : "sacrifice.d12_never_worshipped");
            return say("sacrifice.d12_refusal");
        case 13:
            if (p.Worships(6) && RollDie(3) == 1) return say("sacrifice.d13_d6_sister");
            return false;
        case 14:
            if (p.Worships(3) || p.Worships(6)) return say("sacrifice.d14_grain_safe");
            if (p.Worships(8)) return say("sacrifice.d14_d8_real_temple");
            if (Trait(p, 14)) return say("sacrifice.d14_t14_hunting");
            return omen(s, 8, Rate(p, 15) > 2, 14, 2, 0) || omen(s, 20, Rate(p, 15) > 2, 14, 3, 2);
        case 15:
            if (p.Worships(3) || p.Worships(6)) return say(BlessingState(15, 1) ? "sacrifice.d15_rain_known" : "sacrifice.d15_rain");
            if (!omenOnce && f.Situation(26) && Skill(p, kPlants) > 2 && !HasBlessing(5, 2, 1))
                return omenOnce = true, say(KnownOr(*this, 15, 1, "sacrifice.d15_sit26_counters", "sacrifice.d15_sit26_learn"));
            return false;
        case 16:
            if (Trait(p, 2)) return say("sacrifice.d16_t2_rock");
            if (Trait(p, 17)) return say("sacrifice.d16_t17_old");
            if (p.Worships(7)) return say("sacrifice.d16_d7_pebbles");
            if (p.Worships(6)) return say("sacrifice.d16_d6_kin");
            if (HasHolyPlace(DeityBit(16))) return say("sacrifice.d16_shrine");
            return false;
        case 17:
            if (Skill(p, kAnimals) > 2 || Skill(p, kPlants) > 2) {
                if (BlessingState(17, 0) && BlessingState(17, 1))
                    return say(food < f.foodNeed ? "sacrifice.d17_milk" : "sacrifice.d17_more_cows");
                return say("sacrifice.d17_learn_more");
            }
            if (Trait(p, 18)) return say("sacrifice.d17_t18_feed");
            if (Trait(p, 15)) return say("sacrifice.d17_t15_womens_magic");
            if (!p.Worships(7)) return omen(s, 30, Skill(p, kAnimals) > 2, 17, 1, 0) || omen(s, 32, Skill(p, kBargaining) > 2, 17, 2, 1);
            return say("sacrifice.d17_d7_sour_milk");
        case 18:
            if (p.Worships(7)) return say("sacrifice.d18_d7_beat_less");
            if (p.Worships(9)) return say("sacrifice.d18_d9_not_only_chaos");
            if (p.Worships(11)) return say("sacrifice.d18_d11_fury");
            if (!Trait(p, 18)) {
                if (!omenOnce && f.Situation(28) && Skill(p, kMagic) > 2) {
                    omenOnce = true;
                    if (BlessingState(18, 1) || BlessingState(18, 2)) return say("sacrifice.d18_protection");
                    return say(mysteriesAllotted ? "sacrifice.d18_learn_detect" : MysteriesLine());
                }
                return false;
            }
            return say("sacrifice.d18_t18_cows");
        case 19:
            if (Trait(p, 15)) return say("sacrifice.d19_t15_slip");
            if (id == warLeader || Trait(p, 30)) return say("sacrifice.d19_women_fight");
            if (Trait(p, 3) && !HasBlessing(19, 2, 1)) return say(KnownOr(*this, 19, 1, "sacrifice.d19_pathfinder", "sacrifice.d19_learn_pathfinder"));
            if (p.Worships(7) && !p.IsFemale() && OneIn(2)) return say("sacrifice.d19_d7_hair");
            if (!omenOnce && f.Situation(12) && Rate(p, 15) > 2) {
                omenOnce = true;
                if (BlessingState(19, 1)) return say("sacrifice.d19_before_exploring");
                return say(mysteriesAllotted ? "sacrifice.d19_learn_exploring" : MysteriesLine());
            }
            if (HasHolyPlace(DeityBit(19)))
                return say(Trait(p, 11) || Trait(p, 12) ? "sacrifice.d19_less_fertile" : "sacrifice.d19_benefit");
            if (p.Worships(19)) return say("sacrifice.d19_at_my_side");
            if (clanType == 2) return say("sacrifice.d19_peace_clan");
            if (!Trait(p, 11) && !Trait(p, 12)) return say("sacrifice.d19_less_fertile");
            return false;
        case 20:
            if (Trait(p, 15)) return say("sacrifice.d20_t15_winds");
            if (p.Worships(6)) return say("sacrifice.d20_d6_yes");
            if (Trait(p, 19)) return say("sacrifice.d20_t19_motion");
            if (Trait(p, 9)) return say("sacrifice.d20_t9_bargaining");
            if (p.Worships(14)) return say("sacrifice.d20_d14_smaller");
            if (Trait(p, 22)) return say("sacrifice.d20_t22_kingship");
            if (Trait(p, 27)) return say("sacrifice.d20_t27_mountain");
            if (Trait(p, 17)) return say("sacrifice.d20_t17_flighty");
            if (Trait(p, 30)) return say("sacrifice.d20_t30_scout");
            return false;
        default: return false;
        }
    };

    for (int s = 0; s < kRingSeats; ++s) {
        if (!f.Free(s) || ring[s] == leader.person) continue;
        const CPerson& p = f.Member(s);
        if (knowsSome) {
            if (deityRows(s, p)) continue;
            const double mg = Skill(p, kMagic);
            if (!mysteriesOnce && mysteriesAllotted && mg > 1 && UnknownBlessingCount(d) == 0) {
                mysteriesOnce = true;
                f.Say(s, "sacrifice.mysteries_devoted");
            } else if (Trait(p, 6)) f.Say(s, "sacrifice.t6_halting");
            else if (Trait(p, 25)) f.Say(s, "sacrifice.t25_flexible");
            else if (mg > 1 && magic < 0) f.Say(s, "sacrifice.magic_low");
            else if (mg > 1 && magic >= 5) f.Say(s, "sacrifice.magic_attracts");
            continue;
        }
        if (d == 7) {
            f.Say(s, OneIn(2) ? "sacrifice.d7_no_trickster" : "sacrifice.d7_need_trickster");
            continue;
        }
        if (Trait(p, 10) && d != 11) {
            f.Say(s, "sacrifice.t10_library");
            continue;
        }
        // Each later item that holds replaces the words so far.
        static constexpr const char* kOpening[3] = {"sacrifice.unknown_unveil", "sacrifice.unknown_none", "sacrifice.unknown_much"};
        const char* line = kOpening[RollDie(3) - 1];
        std::initializer_list<std::string> none = {};
        std::string text = Frame::Text(line, {name});
        if (p.Worships(d)) {
            line = "sacrifice.unknown_god_talker";
            const char* whose = d == 1 ? "their" : d == 4 || d == 6 || d == 17 || d == 19 ? "her" : "his";
            text = Frame::Text(line, {name, whose});
        }
        auto replace = [&](const char* id) { line = id, text = Frame::Text(id, none); };
        if (Trait(p, 15) && d == 19) replace("sacrifice.unknown_t15_d19");
        if (p.Worships(11) && d == 9) replace("sacrifice.unknown_d11_d9");
        if (p.Worships(11) && d == 11) replace("sacrifice.unknown_d11_d11");
        if (p.Worships(17) && d == 17) replace("sacrifice.unknown_d17_d17");
        if (p.Worships(17) && d == 18) replace("sacrifice.unknown_d17_d18");
        if (Trait(p, 26) && d != 12 && d != 20) replace("sacrifice.unknown_t26_shrine");
        f.SayText(s, line, text);
    }
    AdviseMagic();
}

}  // namespace wymr
