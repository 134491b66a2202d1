// The display that GUI tests draw for: a canvas of a given size and an idle MIDlet.
#pragma once

#include "framework/ostrel/src/common/microedition/midlet/midlet.h"
#include "framework/ostrel/src/velkaro/microedition/lcdui/canvas.h"

namespace qmt::test {

class GuiCanvas final : public microedition::lcdui::DCanvas {
public:
    GuiCanvas(int32_t w, int32_t h) {
        width = w;
        height = h;
    }
};

class GuiMidlet final : public microedition::midlet::DMIDlet {
public:
    void destroyApp(bool) override {}
    void pauseApp() override {}
    void startApp() override {}
    void tick(int32_t) override {}
};

}  // namespace qmt::test
