/*
 * Drives the asynchronous unpack and checksum tasks by hand: a test adds a request to the queue,
 * runs scheduler passes until the listener has seen an end code, then checks the recorded calls
 * and the files on disk. Time comes from a fake clock, so the amount of work done per pass is
 * predictable. The checksum stream and the slice size calculation are tested directly, without the
 * scheduler. The last test goes the whole way round, from a source folder through built archives
 * and their index back to the same files.
 */
#include <zlib.h>

#include <algorithm>
#include <map>

#include "framework/ostrel/src/common/util/async_request.h"
#include "framework/ostrel/src/common/util/task_scheduler.h"
#include "sdk/content/cache/async_checksum_request.h"
#include "sdk/content/cache/async_unpack_request.h"
#include "sdk/content/cache/cache_index.h"
#include "sdk/content/cache/checked_input_stream.h"
#include "tests/sdk/content/cache_fixture.h"

namespace qmt::test {
namespace {

using bk::AsyncCheckSumRequest;
using bk::AsyncUnpackRequest;
using bk::CheckedInputStream;
using lang::DStringPtr;

// What the tasks report, one row per call.
class TaskListener : public lang::DObject {
public:
    // In `code`, 1 is progress, 2 the successful end and 3 failure. Unpacking leaves `checksum`
    // and `bytes` at 0, summing leaves `entry` empty. `pass` is the scheduler pass during which
    // the call came.
    struct Event {
        int32_t code;
        std::string entry;
        int32_t checksum;
        int32_t bytes;
        int64_t pass;
    };
    void unpacked(bk::CacheArchive*, int32_t code, lang::DString* entry, lang::DObject* user) {
        events.push_back({code, entry ? utf8(DStringPtr(entry)) : "", 0, 0, pass});
        // Stays true once any call has brought a non-null user object, so one check at the end
        // covers all calls.
        sawUser = sawUser || user;
    }
    void summed(int32_t checksum, int32_t bytes, int32_t code, lang::DObject* user) {
        events.push_back({code, "", checksum, bytes, pass});
        // Held as a plain pointer without a reference; the tests only compare its identity.
        lastUser = user;
    }
    // Any code but 1 counts as the end. A listener that has seen an end stays ended, so a test
    // that starts another task needs a new listener, or `runToEnd` would return without running a
    // pass.
    bool ended() const { return !events.empty() && events.back().code != 1; }
    std::vector<Event> events;
    int64_t pass = 0;
    bool sawUser = false;
    lang::DObject* lastUser = nullptr;
};

class CacheTaskTest : public CacheTest {
protected:
    void SetUp() override {
        CacheTest::SetUp();
        scheduler = util::DTaskScheduler::getInstance();
        ASSERT_NE(scheduler, nullptr);
        queue = new util::AsyncRequestQueue();
        listener = new TaskListener();
        // With a step of 0 the clock stands still, so a task sees no time pass unless the test
        // sets a step.
        fakeClockMs = 1000;
        fakeClockStepMs = 0;
    }
    void TearDown() override {
        // The scheduler comes from `getInstance` and is not made by the fixture, so work left over
        // from one test could run on into the next. Hence the cancel and one more pass, both
        // before the clock is put back.
        queue->cancelAll(0, false);
        scheduler->run();
        fakeClockMs = -1;
        fakeClockStepMs = 0;
        CacheTest::TearDown();
    }
    // Scheduler passes until the task reports its end (at most `limit`).
    void runToEnd(int limit = 1000) {
        for (int i = 0; i < limit && !listener->ended(); ++i) {
            ++listener->pass;
            scheduler->run();
        }
        // A fatal assertion in a helper leaves only the helper; the calling test carries on after
        // it.
        ASSERT_TRUE(listener->ended());
    }
    // The default allowance of 2^40 bytes is far beyond what these archives hold, so it matters
    // only to tests that pass their own. The callback is bound to the listener current at this
    // moment, so a new listener must be set before the call.
    void unpack(const bk::CacheArchivePtr& archive, int64_t allowance = int64_t{1} << 40) {
        fs::create_directories(unpacked());
        queue->add(new AsyncUnpackRequest(archive, str("/files/1234/unpacked"), new bk::UnpackAllowance(allowance),
                                          AsyncUnpackRequest::Completion::bind<&TaskListener::unpacked>(listener.raw()),
                                          lang::DObjectPtr(listener)));
    }
    // Folders are left out and the names sorted, so the result can be compared with a fixed list
    // whatever order the file system gives.
    std::vector<std::string> files() const {
        std::vector<std::string> out;
        for (auto& e : fs::recursive_directory_iterator(unpacked()))
            if (e.is_regular_file()) out.push_back(fs::relative(e.path(), unpacked()).generic_string());
        std::sort(out.begin(), out.end());
        return out;
    }

    util::DTaskScheduler* scheduler = nullptr;
    util::AsyncRequestQueuePtr queue;
    lang::DPtr<TaskListener> listener;
};

TEST_F(CacheTaskTest, UnpackWritesEveryEntryAndMakesItsFolders) {
    const std::string big(20000, 'q');
    unpack(placeZip({{"a/b/c.png", "png bytes"}, {"top.txt", big, true}, {"/lead.txt", "l"}}));
    runToEnd();
    // Three entries give three calls with code 1, followed by one call with code 2 and no entry
    // name.
    ASSERT_EQ(listener->events.size(), 4u);
    EXPECT_EQ(listener->events[0].entry, "a/b/c.png");
    EXPECT_EQ(listener->events[0].code, 1);
    EXPECT_EQ(listener->events[3].code, 2);
    EXPECT_EQ(listener->events[3].entry, "");
    // The user argument is null in every call, although `unpack` hands the request an object as
    // its last argument.
    EXPECT_FALSE(listener->sawUser);
    EXPECT_EQ(get(unpacked() / "a/b/c.png"), "png bytes");
    EXPECT_EQ(get(unpacked() / "top.txt"), big);
    // The leading separator of "/lead.txt" is gone by the time the name is checked, so the entry
    // lands directly in the unpacked folder and is not refused.
    EXPECT_EQ(get(unpacked() / "lead.txt"), "l");
    // The partial file lies beside the unpacked folder, not in it, so `files()` would not show one
    // left behind; it needs its own check.
    EXPECT_FALSE(fs::exists(cache() / "unpacked.part"));
    EXPECT_TRUE(queue->isEmpty());
}

TEST_F(CacheTaskTest, UnpackReads7zAndNeverRewritesAFile) {
    // The file is there before the archive is unpacked. Its entry is still reported with code 1,
    // like one that was written, but the content on disk stays "mine".
    put(unpacked() / "readme.txt", "mine");
    std::ifstream in(fs::path(K7Q_TEST_SOURCE_DIR) / "tests/sdk/content/data/set.7z", std::ios::binary);
    unpack(placeArchive("set.7z", Bytes(std::istreambuf_iterator<char>(in), {})));
    runToEnd();
    ASSERT_EQ(listener->events.size(), 3u);
    EXPECT_EQ(listener->events[1].entry, "readme.txt");
    EXPECT_EQ(listener->events[1].code, 1);
    EXPECT_EQ(listener->events[2].code, 2);
    EXPECT_EQ(get(unpacked() / "readme.txt"), "mine");
    EXPECT_EQ(get(unpacked() / "gfx/ui/button.png"), "PNGDATA-0123456789-0123456789\n");
}

TEST_F(CacheTaskTest, ArchiveWithoutEntriesIsDone) {
    unpack(placeZip({}));
    runToEnd();
    // With no entries there is no progress call, only the end.
    ASSERT_EQ(listener->events.size(), 1u);
    EXPECT_EQ(listener->events[0].code, 2);
}

TEST_F(CacheTaskTest, HostileNameFailsTheArchiveBeforeAnythingIsWritten) {
    // "//abs" reaches the cache as "/abs": the ZIP reader drops one leading separator.
    for (const char* name : {"../x", "//abs", "a/../../x", "a\\..\\x", "a/./b"}) {
        listener = new TaskListener();
        unpack(placeZip({{"first.txt", "1"}, {name, "evil"}}));
        runToEnd();
        // "first.txt" has a valid name and comes first, yet no progress is reported for it: the
        // names of the whole archive are checked before the first entry is written.
        ASSERT_EQ(listener->events.size(), 1u) << name;
        EXPECT_EQ(listener->events[0].code, 3) << name;
        EXPECT_TRUE(files().empty()) << name;
        // From the unpacked folder, "../x" and "a/../../x" would both resolve to `x` directly in
        // the cache folder.
        EXPECT_FALSE(fs::exists(cache() / "x")) << name;
        EXPECT_FALSE(fs::exists(cache() / "abs")) << name;
    }
}

TEST_F(CacheTaskTest, EntryThroughALinkInTheDestinationFailsTheArchive) {
    // A link that something else left in the unpacked folder, to a folder outside the cache.
    const fs::path outside = base_ / "outside";
    fs::create_directories(outside);
    fs::create_directories(unpacked());
    fs::create_directory_symlink(outside, unpacked() / "link");
    unpack(placeZip({{"first.txt", "1"}, {"link/evil.txt", "evil"}}));
    runToEnd();
    // The name "link/evil.txt" is valid in itself; only the state of the disk makes it
    // unacceptable. So, unlike with a refused name, "first.txt" may already have been reported,
    // and only the last code is checked.
    ASSERT_FALSE(listener->events.empty());
    EXPECT_EQ(listener->events.back().code, 3);
    EXPECT_TRUE(fs::is_empty(outside));
    EXPECT_FALSE(fs::exists(cache() / "unpacked.part"));
}

TEST_F(CacheTaskTest, UnpackStopsAtTheIndexsWordOnTheUnpackedSize) {
    // Small archives of big, well-packed entries: nothing past the allowance is written, and
    // the first entry that does not fit fails the archive.
    const std::string mib(1 << 20, 'z');
    // The three entries unpack to the same megabyte of one repeated letter, so the archive file is
    // small compared with the 3 MiB it would write.
    const auto zip = [&] { return placeZip({{"a.bin", mib, true}, {"b.bin", mib, true}, {"c.bin", mib, true}}); };
    // The allowance is 1048576 + 10000 = 1058576 bytes. `a.bin` uses 1048576 of them, and the
    // 10000 left are too few for `b.bin`, so the archive fails at the second entry and `c.bin` is
    // never reached.
    unpack(zip(), (1 << 20) + 10000);
    runToEnd();
    ASSERT_EQ(listener->events.size(), 2u);
    EXPECT_EQ(listener->events[0].entry, "a.bin");
    EXPECT_EQ(listener->events[1].code, 3);
    EXPECT_EQ(files(), std::vector<std::string>{"a.bin"});
    EXPECT_FALSE(fs::exists(cache() / "unpacked.part"));

    // A retry, or the next start, brings the same promise: what the earlier attempt left on
    // disk counts against it, so the bomb writes nothing more.
    listener = new TaskListener();
    unpack(zip(), (1 << 20) + 10000);
    runToEnd();
    // Whether `a.bin` is reported again is left open; what counts is that the attempt fails and
    // adds no file.
    ASSERT_FALSE(listener->events.empty());
    EXPECT_EQ(listener->events.back().code, 3);
    EXPECT_EQ(files(), std::vector<std::string>{"a.bin"});
}

TEST_F(CacheTaskTest, BrokenArchiveOrEntryFailsAndLeavesNoPartialFile) {
    unpack(placeArchive("junk.zip", Bytes(100, 7)));
    runToEnd();
    EXPECT_EQ(listener->events.back().code, 3);

    // A stored entry whose bytes were damaged fails its check: the entries before it stay,
    // nothing is left at its name, and a retry does not take it as unpacked.
    Bytes zip = zipwrite::ZipWriter::write({{"ok.txt", "fine"}, {"bad.txt", std::string(9000, 'b')}});
    // Sixteen letters in a row occur only in the entry's data, while the name "bad.txt" has a
    // single one. Changing one byte of stored data keeps all sizes and the archive's structure
    // intact, so only the checksum can tell.
    const std::string marker(16, 'b');
    auto at = std::search(zip.begin(), zip.end(), marker.begin(), marker.end());
    ASSERT_NE(at, zip.end());
    *at = 'X';
    listener = new TaskListener();
    unpack(placeArchive("bad.zip", zip));
    runToEnd();
    ASSERT_EQ(listener->events.size(), 2u);
    EXPECT_EQ(listener->events[0].entry, "ok.txt");
    EXPECT_EQ(listener->events[1].code, 3);
    EXPECT_EQ(files(), std::vector<std::string>{"ok.txt"});
    EXPECT_FALSE(fs::exists(cache() / "unpacked.part"));
}

TEST_F(CacheTaskTest, SliceTakesEntriesUntilFiftyMillisecondsHavePassed) {
    // A slice ends once 50 ms or more have passed since its start. At 20 ms per reading, the
    // readings after the entries show 20, 40 and 60, so three entries fit and two remain for the
    // next pass. At 25 ms the second entry reaches exactly 50, which already ends the slice: 2, 2,
    // 1. At 0 ms no limit is ever reached and all five go in one pass.
    struct Case {
        int64_t msPerClockReading;
        std::vector<size_t> entriesPerPass;
    };
    // The clock is read once at a slice's start and once after each entry.
    const Case cases[] = {{0, {5}}, {20, {3, 2}}, {25, {2, 2, 1}}, {60, {1, 1, 1, 1, 1}}};
    for (const Case& c : cases) {
        // Files from the previous case have the same names and would be taken as already unpacked,
        // so each case starts with an empty folder.
        fs::remove_all(unpacked());
        listener = new TaskListener();
        unpack(placeZip({{"1", "a"}, {"2", "b"}, {"3", "c"}, {"4", "d"}, {"5", "e"}}));
        fakeClockStepMs = c.msPerClockReading;
        runToEnd();
        fakeClockStepMs = 0;
        // Only passes that finished an entry get a row, in pass order; a pass that merely takes
        // the task in or reports the end does not show up in the counts.
        std::map<int64_t, size_t> perPass;
        for (const auto& e : listener->events)
            if (e.code == 1) ++perPass[e.pass];
        std::vector<size_t> counts;
        for (auto& [pass, n] : perPass) counts.push_back(n);
        EXPECT_EQ(counts, c.entriesPerPass) << c.msPerClockReading;
        EXPECT_EQ(listener->events.back().code, 2);
    }
}

TEST_F(CacheTaskTest, UnpackGoesOnWhilePausedAndCancelReportsNothing) {
    // At 60 ms per clock reading each slice ends after one entry, so the single working pass below
    // unpacks exactly one file.
    fakeClockStepMs = 60;
    unpack(placeZip({{"1", "a"}, {"2", "b"}, {"3", "c"}}));
    scheduler->setPaused(true);
    scheduler->run();  // takes the new task in
    scheduler->run();
    scheduler->setPaused(false);
    ASSERT_EQ(listener->events.size(), 1u);
    queue->cancelAll(0, false);
    // After the cancel neither a further entry nor an end code arrives, not even 3. The file
    // already written stays on disk.
    for (int i = 0; i < 5; ++i) scheduler->run();
    EXPECT_EQ(listener->events.size(), 1u);
    EXPECT_EQ(files(), std::vector<std::string>{"1"});
}

// A stream that says it holds more than it gives, and then raises the end of data.
class ShortStream final : public io::DByteArrayInputStream {
public:
    // `claimed` is what `available` answers throughout, however much has been read. `failure` is
    // the exception raised in place of the -1 that the base class returns at the end.
    ShortStream(const lang::DbyteArrayPtr& bytes, int32_t claimed, uint32_t failure)
        : DByteArrayInputStream(bytes), claimed_(claimed), failure_(failure) {}
    int32_t available() override { return claimed_; }
    int32_t read(void* buffer, int32_t length) override {
        int32_t r = DByteArrayInputStream::read(buffer, length);
        if (r == -1) lang::throwException(failure_);
        return r;
    }

private:
    int32_t claimed_;
    uint32_t failure_;
};

TEST_F(CacheTaskTest, ChecksumOfAFileEqualsZlibs) {
    std::string data(300000, '\0');
    // The pattern shifts every 251 bytes, so a block that is skipped, repeated or swapped is
    // likely to change the sum.
    for (size_t i = 0; i < data.size(); ++i) data[i] = char(i * 7 + i / 251);
    put(cache() / "a.zip", data);
    lang::DPtr<TaskListener> user(new TaskListener());
    // Time moves with each reading, which lets the slice size change between passes; the byte
    // counts must add up to the file size however it was divided.
    fakeClockStepMs = 1;
    queue->add(new AsyncCheckSumRequest(io::DInputStreamPtr(bk::CacheLoader::openCacheInput(str("a.zip"))),
                                        AsyncCheckSumRequest::Completion::bind<&TaskListener::summed>(listener.raw()),
                                        lang::DObjectPtr(user)));
    runToEnd();
    int64_t total = 0;
    for (const auto& e : listener->events)
        if (e.code == 1) total += e.bytes;
    EXPECT_EQ(total, int64_t(data.size()));
    const auto& last = listener->events.back();
    EXPECT_EQ(last.code, 2);
    // The progress calls have already accounted for every byte, so the end call has none left to
    // report.
    EXPECT_EQ(last.bytes, 0);
    EXPECT_EQ(uint32_t(last.checksum), crc32(0, reinterpret_cast<const Bytef*>(data.data()), uInt(data.size())));
    EXPECT_EQ(listener->lastUser, user.raw());
    EXPECT_TRUE(queue->isEmpty());
}

TEST_F(CacheTaskTest, ChecksumEndsWithWhatTheStreamStillOwedOrFails) {
    struct Case {
        uint32_t failure;
        int32_t code, checksum, bytes;
    };
    // The first slice takes exactly its 4096 bytes; the next read hits the end.
    const std::string data(4096, 'z');
    const int32_t crcOfData = int32_t(crc32(0, reinterpret_cast<const Bytef*>(data.data()), 4096));
    // The stream claims 5000 bytes and gives 4096. Raising the end of data counts as success, and
    // the last call reports the missing 5000 - 4096 = 904, so that the byte counts still reach the
    // claimed size. Another read failure gives code 3, with -1 for both checksum and bytes.
    const Case cases[] = {{lang::DEOFException, 2, crcOfData, 904}, {lang::DIOException, 3, -1, -1}};
    for (const Case& c : cases) {
        listener = new TaskListener();
        queue->add(new AsyncCheckSumRequest(new ShortStream(arrayOf(data), 5000, c.failure),
                                            AsyncCheckSumRequest::Completion::bind<&TaskListener::summed>(listener.raw()),
                                            nullptr));
        runToEnd();
        ASSERT_EQ(listener->events.size(), 2u);
        EXPECT_EQ(listener->events[0].bytes, 4096);
        EXPECT_EQ(listener->events[1].code, c.code);
        EXPECT_EQ(listener->events[1].checksum, c.checksum);
        EXPECT_EQ(listener->events[1].bytes, c.bytes);
    }
}

TEST(CacheChecksumChunk, FollowsTheMeasuredSpeedWithinItsBounds) {
    struct Case {
        int32_t chunk, elapsedMs, next;
    };
    // The expected values fit chunk * 50 / elapsed, kept between 4096 and 1048576: 10000 * 50 / 3
    // gives 166666, while 4096 * 50 / 1000 gives 204 and is raised to 4096. With an elapsed time
    // of zero or less there is no speed to measure, so the chunk doubles, up to the same upper
    // bound.
    const Case cases[] = {{4096, 0, 8192},         {8192, 100, 4096},       {4096, 1, 204800}, {4096, 1000, 4096},
                          {1048576, 0, 1048576},  {600000, 10, 1048576},  {10000, 3, 166666}, {4096, -5, 8192}};
    for (const Case& c : cases)
        EXPECT_EQ(AsyncCheckSumRequest::nextChunk(c.chunk, c.elapsedMs), c.next) << c.chunk << " " << c.elapsedMs;
}

TEST_F(CacheTest, CheckedStreamSumsWhatPassesAndLeavesItsSourceOpen) {
    const std::string data = "The quick brown fox jumps over the lazy dog";
    lang::DPtr<CheckedInputStream> s(new CheckedInputStream(new io::DByteArrayInputStream(arrayOf(data)), nullptr));
    EXPECT_EQ(s->available(), 43);
    EXPECT_EQ(s->read(), 'T');
    lang::DbyteArrayPtr buf(new lang::DbyteArray(10));
    EXPECT_EQ(s->read(buf, 2, 0), 0);
    EXPECT_EQ(s->skip(0), 0);
    // Offset 2 plus length 8 fills the ten-byte array exactly to its end, the largest range
    // allowed at that offset.
    EXPECT_EQ(s->read(buf, 2, 8), 8);
    char raw[4];
    EXPECT_EQ(s->read(raw, 4), 4);
    // 1 + 8 + 4 bytes have been read, so 30 of the 43 remain and the skip stops there. Skipped
    // bytes must enter the checksum too, as the value below is that of the whole sentence.
    EXPECT_EQ(s->skip(1000), 30);
    // Reads at the end return -1 and must leave the checksum untouched, which is why the value is
    // taken after them.
    EXPECT_EQ(s->read(raw, 4), -1);
    EXPECT_EQ(s->read(), -1);
    EXPECT_EQ(uint32_t(s->getChecksum()->getValue()), 0x414FA339u);
    s->close();
    s->reset();
    // Neither `close` nor `reset` takes the position back.
    EXPECT_EQ(s->getPosition(), 43);

    // The stream is already at its end here, so bad arguments must be rejected before the end of
    // data is considered; otherwise these calls would return -1. In the array form, offset 5 plus
    // length 6 is 11, one past the ten bytes.
    EXPECT_EQ(raised([&] { s->read(nullptr, 1); }), lang::DNullPointerException);
    EXPECT_EQ(raised([&] { s->read(raw, -1); }), lang::DIndexOutOfBoundsException);
    EXPECT_EQ(raised([&] { s->read(lang::DbyteArrayPtr(), 0, 1); }), lang::DNullPointerException);
    EXPECT_EQ(raised([&] { s->read(buf, 5, 6); }), lang::DIndexOutOfBoundsException);
    EXPECT_EQ(raised([&] { s->read(buf, -1, 1); }), lang::DIndexOutOfBoundsException);

    bk::CRC32Ptr given(new bk::CRC32());
    lang::DPtr<CheckedInputStream> withGiven(new CheckedInputStream(new io::DByteArrayInputStream(arrayOf(data)), given));
    // A checksum object passed in is used itself, not copied, so its owner can follow the sum. The
    // first stream was given null and had one of its own.
    EXPECT_EQ(withGiven->getChecksum().raw(), given.raw());
}

}  // namespace
}  // namespace qmt::test

namespace qmt::test {
namespace {

TEST_F(CacheTaskTest, ContentSetFromAFolderUnpacksToTheSameFiles) {
    std::string noisy(1500, '\0');
    for (size_t i = 0; i < noisy.size(); ++i) noisy[i] = char((i * 2654435761u) >> 13);
    const std::map<std::string, std::string> source = {
        {"a.txt", std::string(1000, 'a')}, {"img/b.png", noisy}, {"img/deep/c.bin", std::string(2000, 'c')}};
    for (const auto& [name, data] : source) put(base_ / "src" / name, data);

    std::vector<contentset::File> read;
    std::string error;
    ASSERT_TRUE(contentset::ReadFolder((base_ / "src").string(), &read, &error)) << error;
    ASSERT_EQ(read.size(), 3u);
    // Names are relative to the folder that was read, with forward slashes, and the order is
    // fixed: `img/b.png` comes between `a.txt` and `img/deep/c.bin`.
    EXPECT_EQ(read[1].name, "img/b.png");
    contentset::Options options;
    options.prefix = "all";
    // Counted by file size, 1000 + 1500 fills the 2500 bytes exactly and the 2000 of the third
    // file no longer fit. This agrees with the two archives expected below, holding two files and
    // one.
    options.archiveBytes = 2500;
    ASSERT_TRUE(contentset::WriteSet(contentset::Build(read, options), (base_ / "out").string(), "index.dat", &error))
        << error;

    bk::CacheIndexPtr index =
        bk::CacheIndex::parse(arrayOf(get(base_ / "out" / "index.dat")), str("all"), str("data"), str(""));
    ASSERT_FALSE(index.isNull());
    ASSERT_EQ(index->getArchiveCount(), 2);
    // The sum of the three source sizes: 1000 + 1500 + 2000.
    EXPECT_EQ(index->unpackedSize, 4500);
    int64_t total = 0;
    for (int i = 0; i < 2; ++i) {
        bk::CacheArchiveInfoPtr info = index->getArchiveInfo(i);
        const std::string bytes = get(base_ / "out" / utf8(info->name));
        EXPECT_EQ(utf8(info->name), "all" + std::to_string(i) + ".zip");
        // Size and checksum in the index describe the archive file as stored, not the files in it,
        // so they are compared with the bytes read from the output folder.
        EXPECT_EQ(info->size, int64_t(bytes.size()));
        EXPECT_EQ(info->crc, crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), uInt(bytes.size())));
        EXPECT_EQ(info->fileCount, i == 0 ? 2 : 1);
        total += info->size;
        listener = new TaskListener();
        unpack(placeArchive(utf8(info->name), Bytes(bytes.begin(), bytes.end())));
        runToEnd();
        EXPECT_EQ(listener->events.back().code, 2);
    }
    EXPECT_EQ(index->totalSize, total);
    // Checked only after both archives are done, since each brings just a part of the files into
    // the shared unpacked folder.
    for (const auto& [name, data] : source) EXPECT_EQ(get(unpacked() / name), data) << name;

    std::vector<contentset::File> none;
    // A folder that does not exist is an error, not an empty set.
    EXPECT_FALSE(contentset::ReadFolder((base_ / "missing").string(), &none, &error));
}

}  // namespace
}  // namespace qmt::test
