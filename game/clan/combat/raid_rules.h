// What the defence and the player's raids share: the forces reckoned by the briefing and kept
// for the fight, and the steps both run around a battle.
#pragma once

#include <cstdint>
#include <string>

#include "game/clan/record/clan.h"

namespace wymr {

// Kept between the briefing and the fight.
struct RaidForces {
    int16_t theirWeaponthanes = 0;
    int16_t theirFootmen = 0;
    int16_t theirFollowers = 0;
    int16_t theirMagic = 0;
    int16_t allyFootmen = 0;
    int16_t allyWeaponthanes = 0;
    bool cattleRaidSpotted = false;
};
RaidForces& TheRaidForces();

// Raids launched against the player this season (the calendar resets it).
int16_t& RaidsOnPlayerThisSeason();

// Variables a battle reports through, cleared before each.
void ResetBattleVariables();

// The clan a script value names: a clan reference or a clan number; 0 for anything else.
int16_t ScriptClanIndex(const CScriptValue& v);

// Clans whose zones lie where both clans' neighbourhoods meet and that the player knows.
CShortList KnownClansBetween(const CClan& a, const CClan& b);

// Whether a script set holds the clan.
inline bool SetHasClan(const CScriptValue& set, int clan) { return set.Contains(kScriptClanTag << 16 | clan); }

// Clans 27..44 travel and fight without followers or captives of their own.
inline bool IsWanderingIndex(int clan) { return clan >= 27 && clan <= 44; }

// Captives a winner takes from the loser's start forces, or -1 when the roll says none.
int CaptivesTaken(int startTotal, int killed, int wounded, int objectiveGain, int bonus);

// Both sides' killed and wounded into their clans after the healing; no enemy clan for a tribe.
void ApplyBattleLosses(CPlayerClan& player, CClan* enemy, bool playerAttacked);

// The winner's captives (objective 3, when allowed) or the loser's followers caught in the
// fight; treasure 50 helps and is lost at 1 on the die.
void CaptivesOfVictory(CClan& winner, const CBattle& b, int theirStart, bool captivesAllowed, int treasureLossDie,
                       bool raid);

// After the fight: goods burnt by objective 5, the results or the battle event, the scene
// that tells it, and a forced win that a scene left for the next battle.
void AfterFight(CPlayerClan& player, CClan* target, int16_t result, bool defence);

// Both sides' dead, for the harvest blessing and the seizing of land.
inline int DeadOf(const CBattleSide& s) { return s.weaponthanesKilled + s.footmenKilled + s.otherDead; }


// The briefing of the player's own raid (the defence's briefing dispatches to it).
std::string RaidBriefingFor(CPlayerClan& player);

}  // namespace wymr
