/*
 * Carries the shell's integer calls to a single engine object and turns escaping exceptions into
 * result codes. Init builds the renderer, screen target and display before the MIDlet, because a
 * canvas needs them as soon as it is constructed. After that, update runs the scheduler and then
 * the MIDlet, render paints between a save and a restore of the GL state, and input goes to the
 * display's current displayable. Shutdown ends the MIDlet first and then takes down what it was
 * using. The engine pointer and the no-render flag are shared by the entries.
 */
#include "framework/ostrel/src/velkaro/external/game_engine.h"

#include "api/k7q_pointer.h"
#include "engine/core/api.h"
#include "engine/core/crt/crt.h"
#include "engine/core/ext_stubs.h"
#include "engine/gx/gl/gl_layer.h"
#include "framework/ostrel/src/common/lang/pool.h"
#include "framework/ostrel/src/common/microedition/rms/record_store.h"
#include "framework/ostrel/src/common/util/task_scheduler.h"
#include "framework/ostrel/src/gles/microedition/lcdui/graphics.h"
#include "framework/ostrel/src/common/microedition/lcdui/lasting.h"
#include "framework/ostrel/src/gles/microedition/lcdui/image_factory.h"
#include "framework/ostrel/src/gles/microedition/lcdui/render.h"
#include "framework/ostrel/src/velkaro/microedition/lcdui/canvas.h"
#include "framework/ostrel/src/velkaro/microedition/sensor/accelerometer.h"
#include "framework/ostrel/src/common/lang/system.h"
#include "framework/ostrel/src/common/lang/timer_list.h"

namespace qmt::external {

using namespace microedition;
using lang::throwException;

namespace {

lcdui::Lasting<GameEngine*> g_engineHolder;
// The no-render argument of the last init; render reads it before it looks for the engine.
lcdui::Lasting<bool> g_renderSkipHolder;
GameEngine*& g_engine = *g_engineHolder;
bool& g_renderSkip = *g_renderSkipHolder;

// Masks of the GL state saved around start-up (all but the viewport) and around a frame.
constexpr uint32_t kInitMask = 0xBFFFFFFFu, kInitTextureMask = 0xFFFFFFFFu;
constexpr uint32_t kFrameMask = 0xFCDABB7Bu, kFrameTextureMask = 0xCFu;

// Raising here, inside guarded, gives the shell an exception code when it calls an entry before
// init or after shutdown.
GameEngine& engine() {
    if (!g_engine) lang::throwNullPointerException("GameEngine");
    return *g_engine;
}

// The global is cleared before the delete, so code that runs during destruction finds no engine
// through getInstance instead of a half-destroyed one.
void destroyEngine() {
    GameEngine* e = g_engine;
    g_engine = nullptr;
    delete e;
}

// Runs an entry's work: an escaped framework exception becomes its code (after a break
// into an attached debugger, unless quiet), any other exception 0x4000004. onFramework runs
// on the framework-exception path only.
template <class Work, class OnFramework>
int32_t guarded(Work&& work, OnFramework&& onFramework, bool quiet = false) {
    try {
        return work();
    } catch (const lang::DExceptionBase& e) {
        if (!e.isFramework()) return kEngineForeignException;
        onFramework();
        if (!quiet && zu::api::k7qDebugIsDebuggerPresent()) asm volatile("int3");
        return int32_t(e.code());
    } catch (...) {
        return kEngineForeignException;
    }
}

// Has no cleanup step: an exception from update, render, pause, resume or input leaves the engine
// in place for later calls.
template <class Work>
int32_t guarded(Work&& work) {
    return guarded(static_cast<Work&&>(work), [] {});
}

// For callers that cannot go on without a scheduler; update tests for null itself and carries on.
util::DTaskScheduler& scheduler() {
    util::DTaskScheduler* s = util::DTaskScheduler::getInstance();
    if (!s) lang::throwNullPointerException("DTaskScheduler");
    return *s;
}

// GL keeps an error flag until it is read, so an older error would be blamed on this query. The
// caller must clear pending errors first, as render does.
GLint integerOrRaise(GLenum name) {
    GLint value = 0;
    zu::ZuGLGetIntegerv(name, &value);
    if (zu::ZuGLGetError() != GL_NO_ERROR) throwException(lang::DIllegalStateException);
    return value;
}

// Needs a renderbuffer to be bound; with none, GL reports an error and this raises.
GLint renderbufferOrRaise(GLenum name) {
    GLint value = 0;
    zu::ZuGLGetRenderbufferParameteriv(GL_RENDERBUFFER, name, &value);
    if (zu::ZuGLGetError() != GL_NO_ERROR) throwException(lang::DIllegalStateException);
    return value;
}

}  // namespace

GameEngine::GameEngine(bool noRender_) : noRender(noRender_) {}

// After shutdown the handles are already null and little is left to do; after a failed init this
// releases whatever had been built so far.
GameEngine::~GameEngine() {
    screenTarget = nullptr;
    display = nullptr;
    midlet = nullptr;
    if (g_engine == this) g_engine = nullptr;
}

GameEngine* GameEngine::getInstance() { return g_engine; }

int32_t GameEngine::displayRotation() {
    return zu::ZuGLGetInt(zu::kZuGLVirtualResolution) != 0 ? 0 : zu::ZuGLGetInt(zu::kZuGLRotate);
}

void GameEngine::init(int32_t width, int32_t height, const lang::DStringPtr& text, int32_t p1, int32_t p2,
                      int32_t p3, int32_t p4) {
    g_engine = this;
    glState = lcdui::DGLState();
    if (!noRender) {
        multiTouchEnabled = false;
        multiTouchAvailable = zu::api::k7qPointerGetInt(K7Q_POINTER_MULTI_TOUCH) != 0;
        const int32_t major = lang::DSystem::getPropertyInt(u"gl.version.major");
        if (major <= 0) {
            zu::printf(" ... [BKSDK]  OpenGL is NOT supported! \n");
            throwException(lang::DIllegalStateException);
        }
        // Drops any earlier error so that the check after the GL_BLEND query speaks for that query
        // alone.
        zu::ZuGLGetError();
        GLboolean blend = GL_FALSE;
        zu::ZuGLGetBooleanv(GL_BLEND, &blend);
        // The GL_BLEND query is a probe: if it fails, saving and restoring GL state is skipped
        // here and in every frame.
        glStateReadable = zu::ZuGLGetError() == GL_NO_ERROR;
        if (glStateReadable) glState.save(kInitMask, kInitTextureMask);
        const int32_t rotation = displayRotation();
        // An existing renderer is kept with its old rotation; render corrects that at the next
        // frame.
        if (!lcdui::DRender::exists()) lcdui::DRender::create(rotation, major >= 2);
        const lcdui::DRenderPtr r = lcdui::DRender::get();
        screenTarget = lcdui::DRenderTargetGL::createScreenTarget(width, height, 0);
        r->setRenderTarget(screenTarget);
        lcdui::DImageFactoryGLES::install();
        // Must exist before the MIDlet is made, since the DCanvas constructor raises without a
        // display. In no-render mode there is none.
        display = lcdui::DDisplayPtr(new lcdui::DDisplay(width, height));
    }
    sensor::DAccelerometer::setInstance(sensor::DAccelerometerPtr(new sensor::DAccelerometerVelkaro()));
    running = false;
    // The cast keeps only the low byte of p1 as a signed value: 200 arrives as -56.
    midlet = createApplicationMidlet(text, int8_t(p1), p2, p3, p4, noRender);
    if (!midlet) lang::throwNullPointerException("DMIDlet");
    midlet->startApp();
    // Stays false while startApp runs, then takes the MIDlet's own flag, so a MIDlet that stops
    // itself during start-up is not ticked or painted.
    running = midlet->running != 0;
    if (!noRender && glStateReadable) glState.restore();
}

bool GameEngine::update(int32_t step) {
    // A MIDlet that was not running after start-up gets no tick, its scheduler does not run, and
    // the entry answers 0.
    if (!running) return true;
    if (util::DTaskScheduler* s = util::DTaskScheduler::getInstance()) s->run();
    if (midlet) {
        midlet->tick(step);
        if (!midlet->running) return false;
    }
    return true;
}

void GameEngine::render(int32_t width, int32_t height) {
    if (!midlet || !running) return;
    zu::ZuGLGetError();
    const GLint framebuffer = integerOrRaise(GL_FRAMEBUFFER_BINDING);
    if (!screenTarget) lang::throwNullPointerException("DRenderTargetGL");
    // Read again each frame, so the target follows whichever framebuffer the shell has bound.
    screenTarget->framebuffer = uint32_t(framebuffer);
    const lcdui::DRenderPtr r = lcdui::DRender::get();
    // If either size is 0, the target keeps its earlier sizes. Otherwise the logical size comes
    // from the caller and the buffer size from the bound renderbuffer, and the two may differ.
    if (width != 0 && height != 0) {
        screenTarget->logicalWidth = width;
        screenTarget->logicalHeight = height;
        screenTarget->bufferWidth = renderbufferOrRaise(GL_RENDERBUFFER_WIDTH);
        screenTarget->bufferHeight = renderbufferOrRaise(GL_RENDERBUFFER_HEIGHT);
    }
    if (glStateReadable) glState.save(kFrameMask, kFrameTextureMask);
    const int32_t rotation = displayRotation();
    if (rotation != r->getRotation()) r->setRotation(rotation);
    r->begin(true);
    midlet->paint();
    r->flush();
    // Comes after the flush, so the renderer's last GL work is done before the shell's state goes
    // back.
    if (glStateReadable) glState.restore();
}

void GameEngine::pause() {
    if (midlet && running) midlet->pauseApp();
    // Runs even when the MIDlet is not running, so the scheduler is paused either way.
    scheduler().setPaused(true);
}

void GameEngine::resume() {
    // The scheduler runs again even when the MIDlet's resume raises (a texture gone):
    // otherwise timers, HTTP and the SDK would stay frozen for good.
    try {
        if (midlet && running) midlet->resumeApp();
    } catch (...) {
        // Tests for null rather than calling scheduler(), which could raise here and replace the
        // exception being passed on.
        if (util::DTaskScheduler* s = util::DTaskScheduler::getInstance()) s->setPaused(false);
        throw;
    }
    scheduler().setPaused(false);
}

bool GameEngine::pointerButton(int32_t id, int32_t x, int32_t y, bool pressed) {
    if (!display) return false;
    // The handle keeps the displayable alive through the handler, even if that handler makes
    // another one current.
    const lcdui::DDisplayablePtr d = display->getCurrent();
    if (!d || !d->containsPoint(x, y)) return false;
    // A negative id, or multi-touch switched off, falls back to the single-pointer calls: id 0
    // with multi-touch off becomes pointerPressed or pointerReleased.
    if (id >= 0 && multiTouchEnabled)
        pressed ? d->touchPressed(id, x, y) : d->touchReleased(id, x, y);
    else
        pressed ? d->pointerPressed(x, y) : d->pointerReleased(x, y);
    return true;
}

bool GameEngine::pointerMotion(int32_t id, int32_t x, int32_t y) {
    if (!display) return false;
    const lcdui::DDisplayablePtr d = display->getCurrent();
    if (!d || !d->containsPoint(x, y)) return false;
    if (id >= 0 && multiTouchEnabled)
        d->touchMoved(id, x, y);
    else
        d->pointerDragged(x, y);
    return true;
}

bool GameEngine::keyEvent(int32_t code, bool pressed) {
    if (!display) return false;
    const lcdui::DDisplayablePtr d = display->getCurrent();
    // The raw platform code is passed on; turning it into a key index is left to the canvas.
    if (!d || !d->acceptsKey(code)) return false;
    pressed ? d->keyPressed(code) : d->keyReleased(code);
    return true;
}

// The MIDlet goes first, while the display, renderer and statics it may use in destroyApp still
// exist. The screen target is let go before the renderer shuts down, and the exit deleter runs
// last.
void GameEngine::shutdown() {
    if (midlet) {
        midlet->destroyApp(true);
        midlet = nullptr;
        // Before the double colon only namespaces and types are looked up, so this names the
        // namespace and not the member just cleared.
        midlet::DMIDlet::releaseCurrent();
    }
    display = nullptr;
    sensor::DAccelerometer::setInstance(nullptr);
    lang::DSystem::releaseStatics();
    lcdui::DImage::clearFactory();
    screenTarget = nullptr;
    lcdui::DRender::shutdown();
    rms::DRecordStore::releaseStatics();
    lang::DTimerList::releaseInstance();
    lang::DExitDeleter::instance().deleteAll();
}

// The size arguments are ignored: the context is bound to the engine's screen target. It goes back
// through setScreenGraphics, which completes the canvas's setSize.
void GameEngine::createCanvasGraphics(lcdui::DCanvas* canvas, int32_t, int32_t) {
    GameEngine& e = engine();
    lcdui::DGraphicsPtr g(new lcdui::DGraphicsGLES(e.screenTarget, nullptr));
    canvas->setScreenGraphics(g);
}

}  // namespace qmt::external

namespace ext = qmt::external;

int32_t gameEngineInit(int32_t width, int32_t height, const char* text, int32_t p1, int32_t p2, int32_t p3,
                       int32_t p4, int32_t, bool noRender) {
    // Stored outside guarded, so render follows the latest request even when init fails.
    ext::g_renderSkip = noRender;
    return ext::guarded(
        [&] {
            // Any framework exception in this block, including this one for a second init, runs
            // destroyEngine, so no engine exists afterwards.
            if (ext::g_engine) qmt::lang::throwException(qmt::lang::DIllegalStateException);
            ext::g_engine = new ext::GameEngine(noRender);
            ext::g_engine->init(width, height, qmt::lang::DString::fromUTF8(text), p1, p2, p3, p4);
            return 0;
        },
        ext::destroyEngine);
}

int32_t gameEngineUpdate(int32_t step) {
    return ext::guarded([&] { return ext::engine().update(step) ? 0 : ext::kEngineStopped; });
}

int32_t gameEngineRender(int32_t width, int32_t height) {
    // In no-render mode the answer is 0 even when there is no engine.
    if (ext::g_renderSkip) return 0;
    return ext::guarded([&] {
        ext::engine().render(width, height);
        return 0;
    });
}

int32_t gameEnginePause() {
    return ext::guarded([&] {
        ext::engine().pause();
        return 0;
    });
}

int32_t gameEngineResume() {
    return ext::guarded([&] {
        ext::engine().resume();
        return 0;
    });
}

int32_t gameEnginePointerButton(int32_t id, int32_t x, int32_t y, bool pressed) {
    // 1 means the current displayable took the event and 0 that nothing did; an exception code
    // comes back through the same integer.
    return ext::guarded([&] { return ext::engine().pointerButton(id, x, y, pressed) ? 1 : 0; });
}

int32_t gameEnginePointerMotion(int32_t id, int32_t x, int32_t y) {
    return ext::guarded([&] { return ext::engine().pointerMotion(id, x, y) ? 1 : 0; });
}

int32_t gameEngineKey(int32_t code, bool pressed) {
    return ext::guarded([&] { return ext::engine().keyEvent(code, pressed) ? 1 : 0; });
}

int32_t gameEngineShutdown() {
    // The engine is destroyed on success and on a framework exception alike, so a later init can
    // start afresh. The quiet flag skips the debugger break.
    return ext::guarded(
        [&] {
            ext::engine().shutdown();
            ext::destroyEngine();
            return 0;
        },
        ext::destroyEngine, true);
}
