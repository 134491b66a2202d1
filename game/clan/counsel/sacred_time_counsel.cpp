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

// What the rows read: the clan, the build's derived quantities and once flags, and the member
// asked.
struct SacredAsk {
    CPlayerClan& c;
    Frame& f;
    bool mysteriesOpen;  // P(7) > 0, taken at the start
    // An empty seat keeps this at 0, because the count of men or women must reach the full number
    // of seats.
    int oneSex;          // 1 all seven seats men, 2 all women, else 0
    // Includes the sick and wounded, since HealerLine weighs them against the whole clan.
    int headCount = 0;
    int16_t omen = kOmenNone;
    // Each is filled on one path only: magicBest when the clan has no magic, customBest when it
    // has some. The other stays -1.
    int16_t magicBest = -1, customBest = -1;  // the best-at-Magic and best-at-Custom persons
    bool noChief = false, chiefDevoted = false;
    // The member asked.
    const CPerson* p = nullptr;
    // The member's seat, used both as the index into c.ring and as the speaker handed to
    // Frame::Say.
    int s = -1;
    // Once flags over the whole build.
    bool healerSpoke = false, d15Spoke = false, omenSpoke = false, priorSpoke = false, noNeedSpoke = false;
    bool oneSexSpoke = false, battleSpoke = false, questSpoke = false;

    bool T(int n) const { return Trait(*p, n); }
    bool W(int d) const { return p->Worships(d); }
    double Sk(int key) const { return SkillOrRating(*p, key); }
    // The most points magic area a can take this year, and what of the clan's magic it can take.
    int P(int area) const { return c.MagicAreaPoints(area); }
    // The number the lines quote: with 5 magic and an area that takes 3 it is 3, with 2 magic it
    // is 2.
    int Give(int area) const { return Sat16(std::min<int>(c.magic, P(area))); }
    // True as soon as one of the deity's four slots has state 0, the state that the lines treat as
    // not known.
    bool UnknownSlot(int d) const {
        for (int slot = 0; slot < 4; ++slot)
            if (c.BlessingState(d, slot) == 0) return true;
        return false;
    }
    // What a line adds when no ring member worships deity d: a worshipper outside the ring by
    // name, or that there is none.
    std::string WorshipperElsewhere(int d, const char* named, const char* nobody) const {
        // An empty string lets callers append the result without a test of their own.
        if (c.RingHasWorshipper(DeityBit(d), false)) return "";
        const CPerson* k = c.Person(c.RandomWorshipper(DeityBit(d)));
        return k ? Frame::Text(named, {k->name}) : Frame::Text(nobody);
    }
};
using SacredRow = Row<SacredAsk>;

// A template makes a separate plain function for each skill key, which a constexpr table can store
// as a pointer; a lambda capturing the key could not be stored that way.
template <int Key>
bool SkillAbove2(SacredAsk& a) { return a.Sk(Key) > 2; }

// An omen that a blessing of one deity answers: the line when it is in force, when it is
// known, and when only the mysteries could teach it.
struct BlessingOmen {
    int omen;
    int skill;  // the member speaks with this skill above 2
    // HasBlessing is asked with position and slot together, to see whether the blessing is in
    // force; BlessingState needs only the slot, to see whether it is known. Both numbers must
    // describe the same blessing.
    int deity, position, slot;
    const char* already;
    const char* counteract;
    const char* mysteries;
};
// SayOmen uses the first entry whose omen matches. Omen 36 repeats the entry of kOmenBadTrading so
// that both lead to the same three lines.
constexpr BlessingOmen kBlessingOmens[] = {
    {kOmenBadTrading, kBargaining, kDeityTrade, 1, 0,
     "sacred.omen6_already", "sacred.omen6_counteract", "sacred.omen6_mysteries"},
    {36, kBargaining, kDeityTrade, 1, 0,
     "sacred.omen6_already", "sacred.omen6_counteract", "sacred.omen6_mysteries"},
    {kOmenNoRain, kMagic, kDeityKingGod, 2, 1,
     "sacred.omen26_already", "sacred.omen26_counteract", "sacred.omen26_mysteries"},
    {kOmenNoSunshine, kMagic, 5, 2, 3,
     "sacred.omen24_already", "sacred.omen24_counteract", "sacred.omen24_mysteries"},
    {kOmenPoorCalving, kAnimals, kDeityCows, 1, 0,
     "sacred.omen30_already", "sacred.omen30_counteract", "sacred.omen30_mysteries"},
    {kOmenPoorMilk, kAnimals, kDeityCows, 2, 1,
     "sacred.omen32_already", "sacred.omen32_counteract", "sacred.omen32_mysteries"},
    {kOmenSwineTrouble, kAnimals, 6, 3, 3,
     "sacred.omen34_already", "sacred.omen34_counteract", "sacred.omen34_mysteries"},
};

// The other omens the member speaks of: the omen, whether the member fits, and the line.
struct SacredOmenLine {
    int16_t omen;
    bool (*fits)(SacredAsk&);
    // Null when the words depend on the clan's numbers; say must then be set, because SayOmen
    // calls it without a test.
    const char* line;
    Said (*say)(SacredAsk&) = nullptr;
};

// Zero comes up when area 10 takes no points, and the member then says that nothing can be
// prepared instead of quoting a 0.
Said WarMagicOmen(SacredAsk& a) {
    const int n = a.Give(10);
    return n > 0 ? Words("sacred.omen16_war_magic", {Num(n)}) : Words("sacred.omen16_cannot_prepare");
}

// The search ends at the first entry for the omen, whether or not the member fits it, so a second
// entry for the same omen would not be reached.
constexpr SacredOmenLine kSacredOmenLines[] = {
    {kOmenGoodYearForCrafters, SkillAbove2<kBargaining>, "sacred.omen1_crafts"},
    {kOmenPoorGoodsForecast, SkillAbove2<kBargaining>, "sacred.omen2_trade_goods"},
    {kOmenLateCropTrouble, SkillAbove2<kPlants>, "sacred.omen3_barley"},
    {kOmenMiddleCropTrouble, SkillAbove2<kPlants>, "sacred.omen4_wheat"},
    {kOmenGoodTrading, [](SacredAsk& a) { return a.Sk(kBargaining) >= 3; }, "sacred.omen5_travel"},
    {35, [](SacredAsk& a) { return a.Sk(kBargaining) >= 3; }, "sacred.omen5_travel"},
    {kOmenMoreBirths, [](SacredAsk& a) { return a.p->IsFemale(); }, "sacred.omen13_babies"},
    {kOmenFewerBirths, [](SacredAsk& a) { return a.p->IsFemale(); }, "sacred.omen14_health"},
    {kOmenDiseaseSpirits, SkillAbove2<kMagic>, nullptr,
     [](SacredAsk& a) { return Words("sacred.omen23_disease", {Num(a.Give(4))}); }},
    {kOmenHuntersToTheWoods, SkillAbove2<15>, "sacred.omen7_hunters"},
    {kOmenHuntersToTheFarms, SkillAbove2<15>, "sacred.omen8_hard_year"},
    {kOmenNoOmenReceived, HasTrait<9>, "sacred.omen68_nothing_wrong"},
    {kOmenFavourableForMythwalk, SkillAbove2<kMagic>, "sacred.omen21_mythwalks"},
    {kOmenOmensOfBattle, SkillAbove2<18>, nullptr, WarMagicOmen},
    // 35, 36, 41 and 42 are shown once and then become 5, 6 and 16 (the year's report); the
    // Parts give them no meaning of their own, nor 65.
    {41, SkillAbove2<18>, nullptr, WarMagicOmen},
    {42, SkillAbove2<18>, nullptr, WarMagicOmen},
    {65, [](SacredAsk& a) { return a.T(5) || a.T(17); }, "sacred.omen65_bells_swords"},
    {kOmenReputationSuffers, SkillAbove2<kCustom>, "sacred.omen38_diplomacy"},
    {kOmenRancour, SkillAbove2<kCustom>, "sacred.omen40_within"},
    {kOmenAncestorsWantMysteries, [](SacredAsk& a) { return a.Sk(kMagic) > 2 && a.mysteriesOpen; },
     "sacred.omen61_mysteries"},
    {kOmenAskedMythwalk, Always, nullptr,
     [](SacredAsk& a) { return Words(a.Sk(kMagic) > 3 ? "sacred.omen57_light_bringers" : "sacred.omen57_return"); }},
};

// The omen's line when the member fits it; a blessing that nothing could teach takes the
// member without a line. False when the omen has no line for the member.
bool SayOmen(SacredAsk& a) {
    for (const BlessingOmen& b : kBlessingOmens) {
        if (b.omen != a.omen) continue;
        // False leaves the member to the later rows and the omen unspoken, so another member with
        // the skill can still bring it up.
        if (a.Sk(b.skill) <= 2) return false;
        // The order matters: a blessing in force is reported first, one that is merely known is
        // proposed next, and the mysteries are suggested only when the clan does not know it yet.
        if (a.c.HasBlessing(b.deity, b.position, b.slot)) a.f.Say(a.s, b.already);
        else if (a.c.BlessingState(b.deity, b.slot) != 0) a.f.Say(a.s, b.counteract);
        else if (a.mysteriesOpen) a.f.Say(a.s, b.mysteries);
        return true;
    }
    for (const SacredOmenLine& o : kSacredOmenLines) {
        if (o.omen != a.omen) continue;
        // A member who does not fit ends the search at once; no later entry is tried for them.
        if (!o.fits(a)) return false;
        if (o.line) {
            a.f.Say(a.s, o.line);
        } else {
            const Said said = o.say(a);
            a.f.SayText(a.s, said.id, said.words);
        }
        return true;
    }
    return false;
}

Said HealerLine(SacredAsk& a) {
    // True when more than one in thirty is sick or wounded: 4 unhealthy among 100 gives 100 < 120,
    // while 3 among 100 gives 100 < 90 and is false.
    const bool manyUnhealthy = a.headCount < (a.f.sick + a.f.wounded) * 30;
    // The id stays the same for both openings; only the words differ. The closing depends on
    // whether magic is left over once area 4 is full.
    return {"sacred.healer_keep_healthy",
            Frame::Text(manyUnhealthy ? "sacred.healer_many_unhealthy" : "sacred.healer_keep_healthy", {Num(a.Give(4))}) +
                Frame::Text(a.P(4) < a.c.magic ? "sacred.healer_keep_points" : "sacred.healer_end")};
}

Said CropLine(SacredAsk& a) {
    const CPlayerClan& c = a.c;
    std::string t = Frame::Text("sacred.crops_allot", {Num(a.Give(2))});
    // Goes negative when the clan cannot fill area 2, and then nothing is said about a remainder.
    // With 9 magic, P(2) = 4 and P(5) = 3, the member allots 4, has 5 left, gives 3 to the herds
    // and still has 2, so the leave-some sentence follows too.
    const int rest = c.magic - a.P(2);
    if (rest > 0) {
        if (a.P(5) > 0) t += Frame::Text("sacred.crops_herds", {Num(std::min(rest, a.P(5)))});
        if (rest - a.P(5) > 0) t += Frame::Text("sacred.crops_leave_some");
    }
    // At most one of these two closings is added, and the war clan's one is tried first.
    if (a.P(5) == 0 && ScriptVarGetInt(kVarLostRitesArea2) == 0 && c.clanType == kClanWar) t += Frame::Text("sacred.crops_war_clan");
    else if (!a.c.RingHasWorshipper(DeityBit(kDeityCows), false)) t += Frame::Text("sacred.crops_d17");
    return {"sacred.crops_allot", t};
}

Said QuestLine(SacredAsk& a) {
    std::string t = Frame::Text("sacred.quest_allot", {Num(a.Give(8))});
    // Adds nothing when the ring already has a worshipper of deity 7.
    t += a.WorshipperElsewhere(7, "sacred.quest_trickster_named", "sacred.quest_no_trickster");
    // Area 12 is mentioned only if it takes points and some magic remains after area 8 is full.
    if (a.P(12) >= 1 && a.c.magic > a.P(8)) t += Frame::Text("sacred.quest_twelfth");
    return {"sacred.quest_allot", t};
}

// Devote magic to destiny when the clan has it, else to diplomacy; then what the rest is for.
Said DevoteLine(SacredAsk& a) {
    std::string t = Frame::Text("sacred.devote");
    const int magic = a.c.magic;
    // Area 11 decides the whole speech: if it takes no points, area 3 gets the magic and the
    // remainder is counted from there.
    if (a.P(11) < 1) {
        t += Frame::Text("sacred.devote_diplomacy", {Num(a.Give(3))});
        // The remainder builds the speech up step by step: 1 adds only the war sentence, 2 adds
        // trade, 3 may name the mysteries in place of plain trade, and 4 or more adds the crises.
        // With 7 magic and P(3) = 3 the remainder is 4 and three sentences follow the allotment.
        const int rest = magic - a.P(3);
        if (rest > 0) t += Frame::Text("sacred.devote_then_war");
        if (rest >= 3)
            t += Frame::Text(a.c.CanLearnFromDeity(0) && a.mysteriesOpen ? "sacred.devote_trade_mysteries" : "sacred.devote_and_trade");
        else if (rest == 2) t += Frame::Text("sacred.devote_and_trade");
        if (rest >= 4) t += Frame::Text("sacred.devote_crises");
    } else {
        t += Frame::Text("sacred.devote_destiny", {Num(a.Give(11))});
        // The same steps as above, but a remainder of 3 brings war and trade in one sentence where
        // 2 brings war alone.
        const int rest = magic - a.P(11);
        if (rest > 0) t += Frame::Text("sacred.devote_then_diplomacy");
        if (rest >= 3) t += Frame::Text("sacred.devote_war_trade");
        else if (rest == 2) t += Frame::Text("sacred.devote_and_war");
        if (rest >= 4) t += Frame::Text("sacred.devote_crises");
    }
    return {"sacred.devote", t};
}

Said ReserveLine(SacredAsk& a) {
    const CPlayerClan& c = a.c;
    std::string t = Frame::Text("sacred.reserve");
    const int years = a.c.YearsAsClanType();
    // One closing is chosen, the first that holds. The two tests on area 10 come before the tests
    // for a clan in its first year as its type, so those can assume that area 10 takes points.
    if (a.P(10) == 0 && c.clanType == kClanWar) t += Frame::Text("sacred.reserve_war_clan_soon");
    else if (a.P(10) == 0) t += Frame::Text("sacred.reserve_no_war");
    else if (c.clanType == kClanWar && years == 0) t += Frame::Text("sacred.reserve_new_war_clan");
    else if (c.clanType == kClanPeace && years == 0) t += Frame::Text("sacred.reserve_new_peace_clan");
    else t += a.WorshipperElsewhere(4, "sacred.reserve_d4_named", "sacred.reserve_d4_nobody");
    return {"sacred.reserve", t};
}

Said StockpileLine(SacredAsk& a) {
    // With 7 magic or less there is nothing to hoard, and the member's deities are not looked at.
    if (a.c.magic <= 7) return Words("sacred.t14_nothing");
    std::string t = Frame::Text("sacred.t14_reserve");
    // These tests are independent: a sentence is added for each one that holds, in this order.
    if (a.W(8)) t += Frame::Text("sacred.t14_d8");
    if (a.W(kDeityTrade)) t += Frame::Text("sacred.t14_d9");
    if (a.W(11) && !a.c.CanLearnFromDeity(0) && a.mysteriesOpen) t += Frame::Text("sacred.t14_d11");
    if (a.W(kDeityCows)) t += Frame::Text("sacred.t14_d17");
    return {"sacred.t14_reserve", t};
}

Said WarAllotLine(SacredAsk& a) {
    // Turns away clans that are not war clans while area 10 is closed, before a number is quoted.
    if (a.P(10) == 0 && a.c.clanType != kClanWar) return Words("sacred.t30_war_clan");
    return {"sacred.t30_allot", Frame::Text("sacred.t30_allot", {Num(a.Give(10))}) +
                                    Frame::Text(a.P(10) < a.c.magic ? "sacred.t30_reserve" : "sacred.t30_end")};
}

// Without magic: each free member, first row that holds.
constexpr SacredRow kNoMagicRows[] = {
    {[](SacredAsk& a) { return a.c.ring[a.s] == a.magicBest; }, "sacred.nomagic_ancestors"},
    {WorshipsDeity<4>, "sacred.nomagic_d4_strength", nullptr, &SacredAsk::healerSpoke},
    {WorshipsDeity<15>, "sacred.nomagic_d15_strong", nullptr, &SacredAsk::d15Spoke},
    {HasTrait<3>, "sacred.nomagic_t3_prove"},
    {HasTrait<8>, "sacred.nomagic_t8_wrong"},
    {HasTrait<17>, "sacred.nomagic_t17_dangerous"},
    {HasTrait<27>, "sacred.nomagic_t27_told_you"},
    {HasTrait<26>, "sacred.nomagic_t26_temples"},
    {HasTrait<30>, "sacred.nomagic_t30_fight"},
    {HasTrait<5>, "sacred.nomagic_t5_oh_no"},
    {Always, "sacred.nomagic_none"},
};

// With magic: each free member, first row that holds. The chief, the healer, a ring of one
// sex and the omen come before the general rows.
constexpr SacredRow kSacredRows[] = {
    {[](SacredAsk& a) { return a.c.ring[a.s] == a.customBest && a.customBest != -1 && (a.noChief || !a.chiefDevoted); },
     nullptr,
     [](SacredAsk& a) {
         // The row holds for a missing chief as well as for an undevoted one, so the missing chief
         // has to be tested first here.
         return a.noChief ? Words("sacred.no_chief") : Words("sacred.chief_not_devoted", {WorldDeityName(a.c.mainDeity)});
     }},
    {WorshipsDeity<4>, nullptr, HealerLine, &SacredAsk::healerSpoke},
    {Always, nullptr, [](SacredAsk& a) { return Words(a.oneSex == 1 ? "sacred.no_women" : "sacred.no_men"); },
     &SacredAsk::oneSexSpoke},
    {SayOmen, nullptr, nullptr, &SacredAsk::omenSpoke},

    {[](SacredAsk&) { return ScriptVarGetInt(kVarLostRitesArea1) >= 1; }, "sacred.prior_crops", nullptr, &SacredAsk::priorSpoke},
    {[](SacredAsk&) { return ScriptVarGetInt(kVarLostRitesArea2) >= 1; }, "sacred.prior_animals", nullptr, &SacredAsk::priorSpoke},
    {[](SacredAsk&) { return ScriptVarGetInt(kVarLostRitesArea7) >= 1; }, "sacred.prior_war", nullptr, &SacredAsk::priorSpoke},
    {[](SacredAsk& a) { return a.Sk(kMagic) > 2 || a.Sk(kCombat) > 2; }, nullptr,
     [](SacredAsk& a) {
         // The opening is said whatever the clan can spend; the sentence on rituals needs area 10
         // to take points.
         return Said{"sacred.battle_idle",
                     Frame::Text("sacred.battle_idle") + (a.P(10) > 0 ? Frame::Text("sacred.battle_idle_rituals") : "")};
     },
     &SacredAsk::battleSpoke},
    {SkillAbove2<kMagic>, "sacred.quested_recently", nullptr, &SacredAsk::questSpoke},
    {[](SacredAsk& a) { return (a.W(3) || a.W(6)) && a.P(2) > 0; }, nullptr, CropLine},
    {[](SacredAsk& a) { return a.W(11) && a.UnknownSlot(11) && a.mysteriesOpen; }, "sacred.d11_mysteries"},
    {[](SacredAsk& a) { return a.W(kDeityKingGod) && a.P(7) >= 1 && a.UnknownSlot(15) && a.mysteriesOpen; }, "sacred.d15_mysteries",
     nullptr, &SacredAsk::d15Spoke},
    {[](SacredAsk& a) { return a.W(19) && a.P(7) >= 1 && a.c.BlessingState(19, 0) == 0 && a.mysteriesOpen; },
     "sacred.d19_mysteries"},
    {[](SacredAsk& a) { return a.W(19) && a.P(12) > 0; }, nullptr,
     [](SacredAsk& a) { return Words("sacred.d19_twelfth", {Num(a.Give(12))}); }},
    {[](SacredAsk& a) { return a.W(kDeityTrickster) && a.c.treasures.TreasureOwned(35) && OneIn(2); }, "sacred.d7_extra_magic"},
    {HasTrait<3>, nullptr, QuestLine},
    {HasTrait<5>, nullptr,
     [](SacredAsk& a) {
         return Said{"sacred.t5_calamity", Frame::Text("sacred.t5_calamity") + Frame::Text(a.W(kDeityCows) ? "sacred.t5_herds" : "sacred.t5_war")};
     }},
    {[](SacredAsk& a) { return a.T(8) && OneIn(2); }, "sacred.t8_torn"},
    {[](SacredAsk& a) { return a.T(12) && a.P(4) > 0; }, nullptr,
     [](SacredAsk& a) {
         // The reserve is mentioned only when magic is left after area 4 is full.
         return Said{"sacred.t12_children", Frame::Text("sacred.t12_children", {Num(a.Give(4))}) +
                                                (a.P(4) < a.c.magic ? Frame::Text("sacred.t12_reserve") : "")};
     }},
    {HasTrait<14>, nullptr, StockpileLine},
    {[](SacredAsk& a) { return a.T(16) && a.c.clanType != kClanPeace; }, "sacred.t16_peace_clan"},
    {[](SacredAsk& a) { return a.T(17) && a.P(12) > 0 && OneIn(2); }, "sacred.t17_twelfth"},
    {[](SacredAsk& a) { return a.T(17) && a.c.CanLearnFromDeity(0) && a.P(7) > 0; }, "sacred.t17_mysteries"},
    {HasTrait<22>, nullptr, DevoteLine},
    {HasTrait<23>, "sacred.t23_spend_all"},
    {HasTrait<24>, nullptr,
     [](SacredAsk& a) { return Words(a.P(12) > 0 && OneIn(2) ? "sacred.t24_aim" : "sacred.t24_dont_spend"); }},
    {HasTrait<30>, nullptr, WarAllotLine},
    {[](SacredAsk& a) { return !a.c.CanLearnFromDeity(0); }, "sacred.no_need_mysteries", nullptr, &SacredAsk::noNeedSpoke},
    {HasTrait<25>, "sacred.t25_spirit"},
    {[](SacredAsk& a) { return a.W(8) && a.P(10) > 0; }, "sacred.d8_war"},
    {[](SacredAsk& a) { return a.W(kDeityTrade) && a.P(9) > 1; }, "sacred.d9_trade"},
    {[](SacredAsk& a) { return a.W(kDeityCows) && a.P(5) > 0; }, nullptr,
     [](SacredAsk& a) { return Words("sacred.d17_herds", {Num(a.P(5))}); }},
    {[](SacredAsk& a) { return a.c.magic == 1; }, "sacred.very_little"},
    {Always, nullptr, ReserveLine},
};

}  // namespace

// Counsel comes in layers: single remarks by the first fitting free member, then the mythwalks,
// then one pass of the row table over the members still free. A clan without magic leaves early
// through its own table, and then no omen is drawn.
void CPlayerClan::AdviseSacredTime() {
    Frame f(*this);
    int men = 0, women = 0;
    for (int16_t id : ring) {
        const CPerson* p = Person(id);
        if (!p) continue;
        men += p->sex == 1;
        women += p->sex == 2;
    }
    // The values fill the first four members in the order they are declared; the rest start from
    // their defaults. A new member must go after oneSex or be added here too.
    SacredAsk a{*this, f, MagicAreaPoints(7) > 0, men == kRingSeats ? 1 : women == kRingSeats ? 2 : 0};

    if (magic < 1) {
        // Called for its side effect: LastBestPerson reads the person this search found, so no
        // other best-of search may come between the two lines.
        BestMagic(-1);
        a.magicBest = LastBestPerson();
        EachFreeSays(kNoMagicRows, a);
        return;
    }

    if (a.oneSex != 0) {
        const int s = f.FirstFree([](const CPerson& p) { return Trait(p, 15) || Trait(p, 12); });
        // The line follows the member's trait, and trait 15 wins for a member who has both.
        if (s >= 0) f.Say(s, Trait(f.Member(s), 15) ? "sacred.tradition_men" : "sacred.tradition_women");
    }
    if (standing > 7 && !mythwalkActive[6] && tribe < 1)
        f.Say(f.FirstFree([](const CPerson&) { return true; }), "sacred.tribe_founding");
    // Draws the omen only while the last report lies in an earlier year. The integer division by
    // 11 turns the date into a year: dates 33 to 43 all give 3.
    if (lastReportYear < ScriptGameDate / 11) {
        // The mood omen takes effect at once, here; Sat16 brings the sum back into 16 bits.
        if (DrawYearOmen() == kOmenClanMoodUp) mood = Sat16(mood + 5);
    }
    // Read after the possible draw above, otherwise SayOmen would work with the omen from before
    // it.
    a.omen = YearOmen;
    bool walksDone = false;
    AdviseMythwalks(0, walksDone);

    // True silences the idle-battle row, so it is heard only when battle magic cannot be used.
    a.battleSpoke = CanUseBattleMagic();
    a.chiefDevoted = ChiefWorshipsClanDeity();
    // The row on recent quests stays silent unless the script variable says there was a mythwalk.
    a.questSpoke = !ScriptVars[kVarRecentMythwalk].IsTrue();
    // The same pairing as with BestMagic: the next line reads the person this search found.
    BestCustom(-3);
    a.customBest = LastBestPerson();
    a.noChief = ring[0] == -1;
    // Without a ring of one sex the flag starts as spoken. The row itself holds for everybody, so
    // this flag is all that keeps it quiet.
    a.oneSexSpoke = a.oneSex == 0;
    a.headCount = Sat16(crafters.healthy + farmers.healthy + weaponthanes.healthy + hunters.healthy + nobles.healthy +
                        NobleCount(0) + thralls.healthy + f.sick + f.wounded + ChildCount());

    EachFreeSays(kSacredRows, a);
}

}  // namespace wymr
