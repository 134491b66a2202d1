// The player clan's seasons: its own rules around the common season update (the year's
// totals, the end of a clan grown too small, Sacred Time magic, moods, the land and the
// harvest report) and the turn's reminders and situation scenes.
#include <algorithm>

#include "game/clan/record/tribe.h"
#include "game/clan/season/season_rules.h"
#include "game/scene/calendar/game_calendar.h"

namespace wymr {

using namespace season;

namespace {

// The sum is formed as an int and only then narrowed by Sat16, so adding to a value near the limit
// of int16_t does not wrap.
void AddTo(int16_t& v, int delta) { v = Sat16(v + delta); }

}  // namespace

// Runs the player's own steps around CClan::SeasonUpdate. A year has 11 units: date % 11 of 0 and
// 1 is season 1, 8 and 9 is season 5, and 10 alone is season 6, which therefore has no second
// unit. Much of the order matters, since the common update reads land and omens set above it and
// leaves deaths and scenes to be handled below it.
void CPlayerClan::SeasonUpdate(int16_t units) {
    const int date = ScriptGameDate, unit = date % 11, s = unit / 2 + 1;
    const bool firstUnit = unit % 2 == 0;
    if (unit == 0) YearStartTotals();
    // Too few people outranks too few cattle when both hold. The return skips the common update
    // too, so nothing else changes in this unit apart from the totals already reset above.
    if (HeadCount(*this) < 200 || cows < 60) {
        ScriptVarSetBool(HeadCount(*this) < 200 ? 671 : 670, true);
        QueueScene(578, -101);
        return;
    }
    // The list must be empty before the common update, because PersonsAge fills it and the test
    // further down takes whatever it holds as this unit's dead.
    NewlyDead().Clear();
    if (s == 6) SacredTimeMagic();
    // Cleared after SacredTimeMagic, which tests it. The flag can be set there only if the first
    // update to get this far falls in season 6.
    firstYear = false;
    // Raises the lowest of the three moods by one, and only while it is below zero. The strict
    // comparison lets the clan's mood win a tie, then the farmers'.
    if (unit % 2 == 0 && HasBlessing(kDeityHealing, 3, 3)) {
        int16_t* lowest = &mood;
        for (int16_t* m : {&farmersMood, &weaponthanesMood})
            if (*m < *lowest) lowest = m;
        if (*lowest < 0) ++*lowest;
    }
    if (YearOmen == kOmenHarmony) AddTo(mood, 1);
    if (YearOmen == kOmenRancour) AddTo(mood, -1);
    if (s == 2 && firstUnit) {
        ApplyYearlyRelations();
        if (Var(kVarYearlyGoodsTaken) != 0) SetGoods(goods - Var(kVarYearlyGoodsTaken));
        if (Owns(*this, 114)) {
            // The size of the fields sets the die: 290 fields roll a die of ten, and the roll is
            // the magic gained.
            const int e = RollDie(fields / 29);
            SetMagic(static_cast<int16_t>(magic + e));
            if (e < 6 && NeverPlayed(373)) QueueScene(374, -1);
            else if (e >= 6) QueueScene(375, -1);
        }
    }
    // Clearing these omens before the common update matters in the same call: HarvestReport runs
    // later in this unit and would otherwise report a bad harvest for them.
    if (s == 3 && firstUnit) {
        if (YearOmen == kOmenNoRain && (HasBlessing(kDeityKingGod, 2, 1) || Var(kVarYearOmen) < 0)) ClearYearOmen();
        if (YearOmen == kOmenNoSunshine && HasBlessing(5, 2, 3)) ClearYearOmen();
    }
    if (s == 4 && firstUnit) {
        if (YearOmen == kOmenSevereWinter) QueueScene(48, -1);
        if (YearOmen == kOmenMildWeather) {
            ChangeCows(*this, CountSuccesses(cows, 0.018, 1));
            horses = Sat16(horses + CountSuccesses(horses, 0.009, 1));
        }
        // Must come before the common update, where Overgrazing compares the herds with the
        // pasture left by this step.
        LandFollowsWorkers();
    }
    if (s != 6 && firstUnit) SeasonMoods();
    adultsAdded = 0;
    // The common update counts from (date + 1) % 11, one unit ahead of the tests here. At date %
    // 11 of 9 it does the work of season 6 while this method is still in season 5, and at 10 it is
    // already in season 1.
    CClan::SeasonUpdate(units);
    if (farmersMood > 0 && crafters.healthy > 1.5 * CrafterLimit()) AddTo(farmersMood, -1);
    // At date % 11 of 4 the common update has just done unit 5, the second unit of season 3, so
    // the harvest steps are over. The report clears omens and the taken percentage that
    // HarvestYield reads, so it cannot run earlier.
    if (s == 3 && firstUnit) HarvestReport();
    // Famine queues scene 68 during the common update, so this test has to follow it. RingHarmony
    // uses the flag.
    if (IsScenePending(68)) scene68Seen = true;
    if (NewlyDead().CountMembers() > 0) {
        ScriptVars[kVarNewlyDead] = NewlyDead();
        QueueScene(66, -1);
        CheckRingDeities();
    }
    // The chance grows with each battle beyond 30: 33 battles pass on a roll of 3 or less out of
    // ten, and 40 or more always pass the roll.
    if (battlesThisYear > 30 && !VarSet(kVarTutorial)) {
        const int r = RollDie(10);
        if (battlesThisYear - 30 >= r && IsSceneAvailable(517)) QueueScene(517, 0);
    }
    const uint32_t var109 = static_cast<uint32_t>(Var(kVarThreatUndead));
    // The values are compared as signed numbers and only a rise counts. The last value is stored
    // even without treasure 65, so gaining the treasure later does not set off the scene for an
    // old rise.
    if (static_cast<int32_t>(var109) > static_cast<int32_t>(lastVar109) && Owns(*this, 65)) QueueScene(378, 0);
    lastVar109 = var109;
    if ((s == 1 || s == 4) && HeadCount(*this) > 1200) AddTo(mood, -1);
}

void CPlayerClan::YearStartTotals() {
    goodsMadeThisYear = foodEatenThisYear = foodMadeThisYear = foodSpoiledThisYear = 0;
    newbornsThisYear = goodsTradedThisYear = 0;
    oneTimeSacrificeBonusUsed = false;
    yearStart[0] = cows;
    yearStart[3] = horses;
    yearStart[5] = Sat16(HeadCount(*this));
}

// Yearly step of season 6, run before the common update. Everything after the tutorial test is a
// possible loss of magic, which a clan still in the tutorial is spared.
void CPlayerClan::SacredTimeMagic() {
    AddTo(yearsAsClanType, 1);
    ScriptVarSetInt(kVarRecentMythwalkSeason, 0);
    if (!firstYear) ScriptVarSetBool(kVarTutorial, false);
    battlesThisYear = 0;
    if (Owns(*this, 117)) AddTo(weaponthanesMood, 3);
    AddTo(food, -Var(kVarSacredTimeFoodTaken));
    AddTo(magic, -Var(kVarSacredTimeMagicTaken));
    // The points are the chance out of ten: 3 points succeed on a roll of 1 to 3, and none can
    // never succeed.
    if (MagicPoints(MagicArea::Twelfth) >= RollDie(10)) {
        CShortList deities;
        // Each deity enters the list once per temple level, which weights the draw. Levels 2 and 1
        // give the first deity two chances in three.
        for (int16_t d = 1; d <= kDeities; ++d)
            for (int k = 0; k < TempleLevel(d); ++k) deities.Add(d);
        if (!deities.Empty()) {
            const int16_t d = deities[RollDie(deities.Size()) - 1];
            CShortList worshippers;
            for (int id = 1; id <= PersonCount(); ++id)
                if (Person(id)->IsLiving() && Person(id)->Worships(d)) worshippers.Add(static_cast<int16_t>(id));
            if (!worshippers.Empty()) {
                CPerson& p = *Person(worshippers.RandomElement());
                // BestSkillIndex counts from 1 while the skills array counts from 0.
                p.skills[p.BestSkillIndex() - 1] += 0.25;
            }
        }
    }
    if (VarSet(kVarTutorial)) return;
    int margin = 0;
    // The roll is made only if the area holds points. A lost roll clears the clan flag and sets a
    // variable that HarvestReport reads in the coming year; the crops below work the same way.
    if (MagicPoints(MagicArea::Herds) > 0 && !OpposedRoll(BestAnimals(-1), 2, margin)) {
        SetClanFlag(5, 0);
        ScriptVarSetBool(kVarMagicArea5Lost, true);
    }
    if (MagicPoints(MagicArea::Crops) > 0 && !OpposedRoll(BestPlants(-1), 2, margin)) {
        SetClanFlag(2, 0);
        ScriptVarSetBool(kVarMagicArea2Lost, true);
    }
}

// Compares the workers with the work the crops and herds need, then may turn spare pasture into
// wild land and untended fields into pasture. Each change has one chance in two.
void CPlayerClan::LandFollowsWorkers() {
    int w = static_cast<int>(thralls.healthy * 0.75 + farmers.healthy);
    if (HasBlessing(3, 2, 1)) w += static_cast<int>(farmers.healthy * 0.1);
    w += static_cast<int>(w * Var(kVarLandWorkersPercent) / 100.0 + 0.5);
    const int c = CropWorkNeed(false), h = HerdWorkNeed(false);
    // Both needs are divided by their sum below, so a clan without any land work must leave here.
    if (c + h <= 0) return;
    int cropWorkers = c, herdWorkers = h;
    // A surplus or a shortage is shared in proportion to the needs. With needs of 100 and 50, 180
    // workers are split 120 and 60, and 120 workers 80 and 40.
    if (c + h < w) {
        cropWorkers = c + (w - c - h) * c / (c + h);
        herdWorkers = h + (w - c - h) * h / (c + h);
    } else if (w < c + h) {
        cropWorkers = w * c / (c + h);
        herdWorkers = w * h / (c + h);
    }
    const int need = PastureNeeded();
    if (need < pasture) {
        // Herders beyond the need hold back some pasture, one unit for every 2.5 of them. With 500
        // pasture, 400 needed and 10 extra herders, 96 are spare and (96 + 2) / 3 = 32 turn wild.
        // A third rounded up never exceeds the spare land, so the herds keep what they need.
        const int spare = static_cast<int>(pasture - need - std::max(0, herdWorkers - h) / 2.5);
        if (spare > 0 && RollDie(2) == 1) {
            const int moved = (spare + 2) / 3;
            pasture = static_cast<int16_t>(pasture - moved);
            SetWildLand(Sat16(wildLand + moved));
        }
    }
    // A field takes 2.5 workers. With 200 fields and 400 workers, 160 can be worked, and about
    // half of the other 40 go back: (40 + 1) / 2 = 20.
    if (cropWorkers < fields * 2.5 && RollDie(2) == 1) {
        const int back = (static_cast<int>(fields - cropWorkers / 2.5) + 1) / 2;
        fields = static_cast<int16_t>(fields - back);
        pasture = Sat16(pasture + back);
    }
}

void CPlayerClan::SeasonMoods() {
    // Copied before RingHarmony is called below, so both flags agree there: a seen scene 68 costs
    // both of its points.
    scene68SeenLast = scene68Seen;
    AddTo(mood, Var(kVarSeasonMoodBonus));
    if (Owns(*this, 17) && farmersMood < -50) AddTo(farmersMood, 5);
    if (Owns(*this, 94)) AddTo(mood, 1);
    if (LivingPersonCount() < 18 && RollDie(2) == 1) AddRandomPerson();
    if (mood < 0 && HasBlessing(11, 2, 2)) AddTo(mood, 1);
    // The result runs from 1 to 6, so only a full score raises the mood, while 1 or 2 lowers it.
    const int t = RingHarmony();
    if (t < 3) AddTo(mood, -1);
    if (t > 5) AddTo(mood, 1);
    // The clan's mood and the groups draw toward each other when their signs differ. With mood 5,
    // weaponthanes -8 and farmers 2, the average is -3: the mood falls to 4, the weaponthanes rise
    // to -7 and the farmers stay. The division drops fractions, so an average of -0.5 counts as
    // zero.
    const int m = (weaponthanesMood + farmersMood) / 2;
    if (m < 0 && mood > 0) {
        AddTo(mood, -1);
        for (int16_t* g : {&weaponthanesMood, &farmersMood})
            if (*g < 0) ++*g;
    } else if (m > 0 && mood < 0) {
        AddTo(mood, 1);
        for (int16_t* g : {&weaponthanesMood, &farmersMood})
            if (*g > 0) --*g;
    }
}

void CPlayerClan::HarvestReport() {
    // The flags are copied to the script before they are cleared below, so the queued scene can
    // still read them.
    ScriptVarSetBool(kVarHarvestReportFlag1, harvestFlagA);
    ScriptVarSetBool(kVarHarvestReportFlag2, harvestFlagB);
    const int f = GameCalendar.forecast;
    int32_t scene = 0;
    // The order ranks the causes: scene 52 wins even over a high forecast, and a forecast of 7 or
    // more hides the lesser troubles of scene 53. A forecast of 2 to 6 without trouble queues
    // nothing.
    if (f < 2 || Var(kVarHarvestTakenPercent) > 5 || YearOmen == kOmenNoRain || YearOmen == kOmenNoSunshine) scene = 52;
    else if (f >= 7) scene = 54;
    else if (harvestFlagA || harvestFlagB || YearOmen == kOmenLateCropTrouble || VarSet(kVarMagicArea2Lost) || VarSet(kVarMagicArea5Lost) || YearOmen == kOmenMiddleCropTrouble) scene = 53;
    if (scene) QueueScene(scene, -1);
    harvestFlagA = harvestFlagB = false;
    if (YearOmen == kOmenLateCropTrouble || YearOmen == kOmenMiddleCropTrouble) ClearYearOmen();
    ScriptVarSetInt(kVarHarvestTakenPercent, 0);
}

void CPlayerClan::ApplyYearlyRelations() {
    for (auto& [c, r] : relations) {
        if (c < 1 || c > ClanCount()) continue;
        const CClan* other = ClanByIndex(c);
        if (!other->active || other->kind == kFactionClanKind || other == this) continue;
        // With enough diplomacy points for the die of four the change is 0 or +1. Otherwise it is
        // 0 or -1 without a feud, and -1 or -2 with one.
        int n = MagicPoints(MagicArea::Diplomacy) > 0 && MagicPoints(MagicArea::Diplomacy) >= RollDie(4) ? RollDie(2) - 1 : (r.feud == 0 ? 1 : 0) - RollDie(2);
        if (r.alliance && HasBlessing(8, 2, 2)) ++n;
        if (r.attitude > 0 && HasBlessing(11, 3, 3) && RollDie(2) == 1) ++n;
        if (YearOmen == kOmenLuckInRelations) n += 5;
        if (YearOmen == kOmenReputationSuffers) n -= 5;
        AddTo(r.attitude, n);
    }
    if (const CTribe* t = tribe > 0 ? TribeById(tribe) : nullptr) {
        // Each policy below pays goods per member, doubled for a clan that holds the kingship. Ten
        // members are worth 10, 70, 30 or 50 goods under policies 1 to 4.
        const int m = static_cast<int>(t->members.size()) * (holdsKingship ? 2 : 1);
        auto eachMember = [&](auto change) {
            for (const TribeMember& member : t->members)
                if (member.clan != index) change(Relation(member.clan).attitude);
        };
        switch (moodPolicy) {
        case 1: SetGoods(goods + m); break;
        case 2:
            SetGoods(goods + 7 * m);
            if (t->kingClan != index) AddTo(Relation(t->kingClan).attitude, -10);
            break;
        case 3:
            SetGoods(goods + 3 * m);
            // Drives attitudes away from zero, with zero itself falling to -3. Policy 4 raises the
            // negative ones and lowers the rest, zero included.
            eachMember([](int16_t& a) { AddTo(a, a > 0 ? 3 : -3); });
            break;
        case 4:
            SetGoods(goods + 5 * m);
            eachMember([](int16_t& a) { AddTo(a, a < 0 ? 3 : -3); });
            break;
        default: break;
        }
    }
    if (KingIsDead()) {
        ScriptVarSetInt(kVarTribalMood, Var(kVarTribalMood) - 3);
        AddTo(mood, -3);
    }
    const int h = HeadCount(*this);
    // A content clan suffers more from crowding. At 1400 heads a mood of zero or less loses 200 /
    // 50 + 2 = 6, and a mood above zero loses 200 / 10 + 5 = 25.
    if (h > 1200) AddTo(mood, -(mood <= 0 ? (h - 1200) / 50 + 2 : (h - 1200) / 10 + 5));
}

// Starts at 1 and gains one point for each of five tests that holds, so the result is 1 to 6.
// SeasonMoods relies on these bounds.
int16_t CPlayerClan::RingHarmony() {
    int t = 1;
    t += goods >= weaponthanes.healthy + crafters.healthy + nobles.healthy + NobleCount(5);
    t += food >= HeadCount(*this) / 11;
    t += !scene68SeenLast;
    t += !scene68Seen;
    t += std::any_of(crafts + 2, crafts + 7, [](int16_t c) { return c > 0; });
    return static_cast<int16_t>(t);
}

}  // namespace wymr
