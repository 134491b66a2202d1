// Counsel of the Sacred Time screen, where the clan's magic is spread over the year's areas.
#include <algorithm>

#include "game/clan/counsel/counsel_frame.h"
#include "game/clan/world/world_content.h"
#include "game/scene/dice/dice.h"
#include "game/scene/interp/scene_interpreter.h"
#include "game/scene/omen/year_omen.h"
#include "game/scene/vars/script_vars.h"

namespace wymr {

using namespace counsel;

namespace {

// What an omen asks of one deity's blessing: the line when it is in force, when it is known,
// and when only the mysteries could teach it.
struct BlessingOmen {
    int omen, deity, position, slot;
    const char* already;
    const char* counteract;
    const char* mysteries;
};
constexpr BlessingOmen kBlessingOmens[] = {
    {6, 9, 1, 0, "sacred.omen6_already", "sacred.omen6_counteract", "sacred.omen6_mysteries"},
    {36, 9, 1, 0, "sacred.omen6_already", "sacred.omen6_counteract", "sacred.omen6_mysteries"},
    {26, 15, 2, 1, "sacred.omen26_already", "sacred.omen26_counteract", "sacred.omen26_mysteries"},
    {24, 5, 2, 3, "sacred.omen24_already", "sacred.omen24_counteract", "sacred.omen24_mysteries"},
    {30, 17, 1, 0, "sacred.omen30_already", "sacred.omen30_counteract", "sacred.omen30_mysteries"},
    {32, 17, 2, 1, "sacred.omen32_already", "sacred.omen32_counteract", "sacred.omen32_mysteries"},
    {34, 6, 3, 3, "sacred.omen34_already", "sacred.omen34_counteract", "sacred.omen34_mysteries"},
};

enum class OmenAnswer { kNone, kSpoke, kSilent };

}  // namespace

void CPlayerClan::AdviseSacredTime() {
    Frame f(*this);
    const bool mysteriesOpen = MagicAreaPoints(7) > 0;
    int oneSex = 0;
    {
        int men = 0, women = 0;
        for (int16_t id : ring) {
            const CPerson* p = Person(id);
            if (!p) continue;
            men += p->sex == 1;
            women += p->sex == 2;
        }
        oneSex = men == kRingSeats ? 1 : women == kRingSeats ? 2 : 0;
    }
    bool healerSpoke = false, d15Spoke = false, omenSpoke = false, priorSpoke = false, noNeedSpoke = false;

    if (magic < 1) {
        BestMagic(-1);
        const int16_t found = LastBestPerson();
        f.EachFree([&](int s, const CPerson& p) {
            if (ring[s] == found) return f.Say(s, "sacred.nomagic_ancestors");
            if (p.Worships(4) && !healerSpoke) return healerSpoke = true, f.Say(s, "sacred.nomagic_d4_strength");
            if (p.Worships(15) && !d15Spoke) return d15Spoke = true, f.Say(s, "sacred.nomagic_d15_strong");
            if (Trait(p, 3)) return f.Say(s, "sacred.nomagic_t3_prove");
            if (Trait(p, 8)) return f.Say(s, "sacred.nomagic_t8_wrong");
            if (Trait(p, 17)) return f.Say(s, "sacred.nomagic_t17_dangerous");
            if (Trait(p, 27)) return f.Say(s, "sacred.nomagic_t27_told_you");
            if (Trait(p, 26)) return f.Say(s, "sacred.nomagic_t26_temples");
            if (Trait(p, 30)) return f.Say(s, "sacred.nomagic_t30_fight");
            if (Trait(p, 5)) return f.Say(s, "sacred.nomagic_t5_oh_no");
            f.Say(s, "sacred.nomagic_none");
        });
        return;
    }

    if (oneSex != 0) {
        const int s = f.FirstFree([](const CPerson& p) { return Trait(p, 15) || Trait(p, 12); });
        if (s >= 0) f.Say(s, Trait(f.Member(s), 15) ? "sacred.tradition_men" : "sacred.tradition_women");
    }
    if (standing > 7 && !mythwalkActive[6] && tribe < 1)
        f.Say(f.FirstFree([](const CPerson&) { return true; }), "sacred.tribe_founding");
    if (lastReportYear < ScriptGameDate / 11) {
        if (DrawYearOmen() == 15) mood = Sat16(mood + 5);
    }
    const int omen = YearOmen;
    bool walksDone = false;
    AdviseMythwalks(0, walksDone);

    bool battleIdle = !CanUseBattleMagic();
    const bool chiefDevoted = ChiefWorshipsClanDeity();
    bool questedRecently = ScriptVars[kVarRecentMythwalk].IsTrue();
    BestCustom(-3);
    const int16_t customBest = LastBestPerson();
    const bool noChief = ring[0] == -1;

    auto P = [this](int area) { return static_cast<int>(MagicAreaPoints(area)); };
    auto give = [&](int area) { return static_cast<int>(Sat16(std::min<int>(magic, P(area)))); };
    const int headCount = Sat16(crafters.healthy + farmers.healthy + weaponthanes.healthy + hunters.healthy + nobles.healthy +
                                NobleCount(0) + thralls.healthy + f.sick + f.wounded + ChildCount());

    // The omen pattern of block D for one member.
    auto omenLine = [&](int s, const CPerson& p) -> OmenAnswer {
        for (const BlessingOmen& b : kBlessingOmens) {
            if (b.omen != omen) continue;
            const bool fits = b.deity == 9 ? Skill(p, kBargaining) > 2
                              : b.deity == 17 || b.deity == 6 ? Skill(p, kAnimals) > 2
                                                              : Skill(p, kMagic) > 2;
            if (!fits) return OmenAnswer::kNone;
            if (HasBlessing(b.deity, b.position, b.slot)) f.Say(s, b.already);
            else if (BlessingState(b.deity, b.slot) != 0) f.Say(s, b.counteract);
            else if (mysteriesOpen) f.Say(s, b.mysteries);
            else return OmenAnswer::kSilent;
            return OmenAnswer::kSpoke;
        }
        const char* line = nullptr;
        switch (omen) {
        case 1: if (Skill(p, kBargaining) > 2) line = "sacred.omen1_crafts"; break;
        case 2: if (Skill(p, kBargaining) > 2) line = "sacred.omen2_trade_goods"; break;
        case 3: if (Skill(p, kPlants) > 2) line = "sacred.omen3_barley"; break;
        case 4: if (Skill(p, kPlants) > 2) line = "sacred.omen4_wheat"; break;
        case 5:
        case 35: if (Skill(p, kBargaining) >= 3) line = "sacred.omen5_travel"; break;
        case 13: if (p.IsFemale()) line = "sacred.omen13_babies"; break;
        case 14: if (p.IsFemale()) line = "sacred.omen14_health"; break;
        case 23:
            if (Skill(p, kMagic) > 2) {
                f.Say(s, "sacred.omen23_disease", {Num(give(4))});
                return OmenAnswer::kSpoke;
            }
            break;
        case 7: if (Rate(p, 15) > 2) line = "sacred.omen7_hunters"; break;
        case 8: if (Rate(p, 15) > 2) line = "sacred.omen8_hard_year"; break;
        case 68: if (Trait(p, 9)) line = "sacred.omen68_nothing_wrong"; break;
        case 21: if (Skill(p, kMagic) > 2) line = "sacred.omen21_mythwalks"; break;
        case 16:
        case 41:
        case 42:
            if (Rate(p, 18) > 2) {
                const int n = give(10);
                if (n > 0) f.Say(s, "sacred.omen16_war_magic", {Num(n)});
                else f.Say(s, "sacred.omen16_cannot_prepare");
                return OmenAnswer::kSpoke;
            }
            break;
        case 65: if (Trait(p, 5) || Trait(p, 17)) line = "sacred.omen65_bells_swords"; break;
        case 38: if (Skill(p, kCustom) > 2) line = "sacred.omen38_diplomacy"; break;
        case 40: if (Skill(p, kCustom) > 2) line = "sacred.omen40_within"; break;
        case 61: if (Skill(p, kMagic) > 2 && mysteriesOpen) line = "sacred.omen61_mysteries"; break;
        case 57: line = Skill(p, kMagic) > 3 ? "sacred.omen57_light_bringers" : "sacred.omen57_return"; break;
        default: break;
        }
        if (!line) return OmenAnswer::kNone;
        f.Say(s, line);
        return OmenAnswer::kSpoke;
    };

    auto cropLine = [&]() {
        std::string t = Frame::Text("sacred.crops_allot", {Num(give(2))});
        const int rest = magic - P(2);
        if (rest > 0) {
            if (P(5) > 0) t += Frame::Text("sacred.crops_herds", {Num(std::min(rest, P(5)))});
            if (rest - P(5) > 0) t += Frame::Text("sacred.crops_leave_some");
        }
        if (P(5) == 0 && ScriptVarGetInt(kVarLostRitesArea2) == 0 && clanType == 0) t += Frame::Text("sacred.crops_war_clan");
        else if (!RingHasWorshipper(DeityBit(17), false)) t += Frame::Text("sacred.crops_d17");
        return t;
    };
    auto questLine = [&]() {
        std::string t = Frame::Text("sacred.quest_allot", {Num(give(8))});
        if (!RingHasWorshipper(DeityBit(7), false)) {
            const CPerson* k = Person(RandomWorshipper(DeityBit(7)));
            t += k ? Frame::Text("sacred.quest_trickster_named", {k->name}) : Frame::Text("sacred.quest_no_trickster");
        }
        if (P(12) >= 1 && magic > P(8)) t += Frame::Text("sacred.quest_twelfth");
        return t;
    };
    auto devoteLine = [&]() {
        std::string t = Frame::Text("sacred.devote");
        if (P(11) < 1) {
            t += Frame::Text("sacred.devote_diplomacy", {Num(give(3))});
            const int rest = magic - P(3);
            if (rest > 0) t += Frame::Text("sacred.devote_then_war");
            if (rest >= 3)
                t += Frame::Text(CanLearnFromDeity(0) && mysteriesOpen ? "sacred.devote_trade_mysteries" : "sacred.devote_and_trade");
            else if (rest == 2) t += Frame::Text("sacred.devote_and_trade");
            if (rest >= 4) t += Frame::Text("sacred.devote_crises");
        } else {
            t += Frame::Text("sacred.devote_destiny", {Num(give(11))});
            const int rest = magic - P(11);
            if (rest > 0) t += Frame::Text("sacred.devote_then_diplomacy");
            if (rest >= 3) t += Frame::Text("sacred.devote_war_trade");
            else if (rest == 2) t += Frame::Text("sacred.devote_and_war");
            if (rest >= 4) t += Frame::Text("sacred.devote_crises");
        }
        return t;
    };
    auto reserveLine = [&]() {
        std::string t = Frame::Text("sacred.reserve");
        const int years = YearsAsClanType();
        if (P(10) == 0 && clanType == 0) t += Frame::Text("sacred.reserve_war_clan_soon");
        else if (P(10) == 0) t += Frame::Text("sacred.reserve_no_war");
        else if (clanType == 0 && years == 0) t += Frame::Text("sacred.reserve_new_war_clan");
        else if (clanType == 2 && years == 0) t += Frame::Text("sacred.reserve_new_peace_clan");
        else if (!RingHasWorshipper(DeityBit(4), false)) {
            const CPerson* k = Person(RandomWorshipper(DeityBit(4)));
            t += k ? Frame::Text("sacred.reserve_d4_named", {k->name}) : Frame::Text("sacred.reserve_d4_nobody");
        }
        return t;
    };
    auto unknownSlot = [this](int d) {
        for (int slot = 0; slot < 4; ++slot)
            if (BlessingState(d, slot) == 0) return true;
        return false;
    };

    f.EachFree([&](int s, const CPerson& p) {
        // A. The chief.
        if (ring[s] == customBest && customBest != -1) {
            if (noChief) return f.Say(s, "sacred.no_chief");
            if (!chiefDevoted) return f.Say(s, "sacred.chief_not_devoted", {WorldDeityName(mainDeity)});
        }
        // B. The healer.
        if (p.Worships(4) && !healerSpoke) {
            healerSpoke = true;
            std::string t = Frame::Text(headCount < (f.sick + f.wounded) * 30 ? "sacred.healer_many_unhealthy" : "sacred.healer_keep_healthy",
                                        {Num(give(4))});
            t += Frame::Text(P(4) < magic ? "sacred.healer_keep_points" : "sacred.healer_end");
            return f.SayText(s, "sacred.healer_keep_healthy", t);
        }
        // C. A ring of one sex.
        if (oneSex != 0) {
            const char* line = oneSex == 1 ? "sacred.no_women" : "sacred.no_men";
            oneSex = 0;
            return f.Say(s, line);
        }
        // D. The omen.
        if (!omenSpoke) {
            const OmenAnswer a = omenLine(s, p);
            if (a != OmenAnswer::kNone) {
                omenSpoke = true;
                return;
            }
        }
        // E. The general rows.
        const double mg = Skill(p, kMagic);
        if (!priorSpoke && ScriptVarGetInt(kVarLostRitesArea1) >= 1) return priorSpoke = true, f.Say(s, "sacred.prior_crops");
        if (!priorSpoke && ScriptVarGetInt(kVarLostRitesArea2) >= 1) return priorSpoke = true, f.Say(s, "sacred.prior_animals");
        if (!priorSpoke && ScriptVarGetInt(kVarLostRitesArea7) >= 1) return priorSpoke = true, f.Say(s, "sacred.prior_war");
        if (battleIdle && (mg > 2 || Skill(p, kCombat) > 2)) {
            battleIdle = false;
            return f.SayText(s, "sacred.battle_idle",
                             Frame::Text("sacred.battle_idle") + (P(10) > 0 ? Frame::Text("sacred.battle_idle_rituals") : ""));
        }
        if (questedRecently && mg > 2) return questedRecently = false, f.Say(s, "sacred.quested_recently");
        if ((p.Worships(3) || p.Worships(6)) && P(2) > 0) return f.SayText(s, "sacred.crops_allot", cropLine());
        if (p.Worships(11) && unknownSlot(11) && mysteriesOpen) return f.Say(s, "sacred.d11_mysteries");
        if (p.Worships(15) && P(7) >= 1 && !d15Spoke && unknownSlot(15) && mysteriesOpen)
            return d15Spoke = true, f.Say(s, "sacred.d15_mysteries");
        if (p.Worships(19) && P(7) >= 1 && BlessingState(19, 0) == 0 && mysteriesOpen) return f.Say(s, "sacred.d19_mysteries");
        if (p.Worships(19) && P(12) > 0) return f.Say(s, "sacred.d19_twelfth", {Num(give(12))});
        if (p.Worships(7) && treasures.TreasureOwned(35) && OneIn(2)) return f.Say(s, "sacred.d7_extra_magic");
        if (Trait(p, 3)) return f.SayText(s, "sacred.quest_allot", questLine());
        if (Trait(p, 5))
            return f.SayText(s, "sacred.t5_calamity",
                             Frame::Text("sacred.t5_calamity") + Frame::Text(p.Worships(17) ? "sacred.t5_herds" : "sacred.t5_war"));
        if (Trait(p, 8) && OneIn(2)) return f.Say(s, "sacred.t8_torn");
        if (Trait(p, 12) && P(4) > 0)
            return f.SayText(s, "sacred.t12_children",
                             Frame::Text("sacred.t12_children", {Num(give(4))}) +
                                 (P(4) < magic ? Frame::Text("sacred.t12_reserve") : ""));
        if (Trait(p, 14)) {
            if (magic <= 7) return f.Say(s, "sacred.t14_nothing");
            std::string t = Frame::Text("sacred.t14_reserve");
            if (p.Worships(8)) t += Frame::Text("sacred.t14_d8");
            if (p.Worships(9)) t += Frame::Text("sacred.t14_d9");
            if (p.Worships(11) && !CanLearnFromDeity(0) && mysteriesOpen) t += Frame::Text("sacred.t14_d11");
            if (p.Worships(17)) t += Frame::Text("sacred.t14_d17");
            return f.SayText(s, "sacred.t14_reserve", t);
        }
        if (Trait(p, 16) && clanType != 2) return f.Say(s, "sacred.t16_peace_clan");
        if (Trait(p, 17) && P(12) > 0 && OneIn(2)) return f.Say(s, "sacred.t17_twelfth");
        if (Trait(p, 17) && CanLearnFromDeity(0) && P(7) > 0) return f.Say(s, "sacred.t17_mysteries");
        if (Trait(p, 22)) return f.SayText(s, "sacred.devote", devoteLine());
        if (Trait(p, 23)) return f.Say(s, "sacred.t23_spend_all");
        if (Trait(p, 24)) return f.Say(s, P(12) > 0 && OneIn(2) ? "sacred.t24_aim" : "sacred.t24_dont_spend");
        if (Trait(p, 30)) {
            if (P(10) == 0 && clanType != 0) return f.Say(s, "sacred.t30_war_clan");
            return f.SayText(s, "sacred.t30_allot",
                             Frame::Text("sacred.t30_allot", {Num(give(10))}) +
                                 Frame::Text(P(10) < magic ? "sacred.t30_reserve" : "sacred.t30_end"));
        }
        if (!CanLearnFromDeity(0) && !noNeedSpoke) return noNeedSpoke = true, f.Say(s, "sacred.no_need_mysteries");
        if (Trait(p, 25)) return f.Say(s, "sacred.t25_spirit");
        if (p.Worships(8) && P(10) > 0) return f.Say(s, "sacred.d8_war");
        if (p.Worships(9) && P(9) > 1) return f.Say(s, "sacred.d9_trade");
        if (p.Worships(17) && P(5) > 0) return f.Say(s, "sacred.d17_herds", {Num(P(5))});
        if (magic == 1) return f.Say(s, "sacred.very_little");
        f.SayText(s, "sacred.reserve", reserveLine());
    });
}

}  // namespace wymr
