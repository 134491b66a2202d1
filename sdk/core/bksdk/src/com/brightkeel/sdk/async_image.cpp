/*
 * Loads pictures on demand and tells a listener how it ended: load opens a "/" resource directly,
 * otherwise tries the cache, then queues a request that ends in onDownloaded. Pictures share
 * static state: one download queue, and a table from each cached URL to the number of its record
 * store. The cache's entry points call loadIndex before using the table and saveIndex after
 * changing it. initStatics must run first; without the table or the queue, caching and downloading
 * quietly do nothing.
 */
#include "sdk/core/bksdk/src/com/brightkeel/sdk/async_image.h"

#include "framework/ostrel/src/common/io/streams.h"
#include "framework/ostrel/src/common/lang/exception.h"
#include "framework/ostrel/src/common/lang/number.h"
#include "framework/ostrel/src/common/microedition/io/async_http_request.h"
#include "framework/ostrel/src/common/lang/system.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/data_streams_ex.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/utils.h"

namespace com::brightkeel::sdk {

using lang::DExceptionBase;
using lang::DString;
using lang::DStringPtr;
using qmt::microedition::lcdui::DImage;
using qmt::microedition::lcdui::DImagePtr;

namespace {

DStringPtr timestampAttribute() { return DStringPtr(u"timestamp"); }

// Unchecked cast, valid because the keys, values and timestamp attributes stored here are strings.
// Null stays null, which callers take as a missing entry.
DString* asText(lang::DObject* o) { return static_cast<DString*>(o); }

DImagePtr decodePicture(const lang::DbyteArrayPtr& bytes) {
    return DImage::createImageFromStream(qmt::io::DInputStreamPtr(new qmt::io::DByteArrayInputStream(bytes)), 0,
                                         false);
}

// "high:low", each half a signed 32-bit decimal.
DStringPtr writeTimeText(int64_t ms) {
    // The low half passes through uint32_t, so its top bit becomes a sign: 4294967295 ms gives
    // "0:-1", and 4294967296 ms gives "1:0".
    return lang::DInteger::toString(int32_t(ms >> 32)) + u":" + lang::DInteger::toString(int32_t(uint32_t(ms)));
}

int64_t parseWriteTime(const DStringPtr& text) {
    const int colon = text->indexOf(u':');
    if (colon < 0) lang::throwException(lang::DNumberFormatException);
    const int32_t high = lang::DInteger::decode(text->substring(0, colon));
    const int32_t low = lang::DInteger::decode(text->substring(colon + 1));
    // The uint32_t cast undoes the sign of the low half: "0:-1" becomes 0 + 4294967295. Adding -1
    // directly would give a time 2^32 ms too early.
    return int64_t(high) * 4294967296LL + int64_t(uint32_t(low));
}

template <class Fill>
lang::DbyteArrayPtr recordOf(Fill fill) {
    qmt::io::DByteArrayOutputStreamPtr bytes(new qmt::io::DByteArrayOutputStream());
    lang::DPtr<DataOutputStreamEx> out(new DataOutputStreamEx(qmt::io::DOutputStreamPtr(bytes)));
    fill(*out);
    return bytes->toByteArray();
}

}  // namespace

AsyncImagePtr AsyncImage::create(const DStringPtr& url, int32_t width, int32_t height, const DStringPtr& cacheKey) {
    if (!url || url->length() == 0) lang::throwException(lang::DIllegalArgumentException);
    AsyncImagePtr picture(new AsyncImage);
    picture->url_ = url;
    picture->width_ = width;
    picture->height_ = height;
    picture->cacheKey_ = cacheKey;
    return picture;
}

// Counts as started, so load has nothing to do, and has no URL, so unload keeps an image that
// could not be fetched again.
AsyncImagePtr AsyncImage::fromImage(const DImagePtr& image) {
    AsyncImagePtr picture(new AsyncImage);
    picture->image_ = image;
    picture->started_ = true;
    return picture;
}

AsyncImagePtr AsyncImage::readFrom(const DataInputStreamExPtr& in) {
    AsyncImagePtr picture(new AsyncImage);
    picture->read(in);
    return picture;
}

// After a finished load, even a failed one, further calls do nothing until unload clears started_.
// failed_ is reset at the start of each new attempt.
void AsyncImage::load() {
    // Another picture's unload emptied the queue under this one's download.
    if (started_ && download_ && !download_->isQueued()) {
        download_ = nullptr;
        started_ = false;
    }
    if (started_) return;
    if (!image_) {
        failed_ = false;
        if (url_ && url_->startsWith(DStringPtr(u"/"))) {
            try {
                image_ = DImage::createImage(url_, 0, false);
            } catch (const DExceptionBase& e) {
                if (!e.isFramework()) throw;
                image_ = nullptr;
            }
            started_ = true;
            // A missing resource fails as a failed download does, so that whoever shows the
            // placeholder hears that nothing else will come.
            if (!image_) {
                failed_ = true;
                callListener();
            }
            return;
        }
        if (cacheKey_) image_ = loadFromCache(url_, cacheKey_);
        if (image_) callListener();
        else download();
    }
    started_ = true;
}

// The listener is stored first because load can call it before returning. On a picture already
// started, it replaces the old one and hears just a download that is still running.
void AsyncImage::load(const Listener& listener, const lang::DObjectPtr& user) {
    listener_ = listener;
    user_ = user;
    load();
}

// The image is dropped just for a picture with a URL, which load can fetch again. failed_ keeps
// its value until the next attempt.
void AsyncImage::unload() {
    if (url_ && url_->length() > 0) {
        if (downloadQueue && !downloadQueue->isEmpty()) downloadQueue->cancelAll(0, false);
        image_ = nullptr;
    }
    download_ = nullptr;
    started_ = false;
}

int32_t AsyncImage::getWidth() { return image_ ? image_->getWidth() : width_; }
int32_t AsyncImage::getHeight() { return image_ ? image_->getHeight() : height_; }

// Saves the description without the pixels. read must take the four fields in this same order.
void AsyncImage::write(const DataOutputStreamExPtr& out) {
    out->writeMaskedString(url_);
    out->writeInt(width_);
    out->writeInt(height_);
    out->writeMaskedString(cacheKey_);
}

AsyncImage* AsyncImage::read(const DataInputStreamExPtr& in) {
    url_ = in->readMaskedString();
    width_ = in->readInt();
    height_ = in->readInt();
    cacheKey_ = in->readMaskedString();
    return this;
}

void AsyncImage::callListener() {
    if (listener_.isSet()) listener_.invoke(this, user_.raw());
}

void AsyncImage::download() {
    if (image_ || !url_ || url_->length() == 0 || !downloadQueue) return;
    using qmt::microedition::io::DAsyncHttpBufferedRequest;
    qmt::util::AsyncRequestPtr request(new DAsyncHttpBufferedRequest(
        url_, DAsyncHttpBufferedRequest::Callback::bind<&AsyncImage::onDownloaded>(this), nullptr, nullptr));
    // Remembered before add, so that onDownloaded or the catch below can clear it. load later asks
    // it whether it is still queued.
    download_ = request;
    try {
        downloadQueue->add(request);
    } catch (const DExceptionBase& e) {
        // A URL that opens no HTTP connection fails at once, as a failed download would.
        if (!e.isFramework()) throw;
        download_ = nullptr;
        failed_ = true;
        callListener();
    }
}

void AsyncImage::onDownloaded(const lang::DbyteArrayPtr& bytes, const lang::DObjectPtr&) {
    // Holds a reference for the length of the call, since the listener may drop the last other
    // one.
    AsyncImagePtr self(this);
    download_ = nullptr;
    // Failure is assumed until an image has decoded, so null bytes, a null image and a framework
    // exception need no handling of their own.
    failed_ = true;
    if (bytes) {
        try {
            image_ = decodePicture(bytes);
            if (image_) {
                failed_ = false;
                // Bytes are cached after they have decoded, so a broken download is not stored.
                // saveToCache swallows framework exceptions, so a failed write still leaves the
                // picture loaded.
                if (cacheKey_) saveToCache(bytes, url_, cacheKey_);
            }
        } catch (const DExceptionBase& e) {
            if (!e.isFramework()) throw;
        }
    }
    // Outside the try, so that an exception from the listener reaches the caller.
    callListener();
}

DStringPtr AsyncImage::storeName(const DStringPtr& number) { return storePrefix + number; }

void AsyncImage::loadIndex() {
    if (indexLoaded_ || !cacheIndex) return;
    // Set before reading, so that a missing or damaged index is not read again on each call.
    // Entries read before a fault are kept.
    indexLoaded_ = true;
    cacheIndex->clear();
    DataInputStreamExPtr in = Utils::readRecordStore(storePrefix);
    if (!in) return;
    try {
        const int64_t now = qmt::lang::DSystem::currentTimeMillis(true);
        // Three masked texts each.
        const int32_t count = in->readCount(6);
        for (int32_t i = 0; i < count; ++i) {
            const DStringPtr written = in->readMaskedString();
            const DStringPtr url = in->readMaskedString();
            const DStringPtr number = in->readMaskedString();
            if (!written || !url || !number) lang::throwException(lang::DIOException);
            // With now at 100000000, stamps from 79840001 to 120159999 are kept; both bounds are
            // exclusive.
            const int64_t stamp = parseWriteTime(written);
            // Both ways: a clock set back must not keep a picture for good.
            if (stamp > now - kCacheLifetimeMs && stamp < now + kCacheLifetimeMs) {
                // The table maps a URL to a number, so the write time travels as an attribute of
                // the number's string, where saveIndex finds it.
                number->setAttribute(timestampAttribute(), written);
                cacheIndex->put(url, number);
            } else {
                Utils::writeRecordStore(storeName(number), nullptr);
            }
        }
    } catch (const DExceptionBase& e) {
        if (!e.isFramework()) throw;
    }
    Utils::closeQuietly(qmt::io::DInputStreamPtr(in));
}

// Writes the fields in the order loadIndex reads them. Each number must carry its timestamp
// attribute before it enters the table, as loadIndex and saveToCache ensure.
void AsyncImage::saveIndex() {
    try {
        const lang::DbyteArrayPtr bytes = recordOf([](DataOutputStreamEx& out) {
            out.writeInt(cacheIndex->size());
            for (qmt::util::DEnumerationPtr keys = cacheIndex->keys(); keys->hasMoreElements();) {
                DStringPtr url(asText(keys->nextElement()));
                DStringPtr number(asText(cacheIndex->get(url)));
                out.writeMaskedString(DStringPtr(asText(number->getAttribute(timestampAttribute()).raw())));
                out.writeMaskedString(url);
                out.writeMaskedString(number);
            }
        });
        Utils::writeRecordStore(storePrefix, bytes);
    } catch (const DExceptionBase& e) {
        if (!e.isFramework()) throw;
    }
}

// Picks the lowest number that no entry uses or whose store cannot be read. With "0" to "99" all
// taken, the whole cache is emptied and numbering restarts at "0". The index must be loaded first,
// or numbers in use would look free.
DStringPtr AsyncImage::newStoreNumber() {
    for (int32_t i = 0; i < kStoreCount; ++i) {
        DStringPtr number = lang::DInteger::toString(i);
        if (!cacheIndex->contains(number)) return number;
        DataInputStreamExPtr probe = Utils::readRecordStore(storeName(number));
        if (!probe) return number;
        Utils::closeQuietly(qmt::io::DInputStreamPtr(probe));
    }
    clearCache();
    return DStringPtr(u"0");
}

void AsyncImage::saveToCache(const lang::DbyteArrayPtr& bytes, const DStringPtr& url, const DStringPtr& cacheKey) {
    if (!bytes || bytes->length() == 0 || !url || url->length() == 0 || !cacheKey || !cacheIndex) return;
    try {
        loadIndex();
        const lang::DbyteArrayPtr record = recordOf([&](DataOutputStreamEx& out) {
            out.writeMaskedString(cacheKey);
            out.writeInt(bytes->length());
            out.write(bytes, 0, bytes->length());
        });
        const DStringPtr written = writeTimeText(qmt::lang::DSystem::currentTimeMillis(true));
        const DStringPtr number = newStoreNumber();
        number->setAttribute(timestampAttribute(), written);
        // The record is written before the index, so if this raises, the index does not list it. A
        // URL already listed gets the new number, and its old one becomes free for newStoreNumber.
        Utils::writeRecordStore(storeName(number), record);
        cacheIndex->put(url, number);
        saveIndex();
    } catch (const DExceptionBase& e) {
        if (!e.isFramework()) throw;
    }
}

// Null stands for a miss of whatever kind, and load then downloads. Age is not checked here but
// when the index is read.
DImagePtr AsyncImage::loadFromCache(const DStringPtr& url, const DStringPtr& cacheKey) {
    if (!url || url->length() == 0 || !cacheKey || !cacheIndex) return nullptr;
    try {
        loadIndex();
        DStringPtr number(asText(cacheIndex->get(url)));
        if (!number) return nullptr;
        DataInputStreamExPtr in = Utils::readRecordStore(storeName(number));
        if (!in) return nullptr;
        const DStringPtr stored = in->readMaskedString();
        // A record saved under another key is not used: its store and entry are removed, and load
        // goes on to download. The stream is closed before its store is deleted.
        if (!stored || !stored->equals(cacheKey)) {
            Utils::closeQuietly(qmt::io::DInputStreamPtr(in));
            removeCached(url);
            return nullptr;
        }
        const int32_t length = in->readInt();
        // A broken length must not allocate more than the store holds.
        if (length < 0 || length > in->available()) {
            Utils::closeQuietly(qmt::io::DInputStreamPtr(in));
            return nullptr;
        }
        lang::DbyteArrayPtr bytes(new lang::DbyteArray(length));
        in->readFully(bytes);
        Utils::closeQuietly(qmt::io::DInputStreamPtr(in));
        return decodePicture(bytes);
    } catch (const DExceptionBase& e) {
        if (!e.isFramework()) throw;
        return nullptr;
    }
}

void AsyncImage::removeCached(const DStringPtr& url) {
    if (!url || url->length() == 0 || !cacheIndex) return;
    loadIndex();
    DStringPtr number(asText(cacheIndex->get(url)));
    if (!number) return;
    Utils::writeRecordStore(storeName(number), nullptr);
    cacheIndex->remove(url);
    saveIndex();
}

void AsyncImage::clearCache() {
    if (!cacheIndex) return;
    // Without this, stores listed by an earlier run would be unknown here and stay behind.
    loadIndex();
    for (int i = 0; i < cacheIndex->size(); ++i) {
        // Caught per entry, so that one store that cannot be deleted does not keep the others.
        try {
            Utils::writeRecordStore(storeName(DStringPtr(asText(cacheIndex->valueAt(i)))), nullptr);
        } catch (const DExceptionBase& e) {
            if (!e.isFramework()) throw;
        }
    }
    cacheIndex->clear();
    saveIndex();
}

void AsyncImage::initStatics() {
    cacheIndex = new qmt::util::DHashtable(11, 75);
    downloadQueue = new qmt::util::AsyncRequestQueue;
    storePrefix = DStringPtr(u"YTXP2879");
    indexLoaded_ = false;
}

void AsyncImage::releaseStatics() {
    storePrefix = nullptr;
    cacheIndex = nullptr;
    if (downloadQueue && !downloadQueue->isEmpty()) downloadQueue->cancelAll(0, false);
    downloadQueue = nullptr;
    indexLoaded_ = false;
}

}  // namespace com::brightkeel::sdk
