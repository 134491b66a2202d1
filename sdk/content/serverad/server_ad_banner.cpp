/*
 * Moves one advert picture through its appear, show, leave and pause steps, and stores lists of
 * such banners with their touch regions. The owner sets timings and positions, calls start, then
 * calls update once a frame; paint and hitTest both work from the position and alpha that update
 * leaves behind. Shows are counted by start and logged later by reportShows. The saved list exists
 * so that replaceList can find pictures that the new list no longer uses.
 */
#include "sdk/content/serverad/server_ad_banner.h"

#include <limits>

#include "framework/ostrel/src/common/io/streams.h"
#include "framework/ostrel/src/common/lang/exception.h"
#include "framework/ostrel/src/common/lang/number.h"
#include "framework/ostrel/src/gles/microedition/lcdui/graphics.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/utils.h"

namespace com::brightkeel::sdk {

using lang::DExceptionBase;
using lang::DStringPtr;
using qmt::util::DVector;
using qmt::util::DVectorPtr;

namespace {

DStringPtr orEmpty(const DStringPtr& s) { return s ? s : DStringPtr(u""); }

ServerAdBanner* listBanner(const DVectorPtr& list, int i) { return static_cast<ServerAdBanner*>(list->elementAt(i)); }

// The share s of the way from `from` to `to`, truncated towards zero before it is added.
int32_t easedValue(int32_t from, int32_t to, float s) { return from + int32_t(float(to - from) * s); }

}  // namespace

// The field order is the storage format: read must take the fields in exactly this order, and a
// change here makes lists already saved unreadable.
void ServerAdBannerRegion::write(const DataOutputStreamExPtr& out) const {
    out->writeMaskedString(link);
    out->writeInt(x);
    out->writeInt(y);
    out->writeInt(width);
    out->writeInt(height);
    out->writeMaskedString(id);
}

void ServerAdBannerRegion::read(const DataInputStreamExPtr& in) {
    link = in->readMaskedString();
    x = in->readInt();
    y = in->readInt();
    width = in->readInt();
    height = in->readInt();
    id = in->readMaskedString();
}

ServerAdBanner::ServerAdBanner(const DStringPtr& bannerId, const DStringPtr& gameId, const DStringPtr& src,
                               const DStringPtr& timestamp)
    : bannerId(bannerId), gameId(gameId), src(src), timestamp(timestamp), regions(new DVector) {
    image = AsyncImage::create(src, 0, 0, cacheKeyOf(bannerId, gameId, timestamp));
}

// The key is the decimal text of a hash over the id, the game id and the timestamp, so a banner
// that keeps its id but gets a new timestamp normally gets a new key.
DStringPtr ServerAdBanner::cacheKeyOf(const DStringPtr& bannerId, const DStringPtr& gameId,
                                      const DStringPtr& timestamp) {
    const DStringPtr text = orEmpty(bannerId) + orEmpty(gameId) + (timestamp ? timestamp : DStringPtr(u"null"));
    return lang::DInteger::toString(text->hashCode());
}

void ServerAdBanner::setTimings(int32_t show, int32_t pause, int32_t appear, int32_t disappear) {
    showTime = show;
    pauseTime = pause;
    appearTime = appear;
    disappearTime = disappear;
}

void ServerAdBanner::setPositions(int32_t sx, int32_t sy, int32_t hx, int32_t hy, int32_t ex, int32_t ey) {
    startX = sx, startY = sy;
    shownX = hx, shownY = hy;
    endX = ex, endY = ey;
    x = sx, y = sy;
}

// Loads the end points, alpha range and duration of the new step and puts the banner at its
// beginning. It does not touch elapsed; update clears that before it changes the step. Setting the
// present state again does nothing.
void ServerAdBanner::setState(int32_t s) {
    if (s == state) return;
    if (s < kIdle || s > kDone) lang::throwException(lang::DIllegalStateException);
    state = s;
    switch (s) {
        case kAppearing:
            fromX = startX, fromY = startY, toX = shownX, toY = shownY;
            alphaFrom = 0, alphaTo = 255;
            stepDuration = appearTime;
            leftScreen = false;
            break;
        case kShown:
            fromX = toX = shownX, fromY = toY = shownY;
            alphaFrom = alphaTo = 255;
            stepDuration = showTime;
            break;
        case kLeaving:
            fromX = shownX, fromY = shownY, toX = endX, toY = endY;
            alphaFrom = 255, alphaTo = 0;
            stepDuration = disappearTime;
            break;
        default:
            if (s == kPause) stepDuration = pauseTime;
            fromX = toX = startX, fromY = toY = startY;
            alphaFrom = alphaTo = 0;
            break;
    }
    x = fromX, y = fromY;
    alpha = alphaFrom;
}

// Without a picture nothing changes and the show is not counted. stay is cleared here, so a caller
// that wants it must set it afterwards.
bool ServerAdBanner::start() {
    if (!hasImage()) return false;
    stay = false;
    setState(kAppearing);
    ++showCount;
    return true;
}

// Places the banner for the time gathered so far and adds dt last, so the new time takes effect on
// the next call. One call ends at most one step, however long the gap was.
void ServerAdBanner::update(int32_t dt) {
    if (state == kIdle || state == kDone) return;
    // A duration of 0 goes to the other branch, so the division below does not meet it.
    if (elapsed < stepDuration) {
        const float f = float(elapsed) / float(stepDuration);
        // Eases in and out: a quarter of the time gives 0.15625 of the way, half gives 0.5. Moving
        // from -50 to 10, a quarter of the time adds 9 and gives -41.
        const float s = (3.0f - 2.0f * f) * f * f;
        x = easedValue(fromX, toX, s);
        y = easedValue(fromY, toY, s);
        alpha = easedValue(alphaFrom, alphaTo, s);
    } else {
        x = toX, y = toY;
        alpha = alphaTo;
        elapsed = 0;
        switch (state) {
            case kAppearing:
                setState(kShown);
                break;
            case kShown:
                // With stay set, the state does not change and setState returns at once; as
                // elapsed is already 0, the banner simply begins another showing period in place.
                setState(stay ? kShown : kLeaving);
                break;
            case kLeaving:
                // Stays set through the pause until the next appearing step clears it.
                leftScreen = true;
                setState(kPause);
                break;
            case kPause:
                setState(kDone);
                break;
            default:
                lang::throwException(lang::DIllegalStateException);
        }
    }
    // A frame gap as long as the clock's range must not wrap the step's time.
    const int64_t sum = int64_t(elapsed) + dt;
    elapsed = sum > std::numeric_limits<int32_t>::max() ? std::numeric_limits<int32_t>::max() : int32_t(sum);
}

// -1 stands for a picture that is not there yet, so callers must test hasImage before computing a
// layout with the size.
int32_t ServerAdBanner::getWidth() { return hasImage() ? image->getImage()->getWidth() : -1; }

int32_t ServerAdBanner::getHeight() { return hasImage() ? image->getImage()->getHeight() : -1; }

// Logs the id, count and kind, such as "17,3,simple". The count is cleared after the log call
// succeeds, so shows from a failed report are carried into the next one.
void ServerAdBanner::reportShows(const DStringPtr& kindName) {
    if (showCount <= 0) return;
    try {
        const DStringPtr text = (bannerId ? bannerId : DStringPtr(u"NULL")) + u"," +
                                lang::DInteger::toString(showCount) + u"," + orEmpty(kindName);
        Utils::logEvent(DStringPtr(u"banner_show"), text);
        showCount = 0;
    } catch (const DExceptionBase& e) {
        if (!e.isFramework()) throw;
    }
}

void ServerAdBanner::paint(qmt::microedition::lcdui::DGraphics* g) {
    const qmt::microedition::lcdui::DImagePtr picture = image->getImage();
    if (picture) g->drawImageAlpha(picture, x, y, alpha, 0, 0, nullptr);
}

// Regions are relative to the banner's present position, and both edges count. With the banner at
// x 110, a region at x 5 and 20 wide takes touches from 115 to 135. Where regions overlap, the
// first in the list wins. The 64-bit sums keep extreme coordinates from wrapping.
ServerAdBannerRegion* ServerAdBanner::hitTest(int32_t px, int32_t py) const {
    const int64_t dx = int64_t(px) - x, dy = int64_t(py) - y;
    for (int i = 0; i < regions->size(); ++i) {
        auto* r = static_cast<ServerAdBannerRegion*>(regions->elementAt(i));
        if (r->x <= dx && dx <= int64_t(r->x) + r->width && r->y <= dy && dy <= int64_t(r->y) + r->height) return r;
    }
    return nullptr;
}

// The list is built in memory and written in one call, so a failure while encoding leaves the
// stored list untouched. The exception goes on to the caller.
void ServerAdBanner::saveList(const DStringPtr& storeName, const DVectorPtr& list) {
    qmt::io::DByteArrayOutputStreamPtr bytes(new qmt::io::DByteArrayOutputStream());
    DataOutputStreamExPtr out(new DataOutputStreamEx(qmt::io::DOutputStreamPtr(bytes)));
    try {
        out->writeInt(list->size());
        for (int i = 0; i < list->size(); ++i) {
            ServerAdBanner* b = listBanner(list, i);
            for (const DStringPtr* text : {&b->bannerId, &b->gameId, &b->src, &b->timestamp})
                out->writeUTF(orEmpty(*text));
            out->writeInt(b->regions->size());
            for (int r = 0; r < b->regions->size(); ++r)
                static_cast<ServerAdBannerRegion*>(b->regions->elementAt(r))->write(out);
        }
        Utils::writeRecordStore(storeName, bytes->toByteArray());
    } catch (const DExceptionBase& e) {
        if (!e.isFramework()) throw;
        out->close();
        throw;
    }
    out->close();
}

// A missing or unreadable store gives null, and a list that breaks off midway is dropped whole
// rather than returned in part.
DVectorPtr ServerAdBanner::loadList(const DStringPtr& storeName) {
    const DataInputStreamExPtr in = Utils::readRecordStore(storeName);
    if (!in) return nullptr;
    try {
        DVectorPtr list(new DVector);
        // Four texts and the region count at least; a region, its two texts and four numbers.
        for (int32_t count = in->readCount(12), i = 0; i < count; ++i) {
            // Separate variables fix the reading order; calls placed directly among the
            // constructor's arguments could run in another order and mix up the texts.
            const DStringPtr id = in->readUTF(), game = in->readUTF(), src = in->readUTF(), stamp = in->readUTF();
            ServerAdBannerPtr banner(new ServerAdBanner(id, game, src, stamp));
            for (int32_t regionCount = in->readCount(20), r = 0; r < regionCount; ++r) {
                ServerAdBannerRegionPtr region(new ServerAdBannerRegion);
                region->read(in);
                banner->regions->addElement(lang::DObjectPtr(region));
            }
            list->addElement(lang::DObjectPtr(banner));
        }
        Utils::closeQuietly(qmt::io::DInputStreamPtr(in));
        return list;
    } catch (const DExceptionBase& e) {
        if (!e.isFramework()) throw;
        Utils::closeQuietly(qmt::io::DInputStreamPtr(in));
        return nullptr;
    }
}

// Compares by picture address: if the old list has a and b and the new one b and c, the cached
// picture of a is removed. The old list must be read before saveList overwrites it.
void ServerAdBanner::replaceList(const DStringPtr& storeName, const DVectorPtr& list) {
    if (const DVectorPtr old = loadList(storeName)) {
        for (int i = 0; i < old->size(); ++i) {
            const DStringPtr& src = listBanner(old, i)->src;
            bool kept = false;
            for (int j = 0; j < list->size() && !kept; ++j) kept = src->equals(listBanner(list, j)->src);
            if (!kept) AsyncImage::removeCached(src);
        }
    }
    saveList(storeName, list);
}

}  // namespace com::brightkeel::sdk
