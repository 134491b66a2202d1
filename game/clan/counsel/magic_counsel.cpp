// Counsel of the Magic screen and the Send Mythwalk dialog, and the Mythwalk lines they share with
// the Sacred Time counsel.
#include "game/clan/counsel/counsel_frame.h"
#include "game/clan/counsel/magic_counsel.h"
#include "game/clan/world/world_content.h"
#include "game/scene/calendar/game_calendar.h"
#include "game/scene/dice/dice.h"
#include "game/scene/vars/script_vars.h"

namespace wymr {

using namespace counsel;

namespace counsel {

Devotion YearlyDevotion(const CClan& c) {
    int cows = 0, goods = 0;
    for (int d = 1; d <= kDeities; ++d) {
        const int level = c.TempleLevel(d);
        if (level < 0 || level > 4) continue;
        cows += kHolyPlaceCows[level];
        goods += kHolyPlaceGoods[level];
    }
    return {Sat16(cows), Sat16(goods)};
}

const char* MysteriesLine() { return OneIn(2) ? "magic.mysteries_short" : "magic.mysteries_suffer"; }

bool OmenBlessingLine(Frame& f, int slot, int situation, int deity, int position, int blessing, int alsoKnownBy) {
    CPlayerClan& c = f.clan;
    if (c.HasBlessing(deity, position, blessing)) return false;
    const bool known = c.BlessingState(deity, blessing) != 0 || (alsoKnownBy >= 0 && c.BlessingState(deity, alsoKnownBy) != 0);
    const std::string subject = Frame::Text(("magic.subject_" + std::to_string(situation)).c_str());
    if (known) f.Say(slot, "magic.omen_ask", {subject, WorldDeityName(deity)});
    else if (c.MagicPoints(MagicArea::Mysteries) != 0) f.Say(slot, "magic.omen_learn", {subject, WorldDeityName(deity)});
    else f.Say(slot, MysteriesLine());
    return true;
}

}  // namespace counsel

namespace {

bool Walked(const CPlayerClan& c, int flag) { return c.mythwalkActive[flag - 1]; }

int MythwalksPerformed(const CPlayerClan& c) {
    int n = 0;
    for (bool b : c.mythwalkActive) n += b;
    return n;
}

// The main deity's own Mythwalk when the clan has not made it yet, else null.
const char* MainDeityWalkMissing(const CPlayerClan& c, const char* d5, const char* d6, const char* d15) {
    if (c.mainDeity == 5 && !Walked(c, 2)) return d5;
    if (c.mainDeity == 6 && !Walked(c, 3)) return d6;
    if (c.mainDeity == 15 && !Walked(c, 8)) return d15;
    return nullptr;
}

// What the omen of the year asks of one blessing: ask for it, learn it, or allot mysteries first.
struct OmenRow {
    int situation, skill;  // skill: 1..7, or 15 for rating 15
    int deity, position, slot, alsoKnownBy;
};
constexpr OmenRow kOmenRows[] = {
    {2, kBargaining, 9, 2, 1, -1},  {3, kPlants, 6, 2, 1, -1},     {4, kPlants, 6, 2, 1, -1},
    {6, kBargaining, 9, 4, 3, -1},  {8, 15, 14, 2, 0, -1},         {12, 15, 19, 2, 1, -1},
    {20, 15, 14, 3, 2, -1},         {16, kCombat, 8, 1, 0, 3},     {28, kMagic, 18, 1, 1, 2},
    {30, kAnimals, 17, 1, 0, -1},   {32, kBargaining, 17, 2, 1, -1}, {34, kAnimals, 6, 3, 3, -1},
    {38, kCustom, 11, 3, 3, -1},    {40, kCustom, 11, 1, 1, -1},
};

}  // namespace

void CPlayerClan::AdviseMythwalks(int16_t mode, bool& done) {
    Frame f(*this);
    bool once = false;
    const bool tenYearGoal = ScriptVars[kVarTenYearGoalOpen].IsTrue();
    const int length = ScriptVarGetInt(kVarGameLength), performed = MythwalksPerformed(*this);
    f.EachFree([&](int s, const CPerson& p) {
        if (Skill(p, kLeadership) >= 3.7 && !done) {
            const bool tribeFirst = mode == 1 && !Walked(*this, 7) && tribe == 0;
            const char* goal =
                tenYearGoal ? MainDeityWalkMissing(*this, "mythwalk.goal_d5", "mythwalk.goal_d6", "mythwalk.goal_d15") : nullptr;
            const char* line = tribeFirst ? "mythwalk.found_tribe"
                               : goal     ? goal
                               : length == 2 && tribe > 0 && performed <= 3
                                   ? "mythwalk.kingdom"
                                   : MainDeityWalkMissing(*this, "mythwalk.honour_d5", "mythwalk.honour_d6", "mythwalk.honour_d15");
            if (line) {
                done = true;
                return f.Say(s, line);
            }
        }
        if (Skill(p, kMagic) > 2 && !once) {
            if (tenYearGoal) {
                once = true;
                f.Say(s, "mythwalk.performed_goal", {Num(performed)});
            } else if (length == 2 && GameYear() > 1334) {
                once = true;
                const bool since = ScriptVars[kVarProphecySpoken].IsTrue();
                const char* line = performed == 0 ? (since ? "mythwalk.performed_none_since" : "mythwalk.performed_none")
                                                  : (since ? "mythwalk.performed_since" : "mythwalk.performed");
                f.Say(s, line, {Num(performed)});
            }
        }
    });
}

void CPlayerClan::AdviseMagic() {
    Frame f(*this);
    const bool noTrickster = !RingHasWorshipper(DeityBit(7), false);
    const bool mysteriesAllotted = MagicPoints(MagicArea::Mysteries) != 0;

    switch (f.situation) {
    case 0: f.Say(f.FirstFree([](const CPerson& p) { return p.Worships(7); }), "magic.d7_bees"); break;
    case 25:
        f.Say(f.FirstFree([](const CPerson& p) { return p.Worships(7); }),
              OneIn(2) ? "magic.d7_trick_omen" : "magic.d7_sensible_omen");
        break;
    case 43: f.Say(f.FirstFree([](const CPerson& p) { return p.Worships(7); }), "magic.d7_ring_ceremonies"); break;
    case 52:
    case 55:
    case 56: f.Say(f.FirstFree([](const CPerson& p) { return p.Worships(7); }), "magic.d7_learn_blessings"); break;
    default: break;
    }

    const Best magician = f.BestOf(kMagic);
    if (f.Situation(23) && HasBlessing(4, 1, 0)) {
        f.Say(magician.slot, "magic.sit23_cured");
    } else {
        const char* line = f.Situation(23) ? (BlessingState(4, 0) ? "magic.sit23_sacrifice" : "magic.sit23_learn")
                           : magic < -6        ? "magic.seriously_depleted"
                           : magic < 1         ? "magic.depleted"
                           : magic < 4         ? "magic.poor"
                           : magic < 8         ? "magic.adequate"
                                               : "magic.fairly_strong";
        f.SayText(magician.slot, line, Frame::Text(line) + (noTrickster ? Frame::Text("magic.trickster_would_help") : ""));
    }

    const Best herder = f.BestOf(kAnimals, magician.person);
    const int base = herder.person == -1 ? 0 : Cut(herder.value);
    const Devotion upkeep = YearlyDevotion(*this);
    f.Say(herder.slot, "magic.upkeep", {Num(upkeep.cows), Num(upkeep.goods)});

    if (HolyPlaceSupport() < HolyPlaceUpkeepTotal() + 5) {
        for (int s = 0; s < kRingSeats; ++s) {
            if (!f.Free(s) || Skill(f.Member(s), kMagic) <= 2) continue;
            if (Trait(f.Member(s), 26)) {
                f.Say(s, "magic.t26_need_worshippers");
                continue;
            }
            f.Say(s, "magic.as_many_as_supported");
            break;
        }
    }

    if (UnknownBlessingCount(0) > 0) {
        int d = 15;
        bool found = false;
        for (int tries = 0; tries <= 100 && !found; ++tries) {
            found = UnknownBlessingCount(static_cast<int16_t>(d)) > 0 && d != 2 && d != 7 && d != 10 && d != 12 && d != 16;
            if (!found && tries < 100) d = RollDie(19);
        }
        if (found) {
            const int s = f.FirstFree([](const CPerson& p) { return Skill(p, kMagic) > 2.5; });
            std::string text = Frame::Text(OneIn(2) ? "magic.unknown_still" : "magic.unknown_learned", {WorldDeityName(d)});
            if (mysteriesAllotted) text += Frame::Text("magic.unknown_mysteries_allotted");
            f.SayText(s, "magic.unknown_still", text);
        }
    }

    std::vector<int> missing;
    for (int d : {1, 3, 9, 11, 17})
        if (!HasHolyPlace(DeityBit(d))) missing.push_back(d);

    bool once = false, kingGodOnce = false, chaosOnce = false, bloodOnce = false;
    const int drought = ScriptVarGetInt(kVarDrought), chaos = ScriptVarGetInt(kVarThreatChaos);
    f.EachFree([&](int s, const CPerson& p) {
        const bool farmer = Skill(p, kPlants) >= 2.5;
        if (!once && farmer && f.Situation(26)) {
            once = true;
            if (!HasBlessing(15, 2, 1)) f.Say(s, "magic.sit26_rain");
            return;
        }
        if (!once && farmer && f.Situation(24)) {
            once = true;
            if (!HasBlessing(5, 2, 3)) f.Say(s, "magic.sit24_sun");
            return;
        }
        if (!once && farmer && f.Situation(20)) {
            once = true;
            if (!HasBlessing(14, 3, 2)) f.Say(s, "magic.sit20_vermin");
            return;
        }
        if (!once && farmer && drought >= 1) return once = true, f.Say(s, "magic.drought_mythwalk");
        if (!once && farmer && f.Situation(22)) return once = true, f.Say(s, "magic.sit22_ancestors");
        if (Skill(p, kLeadership) >= 4 && raidStreak < -1) return f.Say(s, "magic.d8_luck");
        if (!kingGodOnce && Skill(p, kLeadership) >= 3 && !HasHolyPlace(DeityBit(15)))
            return kingGodOnce = true, f.Say(s, "magic.king_god_place");
        if (!chaosOnce && !p.IsFemale() && chaos >= 2) return chaosOnce = true, f.Say(s, "magic.chaos_d18");
        if (!bloodOnce && p.IsFemale() && raidStreak < -2 && !HasHolyPlace(DeityBit(13)))
            return bloodOnce = true, f.Say(s, "magic.blood_d13");
        if (!once && Skill(p, kMagic) >= 2.5 && f.Situation(25) && !p.Worships(7))
            return once = true, f.Say(s, "magic.sit25_trickster");
    });

    bool omenOnce = false;
    const int attempted = ScriptVarGetInt(kVarMythwalkAttempted);
    f.EachFree([&](int s, const CPerson& p) {
        if (omenOnce) return;
        for (const OmenRow& row : kOmenRows) {
            if (!f.Situation(row.situation) || SkillOrRating(p, row.skill) <= 2) continue;
            int position = row.position, slot = row.slot;
            if (row.situation == 6) {
                // Poor trading: the first trade blessing not yet in force.
                static constexpr int kTrade[3][2] = {{4, 3}, {1, 0}, {2, 1}};
                position = -1;
                for (const auto& b : kTrade)
                    if (!HasBlessing(9, b[0], b[1])) {
                        position = b[0], slot = b[1];
                        break;
                    }
                if (position < 0) continue;
            }
            if (!OmenBlessingLine(f, s, row.situation, row.deity, position, slot, row.alsoKnownBy)) continue;
            omenOnce = true;
            return;
        }
        const bool trader = Skill(p, kBargaining) > 2;
        const char* line = nullptr;
        switch (f.situation) {
        case 61: if (trader) line = "magic.sit61_mysteries"; break;
        case 43: if (p.Worships(7)) line = "magic.sit43_d7_seeks"; break;
        case 48: if (trader) line = "magic.sit48_ancestors"; break;
        case 52:
            if (trader || Skill(p, kMagic) > 2)
                line = p.Worships(1) || p.Worships(2) ? "magic.sit52_d6_weeps" : "magic.sit52_crops_suffer";
            break;
        case 53: if (trader) line = p.Worships(2) || p.Worships(3) ? "magic.sit53_d13_harsh" : "magic.sit53_earthquake"; break;
        case 54: if (Rate(p, 15) > 2) line = "magic.sit54_d14"; break;
        case 55: line = p.Worships(17) ? "magic.sit55_d17_asked" : "magic.sit55_hungry"; break;
        case 56: line = p.Worships(18) ? "magic.sit56_d18_order" : "magic.sit56_d18_strong"; break;
        case 57:
            if (attempted != 0) break;
            if (Skill(p, kMagic) > 3) line = magic > 6 ? "magic.sit57_strong" : magic > 2 ? "magic.sit57_adequate" : "magic.sit57_weak";
            else line = "magic.sit57_risky";
            break;
        case 60: if (trader) line = p.Worships(1) || p.Worships(4) ? "magic.sit60_send_me" : "magic.sit60_d19_calls"; break;
        default: break;
        }
        if (line) omenOnce = true, f.Say(s, line);
    });

    bool done = false;
    AdviseMythwalks(0, done);

    if (HasHolyPlace(DeityBit(20))) f.Say(f.FirstFree([](const CPerson& p) { return Skill(p, kMagic) > 2; }), "magic.d20_yearly");

    f.EachFree([&](int s, const CPerson& p) {
        if (Trait(p, 8)) return f.Say(s, "magic.t8_nervous");
        if (Trait(p, 10)) {
            if (!HasHolyPlace(DeityBit(11))) return f.Say(s, "magic.t10_no_shrine_d11");
            if (BlessingState(11, 3) == 0) return f.Say(s, "magic.t10_learn_d11");
            if (UnknownBlessingCount(0) > 0) return f.Say(s, "magic.t10_many_unknown");
        }
        if (Trait(p, 21) && !missing.empty()) {
            const int d = missing[static_cast<size_t>(RollDie(static_cast<int>(missing.size())) - 1)];
            return f.Say(s, d == 1 ? "magic.t21_saying_d1"
                            : d == 3 ? "magic.t21_saying_d3"
                            : d == 9 ? "magic.t21_saying_d9"
                            : d == 11 ? "magic.t21_saying_d11"
                                      : "magic.t21_saying_d17");
        }
        if (Trait(p, 26)) return f.Say(s, "magic.t26_more_temples");
        if (Trait(p, 30)) f.Say(s, HasHolyPlace(DeityBit(8)) ? "magic.t30_d8_luck" : "magic.t30_d8_luck_no_place");
    });

    const Devotion devotion = upkeep;
    f.EachFree([&](int s, const CPerson& p) {
        if (p.Worships(9)) {
            if (goods - 20 < devotion.goods) return f.Say(s, "magic.d9_hard_pressed");
            if (!HasHolyPlace(DeityBit(9))) return f.Say(s, "magic.d9_no_place");
            if (TempleLevel(9) == 1) return f.Say(s, "magic.d9_enlarge");
        }
        if (p.Worships(5) && TempleLevel(5) == 1) return f.Say(s, "magic.d5_temple_glory");
        if (p.Worships(6) && !HasHolyPlace(DeityBit(6))) return f.Say(s, "magic.d6_bless_earth");
        if (p.Worships(11) && !HasHolyPlace(DeityBit(11))) return f.Say(s, "magic.d11_custom_shrine");
        if (p.Worships(11) && TempleLevel(11) == 1) return f.Say(s, "magic.d11_enlarge");
        if (p.Worships(15)) return f.Say(s, HasHolyPlace(DeityBit(15)) ? "magic.d15_first" : "magic.d15_where");
        if (p.Worships(19) && !HasHolyPlace(DeityBit(19))) f.Say(s, "magic.d19_spears");
    });

    f.EachFree([&](int s, const CPerson& p) {
        if (Trait(p, 10)) {
            if (HasHolyPlace(DeityBit(11))) f.Say(s, "magic.t10_literacy");
            return;
        }
        if (Trait(p, 17)) return f.Say(s, "magic.t17_keep_gods_happy");
        if (p.Worships(7) && RollDie(3) != 1)
            f.Say(s, HasHolyPlace(DeityBit(16)) && OneIn(2) ? "magic.d7_rock" : "magic.d7_why_no_shrine");
    });

    bool trickster = noTrickster, tribeFlag = tribe > 0;
    f.EachFree([&](int s, const CPerson& p) {
        if (trickster && Skill(p, kMagic) > 1) {
            trickster = false;
            return f.Say(s, "magic.trickster_chances");
        }
        if ((Skill(p, kLeadership) >= 3 || Trait(p, 29)) && !tribeFlag) {
            if (!Walked(*this, 7)) return tribeFlag = true, f.Say(s, "magic.tribe_mythwalk_first");
            if (standing <= 14) return tribeFlag = true, f.Say(s, "magic.tribe_myth_standing");
        }
        const int16_t spread = static_cast<int16_t>(static_cast<int>(1 + base - Skill(p, kMagic)));
        const int estimate = magic + RollDie(2 * spread) - spread;
        f.Say(s, estimate > 7    ? "magic.fairly_strong"
                 : estimate >= 4 ? "magic.adequate"
                 : estimate >= 1 ? "magic.poor_estimate"
                 : estimate >= -6 ? "magic.depleted_estimate"
                                  : "magic.seriously_depleted_estimate");
    });
}

void CPlayerClan::AdviseSendMythwalk() {
    Frame f(*this);
    const bool tooSoon = ScriptVars[kVarRecentMythwalkSeason].IsTrue(), recently = ScriptVars[kVarRecentMythwalk].IsTrue();
    const int omen = ScriptVarGetInt(kVarQuestOmen);
    const Best magician = f.BestOf(kMagic);
    f.Say(magician.slot, tooSoon       ? "send.too_soon"
                         : recently    ? "send.wait"
                         : MagicPoints(MagicArea::Quests) == 0 ? "send.unprepared"
                         : omen > 0    ? "send.good_omens"
                         : omen == 0   ? "send.good_chance"
                                       : "send.omens_against");
    // Counsel changes nothing the game keeps: the ring's deity test runs, and its variable is put back.
    const CScriptValue kept = ScriptVars[kVarSevenDeitiesRing];
    CheckRingDeities();
    const bool sevenDeities = ScriptVarGetInt(kVarSevenDeitiesRing) > 0;
    ScriptVars[kVarSevenDeitiesRing] = kept;
    f.Say(f.BestOf(kMagic, magician.person).slot, sevenDeities ? "send.seven_deities" : "send.fewer_deities");

    bool droughtOnce = false, walksRun = false, crisisOnce = false, questerOnce = false;
    const int drought = ScriptVarGetInt(kVarDrought);
    for (int s = 0; s < kRingSeats; ++s) {
        if (!f.Free(s)) continue;
        const CPerson& p = f.Member(s);
        if (!droughtOnce && drought >= 1 && Skill(p, kMagic) >= 2) {
            droughtOnce = true;
            f.Say(s, CanRaiseDeityLevel(9) ? "send.drought_known" : "send.drought_d15");
        }
        if (f.Free(s) && Skill(p, kLeadership) >= 3.7) {
            if (recently && !crisisOnce) {
                crisisOnce = true;
                f.Say(s, "send.crisis_only");
            } else if (!recently && !walksRun) {
                walksRun = true;
                bool done = false;
                AdviseMythwalks(1, done);
            }
        }
        if (!f.Free(s)) continue;
        if (Skill(p, kMagic) >= 4 && !questerOnce) {
            questerOnce = true;
            f.Say(s, recently ? "send.harder_after_quest" : "send.tough_and_wise");
        } else if ((Skill(p, kLeadership) >= 3 || Trait(p, 29)) && tribe == 0) {
            if (!Walked(*this, 7)) f.Say(s, "send.tribe_first");
            else if (standing < 15) f.Say(s, "send.stature");
        }
    }

    if (f.Situation(21)) f.Say(f.FirstFree([](const CPerson& p) { return Skill(p, kMagic) >= 2; }), "send.sit21_favourable");

    const int chaos = ScriptVarGetInt(kVarThreatChaos);
    f.EachFree([&](int s, const CPerson& p) {
        if (p.Worships(18) && chaos > 2) return f.Say(s, "send.d18_chaos");
        if (Trait(p, 2)) return f.Say(s, tooSoon ? "send.t2_lesser_clan" : "send.t2_let_me");
        if (Trait(p, 3)) return f.Say(s, recently ? "send.t3_more_glory" : "send.t3_solves");
        if (p.Worships(15) && !recently)
            return f.Say(s, CanRaiseDeityLevel(9) && CanRaiseDeityLevel(5) ? "send.d15_learn_myths" : "send.d15_kingship");
        if (Trait(p, 24) && recently) return f.Say(s, "send.t24_not_now");
        if (p.Worships(7)) return f.Say(s, "send.d7_costumes");
        if (Trait(p, 17)) f.Say(s, recently ? "send.t17_too_frequent" : "send.t17_honours");
    });
    AdviseMagic();
}

}  // namespace wymr
