// Counsel of the Cattle raid, Raid and Weaponthane dialogs.
#include "game/clan/counsel/counsel_frame.h"
#include "game/clan/counsel/war_counsel.h"
#include "game/scene/dice/dice.h"

namespace wymr {

using namespace counsel;

namespace {

// The weakest near clan and the weakest of the others (the weakest again when it stands
// alone); 0 when no clan is near.
struct Weakest {
    // Clan ids, with 0 standing for no clan, so FindWeakest can test them as flags.
    int first = 0, second = 0;
};

// Two passes over one list: the first finds the weakest clan, the second the weakest with that one
// left out. If clans 2, 5 and 7 have strengths 40, 25 and 30, first is 5 and second is 7. The
// comparisons are strict, so on a tie the clan listed earlier stays.
Weakest FindWeakest(CPlayerClan& c) {
    Weakest w;
    int firstStrength = 0, secondStrength = 0;
    const std::vector<int16_t> near = NearClans(c, false);
    for (int16_t id : near) {
        const int strength = ClanByIndex(id)->MilitaryStrength();
        if (!w.first || strength < firstStrength) w.first = id, firstStrength = strength;
    }
    for (int16_t id : near) {
        const int strength = ClanByIndex(id)->MilitaryStrength();
        if (id != w.first && (!w.second || strength < secondStrength)) w.second = id, secondStrength = strength;
    }
    // With a single near clan both of SayWeakest's speakers name it, and clan 0 is not passed to
    // Plural.
    if (!w.second) w.second = w.first;
    return w;
}

// The weakest-clan lines of the best at Combat and the best at rating 18 beside it.
void SayWeakest(Frame& f, const char* id) {
    const Weakest w = FindWeakest(f.clan);
    // The person found here is handed to the second search below, so that a different member
    // speaks about the second clan.
    const Best fighter = f.BestOf(kCombat);
    if (!w.first) {
        f.Say(fighter.slot, "raid.no_near_clans");
        return;
    }
    f.Say(fighter.slot, id, {Plural(w.first)});
    f.Say(f.BestOf(18, fighter.person).slot, id, {Plural(w.second)});
}

}  // namespace

void CPlayerClan::AdviseCattleRaid() {
    Frame f(*this);
    AdviseRaidPromises();
    SayWeakest(f, "cattle.weakest");

    int herds = 0, herdsTop = 0;
    // The !herds test admits the first clan even if it has no cows; a later one must have strictly
    // more to replace it.
    for (int16_t id : NearClans(*this, false))
        if (!herds || ClanByIndex(id)->cows > herdsTop) herds = id, herdsTop = ClanByIndex(id)->cows;
    if (herds)
        f.EachFree([&](int s, const CPerson& p) {
            if (Skill(p, kAnimals) >= 3) f.Say(s, "cattle.largest_herds", {Plural(herds)});
        });

    // Lets one member speak on the year's situation. It is set only once a line is found, so a
    // member who lacks the needed skill leaves the turn to the next.
    bool once = false;
    f.EachFree([&](int s, const CPerson& p) {
        if (once) return;
        const char* line = nullptr;
        switch (f.situation) {
        case 9: if (f.seasonIndex == 3 && Skill(p, kCombat) > 2) line = "cattle.sit9_winter"; break;
        case 30: if (Skill(p, kAnimals) > 2) line = "cattle.sit30_calving"; break;
        case 49: line = "cattle.sit49_fewer"; break;
        case 50:
            // Bargaining is tried before Combat: 3.5 and 4 give the first line, while 3 and 2.5
            // give the second, since 3 is not above 3.
            if (Skill(p, kBargaining) > 3) line = "cattle.sit50_d9_frowns";
            else if (Skill(p, kCombat) > 2) line = "cattle.sit50_d15_blesses";
            break;
        case 45: line = p.Worships(kDeityTrickster) ? "cattle.sit45_d7_sneak" : "cattle.sit45_wrath"; break;
        default: break;
        }
        if (line) once = true, f.Say(s, line);
    });

    f.EachFree([&](int s, const CPerson& p) {
        if (Trait(p, 18)) return f.Say(s, "cattle.t18_daughters");
        if (Trait(p, 21)) {
            static constexpr const char* kSayings[5] = {"cattle.t21_cows1", "cattle.t21_cows2", "cattle.t21_cows3",
                                                        "cattle.t21_cows4", "cattle.t21_cows5"};
            // The die counts from 1 and the array from 0.
            return f.Say(s, kSayings[RollDie(5) - 1]);
        }
        // The trickster line is a default that the first matching trait below replaces, so a
        // worshipper with trait 8 says the trait's line.
        const char* line = p.Worships(kDeityTrickster) ? "cattle.d7_moo" : nullptr;
        if (Trait(p, 30)) line = "cattle.t30_full_raid";
        else if (Trait(p, 8)) line = "cattle.t8_mown_down";
        else if (Trait(p, 9)) line = "cattle.t9_fewer_than_10";
        else if (Trait(p, 25)) line = "cattle.t25_spotted";
        if (line) f.Say(s, line);
    });
    AdviseWar(kCounselWar);
}

void CPlayerClan::AdviseRaid() {
    Frame f(*this);
    AdviseRaidPromises();
    const int w = weaponthanes.healthy;
    // Healthy weaponthanes fall into three bands: none, 1 to 4, and 5 or more. With none, Combat 2
    // is enough to speak up; the other bands ask for 3. The wording is rolled afresh for each
    // speaker.
    f.EachFree([&](int s, const CPerson& p) {
        const double combat = Skill(p, kCombat);
        if (w <= 0 && combat >= 2) f.Say(s, OneIn(2) ? "raid.no_thanes_defend" : "raid.no_thanes_at_all");
        else if (w > 4 && combat >= 3) f.Say(s, OneIn(2) ? "raid.enough_thanes" : "raid.strong_enough");
        else if (w >= 1 && w <= 4 && combat >= 3) f.Say(s, OneIn(2) ? "raid.too_weak" : "raid.lose_and_die");
    });
    SayWeakest(f, "raid.weakest");
    f.Say(f.FirstFree([](const CPerson& p) { return p.Worships(6); }), "raid.d6_women");

    // Help from other clans: the one that owes the most favours, and how many allies we have.
    int favorClan = 0, favorsTop = 0, allies = 0;
    for (const auto& [id, r] : relations) {
        // The range test must come before ClanByIndex, as relations may hold ids outside the clan
        // list. Clans at feud are passed over as helpers, however many favours they owe.
        if (r.contact == 0 || id < 1 || id > ClanCount() || r.feud > 0) continue;
        if (ClanByIndex(id)->kind == kFactionClanKind) continue;
        if (r.alliance > 0) ++allies;
        if (r.favors > 0 && r.favors > favorsTop) favorsTop = r.favors, favorClan = id;
    }
    const bool helpSeason = f.seasonIndex == 1 || f.seasonIndex == 4;
    const char* help = nullptr;
    // A clan owing a favour goes before an ally in each case. Allies alone bring a line when there
    // are no weaponthanes or it is a help season: with 6 weaponthanes and one ally but no favours,
    // season index 1 gives the strong ally line and season index 2 gives none.
    if (w <= 0) help = favorClan ? "raid.help_weak_favor" : allies >= 1 ? "raid.help_weak_ally" : nullptr;
    else if (w > 4 && helpSeason) help = favorClan ? "raid.help_strong_favor" : allies >= 1 ? "raid.help_strong_ally" : nullptr;
    else if (w > 4) help = favorClan ? "raid.help_decline" : nullptr;
    else if (helpSeason) help = favorClan ? "raid.help_few_favor" : allies >= 1 ? "raid.help_few_ally" : nullptr;
    else help = favorClan ? "raid.help_refuse" : nullptr;
    // The ally lines can be chosen only when no clan owes a favour, so they get an empty name.
    if (help) f.Say(f.FirstFree([](const CPerson&) { return true; }), help, {favorClan ? Plural(favorClan) : ""});

    bool once = false;
    f.EachFree([&](int s, const CPerson& p) {
        if (once) return;
        const bool magician = Skill(p, kMagic) > 2;
        const char* line = nullptr;
        if (f.Situation(kOmenMildWeather) && f.seasonIndex == 3 && magician) line = "raid.sit10_sneak";
        else if (f.Situation(kOmenGoodLuckInRaids) && magician) line = "raid.sit17_good_luck";
        else if (f.Situation(kOmenBadLuckInRaids) && magician) line = "raid.sit18_bad_luck";
        else if (f.Situation(kOmenCallForPeace)) line = "raid.sit45_why";
        if (line) once = true, f.Say(s, line);
    });
    AdviseWar(kCounselWar);
}

void CPlayerClan::AdviseWeaponthanes() {
    Frame f(*this);
    const int healthy = weaponthanes.healthy, ill = weaponthanes.sick, hurt = weaponthanes.wounded;
    // With a population of 600, 10 healthy weaponthanes pass (600 is not below 600) and 9 are too
    // few (540). At 7 or fewer the population no longer matters.
    const bool few = healthy <= 7 || 60 * healthy < f.population;
    // Multiplying instead of dividing keeps the ratio defined with no weaponthanes. For 10 of
    // them, 179 farmers are few and 180 are not.
    const bool farmersFew = farmers.healthy < 18 * healthy;
    const int workers = CropWorkNeed(false) + HerdWorkNeed(false);
    const bool farmersShort = farmers.healthy < workers;
    const bool noHorses = ShortOfHorses();

    // The search is run for the person it leaves in LastBestPerson, so that must be read before
    // the next search replaces it.
    const int16_t fighter = (BestCombat(-1), LastBestPerson());
    BestWarLeader(-1);
    int16_t leader = LastBestPerson();
    if (leader == -1) leader = (BestWarLeader(0), LastBestPerson());
    int first = -1;
    // An empty seat is -1, and so is a search that found nobody; without the -1 test the two would
    // match and an empty seat would be picked.
    for (int s = 0; s < kRingSeats && first < 0; ++s)
        if (f.Free(s) && ring[s] != -1 && (ring[s] == fighter || ring[s] == leader)) first = s;
    if (first >= 0) {
        const CPerson& p = f.Member(first);
        if (few) {
            std::string text = Frame::Text("thanes.too_few");
            if (noHorses) {
                text += Frame::Text(healthy > 0 ? "thanes.no_horses_more" : "thanes.no_horses_nobles");
                if (p.Worships(5)) text += Frame::Text("thanes.d5_horses");
            }
            f.SayText(first, "thanes.too_few", text);
        } else if (!farmersFew || Trait(p, 30)) {
            std::string text = Frame::Text("thanes.enough");
            if (noHorses) text += Frame::Text("thanes.enough_no_horses");
            f.SayText(first, "thanes.enough", text);
        } else {
            f.Say(first, "thanes.could_spare");
        }
    }

    f.EachFree([&](int s, const CPerson& p) {
        if (p.Worships(kDeityTrickster)) {
            if (noHorses) return f.Say(s, "thanes.d7_horse");
            static constexpr const char* kJests[5] = {"thanes.d7_jest2", "thanes.d7_jest3", "thanes.d7_jest4",
                                                      "thanes.d7_jest5", "thanes.d7_jest6"};
            // A roll of 1 has its own jest that needs two weaponthanes, and otherwise the member
            // stays silent. Rolls 2 to 6 map to entries 0 to 4 of the array.
            const int r = RollDie(6);
            if (r == 1) {
                if (healthy >= 2) f.Say(s, "thanes.d7_picked_on");
                return;
            }
            return f.Say(s, kJests[r - 2]);
        }
        if (p.Worships(kDeityHealing) && ill + hurt > 1) {
            std::string text = Frame::Text("thanes.d4_we_have");
            // The text is joined from parts: 2 wounded and 3 sick use both counts with the joining
            // word between, while a zero count drops its part and the joining word.
            if (hurt > 0) text += Frame::Text("thanes.d4_wounded", {Num(hurt)}) + (ill > 0 ? Frame::Text("thanes.d4_and") : "");
            if (ill > 0) text += Frame::Text("thanes.d4_sick", {Num(ill)});
            return f.SayText(s, "thanes.d4_we_have", text + Frame::Text("thanes.d4_weaponthanes"));
        }
        // A harsher ratio than farmersFew: for 10 weaponthanes it takes fewer than 150 farmers,
        // not 180.
        if (Skill(p, kPlants) >= 3 && farmers.healthy < 15 * healthy) return f.Say(s, "thanes.parasites");
        if (Skill(p, kPlants) >= 3 && farmersMood < weaponthanesMood) return f.Say(s, "thanes.treated_better");
        if (Skill(p, kAnimals) >= 3 && noHorses && !farmersFew) {
            std::string text = Frame::Text(healthy > 0 ? "thanes.steeds_in_use" : "thanes.steeds_nobles") +
                               Frame::Text("thanes.need_horses");
            if (p.Worships(5)) text += Frame::Text("thanes.d5_horses");
            else if (p.Worships(kDeityTrade)) text += Frame::Text("thanes.d9_trade_horses");
            else if (Trait(p, 3) || Trait(p, 30)) text += Frame::Text("thanes.raid_horses");
            // The id repeats the test that chose the opening text, so the two must be changed
            // together.
            return f.SayText(s, healthy > 0 ? "thanes.steeds_in_use" : "thanes.steeds_nobles", text);
        }
        if (Trait(p, 16) && !few) return f.Say(s, "thanes.t16_tempted");
        const char* line = Trait(p, 2) && noHorses ? "thanes.t2_nobles_first" : nullptr;
        if (Trait(p, 30)) line = "thanes.t30_more";
        else if (Trait(p, 25)) line = "thanes.t25_other_lands";
        if (line) f.Say(s, line);
    });

    bool omenOnce = false, workersOnce = false;
    f.EachFree([&](int s, const CPerson& p) {
        if (!omenOnce && f.Situation(kOmenOmensOfBattle) && Skill(p, kCombat) > 2) return omenOnce = true, f.Say(s, "thanes.sit16_omens");
        if (Skill(p, kAnimals) > 2 || Skill(p, kPlants) > 2) {
            // The warning about farmers may come from several members, while the worker count
            // below is given once.
            if (farmersShort) return f.Say(s, "thanes.keep_farmers");
            if (!workersOnce) workersOnce = true, f.Say(s, "thanes.workers_needed", {Num(workers)});
        }
    });

    f.EachFree([&](int s, const CPerson& p) {
        if (Skill(p, kCombat) < 2) return;
        // Both few and farmersFew can hold, as with 10 weaponthanes, 150 farmers and a population
        // of 1000; few is tested first and wins, as in the first speaker's advice.
        f.Say(s, few ? "thanes.stand_more" : farmersFew ? "thanes.fewer_warriors" : "thanes.right_number");
    });
}

}  // namespace wymr
