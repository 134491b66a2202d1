// The SDK's stored MIDlet and its frame and input hooks. The SDK screens and server adverts
// are not part of this build: no GUI object answers the hooks, and no advert is shown, so
// each hook answers as it does for "no GUI installed".
#include "framework/ostrel/src/common/lang/exception.h"
#include "framework/ostrel/src/common/microedition/midlet/midlet.h"
#include "framework/ostrel/src/velkaro/system.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/bklib.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/utils.h"

namespace com::brightkeel::sdk {

using qmt::microedition::midlet::DMIDlet;

namespace {

lang::DPtr<DMIDlet>& storedMidlet() {
    static lang::DPtr<DMIDlet> midlet;
    return midlet;
}

DMIDlet& midletForUrls() {
    if (!storedMidlet()) lang::throwNullPointerException("Utils");
    return *storedMidlet().raw();
}

bool guiInstalled() { return static_cast<bool>(BKLib::gui); }

}  // namespace

void Utils::setMidlet(const lang::DPtr<DMIDlet>& midlet) {
    lang::DPtr<DMIDlet> keep = midlet;
    storedMidlet() = keep;
}

void Utils::releaseMidlet() { storedMidlet() = nullptr; }

bool Utils::platformRequest(const lang::DStringPtr& url) {
    if (!BKLib::isWapEnabled()) return false;
    return midletForUrls().platformRequest(url);
}

bool Utils::openUrlWithPlatformUtils(const lang::DStringPtr& url) {
    if (!BKLib::isWapEnabled()) return false;
    return midletForUrls().openUrlWithPlatformUtils(url);
}

bool Utils::onUpdate(int32_t) {
    if (!BKLib::isInitialized()) return false;
    try {
        getInstance()->lastUpdateTime = lang::DSystem::currentTimeMillis(true);
        return isInputLocked();
    } catch (const lang::DExceptionBase& e) {
        if (!e.isFramework()) throw;
        return false;
    }
}

void Utils::onPaint(qmt::microedition::lcdui::DGraphics* g) {
    // Adverts and screens paint only over an installed GUI.
    if (!BKLib::isInitialized() || !guiInstalled() || !g) return;
}

bool Utils::onPointerEvent(int32_t, int32_t, int32_t) {
    if (!BKLib::isInitialized() || !guiInstalled()) return false;
    return isInputLocked();
}

bool Utils::containsPoint(int32_t, int32_t) {
    if (!BKLib::isInitialized()) return false;
    return isInputLocked();
}

bool Utils::onKeyEvent(int32_t, int32_t) {
    if (!BKLib::isInitialized() || !guiInstalled()) return false;
    return isInputLocked();
}

bool Utils::acceptsKey(int32_t) { return false; }

}  // namespace com::brightkeel::sdk
