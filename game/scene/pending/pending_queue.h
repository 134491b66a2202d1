// Everything that is to happen in a later turn: queued scenes and raids, counted down turn by
// turn, in the order they were queued.
#pragma once

#include <cstdint>
#include <vector>

#include "game/scene/pending/mission_info.h"

namespace wymr {

struct CPendingScene {
    int32_t id = 0;  // scene number; 0 for events and missions
    int32_t kind = 0;  // SceneKindOf(id) for scenes; negative mission and raid kinds
    int16_t countdown = 0;  // due when 0 or less
    int16_t strength = 0;  // a raid's requested objective
    CMissionInfo mission;  // for events and raids only its target is set

    int16_t Target() const { return mission.target; }
};

constexpr int16_t kStatusQueued = 0x7FFF;
constexpr int16_t kNoCountdown = 0x7FFF;

// Queues a scene and marks it queued (status 0x7FFF); scene 713 is never queued twice.
void QueueScene(int32_t id, int16_t countdown);
void QueuePendingMission(int32_t kind, int16_t countdown, int16_t target, int16_t strength);
void QueuePendingEvent(int32_t kind, int16_t countdown, int16_t target);
// A dispatched mission: due when its travel time has run out.
void QueueMissionEntry(int32_t kind, const CMissionInfo& mission);
// Queues a scene only the first time in any game; the flags outlive single games.
void QueueSceneOnce(int32_t id, int16_t countdown);
bool SceneSeenEver(int32_t id);
void MarkSceneSeenEver(int32_t id);
// Where the seen-ever flags are kept: the game's shell installs its settings file, so that
// they outlive the run. Without one (null), they live in memory for the run.
struct CSeenSceneStore {
    bool (*seen)(int32_t id);
    void (*mark)(int32_t id);
};
void SetSeenSceneStore(const CSeenSceneStore* store);
// Clears the flags kept in memory.
void ClearScenesSeenEver();
bool IsScenePending(int32_t id);
// Takes every queued entry of the scene out; false when there was none.
bool DropPendingScene(int32_t id);
// False when queued, played or cooling down for more than 4 years, or pending.
bool IsSceneAvailable(int32_t id);
// Of the entries with this id, removes the one due soonest and returns its countdown;
// kNoCountdown when there is none.
int16_t RemovePendingScene(int32_t id);
// Starts and removes due kind-0 scenes, then returns the smallest countdown left and the
// entry holding it (null when the queue is empty).
int16_t FindDueEntry(const CPendingScene*& out);
// The entry due this turn, or null; a seasonal pick event becomes the picked scene. The
// caller removes it.
const CPendingScene* TakeDuePendingEntry(int apply);
bool OccupiesTurn(const CPendingScene& entry);
// A due raid or attack: its target goes to the script variables and the entry is removed.
// False when the player's clan does not see a cattle raid coming.
bool PrepareDueAttack(const CPendingScene* entry);
void CountDownPendingEntries(int units);
void DecrementSceneCooldowns();
// Empties the queue, zeroes every status and play count and resets the picking state
// (the Sacred Time list's used marks included).
void ClearPendingScenes();
void QueueStartingScenes();
const std::vector<CPendingScene>& PendingScenes();
void ClearPendingQueue();

// Picking state that the new game resets and the save file keeps.
struct CScenePicking {
    int32_t previousSacredTimePick = 0;
    int32_t previousSeasonalPick = 0;
    int32_t forcedSeasonalScene = 0;
    bool seasonalScenesOff = false;
};
extern CScenePicking ScenePicking;

int32_t PickSacredTimeScene();
int32_t PickSeasonalScene();
// The seventh seasonal attempt: a scene about the person in variable 265, or 0.
int32_t PickPersonScene();
// The Mythwalk n = 1..9 when the player's clan knows its deity well enough, else 0.
int32_t MythwalkSceneIfAvailable(int n);
// The deity whose role Mythwalk 1..9 plays; 0 for any other n.
int MythwalkDeity(int n);
// The save-file section of the queue and the picking state. Loading throws 'scen' for a
// scene count it cannot take and 'rumo' for a Sacred Time list of another length.
void SavePendingScenes();
void LoadPendingScenes();
constexpr int kSeasonalPickAttempts = 10000;

}  // namespace wymr
