/*
 * Calls a set of delegates in each run(), highest order key first, and keeps the flagged ones
 * going from a timer while paused. An addition waits in pending_ and a removal only clears a flag,
 * so tasks_ keeps its size and indices while run() walks it; the end of run() does the dropping
 * and then the merging. A new task therefore gets its first call in the run after the one that
 * merged it. One shared instance is made on first use and released by the exit callback.
 */
#include "framework/ostrel/src/common/util/task_scheduler.h"

#include <algorithm>

#include "framework/ostrel/src/common/microedition/lcdui/lasting.h"
#include "framework/ostrel/src/common/lang/system.h"

namespace qmt::util {
namespace {

microedition::lcdui::Lasting<lang::DPtr<DTaskScheduler>> g_schedulerHolder;
microedition::lcdui::Lasting<bool> g_shutDownHolder;
lang::DPtr<DTaskScheduler>& g_scheduler = *g_schedulerHolder;
bool& g_shutDown = *g_shutDownHolder;

// Target and function together identify a task: adding the same pair again replaces the entry, and
// removing needs the same pair.
bool sameCall(const lang::WeakDelegate& a, const lang::WeakDelegate& b) {
    return a.target == b.target && a.function == b.function;
}

template <class V>
int findCall(const V& entries, const lang::WeakDelegate& d) {
    for (size_t i = 0; i < entries.size(); ++i)
        if (sameCall(entries[i].delegate, d)) return static_cast<int>(i);
    return -1;
}

}  // namespace

int32_t DCallBack::hashCode() const {
    return static_cast<int32_t>(reinterpret_cast<uintptr_t>(function) ^ reinterpret_cast<uintptr_t>(userData.raw()));
}

// User data matches when both are the same object, which includes both null, or when its own
// equals says so; null against non-null is unequal.
bool DCallBack::equals(const lang::DObject* other) const {
    auto* o = dynamic_cast<const DCallBack*>(other);
    if (!o || o->function != function) return false;
    if (userData.raw() == o->userData.raw()) return true;
    return userData && o->userData && userData->equals(o->userData.raw());
}

DTaskScheduler::DTaskScheduler() {
    tasks_.reserve(16);
    pending_.reserve(16);
    dropList_.reserve(16);
}

// The timer was given this as a raw pointer, so one left running would call into a destroyed
// scheduler.
DTaskScheduler::~DTaskScheduler() {
    lang::DSystem::cancelTimer(pauseTimerId_);
}

DTaskScheduler* DTaskScheduler::getInstance() {
    if (g_shutDown) return nullptr;
    if (!g_scheduler) {
        g_scheduler = new DTaskScheduler();
        lang::DSystem::addExitCallback(DCallBackPtr(new DCallBack(&onExit)));
    }
    return g_scheduler.raw();
}

void DTaskScheduler::onExit(const lang::DObjectPtr&) {
    // Set before the release, so that a getInstance() reached while the scheduler is being
    // destroyed gets null instead of making a second one.
    g_shutDown = true;
    g_scheduler = nullptr;
}

void DTaskScheduler::restartPauseTimer() {
    lang::DSystem::cancelTimer(pauseTimerId_);
    pauseTimerId_ = lang::DSystem::setTimer(&onPauseTimer, this, pauseTimerPeriod_, true);
}

void DTaskScheduler::cancelPauseTimer() {
    lang::DSystem::cancelTimer(pauseTimerId_);
    pauseTimerId_ = -1;
}

void DTaskScheduler::onPauseTimer(int32_t id, void* userData) {
    auto* self = static_cast<DTaskScheduler*>(userData);
    // A tick that carries the id of a timer since cancelled or replaced is ignored.
    if (id == self->pauseTimerId_) self->run();
}

void DTaskScheduler::addTask(const lang::WeakDelegate& delegate, int orderKey, bool runOnce,
                             bool keepRunningWhilePaused) {
    // Flags and key share one word: key 5 with runOnce alone gives 0xC0000005. The mask cuts the
    // key to 29 bits, so -1 becomes 0x1FFFFFFF, the highest key, and runs first.
    TaskEntry entry{delegate, kActive | (runOnce ? kRunOnce : 0) | (keepRunningWhilePaused ? kKeepRunning : 0) |
                                  (static_cast<uint32_t>(orderKey) & kKeyMask)};
    int at = findCall(pending_, delegate);
    if (at >= 0) {
        if (!(pending_[at].flags & kKeepRunning) && (entry.flags & kKeepRunning)) ++keepRunningCount_;
        pending_[at] = entry;
    } else {
        pending_.push_back(entry);
        if (entry.flags & kKeepRunning) ++keepRunningCount_;
    }
    // Pausing starts no timer when no task needs one, so the first such task added during a pause
    // has to start it.
    if (paused_ && keepRunningCount_ > 0 && pauseTimerId_ < 0) restartPauseTimer();
}

bool DTaskScheduler::removeTask(const lang::WeakDelegate& delegate) {
    bool found = false;
    int at = findCall(pending_, delegate);
    if (at >= 0) {
        pending_.erase(pending_.begin() + at);
        found = true;
    }
    // The same call can sit in both lists, when it was added again after a merge, so both are
    // searched. Here the entry is only marked: run() may be walking tasks_ at this moment, and an
    // erase would shift its indices.
    at = findCall(tasks_, delegate);
    if (at >= 0) {
        tasks_[at].flags &= ~kActive;
        found = true;
    }
    return found;
}

// Binary search that keeps tasks_ ascending by key. With keys 10, 20, 30 and a new 25 it probes
// 20, then 30, ends with mid at 2 and inserts there: 10, 20, 25, 30. On an equal key the new entry
// goes in front of the one probed and so runs after it.
void DTaskScheduler::insertSorted(const TaskEntry& entry) {
    if (tasks_.empty()) return tasks_.push_back(entry);
    uint32_t key = entry.flags & kKeyMask;
    int lo = 0, hi = static_cast<int>(tasks_.size()) - 1, mid = 0;
    uint32_t probed = 0;
    while (lo <= hi) {
        mid = (lo + hi) / 2;
        probed = tasks_[mid].flags & kKeyMask;
        if (probed == key) break;
        if (key < probed) hi = mid - 1;
        else lo = mid + 1;
    }
    int at = probed >= key ? mid : mid + 1;
    tasks_.insert(tasks_.begin() + at, entry);
}

void DTaskScheduler::run() {
    // A run that an exception ended leaves its drop list behind; the next walk finds the
    // same indices again, so start afresh rather than drop twice.
    dropList_.clear();
    // From the end down, so the highest key runs first. A task removed by an earlier call of this
    // walk is dropped here without being called.
    for (int i = static_cast<int>(tasks_.size()) - 1; i >= 0; --i) {
        TaskEntry& e = tasks_[i];
        uint32_t flags = e.flags;
        if (!(flags & kActive)) {
            dropList_.push_back(i);
            continue;
        }
        // A run-once task skipped by a pause is not dropped; it stays until it has been called.
        if (paused_ && !(flags & kKeepRunning)) continue;
        lang::WeakDelegate d = e.delegate;
        if (d.weakId) {
            // The counted reference keeps the target alive through the call, even if the task
            // gives up the last other reference to it. A target that is already gone drops the
            // task.
            lang::DObjectPtr hold(lang::WeakReferenceTable::instance().lookup(d.weakId));
            if (!hold) {
                dropList_.push_back(i);
                continue;
            }
            d.function(d.target);
        } else {
            d.invoke();
        }
        if (flags & kRunOnce) dropList_.push_back(i);
    }
    if (!dropList_.empty()) {
        // Erasing from the highest index down keeps the remaining indices valid: with 1 and 4
        // listed, 4 goes first and 1 still names the same entry.
        std::sort(dropList_.begin(), dropList_.end());
        for (size_t k = dropList_.size(); k-- > 0;) {
            int i = dropList_[k];
            if (tasks_[i].flags & kKeepRunning) {
                if (--keepRunningCount_ <= 0) {
                    keepRunningCount_ = 0;
                    if (paused_) cancelPauseTimer();
                }
            }
            tasks_.erase(tasks_.begin() + i);
        }
        dropList_.clear();
    }
    // Merging comes after dropping because an insertion would shift the listed indices. An entry
    // for the same call is replaced, which is how a second addTask changes its key or flags.
    for (size_t k = pending_.size(); k-- > 0;) {
        int at = findCall(tasks_, pending_[k].delegate);
        if (at >= 0) tasks_.erase(tasks_.begin() + at);
        insertSorted(pending_[k]);
    }
    pending_.clear();
}

void DTaskScheduler::setPaused(bool paused) {
    if (paused == paused_) return;
    paused_ = paused;
    if (paused) {
        if (keepRunningCount_ > 0) restartPauseTimer();
    } else {
        cancelPauseTimer();
    }
}

}  // namespace qmt::util
