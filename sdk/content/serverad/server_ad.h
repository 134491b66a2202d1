// Server adverts: at most one per kind (0 a slideshow under the SDK screens, 1 a full-screen
// banner over them, 2 and 100 ribbons in an image-sequence window), kept in one process-wide
// list in creation order that the SDK's frame, paint, input, pause and stop hooks walk. No
// list exists before the first advert, and every hook does nothing (or answers false) without
// one.
//
// An advert is requested only when its settings switch it on ("SSAD" + suffix and "TS") and
// the SDK has a GUI; the reply is a "slideshow" XML document whose slides become banners.
// States: -1 never loaded, 0 loading, 1 loaded (the hooks' "shown"), 2 failed. Game fibre
// only.
#pragma once

#include <cstdint>
#include <vector>

#include "framework/ostrel/src/common/lang/dstring.h"
#include "framework/ostrel/src/common/lang/object.h"
#include "framework/ostrel/src/common/util/async_request.h"
#include "framework/ostrel/src/common/util/vector.h"

namespace qmt::microedition::lcdui {
class DGraphics;
}

namespace com::brightkeel::sdk {

namespace lang = qmt::lang;

class ServerAdBanner;

class ServerAd : public lang::DObject {
public:
    static constexpr int32_t kAnyKind = -1;
    enum Kind : int32_t { kSimple = 0, kFullscreen = 1, kRibbon = 2, kNewsRibbon = 100 };
    enum State : int32_t { kNeverLoaded = -1, kLoading = 0, kStateShown = 1, kFailed = 2 };
    // The hosts behind the request templates and the default address: settings with these
    // built-in defaults.
    static constexpr const char16_t* kHostKey = u"SAD_HOST";
    static constexpr const char16_t* kDefaultHost = u"ads.brightkeel.invalid";
    static constexpr const char16_t* kDefaultUrlKey = u"SAD_DEFAULT_URL";
    static constexpr const char16_t* kDefaultDefaultUrl =
        u"http://slides.brightkeel.invalid/external/api/get_slideshow";

    using Listener = lang::WeakDelegate1<bool>;

    explicit ServerAd(int32_t kind);
    ~ServerAd() override;
    QMT_CLASS_NAME(ServerAd)

    virtual void start();
    virtual void hide();
    virtual void update(int32_t elapsedMs);
    virtual void unloadImages();
    virtual void loadImages();
    // True when the advert takes the event.
    virtual bool onPointer(int32_t x, int32_t y, bool pressed);
    virtual void showNext();
    virtual void showCurrent();
    // The current banner unless hidden.
    virtual void paint(qmt::microedition::lcdui::DGraphics* g);

    // Created on first use; DIllegalArgumentException for a kind other than 0, 1, 2, 100.
    static lang::DPtr<ServerAd> getInstance(int32_t kind);
    static int32_t getState(int32_t kind);
    static bool isEnabled(int32_t kind);
    static void load(int32_t kind, int32_t placement, int32_t hAlign, int32_t offsetX, int32_t offsetY,
                     const Listener& visibilityListener, const Listener& loadListener);
    // The game's advert commands. An advert that is not loaded neither shows nor hides.
    static void show(int32_t kind);
    static void hide(int32_t kind);

    // Advances every loaded advert by the time since the previous pass.
    static void updateAll();
    // The loaded adverts of that kind (kAnyKind: all); a kind of 0 or above stops at the
    // first.
    static void paintAll(qmt::microedition::lcdui::DGraphics* g, int32_t kind);
    // Offered from the last loaded to the first; true at the first that takes it.
    static bool dispatchPointer(int32_t x, int32_t y, int32_t kind, bool pressed);
    // unloadImages, or loadImages, of every loaded advert (application paused, resumed).
    static void unloadAllImages();
    static void loadAllImages();

    static void createList();
    static void addToList(const lang::DPtr<ServerAd>& ad);
    // Reports every banner's pending shows and releases every advert and the list.
    static void releaseAll();
    static bool hasList();

    // "simple", "fullscreen", "ribbon" or "unknown_" and the kind.
    static lang::DStringPtr kindName(int32_t kind);
    lang::DStringPtr getKindName() const { return kindName(kind); }
    // The request template of a kind, null for no kind.
    static lang::DStringPtr templateOf(int32_t kind);
    // The template with its placeholders filled in (no URL encoding).
    lang::DStringPtr buildRequestUrl(const lang::DStringPtr& url) const;
    // The "bk", game id, "SAD", kind store of the last slide list.
    lang::DStringPtr slideStoreName() const;
    void setVisible(bool value);
    // The HTTP reply: null or empty fails; a body that is not UTF-8 or has bad numbers fails
    // too.
    void onReply(const lang::DbyteArrayPtr& bytes, const lang::DObjectPtr& ignored);
    // The reply's slides appended to banners (slideshow_reply.cpp): DUTFDataFormatException,
    // DNumberFormatException and DIllegalArgumentException for a body that is not UTF-8, a bad
    // number and a slide without a picture URL.
    void readSlideshow(const lang::DbyteArrayPtr& bytes);
    ServerAdBanner* bannerAt(int32_t index) const;
    int32_t bannerCount() const { return banners ? banners->size() : 0; }

    int32_t kind;
    int32_t placement = 0;
    int32_t hAlign = 2;
    int32_t showTime;
    int32_t pauseTime = 4000;
    int32_t appearTime = 1000, disappearTime = 1000;
    lang::DStringPtr requestUrl;
    lang::DStringPtr storeName;
    int32_t screenWidth = 0, screenHeight = 0;
    int32_t slideshowWidth = -1, slideshowHeight = -1;
    int32_t offsetX = 0, offsetY = 0;
    int32_t state = kNeverLoaded;
    int32_t current = -1;
    int32_t showCount = 0;
    bool hidden = true;
    lang::DbyteArrayPtr defaultUrl;
    qmt::util::AsyncRequestQueuePtr requestQueue;
    qmt::util::DVectorPtr banners;
    Listener visibilityListener;
    bool visible = false;
    Listener loadListener;

    static inline int64_t lastTick = 0;

private:
    void startLoading(int32_t x, int32_t y, const Listener& visibility, const Listener& loaded);
    void finishLoad(int32_t newState);
};
using ServerAdPtr = lang::DPtr<ServerAd>;

}  // namespace com::brightkeel::sdk
