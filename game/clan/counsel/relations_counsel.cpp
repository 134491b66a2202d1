// Counsel of the Relations screen and of the Emissary, Moot and Gifts dialogs.
#include "game/clan/counsel/counsel_frame.h"
#include "game/scene/dice/dice.h"
#include "game/scene/vars/script_vars.h"

namespace wymr {

using namespace counsel;

namespace {

// The bounds matter as much as the contact: callers pass ids that got through here on to Plural
// and ClanByIndex.
bool Known(int clan, const CClanRelation& r) { return r.contact != 0 && clan >= 1 && clan <= ClanCount(); }

// A line of the year's situation for the Relations screen; null when none applies.
const char* RelationsSituation(const Frame& f) {
    // A null result leaves the caller's turn unused. Situations 9 and 10 give a line only at
    // season index 3, whereas 58 gives one in any season and merely changes its wording at indexes
    // 0 and 2.
    switch (f.situation) {
    case 9: return f.seasonIndex == 3 ? "relations.sit9_freezing" : nullptr;
    case 10: return f.seasonIndex == 3 ? "relations.sit10_mild" : nullptr;
    case 37: return OneIn(2) ? "relations.sit37_alliance" : "relations.sit37_feud_tribute";
    case 38: return OneIn(2) ? "relations.sit38_gifts" : "relations.sit38_hide";
    case 51: return "relations.sit51_explore";
    case 58: return f.seasonIndex != 0 && f.seasonIndex != 2 ? "relations.sit58_raid_now" : "relations.sit58_out_of_season";
    case 59: return "relations.sit59_raids_blessed";
    default: return nullptr;
    }
}

}  // namespace

void CPlayerClan::AdviseRelations() {
    Frame f(*this);
    int friendClan = 0, hatedClan = 0, top = 0, bottom = 0;
    for (const auto& [c, r] : relations) {
        if (!Known(c, r)) continue;
        // An alliance or feud outweighs moderate differences in attitude: an ally at 30 counts as
        // 130, a neutral clan at 60 stays 60 and a feuding one at 40 drops to -60. Alliance is
        // tested first, so it decides if both are set.
        const int adjusted = r.attitude + (r.alliance > 0 ? 100 : r.feud > 0 ? -100 : 0);
        // The first known clan seeds both searches, so negative scores work too, and hatedClan is
        // set whenever friendClan is. With a single known clan the two are the same.
        if (!friendClan || adjusted > top) top = adjusted, friendClan = c;
        if (!hatedClan || adjusted < bottom) bottom = adjusted, hatedClan = c;
    }
    const Best leader = f.BestOf(kLeadership);
    if (friendClan) f.Say(leader.slot, "relations.friends_and_foes", {Plural(friendClan), Plural(hatedClan)});
    else f.Say(leader.slot, "relations.no_known_clans");

    CScriptValue tribute = ScriptVars[kVarTributePayers];
    std::vector<std::string> payers;
    // Members are read from 1 until a zero word ends the list; the low 16 bits of a word are the
    // clan id.
    if (tribute.IsSet())
        for (int n = 1; int32_t word = tribute.Member(n); ++n) payers.push_back(Plural(word & 0xFFFF));
    // The leader is passed along so that the tribute line goes to another member than the one who
    // spoke of friends and foes.
    if (!payers.empty()) f.Say(f.BestOf(kLeadership, leader.person).slot, "relations.tribute", {JoinNames(payers)});

    const int feuds = FeudCount(), alliances = AllyCount();
    // The chain gives a member one line at most, and the order of the tests decides which: a
    // trickster worshipper is caught first whatever the traits. Tests with an extra condition,
    // such as feuds > 0, let the member fall through to later ones when it fails.
    f.EachFree([&](int s, const CPerson& p) {
        if (p.Worships(kDeityTrickster)) {
            // friendClan guards the name in the tribute line; with no known clan the feast line is
            // used.
            if (friendClan && OneIn(2)) f.Say(s, "relations.d7_tribute", {Plural(friendClan)});
            else f.Say(s, "relations.d7_feast");
        } else if (Trait(p, 22)) {
            f.Say(s, tribe == 0 ? "relations.t22_form_tribe" : holdsKingship ? "relations.t22_keep_crown" : "relations.t22_become_king");
        } else if (Trait(p, 2)) f.Say(s, "relations.t2_own");
        else if (Trait(p, 7)) f.Say(s, "relations.t7_own");
        else if (Trait(p, 11) && feuds > 0) f.Say(s, "relations.t11_marriage");
        else if (Trait(p, 16)) f.Say(s, "relations.t16_best_friends");
        else if (Trait(p, 17)) f.Say(s, "relations.t17_heralds");
        else if (Trait(p, 21)) {
            static constexpr const char* kSayings[6] = {"relations.t21_saying1", "relations.t21_saying2", "relations.t21_saying3",
                                                        "relations.t21_saying4", "relations.t21_saying5", "relations.t21_saying6"};
            // Without a tribe the die has four sides, so the last two sayings stay out of reach.
            f.Say(s, kSayings[RollDie(tribe != 0 ? 6 : 4) - 1]);
        } else if (Trait(p, 23)) f.Say(s, goods <= 20 ? "relations.t23_crafts" : "relations.t23_generosity");
        else if (Trait(p, 24) && feuds > 0) f.Say(s, "relations.t24_lousy", {Plural(NthFeud(RollDie(feuds)))});
        else if (Trait(p, 26)) f.Say(s, "relations.t26_temples");
        else if (Trait(p, 29)) f.Say(s, tribe != 0 ? "relations.t29_count_on_tribe" : "relations.t29_join_tribe");
        else if (p.Worships(kDeityTrade)) f.Say(s, "relations.d9_cooperation");
        else if (Trait(p, 28)) f.Say(s, "relations.t28_treasures");
    });

    bool once = false;
    f.EachFree([&](int s, const CPerson& p) {
        if (!once) {
            // The line depends on the frame and not on the member, so the first free member takes
            // it if there is one, whatever their skills.
            if (const char* line = RelationsSituation(f)) {
                once = true;
                return f.Say(s, line);
            }
        }
        if (p.Worships(kDeityHealing) && feuds == 1) f.Say(s, "relations.d4_end_feud", {Plural(NthFeud(1))});
        else if (p.Worships(kDeityHealing) && feuds > 1) f.Say(s, "relations.d4_end_feuds");
        // One of the healing lines above may just have used this slot, so it is checked again
        // before a second line is tried.
        if (!f.Free(s)) return;
        const double lead = Skill(p, kLeadership), custom = Skill(p, kCustom);
        // Equal numbers match neither comparison: with 2 feuds and 2 alliances a member with
        // Leadership 3 goes on to the Custom test and, failing that, talks of gifts.
        if (lead > 2 && alliances < feuds) f.Say(s, "relations.more_enemies");
        else if (lead > 2 && feuds < alliances) f.Say(s, "relations.more_allies");
        else if (custom > 2) f.Say(s, "relations.founder_neighbours");
        else if (lead >= 1.5) f.Say(s, "relations.about_gifts");
        else if (custom >= 1.5) f.Say(s, "relations.about_law");
    });
}

void CPlayerClan::AdviseEmissary() {
    Frame f(*this);
    int candidate = 0, lowEsteem = 0, peace = 0, debtor = 0;
    int candidateTop = 0, lowest = 0, peaceTop = 0, mostFavors = 0;
    for (const auto& [c, r] : relations) {
        if (!Known(c, r) || ClanByIndex(c)->kind == kFactionClanKind) continue;
        // Four picks are made in one pass. The 0 in candidate, lowEsteem and peace means nothing
        // found yet and lets the first fitting clan in, even with a negative attitude.
        if (r.alliance <= 0 && (!candidate || r.attitude > candidateTop)) candidateTop = r.attitude, candidate = c;
        if (!lowEsteem || r.attitude < lowest) lowest = r.attitude, lowEsteem = c;
        if (r.feud > 0 && (!peace || r.attitude > peaceTop)) peaceTop = r.attitude, peace = c;
        // No seeding is needed here: the top starts at 0, so a clan must owe at least one favour
        // to become the debtor.
        if (r.favors > mostFavors) mostFavors = r.favors, debtor = c;
    }
    // Short means less food than people: 199 for 200 is short, 200 is not.
    const bool foodShort = food < f.population;
    const Best first = f.BestOf(12);
    if (candidate)
        f.Say(first.slot, ScriptVarGetInt(kVarMostAlliances) < AllyCount() ? "emissary.alliance_too_many" : "emissary.alliance",
              {Plural(candidate)});
    const Best second = f.BestOf(12, first.person);
    if (lowEsteem)
        f.Say(second.slot, IsFeudingWith(static_cast<int16_t>(lowEsteem)) ? "emissary.low_esteem_feud" : "emissary.low_esteem",
              {Plural(lowEsteem)});
    AdviseOnBandits(true);

    bool once = false;
    f.EachFree([&](int s, const CPerson& p) {
        const char* line = nullptr;
        if (f.Situation(kOmenLuckInRelations) && Skill(p, kLeadership) > 2) line = "emissary.sit37_good_time";
        else if (f.Situation(kOmenReputationSuffers) && Skill(p, kCustom) > 2) line = "emissary.sit38_sacrifice";
        else if (f.Situation(kOmenSevereWinter) && f.seasonIndex == 3) line = "emissary.sit9_nasty";
        else if (f.Situation(kOmenMildWeather) && f.seasonIndex == 3) line = "emissary.sit10_mild";
        if (line && !once) once = true, f.Say(s, line);
    });
    f.EachFree([&](int s, const CPerson& p) {
        // The peace and debtor tests keep clan 0 away from the name lookups. When food is short,
        // those who reach the plain foodShort test all ask for it, so the debt and protection
        // lines below are heard only in better times.
        if (p.Worships(kDeityHealing) && peace) f.Say(s, "emissary.d4_peace", {ClanByIndex(peace)->name});
        else if (p.Worships(kDeityTrickster) && debtor) f.Say(s, "emissary.d7_favors_food", {Plural(debtor)});
        else if (Trait(p, 14) && debtor) f.Say(s, "emissary.t14_repay", {ClanByIndex(debtor)->name});
        else if (Trait(p, 23)) f.Say(s, "emissary.t23_gifts");
        else if (foodShort && Trait(p, 7)) f.Say(s, "emissary.t7_weasel");
        else if (foodShort) f.Say(s, OneIn(2) ? "emissary.ask_food" : "emissary.call_favor");
        else if (Trait(p, 7)) f.Say(s, "emissary.t7_keep_debt");
        else if (Trait(p, 25)) f.Say(s, "emissary.t25_protected");
    });
    bool learnOnce = false, oathOnce = false;
    f.EachFree([&](int s, const CPerson& p) {
        if (Skill(p, kMagic) < 2.5) return;
        // The oath is considered only when the trade blessing's state is not 0, so the first gap
        // is raised before the second. Each line has its own flag and is said once.
        if (BlessingState(kDeityTrade, 0) == 0) {
            if (!learnOnce) learnOnce = true, f.Say(s, "emissary.learn_d9");
        } else if (BlessingState(8, 2) == 0 && !oathOnce) {
            oathOnce = true;
            f.Say(s, "emissary.oath_d8");
        }
    });
    AdviseRelations();
}

void CPlayerClan::AdviseMoot() {
    Frame f(*this);
    f.EachFree([&](int s, const CPerson& p) {
        // The first match wins, so a member with traits 14 and 22 speaks of profit and not of the
        // election.
        if (Trait(p, 21)) {
            if (OneIn(2)) f.Say(s, "moot.t21_saying1");
            else f.Say(s, "moot.t21_saying2");
        } else if (Trait(p, 14)) f.Say(s, "moot.t14_profit");
        else if (Trait(p, 4)) f.Say(s, "moot.t4_next_king");
        else if (Trait(p, 22)) f.Say(s, "moot.t22_election");
        else if (p.Worships(kDeityKingGod) || p.Worships(19)) f.Say(s, "moot.d15_justice");
        else if (p.Worships(kDeityTrade)) f.Say(s, "moot.d9_sway");
        else if (Trait(p, 29)) f.Say(s, "moot.t29_no_bad");
        else if (Trait(p, 9)) f.Say(s, "moot.t9_no_best");
        else if (p.Worships(18)) f.Say(s, "moot.d18_whooping");
        else if (Trait(p, 7)) f.Say(s, "moot.t7_tribe");
        else if (Trait(p, 19)) f.Say(s, "moot.t19_repay_friends");
        else if (Trait(p, 8)) f.Say(s, "moot.t8_everybody_happy");
    });
    bool once = false;
    // A plain loop, because it has to stop: the first member with Leadership 3 who does not take
    // the omen line says whom to pick and ends the search. Members before that one may still use
    // the omen line.
    for (int s = 0; s < kRingSeats; ++s) {
        if (!f.Free(s)) continue;
        const CPerson& p = f.Member(s);
        const char* line = nullptr;
        if (f.Situation(kOmenLuckInRelations) && Skill(p, kCustom) > 2) line = "moot.sit37_respect";
        else if (f.Situation(kOmenReputationSuffers) && Skill(p, kCustom) > 2 && !HasBlessing(11, 3, 3))
            line = BlessingState(11, 3) != 0 ? "moot.sit38_sacrifice" : MagicPoints(MagicArea::Mysteries) ? "moot.sit38_learn" : "moot.sit38_mysteries";
        if (line && !once) {
            once = true;
            f.Say(s, line);
        } else if (Skill(p, kLeadership) >= 3) {
            f.Say(s, "moot.pick");
            break;
        }
    }
    // This runs after the loop, so a member with Leadership above 2 who is still free can speak of
    // the throne.
    const int s = f.FirstFree([](const CPerson& p) { return Skill(p, kLeadership) > 2; });
    f.Say(s, holdsKingship ? "moot.hold_throne" : "moot.no_clan_throne");
    AdviseRelations();
}

void CPlayerClan::AdviseGifts() {
    Frame f(*this);
    const Best leader = f.BestOf(kLeadership);
    // One mood at 20 or below is enough to switch to the first set; the lower mood then picks the
    // line. Farmers at 15 and weaponthanes at 40 give the farmers' line, 20 and 20 the neutral
    // one, and 30 and 30 the neutral line of the second set.
    if (farmersMood <= 20 || weaponthanesMood <= 20)
        f.Say(leader.slot, farmersMood < weaponthanesMood   ? "gifts.pointless_farmers"
                           : weaponthanesMood < farmersMood ? "gifts.pointless_weaponthanes"
                                                            : "gifts.at_least_20");
    else
        f.Say(leader.slot, farmersMood < weaponthanesMood   ? "gifts.treated_well_carls"
                           : weaponthanesMood < farmersMood ? "gifts.treated_well_weaponthanes"
                                                            : "gifts.if_any_20");
    // Lines that name the worse treated group need unequal moods; when they are equal, members
    // with trait 24 or 9 move on to the later tests.
    const bool differ = farmersMood != weaponthanesMood, farmersLower = farmersMood < weaponthanesMood;
    f.EachFree([&](int s, const CPerson& p) {
        if (Trait(p, 14)) f.Say(s, "gifts.t14_ring_control");
        else if (p.Worships(kDeityTrickster)) f.Say(s, "gifts.d7_snooty");
        else if (Trait(p, 24) && differ) f.Say(s, farmersLower ? "gifts.t24_farmers" : "gifts.t24_weaponthanes");
        else if (Trait(p, 18)) f.Say(s, "gifts.t18_ring_givers");
        else if (Trait(p, 10)) f.Say(s, "gifts.t10_stingy");
        else if (p.Worships(3) || p.Worships(6)) f.Say(s, "gifts.d3_earth");
        else if (Trait(p, 21)) f.Say(s, "gifts.t21_riddle");
        else if (Trait(p, 9) && differ) f.Say(s, farmersLower ? "gifts.t9_farmers" : "gifts.t9_weaponthanes");
        else if (Trait(p, 19)) f.Say(s, "gifts.t19_split");
        else if (Trait(p, 20)) f.Say(s, "gifts.t20_balance");
        else {
            // Trait 23 is a fallback that the tests below override, so such a member with
            // Leadership above 2 says the general line instead.
            const char* line = Trait(p, 23) ? "gifts.t23_d15_generous" : nullptr;
            if (Trait(p, 30)) line = "gifts.t30_warriors";
            else if (Trait(p, 4)) line = "gifts.t4_nothing_ours";
            else if (Trait(p, 7)) line = "gifts.t7_weak";
            else if (Skill(p, kLeadership) > 2) line = "gifts.pointless";
            else if (Trait(p, 25)) line = "gifts.t25_feast";
            if (line) f.Say(s, line);
        }
    });
    bool once = false;
    f.EachFree([&](int s, const CPerson& p) {
        const double custom = Skill(p, kCustom);
        const char* line = nullptr;
        // Each omen asks for a skill above 2, so exactly 2 is not enough. If nobody qualifies, the
        // omen goes unmentioned here.
        if (f.Situation(kOmenHarmony) && custom > 2) line = "gifts.sit39_harmony";
        else if (f.Situation(kOmenGoodTrading) && Skill(p, kBargaining) > 2) line = "gifts.sit5_spread";
        else if (f.Situation(kOmenRancour) && custom > 2) line = "gifts.sit40_rancour";
        else if (f.Situation(kOmenBadTrading) && custom > 2) line = "gifts.sit6_hard_pressed";
        if (line && !once) once = true, f.Say(s, line);
    });
}

}  // namespace wymr
