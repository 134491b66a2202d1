/*
 * These tests follow a download from its index to an opened archive. Index payloads built by the
 * content-set writer go through parse directly, or through save and load by way of a file in the
 * cache folder. An archive object then joins an index entry with a stored state, and from these
 * and the files on disk come its completeness, its deletion and its opening as zip or 7z. Damaged
 * index data is expected to give null, while a short state record raises an exception.
 */
#include "sdk/content/cache/cache_index.h"
#include "tests/sdk/content/cache_fixture.h"

namespace qmt::test {
namespace {

using bk::CacheArchive;
using bk::CacheArchiveState;
using bk::CacheIndex;
using bk::CacheLoader;
using lang::DStringPtr;

// The header fields and the first archive's fields carry bits above the low 32, so the test can
// tell which are cut: 0x100000064 must become 0x64, that is 100, while the size 0x500000001 must
// survive whole.
const contentset::Index kTwoArchiveIndex{0x100000064ull, 0x200000007ull, 0x3000000C8ull,
                               {{"data0.zip", 0x500000001ull, 0x1CAFEF00Dull, 0x700000003ull, 0x800000009ull},
                                {"sub/data1.zip", 40, 0xFFFFFFFFull, 1, 0}}};

TEST_F(CacheTest, IndexKeepsTheLow32BitsOfItsWideFields) {
    EXPECT_EQ(utf8(CacheIndex::getFileName(str("all"), str("data"))), "all.data.cache.index");
    bk::CacheIndexPtr index = CacheIndex::parse(arrayOf(contentset::IndexPayload(kTwoArchiveIndex)), str("all"), str("data"),
                                                str("http://cdn/a/idx"));
    ASSERT_FALSE(index.isNull());
    EXPECT_EQ(index->getArchiveCount(), 2);
    EXPECT_EQ(index->totalSize, 100);
    EXPECT_EQ(index->reserved, 7u);
    EXPECT_EQ(index->unpackedSize, 200);
    EXPECT_EQ(utf8(index->url), "http://cdn/a/idx");
    EXPECT_EQ(utf8(index->set), "all");
    EXPECT_EQ(utf8(index->type), "data");
    bk::CacheArchiveInfoPtr a = index->getArchiveInfo(0);
    EXPECT_EQ(utf8(a->name), "data0.zip");
    EXPECT_EQ(a->size, 0x500000001ll);
    EXPECT_EQ(a->crc, 0xCAFEF00Du);
    // The count 0x700000003 loses its upper half and becomes 3; size and extra are the two archive
    // fields compared at full 64-bit width.
    EXPECT_EQ(a->fileCount, 3);
    EXPECT_EQ(a->extra, 0x800000009ll);
    EXPECT_TRUE(a->url.isNull());
    EXPECT_EQ(utf8(index->getArchiveInfo(1)->name), "sub/data1.zip");
    EXPECT_EQ(raised([&] { index->getArchiveInfo(2); }), lang::DArrayIndexOutOfBoundsException);

    // An index without archives is valid and differs from a malformed one: the object exists and
    // its list is empty.
    bk::CacheIndexPtr none = CacheIndex::parse(arrayOf(contentset::IndexPayload({})), str("s"), str("t"), str(""));
    ASSERT_FALSE(none.isNull());
    EXPECT_EQ(none->archives->size(), 0);
}

TEST_F(CacheTest, MalformedOrEscapingIndexCountsAsAbsent) {
    const Bytes good = contentset::IndexPayload(kTwoArchiveIndex);
    // Every proper prefix, from no bytes to all but the last, must give null, so a partly read
    // index never gets out.
    for (size_t cut = 0; cut < good.size(); ++cut)
        EXPECT_TRUE(CacheIndex::parse(arrayOf(Bytes(good.begin(), good.begin() + long(cut))), str("s"), str("t"),
                                      str("")).isNull()) << cut;
    EXPECT_TRUE(CacheIndex::parse(nullptr, str("s"), str("t"), str("")).isNull());
    Bytes negative = contentset::IndexPayload({});
    // The empty index parses in the test above, so this one byte alone is what makes the payload
    // invalid.
    negative[0] = 0xFF;
    EXPECT_TRUE(CacheIndex::parse(arrayOf(negative), str("s"), str("t"), str("")).isNull());
    // Only the second entry is changed, so one bad name rejects the whole index. "a/../../x"
    // enters one folder and climbs two, ending above the cache folder; a plain subfolder such as
    // "sub/data1.zip" stays allowed.
    for (const char* name : {"", "../x", "/abs", "a/../../x", "a\\..\\x"}) {
        contentset::Index hostile = kTwoArchiveIndex;
        hostile.archives[1].name = name;
        EXPECT_TRUE(CacheIndex::parse(arrayOf(contentset::IndexPayload(hostile)), str("s"), str("t"), str("")).isNull())
            << name;
    }
}

TEST_F(CacheTest, IndexFileHoldsLengthPayloadAndAddress) {
    ASSERT_TRUE(CacheLoader::ensureCacheDir());
    const Bytes payload = contentset::IndexPayload(kTwoArchiveIndex);
    EXPECT_TRUE(CacheIndex::save(arrayOf(payload), str("all"), str("data"), str("http://cdn/idx")));
    // The address is not part of the payload, so it follows with its own two-byte length, here 14.
    // The four-byte length in front tells load where the payload ends.
    const Bytes golden = cat({be32(uint32_t(payload.size())), payload, utfBytes("http://cdn/idx")});
    EXPECT_EQ(get(cache() / "all.data.cache.index"), text(golden));

    bk::CacheIndexPtr loaded = CacheIndex::load(str("all"), str("data"));
    ASSERT_FALSE(loaded.isNull());
    EXPECT_EQ(utf8(loaded->url), "http://cdn/idx");
    EXPECT_EQ(loaded->getArchiveCount(), 2);

    // A payload cut short is not read as zeros.
    put(cache() / "all.data.cache.index", Bytes(golden.begin(), golden.begin() + 4 + long(payload.size()) - 8));
    EXPECT_TRUE(CacheIndex::load(str("all"), str("data")).isNull());
    // The length claims 2147483647 bytes with only a small payload behind it; load must answer
    // null, as it does for a file that does not exist.
    put(cache() / "all.data.cache.index", cat({be32(0x7FFFFFFF), payload}));
    EXPECT_TRUE(CacheIndex::load(str("all"), str("data")).isNull());
    EXPECT_TRUE(CacheIndex::load(str("none"), str("data")).isNull());

    // The broken file is replaced by the good one first, because deleteFile needs a loaded index
    // to be called on.
    put(cache() / "all.data.cache.index", golden);
    CacheIndex::load(str("all"), str("data"))->deleteFile();
    EXPECT_FALSE(fs::exists(cache() / "all.data.cache.index"));
}

TEST_F(CacheTest, StateIsFiveBytes) {
    // The CRC comes first, high byte leading, then one byte for the unpacked flag.
    EXPECT_EQ(bytesOf(CacheArchiveState::toBytes(new CacheArchiveState(0xA1B2C3D4u, true))),
              Bytes({0xA1, 0xB2, 0xC3, 0xD4, 0x01}));
    EXPECT_EQ(bytesOf(CacheArchiveState::toBytes(new CacheArchiveState(1, false))), Bytes({0, 0, 0, 1, 0}));
    // A flag byte of 2 also reads as true, although the writer stores 1.
    bk::CacheArchiveStatePtr s = CacheArchiveState::fromBytes(arrayOf(Bytes{0xA1, 0xB2, 0xC3, 0xD4, 0x02}));
    EXPECT_EQ(s->crc, 0xA1B2C3D4u);
    EXPECT_TRUE(s->unpacked);
    EXPECT_EQ(raised([] { CacheArchiveState::fromBytes(arrayOf(Bytes{1, 2, 3, 4})); }), lang::DEOFException);
    EXPECT_EQ(utf8(CacheArchiveState::getFileName(str("sub/data1.zip"))), "sub/data1.zip.state");
}

// An archive is complete when the CRCs match and either its file is there or it was already
// unpacked. Thus an unpacked archive may lose its file and stay complete, but a changed CRC makes
// it incomplete again.
TEST_F(CacheTest, CompleteRule) {
    struct Case {
        bool fileThere;
        bool unpacked;
        bool crcMatches;
        bool complete;
    };
    const Case cases[] = {
        {true, false, true, true},   {true, false, false, false}, {true, true, true, true},
        {false, true, true, true},   {false, true, false, false}, {false, false, true, false},
    };
    for (const Case& c : cases) {
        // The cases share one file name, so a file left by the previous case must go first.
        fs::remove(cache() / "a.zip");
        if (c.fileThere) put(cache() / "a.zip", "bytes");
        bk::CacheArchiveInfoPtr info(new bk::CacheArchiveInfo);
        info->name = str("a.zip");
        info->crc = 0x1234;
        bk::CacheArchivePtr a = CacheArchive::create(info, new CacheArchiveState(c.crcMatches ? 0x1234 : 0x4321, c.unpacked));
        // The size is that of the file on disk: "bytes" gives 5, a missing file 0.
        EXPECT_EQ(a->getDownloadedSize(), c.fileThere ? 5 : 0);
        EXPECT_EQ(a->complete, c.complete) << c.fileThere << c.unpacked << c.crcMatches;
    }
    // Without a state, create leaves the archive incomplete and does not fail, but an explicit
    // updateComplete raises the null pointer exception even once the name is set.
    bk::CacheArchivePtr bare = CacheArchive::create(new bk::CacheArchiveInfo(), nullptr);
    bare->info->name = str("a.zip");
    EXPECT_FALSE(bare->complete);
    EXPECT_EQ(raised([&] { bare->updateComplete(); }), lang::DNullPointerException);
}

TEST_F(CacheTest, DeletingAnArchiveMayKeepItsState) {
    // Both files are put back on each pass; the archive goes either way, and the flag decides only
    // about its state.
    for (bool keep : {true, false}) {
        put(cache() / "a.zip", "z");
        put(cache() / "a.zip.state", "s");
        bk::CacheArchivePtr a = placeArchive("a.zip", {'z'});
        EXPECT_TRUE(a->deleteFiles(keep));
        EXPECT_FALSE(fs::exists(cache() / "a.zip"));
        EXPECT_EQ(fs::exists(cache() / "a.zip.state"), keep);
    }
}

TEST_F(CacheTest, ArchiveOpensOnDemandAsZipOr7z) {
    bk::CacheArchivePtr zip = placeZip({{"a/b/c.png", "png"}, {"top.txt", "t", true}});
    // Creating the object opens nothing; listFiles opens the archive, and getArchive then returns
    // that same object until closeArchive drops it.
    EXPECT_TRUE(zip->archive.isNull());
    lang::DStringArrayPtr names = zip->listFiles();
    ASSERT_FALSE(names.isNull());
    ASSERT_EQ(names->length(), 2);
    EXPECT_EQ(utf8(DStringPtr(names->elementAt(0))), "a/b/c.png");
    EXPECT_FALSE(zip->archive.isNull());
    EXPECT_EQ(zip->getArchive().raw(), zip->archive.raw());
    zip->closeArchive();
    EXPECT_TRUE(zip->archive.isNull());

    std::ifstream in(fs::path(K7Q_TEST_SOURCE_DIR) / "tests/sdk/content/data/set.7z", std::ios::binary);
    bk::CacheArchivePtr seven = placeArchive("set.7z", Bytes(std::istreambuf_iterator<char>(in), {}));
    EXPECT_NE(dynamic_cast<io::D7zipArchive*>(seven->getArchive().raw()), nullptr);
    EXPECT_EQ(seven->listFiles()->length(), 2);

    bk::CacheArchivePtr gone = placeZip({{"x", "y"}}, "gone.zip");
    // The file vanishes after the object is made but before the first opening. Both calls then
    // give null, so callers must check the list for null, not just for length zero.
    fs::remove(cache() / "gone.zip");
    EXPECT_TRUE(gone->getArchive().isNull());
    EXPECT_TRUE(gone->listFiles().isNull());
}

}  // namespace
}  // namespace qmt::test
