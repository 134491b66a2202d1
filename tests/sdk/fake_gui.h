// A GUI for the SDK hooks that logs every call into one text, and answers as the test sets.
#pragma once

#include <string>

#include "framework/ostrel/src/common/lang/exception.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/gui/gui.h"

namespace qmt::test {

using microedition::lcdui::DGraphics;

// Every call lands in one log, GUI and adverts alike, so that the order shows.
inline std::string g_log;

class FakeGui final : public com::brightkeel::sdk::gui::GUI {
public:
    void init(int32_t, int32_t) override {}
    void updateStrings() override { g_log += "gui.strings "; }
    void update(int32_t ms) override {
        g_log += "gui.update(" + std::to_string(ms) + ") ";
        if (raiseInUpdate) lang::throwException(lang::DIllegalStateException);
    }
    void paint(DGraphics*) override { g_log += "gui.paint "; }
    void prePaint(DGraphics*) override { g_log += "gui.locked "; }
    bool isShowing() override { return active; }
    bool hitTest(int32_t, int32_t) override { return g_log += "gui.contains ", takes; }
    bool pointerEvent(int32_t type, int32_t x, int32_t y) override {
        lastX = x, lastY = y;
        return g_log += "gui.pointer(" + std::to_string(type) + ") ", takes;
    }
    bool keyEvent(int32_t type, int32_t key) override {
        return g_log += "gui.key(" + std::to_string(type) + "," + std::to_string(key) + ") ", takes;
    }
    bool active = true;
    bool takes = false;
    bool raiseInUpdate = false;
    int32_t lastX = -1, lastY = -1;
};

}  // namespace qmt::test
