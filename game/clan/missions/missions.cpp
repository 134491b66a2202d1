// Missions of the player's clan: the party the mission screens propose, the party leaving with
// its cargo, and the emissary's and failed parties' return.
#include <algorithm>

#include "game/clan/combat/raid_rules.h"
#include "game/clan/missions/mission_rules.h"
#include "game/clan/record/clan.h"
#include "game/clan/season/season_rules.h"
#include "game/clan/world/exploration_grid.h"
#include "game/clan/world/explored_routes.h"
#include "game/clan/world/zone_model.h"
#include "game/scene/dice/dice.h"
#include "game/scene/interp/scene_interpreter.h"
#include "game/scene/interp/script_loaders.h"
#include "game/scene/omen/year_omen.h"
#include "game/scene/pending/pending_queue.h"
#include "game/scene/vars/script_vars.h"

namespace wymr {

namespace {

constexpr int16_t kStatusExploring = 13, kStatusTrading = 16, kStatusEmissary = 2, kStatusOtherMission = 1;

bool Flag(int n) { return ScriptVarGetInt(static_cast<int16_t>(n)) != 0; }

using mission::AddGuarded;
using mission::kGiftExchange;

// The cargo as the scenes read it.
void SetCargoVariables(int cows, int food, int goods, int horses) {
    ScriptVarSetInt(kVarOfferedCows, cows);
    ScriptVarSetInt(kVarOfferedFood, food);
    ScriptVarSetInt(kVarOfferedGoods, goods);
    ScriptVarSetInt(kVarOfferedHorses, horses);
}

void Queue(int32_t kind, const CMissionInfo& info) { QueueMissionEntry(kind, info); }

// The most of each offered kind a caravan takes, by its size 1..3.
struct CaravanCargo {
    int16_t cows, food, goods, horses;
};
constexpr CaravanCargo kCaravanCargo[3] = {{25, 25, 20, 4}, {50, 50, 40, 8}, {100, 100, 80, 16}};
// Each bit of kWantsAny (2, 8, 32, 128) sits just below an offer bit, so one purpose value holds
// offers and wants together.
constexpr int32_t kOffersCows = 4, kOffersFood = 16, kOffersGoods = 64, kOffersHorses = 256, kWantsAny = 0xaa;

// Loads what the purpose offers, capped by the clan's stock and the caravan's size;
// DispatchMission takes it from the stores afterwards. A caravan of size 2 that offers cows and
// wants something loads 50 of 70 cows. A gift caravan, or one that wants nothing in return, gets
// none of this cargo.
void LoadCaravan(const CClan& c, CMissionInfo& info) {
    info.cows = info.food = info.goods = info.tradeHorses = 0;
    if ((info.purpose & kGiftExchange) != 0) return;
    const CaravanCargo& most = kCaravanCargo[std::clamp<int32_t>(info.caravanType, 1, 3) - 1];
    if (info.purpose & kOffersCows) info.cows = std::min(c.cows, most.cows);
    if (info.purpose & kOffersFood) info.food = std::min(c.food, most.food);
    if (info.purpose & kOffersGoods) info.goods = std::min(c.goods, most.goods);
    if (info.purpose & kOffersHorses) info.tradeHorses = std::min(c.horses, most.horses);
    if ((info.purpose & kWantsAny) == 0) info.cows = info.food = info.goods = info.tradeHorses = 0;
}

// The n-th owned treasure kind counting upwards, or 0.
int16_t NthOwnedTreasure(const CClan& c, int n) {
    // The && order makes the count drop on owned kinds only. With 5, 9 and 20 owned, n = 2 gives
    // 9; an n of 0 or beyond the owned count gives 0.
    for (int t = 1; t <= kTreasureKinds; ++t)
        if (c.treasures.TreasureOwned(t) && --n == 0) return static_cast<int16_t>(t);
    return 0;
}

}  // namespace

namespace mission {

int PassageDanger(const CMissionInfo& info) {
    return ScriptVarGetInt(kVarThreatRoads) + (ScriptVarGetInt(kVarRoadDanger) != 0 ? 100 : 0) - (info.travelTime == -50 ? 1000 : 0);
}

int16_t Waylayer(CClan& player, CClan& target) { return WaylayerAmong(player, KnownClansBetween(player, target), 0); }

int16_t WaylayerAmong(CClan& player, const CShortList& between, int feudOffset) {
    const int f = player.FeudCount() + feudOffset;
    const int32_t v413 = ScriptVarGetInt(kVarRoadDanger);
    // An empty list or a road danger of 66 pushes the total so low that nobody waylays, and 67
    // pushes it up. The empty test comes first, which keeps an empty list from getting the 67
    // bonus. With 3 feuds, rolls of 1 and 2 out of 9 bring a waylayer.
    const int w = between.Size() == 0 || v413 == 66 ? f - 100 : v413 == 67 ? f + 100 : f;
    return RollDie(9) < w ? player.LeastLiked(between) : 0;
}

bool IsKnownPlace(const CClan& c, int x, int y) {
    const int16_t destZone = zoneAt(x, y);
    for (int16_t z : c.zones.Items()) {
        if (z == destZone) return true;
        if (const CMapZone* m = MapZone(z); m && m->labelX == x && m->labelY == y) return true;
    }
    return false;
}

void MarkRouteTo(const CClan& from, const CClan& target) {
    int16_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    from.MapPosition(x0, y0);
    target.MapPosition(x1, y1);
    markRouteExplored(x0, y0, x1, y1, 1);
    markZonesExplored(target.zones);
    Achievements::reportExplorerProgress();
}

void SetWaylayerVariable(int16_t clan) {
    if (clan) {
        // ScriptLoadClan leaves its result in ScriptAccumulator, so the copy has to follow at
        // once, before another load replaces it.
        ScriptLoadClan(clan);
        ScriptVars[kVarWaylayingClan] = ScriptAccumulator;
    } else {
        ScriptVarSetInt(kVarWaylayingClan, 0);
    }
}

void SetTreasureVariable(int16_t n, int16_t treasure) {
    if (treasure) ScriptVars[n].AssignInt(static_cast<int32_t>(kScriptTreasureTag) << 16 | treasure);
    else ScriptVarSetInt(n, 0);
}

}  // namespace mission

CInterruptedMission& InterruptedMission() {
    // One record serves all missions, so a second waylaid party overwrites the first.
    static CInterruptedMission record;
    return record;
}

// Keeps the mission so that ResumeMission can send it on. The people are already home, since
// MissionReturns adds them before the road is rolled, and the treasure goes back to the clan here.
// The other cargo is not returned to the stores; it stays in the record and the scene variables.
void CClan::MissionWaylaid(int32_t kind, const CMissionInfo& info) {
    CInterruptedMission& r = InterruptedMission();
    r.kind = kind;
    r.info = info;
    ScriptVarSetInt(kVarFootmen, info.footmen);
    ScriptVarSetInt(kVarWeaponthanes, info.weaponthanes);
    SetCargoVariables(info.cows, info.food, info.goods, info.tradeHorses);
    mission::SetTreasureVariable(159, info.treasure);
    if (info.treasure) GainTreasure(info.treasure);
}

void CClan::ResumeMission() {
    CInterruptedMission& r = InterruptedMission();
    SetCargoVariables(std::max<int16_t>(r.info.cows, 0), std::max<int16_t>(r.info.food, 0),
                      std::max<int16_t>(r.info.goods, 0), std::max<int16_t>(r.info.tradeHorses, 0));
    r.resumed = true;
    r.info.travelTime = -50;
    // MissionReturns counted the party as home, so people and mounts leave again. MissionWaylaid
    // did not put the cargo back into the stores, so it is not taken a second time.
    SetWeaponthanes(static_cast<int16_t>(weaponthanes.healthy - r.info.weaponthanes));
    SetHorses(static_cast<int16_t>(horses - r.info.horses));
    farmers.healthy = static_cast<int16_t>(std::max(0, farmers.healthy - r.info.footmen));
    Queue(r.kind, r.info);
}

void CClan::RandomQuietReport(CPendingScene& entry) {
    static constexpr int32_t kQuiet[10] = {112, 113, 114, 115, 116, 117, 118, 111, 119, 120};
    const int32_t scene = kQuiet[RollDie(10) - 1];
    // A report already played is not repeated. The entry then stays untouched, so the caller must
    // have given it a scene first.
    if (!season::NeverPlayed(scene)) return;
    entry.id = scene;
    entry.kind = -2;
}

int16_t CClan::SuggestedFootmen(int kind) {
    const int farmersHalf = farmers.healthy / 2;
    switch (kind) {
        case kMissionCattleRaid:
            // A cattle raid aims at no more than 15 fighters in all: with 40 footmen available and
            // 9 weaponthanes suggested, half is 20 but 15 - 9 = 6 is proposed.
            return static_cast<int16_t>(std::min(AvailableFootmen(kBattleRaid) / 2, 15 - SuggestedWeaponthanes(kind)));
        case kMissionExploration: return static_cast<int16_t>(std::min(farmersHalf, 10));
        case kMissionCaravan: return static_cast<int16_t>(std::min(farmersHalf, 9));
        case kMissionEmissary: return static_cast<int16_t>(std::min(farmersHalf, 5));
        case kMissionRaid: return static_cast<int16_t>(AvailableFootmen(kBattleRaid) / 2);
        default: return 0;
    }
}

int16_t CClan::SuggestedWeaponthanes(int kind) const {
    const int w = weaponthanes.healthy, rest = w - HalfWeaponthanes() / 2;
    switch (kind) {
        case kMissionCattleRaid: return static_cast<int16_t>(std::min(rest, 9));
        case kMissionExploration: return static_cast<int16_t>(std::min(w, 1));
        case kMissionCaravan: return static_cast<int16_t>(std::min(w, 2));
        case kMissionEmissary: return static_cast<int16_t>(std::min(w, 3));
        case kMissionRaid: return static_cast<int16_t>(rest);
        default: return 0;
    }
}

bool CClan::SameTribe(int16_t clan) {
    // Tribe 0 counts as no tribe, so two clans with 0 do not match; an index out of range gives
    // false instead of a lookup.
    if (tribe == 0) return false;
    const CClan* other = clan >= 1 && clan <= ClanCount() ? ClanByIndex(clan) : nullptr;
    return other && other->tribe == tribe;
}

// Sends a party out by editing info in place and taking people, mounts and cargo from the clan.
// True means nothing was queued here. False means the party is lost or turned back and its entry
// is already in the queue, so queueing it again would bring it back twice.
bool CClan::DispatchMission(int32_t kind, CMissionInfo& info) {
    CPlayerClan* player = ThePlayerClan();
    if (kind == kMissionExploration) {
        if (player) player->lastReminder57 = ScriptGameDate;
        if (Flag(257)) {
            info.travelTime = 2;
        } else {
            int16_t x = 0, y = 0;
            MapPosition(x, y);
            // Distance is the sum of both axes, not a straight line: 60 across and 50 down is 110
            // and keeps the normal time.
            const int distance = std::abs(x - info.destX) + std::abs(y - info.destY);
            if (distance < 100) --info.travelTime;
            if (distance > 300) ++info.travelTime;
            if (treasures.TreasureOwned(52)) --info.travelTime;
        }
    } else if (kind == kMissionCaravan) {
        LoadCaravan(*this, info);
    } else if (kind == kMissionEmissary) {
        if (player) player->lastReminder56 = ScriptGameDate;
        if (Relation(info.target).nearby) --info.travelTime;
    }
    CPerson* leader = Person(info.leader);
    if (leader)
        leader->status = kind == kMissionExploration ? kStatusExploring
                         : kind == kMissionCaravan   ? kStatusTrading
                         : kind == kMissionEmissary  ? kStatusEmissary
                                                     : kStatusOtherMission;
    if (leader && treasures.TreasureOwned(26) && treasures.Bearer(26) == info.leader) {
        treasures.bearer[26 - 1] = -1;
        ScriptVarSetInt(kVarTreasure26BearerMark, -1368);
    }

    SetWeaponthanes(static_cast<int16_t>(weaponthanes.healthy - info.weaponthanes));
    SetHorses(static_cast<int16_t>(horses - info.horses));
    AddGuarded(cows, -info.cows);
    farmers.healthy = static_cast<int16_t>(std::max(0, farmers.healthy - info.footmen));
    AddGuarded(food, -info.food);
    SetGoods(goods - info.goods);
    SetHorses(static_cast<int16_t>(horses - info.tradeHorses));
    info.treasure = 0;

    if (kind == kMissionExploration) {
        if (treasures.TreasureOwned(38)) {
            info.treasure = 38;
            LoseTreasure(38);
        }
        // g is the number of sides on the loss roll before risk is added, so each point makes a
        // loss less likely. A leader rated 3, with no other changes, rolls a ten-sided die and is
        // lost on a 1.
        int g = 7 + static_cast<int>(leader ? leader->Rating(13) : 0);
        if (leader) {
            if (leader->Worships(kDeityTrade)) g += 2;
            if (leader->Worships(kDeityHunting)) g += 1;
            if (leader->Worships(19)) g += 2;
        }
        if (treasures.TreasureOwned(42)) ++g;
        if (hunters.healthy < 12) g -= 2;
        // A party bound for the clan's own lands is hardly ever lost.
        if (zones.Contains(zoneAt(info.destX, info.destY))) {
            --info.travelTime;
            g += 100;
        } else {
            if (YearOmen == kOmenExploringUrged) RemovePendingScene(405);
            if (Flag(386)) g -= 10;
            if (YearOmen == kOmenDeity19Exploring) g -= 100;
            if (info.treasure == 38) SetMagic(static_cast<int16_t>(magic + 1));
        }
        if (HasBlessing(19, 2, 1)) g += 7;
        if (const int32_t bonus = ScriptVarGetInt(kVarExplorationDangerOnce)) {
            g += bonus;
            ScriptVarSetInt(kVarExplorationDangerOnce, 0);
        }
        if (YearOmen == kOmenGoodForExploring) g += 2;
        if (YearOmen == kOmenBadForExploring) g -= 2;
        const int32_t risk = ScriptVarGetInt(kVarExplorationLossModifier);
        // A positive risk widens the die but turns rolls 2 to risk + 1 into purpose 4. With g 10
        // and risk 5, a 1 loses the party, 2 to 6 give purpose 4, and 7 to 15 a normal journey. A
        // negative risk narrows the die, so the 1 comes more often.
        const int m = RollDie(g + risk);
        if (m <= 1 && !Flag(257)) {
            // Purpose 3 keeps the travel time worked out above, while purpose 2 sets it to 11.
            // ExplorationResults reads either one to take the party off the clan's numbers.
            if (risk < 0) {
                info.purpose = 3;
            } else {
                info.purpose = 2;
                info.travelTime = 11;
            }
            Queue(kind, info);
            return false;
        }
        if (risk > 0 && m <= risk + 1) info.purpose = 4;
    } else if (const int32_t n = ScriptVarGetInt(kVarMissionPlaceOrTreasure); n > 0) {
        // The variable holds a position among the owned treasures, not a kind. Treasure 16 goes
        // along with a caravan but not with other missions.
        const int16_t t = NthOwnedTreasure(*this, n);
        if (t != 0 && (t != 16 || kind == kMissionCaravan)) {
            info.treasure = t;
            LoseTreasure(t);
        }
    }

    if ((kind == kMissionEmissary || kind == kMissionCaravan) && season::SeasonOfDate(ScriptGameDate) == 4) {
        // limit is how many of the die's 3 faces turn the party back: normally 2, with the severe
        // omen 3 and so certain, with the mild omen 1, and with both the mild omen and answer 5
        // none.
        int limit = ScriptVarGetInt(kVarWorstEnemiesAnswer) == 5 ? 1 : 2;
        if (YearOmen == kOmenMildWeather) --limit;
        if (YearOmen == kOmenSevereWinter) ++limit;
        if (RollDie(3) <= limit) {
            info.purpose = -1;
            info.travelTime = 0;
            Queue(kind, info);
            return false;
        }
    }
    return true;
}

void CClan::MissionReturns(CPendingScene& entry) {
    CMissionInfo& info = entry.mission;
    // Copied before Becomes overwrites entry.kind with a scene kind; the later tests need the
    // mission kind.
    const int32_t kind = entry.kind;
    InterruptedMission().resumed = false;
    CPerson* leader = Person(info.leader);
    bool unreliable = false, onRing = false;
    if (leader) {
        leader->status = kPersonHome;
        ScriptLoadPerson(index, info.leader);
        ScriptVars[kVarReturningLeader] = ScriptAccumulator;
        if (treasures.TreasureOwned(26) && treasures.Bearer(26) == info.leader &&
            (kind != kMissionExploration || info.purpose != 2)) {
            LoseTreasure(26);
            ScriptVarSetInt(kVarTreasure26BearerMark, -1366);
        }
        onRing = leader->yearsOnRing > 0;
        if (leader->Worships(kDeityTrickster) && YearOmen != kOmenTricksterReliable) unreliable = RollDie(3) == 1;
    }
    // Everyone is counted home before the outcome is known; ExplorationResults subtracts lost
    // parties and battle losses, and ResumeMission sends a waylaid party off again.
    SetWeaponthanes(static_cast<int16_t>(weaponthanes.healthy + info.weaponthanes));
    SetHorses(static_cast<int16_t>(horses + info.horses));
    farmers.healthy = static_cast<int16_t>(farmers.healthy + info.footmen);
    ScriptVarSetInt(kVarFootmen, info.footmen);
    ScriptVarSetInt(kVarWeaponthanes, info.weaponthanes);
    ScriptLoadClan(info.target);
    ScriptVars[kVarOpponent] = ScriptAccumulator;

    const auto becomes = [&entry](int32_t scene, int32_t sceneKind) { mission::Becomes(entry, scene, sceneKind); };
    if (kind == kMissionCaravan) {
        if (info.purpose == -1) {
            AddGuarded(cows, info.cows);
            becomes(141, kSceneKindNews);
        } else if (unreliable) {
            becomes(135, kSceneKindNews);
        } else {
            TradeResults(entry);
        }
        return;
    }
    if (kind == kMissionExploration) {
        ExplorationResults(entry);
        return;
    }
    // Other missions end with the homecoming above and leave the entry's scene as it was.
    if (kind != kMissionEmissary) return;
    if (info.purpose == -1) {
        AddGuarded(cows, info.cows);
        becomes(142, kSceneKindNews);
        return;
    }
    // Two food count as one cow or one of goods, a horse as four, a treasure as 50: 20 food, 10
    // cows, 5 goods and 2 horses make 10 + 10 + 5 + 8 = 33.
    const int gift = info.food / 2 + info.cows + info.goods + 4 * info.tradeHorses + (info.treasure ? 50 : 0);
    ScriptVarSetInt(kVarEmissaryGiftValue, gift);
    // An unreliable emissary stops here, so the target's stores and our relation stay unchanged.
    if (unreliable) {
        becomes(101, kSceneKindNews);
        return;
    }
    CClan* target = info.target >= 1 && info.target <= ClanCount() ? ClanByIndex(info.target) : nullptr;
    // A missing target takes the waylaid path, which keeps the code below from using a null
    // pointer. An escort of 8 against danger 4 is stopped on rolls of 5 to 10; a resumed one has
    // 1000 off the danger and passes.
    if (!target || (info.footmen + info.weaponthanes - mission::PassageDanger(info) < RollDie(10) && !Flag(257))) {
        const int16_t waylayer = target ? mission::Waylayer(*this, *target) : 0;
        mission::SetWaylayerVariable(waylayer);
        becomes(waylayer ? 145 : 140, kSceneKindNews);
        MissionWaylaid(kMissionEmissary, info);
        return;
    }
    AddGuarded(target->cows, info.cows);
    AddGuarded(target->food, info.food);
    target->SetGoods(target->goods + info.goods);
    target->SetHorses(static_cast<int16_t>(target->horses + info.tradeHorses));
    const int rating = static_cast<int>(leader ? leader->Rating(12) : 0) + MagicPoints(MagicArea::Diplomacy) + (onRing ? 1 : 0);
    const int opposition = RollDice(2, 3) + (IsFeudingWith(info.target) ? 5 : 0);
    const int divisor = tribe == 0 ? 10 : holdsKingship ? 21 : 18;
    int margin = 0;
    const bool won = OpposedRoll(rating, opposition, margin);
    // Both cases use integer division, with a cap of 25 and no lower limit. A gift of 90 at
    // divisor 18 and margin 3 gains 4 x 90 / 18 - 1 = 19 when won and 90 / 18 - 3 = 2 when lost; a
    // lost margin of 8 costs 3.
    const int gain = std::min(25, won ? (margin + 1) * gift / divisor - 1 : gift / divisor - margin);
    CClanRelation& relation = Relation(info.target);
    relation.attitude = static_cast<int16_t>(relation.attitude + gain);
    // The 15 for a treasure comes on top of the capped gain, so one visit can add up to 40.
    if (info.treasure) {
        target->GainTreasure(info.treasure);
        // The gift's goodwill belongs in our own relation with the target, where the rules read it.
        relation.attitude = static_cast<int16_t>(relation.attitude + 15);
    }
    relation.contact = std::max<int32_t>(relation.contact, 3);
    mission::MarkRouteTo(*this, *target);
    if (onRing) ScriptVarSetInt(kVarReturnRollBonus, 1);

    const bool feud = relation.feud > 0, favored = FavorsOf(info.target) > 0, herdless = IsHerdlessFactionIndex(info.target);
    switch (info.purpose) {
        // A feud is tested first, ahead of herdless and favors, so a feuding clan gives the feud
        // scene whatever else holds.
        case 1: feud ? becomes(74, kSceneKindNews) : herdless ? becomes(75, kSceneKindNews) : becomes(favored ? 76 : 77, kSceneKindOrdinary); break;
        case 2: feud ? becomes(80, kSceneKindNews) : becomes(favored ? 78 : 79, kSceneKindOrdinary); break;
        case 3: feud ? becomes(82, kSceneKindNews) : becomes(81, kSceneKindOrdinary); break;
        case 4: feud ? becomes(85, kSceneKindNews) : becomes(favored ? 83 : 84, kSceneKindOrdinary); break;
        case 5: becomes(86, kSceneKindAtOnce); break;
        case 6:
            if (feud) SetCargoVariables(info.cows, info.food, info.goods, info.tradeHorses);
            becomes(feud ? 92 : 91, kSceneKindNews);
            ScriptVarSetInt(kVarEmissaryAttitudeGain, gain);
            break;
        case 7: feud ? becomes(95, kSceneKindNews) : herdless ? becomes(94, kSceneKindNews) : becomes(93, kSceneKindOrdinary); break;
        case 8: becomes(96, kSceneKindOrdinary); break;
        // An unlisted purpose keeps its scene and changes the kind alone, so entry.kind no longer
        // holds the mission kind.
        default: becomes(entry.id, kSceneKindNews); break;
    }
}

}  // namespace wymr
