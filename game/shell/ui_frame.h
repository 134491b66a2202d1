// The game's frame: the state the loop and its platform callbacks share, the two splash
// logos of the start, and one pass of the loop body.
#pragma once

#include <cstdint>

namespace zu {
class CZuTexture;
}

namespace wymr {

class CUIController;

// Between the callbacks and the loop; they run inside the loop's yield, so no locks.
struct FrameLoopState {
    bool quitRequested = false;
    bool resumePending = false;  // frames draw no UI until the render queue is empty
    bool multiTouch = false;
    int64_t lastFrameTime = 0;
    int32_t savedVolume = 0;
};
FrameLoopState& TheFrameLoop();

// Set at start-up for a small screen whose large pictures are left out.
extern bool lowMemDevice;
inline bool LowMemScreen(int32_t width, int32_t height) { return int64_t(width) * height <= 384000; }

// The root of the screen tree while the game runs.
extern CUIController* rootController;

class SplashLogos {
public:
    static constexpr float kDuration = 2.0f;
    static constexpr float kFrameStep = 0.016f;
    SplashLogos(const char* first, const char* second);
    ~SplashLogos();
    SplashLogos(const SplashLogos&) = delete;
    SplashLogos& operator=(const SplashLogos&) = delete;
    // One frame's step; draws the current logo. True once both have been shown.
    bool update(float step);
    bool finished() const { return finished_; }
    int index() const { return index_; }

private:
    float elapsed_ = 0;
    bool finished_ = false;
    int index_ = 0;
    zu::CZuTexture* logos_[2] = {};
};
// The splash of this run, null once it has finished.
extern SplashLogos* theSplash;

// The view's step for a frame of dtMs milliseconds: 20 x dt, a frame over 50 ms or running
// backwards counting as 50 ms.
int32_t UIFrameDelta(int64_t dtMs);

// Platform callbacks that main registers.
int onDevicePause(void*, void*);
int onDeviceUnpause(void*, void*);
int onAppDeactivated(void*, void*);
int onAppActivated(void*, void*);
int onPointerButton(void* data, void*);
int onPointerMotion(void* data, void*);
int onTouchEvent(void* data, void*);
int onTouchMotion(void* data, void*);
void registerInputCallbacks();
void unregisterInputCallbacks();

// One pass of the loop body; the loop runs it while quitRequested is clear.
void RunFrame();

}  // namespace wymr
