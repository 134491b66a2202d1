// The SDK's stored MIDlet and its frame and input hooks: the server adverts and the SDK GUI
// get the first look at input, kind-1 adverts before the GUI and kind-0 adverts after it.
#include "framework/ostrel/src/common/lang/exception.h"
#include "framework/ostrel/src/common/microedition/midlet/midlet.h"
#include "framework/ostrel/src/common/lang/system.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/bklib.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/content_services.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/gui/gui.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/utils.h"

namespace com::brightkeel::sdk {

using qmt::microedition::midlet::DMIDlet;

namespace {

// Created on first use and handed out by reference, so that setMidlet and releaseMidlet can assign
// to the one stored pointer.
lang::DPtr<DMIDlet>& storedMidlet() {
    static lang::DPtr<DMIDlet> midlet;
    return midlet;
}

// Needs a stored midlet: before setMidlet or after releaseMidlet it throws instead of
// dereferencing null.
DMIDlet& midletForUrls() {
    if (!storedMidlet()) lang::throwNullPointerException("Utils");
    return *storedMidlet().raw();
}

}  // namespace

void Utils::setMidlet(const lang::DPtr<DMIDlet>& midlet) {
    // The copy holds its own reference, so the new midlet stays alive even if the argument refers
    // to a pointer that goes away with the old one.
    lang::DPtr<DMIDlet> keep = midlet;
    storedMidlet() = keep;
}

void Utils::releaseMidlet() { storedMidlet() = nullptr; }

bool Utils::platformRequest(const lang::DStringPtr& url) {
    // Tested first, so that a disabled request answers false even when no midlet is stored.
    if (!BKLib::isWapEnabled()) return false;
    return midletForUrls().platformRequest(url);
}

bool Utils::openUrlWithPlatformUtils(const lang::DStringPtr& url) {
    if (!BKLib::isWapEnabled()) return false;
    return midletForUrls().openUrlWithPlatformUtils(url);
}

bool Utils::onUpdate(int32_t elapsedMs) {
    if (!BKLib::isInitialized()) return false;
    try {
        getInstance()->lastUpdateTime = lang::DSystem::currentTimeMillis(true);
        ContentServices::installed().update();
        // The local copy keeps the screens alive through update even if BKLib::gui is reassigned
        // meanwhile.
        if (gui::GUIPtr screens = BKLib::gui; screens && screens->isShowing()) screens->update(elapsedMs);
        return isInputLocked();
    } catch (const lang::DExceptionBase& e) {
        // A framework exception ends this frame's work and reports input as not locked; others go
        // on to the caller.
        if (!e.isFramework()) throw;
        return false;
    }
}

// Kind-0 adverts lie under the SDK screens, kind-1 adverts over them.
void Utils::onPaint(qmt::microedition::lcdui::DGraphics* g) {
    gui::GUIPtr screens = BKLib::gui;
    if (!BKLib::isInitialized() || !screens || !g) return;
    try {
        ContentServices& adverts = ContentServices::installed();
        adverts.paint(g, 0);
        // The lock alone decides about prePaint, so it runs over the kind-0 adverts even while no
        // screen is showing.
        if (isInputLocked()) screens->prePaint(g);
        if (screens->isShowing()) screens->paint(g);
        adverts.paint(g, 1);
    } catch (const lang::DExceptionBase& e) {
        if (!e.isFramework()) throw;
    }
}

bool Utils::onPointerEvent(int32_t type, int32_t x, int32_t y) {
    gui::GUIPtr screens = BKLib::gui;
    if (!BKLib::isInitialized() || !screens) return false;
    const bool released = type == 1;
    ContentServices& adverts = ContentServices::installed();
    // The first taker ends the search, so a point taken by a kind-1 advert does not reach the
    // screens.
    if (adverts.takesPointer(x, y, 1, released)) return true;
    if (screens->isShowing() && screens->pointerEvent(type, x, y)) return true;
    // While input is locked, an event that nobody took is still reported as handled.
    return adverts.takesPointer(x, y, 0, released) || isInputLocked();
}

bool Utils::containsPoint(int32_t x, int32_t y) {
    if (!BKLib::isInitialized()) return false;
    if (ContentServices::installed().covers(x, y)) return true;
    gui::GUIPtr screens = BKLib::gui;
    // Showing screens settle the answer by their own hit test; the lock, which claims the whole
    // area, counts when none show.
    if (screens && screens->isShowing()) return screens->hitTest(x, y);
    return isInputLocked();
}

bool Utils::onKeyEvent(int32_t type, int32_t key) {
    gui::GUIPtr screens = BKLib::gui;
    if (!BKLib::isInitialized() || !screens) return false;
    if (screens->isShowing()) return screens->keyEvent(type, key);
    return isInputLocked();
}

// The canvas's key code is not passed on.
bool Utils::acceptsKey(int32_t) {
    gui::GUIPtr screens = BKLib::gui;
    if (!BKLib::isInitialized() || !screens) return false;
    // This sends the screens a real event of type 0 with key -1, so asking is not a mere query.
    return screens->isShowing() && screens->keyEvent(0, -1);
}

}  // namespace com::brightkeel::sdk
