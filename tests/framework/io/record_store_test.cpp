#include <sys/stat.h>

#include "engine/core/crt/crt.h"
#include "tests/framework/io/io_fixture.h"

namespace qmt::test {
namespace {

using microedition::rms::DRecordStore;
using microedition::rms::DRecordStorePtr;

using RecordStores = IoTest;

// Each value becomes four bytes, highest first, by shifts of 24, 16, 8 and 0: 5 gives 00 00 00 05
// and -1 gives FF FF FF FF.
Bytes be32(std::initializer_list<int32_t> values) {
    Bytes out;
    for (int32_t v : values)
        for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
    return out;
}
// The left side is taken by value and returned, so a chain such as be32(...) + "hello" + be32(...)
// builds one image from left to right. Literals come here through std::string and so end at their
// first zero byte.
Bytes operator+(Bytes a, const std::string& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
// Built from the range and not from a C string, so the many zero bytes of an image stay in and
// whole files can be compared with what get returns.
std::string text(const Bytes& b) { return std::string(b.begin(), b.end()); }

// Creating a store writes a file of no bytes at once. After two adds the file is 29 bytes: four
// words, "hello", two words. The record of length 0 still takes an id and a length word.
TEST_F(RecordStores, CreatedStoreStartsEmptyAndSavesTheCurrentForm) {
    DRecordStorePtr store = DRecordStore::openRecordStore(str("prefs"), true);
    EXPECT_TRUE(fs::exists(ram() / "rms" / "prefs"));
    EXPECT_EQ(fs::file_size(ram() / "rms" / "prefs"), 0u);
    // Offset 1 and length 5 cut "hello" out of the six bytes; ids start at 1.
    EXPECT_EQ(store->addRecord(arrayOf("xhello"), 1, 5), 1);
    EXPECT_EQ(store->addRecord(arrayOf(""), 0, 0), 2);
    store->closeRecordStore();
    EXPECT_EQ(get(ram() / "rms" / "prefs"), text(be32({-1, 2, 1, 5}) + "hello" + be32({2, 0})));
    EXPECT_FALSE(fs::exists(ram() / "rms" / ".prefs.tmp"));

    DRecordStorePtr again = DRecordStore::openRecordStore(str("prefs"), false);
    // The closed store is still held here, so its address can't have been used again and different
    // pointers do mean a different object.
    EXPECT_NE(again.raw(), store.raw());
    EXPECT_EQ(bytesOf(again->getRecord(1)), (Bytes{'h', 'e', 'l', 'l', 'o'}));
    EXPECT_EQ(again->getNextRecordID(), 3);
    again->closeRecordStore();
}

// Two opens need two closes: after the first the shared object still takes records. After the
// second it is closed for every holder, and reading, adding or closing again raises, although b
// still keeps the object alive.
TEST_F(RecordStores, OpensShareOneObjectUntilTheLastClose) {
    DRecordStorePtr a = DRecordStore::openRecordStore(str("s"), true);
    DRecordStorePtr b = DRecordStore::openRecordStore(str("s"), false);
    EXPECT_EQ(a.raw(), b.raw());
    a->closeRecordStore();
    EXPECT_EQ(b->addRecord(arrayOf("z"), 0, 1), 1);
    b->closeRecordStore();
    EXPECT_EQ(raised([&] { b->getRecord(1); }), lang::DRecordStoreNotOpenException);
    EXPECT_EQ(raised([&] { b->closeRecordStore(); }), lang::DRecordStoreNotOpenException);
    EXPECT_EQ(raised([&] { b->addRecord(arrayOf("z"), 0, 1); }), lang::DRecordStoreNotOpenException);
}

TEST_F(RecordStores, OlderFormAndIdOrderAreRead) {
    // Older form: count 3, then only length and bytes for each record, so ids follow from
    // position: 1 is "a", 2 is "bb", 3 is empty.
    put(ram() / "rms" / "old", be32({3, 1}) + "a" + be32({2}) + "bb" + be32({0}));
    DRecordStorePtr old = DRecordStore::openRecordStore(str("old"), false);
    EXPECT_EQ(bytesOf(old->getRecord(2)), (Bytes{'b', 'b'}));
    EXPECT_EQ(old->getRecord(3)->length(), 0);
    EXPECT_EQ(old->addRecord(arrayOf("d"), 0, 1), 4);
    old->closeRecordStore();
    // The save after the add turns the file into the current form, -1 first and then the new count
    // of 4.
    EXPECT_EQ(get(ram() / "rms" / "old").substr(0, 8), text(be32({-1, 4})));

    // The records stand in the file as id 5, then id 2. The next id is 3 and not 6, so a gap below
    // the highest id can be handed out, and id 4 is asked for to show that a gap raises.
    put(rom() / "rms" / "ids", be32({-1, 2, 5, 1}) + "x" + be32({2, 1}) + "y");
    DRecordStorePtr ids = DRecordStore::openRecordStore(str("ids"), false);
    EXPECT_EQ(ids->getNextRecordID(), 3);
    EXPECT_EQ(bytesOf(ids->getRecord(5)), Bytes{'x'});
    EXPECT_EQ(raised([&] { ids->getRecord(4); }), lang::DInvalidRecordIDException);
    // What getRecord hands out is a copy: writing into it must not change the stored record.
    lang::DbyteArrayPtr copy = ids->getRecord(2);
    copy->data()[0] = 'Q';
    EXPECT_EQ(bytesOf(ids->getRecord(2)), Bytes{'y'});
    ids->closeRecordStore();
    EXPECT_FALSE(fs::exists(ram() / "rms" / "ids")) << "a store with nothing added is not written";

    // Added records pass over the ids the file's records have: none is written over.
    ids = DRecordStore::openRecordStore(str("ids"), false);
    EXPECT_EQ(ids->addRecord(arrayOf("3"), 0, 1), 3);
    EXPECT_EQ(ids->addRecord(arrayOf("4"), 0, 1), 4);
    EXPECT_EQ(ids->addRecord(arrayOf("6"), 0, 1), 6);
    EXPECT_EQ(bytesOf(ids->getRecord(5)), Bytes{'x'});
    // Two records came from the file and three were added under 3, 4 and 6.
    EXPECT_EQ(ids->getNumRecords(), 5);
    ids->closeRecordStore();
}

TEST_F(RecordStores, TruncatedOrCorruptFilesRaiseAndStayAsTheyWere) {
    // In the third case the length 0x7FFFFFF0 added to the 16 bytes before it gives 0x80000000,
    // one more than a signed 32-bit number holds. A bounds check that adds first would wrap and
    // let it through; comparing the length with the bytes left doesn't.
    const Bytes cases[] = {
        be32({-1, 2, 1, 3}) + "abc" + be32({2, 4}) + "de",  // ends inside a record
        be32({-1, 1, 1}),                                     // ends before a length
        be32({-1, 1, 1, 0x7FFFFFF0}) + "abc",                 // length beyond the file
        be32({-1, -3}),                                       // negative count
        be32({1, 1}) + "a" + "junk",                          // bytes behind the last record
        Bytes{0xFF, 0xFF},                                    // not even a count
        be32({-1, 1, 0x7FFFFFFF, 1}) + "z",                   // an id with no next one
    };
    for (const Bytes& bytes : cases) {
        // The rounds share one name, so a store left registered by a failed open would show up in
        // the next round as an open that doesn't raise.
        put(ram() / "rms" / "bad", bytes);
        // Even with the create flag set, a damaged file must raise and not be taken for a missing
        // one, as a new empty store would wipe it.
        EXPECT_EQ(raised([] { DRecordStore::openRecordStore(str("bad"), true); }), lang::DRecordStoreException);
        EXPECT_EQ(get(ram() / "rms" / "bad"), text(bytes));
    }
}

// The store is saved once with "first", then gets a second record whose save can't succeed. The
// file must still be the first image, byte for byte.
TEST_F(RecordStores, FailedSaveKeepsTheOldFile) {
    DRecordStorePtr store = DRecordStore::openRecordStore(str("keep"), true);
    store->addRecord(arrayOf("first"), 0, 5);
    store->closeRecordStore();
    std::string saved = get(ram() / "rms" / "keep");

    store = DRecordStore::openRecordStore(str("keep"), false);
    store->addRecord(arrayOf("second"), 0, 6);
    // A folder in the temporary file's place makes the save fail before anything is replaced.
    put(ram() / "rms" / ".keep.tmp" / "blocker", "x");
    // put made .keep.tmp a folder with a file in it, which can be neither opened for writing nor
    // unlinked like a file, so the close has to report the failure.
    EXPECT_EQ(raised([&] { store->closeRecordStore(); }), lang::DRecordStoreException);
    EXPECT_EQ(get(ram() / "rms" / "keep"), saved);
}

TEST_F(RecordStores, SaveCutOffBeforeItsRenameIsFinishedAtOpen) {
    // Only the hidden file exists, holding a whole image with one record under id 7. Opening
    // without the create flag must still find the store, and the file has its real name before the
    // store is closed.
    put(ram() / "rms" / ".cut.tmp", be32({-1, 1, 7, 2}) + "ok");
    DRecordStorePtr store = DRecordStore::openRecordStore(str("cut"), false);
    EXPECT_EQ(bytesOf(store->getRecord(7)), (Bytes{'o', 'k'}));
    EXPECT_TRUE(fs::exists(ram() / "rms" / "cut"));
    EXPECT_FALSE(fs::exists(ram() / "rms" / ".cut.tmp"));
    store->closeRecordStore();
}

// A kill at any step of a store's replacing write: it opens with its records as saved before
// or after, never empty; deleted after the kill, it does not come back.
TEST_F(RecordStores, AKillWhileAStoreIsSavedLeavesItAsBeforeOrAfter) {
    // kNone is the end of the range, not a step to stop at. Each round deletes the store at its
    // end, so the next one starts from nothing and its count can only be 1 or 2.
    for (int step = 0; step < int(zu::ReplaceStep::kNone); ++step) {
        SCOPED_TRACE(step);
        DRecordStorePtr store = DRecordStore::openRecordStore(str("killed"), true);
        store->addRecord(arrayOf("first"), 0, 5);
        store->closeRecordStore();
        store = DRecordStore::openRecordStore(str("killed"), false);
        store->addRecord(arrayOf("second"), 0, 6);
        // Set only now, after the first save has gone through whole, so the stop falls into the
        // save that replaces "first" alone with both records.
        zu::ReplaceStopBefore(zu::ReplaceStep(step));
        // The outcome is dropped on purpose: the case asks only what the next open finds, whether
        // or not the close raised.
        raised([&] { store->closeRecordStore(); });
        store = DRecordStore::openRecordStore(str("killed"), false);
        const int n = store->getNumRecords();
        // One record is the state before the save, two the state after it; 0 would mean that both
        // were lost.
        EXPECT_TRUE(n == 1 || n == 2) << n;
        store->closeRecordStore();
        DRecordStore::deleteRecordStore(str("killed"));
        // A hidden file that outlived the delete would be finished into a store by this open, as
        // in the case above.
        EXPECT_EQ(raised([] { DRecordStore::openRecordStore(str("killed"), false); }),
                  lang::DRecordStoreNotFoundException);
    }
}

// A save of the bytes the file already holds leaves that file in place (the same file, no
// hidden one beside it); a save of other bytes replaces it.
TEST_F(RecordStores, SavingWhatTheFileHoldsLeavesItInPlace) {
    const fs::path file = ram() / "rms" / "same";
    // The inode number tells a file left alone from one replaced by another with the same bytes,
    // which comparing contents can't do. A missing file gives 0.
    auto inode = [&] {
        struct stat st {};
        return ::stat(file.c_str(), &st) == 0 ? st.st_ino : ino_t(0);
    };
    DRecordStorePtr a = DRecordStore::openRecordStore(str("same"), true);
    DRecordStorePtr b = DRecordStore::openRecordStore(str("same"), false);
    a->addRecord(arrayOf("abc"), 0, 3);
    a->closeRecordStore();
    const ino_t first = inode();
    // a's close already saved the record while b was open, so this second close has the same bytes
    // to save.
    b->closeRecordStore();
    EXPECT_EQ(inode(), first) << "the last opener's close saves the same records again";

    const std::string saved = text(be32({-1, 1, 1, 3}) + "abc");
    // Replacing makes the store a single record with id 1. With "abc" that is the image already on
    // disk, so the file stays; "abcd" changes the length word to 4 and adds a byte, so a new file
    // takes its place.
    DRecordStore::replaceRecordStore(str("same"), arrayOf("abc"));
    EXPECT_EQ(get(file), saved);
    EXPECT_EQ(inode(), first);
    DRecordStore::replaceRecordStore(str("same"), arrayOf("abcd"));
    EXPECT_EQ(get(file), text(be32({-1, 1, 1, 4}) + "abcd"));
    EXPECT_NE(inode(), first);
    DRecordStore::replaceRecordStore(str("same"), arrayOf("abc"));
    EXPECT_EQ(get(file), saved) << "a file longer than the bytes is no match";
    for (const char* aside : {".same.new", ".same.tmp", ".same.old"}) EXPECT_FALSE(fs::exists(ram() / "rms" / aside));
}

// Three failures are told apart: no such store, a store still open, and a null name. Creating the
// store already put its file on disk, so the delete after the close has something to remove though
// no record was added.
TEST_F(RecordStores, DeleteOnlyWhenClosed) {
    EXPECT_EQ(raised([] { DRecordStore::deleteRecordStore(str("gone")); }), lang::DRecordStoreNotFoundException);
    DRecordStorePtr store = DRecordStore::openRecordStore(str("gone"), true);
    EXPECT_EQ(raised([] { DRecordStore::deleteRecordStore(str("gone")); }), lang::DRecordStoreException);
    store->closeRecordStore();
    DRecordStore::deleteRecordStore(str("gone"));
    EXPECT_FALSE(fs::exists(ram() / "rms" / "gone"));
    EXPECT_EQ(raised([] { DRecordStore::openRecordStore(str("gone"), false); }), lang::DRecordStoreNotFoundException);
    EXPECT_EQ(raised([] { DRecordStore::deleteRecordStore(nullptr); }), lang::DIllegalArgumentException);
}

// The quiet helpers turn each failure into a plain return. Quiet doesn't mean forced: an open
// store is still refused, so its file must remain until the delete that follows the close.
TEST_F(RecordStores, QuietDeleteAndCloseSwallowTheStoresFailures) {
    using microedition::rms::closeRecordStoreQuietly;
    using microedition::rms::deleteRecordStoreByName;
    EXPECT_EQ(raised([] { deleteRecordStoreByName(str("quiet")); }), 0u) << "missing";
    EXPECT_EQ(raised([] { deleteRecordStoreByName(nullptr); }), 0u) << "no name";
    DRecordStorePtr store = DRecordStore::openRecordStore(str("quiet"), true);
    EXPECT_EQ(raised([] { deleteRecordStoreByName(str("quiet")); }), 0u) << "open";
    EXPECT_TRUE(fs::exists(ram() / "rms" / "quiet"));
    EXPECT_EQ(closeRecordStoreQuietly(store), 0);
    EXPECT_EQ(store->openCount(), 0);
    // Starts at -1 so that the 0 below is known to come from the call.
    int32_t again = -1;
    EXPECT_EQ(raised([&] { again = closeRecordStoreQuietly(store); }), 0u) << "closed twice";
    EXPECT_EQ(again, 0);
    EXPECT_EQ(closeRecordStoreQuietly(nullptr), 0);
    deleteRecordStoreByName(str("quiet"));
    EXPECT_FALSE(fs::exists(ram() / "rms" / "quiet"));
}

TEST_F(RecordStores, NamesThatWouldLeaveTheFolderAreRefused) {
    put(ram() / "UserDefaults.ini", "settings");
    // The last name has units whose low bytes are 2E 2E 2F, so code that cut each unit to a byte
    // would read it as "../x". The check has to hold for the name as it is used for the path.
    for (const char16_t* name : {u"", u"../UserDefaults.ini", u"a/b", u"a\\b", u".hidden", u"..", u"\u022E\u022E\u012Fx"})
        EXPECT_EQ(raised([&] { DRecordStore::openRecordStore(lang::DStringPtr(name), true); }),
                  lang::DIllegalArgumentException);
    EXPECT_EQ(raised([] { DRecordStore::openRecordStore(nullptr, true); }), lang::DIllegalArgumentException);
    EXPECT_EQ(get(ram() / "UserDefaults.ini"), "settings");
}

TEST_F(RecordStores, LinksInTheStoreFolderLeadNothingOutOfIt) {
    // Outside the ram folder but still under base_, so the teardown removes it too.
    const fs::path outside = base_ / "outside";
    put(outside / "victim", "");  // reads as an empty store
    // A store whose name links outside: saving replaces the link with the store, deleting
    // takes the link; the file it named stays as it was.
    fs::create_directories(ram() / "rms");
    fs::create_symlink(outside / "victim", ram() / "rms" / "linked");
    DRecordStorePtr store = DRecordStore::openRecordStore(str("linked"), true);
    store->addRecord(arrayOf("x"), 0, 1);
    store->closeRecordStore();
    EXPECT_FALSE(fs::is_symlink(ram() / "rms" / "linked"));
    EXPECT_EQ(get(outside / "victim"), "");
    // The save left a real file here; it has to go before the link can be made again for the
    // delete.
    fs::remove(ram() / "rms" / "linked");
    fs::create_symlink(outside / "victim", ram() / "rms" / "linked");
    DRecordStore::deleteRecordStore(str("linked"));
    // symlink_status looks at the link itself, so a link left behind would be seen whatever it
    // points to.
    EXPECT_FALSE(fs::exists(fs::symlink_status(ram() / "rms" / "linked")));
    EXPECT_TRUE(fs::exists(outside / "victim"));
    // The whole folder a link: no store is written through it.
    DRecordStore::releaseStatics();
    fs::remove_all(ram() / "rms");
    fs::create_directory_symlink(outside, ram() / "rms");
    // Open, add or close may be the one that raises; the case only asks that the failure is
    // reported and that nothing lands in the folder behind the link.
    EXPECT_NE(raised([] {
                  DRecordStorePtr s = DRecordStore::openRecordStore(str("prefs"), true);
                  s->addRecord(arrayOf("y"), 0, 1);
                  s->closeRecordStore();
              }),
              0u);
    EXPECT_FALSE(fs::exists(outside / "prefs"));
    EXPECT_EQ(get(outside / "victim"), "");
}

TEST_F(RecordStores, DroppedStoreLeavesTheListAndIsSaved) {
    {
        DRecordStorePtr store = DRecordStore::openRecordStore(str("drop"), true);
        // The returned pointer is dropped at once, but the open still counts. With two opens and
        // one close, the store is still open when the last pointer to it goes.
        DRecordStore::openRecordStore(str("drop"), false);
        store->addRecord(arrayOf("kept"), 0, 4);
        store->closeRecordStore();
    }
    EXPECT_EQ(get(ram() / "rms" / "drop"), text(be32({-1, 1, 1, 4}) + "kept"));
    DRecordStorePtr fresh = DRecordStore::openRecordStore(str("drop"), false);
    // A count of 1 shows a new object; finding the dropped one in the list would have made it 2.
    EXPECT_EQ(fresh->openCount(), 1);
    fresh->closeRecordStore();
}

TEST_F(RecordStores, StoreFromTheDataDriveIsSavedOnTheWritableOne) {
    put(rom() / "rms" / "shipped", be32({-1, 1, 1, 1}) + "s");
    DRecordStorePtr store = DRecordStore::openRecordStore(str("shipped"), false);
    store->addRecord(arrayOf("t"), 0, 1);
    store->closeRecordStore();
    EXPECT_EQ(get(ram() / "rms" / "shipped"), text(be32({-1, 2, 1, 1}) + "s" + be32({2, 1}) + "t"));
    EXPECT_EQ(get(rom() / "rms" / "shipped"), text(be32({-1, 1, 1, 1}) + "s"));
    DRecordStorePtr again = DRecordStore::openRecordStore(str("shipped"), false);
    EXPECT_EQ(again->getNumRecords(), 2);
    again->closeRecordStore();
}

}  // namespace
}  // namespace qmt::test
