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

// Queues a scene and marks it queued (status 0x7FFF); scene 713 is never queued twice.
void QueueScene(int32_t id, int16_t countdown);
void QueuePendingMission(int32_t kind, int16_t countdown, int16_t target, int16_t strength);
bool IsScenePending(int32_t id);
// Takes every queued entry of the scene out; false when there was none.
bool DropPendingScene(int32_t id);
const std::vector<CPendingScene>& PendingScenes();
void ClearPendingQueue();
