// GUI library tests: a display whose current canvas is 240 x 320, a running MIDlet, the
// fake clock (fakeClockMs), a recording OS-execution extension and a log that recording
// action callbacks write. Each test ends with the engine shut down.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sdk/guilib/gui_engine.h"
#include "tests/framework/io/io_fixture.h"
#include "tests/sdk/guilib/gui_display.h"

namespace qmt::test {

namespace gl = qmt::guilib;
using gl::GUIAction;
using gl::GUIActionPtr;
using gl::GUIEngine;
using gl::GUIWidget;
using gl::GUIWidgetPtr;

// Links handed to the OS-execution extension.
inline std::vector<std::string> g_guiRequests;
// Lines the module wrote to the debug output.
inline std::vector<std::string> g_guiDebugLines;
// "id:event" for every action that reached a recording callback.
inline std::vector<std::string> g_guiLog;

inline bool RecordAction(const GUIActionPtr& a) {
    g_guiLog.push_back(std::to_string(a->source ? a->source->id : -9) + ":" + std::to_string(a->eventId));
    return true;
}
inline bool PassAction(const GUIActionPtr& a) {
    RecordAction(a);
    return false;
}

class GuiTest : public testing::Test {
protected:
    void SetUp() override {
        fakeClockMs = 1000;
        g_guiLog.clear();
        g_guiRequests.clear();
        g_guiDebugLines.clear();
        display_ = new microedition::lcdui::DDisplay(0, 0);
        display_->setCurrent(microedition::lcdui::DDisplayablePtr(new GuiCanvas(240, 320)));
        midlet_ = new GuiMidlet();
        GUIEngine::clearInputState();
        GUIEngine::keyReadIndex = GUIEngine::keyWriteIndex = -1;
        engine_ = GUIEngine::getInstance();
    }
    void TearDown() override {
        engine_ = nullptr;
        GUIEngine::shutdown();
        GUIEngine::pointerDown = GUIEngine::pointerMoving = false;
        microedition::midlet::DMIDlet::releaseCurrent();
        midlet_ = nullptr;
        display_->setCurrent(nullptr);
        display_ = nullptr;
        fakeClockMs = -1;
    }
public:
    // A widget at (x, y, w, h) with its content filling it.
    static GUIWidgetPtr Make(int32_t id, int32_t x, int32_t y, int32_t w, int32_t h) {
        GUIWidgetPtr widget(new GUIWidget(id));
        widget->setBounds(x, y, w, h);
        widget->setContentRect(0, 0, w, h, false);
        return widget;
    }

protected:
    // Runs every queued action as the SDK controller does.
    void Drain() {
        while (GUIActionPtr a = engine_->nextAction()) engine_->runAction(a);
    }
    // One frame: input, then the queue.
    void Frame() {
        engine_->processInput();
        Drain();
    }

    lang::DPtr<microedition::lcdui::DDisplay> display_;
    lang::DPtr<GuiMidlet> midlet_;
    gl::GUIEnginePtr engine_;
};

}  // namespace qmt::test
