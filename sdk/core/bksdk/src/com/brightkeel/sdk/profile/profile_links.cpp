// The profile's outward links: numbered social pages, the more-games page, and the request
// that learns when the game was first installed.
#include "engine/core/ext_stubs.h"
#include "framework/ostrel/src/common/lang/exception.h"
#include "framework/ostrel/src/common/lang/number.h"
#include "framework/ostrel/src/common/microedition/io/async_http_request.h"
#include "framework/ostrel/src/common/lang/system.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/bklib.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/crc32.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/profile/profile_manager.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/profile/profile_statics.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/utils.h"

namespace com::brightkeel::sdk {

using lang::DExceptionBase;
using lang::DStringPtr;

namespace {

// A recognised address leaves toFacebookAppLink in this form or with kWebPrefix; kBareWebPrefix is
// matched on input but is not written back.
constexpr char16_t kAppLinkPrefix[] = u"fb://profile/";
constexpr char16_t kWebPrefix[] = u"https://www.facebook.com/";
constexpr char16_t kBareWebPrefix[] = u"https://facebook.com/";
constexpr char16_t kDefaultInstallUrl[] =
    u"http://statistics.brightkeel.invalid/game/api/install_time?game_id=[game_id]&device_id=[device_id]&format=seconds";
constexpr int32_t kAppLinkPlatform = 6;

bool russian() {
    const DStringPtr code = BKLib::getLanguageCode();
    return code && code->equals(u"ru");
}

// Asked again when the request is made, when the reply arrives and when a time is stored, so with
// the setting off a late reply is dropped too. A missing setting counts as off.
bool installTimeWanted() { return BKLib::getBoolProperty(DStringPtr(kInstallTimeKey), false); }

// The reply goes to a static method, so no profile has to outlive the request.
void installTimeArrived(lang::DObject*, const lang::DbyteArrayPtr& body, const lang::DObjectPtr&) {
    QCProfile::onInstallTimeReply(body);
}

}  // namespace

// The setting holds one character per page, counted from 0: with "101" pages 0 and 2 are on and
// page 1 is off. A missing setting, or a framework exception while it is read, means off.
bool QCProfile::isSocialLinkEnabled(int32_t n) {
    try {
        const DStringPtr value = BKLib::getProperty(DStringPtr(russian() ? u"SSLSTRU" : u"SSLST"));
        return BKLib::isWapEnabled() && value && value->charAt(n) == u'1';
    } catch (const DExceptionBase& e) {
        if (!e.isFramework()) throw;
        return false;
    }
}

void QCProfile::openSocialLink(int32_t n) {
    try {
        if (!isSocialLinkEnabled(n)) return;
        // The page number is appended to the key, so page 2 is read from SSURL2, or from SSURLRU2
        // when the language is "ru".
        DStringPtr address = BKLib::getProperty(DStringPtr(russian() ? u"SSURLRU" : u"SSURL") + n);
        bool opened = false;
        address = toFacebookAppLink(address, &opened);
        // Only an opened page is counted; one the platform utilities opened is not opened twice.
        if (address && address->length() > 0 && (opened || Utils::platformRequest(address)))
            Utils::logEvent(DStringPtr(u"ext_net"), lang::DInteger::toString(n));
    } catch (const DExceptionBase& e) {
        if (!e.isFramework()) throw;
    }
}

DStringPtr QCProfile::toFacebookAppLink(const DStringPtr& address, bool* opened) {
    if (!address || lang::DSystem::getPlatformType() != kAppLinkPlatform) return address;
    // None of the three prefixes begins another, so their order does not affect the match.
    for (const char16_t* prefix : {kAppLinkPrefix, kWebPrefix, kBareWebPrefix}) {
        const DStringPtr p(prefix);
        if (!address->startsWith(p)) continue;
        const DStringPtr id = address->substring(p->length());
        const DStringPtr appLink = DStringPtr(kAppLinkPrefix) + id;
        // opened stays untouched here, so openSocialLink still passes the web address to
        // platformRequest.
        if (!Utils::openUrlWithPlatformUtils(appLink)) return DStringPtr(kWebPrefix) + id;
        // Without the extension the answer is true although nothing was opened.
        if (opened) *opened = zu::k8qPlatformUtilsAvailable();
        return appLink;
    }
    return address;
}

// The address is filled by QCProfile::init and cleared by QCProfile::shutdown, so outside that
// span the page is unavailable.
bool QCProfile::isMoreGamesAvailable() {
    const DStringPtr& a = profileStatics().moreGamesAddress;
    return BKLib::isWapEnabled() && a && a->length() > 0;
}

// Each path calls onMoreGamesResult once: kNotPermitted when there is no page to open, 1 when the
// request is refused, 0 when it was accepted.
void QCProfile::openMoreGames() {
    if (!isMoreGamesAvailable()) {
        onMoreGamesResult(kNotPermitted, nullptr);
        return;
    }
    // A refused request is no success and no visit.
    if (!Utils::platformRequest(expandLinkPlaceholders(profileStatics().moreGamesAddress))) {
        onMoreGamesResult(1, nullptr);
        return;
    }
    Utils::logEvent(DStringPtr(u"more_games"), nullptr);
    onMoreGamesResult(0, nullptr);
}

DStringPtr QCProfile::expandLinkPlaceholders(const DStringPtr& address) {
    if (!address) return address;
    const DStringPtr empty(u"");
    DStringPtr a = address->replace(DStringPtr(u"[L]"), empty);
    // This does not damage "[PP]", because the text "[P]" does not occur inside it.
    a = a->replace(DStringPtr(u"[P]"), empty);
    a = a->replace(DStringPtr(u"[S]"), empty);
    return a->replace(DStringPtr(u"[PP]"), CRC32::checkCode(Utils::stringToBytes(empty + empty, false)));
}

void QCProfile::requestInstallTime() {
    // The stored done flag ends the requests for good once a usable time has arrived; within one
    // process start() also limits them to one.
    if (!installTimeWanted() || BKLib::getStoredBool(DStringPtr(u"APP_INST_T_DONE"), false)) return;
    const DStringPtr tmpl = BKLib::getPropertyOr(DStringPtr(u"REQ_APP_INST_T_URL"), DStringPtr(kDefaultInstallUrl));
    const DStringPtr url = Utils::expandTemplate(tmpl, nullptr, true);
    if (!url) return;
    ProfileStatics& s = profileStatics();
    // The queue is made at the first request and shared by all profiles; QCProfile::shutdown lets
    // it go.
    if (!s.requests) s.requests = new qmt::util::AsyncRequestQueue;
    using qmt::microedition::io::DAsyncHttpBufferedRequest;
    const DAsyncHttpBufferedRequest::Callback done{nullptr, &installTimeArrived, 0};
    s.requests->add(qmt::util::AsyncRequestPtr(new DAsyncHttpBufferedRequest(url, done, nullptr, nullptr)));
}

void QCProfile::onInstallTimeReply(const lang::DbyteArrayPtr& reply) {
    if (!installTimeWanted() || !reply) return;
    try {
        const DStringPtr text = lang::DString::fromUTF8(reply);
        // An empty or "Error" answer leaves the done flag unset, so a later run asks again.
        if (!text || text->length() == 0 || text->startsWith(DStringPtr(u"Error"))) return;
        const int64_t t = Utils::parseLong(text, -1);
        if (t <= 0) return;
        BKLib::putStoredBool(DStringPtr(u"APP_INST_T_DONE"), true);
        setInstallTime(t);
        // setInstallTime saves only when it accepts t. If it kept an earlier time instead, this
        // save is what covers the done flag.
        if (!BKLib::isStoreSaved()) BKLib::saveStoredProperties();
    } catch (const DExceptionBase& e) {
        if (!e.isFramework()) throw;
    }
}

// The earliest time wins: with 1000 stored, 900 replaces it while 1000 and 1100 are ignored.
// QCProfile::init also hands this method to the player service as its install-time hook.
void QCProfile::setInstallTime(int64_t t) {
    if (!installTimeWanted() || t <= 0) return;
    const int64_t stored = Utils::parseLong(BKLib::getStoredProperty(DStringPtr(u"APP_INST_T")), -1);
    if (stored != -1 && t >= stored) return;
    BKLib::putStoredProperty(DStringPtr(u"APP_INST_T"), lang::DLong::toString(t));
    // Without a current profile the time is still stored, but no onInstallTime hook runs.
    if (const QCProfilePtr current = ProfileManager::getCurrentProfile()) current->onInstallTime(t);
    BKLib::saveStoredProperties();
}

}  // namespace com::brightkeel::sdk
