/*
 * Tests the storage side of `CacheLoader` against a real folder tree: a test puts files below the
 * fixture's cache folder, calls the loader with names relative to that folder, then compares what
 * is on disk byte by byte. The entry list is covered from three sides: its byte layout, a
 * truncated file and an interrupted replacement. The conversion tests build files of the older
 * layout by hand and let `initCacheDir` turn them into the present ones, with `cache.ver`
 * recording that this was done.
 */
#include <algorithm>
#include <functional>

#include "engine/core/crt/crt.h"
#include "sdk/content/cache/cache_converter.h"
#include "sdk/content/cache/cache_index.h"
#include "tests/sdk/content/cache_fixture.h"

namespace qmt::test {
namespace {

using bk::CacheLoader;
using lang::DStringPtr;

TEST_F(CacheTest, FolderOfTheGameUnderTheResourcePathWithItsUnpackedRoot) {
    EXPECT_EQ(utf8(CacheLoader::getCacheDir()), "/files/1234");
    EXPECT_EQ(utf8(CacheLoader::getUnpackedDir()), "/files/1234/unpacked");
    // Asking for the two paths creates nothing; the folder appears only with `ensureCacheDir`.
    EXPECT_FALSE(fs::exists(cache()));
    EXPECT_TRUE(CacheLoader::ensureCacheDir());
    EXPECT_TRUE(fs::is_directory(cache()));
    EXPECT_EQ(fs::file_size(cache() / ".nomedia"), 0u);
    // A second call empties `.nomedia` again, so nothing stored under that name survives.
    put(cache() / ".nomedia", "x");
    EXPECT_TRUE(CacheLoader::ensureCacheDir());
    EXPECT_EQ(fs::file_size(cache() / ".nomedia"), 0u);
}

TEST_F(CacheTest, FilesAreWrittenWholeAndReadBack) {
    ASSERT_TRUE(CacheLoader::ensureCacheDir());
    EXPECT_TRUE(CacheLoader::writeCacheFile(str("a.bin"), arrayOf(std::string("abc"))));
    // The second text is one byte longer than the first; reading back exactly "wxyz" shows the
    // file was replaced, neither appended to nor cut at the old length. The temporary name used on
    // the way must be gone afterwards.
    EXPECT_TRUE(CacheLoader::writeCacheFile(str("a.bin"), arrayOf(std::string("wxyz"))));
    EXPECT_EQ(get(cache() / "a.bin"), "wxyz");
    EXPECT_FALSE(fs::exists(cache() / ".a.bin.tmp"));
    EXPECT_EQ(bytesOf(CacheLoader::readCacheFile(str("a.bin"))), Bytes({'w', 'x', 'y', 'z'}));
    EXPECT_EQ(CacheLoader::getCacheFileSize(str("a.bin")), 4);

    // An empty file reads as null just like a missing one, so a null result does not tell a caller
    // whether the file exists.
    put(cache() / "empty", "");
    EXPECT_TRUE(CacheLoader::readCacheFile(str("empty")).isNull());
    EXPECT_TRUE(CacheLoader::readCacheFile(str("none")).isNull());
    EXPECT_TRUE(CacheLoader::openCacheInput(str("none")).isNull());
    EXPECT_EQ(CacheLoader::getCacheFileSize(str("none")), 0);
    // Writing does not create parent folders: with `no/folder` absent the call reports false.
    EXPECT_FALSE(CacheLoader::writeCacheFile(str("no/folder/f"), arrayOf(std::string("x"))));
}

// A kill at any step of the replacing write: the entry list reads back as it was or as it
// was to become, never as nothing; a file deleted after the kill does not come back.
TEST_F(CacheTest, AKillWhileTheEntryListIsReplacedLeavesTheOldListOrTheNew) {
    ASSERT_TRUE(CacheLoader::ensureCacheDir());
    // Builds n records with versions 0 to n-1, so the size of a loaded list alone tells which save
    // it came from.
    const auto listOf = [](int n) {
        util::DVectorPtr records(new util::DVector);
        for (int i = 0; i < n; ++i) records->addElement(lang::DObjectPtr(new bk::CacheEntryRecord(i, str("s"), str("t"))));
        return records;
    };
    for (int step = 0; step < int(zu::ReplaceStep::kNone); ++step) {
        SCOPED_TRACE(step);
        CacheLoader::saveEntryRecords(listOf(1));
        // The stop is set after the one-record save of this round, so the write it is aimed at is
        // the replacement by two records. Depending on the step, 1 or 2 records may be read back;
        // 0 would mean that both lists were lost.
        zu::ReplaceStopBefore(zu::ReplaceStep(step));
        CacheLoader::saveEntryRecords(listOf(2));
        const int n = CacheLoader::loadEntryRecords()->size();
        EXPECT_TRUE(n == 1 || n == 2) << n;
        // Deleting has to cover whatever the interrupted write left aside as well. If a leftover
        // remained readable, the next load would bring the deleted list back instead of returning
        // an empty one.
        EXPECT_TRUE(CacheLoader::deleteCacheFile(DStringPtr(CacheLoader::kEntriesFile)));
        EXPECT_EQ(CacheLoader::loadEntryRecords()->size(), 0);
    }
}

TEST_F(CacheTest, DeletingAFolderTakesEverythingInIt) {
    put(cache() / "unpacked" / "a" / "b" / "c.png", "c");
    put(cache() / "unpacked" / "top.txt", "t");
    put(cache() / "keep.txt", "k");
    EXPECT_TRUE(CacheLoader::deleteCacheFile(str("unpacked")));
    EXPECT_FALSE(fs::exists(unpacked()));
    EXPECT_TRUE(fs::exists(cache() / "keep.txt"));
    EXPECT_FALSE(CacheLoader::deleteCacheFile(str("none")));
}

// Links in the cache folder, made by anything but the cache: deleting, writing and appending
// stay inside the folder, and deleting a link takes the link alone; nothing is read through
// one (an archive's size would go to the server as the start of its range).
TEST_F(CacheTest, LinksInTheCacheNeverLetAChangeOrAReadOutOfIt) {
    const fs::path outside = base_ / "outside";
    // Directory iteration has no fixed order, so the names are sorted before they are compared
    // with the expected list.
    auto outsideFiles = [&] {
        std::vector<std::string> names;
        for (auto& e : fs::recursive_directory_iterator(outside)) names.push_back(fs::relative(e.path(), outside).string());
        std::sort(names.begin(), names.end());
        return names;
    };
    // `succeeds` is the value `act` must return. In the size and read rows `act` returns true when
    // something was obtained through the link, so false is the wanted outcome there.
    const struct {
        const char* what;
        const char* link;    // below the cache folder
        const char* target;  // below outside
        std::function<bool()> act;
        bool succeeds;
    } cases[] = {
        {"deleting a name that links to a folder", "data0.zip", "", [] { return CacheLoader::deleteCacheFile(str("data0.zip")); },
         true},
        {"deleting a folder that holds a link", "unpacked/gfx", "",
         [] { return CacheLoader::deleteCacheFile(str("unpacked")); }, true},
        {"deleting through a linked folder", "unpacked", "",
         [] { return CacheLoader::deleteCacheFile(str("unpacked/gfx/a.png")); }, false},
        {"deleting a name that links to a file", "data0.zip.state", "gfx/a.png",
         [] { return CacheLoader::deleteCacheFile(str("data0.zip.state")); }, true},
        {"writing a file through a linked folder", "unpacked", "",
         [] { return CacheLoader::writeCacheFile(str("unpacked/gfx/a.png"), arrayOf(std::string("evil"))); }, false},
        {"the size of a linked archive", "data0.zip", "gfx/a.png",
         [] { return CacheLoader::getCacheFileSize(str("data0.zip")) != 0; }, false},
        {"reading a linked state file", "data0.zip.state", "gfx/a.png",
         [] { return !CacheLoader::readCacheFile(str("data0.zip.state")).isNull(); }, false},
        {"reading a linked state file that a kill left aside", ".data0.zip.state.tmp", "gfx/a.png",
         [] { return !CacheLoader::readCacheFile(str("data0.zip.state")).isNull(); }, false},
        {"appending to a linked archive", "data0.zip", "gfx/a.png",
         [] {
             // A null stream means the append was refused. If one is handed out, it is closed
             // here, before the files outside are checked.
             const io::DDataOutputStreamPtr out = CacheLoader::openCacheOutput(str("data0.zip"), true);
             if (out) out->close();
             return !out.isNull();
         },
         false},
    };
    for (const auto& c : cases) {
        // Both trees are rebuilt for each row, since the rows that refuse to act leave their link
        // in place and would disturb the next one.
        fs::remove_all(cache());
        fs::remove_all(outside);
        put(outside / "gfx" / "a.png", "png");
        put(cache() / "keep.txt", "k");
        fs::create_directories((cache() / c.link).parent_path());
        // An empty `target` makes the link point at the outside folder itself, otherwise at a file
        // in it.
        fs::create_symlink(outside / c.target, cache() / c.link);
        EXPECT_EQ(c.act(), c.succeeds) << c.what;
        EXPECT_EQ(outsideFiles(), (std::vector<std::string>{"gfx", "gfx/a.png"})) << c.what;
        EXPECT_EQ(get(outside / "gfx" / "a.png"), "png") << c.what;
        EXPECT_EQ(get(cache() / "keep.txt"), "k") << c.what;
        if (c.succeeds) {
            // `symlink_status` looks at the link, not at what it points to; a link left behind
            // with a missing target would otherwise count as deleted.
            EXPECT_FALSE(fs::exists(fs::symlink_status(cache() / c.link))) << c.what;
        }
    }
}

TEST(CacheNames, OnlyNamesThatStayInsideTheirFolderPass) {
    struct Case {
        const char* name;
        bool contained;
    };
    // The name is judged part by part, with both slash and backslash as separators: an empty name,
    // a leading separator and a part that is exactly "." or ".." are refused. Dots inside a longer
    // part pass, as in "x..y" and "..a/b". "a/.." is refused although it would resolve to the
    // folder itself.
    const Case cases[] = {
        {"a", true},          {"a/b/c.png", true},  {"x..y", true},       {"..a/b", true},
        {"a/.b", true},       {"a\\b", true},       {"", false},          {"../x", false},
        {"/abs", false},      {"\\abs", false},     {"a/../../x", false}, {"a\\..\\x", false},
        {"a/./b", false},     {"..", false},        {".", false},         {"a/..", false},
    };
    for (const Case& c : cases) EXPECT_EQ(CacheLoader::isContainedName(str(c.name)), c.contained) << c.name;
    EXPECT_FALSE(CacheLoader::isContainedName(nullptr));
}

TEST_F(CacheTest, EntryListKeepsEmptyTextsAsTheirMarker) {
    ASSERT_TRUE(CacheLoader::ensureCacheDir());
    util::DVectorPtr records(new util::DVector);
    records->addElement(lang::DObjectPtr(new bk::CacheEntryRecord(7, str("all"), str("data"))));
    // An empty text and a null one are both written as "<empty>" and both come back as "", so the
    // difference between them is not kept.
    records->addElement(lang::DObjectPtr(new bk::CacheEntryRecord(-2, str(""), nullptr)));
    CacheLoader::saveEntryRecords(records);
    // The file holds the record count, then version, set and type for each record. Version -2 is
    // stored as its two's complement, 0xFFFFFFFE.
    const Bytes golden = cat({be32(2), be32(7), utfBytes("all"), utfBytes("data"), be32(0xFFFFFFFE),
                              utfBytes("<empty>"), utfBytes("<empty>")});
    EXPECT_EQ(get(cache() / "cache.entries"), text(golden));

    // Cut inside the second record: the first one is kept.
    put(cache() / "cache.entries", Bytes(golden.begin(), golden.end() - 3));
    // The count at the front still says 2, so the reader must cope with data ending early. The
    // three missing bytes belong to the second record's type, and that record is dropped whole.
    util::DVectorPtr read = CacheLoader::loadEntryRecords();
    ASSERT_EQ(read->size(), 1);
    auto* first = static_cast<bk::CacheEntryRecord*>(read->elementAt(0));
    EXPECT_EQ(first->version, 7);
    EXPECT_EQ(utf8(first->set), "all");
    EXPECT_EQ(utf8(first->type), "data");

    put(cache() / "cache.entries", golden);
    read = CacheLoader::loadEntryRecords();
    ASSERT_EQ(read->size(), 2);
    EXPECT_EQ(utf8(static_cast<bk::CacheEntryRecord*>(read->elementAt(1))->set), "");
    EXPECT_EQ(utf8(static_cast<bk::CacheEntryRecord*>(read->elementAt(1))->type), "");
    // A missing file gives an empty list, not null, so the result can be asked for its size
    // directly.
    fs::remove(cache() / "cache.entries");
    EXPECT_EQ(CacheLoader::loadEntryRecords()->size(), 0);
}

TEST_F(CacheTest, OlderLayoutIsConvertedOnce) {
    const Bytes payload = contentset::IndexPayload({100, 0, 200, {{"data0.zip", 100, 0xCAFEF00D, 3, 0}}});
    // Records of the older list carry a third text after set and type ("note" for the first); the
    // conversion drops it.
    put(cache() / "cache.header.dat", cat({be32(2), be32(7), utfBytes("all"), utfBytes("data"), utfBytes("note"),
                                           be32(1), utfBytes("<empty>"), utfBytes("x"), utfBytes("")}));
    put(cache() / "x.info", cat({be32(9), be32(0xCAFEF00D), {1}}));
    put(cache() / "all.data.index.dat", payload);
    put(cache() / "other.bin", "left alone");

    CacheLoader::initCacheDir(1234);
    EXPECT_EQ(get(cache() / "cache.entries"),
              text(cat({be32(2), be32(7), utfBytes("all"), utfBytes("data"), be32(1), utfBytes("<empty>"),
                        utfBytes("x")})));
    // Of the older `x.info` only the second number and the final byte are carried over; the
    // leading 9 is dropped.
    EXPECT_EQ(get(cache() / "x.state"), text(cat({be32(0xCAFEF00D), {1}})));
    // The index payload itself is unchanged, but now has its length in front and a text behind it.
    // That text is empty here and comes back as the `url` of the loaded index.
    EXPECT_EQ(get(cache() / "all.data.cache.index"), text(cat({be32(uint32_t(payload.size())), payload, utfBytes("")})));
    EXPECT_EQ(get(cache() / "cache.ver"), text(be32(1)));
    EXPECT_EQ(get(cache() / "other.bin"), "left alone");
    for (const char* gone : {"cache.header.dat", "x.info", "all.data.index.dat"})
        EXPECT_FALSE(fs::exists(cache() / gone)) << gone;
    bk::CacheIndexPtr index = bk::CacheIndex::load(str("all"), str("data"));
    ASSERT_FALSE(index.isNull());
    EXPECT_EQ(utf8(index->url), "");

    // Converted: an old file showing up again stays.
    put(cache() / "y.info", cat({be32(0), be32(1), {0}}));
    // `cache.ver` already holds 1 from the first call, which is what keeps this call from
    // converting `y.info`.
    CacheLoader::initCacheDir(1234);
    EXPECT_TRUE(fs::exists(cache() / "y.info"));
    EXPECT_FALSE(fs::exists(cache() / "y.state"));
}

TEST_F(CacheTest, ConversionEndsAtADamagedFileAndIsNotTriedAgain) {
    put(cache() / "cache.ver", "\x00\x00");
    // Eight bytes, one short of the two numbers and a byte that `x.info` has above. No state file
    // is made from it and the old file stays, yet the version is still written, so a damaged file
    // cannot cause a new attempt at each start.
    put(cache() / "a.info", cat({be32(0), be32(5)}));
    CacheLoader::initCacheDir(1234);
    EXPECT_EQ(get(cache() / "cache.ver"), text(be32(1)));
    EXPECT_TRUE(fs::exists(cache() / "a.info"));
    EXPECT_FALSE(fs::exists(cache() / "a.state"));

    // No folder: nothing is made.
    CacheLoader::initCacheDir(99);
    EXPECT_FALSE(fs::exists(ram() / "files" / "99"));
}

}  // namespace
}  // namespace qmt::test
