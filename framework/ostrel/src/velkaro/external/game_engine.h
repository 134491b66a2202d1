// The application bridge: the seam between the game's frame loop and the framework's MIDlet
// world. The shell calls the nine plain gameEngine* entries with integers; behind them one
// GameEngine owns the application MIDlet, the single display and the render target over the
// window's framebuffer. No framework exception crosses an entry: each answers 0 (or its
// documented result) or the escaped exception's type code. Game thread only.
#pragma once

#include <cstdint>

#include "framework/ostrel/src/common/microedition/midlet/midlet.h"
#include "framework/ostrel/src/gles/microedition/lcdui/gl_state.h"
#include "framework/ostrel/src/gles/microedition/lcdui/render_target_gl.h"
#include "framework/ostrel/src/velkaro/microedition/lcdui/display.h"

namespace qmt::microedition::lcdui {
class DCanvas;
}

// The application's MIDlet, made once by gameEngineInit with the shell's text and integers
// (p1 as a byte). The application links exactly one definition.
qmt::microedition::midlet::DDrawableMIDletPtr createApplicationMidlet(const qmt::lang::DStringPtr& text,
                                                                      int8_t p1, int32_t p2, int32_t p3,
                                                                      int32_t p4, bool noRender);

namespace qmt::external {

// Results beside the exception codes.
inline constexpr int32_t kEngineStopped = 2;
inline constexpr int32_t kEngineForeignException = 0x4000004;

class GameEngine {
public:
    explicit GameEngine(bool noRender);
    ~GameEngine();
    GameEngine(const GameEngine&) = delete;
    GameEngine& operator=(const GameEngine&) = delete;

    // The engine, or null when none exists.
    static GameEngine* getInstance();

    void init(int32_t width, int32_t height, const lang::DStringPtr& text, int32_t p1, int32_t p2, int32_t p3,
              int32_t p4);
    // False once the MIDlet has cleared its running flag.
    bool update(int32_t step);
    void render(int32_t width, int32_t height);
    void pause();
    void resume();
    bool pointerButton(int32_t id, int32_t x, int32_t y, bool pressed);
    bool pointerMotion(int32_t id, int32_t x, int32_t y);
    bool keyEvent(int32_t code, bool pressed);
    void shutdown();

    // Multi-touch only where the pointer device has it.
    void enableMultiTouch(bool on) { multiTouchEnabled = on && multiTouchAvailable; }
    // A new screen context for the canvas; DNullPointerException without an engine or a
    // screen target.
    static void createCanvasGraphics(microedition::lcdui::DCanvas* canvas, int32_t width, int32_t height);

    bool isRunning() const { return running; }
    bool isNoRender() const { return noRender; }
    bool isGLStateReadable() const { return glStateReadable; }
    bool isMultiTouchEnabled() const { return multiTouchEnabled; }
    microedition::lcdui::DDisplayPtr getDisplay() const { return display; }
    microedition::midlet::DDrawableMIDletPtr getMidlet() const { return midlet; }
    microedition::lcdui::DRenderTargetGLPtr getScreenTarget() const { return screenTarget; }

private:
    // The rotation the renderer should use: none while the GL layer scales the display.
    static int32_t displayRotation();

    bool running = false;
    bool multiTouchEnabled = false;
    bool multiTouchAvailable = false;
    bool glStateReadable = false;
    bool noRender;
    microedition::midlet::DDrawableMIDletPtr midlet;
    microedition::lcdui::DDisplayPtr display;
    microedition::lcdui::DRenderTargetGLPtr screenTarget;
    microedition::lcdui::DGLState glState;
};

}  // namespace qmt::external

// The entries the shell calls, in its order: init once, update(40) and render(0, 0) every
// frame, pause and resume from the platform, input as it comes, shutdown once.
int32_t gameEngineInit(int32_t width, int32_t height, const char* text, int32_t p1, int32_t p2, int32_t p3,
                       int32_t p4, int32_t ignored, bool noRender);
int32_t gameEngineUpdate(int32_t step);
int32_t gameEngineRender(int32_t width, int32_t height);
int32_t gameEnginePause();
int32_t gameEngineResume();
int32_t gameEnginePointerButton(int32_t id, int32_t x, int32_t y, bool pressed);
int32_t gameEnginePointerMotion(int32_t id, int32_t x, int32_t y);
int32_t gameEngineKey(int32_t code, bool pressed);
int32_t gameEngineShutdown();
