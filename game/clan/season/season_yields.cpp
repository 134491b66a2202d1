// The food of the harvest, the herds and the hunt, and the slow regrowth of the farmers and
// weaponthanes of the clans the player does not lead.
#include <algorithm>

#include "game/clan/season/season_rules.h"
#include "game/scene/calendar/game_calendar.h"

namespace wymr {

using namespace season;

// Multiplies the fields by the shares of sowing, manure and work done, splits the result into
// early, middle and late crops, and applies weather, omens and magic. Without fields it returns at
// once, which also keeps the divisions below from dividing by zero.
int16_t CClan::HarvestYield() {
    if (fields <= 0) return 0;
    const int forecast = GameCalendar.forecast;
    // Forecasts 1 and 7 are the extremes. Those between run evenly, with 2 giving 0.9, 4 giving
    // 1.0 and 6 giving 1.1.
    double w = forecast == 1 ? 0.5 : forecast == 7 ? 1.5 : forecast / 20.0 + 0.8;
    if (cropBlight > 0) w -= 0.075 * cropBlight;
    const double f = fields * 2.5;
    const int needed = static_cast<int>(f * 2), fieldsTwice = static_cast<int>(fields * 2.0);
    const double sown = sowing < needed ? static_cast<double>(sowing) / needed : 1.0;
    const double manureShare = static_cast<double>(manure) / fieldsTwice;
    // The scarcer of sowing and manure sets the limit, and the harvest work then multiplies it.
    // For 100 fields the full amounts are 500 sowing, 200 manure and 250 work; with 400, 120 and
    // 200 the share is 0.6 x 0.8 = 0.48.
    const double manured = manure < fieldsTwice && manureShare < sown ? manureShare : sown;
    const int workNeed = static_cast<int>(f);
    const double worked = harvestWork < workNeed ? static_cast<double>(harvestWork) / workNeed * manured : manured;
    if (Situation(*this, kOmenNoSunshine) || Situation(*this, kOmenNoRain)) w -= 0.1;
    const double d = fields * worked;
    // The early crop is not touched by the weather. The two crop omens below each halve one part
    // only, so late trouble costs more than middle trouble.
    double early = d * 0.15, middle = d * 0.35 * w, late = d * 0.5 * w * (Owns(*this, 34) ? 1.15 : 1.0);
    if (Situation(*this, kOmenLateCropTrouble)) late *= 0.5;
    if (Situation(*this, kOmenMiddleCropTrouble)) middle *= 0.5;
    if (HasBlessing(6, 2, 1)) middle *= 1.025, late *= 1.05, early *= 1.025;
    if (harvestBoost > 0) {
        // The roll is capped at the boost itself, so a boost of 20 adds at most 6 in a hundred.
        const double m = 1 + 0.003 * std::min(RollDice(3, harvestBoost), static_cast<int>(harvestBoost));
        early *= m, middle *= m, late *= m;
    }
    double total = (late * 7.2 + early * 5.6 + middle * 7.2) * harvestFactor;
    int p = 4 * MagicPoints(MagicArea::Crops) + (HasBlessing(5, 2, 3) ? 3 : 0) + (HasBlessing(kDeityKingGod, 2, 1) ? 3 : 0);
    if (IsPlayer()) {
        total -= std::min(Var(kVarHarvestTakenPercent), 100) * total / 100;
        p -= Var(kVarHarvestPointsLowered);
        // Taken from what the first loss left: 20 and then 50 percent leave 40 percent of the
        // harvest. The cap of 100 keeps either loss from turning the harvest negative.
        total -= std::min(Var(kVarSecondHarvestTakenPercent), 100) * total / 100;
    }
    const double yield = (total + p * total / 100) * (Owns(*this, 33) ? 1.05 : 1.0);
    return Trunc(yield + 0.5);
}

namespace {

// The cattle's part is kept beside the sum because the blessing in WithAreaAndBlessing counts
// cattle alone.
struct HerdFood {
    double food;  // before the herds area and the blessing
    double cattleTerm;  // cattle kept x 0.1 x cattle rate
};

// HerdYield asks for the player's corrections and HerdFoodEstimate leaves them out, so the two can
// differ for the player even when there is pasture enough.
HerdFood HerdFoodOf(const CClan& c, bool playerCorrections) {
    double sheepRate = 1, cattleRate = 0.8, pigRate = c.TempleLevel(6) != 0 ? 1 : 0.8;
    if (c.TempleLevel(kDeityCows) != 0) cattleRate = 1;
    if (playerCorrections && c.IsPlayer()) {
        const double k = Var(kVarHarvestPointsLowered) / 100.0;
        cattleRate -= k, pigRate -= k, sheepRate = 1 - k;
        pigRate -= Var(kVarPigRateLowered) / 100.0;
    }
    cattleRate = std::max(0.0, cattleRate);
    int16_t kept, pigs, sheep;
    c.LivestockSplit(&kept, &pigs, &sheep);
    const double cattleTerm = kept * 0.1 * cattleRate;
    return {cattleTerm + pigs * 0.044 * std::max(0.0, pigRate) + sheep * 0.011 * sheepRate, cattleTerm};
}

double WithAreaAndBlessing(const CClan& c, double food, double cattleTerm) {
    // Each point adds a twentieth of the food, and the blessing then adds a fifth of the cattle's
    // part. Food of 100 with 60 from cattle and 2 points comes to 110, and 122 with the blessing.
    food += c.MagicPoints(MagicArea::Herds) * food * 0.05;
    if (c.HasBlessing(kDeityCows, 2, 1)) food += cattleTerm * 0.2;
    return food;
}

// The hunt before the player's corrections; forecast tests the blessing the advisors see.
double HuntFood(const CClan& c, bool forecast) {
    // Wild land limits the hunt, one hunter for every four units: 200 wild land employ 50 hunters,
    // and more add nothing. The points of the hunting area count as extra hunters beyond that
    // limit.
    const int hunters = std::min<int>(c.hunters.healthy, static_cast<int>(c.wildLand * 0.25));
    const int a = c.MagicPoints(MagicArea::Hunting);
    double x = (hunters + a) * 2.5;
    if (c.TempleLevel(kDeityHunting) == 0) x *= 0.8;
    if (forecast ? c.HasBlessing(kDeityHunting, 1, 1) : c.HasBlessing(kDeityHunting, 2, 0)) x *= 1.1;
    const bool worshipper = c.RingHasWorshipper(DeityBit(kDeityHunting), false);
    // The treasure's half is taken from the plain figure, so neither the missing temple nor the
    // blessing changes it.
    if (Owns(c, 40) && worshipper) x += (hunters + a) * 2.5 * 0.5;
    if (Owns(c, 5)) x += hunters * 0.5;
    if (worshipper) x += 3;
    return x;
}

}  // namespace

int16_t CClan::HerdYield() {
    const HerdFood h = HerdFoodOf(*this, true);
    return Trunc(WithAreaAndBlessing(*this, h.food, h.cattleTerm));
}

int16_t CClan::HerdFoodEstimate() {
    HerdFood h = HerdFoodOf(*this, false);
    const int need = PastureNeeded();
    // Too little pasture reduces the estimate in proportion. HerdYield has no such step: in the
    // season update Overgrazing has already cut the herds by then. The cattle's part used for the
    // blessing is not reduced.
    if (need > pasture) h.food = h.food * pasture / need;
    return Trunc(WithAreaAndBlessing(*this, h.food, h.cattleTerm));
}

int16_t CClan::HuntYield() {
    const double x = HuntFood(*this, false);
    if (!IsPlayer()) return Trunc(x + 0.5);
    // The two percentages are added and taken once, so 10 and 20 take 30 percent, unlike the
    // harvest's losses, which follow one another.
    const int f = Var(kVarSecondHuntYieldTaken) + Var(kVarHuntYieldTaken);
    return Trunc(x - f * x / 100 + 0.5);
}

int16_t CClan::HuntEstimate() { return Trunc(HuntFood(*this, true) + 0.5); }

// Stands in for the whole season update of faction clans. Healthy people are added while a group
// is below its limit, and the wounded recover whether it is or not. Five clans do not regrow at
// all.
void CClan::RegrowPeople() {
    if (index == 28 || index == 35 || index == 36 || index == 38 || index == 43) return;
    const int y = GameYear() - 1330;
    int thaneLimit = 10, farmerLimit = 420;
    if (index == 31) farmerLimit = 400;
    // The limits of clans 34 and 41 shrink as the years pass. For clan 34 in year 60 of this count
    // they are 10 - 3 = 7 weaponthanes and 420 - 20 = 400 farmers.
    if (index == 34) thaneLimit = 10 - y / 20, farmerLimit = y > 20 ? 420 - (y - 20) / 2 : 420;
    if (index == 41) thaneLimit = 10 - y / 20, farmerLimit = 420 - y / 3;
    auto heal = [](CPopulationGroup& g) {
        // A thirtieth rounded up, so even one wounded recovers, 31 give two, and the number healed
        // never exceeds the wounded.
        const int k = (g.wounded + 29) / 30;
        g.healthy = Sat16(g.healthy + k);
        g.wounded = Sat16(g.wounded - k);
    };
    // The weaponthanes regrow on one roll in three, the farmers below in each call. The limit is
    // tested before two are added, so a group one short of it ends one above.
    if (weaponthanes.Total() < thaneLimit && RollDie(3) == 1) weaponthanes.healthy = Sat16(weaponthanes.healthy + 2);
    heal(weaponthanes);
    if (farmers.Total() < farmerLimit) farmers.healthy = Sat16(farmers.healthy + 2);
    heal(farmers);
}

}  // namespace wymr
