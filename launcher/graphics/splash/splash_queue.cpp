// The splash timer, the queue of screens and the loader's four steps.
#include <deque>
#include <memory>

#include "launcher/core/device/device_api.h"
#include "launcher/core/timers/timers.h"
#include "launcher/graphics/splash/splash.h"
#include "launcher/graphics/surface/surface.h"
#include "launcher/graphics/window/ui_call.h"

namespace k7q {

class SplashQueue {
public:
    // Owns the screens. The front one is the one being shown; the others have not started their
    // timers.
    std::deque<std::unique_ptr<k7qISplashScreen>> screens;
};

namespace {

// Once per process: the preparation, the first presentation and the application's screen.
bool g_prepared = false;
bool g_shown = false;
bool g_built = false;
SplashMedia g_splashMedia{};

// The busy flag stops a nested call from showing the screen again and keeps isDone false while
// show runs. The timer starts before show, so the time spent drawing counts towards the minimum.
void ShowFront(k7qISplashScreen* screen) {
    if (screen->busy) return;
    screen->busy = true;
    screen->timer.Start();
    screen->show();
    screen->busy = false;
}

}  // namespace

void SplashSetMedia(const SplashMedia& media) { g_splashMedia = media; }
const SplashMedia& SplashMediaGet() { return g_splashMedia; }

void SplashTimer::Start() {
    if (started) return;
    started = true;
    startMs = k7qTimerGetMs();
}

// The comparison is strict, so a duration of 0 runs out once the clock has moved on by a
// millisecond.
bool SplashTimer::RunOut() const { return k7qTimerGetMs() - startMs > durationMs; }

SplashQueue& SplashQueueGet() {
    static SplashQueue queue;
    return queue;
}

size_t SplashQueueCount() { return SplashQueueGet().screens.size(); }

k7qISplashScreen* SplashQueueFront() {
    SplashQueue& q = SplashQueueGet();
    return q.screens.empty() ? nullptr : q.screens.front().get();
}

// Takes ownership. A screen pushed into an empty queue is shown before the call returns; others
// wait for SplashQueueAdvance.
void SplashQueuePush(k7qISplashScreen* screen) {
    if (!screen) return;
    SplashQueue& q = SplashQueueGet();
    q.screens.emplace_back(screen);
    if (q.screens.size() == 1) ShowFront(screen);
}

void SplashQueueAdvance() {
    SplashQueue& q = SplashQueueGet();
    // The last screen is never dropped here: it stays up until SplashQueueRun clears the queue.
    if (q.screens.size() < 2) return;
    q.screens.pop_front();
    ShowFront(q.screens.front().get());
}

void SplashPrepare() {
    // The flag is set only after these checks, so a call made before the surface exists can be
    // repeated later.
    if (k7qDeviceCheckQuitRequest() || g_prepared || !k7qSurfacePtr()) return;
    g_prepared = true;
    k7qDeviceYield(1);
    if (!g_shown) {
        g_shown = true;
        k7qSurfaceShow();
    }
    // Replaces the surface's pixels, so a pointer taken earlier no longer holds.
    OnUiThread(SurfaceResizeToWindow);
}

void SplashQueueBuild() {
    if (g_built) return;
    // Set before the push, because the push shows the screen and may lead back here.
    g_built = true;
    SplashQueuePush(SplashAppCreate());
}

void SplashQueueUpdate() {
    k7qISplashScreen* front = SplashQueueFront();
    if (!front) return;
    front->update();
    if (front->isDone()) SplashQueueAdvance();
}

void SplashQueueRun() {
    SplashQueue& q = SplashQueueGet();
    for (;;) {
        SplashQueueUpdate();
        k7qDeviceYield(10);
        if (SplashMediaGet().keyboardUpdate) SplashMediaGet().keyboardUpdate();
        // Checked after the update, so a finished screen with successors has already made way for
        // the next one.
        if (q.screens.empty() || (q.screens.size() == 1 && q.screens.front()->isDone())) break;
        if (k7qDeviceCheckQuitRequest()) break;
    }
    q.screens.clear();
}

void SplashProcessReset() {
    // The media functions handed over by SplashSetMedia are kept.
    g_prepared = g_shown = g_built = false;
    SplashQueueGet().screens.clear();
}

}  // namespace k7q
