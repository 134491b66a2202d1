// Counsel of the Clan screen and of the Farmer, Thrall and Feast dialogs: mood, health, size,
// children, the ring and its roles, farmers, thralls and feasts.
#include "game/clan/counsel/counsel_frame.h"
#include "game/clan/world/world_content.h"
#include "game/scene/calendar/game_calendar.h"
#include "game/scene/dice/dice.h"
#include "game/scene/vars/script_vars.h"

namespace wymr {

using namespace counsel;

namespace {

// The three moods become the bits of an index into kLines: farmers 4, weaponthanes 2, the clan's
// own mood 1. Only values above 0 set a bit, so a mood of 0 counts as unhappy. Farmers 10,
// weaponthanes -5 and mood 3 give 4 + 0 + 1 = 5, clan.mood_thanes_unhappy. The order of kLines
// must keep to these weights.
const char* MoodSummary(const CPlayerClan& c) {
    static constexpr const char* kLines[8] = {
        "clan.mood_none_unhappy", "clan.mood_none_grudges",      "clan.mood_thanes_favoured", "clan.mood_farmers_unhappy",
        "clan.mood_farmers_favoured", "clan.mood_thanes_unhappy", "clan.mood_both_fair",       "clan.mood_all"};
    const int k = (c.farmersMood > 0 ? 4 : 0) + (c.weaponthanesMood > 0 ? 2 : 0) + (c.mood > 0 ? 1 : 0);
    return kLines[k];
}

// Compares the adults with multiples of the hurt instead of dividing, so with nobody hurt every
// test fails and the answer is very good. The tests must stay in rising order. For 300 adults, 21
// hurt give poor (300 < 315), 20 give fair, 12 give good (300 < 540) and 6 give very good.
const char* HealthLine(const Frame& f) {
    const int hurt = f.sick + f.wounded;
    if (f.adults < 15 * hurt) return "clan.health_poor";
    if (f.adults < 25 * hurt) return "clan.health_fair";
    if (f.adults < 45 * hurt) return "clan.health_good";
    return "clan.health_very_good";
}

// Gives the line for the year's situation to the first free member who qualifies; once holds back
// the rest. The switch still runs for later members, because the worshippers in case 43 speak
// outside that limit.
void SituationLines(Frame& f) {
    CPlayerClan& c = f.clan;
    bool once = false;
    f.EachFree([&](int s, const CPerson& p) {
        // The second flag means that children are more than half of the population: 300 people
        // with 151 children give 300 < 302. Where both flags hold, few is asked first.
        const bool few = c.HasFewChildren(), crowdedByBabes = f.population < 2 * c.ChildCount();
        const char* line = nullptr;
        switch (f.situation) {
        case 7: if (Rate(p, 15) > 2) line = "clan.sit7_hunters"; break;
        case 8: if (Rate(p, 15) > 2) line = "clan.sit8_hunters_home"; break;
        case 13:
            if (Skill(p, kLeadership) > 2) line = few ? "clan.sit13_welcome_babies" : crowdedByBabes ? "clan.sit13_struggle" : nullptr;
            break;
        case 14:
            if (Skill(p, kLeadership) > 2) line = few ? "clan.sit14_trickle_away" : crowdedByBabes ? "clan.sit14_fewer_babies" : nullptr;
            break;
        case 43:
            // Returns without touching once: each free worshipper of this deity says the resign
            // line, and one other member may still say the step-down line.
            if (p.Worships(kDeityTrickster)) {
                f.Say(s, "clan.sit43_resign");
                return;
            }
            line = "clan.sit43_step_down";
            break;
        case 48: line = "clan.sit48_ancestors"; break;
        case 51: line = Skill(p, kCustom) <= 3 ? "clan.sit51_explore" : "clan.sit51_expedition"; break;
        case 53: if (Trait(p, 5)) line = "clan.sit53_earthquake"; break;
        case 57:
            if (ScriptVarGetInt(kVarMythwalkAttempted) == 0) line = Skill(p, kMagic) <= 3 ? "clan.sit57_attempt" : "clan.sit57_prepare";
            break;
        case 60: line = p.Worships(19) ? "clan.sit60_send_me" : "clan.sit60_offer"; break;
        default: break;
        }
        if (line && !once) {
            once = true;
            f.Say(s, line);
        }
    });
}

// Block 11 of the Clan screen: the member's first trait that has a remark.
void TraitRemark(Frame& f, int s, const CPerson& p) {
    // The order of the chain is the ranking: a member with traits 25 and 6 gives the line of 25.
    // Trait 29 counts only while tribe is 0; otherwise the chain goes on to the lower traits. A
    // member with none of them says nothing here and is left to the closing pass of AdviseClan.
    CPlayerClan& c = f.clan;
    if (Trait(p, 2)) f.Say(s, "clan.t2_wise_leaders");
    else if (Trait(p, 25)) f.Say(s, "clan.t25_first_ring");
    else if (Trait(p, 17)) f.Say(s, "clan.t17_more_gods");
    else if (Trait(p, 19)) f.Say(s, "clan.t19_heed_people");
    else if (Trait(p, 18)) f.Say(s, "clan.t18_neck_silver");
    else if (Trait(p, 29) && c.tribe == 0) f.Say(s, "clan.t29_join_tribe");
    else if (Trait(p, 7)) f.Say(s, "clan.t7_frontier");
    else if (Trait(p, 5)) f.Say(s, "clan.t5_more_warriors");
    else if (Trait(p, 8)) f.Say(s, "clan.t8_protection");
    else if (Trait(p, 13)) {
        const bool have = c.thralls.Total() > 0;
        f.Say(s, c.keepsThralls ? (have ? "clan.t13_kept_have" : "clan.t13_kept_none")
                                : (have ? "clan.t13_free_have" : "clan.t13_free_none"));
    } else if (Trait(p, 11)) f.Say(s, "clan.t11_women_marry_in");
    else if (Trait(p, 24)) f.Say(s, "clan.t24_clan", {c.name});
    else if (Trait(p, 27)) f.Say(s, "clan.t27_sick", {Num(f.sick)});
    else if (Trait(p, 6)) f.Say(s, "clan.t6_clan");
}

}  // namespace

// Works as a series of passes over the ring, from pressing matters down to small talk. Each pass
// asks only members still free, so an earlier pass takes speakers from the later ones, and moving
// a pass changes which news is heard. An empty seat must already count as advised, because
// EachFree dereferences the member of a free seat.
void CPlayerClan::AdviseClan() {
    Frame f(*this);
    int emptySeats = 0, women = 0;
    for (int16_t id : ring) {
        const CPerson* p = Person(id);
        if (!p) ++emptySeats;
        else women += p->sex == 2;
    }
    const bool chiefLacksDeity = !ChiefWorshipsClanDeity();
    const CPerson* chief = Person(ring[0]);
    const Best leader = f.BestOf(kLeadership);

    f.EachFree([&](int s, const CPerson& p) {
        if (ring[s] == leader.person) f.Say(s, MoodSummary(*this));
        else if (p.Worships(kDeityHealing)) f.Say(s, HealthLine(f));
    });

    if (mood < -20) {
        const Best second = f.BestOf(kLeadership, leader.person);
        f.Say(second.slot, mood < -50 ? "clan.people_surly" : "clan.people_bad_mood");
    }
    if (f.population > 1400) {
        const int s = f.FirstFree([](const CPerson& p) { return Skill(p, kCustom) > 2; });
        if (s >= 0) f.Say(s, OneIn(2) ? "clan.split_large" : "clan.unwieldy");
    }

    bool kingOnce = false, deityOnce = false;
    // Only the king's and the deity's lines are limited to one speaker. With the chief's seat or
    // any other seat empty, each remaining member speaks here, which leaves nobody free for the
    // passes below.
    f.EachFree([&](int s, const CPerson& p) {
        if (!kingOnce && KingIsDead()) {
            kingOnce = true;
            std::string king;
            int16_t sex = 1;
            KingName(king, sex);
            f.Say(s, sex == 2 ? "clan.honor_queen" : "clan.honor_king");
        } else if (!chief) {
            if (Trait(p, 12)) f.Say(s, "clan.chief_may_be_woman");
            else if (Trait(p, 15)) f.Say(s, "clan.chief_should_be_man");
            else f.Say(s, OneIn(2) ? "clan.pick_chief" : "clan.needs_chief");
        } else if (!deityOnce && chiefLacksDeity && s != 0 && Skill(p, kMagic) > 2) {
            // The null chief was dealt with above, so chief can be read from here on. Seat 0 is
            // left out by the condition, so the chief does not make this complaint.
            deityOnce = true;
            if (chief->Worships(kDeityTrickster)) f.Say(s, "clan.chief_out", {chief->name});
            else f.Say(s, "clan.chief_lacks_deity", {WorldDeityName(mainDeity), chief->name});
        } else if (emptySeats > 0) {
            f.Say(s, OneIn(2) ? "clan.ring_broken" : "clan.ring_weakens_magic");
        }
    });

    // Whole-number division: 95 adults give a limit of 9, so 9 wounded count as many and 8 do not.
    const bool manyWounded = !(f.wounded < f.adults / 10), manySick = !(f.sick < f.adults / 10);
    bool woundedOnce = false, sickOnce = false;
    f.EachFree([&](int s, const CPerson&) {
        if (manyWounded && !woundedOnce) woundedOnce = true, f.Say(s, "clan.many_wounded");
        else if (manySick && !sickOnce) sickOnce = true, f.Say(s, "clan.many_sick");
    });

    if (HasFewChildren()) f.Say(f.FirstFree([](const CPerson&) { return true; }), "clan.few_children");

    SituationLines(f);

    f.EachFree([&](int s, const CPerson& p) {
        // Trait 9 speaks only from 1201 people on; in a smaller clan the member goes on to the
        // other rows. The count of women used below covers the whole ring, not just the free
        // members.
        if (Trait(p, 9) && f.population >= 1201) f.Say(s, "clan.t9_split_normal");
        else if (Trait(p, 12)) f.Say(s, women < 4 ? "clan.t12_more_women" : "clan.t12_fertility_assured");
        else if (Trait(p, 15)) f.Say(s, women < 3 ? "clan.t15_virility_assured" : "clan.t15_more_men");
        else if (Trait(p, 21)) f.Say(s, mood < 0 ? "clan.t21_fool_worries" : "clan.t21_own_farm");
        else if (Trait(p, 30))
            f.Say(s, clanType == kClanPeace ? "clan.t30_peace_dangerous" : clanType == kClanWar ? "clan.t30_stay_war" : "clan.t30_become_war");
        else if (p.Worships(kDeityTrickster)) {
            // On a 1 nothing is said, so the member stays free for a later pass; 2 gives the line
            // about the young, 3 and 4 the feast.
            const int r = RollDie(4);
            if (r == 2) f.Say(s, p.sex == 2 ? "clan.d7_young_men" : "clan.d7_young_women");
            else if (r >= 3) f.Say(s, "clan.d7_feast");
        } else if (Trait(p, 23) && goods > 5)
            f.Say(s, OneIn(2) ? "clan.t23_rings" : "clan.t23_gifts");
    });

    struct Role {
        int deity;
        const char* candidate;
        const char* nobody;
        bool pending;
    } roles[3] = {{4, "clan.healer_candidate", "clan.no_healer", false},
                  {9, "clan.trader_candidate", "clan.no_trader", false},
                  {7, "clan.trickster_candidate", "clan.no_trickster", false}};
    // A role is pending when nobody in the ring worships its deity. Each free member takes the
    // first pending role, clears it and returns, so a role is raised once and a member raises one
    // role. With 4 and 7 unfilled, the first free member speaks of the healer, the second of the
    // trickster, and the third waits for a later pass.
    for (Role& r : roles) r.pending = !RingHasWorshipper(DeityBit(r.deity), false);
    f.EachFree([&](int s, const CPerson&) {
        for (Role& r : roles) {
            if (!r.pending) continue;
            r.pending = false;
            const CPerson* who = Person(RandomWorshipper(DeityBit(r.deity)));
            if (who) f.Say(s, r.candidate, {who->name});
            else f.Say(s, r.nobody);
            return;
        }
    });

    f.EachFree([&](int s, const CPerson& p) {
        if (weaponthanes.healthy < 7 && Skill(p, kCombat) > 1)
            f.Say(s, weaponthanes.sick == 0 && weaponthanes.wounded == 0 ? "clan.few_weaponthanes" : "clan.few_healthy_weaponthanes");
        else if (p.Worships(kDeityTrade) && TradeRouteCount() < TradeRouteCapacity() && crafters.Total() >= CrafterLimit())
            f.Say(s, "clan.more_partners");
        else if (p.Worships(kDeityHunting)) f.Say(s, "clan.more_hunters");
        else if (f.population > 1200) f.Say(s, OneIn(2) ? "clan.big_hard" : "clan.may_split");
    });

    f.EachFree([&](int s, const CPerson& p) { TraitRemark(f, s, p); });
    // There is no condition here, so each member whom no earlier pass has reached still answers.
    f.EachFree([&](int s, const CPerson&) { f.Say(s, OneIn(2) ? "clan.nothing_to_add" : "clan.cant_add"); });
}

void CPlayerClan::AdviseFarmers() {
    Frame f(*this);
    const int carls = CropWorkNeed(false), herders = HerdWorkNeed(false), need = carls + herders;
    const bool shortOf = farmers.healthy < need;
    // Tested in order. For a need of 100 with 80 healthy, 10 wounded give recruit; 15 give recruit
    // and heal, since 95 is still short; 20 give heal, since 100 covers it. While farmers are
    // short, fewer than 11 wounded means recruiting even where healing would fill the gap, as with
    // 95 healthy and 10 wounded.
    const char* first = !shortOf                                  ? "farmers.need_enough"
                        : farmers.wounded < 11                    ? "farmers.need_recruit"
                        : farmers.healthy + farmers.wounded < need ? "farmers.need_recruit_heal"
                                                                   : "farmers.need_heal";
    const Best herd = f.BestOf(14);
    f.Say(herd.slot, first, {Num(carls), Num(herders)});
    const Best leader = f.BestOf(kLeadership, herd.person);
    f.Say(leader.slot, shortOf ? "farmers.leader_short" : "farmers.leader_enough");

    auto pick = [shortOf](const char* a, const char* b) { return shortOf ? a : b; };
    // Each flag lets one member speak of crops or of herds. shortOf does not change during the
    // pass, so of each pair of rows only one can apply: skill 3 is asked when farmers are short,
    // skill 2 when there are enough, and then only after trait 12.
    bool cropRow = false, herdRow = false;
    f.EachFree([&](int s, const CPerson& p) {
        if (p.Worships(kDeityTrickster))
            f.Say(s, OneIn(2) ? pick("farmers.d7_relative_short", "farmers.d7_relative_enough")
                              : pick("farmers.d7_wanderers_short", "farmers.d7_wanderers_enough"));
        else if (Skill(p, kMagic) > 3)
            f.Say(s, keepsThralls ? pick("farmers.ancestors_thralls_short", "farmers.ancestors_thralls_enough")
                                  : pick("farmers.ancestors_adopted_short", "farmers.ancestors_adopted_enough"));
        else if (Trait(p, 2)) f.Say(s, pick("farmers.t2_earn", "farmers.t2_none_worthy"));
        else if (Trait(p, 27)) f.Say(s, pick("farmers.t27_told_short", "farmers.t27_told_enough"));
        else if (Trait(p, 24)) f.Say(s, pick("farmers.t24_recruit", "farmers.t24_dont"));
        else if (Trait(p, 26)) f.Say(s, pick("farmers.t26_temples_short", "farmers.t26_temples_enough"));
        else if (Trait(p, 14)) f.Say(s, pick("farmers.t14_land_enough", "farmers.t14_why_offer"));
        else if (Trait(p, 25)) f.Say(s, pick("farmers.t25_no_cattle", "farmers.t25_not_needed"));
        else if (Skill(p, kPlants) >= 3 && shortOf && !cropRow) cropRow = true, f.Say(s, "farmers.crop_loyal");
        else if (Skill(p, kAnimals) >= 3 && shortOf && !herdRow) herdRow = true, f.Say(s, "farmers.herd_vagabonds");
        else if (Trait(p, 12)) f.Say(s, pick("farmers.t12_childless_short", "farmers.t12_childless_enough"));
        else if (Skill(p, kPlants) >= 2 && !shortOf && !cropRow) cropRow = true, f.Say(s, "farmers.crop_bounty");
        else if (Skill(p, kAnimals) >= 2 && !shortOf && !herdRow) herdRow = true, f.Say(s, "farmers.herd_watched");
    });
    AdviseClan();
}

void CPlayerClan::AdviseThralls() {
    Frame f(*this);
    const int held = thralls.Total();
    // Between the two limits neither holds: with 50 thralls, more needs over 750 people and fewer
    // needs under 600, so 600 to 750 counts as balanced. With no thralls, more holds for any
    // population above 0.
    const bool more = held * 15 < f.population, fewer = f.population < held * 12;
    auto farmHand = [](const CPerson& p) { return Skill(p, kAnimals) > 2 || Skill(p, kPlants) > 2; };
    const Best custom = f.BestOf(kByCustom);
    bool once = false;
    f.EachFree([&](int s, const CPerson& p) {
        if (ring[s] == custom.person) f.Say(s, keepsThralls ? "thralls.kept_since_old" : "thralls.free_all");
        else if (farmHand(p) && !once) {
            once = true;
            if (more) f.Say(s, "thralls.could_help");
            else if (fewer) f.Say(s, "thralls.prosper_without");
        }
    });
    f.EachFree([&](int s, const CPerson& p) {
        if (Trait(p, 10)) f.Say(s, "thralls.t10_slaves");
        else if (Trait(p, 9)) f.Say(s, keepsThralls ? "thralls.t9_accept_lot" : "thralls.t9_trouble");
        else if (Trait(p, 13)) f.Say(s, "thralls.t13_free");
        else if (Trait(p, 2)) f.Say(s, "thralls.t2_nothing_wrong");
        else if (Trait(p, 24)) f.Say(s, keepsThralls ? "thralls.t24_keep" : "thralls.t24_freedom");
        else if (Trait(p, 6)) f.Say(s, "thralls.t6_not_slaves");
        else if (Trait(p, 4)) f.Say(s, "thralls.t4_their_lot");
        else if (Trait(p, 14)) f.Say(s, "thralls.t14_property");
        else if (Trait(p, 19)) f.Say(s, "thralls.t19_ask_them");
    });
    // A fresh flag lets another farm hand add to the matter after the first has spoken. When
    // neither limit is passed, the farm hand goes on to the trait rows below.
    bool again = false;
    f.EachFree([&](int s, const CPerson& p) {
        if (farmHand(p) && !again) {
            again = true;
            if (more) return f.Say(s, "thralls.more_farming");
            if (fewer) return f.Say(s, "thralls.no_more_farming");
        }
        if (Trait(p, 25)) f.Say(s, "thralls.t25_bad_king");
        else if (Trait(p, 17)) f.Say(s, "thralls.t17_gods");
        else if (Trait(p, 30)) f.Say(s, "thralls.t30_raid");
    });
}

void CPlayerClan::AdviseFeast() {
    Frame f(*this);
    // Two separate shortages: this one weighs the stores against foodNeed, the other weighs the
    // expected yield of crops, herds and hunt against the population. Either starts the pass
    // below, and if both hold the empty stores are named.
    const bool foodShort = food < f.foodNeed;
    const int expected = HarvestEstimate() + HerdFoodEstimate() + HuntEstimate();
    const bool harvestShort = expected < f.population;
    if (f.sick > 30)
        f.EachFree([&](int s, const CPerson& p) {
            if (p.Worships(kDeityHealing)) f.Say(s, "feast.d4_disease");
            else if (Skill(p, kLeadership) >= 3) f.Say(s, "feast.not_healthy");
        });
    if (foodShort || harvestShort)
        f.EachFree([&](int s, const CPerson& p) {
            if (Rate(p, 14) >= 2) f.Say(s, foodShort ? "feast.no_food" : "feast.wait_harvest");
        });
    // Only 0 to 2 counts as a bad harvest; a negative value does not. That row is asked before the
    // praise for full stores, so a bad harvest is named even when food exceeds the population.
    const int16_t lastHarvest = GameCalendar.previousForecast;
    bool inviteOnce = false;
    f.EachFree([&](int s, const CPerson& p) {
        const double plants = Skill(p, kPlants);
        // Eight or more healthy weaponthanes are enough only up to 60 people each: 10 suffice for
        // 600 but not for 601. Seven or fewer are too few at any size.
        if (Skill(p, kCombat) >= 4 && (weaponthanes.healthy <= 7 || f.population > 60 * weaponthanes.healthy))
            f.Say(s, "feast.few_weaponthanes");
        else if (Rate(p, 12) >= 3 && !inviteOnce) inviteOnce = true, f.Say(s, "feast.invite_neighbors");
        else if (plants >= 3 && lastHarvest >= 0 && lastHarvest <= 2) f.Say(s, "feast.bad_harvest");
        else if (plants >= 3 && food > f.population) f.Say(s, "feast.honour_d6");
        else if (p.Worships(kDeityTrickster)) f.Say(s, "feast.d7_bigger");
        else if (p.Worships(kDeityKingGod) && food > f.foodNeed) f.Say(s, "feast.d15_yes");
        else if (p.Worships(kDeityKingGod) && food < f.foodNeed) f.Say(s, "feast.d15_raid_farm_trade");
        else if (p.Worships(18)) f.Say(s, "feast.d18_wenches");
        else if (Trait(p, 2)) f.Say(s, "feast.t2_envy");
        else if (Trait(p, 3)) f.Say(s, "feast.t3_tomorrow");
        else if (p.Worships(8)) f.Say(s, "feast.d8_patrol");
        else if (Trait(p, 6)) f.Say(s, "feast.t6_wondering");
        else if (Trait(p, 8)) f.Say(s, "feast.t8_neighbours_think");
        else if (Trait(p, 11)) f.Say(s, "feast.t11_marriage");
        else if (Trait(p, 14)) f.Say(s, "feast.t14_small");
        else if (Trait(p, 17)) f.Say(s, "feast.t17_gods_feast");
        else if (Trait(p, 19)) f.Say(s, "feast.t19_invite_all");
        else if (p.Worships(kDeityCows)) f.Say(s, "feast.d17_moderation");
        else if (p.Worships(kDeityHunting) && hunters.healthy >= 1) f.Say(s, "feast.d14_game");
    });
    bool once = false;
    f.EachFree([&](int s, const CPerson& p) {
        const bool plants = Skill(p, kPlants) > 2, animals = Skill(p, kAnimals) > 2;
        const char* line = nullptr;
        switch (f.situation) {
        case 3: case 4: if (plants) line = "feast.sit_crops_trouble"; break;
        case 30: case 32: case 34: if (animals) line = "feast.sit_food_trouble"; break;
        case 29: if (animals) line = "feast.sit29_calves"; break;
        case 31: if (animals) line = "feast.sit31_celebrate"; break;
        case 33: if (animals) line = "feast.sit33_pork"; break;
        default: break;
        }
        if (line && !once) once = true, f.Say(s, line);
    });
    // The last row has no condition, so this pass leaves nobody silent. The invitation may be
    // heard again here: inviteOnce held the earlier pass to one such speaker, and this pass has no
    // limit.
    f.EachFree([&](int s, const CPerson& p) {
        if (Rate(p, 12) >= 3) f.Say(s, "feast.invite_neighbors");
        else if (Trait(p, 6)) f.Say(s, "feast.t6_obvious");
        else f.Say(s, "feast.might_as_well");
    });
}

}  // namespace wymr
