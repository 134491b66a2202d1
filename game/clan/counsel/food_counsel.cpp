// Counsel of the Food screen, the Slaughter and Hunter dialogs, and the food-shortage lines
// that the Food screen gives first when the stores will not last until the harvest.
#include "game/clan/counsel/counsel_frame.h"
#include "game/clan/world/world_content.h"
#include "game/scene/dice/dice.h"
#include "game/scene/pending/pending_queue.h"
#include "game/scene/vars/script_vars.h"

namespace wymr {

using namespace counsel;

namespace {

// The farm quantities the food builders compare.
struct Farm {
    // Takes the figures once per build, so that the lines chosen afterwards compare the same
    // numbers. The order inside matters: carls and herders must be set before farmersShort and
    // thrallsCover read them, and the two ox figures before oxenShort.
    explicit Farm(CPlayerClan& c, const Frame& f) {
        carls = c.CropWorkNeed(false);
        herders = c.HerdWorkNeed(false);
        farmersShort = c.farmers.healthy < carls + herders;
        // A healthy thrall counts for three quarters of a farmer. With a need of 50, 44 farmers
        // and 8 thralls just cover it, since 44 + 6 = 50, while 7 thralls reach only 49.25 and do
        // not.
        thrallsCover = c.farmers.healthy + 0.75 * c.thralls.healthy >= carls + herders;
        oxenNeeded = c.OxenNeeded(false);
        oxenAvailable = c.ManureYield();
        oxenShort = oxenAvailable < oxenNeeded;
        crowded = c.IsOvercrowded();
        herdSmall = c.HerdIsSmall();
        foodShort = c.food < f.foodNeed;
        // Adds up what is still expected to come in and leaves the stores out, so this flag and
        // foodShort can differ. Good stores before a poor harvest set only this one; low stores
        // before a good harvest set only the other.
        harvestShort = c.HarvestEstimate() + c.HerdFoodEstimate() + c.HuntEstimate() < f.population;
        int16_t cattle, pigs, sheep;
        c.LivestockSplit(&cattle, &pigs, &sheep);
        // Each kind is divided on its own and its remainder dropped, not pooled. 500 sheep, 100
        // cattle and 36 horses need 2 + 2 + 1 = 5, while 239 sheep and 39 cattle without horses
        // need 0.
        pastureNeeded = sheep / 240 + cattle / 40 + c.horses / 36;
        wildNeeded = pigs / 70;
        // A quarter of the wild land, rounded down: 30 gives 7.5 and so 7. AdviseHunters measures
        // the healthy hunters against this number.
        hunterRoom = static_cast<int>(c.wildLand * 0.25);
    }
    int carls, herders, oxenNeeded, oxenAvailable, pastureNeeded, wildNeeded, hunterRoom;
    bool farmersShort, thrallsCover, oxenShort, crowded, herdSmall, foodShort, harvestShort;
};

// The bound is strict, so a skill of exactly 2 does not count, and one of the three skills is
// enough. The harvest lines and the later "enough food" line use this as their gate.
bool AnyFarmSkill(const CPerson& p) {
    return Skill(p, kAnimals) > 2 || Skill(p, kBargaining) > 2 || Skill(p, kPlants) > 2;
}

// A blessing's line by its state: in force, known, or still to learn.
const char* ByBlessing(CPlayerClan& c, int deity, int position, int slot, const char* active, const char* known,
                       const char* unknown) {
    // Being in force is tested first, because the state test below cannot tell an active blessing
    // from one that is merely known. Position matters only for this first test; the state is
    // looked up by deity and slot.
    if (c.HasBlessing(deity, position, slot)) return active;
    return c.BlessingState(deity, slot) != 0 ? known : unknown;
}

}  // namespace

// Works from the most particular speakers to the most general: worshippers, the best farmer and
// herder, one speaker for each remedy, then traits, and last the year's situation. The later
// passes go over free members only, so moving a pass changes who is left for the others.
void CPlayerClan::AdviseFoodShortage() {
    Frame f(*this);
    const Farm farm(*this, f);
    f.EachFree([&](int s, const CPerson& p) {
        if (p.Worships(kDeityCows)) f.Say(s, farm.oxenShort ? "shortage.d17_oxen_short" : "shortage.d17_last_resort");
        else if (p.Worships(kDeityTrickster)) f.Say(s, OneIn(2) ? "shortage.d7_mythwalk" : "shortage.d7_not_me");
    });
    const Best plants = f.BestOf(kPlants);
    if (Cut(plants.value) > 3) f.Say(plants.slot, farm.oxenShort ? "shortage.plants_dire" : "shortage.plants_slaughter");
    // The best farmer is passed as the person to leave out, so that one member who leads in both
    // skills is not picked twice.
    const Best animals = f.BestOf(kAnimals, plants.person);
    // Missing oxen outweigh the herder's skill. Only with enough oxen does the cut value decide:
    // below 4 gives the "few" line, 4 or more the "crops" line.
    f.Say(animals.slot, farm.oxenShort              ? "shortage.animals_no_oxen"
                        : Cut(animals.value) < 4    ? "shortage.animals_few"
                                                    : "shortage.animals_crops");
    bool trade = false, favors = false, mythwalk = false, ask = false;
    // Each remedy is offered once, and its flag is part of the condition, so a member who comes
    // too late for one remedy is still tried for the next. If two members have Bargaining 3, the
    // first speaks of trade, and the second may still speak of favors if Custom is 4 or more.
    f.EachFree([&](int s, const CPerson& p) {
        if (Skill(p, kBargaining) >= 3 && !trade) trade = true, f.Say(s, "shortage.trade");
        else if (Skill(p, kCustom) >= 4 && !favors) favors = true, f.Say(s, "shortage.favors");
        else if (Skill(p, kMagic) >= 4 && !mythwalk) mythwalk = true, f.Say(s, "shortage.mythwalk_d6");
        else if (Skill(p, kLeadership) >= 4 && !p.Worships(3) && !p.Worships(6) && !p.Worships(kDeityCows) && !ask)
            ask = true, f.Say(s, "shortage.ask_d6");
    });
    // The order of the tests is the precedence for a member with several traits, and it does not
    // follow the trait numbers. A member with trait 25 but Leadership of 2 or more fails the first
    // test and is tried for the other traits.
    f.EachFree([&](int s, const CPerson& p) {
        if (Trait(p, 25) && Skill(p, kLeadership) < 2) f.Say(s, "shortage.t25_steal");
        else if (Trait(p, 30)) f.Say(s, "shortage.t30_raid");
        else if (Trait(p, 17)) f.Say(s, "shortage.t17_worship_d6");
        else if (Trait(p, 14)) f.Say(s, "shortage.t14_stockpile");
        else if (Trait(p, 6)) f.Say(s, "shortage.t6_tired");
        else if (Trait(p, 4)) f.Say(s, "shortage.t4_we_all_die");
        else if (Trait(p, 2)) f.Say(s, "shortage.t2_scorn");
        else if (Trait(p, 8)) f.Say(s, "shortage.t8_failed");
        else if (Trait(p, 27)) f.Say(s, "shortage.t27_warned");
    });
    // One flag serves the whole switch, so the year's situation is mentioned by a single member:
    // the first free one whose skill fits it.
    bool once = false;
    f.EachFree([&](int s, const CPerson& p) {
        const bool magic = Skill(p, kMagic) > 2, herds = Skill(p, kAnimals) > 2;
        const char* line = nullptr;
        // A situation without a case leaves line null and nobody speaks. Cases about weather ask
        // for Magic above 2 and cases about beasts for Animals above 2; where ByBlessing is used,
        // its three numbers are deity, position and slot, in that order.
        switch (f.situation) {
        case 24: if (magic) line = ByBlessing(*this, 5, 2, 3, "shortage.sit24_active", "shortage.sit24_known", "shortage.sit24_unknown"); break;
        case 26: if (magic) line = ByBlessing(*this, 15, 2, 1, "shortage.sit26_active", "shortage.sit26_known", "shortage.sit26_unknown"); break;
        case 29: if (herds) line = "shortage.sit29_calving"; break;
        case 30: if (herds) line = ByBlessing(*this, 17, 1, 0, "shortage.sit30_active", "shortage.sit30_known", "shortage.sit30_unknown"); break;
        case 31: if (herds) line = "shortage.sit31_milk"; break;
        case 32: if (herds) line = ByBlessing(*this, 17, 2, 1, "shortage.sit32_active", "shortage.sit32_known", "shortage.sit32_unknown"); break;
        case 33: if (herds) line = "shortage.sit33_pigs"; break;
        case 34: if (herds) line = ByBlessing(*this, 6, 3, 3, "shortage.sit34_active", "shortage.sit34_known", "shortage.sit34_unknown"); break;
        default: break;
        }
        // The line is worked out for later members too, but the flag keeps them silent. Choosing a
        // line changes nothing by itself, so the extra work has no effect.
        if (line && !once) once = true, f.Say(s, line);
    });
}

namespace {

// What the rows read: the clan, the farm's quantities, the build's once flags, and the member
// asked.
struct FoodAsk {
    // The three references stand first because AdviseFood fills them by position in its braces.
    // They refer to the clan and to locals of that call, so a FoodAsk must not outlive it.
    CPlayerClan& c;
    Frame& f;
    const Farm& farm;
    bool foxPending = false;  // the scene of the fox's promise is queued
    // The member asked.
    const CPerson* p = nullptr;
    int s = -1;
    // Once flags over the whole build.
    bool situationOnce = false, foxOnce = false, okOnce = false, cropOnce = false, herdOnce = false;

    // These helpers follow p without testing it, and p starts out null. A row's condition may
    // therefore run only after the member has been set.
    bool T(int n) const { return Trait(*p, n); }
    bool W(int d) const { return p->Worships(d); }
    // Takes the skill keys and also 15, which is how the hunting rows can ask for a rating with
    // the same call that others use for Animals or Plants.
    double Sk(int key) const { return SkillOrRating(*p, key); }
};
using FoodRow = Row<FoodAsk>;

// Each free member, once over the block: the year's situation, or the promise to the fox.
constexpr FoodRow kFoodSituationRows[] = {
    {[](FoodAsk& a) { return a.f.Situation(kOmenHuntingYield) && a.Sk(15) > 2; }, "food.sit54_hunting", nullptr, &FoodAsk::situationOnce},
    {[](FoodAsk& a) { return a.f.Situation(kOmenCowMagic) && a.Sk(kAnimals) > 2; }, "food.sit55_cow_magic", nullptr,
     &FoodAsk::situationOnce},
    {[](FoodAsk& a) { return a.f.Situation(kOmenDeity6Weeping) && a.Sk(kPlants) > 2; }, "food.sit52_weeping", nullptr, &FoodAsk::situationOnce},
    {[](FoodAsk& a) { return ScriptVarGetInt(kVarWildlandPromise) != 0 && a.Sk(kPlants) > 2; }, "food.fox_wildland", nullptr,
     &FoodAsk::situationOnce},
};

// A proverb about cattle on a roll of 1 or 2; a 3 says nothing and the member goes on.
bool SayCattleProverb(FoodAsk& a) {
    // The die falls inside the row's condition, so the condition itself speaks and the row carries
    // no line. Two rolls in three give a proverb; returning false on the third leaves the member
    // open to the rows below.
    const int r = RollDie(3);
    if (r > 2) return false;
    a.f.Say(a.s, r == 1 ? "food.t21_cattle_wealth" : "food.t21_cattle_count");
    return true;
}

// Each free member, first row that holds: the fox's promise, proverbs, stockpiles, the
// fields that hide enemies, and beer.
constexpr FoodRow kFoodRemarkRows[] = {
    {[](FoodAsk& a) { return a.foxPending && a.Sk(15) > 2; }, "food.fox_hunters", nullptr, &FoodAsk::foxOnce},
    {[](FoodAsk& a) { return a.T(21) && !a.farm.herdSmall && SayCattleProverb(a); }, nullptr},
    {[](FoodAsk& a) { return a.T(14) && a.c.food < 2 * a.f.population; }, "food.t14_stockpile"},
    {HasTrait<30>, nullptr,
     [](FoodAsk& a) {
         // Wild land must make up at least a quarter of the three kinds together: with 20 wild, 30
         // pasture and 30 fields the bound is 80 / 4 = 20, which is just met. The coin is tossed
         // only after that test holds, and an empty Said stands for no line.
         const CPlayerClan& c = a.c;
         return c.wildLand >= (c.wildLand + c.pasture + c.fields) / 4 && OneIn(2) ? Words("food.t30_sneak") : Said{};
     }},
    {WorshipsDeity<7>, nullptr, [](FoodAsk&) { return OneIn(2) ? Words("food.d7_beer") : Said{}; }},
};

// A proverb of trait 21 (its die is cast even when a need replaces it), or the stores, the
// herds or the cropland that a herdsman or a farmer finds short; true when the member spoke.
bool SayFarmNeed(FoodAsk& a) {
    const Farm& farm = a.farm;
    // The proverb is only a default. A need found below overwrites it, and without trait 21 the
    // default is null, so the member speaks only if a need is found.
    const char* line = a.T(21) ? (OneIn(2) ? "food.t21_pasture" : "food.t21_early_fields") : nullptr;
    // Men are asked about herds and women about fields, and both put short stores ahead of their
    // own concern. A skilled man with full stores and a large enough herd keeps the proverb, or
    // stays silent if he has none.
    if (a.p->sex == 1 && a.Sk(kAnimals) > 2) {
        if (farm.foodShort) line = "food.stores_short";
        else if (farm.herdSmall) line = "food.not_enough_cattle";
    } else if (a.p->sex == 2 && a.Sk(kPlants) > 2) {
        if (farm.foodShort) line = "food.stores_short";
        else if (farm.crowded) line = "food.not_enough_cropland";
    }
    // The result tells the row table whether the member has spoken; false sends the member on to
    // the harvest and work rows.
    if (line) a.f.Say(a.s, line);
    return line != nullptr;
}

// The harvest that falls short, with the Sacred Time allotment it lacks.
Said HarvestShort(FoodAsk& a) {
    // The suffix names the area that got no points, not the one that has them. Crops 2 and Herds 0
    // give "harvest_short_herds"; both at 0 give "harvest_short_magic"; points in both give the
    // plain line.
    const bool crops = a.c.MagicPoints(MagicArea::Crops) > 0, herds = a.c.MagicPoints(MagicArea::Herds) > 0;
    return Words(crops && herds ? "food.harvest_short"
                 : crops        ? "food.harvest_short_herds"
                 : herds        ? "food.harvest_short_crops"
                                : "food.harvest_short_magic");
}

// Each free member, first row that holds: needs, the harvest, and the work of fields and herds.
constexpr FoodRow kFoodWorkRows[] = {
    {SayFarmNeed, nullptr},
    {[](FoodAsk& a) { return AnyFarmSkill(*a.p) && a.farm.harvestShort; }, nullptr, HarvestShort},
    {[](FoodAsk& a) { return AnyFarmSkill(*a.p) && !a.farm.foodShort; }, "food.situation_ok", nullptr, &FoodAsk::okOnce},
    {[](FoodAsk& a) { return a.Sk(kPlants) > 1; }, nullptr,
     [](FoodAsk& a) {
         // The need and the supply alternate in pairs: workers needed, oxen needed, farmers at
         // hand, oxen at hand. The order of the values has to match the places in the text.
         const Farm& farm = a.farm;
         return Words("food.cropland_work",
                      {Num(farm.carls), Num(farm.oxenNeeded), Num(a.c.farmers.healthy), Num(farm.oxenAvailable)});
     },
     &FoodAsk::cropOnce},
    {[](FoodAsk& a) { return a.Sk(kAnimals) > 1; }, nullptr,
     [](FoodAsk& a) {
         // Here the land for pigs comes before the land for the grazing herds, and the herders
         // needed come last. Changing this order would put the numbers in the wrong places of the
         // sentence.
         const Farm& farm = a.farm;
         return Words("food.livestock_work", {Num(farm.wildNeeded), Num(farm.pastureNeeded), Num(farm.herders)});
     },
     &FoodAsk::herdOnce},
};

// The treasures a member with trait 28 praises: the first owned one in this order.
struct TreasurePraise {
    int kind;
    const char* line;
};
constexpr TreasurePraise kTreasurePraise[] = {
    {72, "food.t28_treasure72"}, {123, "food.t28_treasure123"}, {15, "food.t28_treasure15"},
    {84, "food.t28_treasure84"}, {33, "food.t28_treasure33"},   {1, "food.t28_treasure1"},
};

bool SayTreasurePraise(FoodAsk& a) {
    // Stops at the first owned kind, so a clan that owns both 123 and 15 hears only of 123. With
    // none owned the result is false, and a member with trait 28 goes on to the rows about gods
    // and harvest.
    for (const TreasurePraise& t : kTreasurePraise)
        if (a.c.treasures.TreasureOwned(t.kind)) {
            a.f.Say(a.s, t.line);
            return true;
        }
    return false;
}

// Each free member, first row that holds: treasures, the hunters' god, and the harvest.
constexpr FoodRow kFoodHopeRows[] = {
    {[](FoodAsk& a) { return a.T(28) && SayTreasurePraise(a); }, nullptr},
    {WorshipsDeity<14>, nullptr,
     [](FoodAsk& a) { return Words(a.c.TempleLevel(kDeityHunting) > 0 ? "food.d14_sacrifice" : "food.d14_shrine"); }},
    {HasTrait<4>, "food.t4_harvest"},
    {[](FoodAsk& a) { return a.T(5) && a.f.seasonIndex != 2; }, "food.t5_hope"},
    {HasTrait<25>, "food.t25_rye"},
};

}  // namespace

// The counsel is given in layers, from lines that report figures down to fillers. A member who
// speaks early is no longer offered to the later layers, so the urgent lines have to come first.
// AdviseSlaughter also ends by calling this.
void CPlayerClan::AdviseFood() {
    Frame f(*this);
    const Farm farm(*this, f);
    // Has to run before the other lines, while the seats are still free; otherwise routine remarks
    // could take the members who should warn of hunger.
    if (farm.foodShort) AdviseFoodShortage();

    const Best plants = f.BestOf(kPlants);
    const int workers = farm.carls + farm.herders;
    if (farm.farmersShort) {
        // Farmers alone do not suffice here. Thralls who close the gap come first; failing that, a
        // harvest that still suffices turns the talk to land, and a poor one to the blessing, if
        // the clan does not know it. All four values are passed whichever line is chosen.
        const char* id = farm.thrallsCover && thralls.healthy >= 1 ? "food.farmers_short_thralls"
                         : !farm.harvestShort                      ? "food.farmers_short_land"
                         : BlessingState(3, 1) == 0                ? "food.farmers_short_blessing"
                                                                   : "food.farmers_short";
        f.Say(plants.slot, id, {Num(workers), Num(farmers.healthy), Num(thralls.healthy), WorldDeityName(3)});
    } else if (!farm.oxenShort && farm.crowded) {
        f.Say(plants.slot, "food.not_enough_cleared");
    } else if (!farm.oxenShort) {
        // The farmers left after herding, at 2.5 for each field, less the fields already there. 60
        // farmers, 10 herders and 17 fields give 50 / 2.5 - 17 = 3 more. The cast drops fractions,
        // so room for 0.8 of a field counts as 0 and gets the "tended" line.
        const int extra = static_cast<int>((farmers.healthy - farm.herders) / 2.5 - fields);
        f.Say(plants.slot, extra > 0 ? "food.cropland_room" : "food.cropland_tended",
              {Num(farm.carls), Num(fields), Num(extra)});
    } else {
        // Reached only when there are enough farmers but too few oxen, since a lack of farmers is
        // dealt with first.
        f.Say(plants.slot, HasBlessing(3, 1, 0) ? "food.oxen_short_blessed" : "food.oxen_short",
              {WorldDeityName(3), Num(farm.oxenNeeded), Num(farm.oxenAvailable)});
    }

    for (int s = 0; s < kRingSeats; ++s) {
        if (!f.Free(s)) continue;
        const int animals = Cut(Skill(f.Member(s), kAnimals));
        // An outright lack of pasture is tested before the near miss below. Either warning ends
        // the loop, so one member at most speaks of pasture.
        if (animals >= 2 && pasture < farm.pastureNeeded) {
            f.Say(s, "food.pasture_short", {Num(farm.pastureNeeded)});
            break;
        }
        // Warns while the margin is under 2. With a need of 10, a pasture of 10 or 11 gets this
        // line and 12 does not; 9 was already caught above.
        if (animals >= 2 && pasture - 2 < farm.pastureNeeded) {
            f.Say(s, LandSize() < wildLand ? "food.pasture_barely_clear" : "food.pasture_barely", {Num(farm.pastureNeeded)});
            break;
        }
        if (!farm.herdSmall) continue;
        if (animals == 2) f.Say(s, OneIn(2) ? "food.herds_too_small" : "food.need_more_cattle");
        else if (animals >= 3) f.Say(s, farm.oxenShort ? "food.herd_no_oxen" : "food.herd_trade_d17", {WorldDeityName(kDeityCows)});
        break;
    }

    // Takes the first free seat whatever the member's skills, since the warning about pigs asks
    // for no expertise. The margin works as it does for pasture: with a need of 4, wild land of 3
    // is short, 4 and 5 are barely enough, and 6 brings no line.
    const int pigSlot = f.FirstFree([](const CPerson&) { return true; });
    if (wildLand < farm.wildNeeded) f.Say(pigSlot, "food.pigs_short", {Num(farm.wildNeeded)});
    else if (wildLand - 2 < farm.wildNeeded) f.Say(pigSlot, "food.pigs_barely", {Num(farm.wildNeeded)});

    // One FoodAsk serves all four tables, so its once flags hold across the whole build. A fresh
    // one for each table would reset them.
    FoodAsk a{*this, f, farm};
    EachFreeSays(kFoodSituationRows, a);

    if (ShortOfHorses()) f.Say(f.FirstFree([](const CPerson& p) { return Skill(p, kCombat) >= 2; }), "food.few_horses");

    // Must be set before the remark rows run, because their first row reads it. The situation rows
    // above ask a script variable for their own fox line and do not need it.
    a.foxPending = IsScenePending(899);
    EachFreeSays(kFoodRemarkRows, a);
    EachFreeSays(kFoodWorkRows, a);
    EachFreeSays(kFoodHopeRows, a);
    // No once flag here: each farm-skilled member who is still free confirms the harvest. When the
    // harvest falls short the pass says nothing.
    f.EachFree([&](int s, const CPerson& p) {
        if (AnyFarmSkill(p) && !farm.harvestShort) f.Say(s, "food.enough_food");
    });
    // The last resort, with a lower bar: a skill of exactly 2 is enough here, while the pass above
    // asks for more than 2.
    f.EachFree([&](int s, const CPerson& p) {
        if (Skill(p, kAnimals) >= 2 || Skill(p, kPlants) >= 2) f.Say(s, "food.nothing_to_add");
    });
}

// Gives the lines about slaughter first and then hands the members who are left to AdviseFood.
// Nothing here changes the herds.
void CPlayerClan::AdviseSlaughter() {
    Frame f(*this);
    const Farm farm(*this, f);
    const Best herder = f.BestOf(kAnimals);
    // The gravest reason wins: empty stores now, then a harvest that will not reach, then a small
    // herd as a reason against. A clan with both short stores and a small herd is still told that
    // slaughter is needed.
    f.Say(herder.slot, farm.foodShort      ? "slaughter.needed"
                       : farm.harvestShort ? "slaughter.might_be_wise"
                       : farm.herdSmall    ? "slaughter.not_needed_short_cows"
                                           : "slaughter.not_needed");
    const Best second = f.BestOf(kAnimals, herder.person);
    f.Say(second.slot, "slaughter.herders_routine");
    bool cowsOnce = false, needOnce = false;
    f.EachFree([&](int s, const CPerson& p) {
        // The trickster's line is a default that the chain below may replace. A worshipper with
        // trait 5 speaks of ruin instead, and trait 27 replaces the line only while food or
        // harvest is short.
        const char* line = p.Worships(kDeityTrickster) ? "slaughter.d7_horse" : nullptr;
        if (Trait(p, 5)) line = "slaughter.t5_ruin";
        else if (Trait(p, 27) && (farm.foodShort || farm.harvestShort)) line = "slaughter.t27_heeded";
        else if (p.Worships(5)) line = "slaughter.d5_no_horses";
        else if (p.Worships(18)) line = "slaughter.d18_happy";
        if (line) return f.Say(s, line);
        // Once the lack of cows has been mentioned, the next skilled herder fails this test and
        // falls to the general line, which is also given once.
        if (Skill(p, kAnimals) > 2 && farm.herdSmall && !cowsOnce) {
            cowsOnce = true;
            f.Say(s, "slaughter.short_cows");
        } else if (Skill(p, kAnimals) >= 2 && !needOnce) {
            needOnce = true;
            f.Say(s, farm.foodShort ? "slaughter.have_to" : farm.harvestShort ? "slaughter.might_run_out" : "slaughter.no_need");
        }
    });
    bool once = false;
    f.EachFree([&](int s, const CPerson& p) {
        const bool plants = Skill(p, kPlants) > 2, animals = Skill(p, kAnimals) > 2;
        const char* line = nullptr;
        // At most one case fits, since the year has one situation number, and the flag below lets
        // one member speak of it. Situations not listed here bring no line.
        switch (f.situation) {
        case 3: if (plants) line = "slaughter.sit3_barley"; break;
        case 4: if (plants) line = "slaughter.sit4_wheat"; break;
        case 7: if (plants) line = "slaughter.sit7_hunting"; break;
        case 8: if (animals) line = "slaughter.sit8_game_scarce"; break;
        case 29: if (plants) line = "slaughter.sit29_calves"; break;
        case 30: if (plants) line = "slaughter.sit30_poor_calving"; break;
        case 32: if (plants) line = "slaughter.sit32_milking"; break;
        default: break;
        }
        if (line && !once) once = true, f.Say(s, line);
    });
    // Comes last so that the slaughter lines get the first choice of speakers. If stores are low,
    // this call also brings in the shortage lines.
    AdviseFood();
}

void CPlayerClan::AdviseHunters() {
    Frame f(*this);
    const Farm farm(*this, f);
    const int room = farm.hunterRoom, have = hunters.healthy;
    // Both flags are false when the numbers match. With 40 wild land there is room for 10: 8
    // hunters are few, 12 are too many, and 10 is neither, which is why the lines below need a
    // third wording.
    const bool few = have < room, tooMany = room < have;
    const int d14 = f.FirstFree([](const CPerson& p) { return p.Worships(kDeityHunting); });
    if (d14 >= 0) f.Say(d14, tooMany ? "hunters.d14_too_many" : "hunters.d14_at_least", {Num(room)});
    // The test on d14 guards the index into ring, as a negative slot means that no worshipper was
    // found. Otherwise the worshipper is left out, so that the best hunter is another person.
    const Best hunter = f.BestOf(15, d14 >= 0 ? ring[d14] : -1);
    f.Say(hunter.slot, few ? "hunters.room_few" : tooMany ? "hunters.room_many" : "hunters.room_equal", {Num(room)});

    bool childrenOnce = false, workersOnce = false;
    // Trait 26 speaks only at temple level 0 or 1; at other levels the member is tried for the
    // lines below.
    f.EachFree([&](int s, const CPerson& p) {
        if (Trait(p, 26) && TempleLevel(kDeityHunting) == 0) f.Say(s, "hunters.t26_shrine");
        else if (Trait(p, 26) && TempleLevel(kDeityHunting) == 1) f.Say(s, "hunters.t26_temple");
        else if (Skill(p, kLeadership) > 2 && !childrenOnce)
            childrenOnce = true, f.Say(s, tooMany ? "hunters.children_too_many" : "hunters.children_later");
        else if (Skill(p, kAnimals) > 2 || Skill(p, kPlants) > 2) {
            // A member with farming skill goes no further down this chain, even when the workers
            // line is already spent and nothing is said. Such a member stays available for the
            // passes that follow.
            if (farm.farmersShort) f.Say(s, "hunters.short_farmers");
            else if (!workersOnce) workersOnce = true, f.Say(s, "hunters.workers_needed", {Num(farm.carls + farm.herders)});
        } else if (Trait(p, 0)) f.Say(s, "hunters.t0_forest_folk");
        else if (Trait(p, 1)) f.Say(s, "hunters.t1_walking_dead");
        else if (Trait(p, 7)) f.Say(s, "hunters.t7_best_life");
        else if (Trait(p, 10) && have > 1) f.Say(s, "hunters.t10_fewer");
        else if (Trait(p, 30)) f.Say(s, "hunters.t30_dodge");
        else if (p.Worships(kDeityTrickster) && tooMany) f.Say(s, "hunters.d7_not_only_hunting");
    });

    bool fightOnce = false, serveOnce = false, battlesOnce = false, forestOnce = false;
    // The first two tests depend on the number of hunters, so with exactly enough of them a leader
    // falls through to the combat and service lines. Fighting is tested before moderate
    // leadership, and lines with a once flag pass later members on to the next test.
    f.EachFree([&](int s, const CPerson& p) {
        const double lead = Skill(p, kLeadership), combat = Skill(p, kCombat), magic = Skill(p, kMagic);
        if (lead >= 3 && few) f.Say(s, "hunters.carls_bow");
        else if (lead >= 4 && tooMany) f.Say(s, "hunters.fewer_rivals");
        else if (combat >= 3 && !fightOnce) fightOnce = true, f.Say(s, "hunters.fight_beside_point");
        else if (lead >= 2 && !serveOnce) serveOnce = true, f.Say(s, "hunters.serve_ring");
        else if (combat >= 2) f.Say(s, swordTradition != 0 ? "hunters.warriors_sword" : "hunters.warriors_spear");
        else if (combat == 1 && !battlesOnce) battlesOnce = true, f.Say(s, "hunters.win_battles");
        else if (lead == 1 && !forestOnce) forestOnce = true, f.Say(s, "hunters.follow_forest");
        else if (magic >= 4 && tooMany) f.Say(s, "hunters.other_tasks");
        else if (magic == 1) f.Say(s, "hunters.magic_hunters");
    });

    bool once = false;
    f.EachFree([&](int s, const CPerson& p) {
        const char* line = nullptr;
        if (f.Situation(kOmenHuntersToTheWoods) && Rate(p, 15) > 2) line = "hunters.sit7_woods";
        else if (f.Situation(kOmenHuntersToTheFarms) && Rate(p, 15) > 2) line = "hunters.sit8_farms";
        // Both omens share one flag, so a single good hunter speaks for whichever applies.
        if (line && !once) once = true, f.Say(s, line);
    });
    // Picks up those whom the earlier passes left silent. Trait 10, for example, was passed over
    // above when the clan has no more than one healthy hunter.
    f.EachFree([&](int s, const CPerson& p) {
        if (Trait(p, 10)) f.Say(s, "hunters.t10_sagas");
        else if (Trait(p, 19)) f.Say(s, "hunters.t19_consult");
        else if (Trait(p, 17)) f.Say(s, "hunters.t17_d15");
        else if (Trait(p, 25)) f.Say(s, "hunters.t25_d14");
    });
}

}  // namespace wymr
