// The player's clan raided: the briefing, both forces, the fight with the screen's choices,
// and the outcome on both clans. The plunder rule serves the player's own raids too.
#include <algorithm>
#include <string>

#include "game/clan/combat/raid_rules.h"
#include "game/clan/record/tribe.h"
#include "game/clan/world/world_content.h"
#include "game/clan/world/zone_model.h"
#include "game/scene/calendar/game_calendar.h"
#include "game/scene/dice/dice.h"
#include "game/scene/interp/scene_interpreter.h"
#include "game/scene/interp/script_loaders.h"
#include "game/scene/omen/year_omen.h"
#include "game/scene/pending/pending_queue.h"
#include "game/scene/saga/saga_log.h"
#include "game/scene/scene/current_scene.h"
#include "game/scene/scene/scene_choices.h"
#include "game/scene/text/text_buffer.h"
#include "game/scene/vars/script_vars.h"

namespace wymr {

// One instance lives for the whole program and carries the forces from one stage to the next.
// DefenceBriefing fills in the raiders' counts and magic, FightDefence reads them with the allies'
// counts, and DefenceResults uses their starting numbers when it works out captives. A fight begun
// without a fresh briefing would use the previous raid's figures.
RaidForces& TheRaidForces() {
    static RaidForces forces;
    return forces;
}

int16_t& RaidsOnPlayerThisSeason() {
    static int16_t count = 0;
    return count;
}

// FightDefence calls this before it stores the objective and the other values of the new fight.
// Called later, it could wipe what that fight has just set.
void ResetBattleVariables() {
    for (int16_t v : {85, 127, 88, 128, 137, 150, 327, 324, 303, 321, 142, 354}) ScriptVarSetInt(v, 0);
    for (int16_t v : {334, 214, 323}) ScriptVarSetBool(v, false);
}

// A value that holds a clan wins; otherwise a plain number counts if it lies in 1..ClanCount().
// With 40 clans, 12 gives 12, while 41 and -3 both give 0. Callers take 0 as "not a clan" and go
// on to treat the opponent as a tribe or give up.
int16_t ScriptClanIndex(const CScriptValue& v) {
    if (v.ClanIndex()) return static_cast<int16_t>(v.ClanIndex());
    const int n = v.IsNumber() ? v.ToInt() : 0;
    return static_cast<int16_t>(n >= 1 && n <= ClanCount() ? n : 0);
}

// Intersects the zones bordering each clan and gathers the owners of the shared ones, leaving out
// both clans, unowned zones and repeats. An owner counts only if the player has contact with it,
// so a player clan must exist.
CShortList KnownClansBetween(const CClan& a, const CClan& b) {
    const CShortList both = neighbourZones(a.zones).Intersect(neighbourZones(b.zones));
    CShortList out;
    CClan* player = PlayerClan();
    for (int16_t z : both.Items()) {
        const int16_t owner = zoneOwner(z);
        if (owner < 1 || owner == a.index || owner == b.index || out.Contains(owner)) continue;
        // Uses find so that looking for contact does not create a relation with a clan the player
        // has not met.
        auto r = player->relations.find(owner);
        if (r != player->relations.end() && r->second.contact > 0) out.Add(owner);
    }
    return out;
}

// Rolls on the losing side's starting numbers to see whether captives can be taken, then rolls on
// its wounded for how many. Returns -1 when the attempt fails, which callers must keep apart from
// a count. The cap is half of those not killed: 60 at the start and 8 killed allow at most 26.
int CaptivesTaken(int startTotal, int killed, int wounded, int objectiveGain, int bonus) {
    const int a = RollDie(startTotal);
    // The roll, less gain and bonus, may not exceed the wounded or 25, whichever is larger. With
    // 10 wounded, gain 2 and bonus 3, a roll of 30 leaves 25 and succeeds, while 40 leaves 35 and
    // returns -1.
    if (std::max(std::max(wounded, 1), 25) < a - objectiveGain - bonus) return -1;
    return std::min((startTotal - killed) / 2, RollDie(std::max(wounded, 1)) + bonus + objectiveGain);
}

namespace {

// Negative counts mean a broken battle: that side's six counts become 0.
void ClearBrokenCounts(CBattleSide& s) {
    if (s.footmenKilled < 0 || s.footmenWounded < 0 || s.weaponthanesKilled < 0 || s.weaponthanesWounded < 0 ||
        s.fallenRevived < 0 || s.woundedHealed < 0)
        s.footmenKilled = s.footmenWounded = s.weaponthanesKilled = s.weaponthanesWounded = s.fallenRevived =
            s.woundedHealed = 0;
}

// Copies the counts into script variables for the result scenes. ApplyBattleLosses calls it after
// our side has recuperated but before theirs does, so the enemy figures are those from before
// their recovery.
void ReportCasualties(const CBattleSide& ours, const CBattleSide& theirs) {
    ScriptVarSetInt(kVarWoundedHealed, ours.woundedHealed);
    ScriptVarSetInt(kVarFallenRevived, ours.fallenRevived);
    ScriptVarSetInt(kVarOurFootmenKilled, ours.footmenKilled);
    ScriptVarSetInt(kVarOurFootmenWounded, ours.footmenWounded);
    ScriptVarSetInt(kVarOurWeaponthanesKilled, ours.weaponthanesKilled);
    ScriptVarSetInt(kVarOurWeaponthanesWounded, ours.weaponthanesWounded);
    ScriptVarSetInt(kVarOurBattleMagicRoll, ours.magicRoll);
    ScriptVarSetInt(kVarTheirFootmenKilled, theirs.footmenKilled);
    ScriptVarSetInt(kVarTheirFootmenWounded, theirs.footmenWounded);
    ScriptVarSetInt(kVarTheirWeaponthanesKilled, theirs.weaponthanesKilled);
    ScriptVarSetInt(kVarTheirWeaponthanesWounded, theirs.weaponthanesWounded);
}

}  // namespace

// Settles the dead and wounded on the clans themselves. Broken counts are cleared first, because
// the report, the recovery and the clan losses all read them. A null enemy, as with a tribe, means
// that only the player's clan has losses to book.
void ApplyBattleLosses(CPlayerClan& player, CClan* enemy, bool playerAttacked) {
    CBattle& b = player.battle;
    ClearBrokenCounts(b.ours);
    ClearBrokenCounts(b.theirs);
    ScriptVarSetInt(kVarTheirBattleMagicRoll, b.theirs.magicRoll);
    // Treasure 62 in the battle denies our side its recovery; the enemy's recovery below does not
    // depend on it.
    if (b.treasure != 62) b.ours.Recuperate(b.theirs);
    ReportCasualties(b.ours, b.theirs);
    // Kind 5 goes to the side that attacked and 6 to the side that defended, so the two swap with
    // playerAttacked.
    const int16_t ourKind = playerAttacked ? 5 : 6, theirKind = playerAttacked ? 6 : 5;
    player.BattleLosses1(ourKind, b.ours.footmenWounded, b.ours.footmenKilled, b.ours.weaponthanesWounded,
                         b.ours.weaponthanesKilled, enemy, b.result == kBattleWon);
    if (!enemy) return;
    b.theirs.Recuperate(b.ours);
    // b.result is told from the player's side, so the enemy won exactly when the result is
    // kBattleLost.
    enemy->BattleLosses1(theirKind, b.theirs.footmenWounded, b.theirs.footmenKilled, b.theirs.weaponthanesWounded,
                         b.theirs.weaponthanesKilled, &player, b.result == kBattleLost);
}

// Turns the enemy's wounded and lost followers into captives after the player's side has won.
// treasureLossDie sets the risk to treasure 50: DefenceResults passes 3, a one in three chance of
// losing it. With raid set, the followers lost are also reported and a failed attempt writes 0
// captives.
void CaptivesOfVictory(CClan& winner, const CBattle& b, int theirStart, bool captivesAllowed, int treasureLossDie,
                       bool raid) {
    const CBattleSide& them = b.theirs;
    if (captivesAllowed && b.ours.objective == kTakeCaptives) {
        const int bonus = b.treasure == 50 ? 3 : 0;
        const int taken = CaptivesTaken(theirStart, them.weaponthanesKilled + them.footmenKilled,
                                        them.weaponthanesWounded + them.footmenWounded, b.objectiveGain, bonus);
        if (raid) ScriptVarSetInt(kVarFollowersLost, them.followersLost);
        // A failed attempt ends here, without adding the lost followers. A count of 0 is not a
        // failure and goes on, so followers can still make up the total.
        if (taken < 0) {
            if (raid) ScriptVarSetInt(kVarCaptivesTaken, 0);
            return;
        }
        // Followers lost in the fight join those seized afterwards: 7 taken and 4 lost followers
        // are reported as 11.
        const int all = taken + them.followersLost;
        ScriptVarSetInt(kVarCaptivesTaken, all);
        if (all > 0) QueueScene(14, -2);
        if (b.treasure != 50) return;
        const std::string name = WorldTreasureName(50);
        if (RollDie(treasureLossDie) == 1) {
            winner.LoseTreasure(50);
            ScriptVarSetText(kVarBattleTreasureSurvivedText, "The " + name + " was lost in the taking of captives.");
        } else {
            ScriptVarSetText(kVarBattleTreasureSurvivedText, "The " + name + " helped us take captives.");
        }
    } else if (them.followersLost > 0) {
        // Reached when captives were not the aim or are not allowed, as against a tribe. Followers
        // the enemy lost still become captives, without a roll.
        ScriptVarSetInt(kVarFollowersLost, them.followersLost);
        ScriptVarSetInt(kVarCaptivesTaken, them.followersLost);
        QueueScene(14, -2);
    }
}

// Takes the result of Fight() onward: burning first, then either the event scene or the results,
// then the current scene. The burning must come before the results, because TakeLoot reads
// kVarGoodsBurnt to learn whether steads already burned.
void AfterFight(CPlayerClan& player, CClan* target, int16_t result, bool defence) {
    CBattle& b = player.battle;
    if (b.ours.objective == kBurnSteads && !defence && target) {
        // Burning is counted in units of 10 goods. With 87 goods, gain 2 and a roll of 2, min(8,
        // 5) is 5, and treasure 108 makes it 6, so 60 goods go and 27 remain. A count of 1 is too
        // small and burns nothing.
        int burnt = std::min(target->goods / 10, b.objectiveGain + RollDie(3) + 1);
        if (player.treasures.TreasureOwned(108)) ++burnt;
        if (burnt > 1) {
            ScriptVarSetInt(kVarGoodsBurnt, burnt);
            target->SetGoods(target->goods - 10 * burnt);
        }
    }
    // The same rule turned on the player's clan. Treasure 108 is looked up on the battle side and
    // not on target, which is null when a tribe raids.
    if (b.theirs.objective == kBurnSteads && defence) {
        int burnt = std::min(player.goods / 10, b.objectiveGain + RollDie(3) + 1);
        if (b.theirs.OwnsTreasure(108)) ++burnt;
        if (burnt > 1) {
            ScriptVarSetInt(kVarGoodsBurnt, burnt);
            player.SetGoods(player.goods - 10 * burnt);
        }
    }
    // An interrupted battle has no outcome yet, so its event is shown and the results wait for
    // FinishBattle. A pending scene 31 also holds back the results here.
    if (result == kBattleInterrupted) player.ShowBattleEvent();
    else if (!IsScenePending(31)) defence ? player.DefenceResults() : player.RaidResults();
    if (CScene* scene = CurrentScene()) {
        scene->StartScene(1);
        if (result == kBattleInterrupted) {
            if (IsScenePending(37) || IsScenePending(38)) scene->StartScene(36);
            else if (IsScenePending(41)) scene->StartScene(40);
        }
    }
    // The script variable becomes a flag on the battle and is cleared at once, so it serves a
    // single battle. DefenceResults sets forcedWin back to 0 when it finishes.
    if (ScriptVars[kVarObjectivePhaseWon].IsTrue()) {
        b.forcedWin = 1;
        ScriptVarSetBool(kVarObjectivePhaseWon, false);
    }
}

// Spends the magic it returns, so a second call for the same raid would drain the raider again.
// Half the store is used, rounded up, and a raid adds a roll of 1 or 2, capped at the store: 7
// magic gives 4, a roll of 2 makes it 6, and 1 is left.
int16_t CClan::RaidersMagic(int kind) {
    int d = (magic + 1) / 2;
    if (kind == kBattleRaid) d = std::min<int>(magic, d + RollDie(2));
    SetMagic(Sat16(magic - d));
    return Sat16(d);
}

// A base of 20 to 22, plus dice for the matching blessings. With n at 2, a base roll of 1 and dice
// adding up to 7, the party is 27. DefenceBriefing uses it for cattle raiders, and DefendingForce
// to limit the footmen sent against them.
int16_t CClan::RaidPartySize() {
    static constexpr int kBlessings[10][3] = {{5, 3, 1}, {5, 4, 2},  {8, 1, 0},  {8, 3, 1},  {8, 4, 3},
                                              {14, 2, 0}, {15, 1, 0}, {15, 4, 3}, {18, 2, 0}, {19, 1, 0}};
    int n = 0;
    for (const auto& b : kBlessings) n += HasBlessing(b[0], b[1], b[2]);
    int size = RollDie(3) + 19;
    if (n > 0) size += RollDice(n, 6);
    return Sat16(size);
}

// The followers a clan can bring, before the caller scales them down. Whole division drops the
// rest: 60 auxiliaries give 15 for a raid and 4 for a cattle raid. Other kinds bring none.
int16_t CClan::RaidStrengthShare(int kind) {
    if (kind == kMissionRaid) return static_cast<int16_t>(MaxAuxiliaries() / 4);
    if (kind == kMissionCattleRaid) return static_cast<int16_t>(MaxAuxiliaries() / 13);
    return 0;
}

// Returns 0 when the raiders slip through, 100 when our own patrols see them and 102 when another
// clan warns us. warner holds that clan in the last case and is 0 in the others. Callers may test
// for nonzero, as DefenceBriefing does.
int32_t CClan::SpotsRaid(int raiders, int16_t raiderIndex, int16_t& warner) {
    // A tribe raider (index 0) is never the clan that variable 661 names.
    const int named = ScriptVars[kVarBonus10Clan].ClanIndex();
    if (battleParameter > 100 || (named != 0 && raiderIndex == named)) {
        warner = 0;
        return 100;
    }
    // A warning is tried before the patrol roll, so a warned clan gains nothing from its own
    // patrols and loses nothing by their weakness.
    if (FindWarner(raiderIndex, warner)) return 102;
    warner = 0;
    const int w = weaponthanes.healthy;
    // Healthy weaponthanes count twice, both times with a ceiling: 10 of them give a = 5 and base
    // = 2, and large numbers stop at 9 and 4.
    const int a = std::min(w / 2, 9);
    const int base = std::min(((w + 1) / 2) / 2, 4);
    int m = IsPlayer() && ScriptVars[kVarForceStrong].IsTrue() ? 3 : 0;
    // g is the size of the die to beat, so a smaller g makes spotting easier. A party of 40 or
    // more is rolled against 17, one under 10 against 21.
    int g = raiders < 10 ? 21 : raiders < 20 ? 19 : raiders < 40 ? 18 : 17;
    if (HasBlessing(16, 1, 0)) m += 5;
    if (fortifications & 0x40) m += 2;
    if (wildLand > fields + pasture) m -= 2;
    if (wildLand + fields + pasture > 240) m -= 1;
    // The two zone penalties add up: three zones cost 2, four or more cost 5.
    if (zones.Size() > 2) m -= 2;
    if (zones.Size() > 3) m -= 3;
    // Hunters also work in two steps: 13 to 25 shrink the die by one, and beyond 25 the score
    // rises by one as well.
    if (hunters.healthy > 12) g -= 1;
    if (hunters.healthy > 25) m += 1;
    if (treasures.TreasureOwned(37)) m += 1;
    const int season = GameSeason();
    if (season == 1 || season == 3) m -= 2;
    // The score must beat the roll; a tie lets the raiders pass. With 10 weaponthanes, 30 raiders
    // and no other modifiers it is 2 + 0 + 5 = 7 against a die of 18, so rolls of 1 to 6 spot
    // them.
    return base + m + a > RollDie(g) ? 100 : 0;
}

// Works out how much of the clan can reach the fight, and changes none of the clan's numbers
// itself. Being spotted decides the share: with d = 6 and 194 footmen available, a spotted raid
// meets 150 and an unseen one 80.
void CClan::DefendingForce(int raidKind, bool spotted, int16_t& weaponthanesOut, int16_t& footmenOut,
                           int16_t& followersOut, int16_t& magicOut) {
    const int d = 2 * BlessingLevy();
    if (spotted) {
        int footmen = static_cast<int>((d + AvailableFootmen(kBattleRaidOnClan)) * 0.75);
        int w = weaponthanes.healthy;
        int followers = static_cast<int>(RaidStrengthShare(raidKind) * 0.75);
        if (raidKind == kMissionCattleRaid) {
            // Only a patrol-sized band meets cattle raiders, however large the levy. Half the
            // weaponthanes go, rounded down, so 7 send 3; the unspotted case below rounds up, and
            // 7 send 4.
            footmen = std::min(footmen, RaidPartySize() + d / 3);
            w -= (w + 1) / 2;
            followers = std::max(0, followers - RollDie(6));
        }
        footmenOut = Sat16(footmen), weaponthanesOut = Sat16(w), followersOut = Sat16(followers);
    } else {
        footmenOut = Sat16(static_cast<int>((d + AvailableFootmen(kBattleRaidOnClan)) * 0.4));
        weaponthanesOut = static_cast<int16_t>(weaponthanes.healthy - weaponthanes.healthy / 2);
        followersOut = Sat16(static_cast<int>(RaidStrengthShare(raidKind) * 0.4));
    }
    // An empty store gives 0. Against a cattle raid the amount is 0 to 2; otherwise it is a
    // quarter of the store but at least 1, so 9 gives 2 and 3 gives 1. Neither may exceed the
    // store.
    if (magic <= 0) magicOut = 0;
    else if (raidKind == kMissionCattleRaid) magicOut = Sat16(std::min<int>(magic, std::max(RollDie(3) - 1, 0)));
    else magicOut = Sat16(std::min<int>(magic, std::max(magic / 4, 1)));
}

// Clans other than the player's pass at once. The player passes in the early years, after a recent
// raid of its own, or once one of the listed scenes is no longer available. FightDefence only
// queues scene 17 on false; it does not take the magic away.
bool CClan::CanUseBattleMagic() {
    if (!IsPlayer()) return true;
    const int c = clanType == kClanWar ? 3 : clanType == kClanPeace ? 5 : 4;
    // A peace clan has c = 5 and passes up to 1334; from 1335 it needs a kMissionRaid made less
    // than 55 date units ago. A war clan has c = 3, so 1333 and 33 units.
    if (GameYear() - 1330 < c) return true;
    for (const RaidRecord& r : raidsMade)
        if (r.kind == kMissionRaid && ScriptGameDate - r.date < c * 11) return true;
    // A single unavailable scene is enough; the others may still be open.
    for (int32_t s : {833, 834, 835, 836, 837, 982, 983, 984, 1048, 1067})
        if (!IsSceneAvailable(s)) return true;
    return false;
}

namespace {

// The raider of a defence: a clan (variable 33 above 0), else the tribe of variable 129.
struct Raider {
    CClan* clan = nullptr;
    // Filled only when clan is null.
    std::string tribeName;
};
// Reads the script variables at the moment of the call. The briefing and the results each call it,
// so the variables must still name the same raider when the battle ends.
Raider CurrentRaider() {
    Raider r;
    const int c = ScriptClanIndex(ScriptVars[kVarOpponent]);
    if (c > 0) {
        r.clan = ClanByIndex(c);
    } else {
        const int t = ScriptVars[kVarAttackingTribe].TribeIndex();
        const CTribe* tribe = TribeById(t);
        // Without a tribe record, the variable's own text serves as the name.
        r.tribeName = tribe ? tribe->name : std::string(ScriptVars[kVarAttackingTribe].Text());
    }
    return r;
}

const char* OneOrMany(long n, const char* one, const char* many) { return n == 1 ? one : many; }

// Writes the screen text, but also prepares the fight: it stores the raid kind, fills
// TheRaidForces, spends the raider's magic and leaves our force in script variables for
// FightDefence. It should run once for each raid, since the dice and the magic spent would differ
// on a second run.
std::string DefenceBriefing(CPlayerClan& player, int kind) {
    const Raider raider = CurrentRaider();
    const bool cattle = kind == kBattleCattleRaidOnClan;
    // TakeLoot reads this later to give cattle raiders fewer goods.
    player.battle.raidKind = cattle ? kMissionCattleRaid : kMissionRaid;
    const std::string who = raider.clan ? raider.clan->pluralName : raider.tribeName;
    std::string screen, saga;
    if (cattle) {
        screen = "Our patrols spotted a cattle raid by the " + who;
        saga = "We spotted a cattle raid by the " + who;
    } else {
        screen = "We're being raided by the " + who;
        // The livelier wording is kept for clans, because " tribe." is added to the end below and
        // would not fit after "raided us".
        if (raider.clan && RollDie(2) == 2) saga = "The " + who + " raided us";
        else saga = "We were raided by the " + who;
    }
    screen += raider.clan ? ". " : " tribe. ";
    saga += raider.clan ? "." : " tribe.";
    RaidForces& f = TheRaidForces();
    int e, d, c;
    if (raider.clan) {
        // e, d and c are the horsemen, footmen and followers. Products are cut to whole numbers:
        // 20 healthy weaponthanes give 18, and as that is above 16 a coin decides between 18 and
        // 17.
        e = static_cast<int>(raider.clan->weaponthanes.healthy * 0.9);
        if (e > 16) e = e + 1 - RollDie(2);
        d = static_cast<int>(raider.clan->AvailableFootmen(kBattleRaid) * 0.8);
        c = static_cast<int>(raider.clan->RaidStrengthShare(kMissionRaid) * 0.75);
    } else {
        // A tribe has no clan record to draw on, so its force comes from dice alone: 26 to 56
        // horsemen, 410 to 500 footmen and 21 to 26 followers.
        e = RollDice(6, 6) + 20;
        d = RollDice(10, 10) + 400;
        c = RollDie(6) + 20;
    }
    // A clan's cattle raid replaces the footmen by a small party, equal to RaidPartySize() or one
    // fewer, and leaves the followers at home.
    if (cattle && raider.clan) {
        e = static_cast<int>(e * 0.7);
        d = raider.clan->RaidPartySize() - RollDie(2) + 1;
        c = 0;
    }
    // Above 100, battleParameter strengthens the raiders, while SpotsRaid takes the same value as
    // certain discovery. FightDefence sets it back to 0 once the enemy's objective is chosen.
    if (battleParameter > 100) {
        e += RollDice(3, 5);
        d += RollDice(20, 6);
    }
    f.theirWeaponthanes = Sat16(e), f.theirFootmen = Sat16(d), f.theirFollowers = Sat16(c);
    // A clan's magic is taken from its store here, before the fight begins. A tribe has no store
    // and brings a fixed 5.
    f.theirMagic = raider.clan ? raider.clan->RaidersMagic(kBattleRaid) : 5;
    // A tribe gets index 0, which matches none of the special clans below and which SpotsRaid
    // knows as a tribe.
    const int ri = raider.clan ? raider.clan->index : 0;
    if (ri == 29 || ri == 31 || ri == 32 || ri == 41) {
        // The factions' creature words are world content; without them they are "of them".
        const std::string& word = WorldLore((e + d == 1 ? "creature" : "creatures") + std::to_string(ri));
        screen += e + d == 1 ? "There is " : "There are ";
        screen += std::to_string(e + d) + " " + (word.empty() ? "of them" : word) + ". ";
    } else if (ri == 34 || ri == 37 || ri == 42) {
        screen += "There are " + std::to_string(e + d) + " of them, all mounted.";
    } else {
        screen += "They have " + std::to_string(e) + OneOrMany(e, " horseman", " horsemen") + " and " +
                  std::to_string(d) +
                  (!raider.clan ? " footmen." : raider.clan->swordTradition == 1 ? " swordsmen." : " spearmen.");
    }
    int16_t w = 0, fm = 0, fo = 0, mg = 0;
    if (cattle) {
        // A cattle raid reaches this point because patrols saw it, so spotted is fixed at true and
        // no SpotsRaid roll is made.
        player.DefendingForce(kMissionCattleRaid, true, w, fm, fo, mg);
        screen += w / 2 == 0 ? " We met them with " : " Our patrols managed to summon ";
        screen += std::to_string(w) + OneOrMany(w, " weaponthane", " weaponthanes") + " and " + std::to_string(fm) +
                  " of the fyrd.";
    } else {
        int16_t warner = 0;
        // Spotting must be settled first, as its result sizes the defending force.
        const int32_t h = player.SpotsRaid(e + d, static_cast<int16_t>(ri), warner);
        player.DefendingForce(kMissionRaid, h != 0, w, fm, fo, mg);
        if (h) {
            if (warner > 0) screen += " The " + ClanByIndex(warner)->pluralName + " warned us, and ";
            else screen += " Luckily, our patrols spotted them, and ";
            if (w > 0) {
                screen += w == 1 ? "our weaponthane" : "all " + std::to_string(w) + " weaponthanes";
                screen += " met them, as well as " + std::to_string(fm) + " of the fyrd.";
            } else {
                screen += std::to_string(fm) + " of the fyrd met them.";
            }
        } else {
            screen += " They slipped past our patrols, and we could raise only ";
            if (w > 0) screen += std::to_string(w) + OneOrMany(w, " weaponthane", " weaponthanes") + " and ";
            screen += std::to_string(fm) + " of the fyrd in time.";
        }
    }
    // FightDefence builds our side from these three variables, and DefenceResults adds the last
    // two for our starting numbers.
    ScriptVarSetInt(kVarFollowers, fo);
    ScriptVarSetInt(kVarFootmen, fm);
    ScriptVarSetInt(kVarWeaponthanes, w);
    SagaAppend(0, saga + " ");
    SagaLog().MarkEntryClosed();
    f.cattleRaidSpotted = false;
    return screen;
}

}  // namespace

// Works on the player's clan whichever clan it is called on, and returns an empty text when there
// is none. The saga entry is closed first, unless a script asked to keep it open, so that the raid
// starts an entry of its own.
std::string CClan::BattleBriefing(int kind) {
    if (!ScriptVars[kVarKeepSagaEntryOpen].IsTrue()) SagaCloseEntry();
    CPlayerClan* player = ThePlayerClan();
    if (!player) return "";
    if (kind == kBattleRaidOnClan || kind == kBattleCattleRaidOnClan) return DefenceBriefing(*player, kind);
    return RaidBriefingFor(*player);
}

// Joins the choices made on screen with the forces left by the briefing, lets the enemy choose,
// fights, and passes the result to AfterFight. It does nothing unless called on the player's own
// clan.
void CClan::FightDefence(int16_t magicChosen, int16_t sacrifices, int16_t objective, int32_t tactic,
                         int16_t treasureIndex) {
    CPlayerClan* player = ThePlayerClan();
    if (!player || player != this) return;
    if (YearOmen == kOmenStrikeAtOnce) ClearYearOmen();
    // A tribe can stand in the opponent variable as a negative number or as a tribe value; both
    // forms count.
    const bool tribeRaid = ScriptVarGetInt(kVarOpponent) < 0 || ScriptVars[kVarOpponent].TribeIndex() != 0;
    // Marks the battle as a defence, by which FinishBattle later picks DefenceResults.
    player->battleType = 6;
    ResetBattleVariables();
    ScriptVarSetBool(kVarLastFightWasRaid, false);
    ScriptVarSetInt(kVarBattleObjective, objective);
    CBattle& b = player->battle;
    RaidForces& f = TheRaidForces();
    b.ours.Init(index, true, Sat16(ScriptVarGetInt(kVarFootmen)), Sat16(ScriptVarGetInt(kVarWeaponthanes)), Sat16(ScriptVarGetInt(kVarFollowers)),
                magicChosen, sacrifices, objective, tactic, f.allyFootmen, f.allyWeaponthanes);
    // Bonuses are added after Init, on top of the value Init leaves in the side.
    b.ours.bonus = Sat16(b.ours.bonus + ScriptVarGetInt(kVarDefenceBonus));
    if ((magicChosen > 0 || MagicPoints(MagicArea::War) > 0) && !CanUseBattleMagic() && !IsScenePending(17)) QueueScene(17, 0);
    int16_t theirIndex;
    if (tribeRaid) {
        const int t = ScriptVarGetInt(kVarOpponent) < 0 ? -ScriptVarGetInt(kVarOpponent) : ScriptVars[kVarOpponent].TribeIndex();
        ScriptLoadTribe(static_cast<int16_t>(t));
        // Swaps a negative number for the loaded tribe value. If nothing was loaded the old value
        // stays, and DefenceResults can read either form.
        if (ScriptAccumulator.TribeIndex()) ScriptVars[kVarOpponent] = ScriptAccumulator;
        // -5 stands for whichever tribe it is, and SetBattlePictures receives the same number.
        theirIndex = -5;
    } else {
        theirIndex = ScriptClanIndex(ScriptVars[kVarOpponent]);
        // An opponent that is neither tribe nor clan ends the call before any fight.
        if (theirIndex <= 0) return;
        if (theirIndex == 37) {
            b.ours.bonus = Sat16(b.ours.bonus + ScriptVarGetInt(kVarClan37DefenceBonus));
            // This bonus and the -1 below are used up by one battle and cleared. The +10 further
            // down is left standing, so it can apply again.
            ScriptVarSetInt(kVarClan37DefenceBonus, 0);
        }
        if (theirIndex == ScriptVars[kVarBonusMinus1Clan].ClanIndex()) {
            b.ours.bonus = Sat16(b.ours.bonus - 1);
            ScriptVarSetInt(kVarBonusMinus1Clan, 0);
        }
        if (theirIndex == ScriptVars[kVarBonus10Clan].ClanIndex()) b.ours.bonus = Sat16(b.ours.bonus + 10);
        // Must come before the contact is raised below; afterwards a first meeting could no longer
        // be told from a later one.
        if (theirIndex == 34 && Relation(34).contact == 0 && !ScriptVars[kVarTutorial].IsTrue()) QueueScene(246, static_cast<int16_t>(RollDie(2)));
        if (Relation(theirIndex).contact < 1) SetContact(theirIndex, 1);
    }
    // Plunder and charge are only starting values, given before the enemy makes its own choice of
    // objective and tactic.
    b.theirs.Init(theirIndex, false, f.theirFootmen, f.theirWeaponthanes, f.theirFollowers, f.theirMagic, -1,
                  kPlunder, kCharge, 0, 0);
    b.ChooseEnemyObjective(kFightTheyAttack, battleParameter);
    battleParameter = 0;
    b.ChooseEnemyTactic(kFightTheyAttack);
    // The screen passes a position in the list of treasures. The battle keeps the treasure's id,
    // which is what the tests for 50 and 62 compare.
    b.treasure = static_cast<uint16_t>(NthTreasureId(treasureIndex));
    UseTreasureInBattle(treasureIndex, b.ours, b.theirs);
    const int16_t result = b.Fight();
    // A tribe is passed as a null target. The burning of our steads works without one.
    AfterFight(*player, tribeRaid ? nullptr : ClanByIndex(theirIndex), result, true);
}

// Sets up the scene for a battle that stopped midway: the person concerned, both magic rolls and
// the choice flag are stored before the scene is queued.
void CClan::ShowBattleEvent() {
    CPlayerClan* player = ThePlayerClan();
    if (!player) return;
    CBattle& b = player->battle;
    ScriptLoadPerson(index, static_cast<int16_t>(b.eventPerson));
    // The loaded person sits in the shared accumulator, so it is copied before another load can
    // replace it.
    ScriptVars[kVarNotedPerson] = ScriptAccumulator;
    ScriptVarSetInt(kVarTheirBattleMagicRoll, b.theirs.magicRoll);
    ScriptVarSetInt(kVarOurBattleMagicRoll, b.ours.magicRoll);
    ScriptVarSetBool(kVarChoiceNegativeAnswer, true);
    QueueScene(b.event, -100);
}

// Completes a battle that was interrupted. Conclude comes first because the results read its
// outcome and counts. Returns true when the player won.
bool CClan::FinishBattle() {
    CPlayerClan* player = ThePlayerClan();
    if (!player) return false;
    player->battle.Conclude();
    if (ScriptVars[kVarTutorial].IsTrue()) player->battle.ours.TakeCasualties(1, kWoundsOnly, false);
    return player->battleType == 6 ? player->DefenceResults() : player->RaidResults();
}

namespace {

// A raid streak moves one way on a loss and the other on a win; an undecided battle ends it.
int16_t Streak(int16_t v, int32_t result, bool lossCountsUp) {
    if (result == 0) return 0;
    // With lossCountsUp set, a streak of 2 becomes 3 after a loss and -1 after a win. A change of
    // direction starts afresh at 1 or -1 instead of counting back through 0.
    const bool up = (result == -1) == lossCountsUp;
    if (up) return v < 0 ? 1 : Sat16(v + 1);
    return v > 0 ? -1 : Sat16(v - 1);
}

// Revenge offered for a run of defeats by one raider, unless we have beaten it since.
void OfferRevenge(CPlayerClan& player, CClan& raider) {
    const int k = ScriptVarGetInt(kVarDifficulty) == 3 ? 2 : 3;
    // Only one offer stands at a time: the variable holds the raider set below, and while it is
    // not 0 no other is made.
    if (raider.kind == kFactionClanKind || ScriptVarGetInt(kVarRevengeRaider) != 0) return;
    // Rolling on the streak makes the offer likelier as the defeats mount. With k = 3, a streak of
    // 2 cannot reach it, 3 does so one time in three and 4 half the time. The raider must also be
    // stronger than we are.
    if (RollDie(player.Relation(raider.index).raidStreak) < k || player.MilitaryStrength() >= raider.MilitaryStrength())
        return;
    int run = 0;
    int16_t since = 0;
    // Walks back from the newest raid, skipping other clans and stopping at the first that was not
    // a loss. since ends as the date of the earliest loss counted, at most k losses back.
    for (auto it = player.raidsSuffered.rbegin(); it != player.raidsSuffered.rend() && run < k; ++it) {
        if (it->clan != raider.index) continue;
        if (it->result != -1) break;
        ++run;
        since = it->date;
    }
    if (run < 1) return;
    for (const RaidRecord& r : player.raidsMade)
        if (r.clan == raider.index && r.date > since && r.result == 1) return;
    ScriptLoadClan(raider.index);
    ScriptVars[kVarRevengeRaider] = ScriptAccumulator;
    QueueScene(472, static_cast<int16_t>(RollDie(2)));
}

// Table order is the order of razing, and one victory removes only the first entry found.
// Fortifications of 0x49 lose the Watch Tower and keep 9, the perimeter and the ditch.
constexpr struct {
    uint16_t bit;
    const char* name;
} kRazeOrder[] = {{0x40, "Watch Tower"}, {8, "Stake Perimeter"}, {0x10, "Wooden Stockade"}, {1, "Ditch"},
                  {0x20, "Stone Wall"},  {4, "Ramparts"},        {0x80, "Improved Stone Wall"}, {2, "Hillfort"}};

}  // namespace

// Applies the outcome once to both clans: losses, then loot and captives or their gains, then
// scenes, records and streaks. Returns true when the defence was won, and a repeated call only
// reports that again.
bool CClan::DefenceResults() {
    CPlayerClan* player = ThePlayerClan();
    if (!player || player != this) return false;
    CBattle& b = player->battle;
    // Both AfterFight and FinishBattle lead here; without this test a second call would kill,
    // plunder and record again.
    if (b.finished) return b.result == kBattleWon;
    const Raider raider = CurrentRaider();
    CClan* r = raider.clan;
    const bool tribeRaid = r == nullptr;
    const RaidForces& f = TheRaidForces();
    ApplyBattleLosses(*player, r, false);
    const bool won = b.result == kBattleWon;
    // Comes after ApplyBattleLosses, which has cleared broken counts, so the dead are added from
    // settled figures.
    if (HasBlessing(13, 1, 0)) harvestBoost = Sat16(harvestBoost + DeadOf(b.ours) + DeadOf(b.theirs));
    ScriptVarSetBool(kVarChoiceNegativeAnswer, won);
    // Only a clan with a fixed home can keep captives as thralls; tribes and wandering clans fail
    // this test.
    const bool ordinaryRaider = r && !IsWanderingIndex(r->index);
    if (b.result == kBattleLost) {
        TakeLoot(b.ours, b.theirs, tribeRaid);
        // A victorious tribe takes all our thralls, and an enslaved clan does so one time in
        // three. The number is saved before it is set to 0.
        if (tribeRaid || (r->enslaved && RollDie(3) == 1)) {
            ScriptVarSetInt(kVarThrallsLost, thralls.healthy);
            SetThralls(0);
        }
        const int ourStart = ScriptVarGetInt(kVarWeaponthanes) + ScriptVarGetInt(kVarFootmen);
        const int ourWounded = b.ours.weaponthanesWounded + b.ours.footmenWounded;
        const int ourKilled = b.ours.weaponthanesKilled + b.ours.footmenKilled;
        auto carryOff = [&](int n) {
            if (!ordinaryRaider) return;
            r->SetThralls(Sat16(r->thralls.healthy + n));
            r->captivesHeld = Sat16(r->captivesHeld + n);
            QueueScene(15, -99);
        };
        // Mood falls by a fifth of the loss but at least 5: 10 people cost 5, and 40 cost 8.
        // KillAdults then takes the lost people out of the clan.
        auto grieve = [&](int lost) {
            mood = Sat16(mood - std::max(5, lost / 5));
            farmersMood = Sat16(farmersMood - std::max(5, lost / 5));
            KillAdults(Sat16(lost), false);
        };
        if (b.theirs.objective == kTakeCaptives) {
            int taken = CaptivesTaken(ourStart, ourKilled, ourWounded, b.objectiveGain, 0);
            // A failed attempt counts as 0 here, so lost followers are still added. The number
            // seized cannot exceed our wounded footmen: 9 with 6 wounded becomes 6, and 2 lost
            // followers bring the loss to 8.
            taken = taken < 0 ? 0 : std::min<int>(taken, b.ours.footmenWounded);
            ScriptVarSetInt(kVarFollowersLost, b.ours.followersLost);
            const int lost = taken + b.ours.followersLost;
            ScriptVarSetInt(kVarPeopleLost, lost);
            if (lost >= 1) {
                grieve(lost);
                if (!ordinaryRaider) {
                    if (weaponthanesMood > 0) weaponthanesMood = static_cast<int16_t>(weaponthanesMood - weaponthanesMood / 3);
                    if (r && r->index == 34) ScriptVarSetInt(kVarNamedPlace6Persons348, ScriptVarGetInt(kVarNamedPlace6Persons348) + lost);
                } else {
                    carryOff(b.ours.followersLost);
                    if (b.ours.followersLost > 0 && mood > 0) mood = static_cast<int16_t>(mood - mood / 3);
                }
            }
        } else if (b.ours.followersLost > 0) {
            // Followers can be lost to a raider who came for something other than captives.
            const int n = b.ours.followersLost;
            ScriptVarSetInt(kVarPeopleLost, n);
            ScriptVarSetInt(kVarFollowersLost, n);
            grieve(n);
            carryOff(n);
        }
        if (r) LowerGrievance(r->index, 2);
        weaponthanesMood = Sat16(weaponthanesMood - 5);
    } else if (won) {
        CaptivesOfVictory(*this, b, f.theirWeaponthanes + f.theirFootmen, !tribeRaid, 3, false);
        if (b.ours.objective == 6 && r) {
            // -1 remains when the raider has no fortification left to raze; otherwise the name
            // replaces it.
            ScriptVarSetInt(kVarRemovedFortification, -1);
            for (const auto& fort : kRazeOrder) {
                if (!(r->fortifications & fort.bit)) continue;
                r->fortifications = static_cast<uint16_t>(r->fortifications & ~fort.bit);
                ScriptVarSetText(kVarRemovedFortification, fort.name);
                break;
            }
        }
        int n = b.theirs.horsesLost;
        if (r) {
            // We cannot win more horses than the raiding clan has. A tribe has no herd on record,
            // so its number stands as it is.
            n = std::min<int>(n, r->horses);
            r->SetHorses(Sat16(r->horses - n));
        }
        SetHorses(Sat16(horses + n));
        ScriptVarSetInt(kVarOfferedHorses, n);
        if (r) LowerGrievance(r->index, 1);
        weaponthanesMood = Sat16(weaponthanesMood + 5);
    }
    int32_t recorded = b.result;
    // An undecided battle is recorded as 0, which Streak takes as the end of a run.
    if (b.result == kBattleUndecided) {
        QueueScene(3, -100);
        recorded = 0;
    } else {
        QueueScene(2, -100);
    }
    // Raids by a tribe are recorded under a negative index, so they cannot be mistaken for a
    // clan's.
    const int16_t raiderIndex = r ? r->index : static_cast<int16_t>(ScriptVarGetInt(kVarOpponent) < 0 ? ScriptVarGetInt(kVarOpponent) : -ScriptVars[kVarOpponent].TribeIndex());
    RecordRaidSuffered(raiderIndex, kMissionRaid, recorded);
    if (r) {
        CClanRelation& rel = Relation(r->index);
        // Updated before OfferRevenge, which rolls on this streak. Here our losses count upward;
        // in the clan's own streak below, our wins do.
        rel.raidStreak = Streak(rel.raidStreak, recorded, true);
        if (recorded == -1) OfferRevenge(*player, *r);
    }
    raidStreak = Streak(raidStreak, recorded, false);
    if (r) r->lastRaidMade = {index, -4, ScriptGameDate, recorded};
    SetBattlePictures(r ? r->index : -5, recorded, b.ours.objective, b.theirs.objective);
    b.finished = true;
    // A forced clash belongs to the battle that forced it, not to every later one.
    b.forcedWin = 0;
    return won;
}

// Works for either side as loser. The winner may have no clan, and then the loot leaves the loser
// without reaching anyone. The steps build on each other: amounts are rolled, changed by who wins
// and who loses, cut by fire and walls, and only then moved.
void CClan::TakeLoot(CBattleSide& loser, CBattleSide& winner, bool winnerHasNoClan) {
    CClan* L = loser.clan;
    CClan* W = winnerHasNoClan ? nullptr : winner.clan;
    if (!L) return;
    const CPlayerClan* player = ThePlayerClan();
    const bool cattleRaid = player && player->battle.raidKind == kMissionCattleRaid;
    const int gain = player ? player->battle.objectiveGain : 0;
    bool burned = false;
    int b = 0;
    if (winner.objective == kBurnSteads) {
        // b counts tens of goods, and fewer than 2 burn nothing. In that case the fire AfterFight
        // may already have set still counts as burning.
        b = std::min(L->goods / 10, RollDice(gain + 3, 4) - 1);
        if (W && W->treasures.TreasureOwned(108)) b += 2;
        if (b >= 2) {
            ScriptVarSetInt(kVarGoodsBurntByWinner, b);
            L->SetGoods(L->goods - 10 * b);
            burned = true;
        } else {
            burned = ScriptVarGetInt(kVarGoodsBurnt) > 1;
        }
    }
    const int s = winner.Strength(0);
    const bool winnerIsPlayer = winner.clan && winner.clan->IsPlayer();
    // e and f are the numbers of dice for cows and goods, and they grow with the winner's
    // strength. A strength of 190 gives e = 5 and f = 5 before clan type and difficulty. The
    // difficulty bonus adds to the player's cows and takes from a raider's goods.
    int e = s < 100 ? 4 : s <= 200 ? 5 : 6;
    if (winnerIsPlayer) e += ScriptVarGetInt(kVarDifficultyBonus);
    int f = winnerIsPlayer ? 4 : 4 - ScriptVarGetInt(kVarDifficultyBonus);
    if (s < 50) --f;
    if (s > 180) ++f;
    if (winner.ClanType() == kClanWar) ++f;
    int cows = std::min<int>(L->cows, RollDice(e + gain, 7));
    int goodsTaken = std::min<int>(RollDice(f + gain, 10), L->goods);
    if (cattleRaid) goodsTaken = std::max(0, goodsTaken - 20);
    bool asFood = false;
    // A hungry player takes food instead of goods. With 330 people the limit is 330 / 11 + 11 =
    // 41, so a store of 40 switches. From here goodsTaken holds the amount of food.
    if (W && W->IsPlayer() &&
        (W->food < (W->TotalPopulation() + W->ChildCount()) / 11 + 11 || ScriptVars[kVarDrought].IsTrue() ||
         ScriptVars[kVarPlunderAsFood].IsTrue())) {
        asFood = true;
        goodsTaken = std::min<int>(L->food, RollDice(6, 16) + winner.weaponthanes);
    }
    int h = std::min<int>(L->horses, std::max(RollDie(L->horses > 9 ? 10 : 6) - 3, 0) + loser.horsesLost);
    // Some winners carry off only certain things. Clan 34 trades cows for half as many horses, so
    // 20 cows and 4 horses become 14 horses if the loser has them; 37 takes goods and 41 takes
    // cows. The rolled cows and h must be used before they are zeroed.
    switch (winner.clanIndex) {
    case 34:
        if (L->horses < cows + h) goodsTaken = std::min<int>(L->goods, goodsTaken + h - L->horses);
        h = std::min<int>(L->horses, h + cows / 2);
        cows = 0;
        if (goodsTaken == 0 && h == 0) cows = RollDice(2, 6);
        break;
    case 37:
        goodsTaken = std::min<int>(L->goods, goodsTaken + h + cows);
        cows = goodsTaken == 0 ? RollDice(2, 6) : 0;
        h = 0;
        break;
    case 41:
        cows = std::min<int>(L->cows, cows + goodsTaken);
        goodsTaken = 0;
        break;
    default:
        break;
    }
    const int li = loser.clanIndex;
    // These losers give up neither cows nor horses: both are turned into goods at half their
    // number. Clan 34 gives horses in place of cows.
    if (li == 29 || L->index == 31 || L->index == 32 || li == 37 || li == 41 || li == 42) {
        goodsTaken += cows / 2 + h / 2;
        cows = h = 0;
    } else if (li == 34) {
        h += cows;
        cows = 0;
    }
    // Fire costs the winner cows too, two for each unit burnt: b = 4 means 8 fewer.
    if (burned) cows = std::max(0, cows - 2 * b);
    const int r = L->FortificationRating(winner.clanIndex == 34 || winner.clanIndex == 37 ? 2 : 1);
    // A rating of 5 holds on rolls of 1 to 5 out of 20 and then saves 5 cows. Cattle raiders are
    // not hindered by it.
    if (!cattleRaid && r >= RollDie(20)) cows = std::max(0, cows - r);
    // A move that would take the herd below 0 or above 32000 is skipped whole, which also keeps
    // the count within int16_t. A null clan is passed over.
    auto moveCows = [](CClan* c, int delta) {
        if (c && c->cows + delta >= 0 && c->cows + delta <= 32000) c->cows = static_cast<int16_t>(c->cows + delta);
    };
    moveCows(L, -cows);
    moveCows(W, cows);
    ScriptVarSetInt(kVarOfferedCows, cows);
    if (!burned) {
        // Walls save goods without a roll, unlike cows.
        goodsTaken = std::max(0, goodsTaken - r);
        if (asFood) {
            // W is not null here, because asFood is set only when the winner is the player's clan.
            if (W->food + goodsTaken <= 32000) W->GainFood(static_cast<int16_t>(goodsTaken));
            if (L->food - goodsTaken >= 0) L->LoseFood(static_cast<int16_t>(goodsTaken));
            ScriptVarSetInt(kVarOfferedFood, goodsTaken);
            ScriptVarSetInt(kVarOfferedGoods, 0);
        } else {
            L->SetGoods(L->goods - goodsTaken);
            if (W) W->SetGoods(W->goods + goodsTaken);
            ScriptVarSetInt(kVarOfferedGoods, goodsTaken);
            ScriptVarSetInt(kVarOfferedFood, 0);
        }
    } else {
        // When steads burned, neither food nor goods are carried off, and both variables are set
        // to 0 so that an older amount is not reported.
        ScriptVarSetInt(kVarOfferedFood, 0);
        ScriptVarSetInt(kVarOfferedGoods, 0);
    }
    L->SetHorses(Sat16(L->horses - h));
    if (W) W->SetHorses(Sat16(W->horses + h));
    ScriptVarSetInt(kVarOfferedHorses, h);
}

}  // namespace wymr
