// Counsel of the Sacrifice dialog: the size of the offering, what to ask the selected deity for,
// and each deity's worshippers and sceptics.
#include "game/clan/counsel/counsel_frame.h"
#include "game/clan/counsel/magic_counsel.h"
#include "game/clan/world/world_content.h"
#include "game/scene/dice/dice.h"
#include "game/scene/pending/pending_queue.h"
#include "game/scene/vars/script_vars.h"

namespace wymr {

using namespace counsel;

namespace {

// What a row of the deity table reads: the member, the clan and the ring's picks.
struct DeityAsk {
    CPlayerClan& c;
    Frame& f;
    const CPerson& p;
    int s;
    // The person number from the ring seat s, kept so that rows can compare it with the picks
    // below.
    int16_t id;
    int16_t leader, warLeader, emissary;
    // True when points stand on the mysteries; it decides between advice to learn a blessing and
    // advice to turn to the mysteries first.
    bool mysteriesAllotted;
    // A reference, because a new DeityAsk is built for each member while the flag has to last over
    // the whole ring. A copy would let several members speak of the omen.
    bool& omenOnce;

    bool T(int n) const { return Trait(p, n); }
    bool W(int d) const { return p.Worships(d); }
    double Sk(int k) const { return Skill(p, k); }
    bool SickOrWounded() const { return f.sick + f.wounded > 0; }
    // The blessing's line when it is known, else the line that learns of it.
    const char* KnownOr(int d, int slot, const char* known, const char* learn) const {
        // Any state but 0 counts as known here, whether or not the blessing is in force.
        return c.BlessingState(d, slot) != 0 ? known : learn;
    }
    // Learning needs points on the mysteries, so without them the member gets the general
    // mysteries line instead.
    const char* LearnOrMysteries(const char* learn) const { return mysteriesAllotted ? learn : MysteriesLine(); }
    // An omen that a blessing of the deity answers; the member speaks when it holds.
    bool Omen(int situation, bool skill, int deity, int position, int slot, int also = -1, int also2 = -1) const {
        // The plain tests come first, so no blessing line is attempted for an omen that is not in
        // force, for an unskilled member, or once the omen has been spoken of.
        if (omenOnce || !f.Situation(situation) || !skill) return false;
        // This call says the line itself, which is why the rows built on Omen carry neither a line
        // nor a pick.
        if (!OmenBlessingLine(f, s, situation, deity, position, slot, also, also2)) return false;
        // Set only after a line was said, so a failed attempt leaves the omen open for a later row
        // or member.
        omenOnce = true;
        return true;
    }
};

// A deity's row: when it holds, the member says its line, or the line it picks; a row
// with neither has spoken itself. Once rows share one flag over the whole advice.
struct DeityRow {
    int16_t deity;
    // May do more than test: some of these functions speak or roll dice, so they must be called at
    // most once for a member and only when the row is really up for use.
    bool (*holds)(DeityAsk&);
    // Wins over pick when both are set; both are null for a row whose holds has already spoken.
    const char* line;
    const char* (*pick)(DeityAsk&) = nullptr;
    // Such a row is skipped once omenOnce is set, and sets it when used. The flag is shared with
    // DeityAsk::Omen, so one omen remark of either sort silences the others.
    bool once = false;
};

// Both ends belong to the range, and the loop in SignsOfCurse tests five scenes.
constexpr int kCurseScenesFirst = 1203, kCurseScenesLast = 1207;

bool SignsOfCurse(const CPlayerClan& c) {
    // One sign is enough: treasure 101, extra land, or one of the curse scenes still waiting in
    // the queue.
    if (c.treasures.TreasureOwned(101) || ScriptVarGetInt(kVarExtraLand) >= 1) return true;
    for (int scene = kCurseScenesFirst; scene <= kCurseScenesLast; ++scene)
        if (IsScenePending(scene)) return true;
    return false;
}

// The dead person a resurrection line names, drawn at random; false when the draw finds none.
bool ResurrectionLine(DeityAsk& a) {
    // The count has to be above zero before it is used as the size of a die. Worshippers of deity
    // 8 are turned away here, and the next row of deity 4 gives them a line of their own.
    if (a.c.RecentlyDeadCount() <= 0 || a.W(8)) return false;
    // The roll runs from 1 to the count, so each of the recently dead has the same chance of being
    // drawn.
    const CPerson* dead = a.c.Person(a.c.NthRecentlyDead(RollDie(a.c.RecentlyDeadCount())));
    if (!dead) return false;
    // Slot 3 of the healing deity decides between asking for the blessing and saying that it is
    // unknown. Only the first line takes a pronoun, chosen by the sex of the dead person.
    if (a.c.BlessingState(kDeityHealing, 3)) a.f.Say(a.s, "sacrifice.d4_reunite", {dead->name, dead->IsFemale() ? "her" : "his"});
    else a.f.Say(a.s, "sacrifice.d4_resurrection_unknown", {dead->name});
    return true;
}

// The rows of each deity in the order they are tried.
const DeityRow kDeityRows[] = {
    {1, [](DeityAsk& a) { return a.T(9) && SignsOfCurse(a.c); }, "sacrifice.d1_curse"},
    {1, HasTrait<5>, "sacrifice.d1_t5_curses"},
    {1, HasTrait<28>, "sacrifice.d1_treasures"},
    {1, HasTrait<2>, "sacrifice.d1_dead_see"},
    {1, HasTrait<21>, "sacrifice.d1_fate"},
    {1, HasTrait<0>, "sacrifice.d1_elves"},
    {1, HasTrait<17>, "sacrifice.d1_know_many"},
    {1, [](DeityAsk& a) { return a.Sk(kBargaining) > 2 && a.f.Situation(kOmenAncestorsDivination) && a.c.BlessingState(1, 0); },
     "sacrifice.d1_sit22_honour", nullptr, true},
    {1, [](DeityAsk& a) { return a.Sk(kBargaining) > 2 && a.f.Situation(kOmenAncestorsWantMysteries) && !a.mysteriesAllotted; },
     "sacrifice.d1_sit61_mysteries", nullptr, true},

    {3, WorshipsDeity<3>, "sacrifice.d3_loyal"},
    {3, WorshipsDeity<7>, "sacrifice.d3_d7_everything"},
    {3, [](DeityAsk& a) { return a.c.HasHolyPlace(DeityBit(3)); }, "sacrifice.d3_shrine"},
    {3, HasTrait<30>, "sacrifice.d3_t30_waste"},

    {4,
     [](DeityAsk& a) {
         const bool gloomy = a.c.mood < 0 || a.c.farmersMood < 0 || a.c.weaponthanesMood < 0;
         return a.id == a.leader && gloomy && a.c.BlessingState(kDeityHealing, 1);
     },
     "sacrifice.d4_cheer"},
    {4, ResurrectionLine, nullptr},
    {4, [](DeityAsk& a) { return a.W(8) && a.c.RecentlyDeadCount() > 0; }, "sacrifice.d4_d8_offends"},
    {4, [](DeityAsk& a) { return a.f.wounded >= 11 && a.f.wounded >= a.f.sick; }, nullptr,
     [](DeityAsk& a) { return a.KnownOr(4, 2, "sacrifice.d4_heal", "sacrifice.d4_learn_heal"); }},
    {4, [](DeityAsk& a) { return a.f.sick >= 11; }, nullptr,
     [](DeityAsk& a) { return a.KnownOr(4, 0, "sacrifice.d4_cure", "sacrifice.d4_learn_cure"); }},
    {4, [](DeityAsk& a) { return a.SickOrWounded() && a.f.Situation(kOmenDiseaseSpirits) && a.Sk(kLeadership) > 2; }, nullptr,
     [](DeityAsk& a) { return a.KnownOr(4, 0, "sacrifice.d4_sit23_spirits", "sacrifice.d4_sit23_learn"); }, true},
    {4, [](DeityAsk& a) { return a.SickOrWounded() && a.T(13); }, "sacrifice.d4_t13_better"},
    {4, [](DeityAsk& a) { return a.SickOrWounded() && a.T(18); }, nullptr,
     [](DeityAsk& a) { return a.f.sick > a.f.wounded ? "sacrifice.d4_t18_fevers" : "sacrifice.d4_t18_flesh"; }},
    {4, [](DeityAsk& a) { return a.SickOrWounded(); }, "sacrifice.d4_few_sick"},
    {4, Always, "sacrifice.d4_all_well"},

    {5, [](DeityAsk& a) { return a.c.ShortOfHorses() && (a.W(5) || a.Sk(kAnimals) > 2); }, "sacrifice.d5_horse_blessing"},
    {5, [](DeityAsk& a) { return a.id == a.warLeader || a.T(30); }, nullptr,
     [](DeityAsk& a) { return a.KnownOr(5, 1, "sacrifice.d5_battle", "sacrifice.d5_learn_battle"); }},
    {5, WorshipsDeity<5>, "sacrifice.d5_steadfast"},
    {5, [](DeityAsk& a) { return a.Sk(kPlants) > 3; }, "sacrifice.d5_sunshine"},
    {5, [](DeityAsk& a) { return a.Sk(kAnimals) > 3; }, "sacrifice.d5_horses_thrive"},
    {5, WorshipsDeity<15>, "sacrifice.d5_less_than_master"},
    {5, [](DeityAsk& a) { return a.Omen(24, a.Sk(kPlants) > 2, 5, 2, 3); }, nullptr},
    {5, [](DeityAsk& a) { return a.c.BlessingState(5, 0) == 0; }, "sacrifice.d5_learn_horse_friend"},

    {6, WorshipsDeity<6>, "sacrifice.d6_mother"},
    {6, [](DeityAsk& a) { return a.Omen(14, a.Sk(kPlants) > 2, 6, 1, 0); }, nullptr},
    {6, [](DeityAsk& a) { return a.Omen(3, a.Sk(kPlants) > 2, 6, 2, 1) || a.Omen(4, a.Sk(kPlants) > 2, 6, 2, 1); }, nullptr},
    {6, [](DeityAsk& a) { return a.Omen(34, a.Sk(kAnimals) > 2, 6, 3, 3); }, nullptr},

    {7, WorshipsDeity<7>, "sacrifice.d7_luck"},
    {7, HasTrait<18>, "sacrifice.d7_t18_fools"},
    {7, HasTrait<2>, "sacrifice.d7_t2_curses"},
    {7, HasTrait<17>, "sacrifice.d7_t17_great"},
    {7, [](DeityAsk& a) { return a.Sk(kCustom) > 2; }, "sacrifice.d7_nothing_good"},

    {8, [](DeityAsk& a) { return a.id == a.emissary; }, "sacrifice.d8_oaths"},
    {8, WorshipsDeity<5>, "sacrifice.d8_d5_guard"},
    {8, WorshipsDeity<8>, "sacrifice.d8_slaying"},
    {8, WorshipsDeity<15>, "sacrifice.d8_d15_battle_thane"},
    {8, [](DeityAsk& a) { return !a.W(kDeityTrickster) && a.Omen(16, a.Sk(kCombat) > 2, 8, 1, 0, 3, 1); }, nullptr},
    {8, WorshipsDeity<7>, "sacrifice.d8_d7_jest"},

    {9, [](DeityAsk& a) { return a.W(11) && OneIn(2); }, "sacrifice.d9_d11_seldom"},
    {9, WorshipsDeity<11>, "sacrifice.d9_d11_get_something"},
    {9, HasTrait<18>, "sacrifice.d9_t18_heralds"},
    {9, WorshipsDeity<9>, "sacrifice.d9_bargaining"},
    {9, [](DeityAsk& a) { return !a.W(3) && !a.W(6) && a.Omen(2, a.Sk(kBargaining) > 2, 9, 2, 1); }, nullptr},
    {9,
     [](DeityAsk& a) {
         // TradeBlessingToAsk fills in position and slot, and a.Omen reads them. The && chain
         // guarantees that order; swapping the two calls would pass the zeros.
         int position = 0, slot = 0;
         return !a.W(3) && !a.W(6) && TradeBlessingToAsk(a.c, position, slot) && a.Omen(6, a.Sk(kBargaining) > 2, 9, position, slot);
     },
     nullptr},
    {9, [](DeityAsk& a) { return !a.W(3) && !a.W(6); }, "sacrifice.d9_spare_grain"},

    {10, HasTrait<26>, "sacrifice.d10_proud"},

    {11, HasTrait<10>, nullptr,
     [](DeityAsk& a) { return a.KnownOr(11, 3, "sacrifice.d11_literacy", "sacrifice.d11_learn_reading"); }},
    {11, HasTrait<0>, "sacrifice.d11_elves"},
    {11, HasTrait<1>, "sacrifice.d11_undead"},
    {11, [](DeityAsk& a) { return a.T(5) && a.c.BlessingState(11, 0); }, "sacrifice.d11_who_threatens"},
    {11, [](DeityAsk& a) { return a.s == 0; }, nullptr,
     [](DeityAsk& a) { return a.KnownOr(11, 0, "sacrifice.d11_what_others_think", "sacrifice.d11_learn_divination"); }},
    {11, [](DeityAsk& a) { return a.id == a.warLeader; }, "sacrifice.d11_how_strong"},
    {11, HasTrait<28>, "sacrifice.d11_treasures"},
    {11, HasTrait<21>, "sacrifice.d11_fate"},
    {11, [](DeityAsk& a) { return a.W(3) || a.W(6); }, "sacrifice.d11_warn_foes"},
    {11, [](DeityAsk& a) { return !a.W(kDeityTrade) && (a.Omen(38, true, 11, 3, 3) || a.Omen(40, true, 11, 1, 1)); }, nullptr},
    {11, WorshipsDeity<9>, "sacrifice.d11_stingy"},

    {12, HasTrait<18>, "sacrifice.d12_t18_cattle"},
    {12, WorshipsDeity<7>, "sacrifice.d12_d7"},
    {12, WorshipsDeity<18>, "sacrifice.d12_d18"},
    {12, HasTrait<24>, "sacrifice.d12_crazy"},
    {12, HasTrait<9>, "sacrifice.d12_always"},
    {12, WorshipsDeity<9>, "sacrifice.d12_unfair"},
    {12, HasTrait<8>, "sacrifice.d12_bad_feeling"},
    {12, WorshipsDeity<4>, "sacrifice.d12_why_discuss"},
    {12, HasTrait<3>, "sacrifice.d12_risky"},
    {12, HasTrait<25>, "sacrifice.d12_nobody_asks"},
    {12, [](DeityAsk& a) { return a.T(14) && a.f.sick > 0; }, "sacrifice.d12_heal_cheaply"},
    {12, [](DeityAsk& a) { return a.Sk(kCustom) > 2 || a.W(11); }, nullptr,
     [](DeityAsk&) {
         // The variable tells whether the clan has sacrificed to deity 12 before, and the warning
         // changes with it.
         return ScriptVars[kVarDeity12Sacrifices].IsTrue() ? "sacrifice.d12_unwise" : "sacrifice.d12_never_worshipped";
     }},
    {12, Always, "sacrifice.d12_refusal"},

    {13, [](DeityAsk& a) { return a.W(6) && RollDie(3) == 1; }, "sacrifice.d13_d6_sister"},

    {14, [](DeityAsk& a) { return a.W(3) || a.W(6); }, "sacrifice.d14_grain_safe"},
    {14, WorshipsDeity<8>, "sacrifice.d14_d8_real_temple"},
    {14, HasTrait<14>, "sacrifice.d14_t14_hunting"},
    {14, [](DeityAsk& a) { return a.Omen(8, Rate(a.p, 15) > 2, 14, 2, 0); }, nullptr},
    {14, [](DeityAsk& a) { return a.Omen(20, Rate(a.p, 15) > 2, 14, 3, 2); }, nullptr},

    {15, [](DeityAsk& a) { return a.W(3) || a.W(6); }, nullptr,
     [](DeityAsk& a) { return a.c.BlessingState(kDeityKingGod, 1) ? "sacrifice.d15_rain_known" : "sacrifice.d15_rain"; }},
    {15, [](DeityAsk& a) { return a.f.Situation(kOmenNoRain) && a.Sk(kPlants) > 2 && !a.c.HasBlessing(5, 2, 1); }, nullptr,
     [](DeityAsk& a) { return a.KnownOr(15, 1, "sacrifice.d15_sit26_counters", "sacrifice.d15_sit26_learn"); }, true},

    {16, HasTrait<2>, "sacrifice.d16_t2_rock"},
    {16, HasTrait<17>, "sacrifice.d16_t17_old"},
    {16, WorshipsDeity<7>, "sacrifice.d16_d7_pebbles"},
    {16, WorshipsDeity<6>, "sacrifice.d16_d6_kin"},
    {16, [](DeityAsk& a) { return a.c.HasHolyPlace(DeityBit(16)); }, "sacrifice.d16_shrine"},

    {17, [](DeityAsk& a) { return a.Sk(kAnimals) > 2 || a.Sk(kPlants) > 2; }, nullptr,
     [](DeityAsk& a) {
         // Both of the first two blessings must be known before one is recommended; if either is
         // missing, learning comes first.
         if (!a.c.BlessingState(kDeityCows, 0) || !a.c.BlessingState(kDeityCows, 1)) return "sacrifice.d17_learn_more";
         // With both known, the food store decides: below the clan's need the member asks for
         // milk, at or above it for more cows.
         return a.c.food < a.f.foodNeed ? "sacrifice.d17_milk" : "sacrifice.d17_more_cows";
     }},
    {17, HasTrait<18>, "sacrifice.d17_t18_feed"},
    {17, HasTrait<15>, "sacrifice.d17_t15_womens_magic"},
    {17, [](DeityAsk& a) { return !a.W(kDeityTrickster) && (a.Omen(30, true, 17, 1, 0) || a.Omen(32, true, 17, 2, 1)); }, nullptr},
    {17, WorshipsDeity<7>, "sacrifice.d17_d7_sour_milk"},

    {18, WorshipsDeity<7>, "sacrifice.d18_d7_beat_less"},
    {18, WorshipsDeity<9>, "sacrifice.d18_d9_not_only_chaos"},
    {18, WorshipsDeity<11>, "sacrifice.d18_d11_fury"},
    {18, [](DeityAsk& a) { return !a.T(18) && a.f.Situation(kOmenChaos) && a.Sk(kMagic) > 2; }, nullptr,
     [](DeityAsk& a) {
         // Knowing either slot 1 or slot 2 is enough for the protection line. Otherwise the advice
         // is to learn, or to turn to the mysteries when no points stand there.
         if (a.c.BlessingState(18, 1) || a.c.BlessingState(18, 2)) return "sacrifice.d18_protection";
         return a.LearnOrMysteries("sacrifice.d18_learn_detect");
     },
     true},
    {18, HasTrait<18>, "sacrifice.d18_t18_cows"},

    {19, HasTrait<15>, "sacrifice.d19_t15_slip"},
    {19, [](DeityAsk& a) { return a.id == a.warLeader || a.T(30); }, "sacrifice.d19_women_fight"},
    {19, [](DeityAsk& a) { return a.T(3) && !a.c.HasBlessing(19, 2, 1); }, nullptr,
     [](DeityAsk& a) { return a.KnownOr(19, 1, "sacrifice.d19_pathfinder", "sacrifice.d19_learn_pathfinder"); }},
    {19, [](DeityAsk& a) { return a.W(kDeityTrickster) && !a.p.IsFemale() && OneIn(2); }, "sacrifice.d19_d7_hair"},
    {19, [](DeityAsk& a) { return a.f.Situation(kOmenBadForExploring) && Rate(a.p, 15) > 2; }, nullptr,
     [](DeityAsk& a) {
         // Here only slot 1 counts as knowledge of the blessing; the fallback works as in the row
         // for chaos above.
         return a.c.BlessingState(19, 1) ? "sacrifice.d19_before_exploring"
                                         : a.LearnOrMysteries("sacrifice.d19_learn_exploring");
     },
     true},
    {19, [](DeityAsk& a) { return a.c.HasHolyPlace(DeityBit(19)); }, nullptr,
     [](DeityAsk& a) { return a.T(11) || a.T(12) ? "sacrifice.d19_less_fertile" : "sacrifice.d19_benefit"; }},
    {19, WorshipsDeity<19>, "sacrifice.d19_at_my_side"},
    {19, [](DeityAsk& a) { return a.c.clanType == kClanPeace; }, "sacrifice.d19_peace_clan"},
    {19, [](DeityAsk& a) { return !a.T(11) && !a.T(12); }, "sacrifice.d19_less_fertile"},

    {20, HasTrait<15>, "sacrifice.d20_t15_winds"},
    {20, WorshipsDeity<6>, "sacrifice.d20_d6_yes"},
    {20, HasTrait<19>, "sacrifice.d20_t19_motion"},
    {20, HasTrait<9>, "sacrifice.d20_t9_bargaining"},
    {20, WorshipsDeity<14>, "sacrifice.d20_d14_smaller"},
    {20, HasTrait<22>, "sacrifice.d20_t22_kingship"},
    {20, HasTrait<27>, "sacrifice.d20_t27_mountain"},
    {20, HasTrait<17>, "sacrifice.d20_t17_flighty"},
    {20, HasTrait<30>, "sacrifice.d20_t30_scout"},
};

// The first row of the deity that holds for the member; true when the member got a line.
bool SayDeityRow(int16_t deity, DeityAsk& a) {
    // Table order is priority within a deity: for deity 1 a member with traits 5 and 21 gets the
    // line for 5, because that row stands earlier. Moving a row changes who says what, and a row
    // placed after an Always row of the same deity would not be reached.
    for (const DeityRow& row : kDeityRows) {
        // The order of the tests matters: deity and flag are checked before holds is called, since
        // holds may speak or roll dice for a row that would then be skipped.
        if (row.deity != deity || (row.once && a.omenOnce) || !row.holds(a)) continue;
        // Set before the line is said, so later members skip the other once rows and the omen rows
        // as well.
        if (row.once) a.omenOnce = true;
        if (row.line) a.f.Say(a.s, row.line);
        else if (row.pick) a.f.Say(a.s, row.pick(a));
        // Also reached when holds did the talking and neither branch above ran.
        return true;
    }
    // Lets AdviseSacrifice fall back on its general remarks for this member.
    return false;
}

}  // namespace

// The best at magic speaks of the offering first, then the remaining free seats are asked in turn.
// If the clan knows a blessing of the deity, members choose from the deity table; if not, they say
// how little is known. AdviseMagic closes the counsel on both paths, and it is the whole counsel
// when d names no deity.
void CPlayerClan::AdviseSacrifice(int16_t d) {
    Frame f(*this);
    if (d < 1 || d > kDeities) return AdviseMagic();
    const Best magician = f.BestOf(kMagic);
    // Deities 1 and 11 share a line, healing and the trickster have their own, and only the rest
    // roll for one of two wordings.
    const char* offering = d == 1 || d == 11 ? "sacrifice.offer_divination"
                           : d == kDeityHealing          ? "sacrifice.offer_d4"
                           : d == kDeityTrickster          ? "sacrifice.offer_d7"
                           : OneIn(2)        ? "sacrifice.offer_seven"
                                             : "sacrifice.offer_seven_more";
    f.Say(magician.slot, offering);
    const Best leader = f.BestOf(kLeadership, magician.person);

    // Splits the loop below in two: the deity table and the general magic remarks are used only
    // when at least one blessing is known.
    const bool knowsSome = KnownPositionBlessings(d, 0) > 0;
    const bool mysteriesAllotted = MagicPoints(MagicArea::Mysteries) != 0;
    const std::string name = WorldDeitySentenceName(d);
    const int16_t warLeader = EnsureWarLeader(), emissary = BestEmissary(-2);
    // Declared outside the loop so that what one member says holds back the members after them.
    bool omenOnce = false, mysteriesOnce = false;

    for (int s = 0; s < kRingSeats; ++s) {
        if (!f.Free(s) || ring[s] == leader.person) continue;
        const CPerson& p = f.Member(s);
        if (knowsSome) {
            // The values must follow the order of the members in DeityAsk. Several neighbours are
            // plain integers, so two swapped ones would still compile.
            DeityAsk ask{*this, f, p, s, ring[s], leader.person, warLeader, emissary, mysteriesAllotted, omenOnce};
            // A member who got a line from the table is done; the remarks below are for those whom
            // no row fitted.
            if (SayDeityRow(d, ask)) continue;
            const double mg = Skill(p, kMagic);
            // Said by one member at most, and only when points stand on the mysteries although the
            // deity has no blessing left to learn.
            if (!mysteriesOnce && mysteriesAllotted && mg > 1 && UnknownBlessingCount(d) == 0) {
                mysteriesOnce = true;
                f.Say(s, "sacrifice.mysteries_devoted");
            } else if (Trait(p, 6)) f.Say(s, "sacrifice.t6_halting");
            else if (Trait(p, 25)) f.Say(s, "sacrifice.t25_flexible");
            else if (mg > 1 && magic < 0) f.Say(s, "sacrifice.magic_low");
            else if (mg > 1 && magic >= 5) f.Say(s, "sacrifice.magic_attracts");
            // Reached with or without a line: the openings further down suit only a deity of whom
            // the clan knows nothing.
            continue;
        }
        // The trickster never gets the common openings; each remaining member draws one of two
        // lines about having no trickster.
        if (d == kDeityTrickster) {
            f.Say(s, OneIn(2) ? "sacrifice.d7_no_trickster" : "sacrifice.d7_need_trickster");
            continue;
        }
        // Deity 11 is left out, so a member with trait 10 goes on to the openings when that deity
        // is chosen.
        if (Trait(p, 10) && d != 11) {
            f.Say(s, "sacrifice.t10_library");
            continue;
        }
        // Each later item that holds replaces the words so far.
        static constexpr const char* kOpening[3] = {"sacrifice.unknown_unveil", "sacrifice.unknown_none", "sacrifice.unknown_much"};
        // The roll of 1 to 3 becomes index 0 to 2. The die is used up even when a later item
        // replaces the opening.
        const char* line = kOpening[RollDie(3) - 1];
        std::initializer_list<std::string> none = {};
        std::string text = Frame::Text(line, {name});
        if (p.Worships(d)) {
            line = "sacrifice.unknown_god_talker";
            // The pronoun the line uses for the deity: plural for deity 1, feminine for the five
            // listed, masculine for the others.
            const char* whose = d == 1 ? "their" : d == kDeityHealing || d == 6 || d == kDeityCows || d == 19 ? "her" : "his";
            text = Frame::Text(line, {name, whose});
        }
        // Changes id and words together, so that SayText below gets a pair that belongs together.
        // These lines have no places to fill, hence the empty list.
        auto replace = [&](const char* id) { line = id, text = Frame::Text(id, none); };
        // From here on the last match wins. A worshipper of deity 11 asked about deity 11 starts
        // with a rolled opening, moves to the god-talker line and ends with the line made for that
        // pair.
        if (Trait(p, 15) && d == 19) replace("sacrifice.unknown_t15_d19");
        if (p.Worships(11) && d == kDeityTrade) replace("sacrifice.unknown_d11_d9");
        if (p.Worships(11) && d == 11) replace("sacrifice.unknown_d11_d11");
        if (p.Worships(kDeityCows) && d == kDeityCows) replace("sacrifice.unknown_d17_d17");
        if (p.Worships(kDeityCows) && d == 18) replace("sacrifice.unknown_d17_d18");
        // Standing last, this overrides even the lines made for a worshipper and their own deity,
        // except for the two deities it leaves out.
        if (Trait(p, 26) && d != kDeityChaos && d != 20) replace("sacrifice.unknown_t26_shrine");
        f.SayText(s, line, text);
    }
    AdviseMagic();
}

}  // namespace wymr
