// Everything that is to happen in a later turn: queued scenes and raids, counted down turn by
// turn, in the order they were queued.
#pragma once

#include <cstdint>
#include <vector>

struct CPendingScene {
    int32_t id = 0;  // scene number; 0 for events and missions
    int32_t kind = 0;  // SceneKindOf(id) for scenes; negative mission and raid kinds
    int16_t countdown = 0;  // due when 0 or less
    int16_t strength = 0;  // a raid's requested objective
    int16_t target = 0;  // a clan index, or minus a tribe index
};

constexpr int32_t kPendingRaidOnPlayer = -4;
constexpr int32_t kSeasonalPickEvent = 82;
constexpr int16_t kStatusQueued = 0x7FFF;
constexpr int16_t kNoCountdown = 0x7FFF;

// Queues a scene and marks it queued (status 0x7FFF); scene 713 is never queued twice.
void QueueScene(int32_t id, int16_t countdown);
void QueuePendingMission(int32_t kind, int16_t countdown, int16_t target, int16_t strength);
void QueuePendingEvent(int32_t kind, int16_t countdown, int16_t target);
bool IsScenePending(int32_t id);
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
void CountDownPendingEntries(int units);
void DecrementSceneCooldowns();
// Empties the queue and zeroes every status and play count.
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

// What picking asks of the rest of the game; each hook optional (a missing one accepts the
// pick, finds nothing or does nothing).
struct CPendingHooks {
    void (*startScene)(int32_t id) = nullptr;  // a due kind-0 scene runs at once
    void (*missionReturns)(const CPendingScene& entry) = nullptr;
    // The clan-dependent Sacred Time rules: the pick, 0 to refuse it, or its replacement.
    int32_t (*sacredTimeRule)(int32_t pick) = nullptr;
    int32_t (*personScene)() = nullptr;  // the seventh seasonal attempt
    // The clan-dependent seasonal attempts 11 to 14: a scene, or 0.
    int32_t (*specialAttempt)(int attempt) = nullptr;
};
void SetPendingHooks(const CPendingHooks& hooks);

int32_t PickSacredTimeScene();
int32_t PickSeasonalScene();
constexpr int kSeasonalPickAttempts = 10000;
