/*
 * Runs the program frame by frame and passes device, pointer and touch events on to the game
 * engine. RunFrame handles the back key, paints queued textures, draws the interface, the engine
 * and any splash logo, swaps buffers and only then polls input for the next frame. The callbacks
 * and the loop share one FrameLoopState. An unpause sets resumePending there, and the interface is
 * neither updated nor drawn until the render-to-texture queue has emptied.
 */
#include "game/shell/ui_frame.h"

#include "api/k7q_pointer.h"
#include "engine/core/api.h"
#include "engine/core/crt/crt.h"
#include "engine/core/sound/sound.h"
#include "engine/gx/core/gx_context.h"
#include "engine/gx/core/gx_texture.h"
#include "engine/gx/gl/gl_entry_points.h"
#include "engine/gx/gl/gl_layer.h"
#include "engine/ui/view/ui_controller.h"
#include "engine/ui/view/ui_view.h"
#include "framework/ostrel/src/velkaro/external/game_engine.h"
#include "game/shell/frame/deferred_calls.h"
#include "game/shell/frame/render_to_texture.h"
#include "game/shell/frame/screen_metrics.h"
#include "game/shell/frame/ui_controller.h"
#include "game/shell/profile/profile.h"
#include "game/shell/quit_alert.h"
#include "engine/core/util/trace.h"

namespace wymr {

bool lowMemDevice = false;
CUIController* rootController = nullptr;
SplashLogos* theSplash = nullptr;

namespace {
constexpr int32_t kKeyBack = 126, kKeyEscape = 1;
constexpr int32_t kKeyPressedThisFrame = 2;
constexpr int32_t kBridgeStep = 40;
constexpr int32_t kDevicePause = 0, kDeviceUnpause = 1;

// The registration calls take untyped pointers, so the function's real signature is not checked by
// the compiler.
template <typename F>
const void* CallbackOf(F f) {
    return reinterpret_cast<const void*>(f);
}

}  // namespace

// Built on first use, so callbacks and the loop reach the same state whichever comes first.
FrameLoopState& TheFrameLoop() {
    static FrameLoopState state;
    return state;
}

// Anything negative or above 50 ms counts as 50, so a stall cannot make the interface leap: 16
// gives 320, 75 and -5 both give 1000.
int32_t UIFrameDelta(int64_t dtMs) {
    if (dtMs < 0 || dtMs > 50) dtMs = 50;
    return int32_t(20 * dtMs);
}

SplashLogos::SplashLogos(const char* first, const char* second) {
    const char* paths[2] = {first, second};
    for (int i = 0; i < 2; ++i) {
        logos_[i] = new zu::CZuTexture();
        logos_[i]->LoadFromFile(paths[i]);
        logos_[i]->Upload();
    }
}

SplashLogos::~SplashLogos() {
    for (zu::CZuTexture* t : logos_) delete t;
}

// Draws the current logo and returns false, or returns true without drawing once both have had
// their time.
bool SplashLogos::update(float step) {
    if (finished_) return true;
    elapsed_ += step;
    // At most one logo is passed per call, and time beyond the duration is dropped, not carried
    // over.
    if (elapsed_ >= kDuration) {
        ++index_;
        elapsed_ = 0;
    }
    if (index_ >= 2) {
        finished_ = true;
        return true;
    }
    // Time has already been counted above, so the splash also ends without a graphics context.
    if (!zu::g_zuGx) return false;
    zu::ZuGxSetColClear(255, 255, 255, 255);
    zu::ZuGxClear(zu::kZuGxClearAll);
    const int32_t sw = zu::g_zuGx->screenWidth, sh = zu::g_zuGx->screenHeight;
    zu::CZuTexture* logo = logos_[index_];
    int32_t w = int32_t(logo->image.width), h = int32_t(logo->image.height);
    // Narrow screens shrink the logo in proportion to a 1280 width: at 960 the factor is 0.75 and
    // a 400-wide logo becomes 300. From 1024 up it keeps its own size.
    if (sw < 1024) {
        w = int32_t(w * (sw / 1280.0));
        h = int32_t(h * (sw / 1280.0));
    }
    DrawTextureRect(logo, sw / 2 - w / 2, sh / 2 - h / 2, w, h);
    return false;
}

int onDevicePause(void*, void*) {
    CRenderToTextureInterface::pauseAll();
    // With zero here the next frame measures a huge step, which UIFrameDelta cuts to 50 ms.
    TheFrameLoop().lastFrameTime = 0;
    gameEnginePause();
    return 0;
}

int onDeviceUnpause(void*, void*) {
    // Holds the interface back in RunFrame until the textures queued for redrawing are done.
    TheFrameLoop().resumePending = true;
    TheFrameLoop().lastFrameTime = 0;
    CRenderToTextureInterface::resumeAll();
    gameEngineResume();
    return 0;
}

int onAppDeactivated(void*, void*) {
    TheFrameLoop().savedVolume = zu::api::k7qAudioGetInt(K7Q_AUDIO_VOLUME);
    zu::api::k7qAudioSetInt(K7Q_AUDIO_VOLUME, 0);
    return 0;
}

int onAppActivated(void*, void*) {
    // Zero means that nothing was saved or the sound was already off; the volume is then left
    // alone.
    if (TheFrameLoop().savedVolume != 0) zu::api::k7qAudioSetInt(K7Q_AUDIO_VOLUME, TheFrameLoop().savedVolume);
    return 0;
}

// Pointer records: button {button, pressed, x, y}, motion {x, y}; touch {id, pressed, x, y},
// touch motion {id, x, y}.
int onPointerButton(void* data, void*) {
    // The id -1 marks the single pointer, where touches pass their own id. A null record is
    // ignored.
    if (auto* r = static_cast<const int32_t*>(data)) gameEnginePointerButton(-1, r[2], r[3], r[1] != 0);
    return 0;
}

int onPointerMotion(void* data, void*) {
    if (auto* r = static_cast<const int32_t*>(data)) gameEnginePointerMotion(-1, r[0], r[1]);
    return 0;
}

int onTouchEvent(void* data, void*) {
    if (auto* r = static_cast<const int32_t*>(data)) gameEnginePointerButton(r[0], r[2], r[3], r[1] != 0);
    return 0;
}

int onTouchMotion(void* data, void*) {
    if (auto* r = static_cast<const int32_t*>(data)) gameEnginePointerMotion(r[0], r[1], r[2]);
    return 0;
}

// Stops at the first registration that fails and leaves the earlier ones in place.
void registerInputCallbacks() {
    using zu::api::k7qDeviceRegister;
    using zu::api::k7qPointerRegister;
    if (k7qDeviceRegister(kDevicePause, CallbackOf(&onDevicePause), nullptr) != 0) return;
    if (k7qDeviceRegister(kDeviceUnpause, CallbackOf(&onDeviceUnpause), nullptr) != 0) return;
    FrameLoopState& s = TheFrameLoop();
    // Remembered so that unregisterInputCallbacks removes the same pair that was chosen here.
    s.multiTouch = zu::api::k7qPointerGetInt(K7Q_POINTER_MULTI_TOUCH) != 0;
    if (s.multiTouch) {
        if (k7qPointerRegister(K7Q_POINTER_CALLBACK_TOUCH, CallbackOf(&onTouchEvent), nullptr) != 0) return;
        k7qPointerRegister(K7Q_POINTER_CALLBACK_TOUCH_MOTION, CallbackOf(&onTouchMotion), nullptr);
    } else {
        if (k7qPointerRegister(K7Q_POINTER_CALLBACK_BUTTON, CallbackOf(&onPointerButton), nullptr) != 0) return;
        k7qPointerRegister(K7Q_POINTER_CALLBACK_MOTION, CallbackOf(&onPointerMotion), nullptr);
    }
}

void unregisterInputCallbacks() {
    zu::api::k7qDeviceUnRegister(kDevicePause, CallbackOf(&onDevicePause));
    zu::api::k7qDeviceUnRegister(kDeviceUnpause, CallbackOf(&onDeviceUnpause));
    if (TheFrameLoop().multiTouch) {
        zu::api::k7qPointerUnRegister(K7Q_POINTER_CALLBACK_TOUCH, CallbackOf(&onTouchEvent));
        zu::api::k7qPointerUnRegister(K7Q_POINTER_CALLBACK_TOUCH_MOTION, CallbackOf(&onTouchMotion));
    } else {
        zu::api::k7qPointerUnRegister(K7Q_POINTER_CALLBACK_BUTTON, CallbackOf(&onPointerButton));
        zu::api::k7qPointerUnRegister(K7Q_POINTER_CALLBACK_MOTION, CallbackOf(&onPointerMotion));
    }
    // Profile and engine go only after the callbacks have been unregistered.
    releaseCurrentProfile();
    gameEngineShutdown();
}

void RunFrame() {
    FrameLoopState& s = TheFrameLoop();
    zu::api::k7qDeviceBacklightOn();
    // The pressed-this-frame bit makes a held key act once, and both keys in the same frame count
    // as one press.
    if ((zu::api::k7qKeyboardGetState(kKeyBack) | zu::api::k7qKeyboardGetState(kKeyEscape)) & kKeyPressedThisFrame) {
        zu::trace("Back button pressed\n");
        // An open alert takes the key first, then the root controller; the quit question comes
        // only when neither uses it.
        if (alertShowing()) dismissAlertByBack();
        else if (!rootController || !rootController->onBackPressed()) askReallyQuit();
    }
    const int64_t now = zu::api::k7qTimerGetMs();
    const int64_t dt = now - s.lastFrameTime;
    s.lastFrameTime = now;
    if (zu::ZuGLIsReady()) {
        zu::ZuGLBindFramebuffer(GL_FRAMEBUFFER, 0);
        zu::ZuGLClearColor(255.0f, 255.0f, 255.0f, 255.0f);
        zu::ZuGLClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    // Runs before the view so that fresh textures show in the same frame, and outside the branch
    // below because a resume ends only when this queue drains.
    CRenderToTexture::instance().Render();
    if (!s.resumePending) {
        // White behind the splash logos, black otherwise.
        const uint8_t c = theSplash ? 255 : 0;
        zu::ZuGxSetColClear(c, c, c, 255);
        zu::ZuGxClear(zu::kZuGxClearAll);
        ScreenMetrics::instance().renderSidePanels();
        if (zu::CZuUIController* controller = zu::CZuUIController::Get()) controller->Update();
        if (zu::CZuUIView* view = zu::CZuUIView::Get()) {
            view->Update(UIFrameDelta(dt));
            view->Render();
        }
    } else {
        zu::ZuGxSetColClear(0, 0, 0, 255);
        // The frame that finds the queue empty still shows no interface; the next one does.
        if (!CRenderToTexture::instance().hasPending()) s.resumePending = false;
    }
    zu::ZuGxFlush();
    // The engine gets a fixed step of 40 whatever the measured time, unlike the view above.
    gameEngineUpdate(kBridgeStep);
    gameEngineRender(0, 0);
    if (theSplash) {
        // The logo is drawn after the frame's flush: it needs one of its own to reach the swap.
        if (theSplash->update(SplashLogos::kFrameStep)) {
            // Clearing the pointer also turns the next frame's background black.
            delete theSplash;
            theSplash = nullptr;
            zu::printf("WyMR_PC: the splash is over\n");
        } else {
            zu::ZuGxFlush();
        }
    }
    zu::ZuGxSwapBuffers();
    CDeferredCalls::instance().update();
    zu::api::k7qDeviceYield(0);
    // Polled at the end, so the key test at the top of a frame sees what the previous frame
    // gathered.
    zu::api::k7qKeyboardUpdate();
    zu::api::k7qPointerUpdate();
    if (zu::g_soundManager) zu::g_soundManager->Update();
    // Once set, the request stays set, even if a later check returns false.
    s.quitRequested |= zu::api::k7qDeviceCheckQuitRequest();
}

}  // namespace wymr
