/*
 * Turns the platform's callbacks into BKLib calls, and keeps the size and drawing context in
 * static fields that BKMidlet reads when it starts and paints. Event type 0 means pressed, 1
 * released and 2 moved or repeated, for touches, pointers and keys alike.
 */
#include "sdk/core/bksdk/src/com/brightkeel/sdk/bk_canvas.h"

#include "sdk/core/bksdk/src/com/brightkeel/sdk/bklib.h"

namespace com::brightkeel::sdk {

BKCanvas::BKCanvas() {
    canvasWidth = width;
    canvasHeight = height;
    canvasGraphics = getGraphics();
    setMultiTouchEnabled(true);
}

// Fetches the context anew after a change of size; a call with the size already stored keeps the
// old one.
void BKCanvas::sizeChanged(int32_t w, int32_t h) {
    if (w == canvasWidth && h == canvasHeight) return;
    canvasGraphics = getGraphics();
    canvasWidth = width;
    canvasHeight = height;
}

bool BKCanvas::containsPoint(int32_t x, int32_t y) { return BKLib::containsPoint(x, y); }
bool BKCanvas::acceptsKey(int32_t key) { return BKLib::acceptsKey(0, key); }
void BKCanvas::touchPressed(int32_t, int32_t x, int32_t y) { BKLib::pointerEvent(0, x, y); }
void BKCanvas::touchReleased(int32_t, int32_t x, int32_t y) { BKLib::pointerEvent(1, x, y); }
void BKCanvas::touchMoved(int32_t, int32_t x, int32_t y) { BKLib::pointerEvent(2, x, y); }
void BKCanvas::pointerPressed(int32_t x, int32_t y) { BKLib::pointerEvent(0, x, y); }
void BKCanvas::pointerReleased(int32_t x, int32_t y) { BKLib::pointerEvent(1, x, y); }
void BKCanvas::pointerDragged(int32_t x, int32_t y) { BKLib::pointerEvent(2, x, y); }
void BKCanvas::keyPressed(int32_t key) { BKLib::keyEvent(0, key); }
void BKCanvas::keyReleased(int32_t key) { BKLib::keyEvent(1, key); }
void BKCanvas::keyRepeated(int32_t key) { BKLib::keyEvent(2, key); }

}  // namespace com::brightkeel::sdk
