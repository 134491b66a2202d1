// The land, herd and work rules: how the cows split into cattle, pigs and sheep on the
// clan's land, what the herds and fields need, who works them, and the yield forecasts.
#include <algorithm>

#include "game/clan/season/season_rules.h"
#include "game/scene/calendar/game_calendar.h"

namespace wymr {

using namespace season;

// Derives the herds from cows alone: 2 pigs and 2 sheep for each cow, cut to what the land
// carries. Callers pass null for the counts they don't want.
void CClan::LivestockSplit(int16_t* cattleKept, int16_t* pigs, int16_t* sheep) const {
    const int c = cows;
    // The terms are sheep (2 * c / 240), horses and cattle, each rounded down. 1200 cows and 72
    // horses need 10 + 2 + 30 = 42; on a pasture of 21, half the herd is kept: 600 cattle and 1200
    // sheep.
    int need = c / 120 + horses / 36 + c / 40;
    if (Owns(*this, 19)) need -= (c / 120) / 2;
    int kept = c, sheepCount = 2 * c;
    if (need > pasture) {
        kept = static_cast<int>(static_cast<double>(c) * pasture / need + 0.5);
        sheepCount = 2 * c * pasture / need;
    }
    // Wild land feeds 70 pigs a unit: 1200 cows would bring 2400 pigs, which need 34, so 20 units
    // hold 1400.
    const int pigCount = 2 * c / 70 > wildLand ? wildLand * 70 : 2 * c;
    // The sums run in int because doubling can leave 16 bits: 20000 cows make 40000 sheep, stored
    // as 32767.
    auto cap = [](int v) { return static_cast<int16_t>(std::min(v, 32767)); };
    if (cattleKept) *cattleKept = cap(kept);
    if (pigs) *pigs = cap(pigCount);
    if (sheep) *sheep = cap(sheepCount);
}

int16_t CClan::CattleKept() const {
    int16_t v;
    LivestockSplit(&v, nullptr, nullptr);
    return v;
}

int16_t CClan::PigCount() const {
    int16_t v;
    LivestockSplit(nullptr, &v, nullptr);
    return v;
}

int16_t CClan::SheepCount() const {
    int16_t v;
    LivestockSplit(nullptr, nullptr, &v);
    return v;
}

// Works on the herd after LivestockSplit has cut it, so the case of 1200 cows on a pasture of 21
// gives 5 + 2 + 15 = 22 and not the 42 of the full herd.
int16_t CClan::PastureNeeded() const {
    int16_t kept, sheep;
    LivestockSplit(&kept, nullptr, &sheep);
    int n = sheep / 240 + horses / 36 + kept / 40;
    if (Owns(*this, 19)) n -= (2 * cows / 240) / 2;
    if (Var(kVarPastureNeedAll) > 0) n += Var(kVarPastureNeedAll) * 3 / 40;
    if (IsPlayer() && Var(kVarPastureNeedPlayer) > 0) n += Var(kVarPastureNeedPlayer) / 40;
    return Sat16(n);
}

int16_t CClan::ManureYield() const { return Trunc(CattleKept() * 0.33); }

int16_t CClan::OxenNeeded(bool ignoreBlessing) const {
    const int n = fields * 2;
    return HasBlessing(3, 1, 0) && !ignoreBlessing ? Trunc(n * 0.8) : Sat16(n);
}

// 100 fields need 250 workers, or 227 with the blessing. Pass true to get the need without it, as
// the sharing of workers does.
int16_t CClan::CropWorkNeed(bool ignoreBlessing) const {
    return HasBlessing(3, 2, 1) && !ignoreBlessing ? Trunc(fields * 2.5 / 1.1) : Trunc(fields * 2.5);
}

// Each kind of animal is rounded down by itself: 600 cattle, 72 horses, 1400 pigs and 1200 sheep
// need 21 + 2 + 25 + 8 = 56.
int16_t CClan::HerdWorkNeed(bool ignoreBlessing) const {
    int16_t kept, pigs, sheep;
    LivestockSplit(&kept, &pigs, &sheep);
    const int n = kept / 28 + horses / 25 + pigs / 56 + sheep / 140;
    return HasBlessing(3, 2, 1) && !ignoreBlessing ? Trunc(n / 1.1) : Sat16(n);
}

namespace {

// The workers of the fields and herds before they are shared out.
int Workers(const CClan& c, bool withTreasure69) {
    // A thrall counts as three quarters of a farmer: 100 thralls and 400 farmers make 475. The
    // blessing adds a tenth of the farmers, giving 515.
    int w = static_cast<int>(c.thralls.healthy * 0.75 + c.farmers.healthy);
    if (c.HasBlessing(3, 2, 1)) w = static_cast<int>(c.farmers.healthy * 0.1 + w);
    if (withTreasure69 && Owns(c, 69) && c.RingHasWorshipper(DeityBit(3), true))
        w = static_cast<int>(c.farmers.healthy * 0.25 + w);
    if (c.IsPlayer()) w += static_cast<int>(w * Var(kVarLandWorkersPercent) / 100.0 + 0.5);
    return w;
}

// With too few workers each task gets its part in proportion: needs of 250 and 50 with 240 workers
// give 200 and 40. With enough, the share is the need itself. The first test avoids a division by
// zero.
int16_t ShareOf(int w, int share, int c, int h) {
    if (c + h <= 0) return 0;
    return Sat16(w < c + h ? w * share / (c + h) : share);
}

}  // namespace

int16_t CClan::CropWorkers() const {
    // The needs are taken without the blessing because Workers already counts it as extra hands.
    const int c = CropWorkNeed(true), h = HerdWorkNeed(true);
    return ShareOf(Workers(*this, true), c, c, h);
}

int16_t CClan::HerdWorkers() const {
    const int c = CropWorkNeed(true), h = HerdWorkNeed(true);
    // The treasure is left out here: it helps the fields and not the herds.
    return ShareOf(Workers(*this, false), h, c, h);
}

void CClan::HarvestStep() {
    harvestWork = CropWorkers();
    GainFood(static_cast<int16_t>(HarvestYield() / 2));
}

// The counterpart of HerdIsSmall; the two can't both hold. With 1000 people and enough oxen, 834
// to 1100 cows satisfy neither.
bool CClan::HasSpareCattle() { return cows > HeadCount(*this) * 1.1 && ManureYield() >= OxenNeeded(true); }

// At least 8 healthy ones, and one for every 60 people: 900 people need 15.
bool CClan::NeedsWeaponthanes() { return weaponthanes.healthy < 8 || weaponthanes.healthy * 60 < HeadCount(*this); }

bool CClan::HerdIsSmall() { return HeadCount(*this) > cows * 1.2 || ManureYield() < OxenNeeded(true); }

bool CClan::IsOvercrowded() {
    // The pasture term wraps at 16 bits and the room is cut to 16 bits, as the clan
    // screen always compared them.
    const int16_t grazing = static_cast<int16_t>(static_cast<int>(pasture * 40));
    // A pasture of 100 and 60 fields give 4000 * 0.1 + 60 * 7.2 = 832, and 832 people already
    // count as too many.
    const int16_t room = static_cast<int16_t>(static_cast<int>(grazing * 0.1 + fields * 7.2));
    return HeadCount(*this) >= room;
}

bool CClan::HasFewChildren() { return ChildCount() * 3 <= HeadCount(*this); }

bool CClan::ShortOfHorses() const {
    const int riders = weaponthanes.Total() + (nobles.Total() + NobleCount(5)) / 2;
    return horses <= riders;
}

// A forecast from healthy farmers alone, with no thralls. 100 fields yield 360 + 84 + 252 = 696;
// 200 of the 250 farmers needed make k 0.8 and so 556.8; 2 crop magic points add 8 percent, which
// rounds to 601 at a harvestFactor of 1.
int16_t CClan::HarvestEstimate() {
    const double f = fields;
    const double need = HasBlessing(3, 2, 1) ? f * 2.5 / 1.1 : f * 2.5;
    const int w = static_cast<int>(need);
    // A clan without fields needs nobody, so k is 1 and there is no division by zero. Surplus
    // farmers do not raise the yield above its full value.
    const double k = w <= 0 ? 1.0 : std::min(1.0, static_cast<double>(farmers.healthy) / w);
    double late = f * 0.5 * (Owns(*this, 34) ? 1.15 : 1.0), middle = f * 0.35, early = f * 0.15;
    if (Situation(*this, kOmenLateCropTrouble)) late *= 0.5;
    if (Situation(*this, kOmenMiddleCropTrouble)) middle *= 0.5;
    if (HasBlessing(6, 2, 1)) late *= 1.05, middle *= 1.025, early *= 1.025;
    const double total = (late * 7.2 + early * 5.6 + middle * 7.2) * harvestFactor * k;
    const int p = 4 * MagicPoints(MagicArea::Crops) + (HasBlessing(5, 2, 3) ? 3 : 0) + (HasBlessing(kDeityKingGod, 2, 1) ? 3 : 0);
    return Trunc(total * (1 + p / 100.0) * (Owns(*this, 33) ? 1.05 : 1.0) + 0.5);
}

void CClan::CheckCollapse() {
    const int h = HeadCount(*this);
    // Either shortage is enough. While scene 328 is pending a second clan has to wait, as both
    // would use the same script variables.
    if (!(h < 200 || cows < 100) || IsScenePending(328)) return;
    ScriptVarSetInt(kVarRaidCollapseState, cows < 100 ? -1355 : -1354);
    ScriptLoadClan(index);
    ScriptVars[kVarRaidCollapseClan] = ScriptAccumulator;
    CShortList l = AdjacentClans();
    l.RemoveAll(PlayerClanIndex());
    // Neighbours are drawn first and taken off the list, so the two names differ. When the list is
    // empty any other clan will do, with the first one excluded by except.
    auto draw = [&l, this](int16_t except) {
        if (l.Empty()) return RandomOtherClan(except);
        const int16_t c = l.RandomElement();
        l.RemoveAll(c);
        return c;
    };
    const int16_t c = draw(-1);
    ScriptVars[kVarRaidCollapseNeighbour1] = ClanReference(c);
    const int16_t d = draw(c);
    ScriptVars[kVarRaidCollapseNeighbour2] = ClanReference(d);
    QueueScene(328, 1);
    active = false;
}

int16_t CClan::FoodNeedUntilHarvest() {
    int seasons = 3 - (SeasonOfDate(ScriptGameDate) - 1);
    // Seasons 1, 2 and 3 leave 3, 2 and 1 to feed. From season 4 on the count runs into the next
    // year: season 4 gives 0 + 5 = 5, so 1100 people need 500.
    if (seasons <= 0) seasons += 5;
    return Sat16(HeadCount(*this) / 11 * seasons);
}

}  // namespace wymr
