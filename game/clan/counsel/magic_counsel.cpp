// Counsel of the Magic screen and the Send Mythwalk dialog, and the Mythwalk lines they share with
// the Sacred Time counsel.
#include <climits>
#include <iterator>
#include <vector>

#include "game/clan/counsel/counsel_frame.h"
#include "game/clan/counsel/magic_counsel.h"
#include "game/clan/world/world_content.h"
#include "game/scene/calendar/game_calendar.h"
#include "game/scene/dice/dice.h"
#include "game/scene/vars/script_vars.h"

namespace wymr {

using namespace counsel;

namespace counsel {

// Adds up the yearly cost of the holy places over all deities, in cows and goods. The sums are
// kept as int and narrowed by Sat16 only at the end. AdviseMagic reports the pair and also
// measures the clan's goods against it.
Devotion YearlyDevotion(const CClan& c) {
    int cows = 0, goods = 0;
    for (int d = 1; d <= kDeities; ++d) {
        const int level = c.TempleLevel(d);
        // The level is the index into both cost tables, so values outside 0 to 4 must be skipped
        // before the lookups.
        if (level < 0 || level > 4) continue;
        cows += kHolyPlaceCows[level];
        goods += kHolyPlaceGoods[level];
    }
    return {Sat16(cows), Sat16(goods)};
}

// Finds the first trade blessing that is not in force, in the order of the table. If position 4
// slot 3 is active and position 1 slot 0 is not, the result is 1 and 0. When all three are active
// it returns false and leaves both outputs as they were.
bool TradeBlessingToAsk(const CClan& c, int& position, int& slot) {
    static constexpr int kTrade[3][2] = {{4, 3}, {1, 0}, {2, 1}};
    for (const auto& b : kTrade)
        if (!c.HasBlessing(kDeityTrade, b[0], b[1])) {
            position = b[0], slot = b[1];
            return true;
        }
    return false;
}

// The coin is tossed anew on each call, so two calls in one build may give different wordings.
const char* MysteriesLine() { return OneIn(2) ? "magic.mysteries_short" : "magic.mysteries_suffer"; }

bool OmenBlessingLine(Frame& f, int slot, int situation, int deity, int position, int blessing, int alsoKnownBy,
                      int alsoKnownBy2) {
    CPlayerClan& c = f.clan;
    // A blessing already in force needs no counsel, and false lets the caller look for another
    // line. Past this point one of three lines is always given and the result is true.
    if (c.HasBlessing(deity, position, blessing)) return false;
    // A negative slot means that there is no alternative, and must not reach BlessingState. A
    // blessing counts as known if its own slot or either alternative has a state other than 0.
    auto knownBy = [&](int s) { return s >= 0 && c.BlessingState(deity, s) != 0; };
    const bool known = knownBy(blessing) || knownBy(alsoKnownBy) || knownBy(alsoKnownBy2);
    // The text key is built from the situation number, so situation 20 looks up
    // "magic.subject_20". A new omen passed to this function needs a subject text under its
    // number.
    const std::string subject = Frame::Text(("magic.subject_" + std::to_string(situation)).c_str());
    // A known blessing can be asked for at once. An unknown one must be learned first, which the
    // counsel suggests only if Mysteries has points; without them the line is about the missing
    // allotment.
    if (known) f.Say(slot, "magic.omen_ask", {subject, WorldDeityName(deity)});
    else if (c.MagicPoints(MagicArea::Mysteries) != 0) f.Say(slot, "magic.omen_learn", {subject, WorldDeityName(deity)});
    else f.Say(slot, MysteriesLine());
    return true;
}

}  // namespace counsel

namespace {

// Flags count from 1 and the array from 0, so Walked(c, 7) reads element 6. A flag of 0 would read
// before the array.
bool Walked(const CPlayerClan& c, int flag) { return c.mythwalkActive[flag - 1]; }

int MythwalksPerformed(const CPlayerClan& c) {
    int n = 0;
    // Each bool adds 0 or 1, so the sum is the number of Mythwalks made.
    for (bool b : c.mythwalkActive) n += b;
    return n;
}

// The main deity's own Mythwalk when the clan has not made it yet, else null.
const char* MainDeityWalkMissing(const CPlayerClan& c, const char* d5, const char* d6, const char* d15) {
    // A clan has one main deity, so at most one of these tests can match. Null means either that
    // the walk has been made or that the main deity is none of the three; callers have to be ready
    // for it. The lines are passed in so that the goal and the honour wordings share the test.
    if (c.mainDeity == 5 && !Walked(c, 2)) return d5;
    if (c.mainDeity == 6 && !Walked(c, 3)) return d6;
    if (c.mainDeity == kDeityKingGod && !Walked(c, 8)) return d15;
    return nullptr;
}

// What the omen of the year asks of one blessing: ask for it, learn it, or allot mysteries first.
struct OmenRow {
    int situation, skill;  // skill: 1..7, or 15 for rating 15
    int deity, position, slot, alsoKnownBy;
};
// Position and slot are used together to ask whether the blessing is in force, and -1 means that
// no other slot makes it known. In the kOmenBadTrading row they are only starting values:
// OmenBlessing replaces them with the first trade blessing not in force.
constexpr OmenRow kOmenRows[] = {
    {kOmenPoorGoodsForecast, kBargaining, kDeityTrade, 2, 1, -1},
    {kOmenLateCropTrouble, kPlants, 6, 2, 1, -1},
    {kOmenMiddleCropTrouble, kPlants, 6, 2, 1, -1},
    {kOmenBadTrading, kBargaining, kDeityTrade, 4, 3, -1},
    {kOmenHuntersToTheFarms, 15, kDeityHunting, 2, 0, -1},
    {kOmenBadForExploring, 15, 19, 2, 1, -1},
    {kOmenVermin, 15, kDeityHunting, 3, 2, -1},
    {kOmenOmensOfBattle, kCombat, 8, 1, 0, 3},
    {kOmenChaos, kMagic, 18, 1, 1, 2},
    {kOmenPoorCalving, kAnimals, kDeityCows, 1, 0, -1},
    {kOmenPoorMilk, kBargaining, kDeityCows, 2, 1, -1},
    {kOmenSwineTrouble, kAnimals, 6, 3, 3, -1},
    {kOmenReputationSuffers, kCustom, 11, 3, 3, -1},
    {kOmenRancour, kCustom, 11, 1, 1, -1},
};


// The clan's magic in words: the first band whose bound the points stay below; the magician
// knows the points, the others estimate them.
struct MagicBand {
    // The bound itself is outside the band, so the rows must stay in rising order for the first
    // match to be the right one.
    int below;
    const char* line;
    const char* estimate;
};
constexpr MagicBand kMagicBands[] = {
    {-6, "magic.seriously_depleted", "magic.seriously_depleted_estimate"},
    {1, "magic.depleted", "magic.depleted_estimate"},
    {4, "magic.poor", "magic.poor_estimate"},
    {8, "magic.adequate", "magic.adequate"},
    {INT_MAX, "magic.fairly_strong", "magic.fairly_strong"},
};
const MagicBand& BandOf(int points) {
    // With these bounds -7 is seriously depleted, -6 to 0 depleted, 1 to 3 poor, 4 to 7 adequate,
    // and 8 or more fairly strong.
    for (const MagicBand& band : kMagicBands)
        if (points < band.below) return band;
    // Reached only by INT_MAX, which is not below its own bound; the last band is the right answer
    // for it.
    return kMagicBands[std::size(kMagicBands) - 1];
}

// What the first free worshipper of the trickster says of the year's situation.
struct TricksterSituation {
    int16_t situation;
    // A null line means that pick chooses the wording. It is called only when the line is needed,
    // so its coin is tossed at that moment and not when the table is set up. One of the two must
    // be set.
    const char* line;
    const char* (*pick)() = nullptr;
};
constexpr TricksterSituation kTricksterSituations[] = {
    {0, "magic.d7_bees"},  // omen 0: the Parts give it no meaning but this joke
    {kOmenTricksterReliable, nullptr, [] { return OneIn(2) ? "magic.d7_trick_omen" : "magic.d7_sensible_omen"; }},
    {kOmenUndeadRaid, "magic.d7_ring_ceremonies"},
    {kOmenDeity6Weeping, "magic.d7_learn_blessings"},
    {kOmenCowMagic, "magic.d7_learn_blessings"},
    {kOmenWarMagic, "magic.d7_learn_blessings"},
};

// The deities whose missing holy place a member with trait 21 names in a saying, in order.
struct HolyPlaceSaying {
    int deity;
    const char* line;
};
constexpr HolyPlaceSaying kHolyPlaceSayings[] = {
    {1, "magic.t21_saying_d1"},   {3, "magic.t21_saying_d3"},   {9, "magic.t21_saying_d9"},
    {11, "magic.t21_saying_d11"}, {17, "magic.t21_saying_d17"},
};

// What the rows read: the clan, the build's quantities and once flags, and the member asked.
struct MagicAsk {
    // AdviseMagic fills the fields from here to devotion by position in its braces, so their order
    // is part of that call. The references must outlive the object.
    CPlayerClan& c;
    Frame& f;
    int drought, chaos, attempted;
    Devotion devotion;
    // Holds pointers into the constant table of sayings, which stay valid for the whole program,
    // so nothing here is owned.
    std::vector<const HolyPlaceSaying*> missing = {};  // the sayings of deities without a holy place
    int base = 0;                                 // the best herder's Animals, cut
    // The member asked.
    const CPerson* p = nullptr;
    int s = -1;
    // Once flags over the whole build.
    bool once = false, kingGodOnce = false, chaosOnce = false, bloodOnce = false, omenOnce = false;
    // AdviseMagic sets these before the tables run, to silence lines that do not apply: the first
    // starts true when the ring has a trickster, the second when the clan belongs to a tribe.
    bool tricksterSpoke = false, tribeSpoke = false;

    bool T(int n) const { return Trait(*p, n); }
    bool W(int d) const { return p->Worships(d); }
    double Sk(int key) const { return SkillOrRating(*p, key); }
    bool Farmer() const { return Sk(kPlants) >= 2.5; }
    bool Trader() const { return Sk(kBargaining) > 2; }
    // Takes the deity's number and turns it into the bit that HasHolyPlace expects; passing the
    // number straight through would ask about the wrong deity.
    bool Place(int d) const { return c.HasHolyPlace(DeityBit(d)); }
};
using MagicRow = Row<MagicAsk>;

// A blessing the year's situation calls for: nothing to say when it is in force.
template <int D, int Position, int Slot>
Said UnlessInForce(MagicAsk& a, const char* line) {
    // The test is made when the row is asked for its words, after its condition held. An empty
    // Said means no line, so an omen already answered by an active blessing is not raised.
    return a.c.HasBlessing(D, Position, Slot) ? Said{} : Words(line);
}

// Each free member, first row that holds: the farmers' omens and the drought, the raid record,
// the king god's holy place, chaos, and the trickster's omen.
constexpr MagicRow kTroubleRows[] = {
    {[](MagicAsk& a) { return a.Farmer() && a.f.Situation(kOmenNoRain); }, nullptr,
     [](MagicAsk& a) { return UnlessInForce<kDeityKingGod, 2, 1>(a, "magic.sit26_rain"); }, &MagicAsk::once},
    {[](MagicAsk& a) { return a.Farmer() && a.f.Situation(kOmenNoSunshine); }, nullptr,
     [](MagicAsk& a) { return UnlessInForce<5, 2, 3>(a, "magic.sit24_sun"); }, &MagicAsk::once},
    {[](MagicAsk& a) { return a.Farmer() && a.f.Situation(kOmenVermin); }, nullptr,
     [](MagicAsk& a) { return UnlessInForce<kDeityHunting, 3, 2>(a, "magic.sit20_vermin"); }, &MagicAsk::once},
    {[](MagicAsk& a) { return a.Farmer() && a.drought >= 1; }, "magic.drought_mythwalk", nullptr, &MagicAsk::once},
    {[](MagicAsk& a) { return a.Farmer() && a.f.Situation(kOmenAncestorsDivination); }, "magic.sit22_ancestors", nullptr, &MagicAsk::once},
    {[](MagicAsk& a) { return a.Sk(kLeadership) >= 4 && a.c.raidStreak < -1; }, "magic.d8_luck"},
    {[](MagicAsk& a) { return a.Sk(kLeadership) >= 3 && !a.Place(kDeityKingGod); }, "magic.king_god_place", nullptr,
     &MagicAsk::kingGodOnce},
    {[](MagicAsk& a) { return !a.p->IsFemale() && a.chaos >= 2; }, "magic.chaos_d18", nullptr, &MagicAsk::chaosOnce},
    {[](MagicAsk& a) { return a.p->IsFemale() && a.c.raidStreak < -2 && !a.Place(13); }, "magic.blood_d13", nullptr,
     &MagicAsk::bloodOnce},
    {[](MagicAsk& a) { return a.Sk(kMagic) >= 2.5 && a.f.Situation(kOmenTricksterReliable) && !a.W(kDeityTrickster); }, "magic.sit25_trickster", nullptr,
     &MagicAsk::once},
};

// The omen of the year that a blessing answers, for the member; true when the member spoke.
bool OmenBlessing(MagicAsk& a) {
    for (const OmenRow& row : kOmenRows) {
        // The member's skill must match the omen: a battle omen asks for Combat above 2, the
        // vermin omen for rating 15 above 2. Rows that fail are passed over, and the search goes
        // on.
        if (!a.f.Situation(row.situation) || a.Sk(row.skill) <= 2) continue;
        int position = row.position, slot = row.slot;
        // For bad trading the blessing is chosen now, from those not yet in force. If all three
        // are active there is nothing to ask for and the row is skipped.
        if (row.situation == kOmenBadTrading && !TradeBlessingToAsk(a.c, position, slot)) continue;
        // False here means that the blessing is in force, so the search continues. If no row
        // speaks, the member goes on to the omens that need no blessing.
        if (OmenBlessingLine(a.f, a.s, row.situation, row.deity, position, slot, row.alsoKnownBy)) return true;
    }
    return false;
}

const char* MythwalkStrength(const MagicAsk& a) {
    const int magic = a.c.magic;
    // These bounds differ from the bands above: 7 or more is strong, 3 to 6 adequate, and 2 or
    // less weak. Only members with Magic above 3 get this judgement; others call the Mythwalk
    // risky.
    return magic > 6 ? "magic.sit57_strong" : magic > 2 ? "magic.sit57_adequate" : "magic.sit57_weak";
}

// The omen lines, once over the build: a blessing the omen asks for, else the omens that
// need none.
constexpr MagicRow kMagicOmenLines[] = {
    {OmenBlessing, nullptr, nullptr, &MagicAsk::omenOnce},
    {[](MagicAsk& a) { return a.f.Situation(kOmenAncestorsWantMysteries) && a.Trader(); }, "magic.sit61_mysteries", nullptr, &MagicAsk::omenOnce},
    {[](MagicAsk& a) { return a.f.Situation(kOmenUndeadRaid) && a.W(kDeityTrickster); }, "magic.sit43_d7_seeks", nullptr, &MagicAsk::omenOnce},
    {[](MagicAsk& a) { return a.f.Situation(kOmenAncestorsMagic) && a.Trader(); }, "magic.sit48_ancestors", nullptr, &MagicAsk::omenOnce},
    {[](MagicAsk& a) { return a.f.Situation(kOmenDeity6Weeping) && (a.Trader() || a.Sk(kMagic) > 2); }, nullptr,
     [](MagicAsk& a) { return Words(a.W(1) || a.W(2) ? "magic.sit52_d6_weeps" : "magic.sit52_crops_suffer"); },
     &MagicAsk::omenOnce},
    {[](MagicAsk& a) { return a.f.Situation(kOmenDeity13Curse) && a.Trader(); }, nullptr,
     [](MagicAsk& a) { return Words(a.W(2) || a.W(3) ? "magic.sit53_d13_harsh" : "magic.sit53_earthquake"); },
     &MagicAsk::omenOnce},
    {[](MagicAsk& a) { return a.f.Situation(kOmenHuntingYield) && a.Sk(15) > 2; }, "magic.sit54_d14", nullptr, &MagicAsk::omenOnce},
    {[](MagicAsk& a) { return a.f.Situation(kOmenCowMagic); }, nullptr,
     [](MagicAsk& a) { return Words(a.W(kDeityCows) ? "magic.sit55_d17_asked" : "magic.sit55_hungry"); }, &MagicAsk::omenOnce},
    {[](MagicAsk& a) { return a.f.Situation(kOmenWarMagic); }, nullptr,
     [](MagicAsk& a) { return Words(a.W(18) ? "magic.sit56_d18_order" : "magic.sit56_d18_strong"); }, &MagicAsk::omenOnce},
    {[](MagicAsk& a) { return a.f.Situation(kOmenAskedMythwalk) && a.attempted == 0; }, nullptr,
     [](MagicAsk& a) { return Words(a.Sk(kMagic) > 3 ? MythwalkStrength(a) : "magic.sit57_risky"); }, &MagicAsk::omenOnce},
    {[](MagicAsk& a) { return a.f.Situation(kOmenDeity19Exploring) && a.Trader(); }, nullptr,
     [](MagicAsk& a) { return Words(a.W(1) || a.W(kDeityHealing) ? "magic.sit60_send_me" : "magic.sit60_d19_calls"); },
     &MagicAsk::omenOnce},
};

// Each free member, first row that holds: nerves, literacy and knowledge, the missing holy
// places, temples, and the luck in battle.
constexpr MagicRow kKnowledgeRows[] = {
    {HasTrait<8>, "magic.t8_nervous"},
    {[](MagicAsk& a) { return a.T(10) && !a.Place(11); }, "magic.t10_no_shrine_d11"},
    {[](MagicAsk& a) { return a.T(10) && a.c.BlessingState(11, 3) == 0; }, "magic.t10_learn_d11"},
    {[](MagicAsk& a) { return a.T(10) && a.c.UnknownBlessingCount(0) > 0; }, "magic.t10_many_unknown"},
    {[](MagicAsk& a) { return a.T(21) && !a.missing.empty(); }, nullptr,
     [](MagicAsk& a) {
         // RollDie counts from 1, so 1 is taken off for the index: with 3 sayings it gives 0, 1 or
         // 2. The row's condition has already ruled out an empty list, which would leave nothing
         // to index.
         return Words(a.missing[static_cast<size_t>(RollDie(static_cast<int>(a.missing.size())) - 1)]->line);
     }},
    {HasTrait<26>, "magic.t26_more_temples"},
    {HasTrait<30>, nullptr,
     [](MagicAsk& a) { return Words(a.Place(8) ? "magic.t30_d8_luck" : "magic.t30_d8_luck_no_place"); }},
};

// Each free member, first row that holds: the worshippers' holy places.
constexpr MagicRow kHolyPlaceRows[] = {
    {[](MagicAsk& a) { return a.W(kDeityTrade) && a.c.goods - 20 < a.devotion.goods; }, "magic.d9_hard_pressed"},
    {[](MagicAsk& a) { return a.W(kDeityTrade) && !a.Place(kDeityTrade); }, "magic.d9_no_place"},
    {[](MagicAsk& a) { return a.W(kDeityTrade) && a.c.TempleLevel(kDeityTrade) == 1; }, "magic.d9_enlarge"},
    {[](MagicAsk& a) { return a.W(5) && a.c.TempleLevel(5) == 1; }, "magic.d5_temple_glory"},
    {[](MagicAsk& a) { return a.W(6) && !a.Place(6); }, "magic.d6_bless_earth"},
    {[](MagicAsk& a) { return a.W(11) && !a.Place(11); }, "magic.d11_custom_shrine"},
    {[](MagicAsk& a) { return a.W(11) && a.c.TempleLevel(11) == 1; }, "magic.d11_enlarge"},
    {WorshipsDeity<15>, nullptr, [](MagicAsk& a) { return Words(a.Place(kDeityKingGod) ? "magic.d15_first" : "magic.d15_where"); }},
    {[](MagicAsk& a) { return a.W(19) && !a.Place(19); }, "magic.d19_spears"},
};

// Each free member, first row that holds: literacy, the gods' favour, the trickster's shrine.
constexpr MagicRow kFavourRows[] = {
    {HasTrait<10>, nullptr, [](MagicAsk& a) { return a.Place(11) ? Words("magic.t10_literacy") : Said{}; }},
    {HasTrait<17>, "magic.t17_keep_gods_happy"},
    {[](MagicAsk& a) { return a.W(kDeityTrickster) && RollDie(3) != 1; }, nullptr,
     [](MagicAsk& a) { return Words(a.Place(16) && OneIn(2) ? "magic.d7_rock" : "magic.d7_why_no_shrine"); }},
};

// Every member still free: the trickster the ring lacks, the tribe's Mythwalk, else the
// member's estimate of the clan's magic.
constexpr MagicRow kMagicLastWords[] = {
    {[](MagicAsk& a) { return a.Sk(kMagic) > 1; }, "magic.trickster_chances", nullptr, &MagicAsk::tricksterSpoke},
    {[](MagicAsk& a) { return (a.Sk(kLeadership) >= 3 || a.T(29)) && !Walked(a.c, 7); }, "magic.tribe_mythwalk_first", nullptr,
     &MagicAsk::tribeSpoke},
    {[](MagicAsk& a) { return (a.Sk(kLeadership) >= 3 || a.T(29)) && a.c.standing <= 14; }, "magic.tribe_myth_standing",
     nullptr, &MagicAsk::tribeSpoke},
    {Always, nullptr,
     [](MagicAsk& a) {
         const int16_t spread = static_cast<int16_t>(static_cast<int>(1 + a.base - a.Sk(kMagic)));
         return Words(BandOf(a.c.magic + RollDie(2 * spread) - spread).estimate);
     }},
};

}  // namespace

// The caller owns done, which records that a leader has given the line on which Mythwalk to make;
// passing it in as true suppresses that line. Mode 1, used by the Send Mythwalk dialog, adds the
// advice to found a tribe first. The count of walks has its own flag inside and is given at most
// once per call.
void CPlayerClan::AdviseMythwalks(int16_t mode, bool& done) {
    Frame f(*this);
    bool once = false;
    const bool tenYearGoal = ScriptVars[kVarTenYearGoalOpen].IsTrue();
    const int length = ScriptVarGetInt(kVarGameLength), performed = MythwalksPerformed(*this);
    f.EachFree([&](int s, const CPerson& p) {
        if (Skill(p, kLeadership) >= 3.7 && !done) {
            // Needs all three: the dialog's mode, the tribe's walk not yet made, and no tribe so
            // far. With mode 0 this line is never given.
            const bool tribeFirst = mode == 1 && !Walked(*this, 7) && tribe == 0;
            const char* goal =
                tenYearGoal ? MainDeityWalkMissing(*this, "mythwalk.goal_d5", "mythwalk.goal_d6", "mythwalk.goal_d15") : nullptr;
            // Founding a tribe comes first, then the open ten-year goal. The kingdom line needs
            // game length 2, a tribe and at most 3 walks made. Otherwise the main deity's walk is
            // urged as an honour, and the result may be null.
            const char* line = tribeFirst ? "mythwalk.found_tribe"
                               : goal     ? goal
                               : length == 2 && tribe > 0 && performed <= 3
                                   ? "mythwalk.kingdom"
                                   : MainDeityWalkMissing(*this, "mythwalk.honour_d5", "mythwalk.honour_d6", "mythwalk.honour_d15");
            // Without a line the flag stays clear and the member goes on to the test for Magic
            // below, so a leader with nothing to urge may still report the number of walks.
            if (line) {
                done = true;
                // Returns at once, so that a leader who also knows magic does not go on to give a
                // second line.
                return f.Say(s, line);
            }
        }
        if (Skill(p, kMagic) > 2 && !once) {
            // An open ten-year goal takes the count first. Without it, the count is given only in
            // games of length 2 and after year 1334; in other games nobody mentions it.
            if (tenYearGoal) {
                once = true;
                f.Say(s, "mythwalk.performed_goal", {Num(performed)});
            } else if (length == 2 && GameYear() > 1334) {
                once = true;
                const bool since = ScriptVars[kVarProphecySpoken].IsTrue();
                // Two choices are combined: whether any walk was made, and whether the variable
                // says the prophecy has been spoken. The number is passed in all four cases, even
                // when it is 0.
                const char* line = performed == 0 ? (since ? "mythwalk.performed_none_since" : "mythwalk.performed_none")
                                                  : (since ? "mythwalk.performed_since" : "mythwalk.performed");
                f.Say(s, line, {Num(performed)});
            }
        }
    });
}

// Runs from the trickster's joke and the figures for magic and upkeep down to estimates by the
// members still free. The last table has a row that always holds, so it takes everyone who is
// left; new counsel must go in before it.
void CPlayerClan::AdviseMagic() {
    Frame f(*this);
    const bool noTrickster = !RingHasWorshipper(DeityBit(kDeityTrickster), false);
    const bool mysteriesAllotted = MagicPoints(MagicArea::Mysteries) != 0;

    const int tricksterSlot = f.FirstFree([](const CPerson& p) { return p.Worships(kDeityTrickster); });
    // The speaker is chosen once, before the loop, and the loop does not stop at a match. A row
    // without a fixed line has its wording picked on the spot.
    for (const TricksterSituation& t : kTricksterSituations)
        if (f.Situation(t.situation)) f.Say(tricksterSlot, t.line ? t.line : t.pick());

    const Best magician = f.BestOf(kMagic);
    // The disease omen takes the place of the report on magic. With the healing blessing in force
    // the spirits are dealt with; otherwise the line below says to sacrifice if the blessing is
    // known, or to learn it.
    if (f.Situation(kOmenDiseaseSpirits) && HasBlessing(kDeityHealing, 1, 0)) {
        f.Say(magician.slot, "magic.sit23_cured");
    } else {
        const char* line = f.Situation(kOmenDiseaseSpirits) ? (BlessingState(kDeityHealing, 0) ? "magic.sit23_sacrifice" : "magic.sit23_learn")
                                           : BandOf(magic).line;
        // The id stays that of the main line, while the text may have a second sentence added when
        // the ring has no trickster. Both pieces are fetched separately and simply joined.
        f.SayText(magician.slot, line, Frame::Text(line) + (noTrickster ? Frame::Text("magic.trickster_would_help") : ""));
    }

    // The magician is left out, so the cost of the holy places is told by another member.
    const Best herder = f.BestOf(kAnimals, magician.person);
    const Devotion upkeep = YearlyDevotion(*this);
    f.Say(herder.slot, "magic.upkeep", {Num(upkeep.cows), Num(upkeep.goods)});

    // Warns before support actually runs out: with an upkeep of 20, a support of 24 brings the
    // warning and 25 does not.
    if (HolyPlaceSupport() < HolyPlaceUpkeepTotal() + 5) {
        for (int s = 0; s < kRingSeats; ++s) {
            if (!f.Free(s) || Skill(f.Member(s), kMagic) <= 2) continue;
            // Members with trait 26 ask for more worshippers and do not end the loop, so several
            // may say so. The first other member with Magic above 2 gives the plain warning and
            // closes the subject.
            if (Trait(f.Member(s), 26)) {
                f.Say(s, "magic.t26_need_worshippers");
                continue;
            }
            f.Say(s, "magic.as_many_as_supported");
            break;
        }
    }

    if (UnknownBlessingCount(0) > 0) {
        // The search starts with deity 15, so that deity is named whenever it still has something
        // to teach. Only if that test fails are others drawn by die.
        int d = 15;
        bool found = false;
        // The limit is needed because the blessings still unknown may all belong to deities left
        // out below, and then no roll would ever succeed. In that case found stays false and
        // nothing is said.
        for (int tries = 0; tries <= 100 && !found; ++tries) {
            found = UnknownBlessingCount(static_cast<int16_t>(d)) > 0 && d != 2 && d != kDeityTrickster && d != 10 && d != kDeityChaos && d != 16;
            // There is no roll after the final test, so the search makes at most 100 rolls and 101
            // tests, and each deity rolled is also tested.
            if (!found && tries < 100) d = RollDie(19);
        }
        if (found) {
            const int s = f.FirstFree([](const CPerson& p) { return Skill(p, kMagic) > 2.5; });
            // Either opening may be drawn, but the id handed to SayText below is the same for
            // both. The sentence on allotted mysteries is added only if Mysteries has points.
            std::string text = Frame::Text(OneIn(2) ? "magic.unknown_still" : "magic.unknown_learned", {WorldDeitySentenceName(d)});
            if (mysteriesAllotted) text += Frame::Text("magic.unknown_mysteries_allotted");
            f.SayText(s, "magic.unknown_still", text);
        }
    }

    MagicAsk a{*this, f, ScriptVarGetInt(kVarDrought), ScriptVarGetInt(kVarThreatChaos),
               ScriptVarGetInt(kVarMythwalkAttempted), upkeep};
    a.base = herder.person == -1 ? 0 : Cut(herder.value);
    // Gathers the sayings of deities without a holy place, for the trait 21 row to draw from. This
    // must be done before the knowledge rows run, or that row would find an empty list.
    for (const HolyPlaceSaying& saying : kHolyPlaceSayings)
        if (!HasHolyPlace(DeityBit(saying.deity))) a.missing.push_back(&saying);
    // Setting a flag to true beforehand counts its line as already spoken: no wish for a trickster
    // when the ring has one, and no talk of the tribe's Mythwalk once a tribe exists.
    a.tricksterSpoke = !noTrickster;
    a.tribeSpoke = tribe > 0;
    EachFreeSays(kTroubleRows, a);
    EachFreeSays(kMagicOmenLines, a);

    bool done = false;
    // Mode 0 leaves out the advice to found a tribe. The flag is local and not read afterwards, as
    // the tables below do not depend on it.
    AdviseMythwalks(0, done);

    if (HasHolyPlace(DeityBit(20))) f.Say(f.FirstFree([](const CPerson& p) { return Skill(p, kMagic) > 2; }), "magic.d20_yearly");

    EachFreeSays(kKnowledgeRows, a);
    EachFreeSays(kHolyPlaceRows, a);
    EachFreeSays(kFavourRows, a);
    EachFreeSays(kMagicLastWords, a);
}

// Answers first whether the time is right, then who is fit to go and what the walk might serve,
// and ends with the general counsel on magic.
void CPlayerClan::AdviseSendMythwalk() {
    Frame f(*this);
    const bool tooSoon = ScriptVars[kVarRecentMythwalkSeason].IsTrue(), recently = ScriptVars[kVarRecentMythwalk].IsTrue();
    const int omen = ScriptVarGetInt(kVarQuestOmen);
    const Best magician = f.BestOf(kMagic);
    // The tests run from the strongest objection to the mildest. A walk in the recent season
    // outranks any omen, and missing points for Quests outrank even good ones. The quest omen is
    // read by its sign: above 0 good, 0 neutral, below 0 against.
    f.Say(magician.slot, tooSoon       ? "send.too_soon"
                         : recently    ? "send.wait"
                         : MagicPoints(MagicArea::Quests) == 0 ? "send.unprepared"
                         : omen > 0    ? "send.good_omens"
                         : omen == 0   ? "send.good_chance"
                                       : "send.omens_against");
    // Counsel changes nothing the game keeps: the ring's deity test runs, and its variable is put back.
    const CScriptValue kept = ScriptVars[kVarSevenDeitiesRing];
    // The test leaves its result in the script variable. The value must be read after this call
    // and before the old one is restored two lines below.
    CheckRingDeities();
    const bool sevenDeities = ScriptVarGetInt(kVarSevenDeitiesRing) > 0;
    ScriptVars[kVarSevenDeitiesRing] = kept;
    f.Say(f.BestOf(kMagic, magician.person).slot, sevenDeities ? "send.seven_deities" : "send.fewer_deities");

    bool droughtOnce = false, walksRun = false, crisisOnce = false, questerOnce = false;
    const int drought = ScriptVarGetInt(kVarDrought);
    // Freedom is asked several times in one turn, because this member may speak at one step, and
    // AdviseMythwalks goes over the whole ring and may use other seats too. Without the repeated
    // tests a member could be given a second line.
    for (int s = 0; s < kRingSeats; ++s) {
        if (!f.Free(s)) continue;
        const CPerson& p = f.Member(s);
        if (!droughtOnce && drought >= 1 && Skill(p, kMagic) >= 2) {
            droughtOnce = true;
            f.Say(s, CanRaiseDeityLevel(9) ? "send.drought_known" : "send.drought_d15");
        }
        if (f.Free(s) && Skill(p, kLeadership) >= 3.7) {
            // The same rank of leader warns against another walk if one was made recently, and
            // otherwise starts the Mythwalk counsel. Each happens once; one run is enough, since
            // that call looks at all free members itself.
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
        // Fitness for the quest comes before the tribe. Once the line is spent, a later member
        // with high Magic may still speak of the tribe if the other test holds.
        if (Skill(p, kMagic) >= 4 && !questerOnce) {
            questerOnce = true;
            f.Say(s, recently ? "send.harder_after_quest" : "send.tough_and_wise");
        } else if ((Skill(p, kLeadership) >= 3 || Trait(p, 29)) && tribe == 0) {
            // While there is no tribe, the missing walk is named first. Once it is made, a
            // standing below 15 is the next obstacle: 14 brings the line and 15 does not.
            if (!Walked(*this, 7)) f.Say(s, "send.tribe_first");
            else if (standing < 15) f.Say(s, "send.stature");
        }
    }

    if (f.Situation(kOmenFavourableForMythwalk)) f.Say(f.FirstFree([](const CPerson& p) { return Skill(p, kMagic) >= 2; }), "send.sit21_favourable");

    const int chaos = ScriptVarGetInt(kVarThreatChaos);
    f.EachFree([&](int s, const CPerson& p) {
        // Each test returns after speaking, so the order decides for a member who fits several.
        // Chaos needs a threat above 2 here, while the row in the Magic counsel already speaks at
        // 2.
        if (p.Worships(18) && chaos > 2) return f.Say(s, "send.d18_chaos");
        // Trait 2 looks at the season's flag, while the lines after it look at the wider flag for
        // recent walks. The two variables are separate and may differ.
        if (Trait(p, 2)) return f.Say(s, tooSoon ? "send.t2_lesser_clan" : "send.t2_let_me");
        if (Trait(p, 3)) return f.Say(s, recently ? "send.t3_more_glory" : "send.t3_solves");
        if (p.Worships(kDeityKingGod) && !recently)
            return f.Say(s, CanRaiseDeityLevel(9) && CanRaiseDeityLevel(5) ? "send.d15_learn_myths" : "send.d15_kingship");
        if (Trait(p, 24) && recently) return f.Say(s, "send.t24_not_now");
        if (p.Worships(kDeityTrickster)) return f.Say(s, "send.d7_costumes");
        if (Trait(p, 17)) f.Say(s, recently ? "send.t17_too_frequent" : "send.t17_honours");
    });
    // Must stay last: its closing table gives a line to everyone still free, so nothing placed
    // after it would find a speaker.
    AdviseMagic();
}

}  // namespace wymr
