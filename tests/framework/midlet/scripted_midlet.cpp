// The test program's application MIDlet: it does what TheScript() says and logs each call.
#include <stdexcept>

#include "api/k7q_hash.h"
#include "framework/ostrel/src/gles/microedition/lcdui/graphics.h"
#include "tests/framework/midlet/midlet_fixture.h"

namespace qmt::test {

using namespace microedition;

// Gives the engine an application MIDlet whose behaviour a case sets through one shared Script.
// The engine calls createApplicationMidlet, which notes its arguments and returns a
// ScriptedMidlet; each later call on it first adds its name to the script's list and then does
// what the flags ask. ExtGetHash supplies the recorded system call in the same manner.
Script& TheScript() {
    static Script script;
    return script;
}

namespace {

class ScriptedMidlet final : public midlet::DDrawableMIDlet {
public:
    QMT_CLASS_NAME(ScriptedMidlet)
    void destroyApp(bool unconditional) override { log(unconditional ? "destroyApp true" : "destroyApp false"); }
    void pauseApp() override { log("pauseApp"); }
    void resumeApp() override {
        log("resumeApp");
        // Logged first, so the call shows in the list even when it throws.
        if (TheScript().raiseOnResume) lang::throwException(TheScript().raiseOnResume);
    }
    void startApp() override {
        log("startApp");
        // The display may be null, and then the MIDlet runs without a canvas.
        if (TheScript().makeCanvas && lcdui::DDisplay::getDisplay(this)) {
            canvas = lang::DPtr<LoggingCanvas>(new LoggingCanvas());
            lcdui::DDisplay::getDisplay(this)->setCurrent(canvas);
            // setCurrent has just logged "show"; clearing it lets cases see only what happens
            // after the start.
            canvas->log_.clear();
        }
        if (TheScript().stopOnStart) running = 0;
    }
    void tick(int32_t ms) override {
        log("tick " + std::to_string(ms));
        // An exception type from outside the framework, to see how the engine deals with one it
        // did not define.
        if (TheScript().foreignOnTick) throw std::runtime_error("not a framework exception");
        if (TheScript().stopOnTick) running = 0;
    }
    void paint() override {
        log("paint");
        if (!canvas) return;
        // getGraphics resets the context, so the rectangle lands at (10, 10) whatever earlier
        // drawing translated. The X11 frame test reads these very pixels.
        const lcdui::DGraphicsPtr g = canvas->getGraphics();
        g->setARGBColor(TheScript().paintColour);
        g->fillRect(10, 10, 20, 20);
    }

private:
    static void log(const std::string& s) { TheScript().calls.push_back(s); }
    lang::DPtr<LoggingCanvas> canvas;
};

}  // namespace

int MidletTest::ExtGetHash(uint32_t hash, void* target, uint32_t size) {
    // Any other extension, or a case without ExecPresent, gets 1, and target is left untouched.
    if (hash != k7q::Djb2Folded("k7qOSExec") || !ExecPresent()) return 1;
    auto** slots = static_cast<void**>(target);
    // size is in bytes: 16 bytes of 8-byte pointers make two slots. The unused ones are nulled, so
    // only the first holds a function; the table must have room for at least that one.
    for (uint32_t i = 0; i < size / sizeof(void*); ++i) slots[i] = nullptr;
    slots[0] = reinterpret_cast<void*>(&RecordExec);
    return 0;
}

}  // namespace qmt::test

qmt::microedition::midlet::DDrawableMIDletPtr createApplicationMidlet(const qmt::lang::DStringPtr& text, int8_t p1,
                                                                      int32_t p2, int32_t p3, int32_t p4,
                                                                      bool noRender) {
    qmt::test::Script& s = qmt::test::TheScript();
    // Recorded before returnNull is looked at, so that a failed creation is visible too.
    s.calls.push_back("create");
    // Emptied first, since the text is appended character by character below; a null text leaves
    // it empty.
    s.text.clear();
    if (text)
        for (int i = 0; i < text->length(); ++i) s.text += char(text->charAt(i));
    s.args = {p1, p2, p3, p4};
    s.noRender = noRender;
    if (s.returnNull) return nullptr;
    return qmt::microedition::midlet::DDrawableMIDletPtr(new qmt::test::ScriptedMidlet());
}
