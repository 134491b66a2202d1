// Every clan's season update: the season's work, the yearly steps of Sacred Time and the
// steps of every unit (healing, sickness, persons, grazing, food, goods, famine or births,
// upkeep, spoilage, deaths, herd growth and the blessing timers).
#include <algorithm>

#include "game/clan/season/season_rules.h"
#include "game/scene/calendar/game_calendar.h"
#include "game/scene/text/text_buffer.h"

namespace wymr {

using namespace season;

namespace {

// Magic area points: births, health and herds.
int BirthPoints(const CClan& c) { return c.MagicPoints(MagicArea::Births); }
int HealthPoints(const CClan& c) { return c.MagicPoints(MagicArea::Health); }
int HerdPoints(const CClan& c) { return c.MagicPoints(MagicArea::Herds); }

// Does the work that belongs to one season only. Here t is the unit of the year from 0 to 10, and
// units is how many units the call covers, so gains per unit are multiplied and single steps are
// repeated or added when it is 2.
void SeasonWork(CClan& c, int s, int t, int units) {
    const bool firstUnit = t % 2 == 0;
    switch (s) {
    case 1:
        // Half is added before truncation, which rounds the gain to the nearest cow: 240 cows give
        // 1.2 + 0.5, so one more. The next line works on the herd already raised here.
        if (Owns(c, 15) && c.cows > 0) ChangeCows(c, Trunc(c.cows * 0.005 + 0.5 + c.cows) - c.cows);
        if (Owns(c, 43) && c.cows > 0) ChangeCows(c, Trunc(c.cows * 0.0075 + 0.5 + c.cows) - c.cows);
        if (units == 2) {
            if (c.cows > 0) ChangeCows(c, 1);
            if (c.horses > 0) c.horses = Sat16(c.horses + 1);
        }
        if (c.IsPlayer() && Var(kVarCowsAtNextSeason) > 0) {
            ChangeCows(c, Var(kVarCowsAtNextSeason));
            // Cleared even if ChangeCows dropped the change, so the gift is tried just once.
            ScriptVarSetInt(kVarCowsAtNextSeason, 0);
        }
        // Sowing adds up over the units of season 1. HarvestYield compares the sum with five per
        // field, which is two units of work at 2.5 workers a field.
        c.sowing = Sat16(c.sowing + c.CropWorkers() * units);
        if (c.HasBlessing(3, 1, 0)) c.manure = Trunc(c.manure + c.ManureYield() * 1.25 * units);
        else c.manure = Sat16(c.manure + c.ManureYield() * units);
        break;
    case 2:
        if (firstUnit) c.sowing = Sat16(c.sowing + 1);
        break;
    case 3:
        c.HarvestStep();
        if (units == 2) c.HarvestStep();
        if (firstUnit && c.IsPlayer() && Var(kVarHarvestFoodTaken) > 0) {
            // A loss of food beyond the store is dropped, like every change that would leave it
            // below zero.
            if (c.food - Var(kVarHarvestFoodTaken) >= 0) c.GainFood(static_cast<int16_t>(-Var(kVarHarvestFoodTaken)));
            // Cleared whether or not the loss was applied, so a loss greater than the store is not
            // tried again in a later harvest.
            ScriptVarSetInt(kVarHarvestFoodTaken, 0);
        }
        if (units == 2) {
            if (c.TotalPopulation() > 0 && (!c.IsPlayer() || Var(kVarNoBirths) < 1)) c.AddNewborns(1);
            if (Owns(c, 104)) c.magic = Sat16(c.magic + RollDie(6));
            if (Owns(c, 84)) c.GainFood(15);
        }
        break;
    // Manure serves one harvest and is emptied here, after it. Sowing and harvest work last until
    // SacredTime clears them.
    case 5: c.manure = 0; break;
    default: break;
    }
}

// Turns the year for the people and their magic: children move up a cohort, then the magic of the
// head count and, for the player, of the ring is settled. It runs once a year, in unit 10 of the
// common count.
void SacredTime(CClan& c) {
    // The oldest cohort must join the adults before the shift overwrites it. The shift runs from
    // old to young, since the other direction would copy the youngest cohort into every place.
    c.GrowPopulation(c.children[14]);
    for (int i = 13; i >= 0; --i) c.children[i + 1] = c.children[i];
    c.children[0] = 0;
    if (Owns(c, 83)) {
        // A cohort gives what it has, up to three: a cohort never drops below zero.
        for (int i = 14; i >= 0; --i) {
            if (c.children[i] <= 1) continue;
            const int16_t moved = std::min<int16_t>(3, c.children[i]);
            c.children[i] = static_cast<int16_t>(c.children[i] - moved);
            if (i == 14) c.GrowPopulation(moved);
            else c.children[i + 1] = Sat16(c.children[i + 1] + moved);
        }
    }
    if (c.HasSpareCattle()) c.farmersMood = Sat16(c.farmersMood + 1);
    if (Owns(c, 101)) c.magic = Sat16(c.magic - RollDie(4));
    const int h = HeadCount(c);
    // Heads beyond 800 count three quarters and beyond 900 a half, so magic grows more slowly in a
    // large clan. For 1000 heads p is 875 + 50 = 925, which gives 9 magic, or 4 under the
    // ancestors' omen.
    const int p = h > 900 ? static_cast<int>((h - 900) * 0.5 + 875) : h > 800 ? static_cast<int>((h - 800) * 0.75 + 800) : h;
    c.magic = Sat16(c.magic + (Situation(c, kOmenAncestorsMagic) ? p / 200 : p / 100));
    if (!c.IsPlayer()) {
        c.magic = Sat16(c.magic + 1);
        // Clans the player does not lead spend their magic at once; the player's is kept.
        c.SpendMagic();
    } else {
        // A seat holding -1 is empty. It costs one magic, but it also skips the test of the ring's
        // sexes below.
        const bool emptySeat = std::find(std::begin(c.ring), std::end(c.ring), -1) != std::end(c.ring);
        if (emptySeat) c.magic = Sat16(c.magic - 1);
        if (c.ChiefWorshipsClanDeity()) c.magic = Sat16(c.magic + 1);
        if (Owns(c, 35) && c.RingHasWorshipper(DeityBit(kDeityTrickster), false)) c.magic = Sat16(c.magic + RollDie(2));
        if (!emptySeat) {
            int sexes = 0;
            for (int16_t id : c.ring)
                if (const CPerson* person = c.Person(id)) sexes |= 1 << (person->sex & 1);
            // Each sex sets its own bit, so 1 or 2 means a ring of one sex and 3 a mixed one. A
            // one-sex ring costs 5 magic at 1000 heads.
            if (sexes == 1 || sexes == 2) c.magic = Sat16(c.magic - h / 200);
        }
    }
    c.sowing = c.harvestWork = c.harvestBoost = 0;
}

// Heals the sick first and the wounded second, each up to a limit that does not depend on the
// units covered. In the calls of MovePeople, 0 stands for the healthy, 2 for the sick, 3 for the
// wounded and -1 for those who die.
void Healing(CClan& c) {
    const bool holyPlace = c.HasHolyPlace(DeityBit(kDeityHealing));
    int r = (holyPlace ? 5 : 3) + (c.HasBlessing(kDeityHealing, 1, 0) || c.HasBlessing(kDeityChaos, 1, 0) ? 3 : 0) + HealthPoints(c);
    int n = std::min<int>(c.SickCount(false), r);
    if (n > 0) c.MovePeople(static_cast<int16_t>(n), 2, 0);
    r = holyPlace ? 6 : 4;
    // The doublings come before the blessing and the health points are added, so those are not
    // multiplied. With both variables set and no holy place the limit is 4 x 2 x 2 = 16 plus the
    // additions. The second variable has no effect without the first.
    if (c.IsPlayer() && Var(kVarWoundedGroupsHealFaster) != 0) r *= 2;
    if (c.IsPlayer() && Var(kVarWoundedGroupsHealFaster) != 0 && Var(kVarWoundedHealFaster) > 0) r *= 2;
    r += (c.HasBlessing(kDeityHealing, 2, 1) ? 3 : 0) + HealthPoints(c);
    n = std::min<int>(c.WoundedCount(false), r);
    if (n > 0) c.MovePeople(static_cast<int16_t>(n), 3, 0);
}

void Sickness(CClan& c, int units) {
    if (!c.IsPlayer() || !VarSet(kVarNoSickness)) {
        // Each health point spares one person: 1100 heads give 6.6, and with 2 points 4 fall sick.
        // A result of zero or less moves nobody.
        int d = static_cast<int>(HeadCount(c) * 0.006 - HealthPoints(c));
        if (c.IsPlayer()) d -= Var(kVarFewerSick) / units;
        if (d > 0) c.MovePeople(static_cast<int16_t>(d), 0, 2);
    }
    c.SetWeaponthanes(c.weaponthanes.healthy);
    c.ThrallsChanged();
}

void ChildDeaths(CClan& c) {
    // The share is cut to a whole number before the points come off: 600 children give 3.6, so 3,
    // and one point leaves 2. The blessing may take the result to -1, which the last test ignores.
    int d = std::max(0, static_cast<int>(c.ChildCount() * 0.006) - HealthPoints(c) - BirthPoints(c));
    if (c.HasBlessing(10, 2, 0)) --d;
    if (d > 0) c.SetChildTotal(static_cast<int16_t>(c.ChildCount() - d));
}

// Ages the clan's persons, removes those who die and reports a mastered skill. Positions count
// from 1. The loop makes no more visits than there were persons at the start, so it ends even
// though the list shrinks under it.
void PersonsAge(CClan& c, int units) {
    bool reported = false;
    const int count = c.PersonCount();
    // A removal from the list moves the next person into place n.
    for (int seen = 0, n = 1; seen < count && n <= c.PersonCount(); ++seen) {
        CPerson& p = *c.Person(n);
        // Persons who are gone are stepped over, but those in death stage 1 or 2 are still handled
        // although they no longer count as living.
        if (p.status == kPersonAwayForGood || !(p.IsLiving() || p.deathStage == 1 || p.deathStage == 2)) {
            ++n;
            continue;
        }
        const bool protectedFromAge = (c.IsPlayer() && n == c.kingPerson &&
                                       (GameCalendar.gameLength == 1 || VarSet(kVarChiefProtected))) ||
                                      p.sickSeasons > 100 || VarSet(kVarTutorial);
        bool mastered = false;
        if (p.SeasonAging(units, c.SetupChoice(), protectedFromAge, mastered)) {
            if (c.IsPlayer()) {
                // The script and the list of the newly dead both take the person by position, so
                // they must be served before RemovePerson changes the positions. The player's
                // update reads that list afterwards.
                ScriptLoadPerson(c.index, static_cast<int16_t>(n));
                NewlyDead().AddPerson(n);
            }
            const int before = c.PersonCount();
            c.RemovePerson(n);
            // If the list did not get shorter, the dead person still stands at n and must be
            // stepped over, or the next pass would age the same one again.
            if (c.PersonCount() == before) ++n;
            continue;
        }
        // Only the first mastery found in an update is reported and marked here, so scene 65 is
        // queued at most once per call.
        if (mastered && c.IsPlayer() && !reported) {
            reported = true;
            ScriptLoadPerson(c.index, static_cast<int16_t>(n));
            // Copied directly after the load, because the accumulator is shared and a later script
            // call may replace its contents.
            ScriptVars[kVarNotedPerson] = ScriptAccumulator;
            ScriptVarSetInt(kVarBestSkillIndex, p.BestSkillIndex());
            QueueScene(65, -1);
            p.skillMastered = true;
        }
        ++n;
    }
}

// Takes animals when the pasture is smaller than the herds need. The early return also means that
// need is above zero in the division, given pasture that is not negative.
void Overgrazing(CClan& c) {
    const int need = c.PastureNeeded();
    if (need <= c.pasture) return;
    const double f = 1 - static_cast<double>(c.pasture) / need;
    // The missing share is spread over the 11 units of a year. With 400 pasture for a need of 500,
    // a fifth is missing, and 600 cows lose about 120 / 11 = 10. A herd too small for that loses
    // one animal, and an empty herd none.
    auto loss = [f](int16_t herd) { return std::min<int>(herd, std::max(1, static_cast<int>(herd * f) / 11)); };
    const int cows = loss(c.cows), horses = loss(c.horses);
    c.cows = static_cast<int16_t>(c.cows - cows);
    c.horses = static_cast<int16_t>(c.horses - horses);
    if (!c.IsPlayer()) return;
    CTextBuffer& b = SharedTextBuffer();
    b.Clear();
    if (cows > 0) AppendCount(b, cows, "cow", "cows");
    // The joining word is added only if cows were already written and horses follow, so a single
    // loss reads correctly alone.
    if (b.Length() > 0 && horses > 0) b.Append(" and ");
    if (horses > 0) AppendCount(b, horses, "horse", "horses");
    ScriptVarSetText(kVarOvergrazingText, b.Text());
    QueueScene(49, -1);
}

void FoodAndGoods(CClan& c, int units) {
    // HerdYield is a year's food, so a unit gets an eleventh of it. The division comes first and
    // drops the remainder: a yield of 1000 gives 90 a unit and 180 for two.
    c.GainFood(static_cast<int16_t>(units * (c.HerdYield() / 11)));
    const int x = c.HuntYield();
    if (x >= 11) c.GainFood(static_cast<int16_t>(units * (x / 11)));
    else if (RollDie(11) <= x) c.GainFood(1);
    c.GainGoods(Trunc(c.GoodsIncome() / 11 * units));
    int16_t kept, pigs, sheep;
    c.LivestockSplit(&kept, &pigs, &sheep);
    const double wool = sheep * 0.015 / 11 * units * (Owns(c, 98) ? 1.5 : 1.0);
    // The small shares are added together before the cast, so fractions that are worth nothing
    // alone can still make up a whole good.
    c.SetGoods(static_cast<int>(kept * 0.005 / 11 * units + c.goods + c.horses * 0.004 / 11 * units +
                                pigs * 0.0015 / 11 * units + wool + c.hunters.healthy * 0.5 / 11 * units));
}

// The famine of a unit whose food falls short of the need.
void Famine(CClan& c, int need) {
    const int s = need - c.food;
    // Part of the shortage kills and the rest sickens. A shortage of 20 means 9 dead and 11 sick:
    // up to 4 of the dead are children, and the others come from the sick, then the wounded, then
    // the healthy. A shortage of 3 or less kills nobody.
    const int s2 = std::max(0, s / 2 - 1);
    const int children = std::min(s2 / 2, static_cast<int>(c.ChildCount()));
    if (children > 0) c.SetChildTotal(static_cast<int16_t>(c.ChildCount() - children));
    int rest = s2 - children;
    for (int column : {2, 3}) {
        const int n = std::min<int>(rest, column == 2 ? c.SickCount(false) : c.WoundedCount(false));
        if (n > 0) c.MovePeople(static_cast<int16_t>(n), column, -1);
        rest -= std::max(0, n);
    }
    if (rest > 0) c.MovePeople(static_cast<int16_t>(rest), 0, -1);
    // The newly sick are moved after the deaths, so this famine does not also count them among the
    // sick it kills.
    c.MovePeople(static_cast<int16_t>(s - s2), 0, 2);
    c.SetWeaponthanes(c.weaponthanes.healthy);
    c.ThrallsChanged();
    c.ConsumeFood(c.food);
    if (c.IsPlayer()) {
        ScriptVarSetInt(kVarFamineDeaths, s2);
        ScriptVarSetInt(kVarFamineSick, s - s2);
        // The player's update looks for this scene when the common update returns and remembers it
        // for the ring's harmony.
        QueueScene(68, -1);
    }
    c.mood = Sat16(c.mood - s2);
}

// Called only for a unit whose food met the need, so a famine also means no births. The base rate
// is 7 in 100 heads a year, divided over 11 units; blessings and omens shift the rate of the
// single unit.
void Newborns(CClan& c, int units) {
    if (c.IsPlayer() && Var(kVarNoBirths) > 0) return;
    double r = BirthPoints(c) * 0.0015 + 0.07 / 11;
    if (c.HasBlessing(6, 1, 0)) r += 0.002;
    if (c.HasBlessing(19, 1, 0)) r -= 0.0015;
    if (Situation(c, kOmenMoreBirths)) r += 0.01;
    if (Situation(c, kOmenFewerBirths)) r -= 0.01;
    if (c.IsPlayer() && Var(kVarNewborns) != 0) {
        c.AddNewborns(static_cast<int16_t>(Var(kVarNewborns)));
        // These extra newborns come once. While births are forbidden the early return leaves the
        // variable as it is, so they are put off and not lost.
        ScriptVarSetInt(kVarNewborns, 0);
    }
    c.AddNewborns(static_cast<int16_t>(CountSuccesses(HeadCount(c), r, units)));
}

// Works out the share of the store lost in a year and takes an eleventh of it for each unit. With
// 500 heads, 1200 food and nothing else at work the share is 0.16 + 0.1, so one unit loses 28.
void Spoilage(CClan& c, int units, int seasonLeft) {
    const int h = HeadCount(c);
    double q = Owns(c, 72) ? 0.115 : 0.16;
    if (c.HasBlessing(6, 4, 2)) q -= 0.045;
    if (c.HasBlessing(kDeityHunting, 3, 2)) q -= 0.025;
    if (Situation(c, kOmenLessSpoilage)) q -= 0.1;
    if (Situation(c, kOmenVermin)) q += 0.05;
    if (c.food > 2 * h) q += 0.1;
    // A store above three times the head count meets both tests and so adds 0.2 in all.
    if (c.food > 3 * h) q += 0.1;
    // A low store spoils less, and only one of the three cases applies, the scarcest first.
    if (h * 0.25 > c.food) q -= 0.125;
    else if (h * 0.5 > c.food && (seasonLeft == 1 || seasonLeft == 4)) q -= 0.1;
    else if (h * 0.5 > c.food) q -= 0.05;
    // The deductions together can exceed the base share, so it is held at zero; otherwise spoilage
    // would create food.
    c.LoseFood(Trunc(std::max(0.0, q) * c.food / 11 * units));
}

// Called only in the first unit of a season. Breeding takes place in seasons 1 and 5, while the
// script's yearly takings and the trade routes are handled in each season.
void HerdGrowth(CClan& c, int s, int units) {
    if (Owns(c, 123)) ChangeCows(c, 1);
    if (s == 1 || s == 5) {
        int16_t kept, pigs, sheep;
        c.LivestockSplit(&kept, &pigs, &sheep);
        const bool short_ = kept < c.cows;
        // Larger herds breed more slowly. When the split keeps fewer cattle than the clan has, the
        // base rate is zero and only the bonuses are left.
        double r = short_ ? 0 : c.cows < 500 ? 0.0135 : c.cows < 750 ? 0.0108 : 0.009;
        r += HerdPoints(c) * 0.0015;
        if (c.IsPlayer()) r += Var(kVarCattleBreedingBonus) * 0.001;
        if (c.HasBlessing(kDeityCows, 1, 0)) r += 0.005;
        if (Situation(c, kOmenPoorCalving)) r -= 0.015;
        if (Situation(c, kOmenExtraCalves)) r += 0.015;
        ChangeCows(c, CountSuccesses(kept, r, units));
        if (Owns(c, 77) && HeadCount(c) > c.cows * 1.3) ChangeCows(c, std::min(5, static_cast<int>(c.cows * 0.05)));
        r = short_ ? 0 : 0.0045;
        r += HerdPoints(c) * 0.0015;
        if (c.HasBlessing(5, 1, 0)) r += 0.005;
        // The horses taken each season act twice: they lower the breeding rate here, and their
        // number leaves the herd below.
        if (c.IsPlayer()) r += (Var(kVarHorseBreedingBonus) > 0 ? 0.04 : 0) - Var(kVarHorsesTakenEachSeason) * 0.01;
        r *= c.horses > 400 ? 0.33 : c.horses > 200 ? 0.5 : c.horses > 100 ? 0.75 : c.horses > 50 ? 0.9 : 1;
        c.horses = Sat16(c.horses + CountSuccesses(c.horses, r, units));
        r = c.HasBlessing(6, 3, 3) ? 0.005 : 0;
        if (Situation(c, kOmenSwineTrouble)) r -= 0.015;
        if (Situation(c, kOmenExtraPigs)) r += 0.015;
        // The growth of pigs and sheep is also added to cows; LivestockSplit hands out the
        // separate figures.
        ChangeCows(c, CountSuccesses(pigs / 2, r, units));
        ChangeCows(c, CountSuccesses(sheep / 2, Owns(c, 1) ? 0.001 : 0, units));
    }
    if (c.IsPlayer()) {
        ChangeCows(c, -Var(kVarCowsTakenEachSeason));
        // Horses stop at zero, but ChangeCows drops a loss it cannot take in full. A loss of 15
        // leaves 10 horses at none and 10 cows at 10.
        c.horses = static_cast<int16_t>(std::max(0, c.horses - Var(kVarHorsesTakenEachSeason)));
    }
    c.TradeRoutesUpkeep(s);
}

void CountDown(uint8_t& timer, int units) {
    // Tested before subtracting because the timer is unsigned: 1 less 2 units would wrap to 255
    // instead of ending at 0.
    if (timer != 0) timer = static_cast<uint8_t>(timer > units ? timer - units : 0);
}

}  // namespace

// Runs one step of the year for a clan. Faction clans only regrow their people. For the others the
// order carries meaning: the season's work and healing come first, overgrazing cuts the herds
// before their food is counted, income arrives before the meals, and spoilage takes from what the
// meals leave.
void CClan::SeasonUpdate(int16_t units) {
    if (!active) return;
    if (kind == kFactionClanKind) {
        RegrowPeople();
        return;
    }
    const int date = ScriptGameDate;
    // The unit being entered, one ahead of the date; unit 10 wraps to unit 0 of season 1.
    const int t = (date + 1) % 11, s = t / 2 + 1;
    SeasonWork(*this, s, t, units);
    if (s == 6) SacredTime(*this);
    Healing(*this);
    Sickness(*this, units);
    ChildDeaths(*this);
    if (date / 11 >= 1330) PersonsAge(*this, units);
    Overgrazing(*this);
    FoodAndGoods(*this, units);
    // Each head eats one food a year. For 1000 heads a unit needs 90.9, rounded to 91, and two
    // units need 182.
    const int need = static_cast<int>(HeadCount(*this) * units / 11.0 + 0.5);
    // The treasure's food is added before the famine test, so a roll that covers the gap prevents
    // the famine altogether.
    if (need > food && Owns(*this, 18)) {
        const int extra = RollDice(3, 6);
        food = Sat16(food + extra);
        if (IsPlayer()) {
            ScriptVarSetInt(kVarTreasure18ShortageFood, extra);
            QueueScene(356, -1);
        }
    }
    if (need > food) {
        Famine(*this, need);
    } else {
        ConsumeFood(static_cast<int16_t>(need));
        Newborns(*this, units);
    }
    const int nobleMouths = nobles.Total() + NobleCount(5);
    // Nobles eat a fifth more on top of the common need. The amount is capped by the store, and a
    // lack of it has no further effect, unlike for the weaponthanes below.
    ConsumeFood(static_cast<int16_t>(std::min<int>(static_cast<int>(nobleMouths / 5.0 + 0.5), food)));
    const int e = static_cast<int>(weaponthanes.Total() / 5.0 + 0.5);
    if (e > food) {
        // Each missing food costs the weaponthanes one point of mood: 10 wanted with 4 in store
        // lowers it by 6 and empties the store.
        weaponthanesMood = Sat16(weaponthanesMood - (e - food));
        ConsumeFood(food);
    } else {
        ConsumeFood(static_cast<int16_t>(e));
    }
    // Spoilage goes by the season being left, taken from the date itself, while the steps around
    // it use the season being entered.
    Spoilage(*this, units, SeasonOfDate(date));
    if (s == 6) HolyPlaceUpkeep();
    SetGoods(static_cast<int>(goods - static_cast<float>(weaponthanes.Total() + nobleMouths) / 11.0f));
    // Three in a hundred adults a year, cut to a whole number for the unit: 1000 adults lose 2,
    // and a clan of 300 loses none.
    KillAdults(static_cast<int16_t>(TotalPopulation() * 0.03 / 11), true);
    if (t % 2 == 0) HerdGrowth(*this, s, units);
    // Chosen so that the changes come once a season: in its second unit, in a call that covers
    // both units, or in season 6, which has one unit only.
    if (IsPlayer() && (t % 2 == 1 || units == 2 || s == 6)) {
        ChangeCows(*this, static_cast<int16_t>(Var(kVarCowsEachSeason)));
        magic = static_cast<int16_t>(magic + static_cast<int16_t>(Var(kVarMagicEachSeason)));
    }
    if (Owns(*this, 23) && HerdIsSmall()) {
        // The treasure only ever adds to a herd that is short.
        const int add = std::min(1, static_cast<int>(HeadCount(*this) / 1.2 - cows) / 5);
        if (add > 0) ChangeCows(*this, add);
    }
    for (int d = 0; d < kDeities; ++d) {
        CountDown(recentSacrifice[d], units);
        for (uint8_t& b : blessingCountdown[d]) CountDown(b, units);
    }
    OtherClanDecisions();
}

}  // namespace wymr
