#include "game/scene/pending/pending_queue.h"

#include <algorithm>

#include "game/scene/dice/dice.h"
#include "game/scene/file/scene_file.h"
#include "game/scene/interp/scene_eligibility.h"
#include "game/scene/vars/script_vars.h"

CScenePicking ScenePicking;

namespace {
std::vector<CPendingScene> g_queue;
CPendingHooks g_hooks;

// Scene ids index the per-scene arrays only inside the file's range.
int16_t* StatusOf(int32_t id) {
    int16_t* status = SceneStatus();
    return status && id >= 1 && id <= SceneCount() ? &status[id - 1] : nullptr;
}
int16_t StatusValue(int32_t id) {
    const int16_t* s = StatusOf(id);
    return s ? *s : 0;
}
int16_t PlayCount(int32_t id) {
    int16_t* counts = ScenePlayCounts();
    return counts && id >= 1 && id <= SceneCount() ? counts[id - 1] : 0;
}
bool Played(int32_t id) { return PlayCount(id) > 0; }

constexpr int32_t kTurnlessScenes[] = {76, 77, 78, 79, 81, 83, 84, 90, 93, 96, 97};
}  // namespace

void SetPendingHooks(const CPendingHooks& hooks) { g_hooks = hooks; }

void QueueScene(int32_t id, int16_t countdown) {
    if (id == 713 && IsScenePending(713)) return;
    g_queue.push_back({id, SceneKindOf(id), countdown, 0, 0});
    if (int16_t* status = StatusOf(id)) *status = kStatusQueued;
}

void QueuePendingMission(int32_t kind, int16_t countdown, int16_t target, int16_t strength) {
    g_queue.push_back({0, kind, countdown, strength, target});
}

void QueuePendingEvent(int32_t kind, int16_t countdown, int16_t target) {
    g_queue.push_back({0, kind, countdown, 0, target});
}

bool IsScenePending(int32_t id) {
    return std::any_of(g_queue.begin(), g_queue.end(), [id](const CPendingScene& e) { return e.id == id; });
}

bool IsSceneAvailable(int32_t id) {
    const int16_t status = StatusValue(id);
    return status != kStatusQueued && status <= 4 && !IsScenePending(id);
}

int16_t RemovePendingScene(int32_t id) {
    auto best = g_queue.end();
    for (auto it = g_queue.begin(); it != g_queue.end(); ++it)
        if (it->id == id && (best == g_queue.end() || it->countdown < best->countdown)) best = it;
    if (best == g_queue.end()) return kNoCountdown;
    const int16_t countdown = best->countdown;
    g_queue.erase(best);
    return countdown;
}

int16_t FindDueEntry(const CPendingScene*& out) {
    for (;;) {
        int16_t smallest = kNoCountdown;
        out = nullptr;
        for (const CPendingScene& e : g_queue)
            if (e.countdown < smallest) {
                smallest = e.countdown;
                out = &e;
            }
        if (!out || out->countdown > 0 || (out->kind != 0 && out->kind != 0xFFF5) || out->id < 1 || out->id > 1761)
            return smallest;
        const int32_t id = out->id;
        if (g_hooks.startScene) g_hooks.startScene(id);
        RemovePendingScene(id);
    }
}

const CPendingScene* TakeDuePendingEntry(int apply) {
    const CPendingScene* due = nullptr;
    if (FindDueEntry(due) > 0 || !due) return nullptr;
    CPendingScene& entry = g_queue[static_cast<size_t>(due - g_queue.data())];
    if (apply != 0 && entry.kind == kSeasonalPickEvent) {
        entry.id = PickSeasonalScene();
        entry.kind = 1;
    }
    if (apply == 1 && (entry.kind == -5 || entry.kind == -6 || entry.kind == -8) && g_hooks.missionReturns)
        g_hooks.missionReturns(entry);
    return &entry;
}

bool OccupiesTurn(const CPendingScene& entry) {
    if (entry.kind == 1)
        return std::find(std::begin(kTurnlessScenes), std::end(kTurnlessScenes), entry.id) == std::end(kTurnlessScenes);
    return entry.kind == -4 || entry.kind == -9;
}

void CountDownPendingEntries(int units) {
    for (CPendingScene& e : g_queue) e.countdown = static_cast<int16_t>(e.countdown - units);
}

void DecrementSceneCooldowns() {
    int16_t* status = SceneStatus();
    for (int i = 0; status && i < SceneCount(); ++i)
        if (status[i] > 0) --status[i];
}

void ClearPendingScenes() {
    g_queue.clear();
    int16_t* status = SceneStatus();
    int16_t* counts = ScenePlayCounts();
    for (int i = 0; status && counts && i < SceneCount(); ++i) status[i] = counts[i] = 0;
}

void QueueStartingScenes() {
    QueueScene(336, -1);
    QueueScene(583, static_cast<int16_t>(std::max(RollDice(4, 7), 12)));
    QueueScene(594, static_cast<int16_t>(std::max(RollDice(6, 13), 13)));
}

const std::vector<CPendingScene>& PendingScenes() { return g_queue; }
void ClearPendingQueue() { g_queue.clear(); }

int32_t PickSacredTimeScene() {
    const int length = SacredTimeListLength();
    uint8_t* used = SacredTimeUsed();
    int k = RollDie(length) - 1;
    if (SacredTimeListEntry(k) == ScenePicking.previousSacredTimePick) k = RollDie(length) - 1;
    int32_t pick = SacredTimeListEntry(k);
    ScenePicking.previousSacredTimePick = pick;
    const bool entryUsed = used && k >= 0 && used[k];
    bool refused = false;
    switch (pick) {
    case 197:
    case 198: refused = ScriptVarGetInt(849) != 0; break;
    case 202:
    case 203:
    case 204:
    case 205: refused = entryUsed; break;
    case 208: refused = entryUsed || Played(909); break;
    case 244:
    case 245: {
        const int v = ScriptVarGetInt(110);
        if (v >= 5 && v <= 15) refused = true;
        else pick = v < 5 ? 245 : 244;
        break;
    }
    default:
        if (g_hooks.sacredTimeRule) pick = g_hooks.sacredTimeRule(pick);
        refused = pick == 0;
    }
    if (refused) {
        ScenePicking.previousSacredTimePick = 0;
        return 0;
    }
    ScenePicking.previousSacredTimePick = pick;
    if (used && k >= 0 && k < length) used[k] = 1;
    return pick;
}

int32_t PickSeasonalScene() {
    if (ScenePicking.seasonalScenesOff) return 0;
    int32_t result = 0;
    for (int a = 0;; ++a) {
        result = RollDie(SceneCount());
        bool exempt = false;
        if (a == 7) {
            result = g_hooks.personScene ? g_hooks.personScene() : 0;
            exempt = result == 1717 || result == 1719 || result == 1721 || result == 1723;
        } else if (a == 10) {
            if (ScriptVarGetInt(233) != 0 && RollDie(3) == 1) {
                constexpr int32_t kScenes[] = {1393, 1394, 1395, 1677};
                result = kScenes[RollDie(4) - 1];
                if (Played(result)) result = 1677;
            }
        } else if (a >= 11 && a <= 14) {
            if (g_hooks.specialAttempt)
                if (const int32_t special = g_hooks.specialAttempt(a)) result = special;
        } else if (a == 15) {
            if (RollDie(2) == 1 && ScriptVarGetInt(131) == 5) result = 464;
        }
        if (ScenePicking.forcedSeasonalScene != 0) {
            result = ScenePicking.forcedSeasonalScene;
            ScenePicking.forcedSeasonalScene = 0;
        }
        if (!exempt && result != 0 &&
            (StatusValue(result) > 0 || !IsSceneEligible(result) || (PlayCount(result) > 3 && a < 20) ||
             result == ScenePicking.previousSeasonalPick))
            result = 0;
        if (a + 1 >= kSeasonalPickAttempts) {
            result = 1;
            break;
        }
        if (result != 0) break;
    }
    ScenePicking.previousSeasonalPick = result;
    return result;
}
