// The player's own raids and cattle raids: whether the party may set out, whether the target
// sees it coming, the allies' help, the fight, and the outcome on both clans.
#include <algorithm>
#include <string>

#include "game/clan/combat/raid_rules.h"
#include "game/clan/newgame/new_game.h"
#include "game/clan/world/world_content.h"
#include "game/scene/calendar/game_calendar.h"
#include "game/scene/dice/dice.h"
#include "game/scene/interp/scene_interpreter.h"
#include "game/scene/interp/script_loaders.h"
#include "game/scene/omen/year_omen.h"
#include "game/scene/pending/pending_queue.h"
#include "game/scene/saga/saga_log.h"
#include "game/scene/text/text_buffer.h"
#include "game/scene/vars/script_vars.h"

namespace wymr {

namespace {

CClan* RaidTarget() {
    const int c = ScriptClanIndex(ScriptVars[kVarOpponent]);
    return c > 0 ? ClanByIndex(c) : nullptr;
}

void AddMood(int16_t& mood, int delta) { mood = Sat16(mood + delta); }

std::string LoreOrEmpty(const char* key) { return WorldLore(key); }

}  // namespace

// Tells whether the party may set out. The tests run in order, and the first that fails queues its
// scene and returns false. Omens, magic and pending scenes change on the way, so a second call
// does not simply repeat the first.
bool CClan::RaidCheck(int screenKind) {
    if (YearOmen == kOmenCallForPeace) {
        ClearYearOmen();
        QueueScene(398, 1);
    }
    const int season = GameSeason();
    const bool worst = ScriptVarGetInt(kVarWorstEnemiesAnswer) == 5;
    if (season == 4) {
        // The limit is out of 3: normally 2 raids in 3 are stopped, or 1 in 3 when the
        // worst-enemies answer is 5. Severe winter raises these to 3 and 2, mild weather lowers
        // them to 1 and none.
        int limit = 2;
        if (worst) {
            limit = 1;
            SetMagic(Sat16(magic + 1));
        }
        if (YearOmen == kOmenMildWeather) --limit;
        if (YearOmen == kOmenSevereWinter) ++limit;
        if (RollDie(3) <= limit) {
            QueueScene(7, -100);
            return false;
        }
    }
    if (season == 5 && RollDie(8) == 1 && !worst) {
        QueueScene(7, -100);
        return false;
    }
    const int footmen = ScriptVarGetInt(kVarFootmen), w = ScriptVarGetInt(kVarWeaponthanes), followers = ScriptVarGetInt(kVarFollowers);
    if ((season == 1 || season == 3) && footmen > 0) {
        // With farmersMood at 0 or more, 2 rolls in 5 keep the party home; a mood below 0 makes it
        // 3, a cattle raid 1, and both together 2.
        if (RollDie(5) - (farmersMood < 0 ? 1 : 0) + (screenKind == kBattleCattleRaid ? 1 : 0) <= 2) {
            QueueScene(season == 1 ? 9 : 8, -100);
            return false;
        }
    }
    const int h = footmen + 5 * w;
    bool refused = (w == 0 && weaponthanes.healthy > 0) || followers > footmen || followers > h;
    // 2 weaponthanes and 4 footmen reach 14 and may go; 3 and 1 reach 16 but are only 4 people, so
    // they are refused.
    if (screenKind == kBattleCattleRaid) refused = refused || h < 14 || footmen + w < 5;
    if (screenKind == kBattleRaid) refused = refused || h < 50 || footmen == 0;
    if (refused) {
        QueueScene(10, -100);
        return false;
    }
    CClan* target = RaidTarget();
    if (!target || Relation(target->index).nearby) {
        RemovePendingScene(493);
        return true;
    }
    // One clan between is picked at random, so the same raid may pass one time and be stopped the
    // next.
    const int16_t c = KnownClansBetween(*this, *target).RandomElement();
    if (IsAlliedWith(c) || c == static_cast<int16_t>(ScriptVarGetInt(kVarBattleAlly)) || c == 31) return true;
    // Testing tribe > 0 keeps two clans whose tribe is 0 from counting as one tribe.
    if (tribe > 0 && c > 0 && ClanByIndex(c)->tribe == tribe) {
        RemovePendingScene(493);
        return true;
    }
    ScriptLoadClan(c);
    ScriptVars[kVarWaylayingClan] = ScriptAccumulator;
    QueueScene(13, -100);
    return false;
}

// True means the raid was seen and still goes on. False covers no target, a raid given up and an
// unseen raid alike, so the caller cannot take it to mean unseen.
bool CClan::CattleRaidSpotted() {
    CClan* target = RaidTarget();
    if (!target) return false;
    const int n = ScriptVarGetInt(kVarFootmen) + ScriptVarGetInt(kVarWeaponthanes);
    RemovePendingScene(396);
    if (YearOmen == kOmenStrikeAtOnce) {
        ClearYearOmen();
        RemovePendingScene(417);
    }
    bool spotted;
    // The omen hides a party of up to 12 and is spent by it; 13 or more face the usual check and
    // leave the omen in place.
    if (YearOmen == kOmenSmallCattleRaid && n <= 12) {
        spotted = false;
        ClearYearOmen();
    } else {
        int16_t warner = 0;
        spotted = target->SpotsRaid(n, target->index, warner) != 0;
    }
    CPlayerClan* player = ThePlayerClan();
    // RaidBriefingText reads this flag, makes no spotting check of its own when it is set, and
    // then clears it.
    TheRaidForces().cattleRaidSpotted = spotted;
    if (spotted) {
        // Seen coming, the raid is abandoned one time in three.
        if (RollDie(3) == 1) {
            QueueScene(4, -100);
            return false;
        }
        if (player) player->battle.raidKind = kMissionCattleRaid;
        return true;
    }
    if (player) player->battle.raidKind = kMissionCattleRaid;
    QueueScene(5, -100);
    // Even an unseen raid may be held against us: at difficulty 3, a roll of 10 or less out of 20
    // adds a grievance, half the time.
    if (YearOmen != kOmenRaidSoon && ScriptVarGetInt(kVarDifficulty) + 7 >= RollDie(20)) {
        CClanRelation& r = Relation(target->index);
        r.grievance = Sat16(r.grievance + 1);
    }
    return false;
}

namespace {

// Settles who helps us and who defends, leaves the numbers in TheRaidForces and returns the text
// for the screen. RunRaid builds both sides from those numbers, so this must run first. A call may
// also spend a favour and the riders' variables.
std::string RaidBriefingText(CPlayerClan& player) {
    RaidForces& f = TheRaidForces();
    // Zeroed first, so that help given to an earlier raid does not join this one.
    f.allyFootmen = f.allyWeaponthanes = 0;
    std::string screen, saga;
    const int16_t ally = ScriptClanIndex(ScriptVars[kVarBattleAlly]);
    const int season = GameSeason();
    if (ally <= 0 || ally == player.index || ally > ClanCount()) {
        ScriptVarSetInt(kVarBattleAlly, 0);
    } else {
        CClan* a = ClanByIndex(ally);
        screen = "The " + a->pluralName;
        const bool farmers = ally != 37 && ally != 38;
        if (player.IsFeudingWith(ally)) {
            screen += " pointed out our feud and refused to help. ";
            ScriptVarSetInt(kVarBattleAlly, 0);
        } else if (farmers && season == 1) {
            screen += " said they had to sow their crops. ";
            ScriptVarSetInt(kVarBattleAlly, 0);
        } else if (farmers && season == 3) {
            screen += " said they were too busy with the harvest. ";
            ScriptVarSetInt(kVarBattleAlly, 0);
        } else {
            int w, fm;
            if (farmers) player.SetFavors(ally, Sat16(player.FavorsOf(ally) - 1));
            if (ally == 37) {
                w = RollDice(3, 5), fm = RollDice(9, 6);
                // Without this the same riders would be added a second time by the block further
                // down.
                ScriptVarSetInt(kVarRidersClan37, 0);
            } else if (ally == 38) {
                w = RollDice(9, 7), fm = RollDice(3, 4);
                ScriptVarSetInt(kVarRidersClan38, 0);
            } else {
                // An ally keeps 1 to 3 healthy weaponthanes home and fills up its party with
                // footmen: 12 healthy, a roll of 2 and a party size of 30 send 10 and 20. The
                // bound of 0 covers an ally with too few.
                w = std::max(a->weaponthanes.healthy - RollDie(3), 0);
                fm = std::max(a->RaidPartySize() - w, 0);
            }
            f.allyWeaponthanes = Sat16(w), f.allyFootmen = Sat16(fm);
            screen += " sent " + std::to_string(w + fm) + " warriors. ";
        }
    }
    if (ScriptVarGetInt(kVarRidersClan37) == 1) {
        const int w = RollDice(3, 5), fm = RollDice(9, 6);
        f.allyWeaponthanes = Sat16(f.allyWeaponthanes + w), f.allyFootmen = Sat16(f.allyFootmen + fm);
        const std::string people = LoreOrEmpty("battle_riders_people");
        screen += (people.empty() ? "" : people + " ") + std::to_string(w + fm) + " riders. ";
        ScriptVarSetInt(kVarRidersClan37, 0);
    }
    CClan* target = RaidTarget();
    if (!target) return screen;
    int16_t tw = 0, tf = 0, tfo = 0, tm = 0;
    const int ourW = ScriptVarGetInt(kVarWeaponthanes), ourF = ScriptVarGetInt(kVarFootmen);
    bool spotted;
    if (f.cattleRaidSpotted) {
        // The raid was already spotted on the way, so no new check is made; DefendingForce fills
        // the four numbers through its parameters.
        target->DefendingForce(kMissionCattleRaid, true, tw, tf, tfo, tm);
        saga = "Our cattle raid against the " + target->pluralName + " was spotted.";
        spotted = true;
    } else {
        int16_t warner = 0;
        const int32_t h = target->SpotsRaid(ourF + ourW, target->index, warner);
        target->DefendingForce(kMissionRaid, h != 0, tw, tf, tfo, tm);
        saga = "We raided the " + target->pluralName + (h ? "." : " and eluded their patrols.");
        spotted = h != 0;
    }
    f.theirWeaponthanes = tw, f.theirFootmen = tf, f.theirFollowers = tfo, f.theirMagic = tm;
    CTextBuffer& b = SharedTextBuffer();
    b.Clear();
    try {
        b.Append(spotted ? "We were spotted by the " : "We eluded the ");
        b.AppendRange(target->name);
        b.Append(" patrols, and our ");
        AppendCount(b, ourW, "weaponthane", "weaponthanes");
        AppendAndNumber(b, ourF);
        b.Append(" footmen are facing ");
        if (!spotted) b.Append("only ");
        const bool trolls = target->index == 31 || target->index == 32;
        AppendCount(b, tw, trolls ? "champion" : "weaponthane", trolls ? "champions" : "weaponthanes");
        AppendAndNumber(b, tf);
        b.Append(trolls ? " warriors with spears." : target->swordTradition == 1 ? " swordsmen." : " spearmen.");
    } catch (int) {
    }
    screen += b.Text();
    SagaAppend(0, saga + " ");
    SagaLog().MarkEntryClosed();
    // Without this the next raid would count as a cattle raid that was already spotted.
    f.cattleRaidSpotted = false;
    return screen;
}

}  // namespace

std::string RaidBriefingFor(CPlayerClan& player) { return RaidBriefingText(player); }

// Carries a raid from its cost at home, through relations and the setup of both sides, to the
// fight, and passes the result to AfterFight. The enemy side needs the numbers RaidBriefingText
// left in TheRaidForces. A clan other than the player's returns at once.
void CClan::RunRaid(int16_t magicChosen, int16_t sacrifices, int16_t objective, int32_t tactic, int16_t treasureIndex) {
    CPlayerClan* player = ThePlayerClan();
    if (!player || player != this) return;
    if (YearOmen == kOmenCallForPeace) {
        ClearYearOmen();
        QueueScene(398, 1);
    }
    if (YearOmen == kOmenStrikeAtOnce) {
        ClearYearOmen();
        RemovePendingScene(417);
    }
    player->battleType = 5;
    CClan* target = RaidTarget();
    if (!target) return;
    const int16_t t = target->index;
    const int season = GameSeason();
    if (ScriptVarGetInt(kVarRaidMoodLift) < 1) {
        // Striking back lifts the mood once for each raid by this clan dated no more than 22 back.
        // The gain is up to 6 while the mood is below 1 and up to 2 from there on.
        for (const RaidRecord& r : raidsSuffered)
            if (r.clan == t && ScriptGameDate - r.date <= 22) AddMood(mood, mood < 1 ? RollDie(6) : RollDie(2));
    } else {
        AddMood(farmersMood, -5);
    }
    // Weaponthanes are left out: 30 footmen, 10 followers and 8 weaponthanes take 40 from the
    // sowing or the harvest work.
    const int away = ScriptVarGetInt(kVarFootmen) + ScriptVarGetInt(kVarFollowers);
    if (season == 1) {
        sowing = Sat16(sowing - away);
        player->harvestFlagB = true;
    } else if (season == 3) {
        harvestWork = Sat16(harvestWork - away);
        player->harvestFlagA = true;
    }
    ResetBattleVariables();
    ScriptVarSetBool(kVarLastFightWasRaid, true);
    ScriptVarSetInt(kVarBattleObjective, objective);
    CScriptValue& set210 = ScriptVars[kVarNoRaidClans];
    if (SetHasClan(set210, t)) {
        // Taken out of the set, so a second raid on the clan does not pay this price again.
        set210.RemoveMember(t);
        if (RollDie(2) == 1) Relation(t).resentment = Sat16(Relation(t).resentment + 1);
        else Relation(t).attitude = Sat16(Relation(t).attitude - 10);
    }
    if (season == 2) AddMood(weaponthanesMood, 2);
    CBattle& b = player->battle;
    RaidForces& f = TheRaidForces();
    // Allied warriors go in as the two strength bonuses, not as footmen and weaponthanes of our
    // own.
    b.ours.Init(index, false, Sat16(ScriptVarGetInt(kVarFootmen)), Sat16(ScriptVarGetInt(kVarWeaponthanes)), Sat16(ScriptVarGetInt(kVarFollowers)),
                magicChosen, sacrifices, objective, tactic, f.allyFootmen, f.allyWeaponthanes);
    // Gathers the raid's bonuses: a standing bonus of 1, a one-raid bonus and the minus-one clan
    // give 1 + 1 - 1 = 1. The one-raid count drops by one a raid, and the minus-one mark is
    // cleared once used.
    int d = ScriptVarGetInt(kVarPlayerRaidBonus);
    if (ScriptVarGetInt(kVarPlayerRaidBonusOnce) > 0) {
        ++d;
        ScriptVarSetInt(kVarPlayerRaidBonusOnce, ScriptVarGetInt(kVarPlayerRaidBonusOnce) - 1);
    }
    if (t == ScriptVars[kVarBonusMinus1Clan].ClanIndex()) {
        ScriptVarSetInt(kVarBonusMinus1Clan, 0);
        --d;
    }
    if (YearOmen == kOmenRaidSoon) {
        b.ours.magic = Sat16(b.ours.magic + 1);
        ++d;
    }
    if (SetHasClan(ScriptVars[kVarBonusClans], t)) ++d;
    if (d) b.ours.bonus = Sat16(b.ours.bonus + d);
    // Betrayal: a neighbour warns the target of a raid that leaves our steads bare.
    const int available = AvailableFootmen(kBattleRaidOnClan);
    // With 100 footmen available and 80 sent, 80 is over 70, and the 20 left must be under the
    // roll of 50: 30 chances in 50. With 2 healthy weaponthanes left the roll of 10 must be over
    // 5; with 7 or more left it cannot succeed.
    if (b.ours.footmen > 0.7 * available && RollDie(10) > weaponthanes.healthy - ScriptVarGetInt(kVarWeaponthanes) + 3 &&
        available - b.ours.footmen < RollDie(50)) {
        CShortList traitors;
        for (int c = 2; c <= ClanCount(); ++c) {
            const CClan* k = ClanByIndex(c);
            auto r = relations.find(static_cast<int16_t>(c));
            if (k->active && c != 31 && c != 32 && c != t && r != relations.end() && r->second.contact > 0 &&
                r->second.nearby)
                traitors.Add(static_cast<int16_t>(c));
        }
        if (!traitors.Empty() && !ScriptVars[kVarTutorial].IsTrue()) {
            ScriptVars[kVarRaidTarget] = ClanReference(t);
            const int16_t c = traitors.RandomElement();
            ScriptLoadClan(c);
            ScriptVars[kVarScene12Clan] = ScriptAccumulator;
            LowerGrievance(c, 1);
            QueueScene(12, -1);
        }
    }
    Relation(t).attitude = Sat16(Relation(t).attitude - 10);
    // The target is in this list as well, so a raid on 31 or 32 costs 20 attitude with it and 10
    // with each of the others.
    if (t == 31 || t == 32)
        for (int16_t c : {29, 31, 32}) Relation(c).attitude = Sat16(Relation(c).attitude - 10);
    if (YearOmen != kOmenRaidSoon && ScriptVarGetInt(kVarDifficulty) + 9 >= RollDie(20)) Relation(t).grievance = Sat16(Relation(t).grievance + 1);
    if (IsAlliedWith(t)) {
        // The attitude has already dropped by at least 10 here, which makes a break of the
        // alliance more likely.
        if (RollDie(2) == 1 || Relation(t).attitude < RollDice(2, 25)) Relation(t).alliance = 0;
        else Relation(t).resentment = Sat16(Relation(t).resentment + 1);
    }
    if (tribe > 0 && target->tribe == tribe) Relation(t).counter49 = Sat16(Relation(t).counter49 + 1);
    // The -1 makes Init draw the sacrifices at random. The objective and tactic are only starting
    // values for the two Choose calls.
    b.theirs.Init(t, true, f.theirFootmen, f.theirWeaponthanes, f.theirFollowers, f.theirMagic, -1, kDriveOff, kCharge,
                  0, 0);
    b.ChooseEnemyObjective(kFightWeAttack, -1);
    b.ChooseEnemyTactic(kFightWeAttack);
    // Looked up before the use: a spent treasure leaves the list and shifts the places, and case
    // 62 sets this field back to 0.
    b.treasure = static_cast<uint16_t>(NthTreasureId(treasureIndex));
    UseTreasureInBattle(treasureIndex, b.ours, b.theirs);
    // A scene may force the next results, one battle at a time.
    const int forced = ScriptVarGetInt(kVarForcedBattleResult);
    // Comes after the treasure, so a scene's result replaces a win the treasure forced. The count
    // moves one towards 0: -2 loses this battle and the next.
    if (forced < 0) {
        b.forcedWin = -1;
        ScriptVarSetInt(kVarForcedBattleResult, forced + 1);
    } else if (forced > 0) {
        b.forcedWin = 1;
        ScriptVarSetInt(kVarForcedBattleResult, forced - 1);
    }
    const int16_t result = b.Fight();
    AfterFight(*player, target, result, false);
}

// Settles the fight on both clans once. The finished flag makes a later call give the same answer
// without taking losses, loot or moods again.
bool CClan::RaidResults() {
    CPlayerClan* player = ThePlayerClan();
    if (!player || player != this) return false;
    CBattle& b = player->battle;
    if (b.finished) return b.result == kBattleWon;
    CClan* T = RaidTarget();
    if (!T) return false;
    const int16_t t = T->index;
    const RaidForces& f = TheRaidForces();
    ApplyBattleLosses(*player, T, true);
    const bool won = b.result == kBattleWon;
    const int32_t recorded = b.result == kBattleUndecided ? 0 : b.result;
    RecordRaidMade(t, kMissionRaid, recorded);
    // Comes after RecordRaidMade, so that this raid counts towards the run of wins.
    CheckRepeatedRaids(t);
    T->lastRaidSuffered = {index, -4, ScriptGameDate, recorded};
    if (T->HasBlessing(13, 1, 0)) T->harvestBoost = Sat16(T->harvestBoost + DeadOf(b.ours) + DeadOf(b.theirs));
    ScriptVarSetBool(kVarChoiceNegativeAnswer, won);
    auto grieve = [&](int n) {
        // A fifth of the lost, but at least 5: 40 lost cost 8 mood, and 12 lost cost 5.
        AddMood(mood, -std::max(5, n / 5));
        AddMood(farmersMood, -std::max(5, n / 5));
    };
    if (won) {
        TakeLoot(b.theirs, b.ours, false);
        CaptivesOfVictory(*this, b, f.theirWeaponthanes + f.theirFootmen, true, 4, true);
        // The captives the target holds join our farmers; the counts go to 0 so that a later win
        // does not free them again.
        if (T->captivesHeld > 0) {
            ScriptVarSetInt(kVarThrallsLost, T->captivesHeld);
            farmers.healthy = Sat16(farmers.healthy + T->captivesHeld);
            T->captivesHeld = 0;
            T->SetThralls(0);
        }
        if (b.ours.objective == kSeizeLand) {
            const int w = DeadOf(b.theirs), ours = DeadOf(b.ours);
            int n = T->zones.Size();
            if (!NewGameState.developerSwitch && w <= ours) {
                ScriptVarSetInt(kVarLandSeized, 0);
            } else {
                // Without the developer switch, 16 of theirs dead pass the first roll 9 times in
                // 16, and fewer than 8 cannot. The second roll needs at least 21 dead and fewer
                // than 3 zones. A clan down to 1 zone goes straight from level 1 to 2.
                int level = NewGameState.developerSwitch || RollDie(w) > 7 ? 1 : 0;
                if (RollDie(w) > 20 && n < 3) level = 2;
                else if (level == 1 && n == 1) level = 2;
                if (level == 1) {
                    SeizeZone(t);
                    pasture = Sat16(pasture + 60);
                    SetWildLand(Sat16(wildLand + 20));
                    ScriptVarSetInt(kVarLandSeized, 1);
                } else if (level == 2) {
                    for (; n > 0; --n) SeizeZone(t);
                    T->HomeZone(-1, 2, true);
                    pasture = Sat16(pasture + 120);
                    SetWildLand(Sat16(wildLand + 40));
                    ScriptVarSetInt(kVarLandSeized, 2);
                } else {
                    ScriptVarSetInt(kVarLandSeized, 0);
                }
            }
        } else {
            T->CheckCollapse();
        }
        AddMood(weaponthanesMood, 5);
        if (ScriptVarGetInt(kVarOfferedGoods) + ScriptVarGetInt(kVarOfferedCows) > 0) {
            // A chance out of 100: a mood of -20 gives 17, 0 to 30 gives 7, and 31 or more gives
            // 2.
            const int c = weaponthanesMood >= 31 ? 2 : weaponthanesMood < 0 ? 7 - weaponthanesMood / 2 : 7;
            if (c >= RollDie(100) && !ScriptVars[kVarTutorial].IsTrue()) QueueScene(908, 0);
        }
    } else if (b.result == kBattleLost) {
        // No more horses change hands than we own, so the loss cannot take our count below 0.
        const int n = std::min<int>(horses, b.ours.horsesLost);
        SetHorses(Sat16(horses - n));
        T->SetHorses(Sat16(T->horses + n));
        ScriptVarSetInt(kVarOfferedHorses, n);
        const bool carries = !IsWanderingIndex(t);
        if (b.theirs.objective == kTakeCaptives) {
            int taken = CaptivesTaken(ScriptVarGetInt(kVarWeaponthanes) + ScriptVarGetInt(kVarFootmen),
                                      b.ours.weaponthanesKilled + b.ours.footmenKilled,
                                      b.ours.weaponthanesWounded + b.ours.footmenWounded, b.objectiveGain, 0);
            // The number taken is capped by our wounded footmen: 9 with only 6 wounded footmen
            // becomes 6.
            taken = taken < 0 ? 0 : std::min<int>(taken, b.ours.footmenWounded);
            const int lost = taken + b.ours.followersLost;
            ScriptVarSetInt(kVarPeopleLost, lost);
            if (lost >= 1) {
                grieve(lost);
                KillAdults(Sat16(lost), false);
                if (carries) {
                    T->SetThralls(Sat16(T->thralls.healthy + b.ours.followersLost));
                    T->captivesHeld = Sat16(T->captivesHeld + b.ours.followersLost);
                    QueueScene(15, -99);
                }
            }
        } else if (b.ours.followersLost > 0) {
            const int lost = b.ours.followersLost;
            ScriptVarSetInt(kVarPeopleLost, lost);
            ScriptVarSetInt(kVarFollowersLost, lost);
            grieve(lost);
            farmers.healthy = static_cast<int16_t>(std::max(0, farmers.healthy - lost));
            if (carries) T->SetThralls(Sat16(T->thralls.healthy + lost));
            T->captivesHeld = Sat16(T->captivesHeld + lost);
            QueueScene(15, -99);
        }
        AddMood(weaponthanesMood, -5);
    }
    if (treasures.TreasureOwned(64) && b.raidKind != kMissionCattleRaid && b.ours.objective == kKillMany)
        for (CPerson& p : persons)
            if (p.deityMask & (1u << 8)) p.skills[2] += 0.1;  // Combat
    if (b.result == kBattleUndecided) {
        QueueScene(3, -100);
        SetUndecidedPictures(t);
    } else {
        QueueScene(2, -100);
        SetBattlePictures(t, recorded, b.ours.objective, b.theirs.objective);
    }
    // Reset only now, since the treasure 64 test above still needs the kind of this raid.
    b.raidKind = kMissionRaid;
    if (ScriptVarGetInt(kVarScene872Mark) == 2 && b.result == kBattleLost && RollDie(12) == 1 && IsSceneAvailable(872)) {
        ScriptLoadClan(t);
        ScriptVars[kVarScene872Clan] = ScriptAccumulator;
        QueueScene(872, static_cast<int16_t>(RollDie(2) + 1));
    }
    RemovePendingScene(493);
    b.finished = true;
    // The battle record is reused, so a forced result left here would reach the next fight.
    b.forcedWin = 0;
    return won;
}

// Looks for three wins in a row over this clan, newest raid first. Raids on others and cattle
// raids are passed over, and another result ends the run: win, win, undecided gives 2 and no
// scene.
void CClan::CheckRepeatedRaids(int16_t t) {
    if (t == ScriptVars[kVarRaidAftermathSkipClan].ClanIndex()) return;
    int wins = 0;
    int16_t since = 0;
    for (auto it = raidsMade.rbegin(); it != raidsMade.rend(); ++it) {
        if (it->clan != t || it->kind == kMissionCattleRaid) continue;
        if (it->result != 1) break;
        if (++wins == 3) {
            since = it->date;
            break;
        }
    }
    if (wins < 3) return;
    // A raid by this clan with result -1, on or after the date of the earliest of the three wins,
    // cancels the scene.
    for (const RaidRecord& r : raidsSuffered)
        if (r.clan == t && r.date >= since && r.result == -1) return;
    if (IsScenePending(1624)) return;
    if (t == 31 || t == 32) {
        QueueScene(683, 1);
        return;
    }
    // The variable holds one clan, so another is not taken up until it is back at 0.
    if (ScriptVarGetInt(kVarRaidedClanRemembered) == 0 && !SetHasClan(ScriptVars[kVarPromisedNoRaid309], t) && !IsScenePending(528)) {
        ScriptLoadClan(t);
        ScriptVars[kVarRaidedClanRemembered] = ScriptAccumulator;
        QueueScene(1624, static_cast<int16_t>(RollDie(2) - 1));
    }
}

}  // namespace wymr
