// The battle record that every fight of the player's clan reuses, and the rules that turn
// two forces into a winner, a margin, casualties, lost horses and an objective gain.
#pragma once

#include <cstdint>
#include <string>

#include "game/scene/words/world_kinds.h"

namespace wymr {

class CClan;

// Objectives.
constexpr int16_t kPlunder = 1, kKillMany = 2, kTakeCaptives = 3, kSeizeLand = 4, kBurnSteads = 5,
                  kSurvival = 7, kDriveOff = 8;
// Tactics.
constexpr int32_t kEvade = 1, kSkirmish = 2, kManeuver = 3, kCharge = 4;
// Sacrifice flags.
constexpr int16_t kFirstSacrifice = 2, kSecondSacrifice = 4;
// Casualty modes: every hit lethal, one in three lethal; any other only wounds.
constexpr int32_t kAllLethal = 100, kThirdLethal = 98, kWoundsOnly = 119;
// Battle results.
constexpr int32_t kBattleWon = 1, kBattleLost = -1, kBattleUndecided = -100, kBattleInterrupted = -200;

// The odds step of strength x against y: 0..4 or 6.
int OddsStep(int x, int y);

struct ClashOutcome {
    int16_t code;
    double ourFactor;
    double theirFactor;
    int16_t next;  // -100: undecided after the clash
};
struct ClashEntry {
    int16_t ourBonus;
    int16_t theirBonus;
    ClashOutcome won;
    ClashOutcome lost;
};
// Tactics 1..4 each; anything else gives null.
const ClashEntry* ClashTableEntry(int32_t ourTactic, int32_t theirTactic);

struct ObjectiveEntry {
    double attackerFactor;
    double defenderFactor;
    int16_t attackerWinsGain;
    int16_t attackerBonus;
    int16_t defenderWinsGain;
};
// Attacker objectives 1..7, defender objectives 1..8; pairs outside give all zeros.
ObjectiveEntry ObjectiveTableEntry(int16_t attacker, int16_t defender);

struct CBattleSide {
    int16_t clanIndex = 0;
    CClan* clan = nullptr;
    bool home = false;
    int16_t sacrifices = 0;
    int16_t objective = 0;
    int32_t tactic = 0;
    int16_t bonus = 0;
    int16_t leaderRating = 0;
    int16_t clashBonus = 0;
    int16_t magic = 0;
    int16_t magicRoll = 0;
    int16_t leaderRating2 = 0;
    int16_t footmen = 0;
    int16_t extraFootmen = 0;
    int16_t footmenKilled = 0;
    int16_t footmenWounded = 0;
    int16_t weaponthanes = 0;
    int16_t extraWeaponthanes = 0;
    int16_t strengthBonus = 0;
    int16_t weaponthaneBonus = 0;
    int16_t weaponthanesKilled = 0;
    int16_t weaponthanesWounded = 0;
    int16_t horsesLost = 0;
    int16_t otherDead = 0;
    int16_t followers = 0;
    int16_t followersLost = 0;
    int16_t fallenRevived = 0;
    int16_t woundedHealed = 0;

    // A negative sacrifices draws them at random.
    void Init(int16_t clanIndex, bool home, int16_t footmen, int16_t weaponthanes, int16_t followers,
              int16_t magic, int16_t sacrifices, int16_t objective, int32_t tactic, int16_t strengthBonus,
              int16_t weaponthaneBonus);
    // Mode 0: strength for the odds; 1: for casualties.
    int16_t Strength(int mode) const;
    void TakeCasualties(int16_t count, int32_t mode, bool exposeFollowers);
    void Recuperate(const CBattleSide& other);
    void ApplyTreasureBonuses();
    // A side without a clan counts as blessed.
    bool HasBlessing(int deity, int position, int slot) const;
    bool OwnsTreasure(int kind) const;
    int16_t ClanType() const;
    // The clan's name; a side without a clan is the raider the scene named (variable 33).
    std::string Name() const;
    // A travelling party (-5, -6) has no clan record.
    bool IsParty() const { return clan == nullptr; }
};

class CBattle {
public:
    CBattleSide ours;
    CBattleSide theirs;
    bool finished = false;
    uint16_t treasure = 0;
    // 1: the clash counts as won whatever the roll; -1: as lost.
    int32_t forcedWin = 0;
    uint16_t eventPerson = 0;
    int32_t event = 0;
    int16_t objectiveGain = 0;
    int32_t stage = 0;
    int32_t raidKind = kMissionRaid;
    int32_t result = 0;

    // battleKind kFightTheyAttack: they attack us; any other: we attack. requested above 100 marks a
    // large raid.
    void ChooseEnemyObjective(int battleKind, int16_t requested);
    void ChooseEnemyTactic(int battleKind);
    // The result, or -200 when a battle event interrupts it.
    int16_t Fight();
    // Finishes a battle whose objective phase has not run.
    void Conclude();

    void ApplyPreBattleEffects();
    // True when the battle goes on to the objective phase.
    bool Clash();
    void FightForObjective();
    void ApplyCasualties(double ourFactor, double theirFactor, bool isClash, bool exposeFollowers);
    // The remarkable moment that may interrupt the battle after the clash.
    bool PickBattleEvent();

    // An event a scene or the tutorial forces on the next battle, 0 none.
    int32_t forcedEvent = 0;
    // The roll of event 37 that the battle screen left, 0 none.
    int16_t presetEventRoll = 0;
};

}  // namespace wymr
