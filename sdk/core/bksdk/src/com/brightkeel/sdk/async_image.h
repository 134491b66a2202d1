// Pictures of the adverts and news that exist before their pixels: a URL, the size the
// server announced and a cache key. Loading takes a "/" resource at once, else the picture
// cache, else downloads on one queue shared by every picture and caches the bytes.
//
// The cache: store "YTXP2879" is the index (int32 count, then per entry the masked write
// time "high:low" in signed decimal halves, the masked URL and the masked store number
// "0".."99"); store "YTXP2879" + number holds the masked cache key, an int32 length and the
// picture file as downloaded. Entries written more than 20,160,000 ms from now either way
// are dropped, with their stores, when the index is first read in an SDK run. Game fibre only.
#pragma once

#include <cstdint>

#include "framework/ostrel/src/common/lang/array.h"
#include "framework/ostrel/src/common/lang/dstring.h"
#include "framework/ostrel/src/common/util/async_request.h"
#include "framework/ostrel/src/common/util/hashtable.h"
#include "framework/ostrel/src/gles/microedition/lcdui/image.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/data_streams_ex.h"

namespace com::brightkeel::sdk {

namespace lang = qmt::lang;

class AsyncImage;
using AsyncImagePtr = lang::DPtr<AsyncImage>;

class AsyncImage : public lang::DObject {
public:
    // Called once per completed load from the cache or a download, also after a failure;
    // a dead target raises DNullWeakPointerException.
    using Listener = lang::WeakDelegateOf<void(AsyncImage*, lang::DObject*)>;

    static constexpr int32_t kStoreCount = 100;
    static constexpr int64_t kCacheLifetimeMs = 20160000;

    QMT_CLASS_NAME(AsyncImage)

    virtual void load();
    virtual void load(const Listener& listener, const lang::DObjectPtr& user);
    // Cancels every queued download, also other pictures', and drops a loaded image.
    virtual void unload();
    virtual qmt::microedition::lcdui::DImagePtr getImage() { return image_; }
    virtual lang::DStringPtr getUrl() { return url_; }
    // The announced size until the picture is decoded.
    virtual int32_t getWidth();
    virtual int32_t getHeight();
    virtual void write(const DataOutputStreamExPtr& out);
    virtual AsyncImage* read(const DataInputStreamExPtr& in);

    // DIllegalArgumentException for a null or empty URL.
    static AsyncImagePtr create(const lang::DStringPtr& url, int32_t width, int32_t height,
                                const lang::DStringPtr& cacheKey);
    // Already loaded, without a URL.
    static AsyncImagePtr fromImage(const qmt::microedition::lcdui::DImagePtr& image);
    static AsyncImagePtr readFrom(const DataInputStreamExPtr& in);

    bool isLoaded() const { return !image_.isNull(); }
    bool isFailed() const { return failed_; }

    static void removeCached(const lang::DStringPtr& url);
    static void clearCache();

    static void initStatics();
    // Cancels queued downloads without telling their owners.
    static void releaseStatics();

    static inline qmt::util::DHashtablePtr cacheIndex;
    static inline qmt::util::AsyncRequestQueuePtr downloadQueue;
    static inline lang::DStringPtr storePrefix;

private:
    AsyncImage() = default;

    void download();
    void onDownloaded(const lang::DbyteArrayPtr& bytes, const lang::DObjectPtr& ignored);
    void callListener();

    static void loadIndex();
    static void saveIndex();
    static lang::DStringPtr newStoreNumber();
    static void saveToCache(const lang::DbyteArrayPtr& bytes, const lang::DStringPtr& url,
                            const lang::DStringPtr& cacheKey);
    static qmt::microedition::lcdui::DImagePtr loadFromCache(const lang::DStringPtr& url,
                                                             const lang::DStringPtr& cacheKey);
    static lang::DStringPtr storeName(const lang::DStringPtr& number);

    lang::DStringPtr url_;
    int32_t width_ = 0;
    int32_t height_ = 0;
    lang::DStringPtr cacheKey_;
    qmt::microedition::lcdui::DImagePtr image_;
    bool started_ = false;
    bool failed_ = false;
    Listener listener_;
    lang::DObjectPtr user_;
    // The download this picture queued; once it has left the queue without completing (an
    // unload of any picture cancels them all), the picture counts as not started again.
    qmt::util::AsyncRequestPtr download_;

    static inline bool indexLoaded_ = false;
};

using AsyncImageArray = lang::DArrayOf<AsyncImage>;
using AsyncImageArrayPtr = lang::DArrayOfPtr<AsyncImage>;

}  // namespace com::brightkeel::sdk
