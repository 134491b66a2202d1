/*
 * Connects a canvas to the engine for its drawing context, key codes, multi-touch and
 * accelerometer. A size change drops the old context and asks the engine for another, which comes
 * back through setScreenGraphics before setSize returns. Key handling flattens the default table
 * and an optional custom layout into one map from code to index, so a lookup is a single get.
 */
#include "framework/ostrel/src/velkaro/microedition/lcdui/canvas.h"

#include "framework/ostrel/src/common/lang/array.h"
#include "framework/ostrel/src/common/lang/number.h"
#include "framework/ostrel/src/common/microedition/midlet/midlet.h"
#include "framework/ostrel/src/gles/microedition/lcdui/graphics.h"
#include "framework/ostrel/src/velkaro/external/game_engine.h"
#include "framework/ostrel/src/velkaro/microedition/sensor/accelerometer.h"

namespace qmt::microedition::lcdui {

// Digits 1-9, hash, star, pause, the arrows, the abstract and real Ok keys, the soft keys,
// volume and Back. Back is listed twice: index 10 wins unless a custom layout overrides it.
const DCanvas::KeyPair DCanvas::kDefaultKeys[kDefaultKeyCount] = {
    {14, 5},  {15, 0},  {16, 6},  {17, 2},  {18, 4},  {19, 3},  {21, 1},  {20, 7},
    {22, 8},  {76, 12}, {77, 11}, {124, 13}, {9, 2},  {11, 3},  {10, 0},  {12, 1},
    {208, 4}, {73, 9},  {72, 10}, {78, 4},  {80, 16}, {81, 17}, {126, 18}, {126, 10},
};

DCanvas::DCanvas() {
    // No custom layouts are set at this point, so this gives the plain default table.
    buildKeyMap(0);
    const DDisplayPtr display = DDisplay::getDisplay(midlet::DMIDlet::getCurrent());
    if (!display) lang::throwNullPointerException("DDisplay");
    // Width and height start at 0, so any other display size makes setSize fetch the first
    // context.
    setSize(display->getWidth(), display->getHeight());
}

DCanvas::~DCanvas() {
    graphics = nullptr;
    graphics2_ = nullptr;
    keyMap = nullptr;
    customKeyMaps = nullptr;
}

DGraphicsPtr DCanvas::getGraphics() {
    if (!graphics) lang::throwNullPointerException("DGraphics");
    graphics->reset();
    return graphics;
}

void DCanvas::setSize(int32_t w, int32_t h) {
    if (w == width && h == height) return;
    graphics = nullptr;
    graphics2_ = nullptr;
    width = w;
    height = h;
    external::GameEngine::createCanvasGraphics(this, w, h);
}

void DCanvas::buildKeyMap(int32_t layout) {
    keyMap = util::DHashtablePtr(new util::DHashtable(11, 75));
    lang::DObjectArray* custom = nullptr;
    if (customKeyMaps) custom = static_cast<lang::DObjectArray*>(customKeyMaps->get(lang::DObjectPtr(new lang::DInteger(layout))));
    // A custom element replaces all default codes of its index. With element 3 holding only code
    // 30, the defaults 19 and 11 are left out and 30 maps to 3; an empty element leaves the index
    // without keys, a null one keeps the defaults.
    auto overridden = [&](int32_t index) { return custom && index < custom->length() && custom->at(index); };
    for (const KeyPair& k : kDefaultKeys) {
        if (overridden(k.index)) continue;
        keyMap->put(lang::DObjectPtr(new lang::DInteger(k.code)), lang::DObjectPtr(new lang::DInteger(k.index)));
    }
    if (custom) {
        // Runs after the defaults, so a custom code wins over the same default code, and a code
        // listed under two indices ends at the higher one.
        for (int32_t i = 0; i < custom->length(); ++i) {
            const auto* codes = static_cast<const lang::DintArray*>(custom->at(i).raw());
            if (!codes) continue;
            for (int j = 0; j < codes->length(); ++j)
                keyMap->put(lang::DObjectPtr(new lang::DInteger(codes->data()[j])), lang::DObjectPtr(new lang::DInteger(i)));
        }
    }
    keyLayout = layout;
}

int32_t DCanvas::getKeyIndex(int32_t code) const {
    if (!keyMap) return -1;
    const lang::DObject* index = keyMap->get(lang::DObjectPtr(new lang::DInteger(code)));
    return index ? static_cast<const lang::DInteger*>(index)->intValue() : -1;
}

void DCanvas::setMultiTouchEnabled(bool on) {
    // The switch belongs to the engine, so it affects whichever canvas is current; without an
    // engine the call does nothing.
    if (external::GameEngine* engine = external::GameEngine::getInstance()) engine->enableMultiTouch(on);
}

void DGameCanvas::startAccelerometer(int32_t rate) {
    // The display sets shown only after showNotify returns, so a start made from a first
    // showNotify is ignored.
    if (!shown) return;
    if (const sensor::DAccelerometerPtr a = sensor::DAccelerometer::getInstance()) a->start(float(rate));
}

void DGameCanvas::stopAccelerometer() {
    // Shown is still true during hideNotify, so a stop made there gets through.
    if (!shown) return;
    if (const sensor::DAccelerometerPtr a = sensor::DAccelerometer::getInstance()) a->stop();
}

}  // namespace qmt::microedition::lcdui
