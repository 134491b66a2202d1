/*
 * Fetches slide lists over HTTP, plays their banners on the screen and turns taps on them into
 * link requests. load starts the request and onReply builds the banners; show may come before or
 * after the reply, because update keeps calling showNext until a banner with a picture can start.
 * From then on updateAll moves the current banner along, and showNext picks its successor once it
 * is done. An advert is drawn while it is loaded, not hidden and has a valid current index. The
 * adverts share one list and one clock, lastTick.
 */
#include "sdk/content/serverad/server_ad.h"

#include <limits>

#include "framework/ostrel/src/common/lang/exception.h"
#include "framework/ostrel/src/common/lang/number.h"
#include "framework/ostrel/src/common/microedition/io/async_http_request.h"
#include "framework/ostrel/src/common/microedition/lcdui/lasting.h"
#include "framework/ostrel/src/common/lang/system.h"
#include "sdk/content/serverad/ribbon_server_ad.h"
#include "sdk/content/serverad/server_ad_banner.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/bklib.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/profile/profile_manager.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/profile/qc_profile.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/utils.h"

namespace com::brightkeel::sdk {

using lang::DExceptionBase;
using lang::DInteger;
using lang::DStringPtr;

namespace {

using AdList = std::vector<lang::DPtr<ServerAd>>;

// The adverts are framework objects of one run: a later run starts without them.
qmt::microedition::lcdui::Lasting<AdList*> g_list(nullptr);
// Returned by reference so that createList and releaseAll can replace the pointer itself; null
// means no advert exists yet or releaseAll has run.
AdList*& adList() { return *g_list; }

// Shared by the request templates and the default address; buildRequestUrl fills in the bracketed
// names. The height is appended by templateOf alone, so a request built from defaultUrl gets none
// from here.
constexpr char16_t kQuery[] =
    u"user_id=[uid]&game_version=[gv]&lang=[l]&game_id=[gid]&api_version=[av]&prov=[prov]&port=[port]"
    u"&device_id=[device_id]&width=[width]";

// Over a copy: an advert may leave the list while it runs.
template <class Visit>
void forEachLoaded(const AdList* list, Visit visit) {
    if (!list) return;
    const AdList ads = *list;
    // The state is read when the advert's turn comes, so one changed by an earlier visit is judged
    // by its new state.
    for (const lang::DPtr<ServerAd>& ad : ads)
        if (ad->state == ServerAd::kStateShown) visit(*ad);
}

// Kind 0 has no suffix: its address setting is SADURL, while kind 2 reads SADURL2 and kind 100
// reads SADURL100.
DStringPtr suffixOf(int32_t kind) { return kind < 1 ? DStringPtr(u"") : DInteger::toString(kind); }

DStringPtr settingKey(const char16_t* prefix, int32_t kind) { return DStringPtr(prefix) + suffixOf(kind); }

DStringPtr requestUrlSetting(int32_t kind) {
    return BKLib::getPropertyOr(settingKey(u"SADURL", kind), ServerAd::templateOf(kind));
}

bool isRibbon(int32_t kind) { return kind == ServerAd::kRibbon || kind == ServerAd::kNewsRibbon; }

// A listener whose target died is dropped: it would raise at every later change.
void notify(ServerAd::Listener& listener, bool value) {
    if (lang::weakTargetDied(listener)) listener = {};
    if (listener.target || listener.function) listener.invoke(value);
}

struct ScreenPoint {
    int32_t x, y;
};

}  // namespace

// Times are in milliseconds: a slide of the slideshow stays for 3 seconds, a banner of the other
// kinds for 10 minutes.
ServerAd::ServerAd(int32_t kind) : kind(kind), showTime(kind == kSimple ? 3000 : 600000) {
    lastTick = 0;
    // An advert can be built before the settings exist; the built-in address then stands in.
    const DStringPtr url = BKLib::getSettings()
                               ? BKLib::getPropertyOr(DStringPtr(kDefaultUrlKey), DStringPtr(kDefaultDefaultUrl))
                               : DStringPtr(kDefaultDefaultUrl);
    defaultUrl = url->getBytesUTF8(false);
    banners = new qmt::util::DVector;
}

ServerAd::~ServerAd() = default;

DStringPtr ServerAd::kindName(int32_t kind) {
    switch (kind) {
        case kSimple:
            return DStringPtr(u"simple");
        case kFullscreen:
            return DStringPtr(u"fullscreen");
        case kRibbon:
        case kNewsRibbon:
            return DStringPtr(u"ribbon");
        default:
            return u"unknown_" + DInteger::toString(kind);
    }
}

// The host is looked up on each call, so a changed setting applies to the next request. The
// placeholders stay in the text until buildRequestUrl, which knows the advert's screen size.
DStringPtr ServerAd::templateOf(int32_t kind) {
    const char16_t* path = nullptr;
    switch (kind) {
        case kSimple:
            path = u"/external/api/get_slideshow?";
            break;
        case kFullscreen:
            path = u"/external/api/get_full_banner?";
            break;
        case kRibbon:
        case kNewsRibbon:
            path = u"/external/api/get_ribbon_banners/?";
            break;
        default:
            return nullptr;
    }
    const DStringPtr host = BKLib::getPropertyOr(DStringPtr(kHostKey), DStringPtr(kDefaultHost));
    return u"http://" + host + path + kQuery + u"&height=[height]";
}

DStringPtr ServerAd::buildRequestUrl(const DStringPtr& given) const {
    DStringPtr url = given;
    // The default address must be given a query part first. One ending in "/get_slideshow" has no
    // question mark and no closing slash, so it becomes "/get_slideshow/?" plus the query; one
    // that already has a question mark is continued with an ampersand. startLoading returns early
    // on a null address, so it does not reach this branch.
    if (!url) {
        url = lang::DString::fromUTF8(defaultUrl);
        if (url->indexOf(u'?') < 0)
            url = url + (url->lastIndexOf(u'/') != url->length() - 1 ? u"/?" : u"?");
        else
            url = url + u"&";
        url = url + kQuery;
    }
    const QCProfilePtr profile = ProfileManager::getCurrentProfile();
    // Without a profile, or with an id of 0 or less, the user id is sent as empty text.
    const int32_t uid = profile ? profile->getUserId() : 0;
    const DStringPtr deviceId = Utils::getDeviceId();
    const struct {
        const char16_t* placeholder;
        DStringPtr value;
    } values[] = {
        {u"[uid]", uid > 0 ? DInteger::toString(uid) : DStringPtr(u"")},
        {u"[gv]", BKLib::getAppVersion()},
        {u"[l]", BKLib::getLanguageCode()},
        {u"[gid]", DInteger::toString(BKLib::getGameId())},
        {u"[av]", DStringPtr(kind == kSimple ? u"2" : u"1")},
        {u"[prov]", DInteger::toString(BKLib::getProvId())},
        {u"[port]", DInteger::toString(BKLib::getPortId())},
        {u"[device_id]", deviceId ? deviceId : DStringPtr(u"-1")},
        {u"[width]", DInteger::toString(screenWidth)},
        {u"[height]", DInteger::toString(screenHeight)},
    };
    // Plain text replacement, one name after another, so a template that leaves out a placeholder
    // is still valid and just omits that value.
    for (const auto& v : values) url = Utils::replaceAll(url, DStringPtr(v.placeholder), v.value);
    return url;
}

DStringPtr ServerAd::slideStoreName() const { return BKLib::getStoreName() + u"SAD" + DInteger::toString(kind); }

// Searches the list by kind and appends a new advert when there is none, which is what keeps one
// advert per kind. Code that adds to the list by another route has to keep that rule itself.
lang::DPtr<ServerAd> ServerAd::getInstance(int32_t kind) {
    if (kind != kSimple && kind != kFullscreen && !isRibbon(kind))
        lang::throwException(lang::DIllegalArgumentException);
    if (adList())
        for (const lang::DPtr<ServerAd>& ad : *adList())
            if (ad->kind == kind) return ad;
    const lang::DPtr<ServerAd> ad(isRibbon(kind) ? static_cast<ServerAd*>(new RibbonServerAd(kind))
                                                 : new ServerAd(kind));
    addToList(ad);
    return ad;
}

// Even this query creates the advert, which then sits in the list in state -1 until it is loaded.
int32_t ServerAd::getState(int32_t kind) { return getInstance(kind)->state; }

bool ServerAd::isEnabled(int32_t kind) {
    if (BKLib::isGuiMissing()) return false;
    return BKLib::getBoolProperty(settingKey(u"SSAD", kind), false) &&
           BKLib::getBoolProperty(DStringPtr(u"TS"), false) && requestUrlSetting(kind);
}

// Placement and alignment are stored before startLoading decides whether to go on. A repeated load
// of a loaded advert therefore changes where its next banner appears, but leaves its offsets and
// listeners as they were.
void ServerAd::load(int32_t kind, int32_t placement, int32_t hAlign, int32_t offsetX, int32_t offsetY,
                    const Listener& visibilityListener, const Listener& loadListener) {
    const lang::DPtr<ServerAd> ad = getInstance(kind);
    ad->placement = placement;
    ad->hAlign = hAlign;
    ad->startLoading(offsetX, offsetY, visibilityListener, loadListener);
}

void ServerAd::startLoading(int32_t x, int32_t y, const Listener& visibility, const Listener& loaded) {
    // Loading starts from state -1 or 2, so a failed advert can be tried again, while a second
    // call during a request or after success is ignored.
    if (!isEnabled(kind) || (state != kNeverLoaded && state != kFailed)) return;
    const DStringPtr url = requestUrlSetting(kind);
    if (!url) return;
    state = kLoading;
    visibilityListener = visibility;
    loadListener = loaded;
    // The screen size is copied before buildRequestUrl, which puts it into the address;
    // showCurrent later lays the banners out by the same copy.
    screenWidth = BKLib::screenWidth;
    screenHeight = BKLib::screenHeight;
    requestUrl = buildRequestUrl(url);
    storeName = slideStoreName();
    offsetX = x;
    offsetY = y;
    banners = new qmt::util::DVector;
    current = -1;
    if (!requestQueue) requestQueue = new qmt::util::AsyncRequestQueue;
    using Request = qmt::microedition::io::DAsyncHttpBufferedRequest;
    try {
        requestQueue->add(qmt::util::AsyncRequestPtr(
            new Request(requestUrl, Request::Callback::bind<&ServerAd::onReply>(this), nullptr, nullptr)));
    } catch (const DExceptionBase& e) {
        if (!e.isFramework()) throw;
        // A request that could not start has left the queue without a reply: the advert would
        // stay loading for good.
        finishLoad(kFailed);
    }
}

// Parses the slides into banners, then lets replaceList drop stale pictures and save the new list.
// A framework exception from either step, a failed save included, makes the whole load fail.
void ServerAd::onReply(const lang::DbyteArrayPtr& bytes, const lang::DObjectPtr&) {
    if (!bytes || bytes->length() == 0) return finishLoad(kFailed);
    try {
        readSlideshow(bytes);
        ServerAdBanner::replaceList(storeName, banners);
    } catch (const DExceptionBase& e) {
        if (!e.isFramework()) throw;
        // readSlideshow appends as it goes, so a failure midway leaves some banners behind; a
        // fresh vector discards them.
        banners = new qmt::util::DVector;
        return finishLoad(kFailed);
    }
    // The shared clock restarts here so that the time spent waiting for the reply is not counted
    // as display time in the next updateAll pass.
    lastTick = lang::DSystem::currentTimeMillis(true);
    finishLoad(kStateShown);
}

// The state is set before the listener is called, so a listener that asks for it sees the result.
// The listener gets true for a loaded advert and false for a failed one.
void ServerAd::finishLoad(int32_t newState) {
    state = newState;
    notify(loadListener, newState == kStateShown);
}

// Accepts an advert that is still loading: start clears hidden, showNext returns at once, and
// update tries again after the reply. The full-screen kind is also limited by the banners it has
// shown so far; with the default of 1, a second show does nothing.
void ServerAd::show(int32_t kind) {
    const lang::DPtr<ServerAd> ad = getInstance(kind);
    if (!ad->hidden || (ad->state != kLoading && ad->state != kStateShown)) return;
    if (kind == kFullscreen && ad->showCount >= BKLib::getIntProperty(DStringPtr(u"SSAD1_SHTIMES"), 1)) return;
    ad->start();
}

void ServerAd::hide(int32_t kind) { getInstance(kind)->hide(); }

ServerAdBanner* ServerAd::bannerAt(int32_t index) const {
    return static_cast<ServerAdBanner*>(banners->elementAt(index));
}

// Listeners hear about changes alone, so callers may repeat the same value each frame. The field
// is updated before the call, so a listener that calls back in finds the new value.
void ServerAd::setVisible(bool value) {
    if (value == visible) return;
    visible = value;
    notify(visibilityListener, value);
}

void ServerAd::start() {
    hidden = false;
    current = -1;
    showNext();
}

// hidden is set before the listener runs, so a nested hide from the listener returns at once
// instead of looping.
void ServerAd::hide() {
    if (hidden) return;
    hidden = true;
    setVisible(false);
    if (kind == kFullscreen)
        for (int32_t i = 0; i < bannerCount(); ++i) bannerAt(i)->unloadImage();
}

void ServerAd::update(int32_t elapsedMs) {
    if (hidden) return;
    // No banner has started yet, either because the reply is pending or no picture was ready; this
    // tries again on each pass.
    if (current < 0 || current >= bannerCount()) return showNext();
    ServerAdBanner* banner = bannerAt(current);
    banner->update(elapsedMs);
    if (banner->isDone()) {
        if (kind == kFullscreen) return hide();
        setVisible(false);
        showNext();
    } else if (banner->hasLeftScreen()) {
        setVisible(false);
    }
}

void ServerAd::unloadImages() {
    for (int32_t i = 0; i < bannerCount(); ++i) bannerAt(i)->unloadImage();
}

void ServerAd::loadImages() {
    for (int32_t i = 0; i < bannerCount(); ++i) bannerAt(i)->loadImage();
}

// A press on a linked region either closes the advert or logs the press and opens the link. The
// full-screen kind takes the event even when no region was hit, so touches do not reach what lies
// beneath; other kinds take it over a linked region only.
bool ServerAd::onPointer(int32_t x, int32_t y, bool pressed) {
    if (hidden || current < 0 || current >= bannerCount()) return false;
    ServerAdBanner* banner = bannerAt(current);
    if (!isRibbon(kind) && !banner->isActive()) return false;
    const ServerAdBannerRegion* region = banner->hitTest(x, y);
    const DStringPtr link = region ? region->link : DStringPtr();
    if (pressed && link) {
        if (link->equals(u"bksdk://close")) {
            hide();
        } else {
            const DStringPtr regionId = region->id ? region->id : DStringPtr(u"");
            // Pending shows are logged first, so that the log has the banner's shows before the
            // press they led to.
            banner->reportShows(getKindName());
            Utils::logEvent(DStringPtr(u"banner_press"), (banner->bannerId ? banner->bannerId : DStringPtr(u"null")) +
                                                             u"," + regionId + u"," + getKindName());
            Utils::platformRequest(link);
            if (kind == kFullscreen) hide();
        }
    }
    return kind == kFullscreen || !link.isNull();
}

// Looks for the next banner with a picture, trying at most n. With three banners and current 1 the
// slideshow tries 2, 0, then 1 again, while the full-screen kind tries 2 and then hides instead of
// wrapping. If no picture is ready, current stays as it is and the next update looks again.
void ServerAd::showNext() {
    if (state != kStateShown) return;
    const int32_t n = bannerCount();
    for (int32_t step = 1, index = current + 1; step <= n; ++step, ++index) {
        if (index >= n) {
            if (kind == kFullscreen) return hide();
            index = 0;
        }
        if (bannerAt(index)->hasImage()) {
            current = index;
            return showCurrent();
        }
    }
}

// Lays out the current banner and starts it. With a screen 320 wide, a banner 100 wide and no
// offset, hAlign 0, 1 and 2 give x 0, 220 and 110; another value throws.
void ServerAd::showCurrent() {
    ServerAdBanner* banner = bannerAt(current);
    const bool decoded = banner->hasImage();
    const int32_t w = decoded ? banner->getWidth() : slideshowWidth;
    const int32_t h = decoded ? banner->getHeight() : slideshowHeight;
    const int32_t W = screenWidth, H = screenHeight;
    int32_t x = offsetX;
    switch (hAlign) {
        case 0:
            break;
        case 1:
            x += W - w;
            break;
        case 2:
            x += (W >> 1) - (w >> 1);
            break;
        default:
            lang::throwException(lang::DIllegalStateException);
    }
    // Start, shown and end of each placement; the rows past the first two travel sideways.
    const int32_t bottom = H - offsetY - h, middle = (H - h) / 2 - offsetY;
    const ScreenPoint table[8][3] = {
        {{x, -h}, {x, offsetY}, {x, -h}},
        {{x, H}, {x, bottom}, {x, H}},
        {{-w, offsetY}, {x, offsetY}, {W, offsetY}},
        {{-w, bottom}, {x, bottom}, {W, bottom}},
        {{W, offsetY}, {x, offsetY}, {-w, offsetY}},
        {{W, bottom}, {x, bottom}, {-w, bottom}},
        {{-w, middle}, {x, middle}, {W, middle}},
        {{W, middle}, {x, middle}, {-w, middle}},
    };
    if (placement < 0 || placement > 7) lang::throwException(lang::DIllegalStateException);
    ScreenPoint start = table[placement][0], shown = table[placement][1], end = table[placement][2];
    // The full-screen kind rests at the centre whatever its offsets; in the sideways placements
    // start and end take the same height, so it travels level.
    if (kind == kFullscreen) {
        shown = {(W >> 1) - (w >> 1), (H >> 1) - (h >> 1)};
        if (placement >= 2) start.y = end.y = shown.y;
    }
    // Timings and positions must be set before start, which copies them into the first step.
    banner->setTimings(showTime, pauseTime, appearTime, disappearTime);
    banner->setPositions(start.x, start.y, shown.x, shown.y, end.x, end.y);
    banner->start();
    // Shows of the slideshow are logged in batches of three, those of the full-screen kind one by
    // one. The banner's count returns to 0 after a report, whereas the advert's showCount keeps
    // growing for the limit in show.
    if (banner->showCount >= (kind == kFullscreen ? 1 : 3)) banner->reportShows(getKindName());
    ++showCount;
    // Set after start, because start clears stay. A lone full-screen banner then remains until
    // something hides it.
    if (kind == kFullscreen) banner->stay = bannerCount() == 1;
    setVisible(true);
}

void ServerAd::paint(qmt::microedition::lcdui::DGraphics* g) {
    if (!hidden && current >= 0 && current < bannerCount()) bannerAt(current)->paint(g);
}

void ServerAd::updateAll() {
    if (!adList()) return;
    const int64_t now = lang::DSystem::currentTimeMillis(true);
    // A clock that stepped back gives no time; one from zero (just after a construction) a
    // whole step.
    const int64_t gap = now - lastTick;
    const int32_t elapsed = gap < 0                                     ? 0
                            : gap > std::numeric_limits<int32_t>::max() ? std::numeric_limits<int32_t>::max()
                                                                        : int32_t(gap);
    lastTick = now;
    forEachLoaded(adList(), [&](ServerAd& ad) { ad.update(elapsed); });
}

void ServerAd::paintAll(qmt::microedition::lcdui::DGraphics* g, int32_t kind) {
    if (!adList()) return;
    const AdList ads = *adList();
    for (const lang::DPtr<ServerAd>& ad : ads) {
        if (ad->state != kStateShown || (kind != kAnyKind && ad->kind != kind)) continue;
        // Caught per advert, so one that fails to paint does not stop the ones after it.
        try {
            ad->paint(g);
        } catch (const DExceptionBase& e) {
            if (!e.isFramework()) throw;
        }
        if (kind >= 0) return;
    }
}

bool ServerAd::dispatchPointer(int32_t x, int32_t y, int32_t kind, bool pressed) {
    if (!adList()) return false;
    const AdList ads = *adList();
    // paintAll draws in list order, so walking backwards offers the touch to the topmost advert
    // first. Ribbons are skipped here because their taps come through their own window.
    for (auto it = ads.rbegin(); it != ads.rend(); ++it) {
        ServerAd& ad = **it;
        if (ad.state != kStateShown || isRibbon(ad.kind)) continue;
        if (kind != kAnyKind && ad.kind != kind) continue;
        if (ad.onPointer(x, y, pressed)) return true;
    }
    return false;
}

void ServerAd::unloadAllImages() {
    forEachLoaded(adList(), [](ServerAd& ad) { ad.unloadImages(); });
}

void ServerAd::loadAllImages() {
    forEachLoaded(adList(), [](ServerAd& ad) { ad.loadImages(); });
}

bool ServerAd::hasList() { return adList() != nullptr; }

void ServerAd::createList() {
    if (!adList()) adList() = new AdList;
}

void ServerAd::addToList(const lang::DPtr<ServerAd>& ad) {
    createList();
    adList()->push_back(ad);
}

void ServerAd::releaseAll() {
    if (!adList()) return;
    AdList* ads = adList();
    // The list is detached before the reports run, so a hook called meanwhile finds no list, and
    // an advert created meanwhile goes into a new one.
    adList() = nullptr;
    for (const lang::DPtr<ServerAd>& ad : *ads) {
        for (int32_t i = 0; i < ad->bannerCount(); ++i) {
            try {
                ad->bannerAt(i)->reportShows(ad->getKindName());
            } catch (const DExceptionBase& e) {
                if (!e.isFramework()) throw;
            }
        }
        // Code that still holds the advert now sees a bannerCount of 0 and has nothing to show.
        ad->banners = nullptr;
    }
    delete ads;
}

}  // namespace com::brightkeel::sdk
