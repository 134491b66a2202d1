// An exploring party's return: whether it got through, what it found at the place it
// reached, and the route it walked on the map.
#include <algorithm>

#include "game/clan/combat/raid_rules.h"
#include "game/clan/missions/mission_rules.h"
#include "game/clan/record/clan.h"
#include "game/clan/season/season_rules.h"
#include "game/clan/world/exploration_grid.h"
#include "game/clan/world/explored_routes.h"
#include "game/clan/world/known_clans.h"
#include "game/clan/world/world_content.h"
#include "game/clan/world/zone_model.h"

namespace wymr {

namespace {

using season::NeverPlayed;
using season::Var;
using season::VarSet;

// What variable 79 says of a place in the clan's own lands.
constexpr const char* kOwnLands = "within our own lands";

bool PlayedBefore(int32_t scene) { return !NeverPlayed(scene); }

// A bare scene such as {128} leaves hold false, so the route is marked on arrival. Scene 0 passes
// the choice on to OwnerScene and then to FallbackScene.
struct Finding {
    int32_t scene = 0;  // 0: nothing found yet
    bool hold = false;  // the scene marks the route itself
};

// The scene of a named place; none leaves the choice to the owner and the fallback roll.
Finding NamedPlaceScene(CClan& c, int place, const CMissionInfo& info) {
    switch (place) {
        case 1:
            if (NeverPlayed(653)) return {653};
            return {!VarSet(kVarNamedPlace1Condition) && IsSceneAvailable(653) ? 653 : 0};
        case 2: return {NeverPlayed(703) ? 703 : 0};
        case 3: {
            const int v = Var(kVarNamedPlace3Condition);
            // Zero gives one of two scenes at even odds. From 2 up, 790 is certain the first time
            // and then comes on one roll in six. A value of 1 finds nothing, so the later choices
            // apply.
            if (v == 0) return {RollDie(2) == 1 ? 851 : 782};
            if (v >= 2) return {NeverPlayed(790) || RollDie(6) == 1 ? 790 : 0};
            return {};
        }
        case 4: return {VarSet(kVarNamedPlace4Condition) && NeverPlayed(754) ? 754 : 129};
        case 5: return {892, true};
        case 6: {
            CScriptValue set;
            c.PersonSet(set, 18);
            if (set.CountMembers() + Var(kVarNamedPlace6Persons390) + Var(kVarNamedPlace6Persons348) >= 1) return {882};
            if (c.Relation(34).contact > 1) {
                if (c.treasures.TreasureOwned(47) || VarSet(kVarClan34NoRaids)) return {122, true};
                if (NeverPlayed(1112) || RollDie(3) == 1) return {1112};
                return {122, true};
            }
            const CPerson* leader = c.Person(info.leader);
            int margin = 0;
            // The leader's rating, or 0 when no leader is found, meets 4 to 7. A lost contest
            // stores its margin for the scene, and a margin above 3 also holds back the route.
            if (OpposedRoll(static_cast<int>(leader ? leader->Rating(13) : 0), RollDie(4) + 3, margin)) return {132};
            ScriptVarSetInt(kVarNamedPlaceContestMargin, margin);
            return {133, margin > 3};
        }
        // Places 7, 8, 9 and 11 share a pattern: the unplayed scene needs the right state of
        // magic, otherwise a standing scene comes that marks the route itself. Place 8 wants magic
        // at zero or below, the others at least 1.
        case 7: return PlayedBefore(1412) || c.magic < 1 ? Finding{130, true} : Finding{1412};
        case 8: return PlayedBefore(1408) || c.magic > 0 ? Finding{121, true} : Finding{1408};
        case 9:
            return PlayedBefore(1409) || c.magic < 1 || info.weaponthanes == 0 ? Finding{124, true} : Finding{1409};
        case 10: return {128};
        case 11: return PlayedBefore(1411) || c.magic < 1 ? Finding{123, true} : Finding{1411};
        case 12: return {NeverPlayed(1414) ? 1414 : 125};
        default: return {};
    }
}

// A stranger's land: a clan the player is neither at odds nor bound with.
int32_t OwnerScene(CClan& c, int16_t destZone) {
    const int16_t owner = zoneOwner(destZone);
    if (owner <= 1 || IsWanderingIndex(owner) || c.IsFeudingWith(owner) || c.IsAlliedWith(owner) || c.SameTribe(owner))
        return 0;
    if (ScriptVars[kVarScene1662Clan].ClanIndex() == owner) return 1662;
    const int32_t scene = IsSceneAvailable(1660) && RollDie(3) == 1 ? 1660 : 1669;
    ScriptVars[kVarOpponent] = ClanReference(owner);
    return scene;
}

// The fallback roll; 0 means a quiet journey.
int32_t FallbackScene(CClan& c) {
    const int r = VarSet(kVarTutorial) ? 2 : RollDie(8);
    int32_t scene = 0;
    switch (r) {
        case 1: scene = 698; break;
        case 2: scene = IsSceneAvailable(1141) ? 1141 : 0; break;
        case 3: scene = 781; break;
        // A late enough date brings 1108, and a higher bonus puts it off. With a bonus of 1 the
        // left side is 3, so date 14673 gives 1333 - 1330 = 3 and no scene, while 14674 gives 4
        // and the scene.
        case 4: scene = 2 * Var(kVarDifficultyBonus) + 1 >= ScriptGameDate / 11 - 1330 ? 0 : 1108; break;
        case 5: scene = 1213; break;
        case 6: scene = 1263; break;
        case 7: scene = 1430; break;
        default: scene = c.Relation(35).attitude < -25 && IsSceneAvailable(1344) ? 1344 : 0; break;
    }
    // A scene already played is dropped without another roll, so quiet journeys grow more frequent
    // as these scenes are used up.
    return scene && PlayedBefore(scene) ? 0 : scene;
}

}  // namespace

// MissionReturns calls this after adding the party back to the clan, so an outcome that costs
// people has to take them off again. The checks run from lost party to empty party, forced scenes,
// road danger and discovery, and the first that applies ends the work.
void CClan::ExplorationResults(CPendingScene& entry) {
    CMissionInfo& info = entry.mission;
    const auto becomes = [&entry](int32_t scene, int32_t sceneKind) { mission::Becomes(entry, scene, sceneKind); };
    const int16_t destZone = zoneAt(info.destX, info.destY);
    const bool known = mission::IsKnownPlace(*this, info.destX, info.destY);
    if (known) {
        ScriptVarSetText(kVarExplorationDirection, kOwnLands);
    } else {
        ScriptVarSetText(kVarExplorationDirection, zones.Empty() ? "unknown" : compassDirection(zones[0], info.destX, info.destY));
        // The roads grow safer with every new place seen.
        if (RollDie(3) == 1 && Var(kVarThreatRoads) > 1) ScriptVarSetInt(kVarThreatRoads, Var(kVarThreatRoads) - 1);
    }

    // DispatchMission chose 2 or 3 when the loss roll failed. The party was just counted as home,
    // so the same people and mounts are subtracted here; footmen stop at 0.
    if (info.purpose == 2 || info.purpose == 3) {
        becomes(info.purpose == 2 ? 109 : 1701, kSceneKindNews);
        SetWeaponthanes(static_cast<int16_t>(weaponthanes.healthy - info.weaponthanes));
        SetHorses(static_cast<int16_t>(horses - info.horses));
        farmers.healthy = static_cast<int16_t>(std::max(0, farmers.healthy - info.footmen));
        return;
    }
    if (info.footmen + info.weaponthanes == 0) return becomes(131, kSceneKindNews);
    if (VarSet(kVarExplorationReturns1108)) return becomes(1108, kSceneKindOrdinary);
    if (VarSet(kVarExplorationReturns1344)) return becomes(1344, kSceneKindOrdinary);

    int strength = info.footmen + info.weaponthanes + (HasBlessing(19, 2, 1) ? 1 : 0);
    // On known ground weaponthanes count twice: 10 footmen and 2 weaponthanes make 12, then 12 + 2
    // + 1 = 15.
    if (known) strength += info.weaponthanes + 1;
    // A travel time of -50 comes from ResumeMission and purpose 4 from DispatchMission; the 1000
    // off carries either past the roll. Otherwise strength 12 against a danger of 6 passes on
    // rolls of 1 to 6.
    const int danger = Var(kVarThreatRoads) + (Var(kVarRoadDanger) != 0 ? 100 : 0) - (info.travelTime == -50 || info.purpose == 4 ? 1000 : 0);
    const bool safe = strength - danger >= RollDie(10) || VarSet(kVarTutorial);

    if (!safe) {
        const CShortList between = knownClansToward(index, info.destX, info.destY);
        const int16_t waylayer = mission::WaylayerAmong(*this, between, known ? -2 : 0);
        mission::SetWaylayerVariable(waylayer);
        if (waylayer) {
            becomes(108, kSceneKindNews);
        } else {
            becomes(143, kSceneKindNewsNoClose);
            MissionWaylaid(kMissionExploration, info);
        }
        // Each point on the die is 5 percent of the group, and fractions are cut off. Of 10
        // footmen, a 3 kills 1 (from 1.5) and an 11 wounds 5 (from 5.5); a lone weaponthane comes
        // through, since 11 x 0.05 is below 1.
        int16_t fk = static_cast<int16_t>(RollDie(3) * info.footmen * 0.05);
        int16_t fw = static_cast<int16_t>(RollDie(11) * info.footmen * 0.05);
        int16_t wk = static_cast<int16_t>(RollDie(3) * info.weaponthanes * 0.05);
        int16_t ww = static_cast<int16_t>(RollDie(11) * info.weaponthanes * 0.05);
        if (fk < 0 || fw < 0 || wk < 0 || ww < 0) fk = fw = wk = ww = 0;
        ScriptVarSetInt(kVarOurFootmenKilled, fk);
        ScriptVarSetInt(kVarOurFootmenWounded, fw);
        ScriptVarSetInt(kVarOurWeaponthanesKilled, wk);
        ScriptVarSetInt(kVarOurWeaponthanesWounded, ww);
        BattleLosses1(0, fw, fk, ww, wk, nullptr, false);
        return;
    }

    int16_t x = 0, y = 0;
    MapPosition(x, y);
    const CHexCell from = pixelToHex(x, y), to = pixelToHex(info.destX, info.destY);
    const int r0 = from.row, c0 = from.column, r1 = to.row, c1 = to.column;
    const int radius = 3 - info.exploreZone;
    const auto markRoute = [&] {
        markLineExplored(r0, c0, r1, c1, radius);
        Achievements::reportExplorerProgress();
    };
    // DispatchMission took this treasure from the clan when the party left; a party that gets
    // through hands it back.
    if (info.treasure) GainTreasure(info.treasure);

    if (known) {
        const int r = RollDie(8);
        if (r <= 3) {
            becomes(1414 + r, kSceneKindOrdinary);
        } else {
            becomes(99 + r, kSceneKindNews);
            // Rolls 4 to 8 give scenes 103 to 107 and crafts 2 to 6. The craft entry changes from
            // -1 to 0 even if the scene was played before and is swapped for 102 below.
            if (crafts[r - 2] == -1) crafts[r - 2] = 0;
        }
        if (PlayedBefore(entry.id)) {
            becomes(102, kSceneKindNews);
            if (RollDie(10) == 1) RandomQuietReport(entry);
        }
        markRoute();
        return;
    }

    if (CPlayerClan* player = ThePlayerClan()) player->lastEventDraw = ScriptGameDate;
    Finding found;
    if (!VarSet(kVarTutorial)) {
        const CMapZone* zone = MapZone(destZone);
        found = NamedPlaceScene(*this, zone ? ExplorationPlaceOf(zone->name) : 0, info);
    }
    if (!found.scene && MapZone(destZone)) found.scene = OwnerScene(*this, destZone);
    if (!found.scene) found.scene = FallbackScene(*this);
    if (found.scene) {
        becomes(found.scene, kSceneKindOrdinary);
        const CPerson* leader = Person(info.leader);
        if (leader && leader->yearsOnRing > 0) ScriptVarSetInt(kVarReturnRollBonus, 1);
    } else {
        becomes(100, kSceneKindNews);
        if (RollDie(4) < 4) RandomQuietReport(entry);
    }
    if (found.hold) {
        // The hex line and radius are kept so that the scene can mark the same route later; a new
        // held route replaces this one.
        HeldExploredRoute() = {true, static_cast<int16_t>(r0), static_cast<int16_t>(c0), static_cast<int16_t>(r1),
                               static_cast<int16_t>(c1), static_cast<int16_t>(radius)};
    } else {
        markRoute();
    }
}

}  // namespace wymr
