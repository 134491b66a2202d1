#include "game/scene/pending/pending_queue.h"

#include "game/scene/file/scene_file.h"

namespace {
std::vector<CPendingScene> g_queue;
constexpr int16_t kStatusQueued = 0x7FFF;
}  // namespace

void QueueScene(int32_t id, int16_t countdown) {
    if (id == 713 && IsScenePending(713)) return;
    g_queue.push_back({id, SceneKindOf(id), countdown, 0, 0});
    if (int16_t* status = SceneStatus(); status && id >= 1 && id <= SceneCount()) status[id - 1] = kStatusQueued;
}

void QueuePendingMission(int32_t kind, int16_t countdown, int16_t target, int16_t strength) {
    g_queue.push_back({0, kind, countdown, strength, target});
}

bool IsScenePending(int32_t id) {
    for (const CPendingScene& e : g_queue)
        if (e.id == id) return true;
    return false;
}

bool DropPendingScene(int32_t id) {
    const size_t before = g_queue.size();
    std::erase_if(g_queue, [id](const CPendingScene& e) { return e.id == id; });
    return g_queue.size() != before;
}

const std::vector<CPendingScene>& PendingScenes() { return g_queue; }
void ClearPendingQueue() { g_queue.clear(); }
