// The bridge's entries against the engine's states, with the scripted MIDlet on the fake GL.
#include <algorithm>
#include <csignal>
#include <functional>

#include "framework/ostrel/src/common/util/task_scheduler.h"
#include "framework/ostrel/src/common/lang/pool.h"
#include "framework/ostrel/src/velkaro/microedition/sensor/accelerometer.h"
#include "tests/framework/midlet/midlet_fixture.h"

namespace qmt::test {
namespace {

using namespace microedition;
using external::GameEngine;

using Calls = std::vector<std::string>;

// One bridge entry wrapped with fixed arguments so that a case can loop over them. The name labels
// a failure and lets a case leave an entry out.
struct EntryCase {
    const char* name;
    std::function<int32_t()> call;
};
const EntryCase kEntries[] = {
    {"update", [] { return gameEngineUpdate(40); }},
    {"render", [] { return gameEngineRender(0, 0); }},
    {"pause", [] { return gameEnginePause(); }},
    {"resume", [] { return gameEngineResume(); }},
    {"pointer button", [] { return gameEnginePointerButton(-1, 10, 10, true); }},
    {"pointer motion", [] { return gameEnginePointerMotion(-1, 10, 10); }},
    {"key", [] { return gameEngineKey(15, true); }},
    {"shutdown", [] { return gameEngineShutdown(); }},
};

class Bridge : public MidletTest {};

// No case step has called Init yet, so each entry must answer with the null pointer code and must
// not create an engine on the way.
TEST_F(Bridge, EveryEntryButInitNeedsAnEngine) {
    for (const EntryCase& e : kEntries) EXPECT_EQ(e.call(), int32_t(lang::DNullPointerException)) << e.name;
    EXPECT_EQ(GameEngine::getInstance(), nullptr);
}

// A plain run through the entries. Their return values say whether a frame went well, while the
// script's log shows which MIDlet operations they led to and in what order.
TEST_F(Bridge, ARunningMidletIsTickedPaintedPausedAndResumed) {
    ASSERT_EQ(Init(), 0);
    Script& s = TheScript();
    EXPECT_EQ(s.text, "params");
    EXPECT_EQ(s.args, (std::vector<int32_t>{0, 16, 1, 32}));
    EXPECT_FALSE(s.noRender);
    GameEngine* e = GameEngine::getInstance();
    ASSERT_NE(e, nullptr);
    EXPECT_TRUE(e->isRunning());
    EXPECT_TRUE(e->isGLStateReadable()) << "the GL_BLEND probe left no error";
    EXPECT_EQ(midlet::DMIDlet::getCurrent(), e->getMidlet());
    ASSERT_NE(sensor::DAccelerometer::getInstance(), nullptr);

    EXPECT_EQ(gameEngineUpdate(40), 0);
    EXPECT_EQ(gameEngineRender(0, 0), 0);
    EXPECT_EQ(e->getScreenTarget()->logicalWidth, 640) << "(0, 0) keeps the size from init";
    EXPECT_EQ(gameEnginePause(), 0);
    // Pausing stops the task scheduler as well as telling the MIDlet, and resuming has to undo
    // both.
    EXPECT_TRUE(util::DTaskScheduler::getInstance()->paused());
    EXPECT_EQ(gameEngineResume(), 0);
    EXPECT_FALSE(util::DTaskScheduler::getInstance()->paused());
    EXPECT_EQ(s.calls, (Calls{"create", "startApp", "tick 40", "paint", "pauseApp", "resumeApp"}));

    // Once the MIDlet ends itself the update says so, every frame, and still ticks.
    s.stopOnTick = true;
    // 2 reports that the MIDlet has ended itself. It is repeated on each update and doesn't stop
    // the ticks, so together with the earlier update there are three.
    EXPECT_EQ(gameEngineUpdate(40), 2);
    EXPECT_EQ(gameEngineUpdate(40), 2);
    EXPECT_EQ(std::count(s.calls.begin(), s.calls.end(), "tick 40"), 3);
}

// Answers the fake GL's size query: 1024 for the width, 768 for whatever else is asked.
void RenderbufferSize(GLenum, GLenum name, GLint* value) { *value = name == GL_RENDERBUFFER_WIDTH ? 1024 : 768; }

// A render with a size sets the target's logical size from its arguments, while the buffer size
// comes from GL, here 320 x 240 against 1024 x 768. An error reported by GL then refuses the next
// frame before the MIDlet paints, so the paint count stays at 1, but the engine is kept.
TEST_F(Bridge, ASizedRenderReplacesTheTargetSizeAndAGlErrorRefusesTheFrame) {
    ASSERT_EQ(Init(), 0);
    Rec().Answer(zu::kApi_glGetRenderbufferParameteriv, &RenderbufferSize);
    EXPECT_EQ(gameEngineRender(320, 240), 0);
    const lcdui::DRenderTargetGLPtr t = GameEngine::getInstance()->getScreenTarget();
    EXPECT_EQ(std::vector<int32_t>({t->logicalWidth, t->logicalHeight, t->bufferWidth, t->bufferHeight}),
              std::vector<int32_t>({320, 240, 1024, 768}));
    // The plus turns the lambda into a plain function pointer, the form in which RenderbufferSize
    // is handed over above.
    Rec().Answer(zu::kApi_glGetError, +[]() -> GLenum { return GL_INVALID_ENUM; });
    EXPECT_EQ(gameEngineRender(0, 0), int32_t(lang::DIllegalStateException));
    EXPECT_EQ(std::count(TheScript().calls.begin(), TheScript().calls.end(), "paint"), 1);
    EXPECT_NE(GameEngine::getInstance(), nullptr);
}

// A MIDlet that ends itself in startApp still leaves an engine, so the entries don't answer with
// the null pointer code. They reach nothing in the MIDlet, and update gives 0, not the 2 of one
// that stops while running.
TEST_F(Bridge, AMidletStoppedAtStartIsNeverDriven) {
    TheScript().stopOnStart = true;
    ASSERT_EQ(Init(), 0);
    for (const EntryCase& e : kEntries) {
        // Shutdown would end the engine that the update after the loop still needs.
        if (std::string(e.name) == "shutdown") continue;
        EXPECT_GE(e.call(), 0) << e.name;
    }
    EXPECT_EQ(gameEngineUpdate(40), 0) << "not running: no progress to report";
    EXPECT_EQ(TheScript().calls, (Calls{"create", "startApp"}));
}

// The refusal also takes down the engine that was already running: afterwards the entries answer
// as if Init had never been called.
TEST_F(Bridge, ASecondInitIsRefusedAndLeavesNoEngine) {
    ASSERT_EQ(Init(), 0);
    EXPECT_EQ(Init(), int32_t(lang::DIllegalStateException));
    EXPECT_EQ(GameEngine::getInstance(), nullptr);
    EXPECT_EQ(gameEngineUpdate(40), int32_t(lang::DNullPointerException));
}

// The script's factory hands back null, so Init fails after its work has begun and must leave no
// half-made engine behind.
TEST_F(Bridge, NoMidletFromTheFactoryLeavesNoEngine) {
    TheScript().returnNull = true;
    EXPECT_EQ(Init(), int32_t(lang::DNullPointerException));
    EXPECT_EQ(GameEngine::getInstance(), nullptr);
}

TEST_F(Bridge, WithoutRenderingTheMidletRunsWithoutGl) {
    // With no GL version to be had, an Init that still touched GL would be refused, as in the next
    // case.
    GlVersion() = 0;
    ASSERT_EQ(Init(true), 0);
    EXPECT_TRUE(TheScript().noRender);
    GameEngine* e = GameEngine::getInstance();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->getDisplay(), nullptr);
    EXPECT_EQ(e->getScreenTarget(), nullptr);
    EXPECT_FALSE(lcdui::DRender::exists());
    EXPECT_NE(sensor::DAccelerometer::getInstance(), nullptr) << "made in no-render mode too";
    EXPECT_EQ(gameEngineUpdate(40), 0);
    EXPECT_EQ(gameEnginePointerButton(-1, 10, 10, true), 0) << "no display, no input";
    // Deleted directly and not through the shutdown entry, so the flag set by Init(true) is still
    // there. Render therefore answers 0, where without the flag it gives the null pointer code.
    delete e;
    EXPECT_EQ(gameEngineRender(0, 0), 0) << "the render-skip flag answers before the engine is looked for";
    EXPECT_EQ(TheScript().calls, (Calls{"create", "startApp", "tick 40"}));
}

// A rendering init without GL reports it on the console and leaves no engine; it runs in a
// child because the system layer remembers the GL version for the process.
TEST_F(Bridge, ARenderingInitWithoutGlIsRefused) {
    GlVersion() = 0;
    // The child exits with 0 only if all three hold: Init gave the illegal state code, no engine
    // is left, and the script logged no call, so the MIDlet was not even created. _Exit ends it at
    // once, without running the exit functions or static destructors it shares with the parent.
    EXPECT_EXIT(
        {
            const bool refused = Init() == int32_t(lang::DIllegalStateException);
            std::_Exit(refused && !GameEngine::getInstance() && TheScript().calls.empty() ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

// The MIDlet's exception is passed on as the entry's result, but it must not keep the scheduler
// paused, since everything the scheduler runs would then stand still.
TEST_F(Bridge, ResumeRunsTheSchedulerEvenWhenTheMidletRaises) {
    ASSERT_EQ(Init(), 0);
    ASSERT_EQ(gameEnginePause(), 0);
    TheScript().raiseOnResume = lang::DIOException;
    EXPECT_EQ(gameEngineResume(), int32_t(lang::DIOException));
    EXPECT_FALSE(util::DTaskScheduler::getInstance()->paused()) << "timers, HTTP and the SDK go on";
    EXPECT_NE(GameEngine::getInstance(), nullptr);
}

// An exception that isn't one of the framework's has no framework code, so the entry answers with
// one fixed value. It must not escape to the caller or cost the engine.
TEST_F(Bridge, AForeignExceptionAnswersItsOwnCodeAndKeepsTheEngine) {
    ASSERT_EQ(Init(), 0);
    TheScript().foreignOnTick = true;
    EXPECT_EQ(gameEngineUpdate(40), external::kEngineForeignException);
    EXPECT_NE(GameEngine::getInstance(), nullptr);
}

int g_traps = 0;
// Counts the breaks; without a handler SIGTRAP would end the test process.
void OnTrap(int) { ++g_traps; }

// Init is left out on purpose: with no engine each call raises a null pointer exception inside the
// bridge, which gives the break something to react to. The result is the same code with or without
// a debugger.
TEST_F(Bridge, AnAttachedDebuggerIsEnteredOnAFrameworkException) {
    struct sigaction action {}, old{};
    action.sa_handler = &OnTrap;
    sigaction(SIGTRAP, &action, &old);
    g_traps = 0;
    EXPECT_EQ(gameEngineUpdate(40), int32_t(lang::DNullPointerException));
    EXPECT_EQ(g_traps, 0) << "no debugger, no break";
    Debugger() = true;
    EXPECT_EQ(gameEngineUpdate(40), int32_t(lang::DNullPointerException));
    EXPECT_EQ(g_traps, 1);
    EXPECT_EQ(gameEngineShutdown(), int32_t(lang::DNullPointerException));
    EXPECT_EQ(g_traps, 1) << "shutdown never breaks";
    // Puts back the earlier handling so that a trap in a later case isn't silently counted here.
    sigaction(SIGTRAP, &old, nullptr);
}

TEST_F(Bridge, InputGoesToTheCurrentDisplayableWhenItTakesIt) {
    // Set before Init, so the device has touches from the start. The canvas hasn't asked for them
    // yet, which is why id 3 in the first table still arrives as pointer calls.
    MultiTouch() = 1;
    ASSERT_EQ(Init(), 0);
    LoggingCanvas* c = Canvas();
    ASSERT_NE(c, nullptr);
    // result is 1 when the canvas took the input and 0 when it didn't; a null logged means that no
    // call may reach the canvas at all.
    struct Case {
        std::function<int32_t()> call;
        int32_t result;
        const char* logged;
    };
    const Case before[] = {
        {[] { return gameEnginePointerButton(-1, 10, 20, true); }, 1, "pointerPressed 10 20"},
        {[] { return gameEnginePointerButton(3, 10, 20, false); }, 1, "pointerReleased 10 20"},
        {[] { return gameEnginePointerMotion(3, 11, 21); }, 1, "pointerDragged 11 21"},
        {[] { return gameEnginePointerButton(-1, 150, 20, true); }, 0, nullptr},
        {[] { return gameEngineKey(15, true); }, 1, "keyPressed 15"},
        {[] { return gameEngineKey(15, false); }, 1, "keyReleased 15"},
        {[] { return gameEngineKey(16, true); }, 0, nullptr},
    };
    auto run = [&](const Case* cases, size_t n) {
        for (size_t i = 0; i < n; ++i) {
            // Cleared before each call, so the log must hold exactly that call's line, and an
            // input delivered twice would fail.
            c->log_.clear();
            EXPECT_EQ(cases[i].call(), cases[i].result) << i;
            EXPECT_EQ(c->log_, cases[i].logged ? Calls{cases[i].logged} : Calls{}) << i;
        }
    };
    run(before, std::size(before));
    // With multi-touch switched on, touch ids reach the touch operations; -1 stays the pointer.
    c->setMultiTouchEnabled(true);
    const Case after[] = {
        {[] { return gameEnginePointerButton(3, 10, 20, true); }, 1, "touchPressed 3 10 20"},
        {[] { return gameEnginePointerMotion(3, 12, 22); }, 1, "touchMoved 3 12 22"},
        {[] { return gameEnginePointerButton(3, 12, 22, false); }, 1, "touchReleased 3 12 22"},
        {[] { return gameEnginePointerButton(-1, 12, 22, false); }, 1, "pointerReleased 12 22"},
    };
    run(after, std::size(after));
    // With no current displayable the same press and key that gave 1 above now give 0.
    GameEngine::getInstance()->getDisplay()->setCurrent(nullptr);
    EXPECT_EQ(gameEnginePointerButton(-1, 10, 20, true), 0) << "nothing current drops input";
    EXPECT_EQ(gameEngineKey(15, true), 0);
}

// Here the device reports no touches, so the canvas's wish alone changes nothing: id 3 is
// delivered as a pointer press, and the input isn't lost.
TEST_F(Bridge, MultiTouchNeedsTheDevice) {
    ASSERT_EQ(Init(), 0);
    Canvas()->setMultiTouchEnabled(true);
    EXPECT_FALSE(GameEngine::getInstance()->isMultiTouchEnabled()) << "a mouse has no touches";
    Canvas()->log_.clear();
    EXPECT_EQ(gameEnginePointerButton(3, 10, 20, true), 1);
    EXPECT_EQ(Canvas()->log_, (Calls{"pointerPressed 10 20"}));
}

// Shutdown releases the framework for the rest of the C layer's run, which ends with the case.
TEST_F(Bridge, ShutdownDestroysTheMidletAndTheEngineOnce) {
    ASSERT_EQ(Init(), 0);
    EXPECT_EQ(gameEngineShutdown(), 0);
    // destroyApp must be the last thing the MIDlet hears. The checks after it go through what Init
    // had set up: engine, current MIDlet, accelerometer and renderer are all gone.
    EXPECT_EQ(TheScript().calls.back(), "destroyApp true");
    EXPECT_EQ(GameEngine::getInstance(), nullptr);
    EXPECT_EQ(midlet::DMIDlet::getCurrent(), nullptr);
    EXPECT_EQ(sensor::DAccelerometer::getInstance(), nullptr);
    EXPECT_FALSE(lcdui::DRender::exists());
    EXPECT_TRUE(lang::DExitDeleter::instance().deleted());
    // The second call finds no engine and answers like any entry before Init, so nothing is
    // destroyed twice.
    EXPECT_EQ(gameEngineShutdown(), int32_t(lang::DNullPointerException));
}

}  // namespace
}  // namespace qmt::test
