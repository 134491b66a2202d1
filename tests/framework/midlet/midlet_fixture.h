// The bridge, MIDlet, display and canvas over the fake GL: a scripted application MIDlet
// (the test program's own factory), a canvas that logs its input, and system API answers
// the cases set (GL version, debugger, multi-touch, extensions).
#pragma once

#include <string>
#include <vector>

#include "framework/ostrel/src/common/lang/number.h"
#include "framework/ostrel/src/gles/microedition/lcdui/graphics.h"
#include "framework/ostrel/src/velkaro/external/game_engine.h"
#include "framework/ostrel/src/velkaro/microedition/lcdui/canvas.h"
#include "framework/ostrel/src/velkaro/microedition/sensor/accelerometer.h"
#include "framework/ostrel/src/common/util/task_scheduler.h"
#include "framework/ostrel/src/common/lang/system.h"
#include "tests/framework/framework_fixture.h"
#include "tests/framework/gles/gles_fixture.h"

namespace qmt::test {

// What the scripted MIDlet does and what it saw.
struct Script {
    // The factory still records "create", the text and the arguments, then returns null.
    bool returnNull = false;
    // startApp clears running, but only after it has made its canvas.
    bool stopOnStart = false;
    bool stopOnTick = false;
    // The exception code that resumeApp throws after logging itself; 0 throws nothing.
    uint32_t raiseOnResume = 0;
    // tick throws a std::runtime_error. This comes before stopOnTick is looked at, so with both
    // set running keeps its value.
    bool foreignOnTick = false;
    // When false, startApp makes no canvas, and paint is logged but draws nothing.
    bool makeCanvas = true;
    // ARGB with alpha on top, so the default is opaque red.
    uint32_t paintColour = 0xFFFF0000u;
    // One entry per call in the order they came, "create" included.
    std::vector<std::string> calls;
    std::string text;
    // The factory's four numbers, p1 to p4 in order.
    std::vector<int32_t> args;
    bool noRender = false;
};
// The single shared instance. Fixtures assign a fresh Script{} in SetUp, so changes made by one
// case do not reach the next.
Script& TheScript();

// Logs every notification and input; takes pointers left of x = 100 and key code 15.
class LoggingCanvas : public microedition::lcdui::DCanvas {
public:
    QMT_CLASS_NAME(LoggingCanvas)
    bool containsPoint(int32_t x, int32_t) override { return x < 100; }
    bool acceptsKey(int32_t code) override { return code == 15; }
    void touchPressed(int32_t id, int32_t x, int32_t y) override { log("touchPressed", id, x, y); }
    void touchReleased(int32_t id, int32_t x, int32_t y) override { log("touchReleased", id, x, y); }
    void touchMoved(int32_t id, int32_t x, int32_t y) override { log("touchMoved", id, x, y); }
    void showNotify() override { log("show"); }
    void hideNotify() override { log("hide"); }
    void pointerPressed(int32_t x, int32_t y) override { log("pointerPressed", x, y); }
    void pointerReleased(int32_t x, int32_t y) override { log("pointerReleased", x, y); }
    void pointerDragged(int32_t x, int32_t y) override { log("pointerDragged", x, y); }
    void keyPressed(int32_t code) override { log("keyPressed", code); }
    void keyReleased(int32_t code) override { log("keyReleased", code); }
    // A custom layout, as a derived canvas installs one.
    void installLayout(int32_t layout, const lang::DObjectPtr& table) {
        // Made on first use only, so that a second layout joins the first instead of replacing the
        // table.
        if (!customKeyMaps) customKeyMaps = util::DHashtablePtr(new util::DHashtable(11, 75));
        customKeyMaps->put(lang::DObjectPtr(new lang::DInteger(layout)), table);
    }
    // The context as it stands, without the reset that getGraphics does, so that cases can compare
    // identity.
    microedition::lcdui::DGraphicsPtr rawGraphics() const { return graphics; }
    std::vector<std::string> log_;

private:
    // Joins the name and its numbers with spaces: log("keyPressed", 15) stores "keyPressed 15".
    // With no numbers the fold is empty and only the name is stored.
    template <class... A>
    void log(const char* what, A... a) {
        std::string s = what;
        ((s += " " + std::to_string(a)), ...);
        log_.push_back(s);
    }
};

// Runs each case against the fake GL with system calls answered from static values. SetUp resets
// those values and then points the API table at the static functions below; TearDown takes the
// engine and the framework's singletons away, so that the next case starts from nothing.
class MidletTest : public GlesTest {
protected:
    void SetUp() override {
        GlesTest::SetUp();
        BuiltInUniforms();
        TheScript() = Script{};
        // The answer to the GL version query, which the framework reads as major version 2.
        GlVersion() = 0x200;
        MultiTouch() = 0;
        Debugger() = false;
        using zu::g_api;
        // The casts erase the function types, so the compiler cannot check them: each function's
        // signature must match the one its callers use.
        g_api[zu::kApi_k7qGLGetInt].function = reinterpret_cast<void (*)()>(&GLGetInt);
        g_api[zu::kApi_k7qPointerGetInt].function = reinterpret_cast<void (*)()>(&PointerGetInt);
        g_api[zu::kApi_k7qDebugIsDebuggerPresent].function = reinterpret_cast<void (*)()>(&DebuggerPresent);
        g_api[zu::kApi_k7qExtGetHash].function = reinterpret_cast<void (*)()>(&ExtGetHash);
        // The statics outlive a case, so anything recorded or set earlier has to go.
        Exec().clear();
        ExecAnswer() = 0;
        ExecPresent() = false;
    }
    void TearDown() override {
        // Leaves no engine behind without the shutdown's one-way framework release.
        delete external::GameEngine::getInstance();
        microedition::midlet::DMIDlet::releaseCurrent();
        microedition::lcdui::DImage::clearFactory();
        microedition::sensor::DAccelerometer::setInstance(nullptr);
        // The framework's statics live in the heaps that go with the case, so they go first.
        lang::DSystem::releaseStatics();
        microedition::lcdui::DRender::shutdown();
        GlesTest::TearDown();
    }
    // These answers are statics because the functions in the API table are plain functions with no
    // fixture object to ask.
    static int32_t& GlVersion() {
        static int32_t v;
        return v;
    }
    static int32_t& MultiTouch() {
        static int32_t v;
        return v;
    }
    static bool& Debugger() {
        static bool v;
        return v;
    }
    static std::vector<std::string>& Exec() {
        static std::vector<std::string> v;
        return v;
    }
    static int32_t& ExecAnswer() {
        static int32_t v;
        return v;
    }
    static bool& ExecPresent() {
        static bool v;
        return v;
    }
    // Returns 0 on success. Cases must set the script and the answers before calling it if the
    // start depends on them.
    static int32_t Init(bool noRender = false) {
        return gameEngineInit(640, 480, "params", 0, 16, 1, 32, 0, noRender);
    }
    // Null without an engine, a display or a current canvas. The cast is unchecked, so the current
    // canvas must be a LoggingCanvas; the pointer does not own it.
    static LoggingCanvas* Canvas() {
        external::GameEngine* e = external::GameEngine::getInstance();
        if (!e || !e->getDisplay()) return nullptr;
        return static_cast<LoggingCanvas*>(e->getDisplay()->getCurrent().raw());
    }

private:
    static int32_t GLGetInt(int32_t index) { return index == 0 ? GlVersion() : 0; }
    static int32_t PointerGetInt(int32_t p) { return p == 4 ? MultiTouch() : 0; }
    static bool DebuggerPresent() { return Debugger(); }
    // Stands in for the system call: it keeps the text, marks a set exit flag, and returns
    // whatever the case chose as the answer.
    static int32_t RecordExec(const char* text, uint8_t exitFlag) {
        Exec().push_back(std::string(text) + (exitFlag ? " [exit]" : ""));
        return ExecAnswer();
    }
    static int ExtGetHash(uint32_t hash, void* target, uint32_t size);
};

}  // namespace qmt::test
