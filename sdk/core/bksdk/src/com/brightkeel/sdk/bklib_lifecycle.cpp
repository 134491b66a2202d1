// The SDK's start and stop sequences, pause and resume, and the forwarders to the hooks.
// The social networks' platform objects are not built, so stop has no step for them.
#include "engine/core/crt/crt.h"
#include "framework/ostrel/gamelib/src/gamelib/lang_info.h"
#include "framework/ostrel/src/common/lang/exception.h"
#include "framework/ostrel/src/common/microedition/midlet/midlet.h"
#include "framework/ostrel/src/common/lang/system.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/async_image.h"
#include "sdk/core/analytics/src/common/analytics/analytics.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/bklib.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/cache_manager.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/content_services.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/crc32.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/data_streams_ex.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/profile/profile_manager.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/strings.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/utils.h"
#include "engine/core/util/trace.h"

namespace com::brightkeel::sdk {

namespace {

lang::DStringPtr startText(const char16_t* t) { return lang::DStringPtr(t); }

// Listeners whose target and function are both null are skipped.
void callListener(const PauseListener& l, bool paused) {
    if (l.target || l.function) l.invoke(paused);
}

}  // namespace

// Order matters throughout. The statics that need no settings come first, then the caller's
// objects, then the settings, the stored data and the services built on them. An exception from
// any step leaves the method at once, with the earlier steps still in place.
void BKLib::init(const lang::DPtr<qmt::microedition::midlet::DMIDlet>& midlet,
                 const qmt::io::DResourceLocatorPtr& locator, const lang::DPtr<qmt::util::DHashtable>& properties,
                 int32_t width, int32_t height, const lang::DStringPtr& stringsBaseName, bool perLanguageFiles,
                 int32_t achievementCount, int32_t dataVersion, int32_t maskingParameter, const gui::GUIPtr& newGui) {
    zu::trace("pelsk %ls-%d-%ls \n", L"1.3.0", kApiLevel, L"96");
    listeners_.clear();
    CRC32::initTables();
    DataOutputStreamEx::initNullMarker();
    initConstants();
    Strings::init();
    gui = newGui;
    appProperties = properties;
    resourceLocator = locator;
    Utils::init();
    Utils::setMidlet(midlet);
    // This runs after appProperties is stored because the check also refuses a null property
    // table.
    checkNotInitialized();
    screenWidth = width;
    screenHeight = height;
    if (!maskingInteger) lang::throwNullPointerException("XInt");
    // The data streams take their XOR key from the low 8 bits of this value, for example 0x34 from
    // 0x1234. Masked strings written under one key do not read back under another, so the
    // parameter has to stay the same between releases of a game.
    maskingInteger->set(maskingParameter);
    AsyncImage::initStatics();
    Strings::loadSettings(stringsBaseName, perLanguageFiles);
    // The version has to be known before checkApiLevel, which stores it as LAST_APP_VER. A game
    // without the property counts as 1.0.0.
    appVersion = getPropertyOr(startText(u"version"), startText(u"1.0.0"));
    loadStoredProperties();
    checkApiLevel();
    loadRuntimeStore();
    initSubNetworks();
    QCProfile::init(achievementCount, dataVersion);
    ProfileManager::init();
    const bool bkOnly = lang::DSystem::getPlatformType() == 13;
    // Platform type 13 gets the BK agent alone, while the others get the list of five. The
    // property is in place before Analytics::init runs.
    setProperty(startText(u"ANALYTICS_AGENTS"), lang::DObjectPtr(startText(bkOnly ? u"BK" : u"Google;Flurry;BK;MAT;FB")));
    Analytics::init();
    Analytics::trackInstall();
    Utils::logEvent(startText(u"app_start"), getConnectionDescription());
    CacheManager::init();
    // Both flags are set only this late, so if a step after the check throws, a following stop
    // finds initialized false and saves nothing.
    initialized = true;
    initializedOnce = true;
    Analytics::clearPending();
    const lang::DStringPtr id = Utils::getDeviceId();
    const lang::DStringPtr idText = Utils::objectToString(id.raw());
    // A null id or one of up to three characters is only logged and the start goes on: "abc" is
    // reported, "abcd" is not. The log and the trace use idText, because id itself may be null
    // here.
    if (!id || id->length() <= 3) Utils::log(1, startText(u"bksdk"), u"bad DeviceID '" + idText + u"'");
    const lang::DbyteArrayPtr id8 = idText->getBytesUTF8(true);
    zu::trace("pelsk aid %d \n", gameId);
    zu::trace("pelsk did %s \n", reinterpret_cast<const char*>(id8->data()));
}

// Either flag refuses the start. stop clears initialized in its own body, so initializedOnce is
// what can still tell that an earlier start got through.
void BKLib::checkNotInitialized() {
    if (initialized || initializedOnce || !appProperties) lang::throwException(lang::DIllegalStateException);
}

void BKLib::checkApiLevel() {
    // A missing APILEVEL reads as -999 and is treated like any other level that differs from
    // kApiLevel.
    const int32_t level = getIntProperty(startText(u"APILEVEL"), -999);
    if (level != kApiLevel) {
        zu::printf("Wrong 'pelsk' ver: %d (%d)\n", level, kApiLevel);
        zu::k7qDebugErrorPrintf("ERROR: 'pelsk' ver=%d", level);
        lang::throwException(lang::DIllegalArgumentException);
    }
    // Reached only when the levels match, so a refused start leaves the stored values of the last
    // accepted one.
    putStoredInt(startText(u"LAST_LIB_AL"), kApiLevel);
    putStoredProperty(startText(u"LAST_LIB_VER"), startText(kSdkVersion));
    putStoredProperty(startText(u"LAST_APP_VER"), appVersion);
}

// Runs its work once per start. The flag is set at the end, so a call made before the language is
// loaded throws and may be repeated later. Having no current profile still counts as done.
void BKLib::postStart() {
    if (postStartDone) return;
    if (!isLanguageLoaded()) lang::throwException(lang::DIllegalStateException);
    // A framework exception from the login also skips the constants request, and neither is tried
    // again because the flag is set below. Other exceptions pass through and leave the flag clear.
    try {
        if (const QCProfilePtr profile = ProfileManager::getCurrentProfile()) {
            profile->autoLogin();
            Strings::requestConstants();
        }
    } catch (const lang::DExceptionBase& e) {
        if (!e.isFramework()) throw;
    }
    postStartDone = true;
}

// Listeners are told in reverse order of the list and before the services pause; notifyResume
// mirrors both. With A then B in the list, a pause calls B, A and a resume calls A, B. The loop
// walks a copy, so a listener may change the list during its call without invalidating the
// iterators.
void BKLib::notifyPause() {
    const std::vector<PauseListener> listeners = listeners_;
    for (auto it = listeners.rbegin(); it != listeners.rend(); ++it) callListener(*it, true);
    ContentServices::installed().pause();
    CacheManager::pause();
}

void BKLib::notifyResume() {
    // The services resume first, so listeners find them running again.
    ContentServices::installed().resume();
    CacheManager::resume();
    const std::vector<PauseListener> listeners = listeners_;
    for (const PauseListener& l : listeners) callListener(l, false);
}

void BKLib::stop() {
    // Emptied first, so no listener is called while the rest is taken down.
    listeners_.clear();
    CacheManager::release();
    // Saving depends on a completed start, and clearing the flag keeps a second stop from saving
    // again. It comes before releaseStatics, while the data to save is still held.
    if (initialized) {
        saveStoredProperties();
        saveRuntimeStore();
        initialized = false;
    }
    Analytics::releaseStatics();
    Analytics::releasePending();
    ContentServices::installed().release();
    ProfileManager::shutdown();
    QCProfile::shutdown();
    releaseSubNetworks();
    AsyncImage::releaseStatics();
    Utils::releaseStatics();
    Utils::logEvent(startText(u"app_stop"), lang::DStringPtr());
    Analytics::stop();
    postStartDone = false;
    gui = nullptr;
    releaseStatics();
    Strings::release();
    // From here on, masking a null string raises DNullPointerException, and so does any CRC update
    // after the next line. Code that needs either must run earlier in the sequence.
    DataOutputStreamEx::releaseNullMarker();
    CRC32::releaseTables();
    qmt::gamelib::DLangInfo::release();
}

// Gives an empty text when no network information exists, "not_connected" when offline, and
// otherwise type/name;subtype/name. The names go through objectToString because they may be null.
lang::DStringPtr BKLib::getConnectionDescription() {
    const lang::DPtr<Utils::NetworkConnectionInfo> info = Utils::getNetworkConnectionInfo();
    if (!info) return startText(u"");
    lang::DStringPtr d = info->connected ? lang::DStringPtr(u"") + info->type + u"/" +
                                               Utils::objectToString(info->typeName.raw()) + u";" + info->subtype +
                                               u"/" + Utils::objectToString(info->subtypeName.raw())
                                         : startText(u"not_connected");
    // The finished text holds neither '=' nor ',': a name a=b,c comes out as aequalbcommac.
    d = Utils::replaceAll(d, startText(u"="), startText(u"equal"));
    return Utils::replaceAll(d, startText(u","), startText(u"comma"));
}

// Frame and input calls go straight to Utils, which decides the results. acceptsKey drops its
// first argument, so the answer depends on the key alone.
bool BKLib::tick(int32_t elapsedMs) { return Utils::onUpdate(elapsedMs); }
void BKLib::paint(qmt::microedition::lcdui::DGraphics* g) { Utils::onPaint(g); }
bool BKLib::pointerEvent(int32_t type, int32_t x, int32_t y) { return Utils::onPointerEvent(type, x, y); }
bool BKLib::containsPoint(int32_t x, int32_t y) { return Utils::containsPoint(x, y); }
bool BKLib::keyEvent(int32_t type, int32_t key) { return Utils::onKeyEvent(type, key); }
bool BKLib::acceptsKey(int32_t, int32_t key) { return Utils::acceptsKey(key); }

}  // namespace com::brightkeel::sdk
