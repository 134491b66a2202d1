// What the SDK asks of its GUI (the SDK screens' controller implements it): set-up, texts,
// the per-frame update and paint, and input offered to the open screens from the top.
#pragma once

#include <cstdint>

#include "framework/ostrel/src/common/lang/object.h"

namespace qmt::microedition::lcdui {
class DGraphics;
}

namespace com::brightkeel::sdk::gui {

namespace lang = qmt::lang;

class GUI : public lang::DObject {
public:
    virtual void init(int32_t width, int32_t height) = 0;
    virtual void updateStrings() = 0;
    virtual void update(int32_t elapsedMs) = 0;
    virtual void paint(qmt::microedition::lcdui::DGraphics* g) = 0;
    // Called while the SDK's input lock is in force.
    virtual void prePaint(qmt::microedition::lcdui::DGraphics* g) = 0;
    // True while screens are open or pending.
    virtual bool isShowing() = 0;
    virtual bool hitTest(int32_t x, int32_t y) = 0;
    // Types 0 pressed, 1 released, 2 dragged; true when a screen consumed it.
    virtual bool pointerEvent(int32_t type, int32_t x, int32_t y) = 0;
    // Types 0 pressed, 1 released, 2 repeated; true when consumed.
    virtual bool keyEvent(int32_t type, int32_t key) = 0;
};
using GUIPtr = lang::DPtr<GUI>;

}  // namespace com::brightkeel::sdk::gui
