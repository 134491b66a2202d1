// SDK screen tests: the GUI library tests' display, MIDlet and engine, a GUI controller for a
// screen of the test's size, and screens of the test's own that note their calls in one log.
#pragma once

#include <string>

#include "sdk/screens/gui_controller.h"
#include "tests/sdk/guilib/guilib_fixture.h"

namespace qmt::test {

namespace sg = com::brightkeel::sdk::gui;

inline std::string g_screenLog;

// A screen without widgets (no engine window, so no fader): every call is noted as
// "name.call"; the answers are the test's.
class PlainScreen : public sg::WidgetController {
public:
    PlainScreen(sg::GUIController* gui, std::string name, bool foreground = true)
        : WidgetController(gui), name(std::move(name)), foreground(foreground) {}

    void show() override { note("show"); }
    void paint(const sg::DGraphicsPtr&) override { note("paint"); }
    void tick(int64_t ms) override {
        note("tick" + std::to_string(ms));
        if (closeOnTick) close();
    }
    bool containsPoint(int32_t, int32_t) override { return note("contains"), hit; }
    bool pointerEvent(int32_t type, int32_t, int32_t) override { return note("pointer" + std::to_string(type)), consumes; }
    bool isFullScreen() override { return fullScreen; }
    bool isForeground() override { return foreground; }
    bool capturesKeys() override { return captures; }
    void onPause() override {
        note("pause");
        if (closeOnPause) close();
    }
    void onResume() override { note("resume"); }
    sg::Point getPosition() override { return {}; }
    void setPosition(const sg::Point&) override {}
    sg::GUIRect getBounds() override { return {}; }
    void setBounds(const sg::GUIRect&) override {}

    void note(const std::string& call) { g_screenLog += name + "." + call + " "; }

    std::string name;
    bool foreground;
    bool hit = false, consumes = false, fullScreen = false, captures = true;
    bool closeOnTick = false, closeOnPause = false;
};
using PlainScreenPtr = lang::DPtr<PlainScreen>;

class ScreensTest : public GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        g_screenLog.clear();
        Resize(480, 320);
        gui_ = sg::GUIController::create();
    }
    void TearDown() override {
        gui_ = nullptr;
        GuiTest::TearDown();
    }
    // The canvas and the GUI's screen size; controllers made later copy the size.
    void Resize(int32_t w, int32_t h) {
        display_->setCurrent(microedition::lcdui::DDisplayablePtr(new GuiCanvas(w, h)));
        sg::GUIController::screenWidth = w;
        sg::GUIController::screenHeight = h;
    }
    PlainScreenPtr Plain(const std::string& name, bool foreground = true) {
        return PlainScreenPtr(new PlainScreen(gui_.raw(), name, foreground));
    }
    // The stack's names, bottom first; "fader" for the fader.
    std::string Stack() const {
        std::string out;
        for (int32_t i = 0; i < gui_->controllerStack->size(); ++i) {
            lang::DObject* c = gui_->controllerStack->elementAt(i);
            if (!out.empty()) out += ",";
            if (auto* p = dynamic_cast<PlainScreen*>(c))
                out += p->name;
            else
                out += c->getClassName();
        }
        return out;
    }

    sg::GUIControllerPtr gui_;
};

}  // namespace qmt::test
