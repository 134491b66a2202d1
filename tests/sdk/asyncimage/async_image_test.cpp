// Pictures from resources and from the picture cache, over record-store trees written here
// and a UTC clock the tests set. The download queue is taken away, so that a cache miss
// stays a miss; downloads run in the loopback test.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sdk/core/bksdk/src/com/brightkeel/sdk/async_image.h"
#include "tests/engine/core/image/image_files.h"
#include "tests/sdk/asyncimage/cache_trees.h"
#include "tests/sdk/asyncimage/decoding_factory.h"
#include "tests/sdk/core/sdk_fixture.h"

namespace qmt::test {
namespace {

using bk::AsyncImage;
using bk::AsyncImagePtr;
using lang::DStringPtr;

// The fixed "now" in UTC milliseconds; the write times of index entries are set relative to it.
constexpr int64_t kNow = 1700000000000;
const char* const kUrl = "http://pictures.example/a.png";

// Builds a single-coloured 8-bit RGB picture with rows of w * 3 bytes. The cases tell it from the
// requested size by its width and height.
Bytes PngOf(uint32_t w, uint32_t h) {
    return zu::test::Png(w, h, PNG_COLOR_TYPE_RGB, 8, std::vector<Bytes>(h, Bytes(size_t(w) * 3, 0x5a)));
}

// Records each call as a pair at the same position in both vectors. The pointers are raw: they
// serve for comparison and keep no picture alive.
class Listener final : public lang::DObject {
public:
    void onPicture(AsyncImage* picture, lang::DObject* user) {
        pictures.push_back(picture);
        users.push_back(user);
    }
    AsyncImage::Listener bound() { return AsyncImage::Listener::bind<&Listener::onPicture>(this); }
    std::vector<AsyncImage*> pictures;
    std::vector<lang::DObject*> users;
};

class AsyncImageTest : public SdkTest {
protected:
    // The mask must be 32 before any store is written or read, since the trees and the SDK share
    // it. Stores that a case writes after this restart are still found, because their contents are
    // read at first use.
    void SetUp() override {
        SdkTest::SetUp();
        bk::BKLib::maskingInteger->set(32);
        factory_ = new DecodingFactory;
        microedition::lcdui::DImage::setFactory(factory_);
        fakeUtcMs = kNow;
        restart();
    }
    // The statics, the image factory and the clock are process-wide and would otherwise carry over
    // into the next case.
    void TearDown() override {
        AsyncImage::releaseStatics();
        microedition::lcdui::DImage::clearFactory();
        fakeUtcMs = -1;
        SdkTest::TearDown();
    }
    // A new SDK run: the index is read again.
    static void restart() {
        AsyncImage::releaseStatics();
        AsyncImage::initStatics();
        // This has to follow initStatics, which sets up the statics anew. With no queue, a cache
        // miss ends there instead of starting a download.
        AsyncImage::downloadQueue = nullptr;
    }
    // The 40 x 30 is the requested size, which the picture reports while no image is loaded. A
    // null key becomes a null string, not an empty one.
    static AsyncImagePtr picture(const char* key, int32_t w = 40, int32_t h = 30) {
        return AsyncImage::create(str(kUrl), w, h, key ? str(key) : DStringPtr());
    }
    // Reads the index from its store, not from cacheIndex, so it shows what was really written.
    // The layout is a count, then three masked strings per entry: write time, URL and store
    // number; the outer two are read only to move on. A missing store gives the same empty list as
    // an empty index.
    static std::vector<std::string> indexUrls() {
        std::vector<std::string> urls;
        bk::DataInputStreamExPtr in = bk::Utils::readRecordStore(str("YTXP2879"));
        if (!in) return urls;
        for (int32_t n = in->readInt(); n > 0; --n) {
            in->readMaskedString();
            urls.push_back(utf8(in->readMaskedString()));
            in->readMaskedString();
        }
        return urls;
    }

    lang::DPtr<DecodingFactory> factory_;
    lang::DPtr<Listener> listener_{new Listener};
};

TEST_F(AsyncImageTest, RecordIsMaskedUrlWidthHeightAndMaskedKey) {
    AsyncImagePtr p = AsyncImage::create(str("/a"), 1, 2, str("k"));
    io::DByteArrayOutputStreamPtr bytes(new io::DByteArrayOutputStream());
    lang::DPtr<bk::DataOutputStreamEx> out(new bk::DataOutputStreamEx(io::DOutputStreamPtr(bytes)));
    p->write(out);
    // Mask 32: '/' 0x0F, 'a' 0x41, 'k' 0x4B, as upper-case hex digits in UTF records.
    EXPECT_EQ(hex(bytes->toByteArray()), "000430463431000000010000000200023442");

    lang::DPtr<bk::DataInputStreamEx> in(
        new bk::DataInputStreamEx(io::DInputStreamPtr(new io::DByteArrayInputStream(bytes->toByteArray()))));
    AsyncImagePtr back = AsyncImage::readFrom(in);
    EXPECT_EQ(utf8(back->getUrl()), "/a");
    EXPECT_EQ(back->getWidth(), 1);
    EXPECT_EQ(back->getHeight(), 2);
    // The record describes the picture but does not contain it, so what is read back is not
    // loaded.
    EXPECT_FALSE(back->isLoaded());
}

TEST_F(AsyncImageTest, CreateRefusesANullOrEmptyUrl) {
    for (DStringPtr url : {DStringPtr(), str("")})
        EXPECT_EQ(raised([&] { AsyncImage::create(url, 1, 1, str("k")); }), lang::DIllegalArgumentException);
}

// A URL that starts with a slash is looked up through the image factory, within the load call
// itself.
TEST_F(AsyncImageTest, ResourcePictureLoadsAtOnceWithoutTheListenerAndAMissingOneFails) {
    factory_->resources["/pics/a.png"] = PngOf(2, 3);
    AsyncImagePtr found = AsyncImage::create(str("/pics/a.png"), 7, 9, str("k"));
    found->load(listener_->bound(), nullptr);
    EXPECT_TRUE(found->isLoaded());
    // The size of the decoded image replaces the requested 7 x 9; the missing picture below keeps
    // its 7.
    EXPECT_EQ(found->getWidth(), 2);
    EXPECT_EQ(found->getHeight(), 3);

    AsyncImagePtr missing = AsyncImage::create(str("/pics/none.png"), 7, 9, str("k"));
    missing->load(listener_->bound(), nullptr);
    EXPECT_FALSE(missing->isLoaded());
    EXPECT_TRUE(missing->isFailed());
    EXPECT_EQ(missing->getWidth(), 7);
    // The list holds only the missing picture, which also proves that the successful load above
    // made no call.
    EXPECT_EQ(listener_->pictures, std::vector<AsyncImage*>{missing.raw()}) << "told once, as a failed download";
    // Loading a failed picture again does not tell the listener a second time.
    missing->load();
    EXPECT_EQ(listener_->pictures.size(), 1u);
    EXPECT_TRUE(indexUrls().empty());
}

TEST_F(AsyncImageTest, CachedPictureCallsTheListenerOncePerLoad) {
    ASSERT_TRUE(WriteIndex({{WriteTime(kNow - 1000), kUrl, "5"}}));
    ASSERT_TRUE(WritePicture("5", "v1", PngOf(2, 3)));
    AsyncImagePtr p = picture("v1");
    EXPECT_EQ(p->getWidth(), 40);
    lang::DObjectPtr user = str("user");
    p->load(listener_->bound(), user);
    ASSERT_TRUE(p->isLoaded());
    EXPECT_EQ(p->getWidth(), 2);
    EXPECT_EQ(p->getHeight(), 3);
    // The picture is already loaded, so this load neither reads the cache again nor calls the
    // listener.
    p->load();
    ASSERT_EQ(listener_->pictures.size(), 1u);
    EXPECT_EQ(listener_->pictures[0], p.raw());
    EXPECT_EQ(listener_->users[0], user.raw());

    p->unload();
    EXPECT_FALSE(p->isLoaded());
    // After the unload the requested height counts again, not the 3 of the dropped image.
    EXPECT_EQ(p->getHeight(), 30);
    // Passes no listener, yet the count rises to 2: the one given to the first load is kept across
    // the unload.
    p->load();
    EXPECT_TRUE(p->isLoaded());
    EXPECT_EQ(listener_->pictures.size(), 2u);
}

// The store holds key "v1" and the picture asks for "v2". The mismatch counts as outdated: both
// the picture store and its index entry are deleted. The store's name is YTXP2879 followed by the
// entry's number, here 5.
TEST_F(AsyncImageTest, ChangedKeyDeletesTheEntry) {
    ASSERT_TRUE(WriteIndex({{WriteTime(kNow), kUrl, "5"}}));
    ASSERT_TRUE(WritePicture("5", "v1", PngOf(1, 1)));
    AsyncImagePtr p = picture("v2");
    p->load(listener_->bound(), nullptr);
    EXPECT_FALSE(p->isLoaded());
    EXPECT_FALSE(StoreExists("YTXP28795"));
    EXPECT_TRUE(indexUrls().empty());
}

// Without a key there is nothing to compare, so the cached picture is not used. Unlike a changed
// key, this leaves the store in place.
TEST_F(AsyncImageTest, NullKeyNeverReadsTheCache) {
    ASSERT_TRUE(WriteIndex({{WriteTime(kNow), kUrl, "5"}}));
    ASSERT_TRUE(WritePicture("5", "v1", PngOf(1, 1)));
    AsyncImagePtr p = picture(nullptr);
    p->load();
    EXPECT_FALSE(p->isLoaded());
    EXPECT_TRUE(StoreExists("YTXP28795"));
}

// Entries live 20,160,000 ms either side of now; the halves are signed, the low one read
// back as unsigned.
TEST_F(AsyncImageTest, IndexKeepsEntriesWrittenWithinTheLifetime) {
    struct Row {
        const char* name;
        DStringPtr written;
        int64_t now;
        bool kept;
    };
    // The first four rows lie one millisecond inside or outside the limit, on both sides of now.
    // "1:2" means 1 * 2^32 + 2. In "0:-2147483648" the low half has to be read as 2147483648,
    // which equals now; read as signed, it would lie 2^32 ms away and the entry would expire.
    const Row rows[] = {
        {"20,159,999 ms before", WriteTime(kNow - 20159999), kNow, true},
        {"20,160,001 ms before", WriteTime(kNow - 20160001), kNow, false},
        {"20,159,999 ms after", WriteTime(kNow + 20159999), kNow, true},
        {"20,160,001 ms after", WriteTime(kNow + 20160001), kNow, false},
        {"high 1 low 2", str("1:2"), (int64_t(1) << 32) + 2, true},
        {"negative low half", str("0:-2147483648"), int64_t(1) << 31, true},
        {"hexadecimal halves", str("0x1:0x2"), (int64_t(1) << 32) + 2, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(WriteIndex({{row.written, kUrl, "7"}}));
        ASSERT_TRUE(WritePicture("7", "v1", PngOf(1, 1)));
        // The clock must be set before the load, which judges the entry's age by it.
        fakeUtcMs = row.now;
        restart();
        picture("v1")->load();
        EXPECT_EQ(AsyncImage::cacheIndex->containsKey(str(kUrl)), row.kept);
        // An expired entry takes its picture store with it, so no orphaned file remains.
        EXPECT_EQ(StoreExists("YTXP28797"), row.kept);
    }
    // The writing side of the same format: a low half of 2^31 or more is printed as a negative
    // number.
    EXPECT_EQ(WriteTime((int64_t(1) << 32) + 2)->equals(u"1:2"), true);
    EXPECT_EQ(WriteTime(int64_t(1) << 31)->equals(u"0:-2147483648"), true);
}

TEST_F(AsyncImageTest, BrokenStoresAreAMissWithoutAnException) {
    struct Row {
        const char* name;
        bool (*write)();
    };
    // The optional last argument of WritePicture is the length the record claims, whatever its
    // real size. The garbage index claims nine entries and ends within the first; its string is
    // built with an explicit size because it starts with a zero byte, which would otherwise end
    // it.
    const Row rows[] = {
        {"length beyond the bytes", [] { return WritePicture("3", "v1", PngOf(1, 1), 100000); }},
        {"negative length", [] { return WritePicture("3", "v1", PngOf(1, 1), -1); }},
        {"huge length", [] { return WritePicture("3", "v1", PngOf(1, 1), 0x7FFFFFFF); }},
        {"undecodable bytes", [] { return WritePicture("3", "v1", Bytes{0x89, 'P', 'N', 'G', 1, 2, 3}); }},
        {"key only",
         [] { return WriteStore("YTXP28793", [](bk::DataOutputStreamEx& o) { o.writeMaskedString(str("v1")); }); }},
        {"not a masked record", [] { return bk::Utils::writeRecordStore(str("YTXP28793"), arrayOf("\x7f\x7fzz")); }},
        {"garbage index",
         [] { return bk::Utils::writeRecordStore(str("YTXP2879"), arrayOf(std::string("\0\0\0\x09\0\x02zz", 8))); }},
        {"write time without a colon", [] { return WriteIndex({{str("12"), kUrl, "3"}}); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row starts from a valid index and picture and then overwrites one of the two, so
        // the miss is due to that one defect.
        ASSERT_TRUE(WriteIndex({{WriteTime(kNow), kUrl, "3"}}));
        ASSERT_TRUE(WritePicture("3", "v1", PngOf(1, 1)));
        ASSERT_TRUE(row.write());
        restart();
        AsyncImagePtr p = picture("v1");
        EXPECT_EQ(raised([&] { p->load(listener_->bound(), nullptr); }), 0u);
        EXPECT_FALSE(p->isLoaded());
    }
}

TEST_F(AsyncImageTest, RemoveCachedAndClearCacheDeleteStoresAndRewriteTheIndex) {
    const char* other = "http://pictures.example/b.png";
    ASSERT_TRUE(WriteIndex({{WriteTime(kNow), kUrl, "1"}, {WriteTime(kNow), other, "2"}}));
    ASSERT_TRUE(WritePicture("1", "v1", PngOf(1, 1)));
    ASSERT_TRUE(WritePicture("2", "v1", PngOf(1, 1)));
    AsyncImage::removeCached(str(kUrl));
    // Null and empty URLs are ignored here, whereas create refuses them with an exception.
    AsyncImage::removeCached(DStringPtr());
    AsyncImage::removeCached(str(""));
    EXPECT_FALSE(StoreExists("YTXP28791"));
    EXPECT_EQ(indexUrls(), std::vector<std::string>{other});

    // Forgets the index held in memory, so b can load only if its entry survived in the rewritten
    // store.
    restart();
    AsyncImagePtr b = AsyncImage::create(str(other), 1, 1, str("v1"));
    b->load();
    EXPECT_TRUE(b->isLoaded());
    AsyncImage::clearCache();
    EXPECT_FALSE(StoreExists("YTXP28792"));
    // Needed beside the check below, because indexUrls would also return an empty list if the
    // index store were gone.
    EXPECT_TRUE(StoreExists("YTXP2879"));
    EXPECT_TRUE(indexUrls().empty());
}

TEST_F(AsyncImageTest, PictureMadeFromAnImageIsLoadedAndKeepsItOverUnload) {
    microedition::lcdui::DImagePtr image(new SizedPicture(4, 5));
    AsyncImagePtr p = AsyncImage::fromImage(image);
    p->load(listener_->bound(), nullptr);
    // An image handed in by the caller stays through an unload, and the listener is not called for
    // it.
    p->unload();
    EXPECT_TRUE(p->isLoaded());
    EXPECT_EQ(p->getWidth(), 4);
    p->load();
    EXPECT_TRUE(listener_->pictures.empty());

    // A null image is accepted and gives a picture that stays unloaded; loading it is not reported
    // as a failure either.
    AsyncImagePtr placeholder = AsyncImage::fromImage(nullptr);
    placeholder->unload();
    placeholder->load(listener_->bound(), nullptr);
    EXPECT_FALSE(placeholder->isLoaded());
    EXPECT_TRUE(listener_->pictures.empty());
}

TEST_F(AsyncImageTest, AnUnloadEmptiesTheSharedQueueAndTheOthersDownloadAgainAtTheirNextLoad) {
    // Nothing answers on port 1, and no frame runs: the downloads stay queued.
    AsyncImage::downloadQueue = new util::AsyncRequestQueue;
    // The null key keeps the cache out of it, so the load goes straight to the download queue.
    AsyncImagePtr first = AsyncImage::create(str("http://127.0.0.1:1/a.png"), 4, 4, nullptr);
    AsyncImagePtr second = AsyncImage::create(str("http://127.0.0.1:1/b.png"), 4, 4, nullptr);
    first->load(listener_->bound(), nullptr);
    second->load(listener_->bound(), nullptr);
    ASSERT_FALSE(AsyncImage::downloadQueue->isEmpty());
    // The queue belongs to all pictures together, so unloading the first also cancels the download
    // of the second, which has to ask again by itself.
    first->unload();
    EXPECT_TRUE(AsyncImage::downloadQueue->isEmpty()) << "every picture's download went";
    second->load();
    EXPECT_FALSE(AsyncImage::downloadQueue->isEmpty()) << "the cancelled picture asks again";
    // A cancelled download is not reported to the listener as a failure.
    EXPECT_TRUE(listener_->pictures.empty());
    // The second picture's request is still waiting; it is cancelled before TearDown releases the
    // statics.
    AsyncImage::downloadQueue->cancelAll(0, false);
}

}  // namespace
}  // namespace qmt::test
