// The one displayable the SDK shows: it draws nothing itself, keeps the screen size and
// context where the SDK reaches them, and hands every pointer, touch and key event to the
// SDK's hooks (touch ids dropped).
#pragma once

#include "framework/ostrel/src/velkaro/microedition/lcdui/canvas.h"

namespace com::brightkeel::sdk {

namespace lang = qmt::lang;

class BKCanvas final : public qmt::microedition::lcdui::DGameCanvas {
public:
    // DNullPointerException while no MIDlet is current (no display).
    BKCanvas();
    QMT_CLASS_NAME(BKCanvas)

    void sizeChanged(int32_t width, int32_t height) override;
    bool containsPoint(int32_t x, int32_t y) override;
    bool acceptsKey(int32_t key) override;
    void touchPressed(int32_t id, int32_t x, int32_t y) override;
    void touchReleased(int32_t id, int32_t x, int32_t y) override;
    void touchMoved(int32_t id, int32_t x, int32_t y) override;
    void pointerPressed(int32_t x, int32_t y) override;
    void pointerReleased(int32_t x, int32_t y) override;
    void pointerDragged(int32_t x, int32_t y) override;
    void keyPressed(int32_t key) override;
    void keyReleased(int32_t key) override;
    void keyRepeated(int32_t key) override;
    void accelerometerChanged(int32_t, int32_t, int32_t, int32_t) override {}

    static inline int32_t canvasWidth = 0, canvasHeight = 0;
    static inline qmt::microedition::lcdui::DGraphicsPtr canvasGraphics;
};
using BKCanvasPtr = lang::DPtr<BKCanvas>;

}  // namespace com::brightkeel::sdk
