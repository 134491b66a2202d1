// One slide of a server advert: its texts, its picture, its pressable regions and the six
// steps it runs through on screen (0 idle, 1 appearing, 2 shown, 3 leaving, 4 pause, 5 done),
// eased with smoothstep in 32-bit floats.
//
// The slide list store (one per advert) holds one record, big-endian: int32 count, then per
// slide four UTF texts (banner id, game id, picture URL, timestamp; a missing one as the empty
// text), int32 region count and the region records (masked link, int32 x, y, width, height,
// masked id). It exists so that the pictures of slides that left the list are dropped from the
// picture cache. Game fibre only.
#pragma once

#include <cstdint>

#include "framework/ostrel/src/common/lang/dstring.h"
#include "framework/ostrel/src/common/util/vector.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/async_image.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/data_streams_ex.h"

namespace qmt::microedition::lcdui {
class DGraphics;
}

namespace com::brightkeel::sdk {

namespace lang = qmt::lang;

class ServerAdBannerRegion final : public lang::DObject {
public:
    ServerAdBannerRegion() = default;
    ServerAdBannerRegion(int32_t x, int32_t y, int32_t width, int32_t height, const lang::DStringPtr& link,
                         const lang::DStringPtr& id)
        : x(x), y(y), width(width), height(height), link(link), id(id) {}
    QMT_CLASS_NAME(ServerAdBannerRegion)

    void write(const DataOutputStreamExPtr& out) const;
    void read(const DataInputStreamExPtr& in);

    int32_t x = 0, y = 0, width = 0, height = 0;
    lang::DStringPtr link;
    // Empty for the whole-banner region, null when the reply gave none.
    lang::DStringPtr id;
};
using ServerAdBannerRegionPtr = lang::DPtr<ServerAdBannerRegion>;

class ServerAdBanner;
using ServerAdBannerPtr = lang::DPtr<ServerAdBanner>;

class ServerAdBanner final : public lang::DObject {
public:
    enum Step : int32_t { kIdle = 0, kAppearing = 1, kShown = 2, kLeaving = 3, kPause = 4, kDone = 5 };

    // DIllegalArgumentException for a null or empty src.
    ServerAdBanner(const lang::DStringPtr& bannerId, const lang::DStringPtr& gameId, const lang::DStringPtr& src,
                   const lang::DStringPtr& timestamp);
    QMT_CLASS_NAME(ServerAdBanner)

    // The signed decimal hash of banner id, game id and timestamp (a null timestamp reads
    // "null"): a new timestamp gives the picture a new cache key.
    static lang::DStringPtr cacheKeyOf(const lang::DStringPtr& bannerId, const lang::DStringPtr& gameId,
                                       const lang::DStringPtr& timestamp);

    void setTimings(int32_t show, int32_t pause, int32_t appear, int32_t disappear);
    void setPositions(int32_t sx, int32_t sy, int32_t hx, int32_t hy, int32_t ex, int32_t ey);
    // DIllegalStateException outside 0..5.
    void setState(int32_t s);
    // False, changing nothing, while the picture is not decoded.
    bool start();
    void update(int32_t dt);

    bool hasImage() { return !image->getImage().isNull(); }
    bool isActive() { return hasImage() && state >= kAppearing && state <= kLeaving; }
    bool isDone() const { return state == kDone; }
    bool hasLeftScreen() const { return leftScreen; }
    int32_t getWidth();
    int32_t getHeight();
    void loadImage() { image->load(); }
    void unloadImage() { image->unload(); }
    void addShow() { ++showCount; }
    // "banner_show" with (id or "NULL"), the count and the kind name; nothing for no shows.
    void reportShows(const lang::DStringPtr& kindName);
    void paint(qmt::microedition::lcdui::DGraphics* g);
    // The first region holding the point relative to the banner, edges included; or null.
    ServerAdBannerRegion* hitTest(int32_t px, int32_t py) const;

    static void saveList(const lang::DStringPtr& storeName, const qmt::util::DVectorPtr& list);
    // Null for a missing, empty or unreadable store; the pictures are not loaded.
    static qmt::util::DVectorPtr loadList(const lang::DStringPtr& storeName);
    // Drops the cached pictures of stored slides whose src the new list lacks, then stores it.
    static void replaceList(const lang::DStringPtr& storeName, const qmt::util::DVectorPtr& list);

    lang::DStringPtr bannerId, gameId, src, timestamp;
    AsyncImagePtr image;
    int32_t x = 0, y = 0, alpha = 0;
    bool stay = false;
    int32_t state = kIdle;
    int32_t alphaFrom = 0, alphaTo = 0;
    int32_t fromX = 0, fromY = 0, toX = 0, toY = 0;
    int32_t startX = 0, startY = 0, shownX = 0, shownY = 0, endX = 0, endY = 0;
    int32_t showTime = 2000, pauseTime = 4000, appearTime = 1000, disappearTime = 1000;
    int32_t elapsed = 0;
    int32_t stepDuration = 0;
    int32_t showCount = 0;
    qmt::util::DVectorPtr regions;
    bool leftScreen = false;
};

}  // namespace com::brightkeel::sdk
