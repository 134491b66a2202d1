/*
 * Keeps callback holders in a list with their delay and the seconds counted so far, and runs them
 * from the frame loop. add appends, so queue order is the order of adding; update advances the
 * timers and then walks from the front until one timed call has run. The queue owns the holders:
 * each is deleted after its timed call, by a destroying cancel, by cancelTarget or with the queue
 * itself.
 */
#include "game/shell/frame/deferred_calls.h"

#include <utility>

#include "engine/core/api.h"

namespace wymr {

namespace {
int64_t DeferredCallsPlatformClock() { return zu::api::k7qTimerGetMs(); }
CDeferredCalls* g_queue = nullptr;
}  // namespace

CDeferredCalls& CDeferredCalls::instance() {
    if (!g_queue) g_queue = new CDeferredCalls(&DeferredCallsPlatformClock);
    return *g_queue;
}

void CDeferredCalls::release() { delete std::exchange(g_queue, nullptr); }

CDeferredCalls::CDeferredCalls(Clock clock) : clock_(clock), lastUpdateTime_(clock()) {}

CDeferredCalls::~CDeferredCalls() {
    for (Entry& e : entries_) delete e.holder;
}

void CDeferredCalls::add(PtrHolder* holder, float delay) { entries_.push_back({holder, delay, 0.0f}); }

void CDeferredCalls::cancel(PtrHolder* holder, bool destroy) {
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
        if (it->holder != holder) continue;
        if (destroy) {
            delete it->holder;
            entries_.erase(it);
            return;
        }
        // The entry stays queued with nothing left to wait for, so a coming update calls and
        // deletes it; an every-frame entry thus gets one last call.
        it->delay = 0.0f;
    }
}

void CDeferredCalls::cancelTarget(const void* object) {
    if (!object) return;
    for (auto it = entries_.begin(); it != entries_.end();) {
        if (it->holder && it->holder->target() == object) {
            delete it->holder;
            it = entries_.erase(it);
        } else {
            ++it;
        }
    }
}

bool CDeferredCalls::contains(const PtrHolder* holder) const {
    for (const Entry& e : entries_)
        if (e.holder == holder) return true;
    return false;
}

std::vector<const PtrHolder*> CDeferredCalls::holders() const {
    std::vector<const PtrHolder*> out;
    for (const Entry& e : entries_) out.push_back(e.holder);
    return out;
}

void CDeferredCalls::update() {
    const int64_t now = clock_();
    const float dt = float(now - lastUpdateTime_) / 1000.0f;
    lastUpdateTime_ = now;
    // Every timer counts the frame, also those behind the call that runs: a delay measures
    // time, not the calls queued before it.
    for (Entry& e : entries_)
        if (e.delay != kEveryFrame) e.elapsed += dt;
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
        if (it->delay == kEveryFrame) {
            it->holder->call();
            continue;
        }
        if (it->delay <= it->elapsed) {
            it->elapsed = it->delay;
            // Unlinked before the call, so that the call may queue or cancel others.
            PtrHolder* holder = it->holder;
            entries_.erase(it);
            if (holder) holder->call();
            delete holder;
            // One timed call ends the update: of two that are due, the second keeps its elapsed
            // time for the next one, and every-frame entries behind the first wait as well.
            return;
        }
    }
}

}  // namespace wymr
