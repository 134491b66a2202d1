// The player clan's turn: reminders about food, an empty ring, neglected rites, shortages of
// workers, hunters and warriors, and the situation rules that queue story scenes.
#include <algorithm>

#include "game/clan/record/tribe.h"
#include "game/clan/season/season_rules.h"
#include "game/scene/calendar/game_calendar.h"

namespace wymr {

using namespace season;

namespace {

// The reminder of a lasting state: since is set when the state starts; once it has lasted
// more than limit units the scene goes out and the count starts again.
bool Lasted(int16_t& since, int date, int limit) {
    // Zero means that no count is running. With a limit of 5 a state first seen at date 100 is
    // reported at 106, and the call after that starts a new count.
    if (since == 0) {
        since = static_cast<int16_t>(date);
        return false;
    }
    if (date - since <= limit) return false;
    since = 0;
    return true;
}

int16_t AttitudeOf(CClan& c, int clan) { return c.Relation(clan).attitude; }

}  // namespace

// Once the food warning is out, warned holds back the ring, rite and mythwalk reminders. Their
// dates stay as they are, so they come up at a later call instead of being lost.
void CPlayerClan::SeasonalAction() {
    const int date = ScriptGameDate, year = date / 11;
    const int heads = HeadCount(*this);
    // The food for one season, a unit for 11 people, doubled except at the third date of the year:
    // 1100 people are warned below 200, or below 100 then.
    int x = static_cast<int>(heads / 11.0 + 0.5);
    if (date % 11 != 2) x *= 2;
    bool warned = false;
    if (food < x && !IsScenePending(68) && SeasonOfDate(date + 1) != 3) {
        QueueScene(IsSceneAvailable(1665) ? 1665 : 55, -1);
        warned = true;
    }
    bool emptySeat = false;
    // Seats from 1 up share one timer, so a gap that moves from seat to seat keeps counting. Seat
    // 0 has a timer of its own below, with a shorter limit.
    for (int seat = 1; seat < kRingSeats; ++seat) {
        if (ring[seat] != -1) continue;
        emptySeat = true;
        if (ringGapSince == 0) ringGapSince = static_cast<int16_t>(date);
        else if (date - ringGapSince > 5 && !warned) {
            QueueScene(152, 0);
            ringGapSince = 0;
        }
    }
    // Only a ring with all these seats filled stops the count.
    if (!emptySeat) ringGapSince = 0;
    if (ring[0] == -1) {
        if (chiefSeatGapSince == 0) chiefSeatGapSince = static_cast<int16_t>(date);
        else if (date - chiefSeatGapSince > 3 && !warned) {
            QueueScene(150, 0);
            chiefSeatGapSince = 0;
        }
    } else {
        chiefSeatGapSince = 0;
    }
    // A pending scene 663 or 664 counts as the rite itself and puts reminder 56 off.
    if (IsScenePending(664) || IsScenePending(663)) lastReminder56 = static_cast<int16_t>(date);
    // last is a reference, so setting r.last in the loop changes the clan's own field even though
    // the table is const.
    const struct {
        int16_t& last;
        int early, late;
        int32_t scene;
    } reminders[] = {{lastReminder56, 25, 47, 56}, {lastReminder57, 24, 46, 57}};
    for (const auto& r : reminders)
        if (date - r.last > (year <= 1340 ? r.early : r.late) && !warned) {
            QueueScene(r.scene, 0);
            r.last = static_cast<int16_t>(date);
        }
    // At most once in 11 dates, which is a year, one of four counters may go up: rolls of 1 to 4
    // pick it and 5 to 7 change nothing.
    if (date - lastEventDraw > 10) {
        static constexpr int16_t kCounters[4] = {80, 83, 107, 109};
        const int r = RollDie(7);
        if (r <= 4) ScriptVarSetInt(kCounters[r - 1], Var(kCounters[r - 1]) + 1);
        lastEventDraw = static_cast<int16_t>(date);
    }
    // The date is also set when the reminder goes out, so a player who ignores it is asked again
    // only after the full wait.
    if (date - lastMythwalkDate > (year > 1340 && !VarSet(kVarTenYearGoalOpen) ? 82 : 60) && !warned) {
        QueueScene(61, 0);
        lastMythwalkDate = static_cast<int16_t>(date);
    }
    // The need is taken with the blessing, the workers without it: on 100 blessed fields 230
    // workers are enough, since the need is 227 and not 250.
    const bool cropsShort = CropWorkNeed(false) > CropWorkers(), herdsShort = HerdWorkNeed(false) > HerdWorkers();
    // These two timers run on from a shortage that has ended: the next one is reported at once.
    if ((cropsShort || herdsShort) && Lasted(foodShortSince, date, 5))
        QueueScene(cropsShort && herdsShort ? 58 : cropsShort ? 59 : 60, 0);
    // One hunter for 4 units of wild land is the most it bears: 30 hunters are too many on 100
    // units.
    if (4 * hunters.healthy > wildLand && Lasted(huntersShortSince, date, 9)) QueueScene(62, 0);
    if (year >= 1331) SituationScenes();
    // Unlike the timers above, this one is cleared as soon as there is a healthy weaponthane, so
    // each new lack gets its full wait.
    if (weaponthanes.healthy > 0) noWeaponthanesSince = 0;
    else if (Lasted(noWeaponthanesSince, date, 2)) QueueScene(151, 0);
}

// A list of rules in order of priority: most of them queue a scene and return, which hides those
// below. The kingFriction rule and the new feud don't return, so another scene can follow them.
// Dice stand last in most conditions and are rolled only when the rest holds; moving them changes
// the sequence of random numbers.
void CPlayerClan::SituationScenes() {
    const int year = ScriptGameDate / 11;
    // At difficulty 2 a kingFriction of 15 or more is needed, and the clan must be outside a
    // tribe.
    if (Var(kVarDifficulty) + 12 < kingFriction && tribe == 0 && !IsScenePending(634) && !IsScenePending(637) &&
        NeverPlayed(634) && !VarSet(kVarScenes634And637Condition)) {
        if (mythwalkActive[6]) QueueScene(634, static_cast<int16_t>(RollDice(2, 3)));
        else if (NeverPlayed(636)) QueueScene(637, static_cast<int16_t>(RollDice(2, 3)));
    }
    const int b = static_cast<int>(std::count(mythwalkActive, mythwalkActive + 10, true));
    if (holdsKingship && GameCalendar.gameLength != 1 && VarSet(kVarFirstTribesFlag)) {
        if (b > 2 && IsSceneAvailable(909) && year - Var(kVarScene909Year) > 10) {
            QueueScene(909, static_cast<int16_t>(RollDice(2, 6)));
            return;
        }
        if (b > 6 && IsSceneAvailable(1374) && !IsScenePending(909) && year - Var(kVarYearsLeft17) > 10) {
            QueueScene(1374, static_cast<int16_t>(RollDice(2, 6)));
            return;
        }
    }
    // Food covers less than half the need until the harvest. At difficulty 2 rolls of 3 to 6 pass,
    // and from 6 on the scene can't come.
    if (food * 2 < FoodNeedUntilHarvest() && IsSceneAvailable(513) && Var(kVarDifficulty) < RollDie(6)) return QueueScene(513, 0);
    // Rolled even when no grudge applies. Clan 41 adds 2 to it and so gets 3 to 5.
    const int d = RollDie(3);
    static constexpr struct {
        int16_t clan, below;
        int32_t scene;
        int8_t extra;
    } kGrudges[] = {{29, -55, 682, 1}, {30, -54, 684, 0}, {33, -55, 962, 1}, {41, -55, 963, 2}, {40, -46, 1461, 1}};
    // The first clan in the table that qualifies wins, however bad the others are. The limit
    // itself is not enough: clan 29 needs -56 or lower.
    for (const auto& g : kGrudges) {
        if (AttitudeOf(*this, g.clan) >= g.below || !IsSceneAvailable(g.scene)) continue;
        if (g.clan == 41 && VarSet(kVarNoScenes907And963)) continue;
        if (g.clan == 40 && Var(kVarThreatThird) <= 0) continue;
        QueueScene(g.scene, static_cast<int16_t>(d + g.extra));
        return;
    }
    // The mood thresholds by starting clan type: {type 1, type 2, others}.
    auto below = [this](int16_t mood, int t1, int t2, int others) {
        return mood < (startingClanType == 1 ? t1 : startingClanType == 2 ? t2 : others);
    };
    if (weaponthanes.healthy > 1 && RollDie(2) == 1) {
        const int allFarmers = farmers.Total();
        if (below(weaponthanesMood, -64, -84, -44) && IsSceneAvailable(711)) return QueueScene(711, 0);
        const int season = GameSeason();
        // Here and in some rules below the scene asked about is not the one queued: 494 and 493,
        // 627 and 626, 616 and 615, 708 and 707, 1046 and 1045.
        if (!CanUseBattleMagic() && IsSceneAvailable(494) && season != 1 && season != 3) return QueueScene(493, 0);
        if (below(weaponthanesMood, -89, -109, -69) && IsSceneAvailable(627)) return QueueScene(626, 0);
        if (weaponthanes.healthy > 2 && weaponthanesMood < 0 && farmersMood - weaponthanesMood > 12 &&
            IsSceneAvailable(616))
            return QueueScene(615, 0);
        if (allFarmers > 36 * weaponthanes.Total() && IsSceneAvailable(708) && RollDie(2) == 1 && year > 1330)
            return QueueScene(707, -1);
    }
    // Farmers' mood thresholds: type 1, type 0, others.
    const int fType = startingClanType == 1 ? 0 : startingClanType == 0 ? 1 : 2;
    // The columns differ from those of the weaponthanes: the mildest limits belong to type 0 here
    // and to type 2 there. At a mood of -70, type 0 has angry weaponthanes but farmers who still
    // hold.
    static constexpr int kFarmerAnger[2][3] = {{-64, -84, -44}, {-89, -109, -69}};
    if (farmersMood < kFarmerAnger[0][fType] && IsSceneAvailable(623) && RollDie(2) == 1) return QueueScene(623, 0);
    // Also reached when the coin for scene 625's milder neighbour 623 fails, so very angry farmers
    // get a second chance to speak up.
    if (farmersMood < kFarmerAnger[1][fType] && IsSceneAvailable(625) && RollDie(2) == 1) return QueueScene(625, 0);
    if (farmersMood < -20) {
        if (RecentRaidCount() > 4 && IsSceneAvailable(481) && RollDie(2) == 1) return QueueScene(481, 0);
        if (farmers.healthy < 18 * weaponthanes.healthy && IsSceneAvailable(455) && RollDie(2) == 1) {
            // With scene 1051 pending nothing is queued, yet the rules still end here.
            if (!IsScenePending(1051)) QueueScene(455, 0);
            return;
        }
    }
    // Stays null outside a tribe, so the rules below test t before they use it.
    const CTribe* t = tribe > 0 ? TribeById(tribe) : nullptr;
    if (holdsKingship) {
        if ((kingFriction < 10 || Var(kVarTribalMood) < -1) && Var(kVarScene747Condition) != -1360 && IsSceneAvailable(747)) return QueueScene(747, 0);
    } else if (Var(kVarTribalMood) < -40 && !VarSet(kVarNoScene1045) && t && t->kingClan > 0 && IsSceneAvailable(1046)) {
        return QueueScene(1045, 0);
    }
    if (t) {
        if (holdsKingship && ScriptVars[kVarKingClanSet].IsSet()) {
            CScriptValue set = ScriptVars[kVarKingClanSet];
            if (set.CountMembers() > 1 && IsSceneAvailable(868)) return QueueScene(868, 0);
        }
        for (const TribeMember& m : t->members) {
            if (m.clan == index || m.clan < 1 || m.clan > ClanCount()) continue;
            const CClan* other = ClanByIndex(m.clan);
            if (!other->active || other->holdsKingship) continue;
            const CClanRelation& r = Relation(m.clan);
            // The die is rolled for each clan that qualifies, so two such clans make the scene
            // likelier: 5 in 9 instead of 1 in 3.
            if (r.counter49 - r.counter91 > 3 && RollDie(3) == 1 && IsSceneAvailable(866)) return QueueScene(866, 0);
        }
        const int members = static_cast<int>(t->members.size());
        if (members < 5 && RollDie(4) == 1) {
            // Scenes 1407 and 552 exclude each other: neither is queued while the other is
            // pending.
            if (ClanCount() <= 50 && IsSceneAvailable(1407) && !IsScenePending(552)) return QueueScene(1407, 1);
            if (IsSceneAvailable(552) && !IsScenePending(1407)) return QueueScene(552, 0);
        }
        // Both marks are set before the two scenes are queued, and a pending 552 blocks the pair.
        if (members < 4 && Tribes().size() > 1 && RollDie(2) == 1 && !IsScenePending(552)) {
            ScriptVarSetInt(kVarSmallTribeScenesMark, 1);
            ScriptVarSetBool(kVarSmallTribeScenesQueued, true);
            QueueScene(340, 0);
            QueueScene(917, 0);
            return;
        }
    }
    // Active mythwalks hold this back only while both moods are at -10 or above; one mood below
    // that lets it through.
    if (kingFriction <= 2 && GameCalendar.gameLength == 1 && tribe == 0 && year >= 1340 &&
        !(b > 0 && weaponthanesMood >= -10 && farmersMood >= -10) && IsSceneAvailable(492))
        return QueueScene(492, 0);
    if (!IsScenePending(1168) && !IsScenePending(146) && RollDie(2) == 1) {
        int16_t worst = 0, most = -1;
        for (auto& [c, r] : relations) {
            if (c < 2 || (c >= 27 && c <= 44) || c > ClanCount() || !ClanByIndex(c)->active) continue;
            // Looks for the greatest resentment that has reached the limit without a feud. With a
            // limit of 50 and values of 40, 55 and 55, the first 55 wins, as a tie does not
            // replace it.
            if (r.feud == 0 && r.resentment >= Var(kVarNewEnemyResentment) && r.resentment > most) worst = c, most = r.resentment;
        }
        if (worst != 0) {
            CClanRelation& r = Relation(worst);
            // The feud starts here and not in the scene, which only reports it.
            r.alliance = 0;
            r.feud = 1;
            ScriptLoadClan(worst);
            ScriptVars[kVarNewFeudClan] = ScriptAccumulator;
            // Scene 1168 comes once in three, and not while 1170 is pending; otherwise it is 146.
            QueueScene(RollDie(3) != 1 || IsScenePending(1170) ? 146 : 1168, 0);
        }
    }
    if (farmers.healthy < 10 * thralls.Total() && Var(kVarThrallMorale) < -20 && IsSceneAvailable(1392)) return QueueScene(1392, 0);
    const int heads = HeadCount(*this);
    if (heads <= 1200) return;
    // Above 1200 people the rules go from the most crowded case down. 1250 people with a mood of 5
    // skip 506 and get 1452; at a mood of 10 or more, only food below 1250 brings 1450.
    if (heads > 1300 && IsSceneAvailable(506)) return QueueScene(506, 0);
    if (IsSceneAvailable(1452) && (mood < 10 || heads > 1600)) return QueueScene(1452, 0);
    if ((food < heads || heads > 1600) && IsSceneAvailable(1450)) QueueScene(1450, 0);
}

}  // namespace wymr
