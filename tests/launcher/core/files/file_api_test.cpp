/*
 * Checks the contract of the public file calls: results, positions, end of file, errors and the
 * bytes that reach the host. Tests seed files with Put, work through a handle and compare the host
 * file with Get. That comparison comes after k7qFileClose where data was written, because writes
 * may wait in a cache until a flush or close. The device files /dev/zero and /dev/full on the host
 * provide an endless read and a failing write. A failed call is usually followed by
 * k7qFileGetError, which tells apart refusals that share a return value.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "file_fixture.h"

using namespace k7q;
using namespace k7q::test;

namespace {

class FileApiTest : public FileTest {};

TEST_F(FileApiTest, WriteThenReadBack) {
    int32_t h = k7qFileOpen("notes.txt", "wb");
    // Valid handles begin well above 0, which leaves 0 free to mean that the open failed.
    ASSERT_GE(h, K7Q_FILE_HANDLE_FIRST);
    EXPECT_EQ(k7qFileWrite("hello", 1, 5, h), 5u);
    EXPECT_EQ(k7qFileTell(h), 5);
    EXPECT_EQ(k7qFileClose(h), 0);
    EXPECT_EQ(Get(base_ / "ram" / "notes.txt"), "hello");

    h = k7qFileOpen("notes.txt", "rb");
    ASSERT_NE(h, 0);
    EXPECT_EQ(k7qFileGetSize(h), 5);
    char buffer[16] = {};
    // Four elements of two bytes ask for 8 bytes and the file has 5, which makes two whole
    // elements and one odd byte. Running out of data also sets the end-of-file state checked next.
    EXPECT_EQ(k7qFileRead(buffer, 2, 4, h), 2u);  // whole elements only
    EXPECT_EQ(k7qFileEOF(h), 1);
    EXPECT_EQ(k7qFileGetError(), K7Q_FILE_ERR_EOF);
    EXPECT_EQ(k7qFileClose(h), 0);
}

// Random reads, writes and seeks on two files that take the one cache from each other,
// checked against an in-memory copy.
TEST_F(FileApiTest, MixedReadSeekWriteMatchesOracle) {
    // A fixed seed repeats the same sequence on each run, so the step number in a failure message
    // can be reproduced.
    std::mt19937 rng(1234);
    std::string oracle[2];
    int32_t h[2];
    int64_t pos[2] = {0, 0};
    for (int f = 0; f < 2; ++f) {
        // The files start at 1500 and 2200 bytes, so the two never share a size at the beginning.
        std::string seed(1500 + 700 * f, '\0');
        for (char& c : seed) c = char(rng());
        oracle[f] = seed;
        Put(base_ / "ram" / ("f" + std::to_string(f)), seed);
        h[f] = k7qFileOpen(("f" + std::to_string(f)).c_str(), "r+b");
        ASSERT_NE(h[f], 0);
    }
    // The values 511, 512 and 513 fall just below, on and just above a 512-byte boundary, and 1300
    // spans more than two such blocks.
    const size_t sizes[] = {1, 3, 16, 100, 511, 512, 513, 1300};
    for (int step = 0; step < 3000; ++step) {
        // Choosing the file anew at each step makes the cache change hands at arbitrary moments,
        // including while it holds unwritten bytes.
        int f = int(rng() % 2);
        size_t n = sizes[rng() % 8];
        switch (rng() % 4) {
            case 0: {  // write
                std::string bytes(n, '\0');
                for (char& c : bytes) c = char(rng());
                ASSERT_EQ(k7qFileWrite(bytes.data(), 1, n, h[f]), n);
                // A write may run past the end: 100 bytes at position 1450 of a 1500-byte file
                // make it 1550 bytes long.
                if (size_t(pos[f]) + n > oracle[f].size()) oracle[f].resize(size_t(pos[f]) + n);
                oracle[f].replace(size_t(pos[f]), n, bytes);
                pos[f] += int64_t(n);
                break;
            }
            case 1: {  // read
                std::string got(n, '\0');
                size_t k = k7qFileRead(got.data(), 1, n, h[f]);
                // The subtraction can't wrap, because the position never passes the size: seeks
                // stay within it, reads stop at the end and writes grow the file.
                size_t expect = std::min(n, oracle[f].size() - size_t(pos[f]));
                ASSERT_EQ(k, expect) << "step " << step;
                ASSERT_EQ(got.substr(0, k), oracle[f].substr(size_t(pos[f]), k)) << "step " << step;
                pos[f] += int64_t(k);
                break;
            }
            case 2: {  // seek
                int origin = int(rng() % 3);
                int64_t size = int64_t(oracle[f].size());
                // The remainder is taken by size + 1, so the end of the file itself is a possible
                // target.
                int64_t target = int64_t(rng() % uint32_t(size + 1));
                // The three origins reach the same target by different offsets. With size 1500,
                // position 200 and target 700 they are 700, 500 and -800.
                int64_t offset = origin == 0 ? target : origin == 1 ? target - pos[f] : target - size;
                ASSERT_EQ(k7qFileSeek(h[f], offset, origin), 0);
                pos[f] = target;
                break;
            }
            default:
                // The position is asked before and after the size, since finding the size must not
                // move it.
                ASSERT_EQ(k7qFileTell(h[f]), pos[f]) << "step " << step;
                ASSERT_EQ(k7qFileGetSize(h[f]), int64_t(oracle[f].size())) << "step " << step;
                ASSERT_EQ(k7qFileTell(h[f]), pos[f]);
        }
    }
    for (int f = 0; f < 2; ++f) {
        EXPECT_EQ(k7qFileClose(h[f]), 0);
        // Compared as a truth value, so that a mismatch doesn't print kilobytes of random bytes.
        // The close above has to come first, as it writes back what the cache still holds.
        EXPECT_TRUE(Get(base_ / "ram" / ("f" + std::to_string(f))) == oracle[f]) << "file " << f;
    }
}

TEST_F(FileApiTest, AppendWritesAtTheEnd) {
    Put(base_ / "ram" / "log", "abc");
    int32_t h = k7qFileOpen("log", "a+b");
    ASSERT_NE(h, 0);
    // Append mode starts at the end of the existing three bytes, not at 0.
    EXPECT_EQ(k7qFileTell(h), 3);
    EXPECT_EQ(k7qFileWrite("de", 1, 2, h), 2u);
    EXPECT_EQ(k7qFileTell(h), 5);
    // The position is at the end after the write, so reading the whole file needs a seek back
    // first.
    EXPECT_EQ(k7qFileSeek(h, 0, K7Q_FILE_SEEK_SET), 0);
    char buffer[8] = {};
    EXPECT_EQ(k7qFileRead(buffer, 1, 8, h), 5u);
    EXPECT_STREQ(buffer, "abcde");
    EXPECT_EQ(k7qFileClose(h), 0);
}

TEST_F(FileApiTest, TextModeFoldsCrLf) {
    // Covers three cases: the pair CR LF becomes one LF, a CR before another character stays, and
    // a CR as the very last byte is dropped. Seven bytes thus read as five characters.
    Put(base_ / "ram" / "t.txt", "a\r\nb\rc\r");
    int32_t h = k7qFileOpen("t.txt", "r");
    ASSERT_NE(h, 0);
    std::string got;
    for (int c; (c = k7qFileGetChar(h)) >= 0;) got += char(c);
    EXPECT_EQ(got, "a\nb\rc");
    EXPECT_EQ(k7qFileEOF(h), 1);
    k7qFileClose(h);

    // The mode "rt" gives the same result as "r" alone, and a block read folds line ends just as
    // reading single characters does.
    h = k7qFileOpen("t.txt", "rt");
    char buffer[16] = {};
    EXPECT_EQ(k7qFileRead(buffer, 1, sizeof buffer, h), 5u);
    EXPECT_STREQ(buffer, "a\nb\rc");
    k7qFileClose(h);
}

TEST_F(FileApiTest, WriteAfterTextReadLandsAtTheLogicalPosition) {
    Put(base_ / "ram" / "t.txt", "a\rbc");
    int32_t h = k7qFileOpen("t.txt", "r+");
    ASSERT_NE(h, 0);
    // To return a CR, the reader must first see whether an LF follows, so it has to take the next
    // byte too. That byte must not count in the position.
    EXPECT_EQ(k7qFileGetChar(h), 'a');
    EXPECT_EQ(k7qFileGetChar(h), '\r');  // 'b' read ahead
    EXPECT_EQ(k7qFileTell(h), 2);
    EXPECT_EQ(k7qFileEOF(h), 0);
    // The write has to land at offset 2, on the 'b' that was only looked at. Starting after the
    // read-ahead byte would replace 'c' instead.
    EXPECT_EQ(k7qFileWrite("X", 1, 1, h), 1u);
    EXPECT_EQ(k7qFileTell(h), 3);
    EXPECT_EQ(k7qFileClose(h), 0);
    EXPECT_EQ(Get(base_ / "ram" / "t.txt"), "a\rXc");
}

TEST_F(FileApiTest, ReadStringStopsAfterLineFeed) {
    Put(base_ / "ram" / "lines", "one\ntwo");
    int32_t h = k7qFileOpen("lines", "rb");
    char buffer[16];
    ASSERT_NE(k7qFileReadString(buffer, sizeof buffer, h), nullptr);
    EXPECT_STREQ(buffer, "one\n");
    // Room for three means two characters and the terminator; the rest of the line stays for the
    // next call.
    ASSERT_NE(k7qFileReadString(buffer, 3, h), nullptr);
    EXPECT_STREQ(buffer, "tw");
    // The last line has no line feed and is returned all the same. Null comes only when nothing is
    // left to read.
    ASSERT_NE(k7qFileReadString(buffer, sizeof buffer, h), nullptr);
    EXPECT_STREQ(buffer, "o");
    EXPECT_EQ(k7qFileReadString(buffer, sizeof buffer, h), nullptr);
    // A buffer of size 0 has no room even for the terminator, so this is a parameter error and not
    // the end of the file.
    EXPECT_EQ(k7qFileReadString(buffer, 0, h), nullptr);
    EXPECT_EQ(k7qFileGetError(), K7Q_ERR_PARAM);
    k7qFileClose(h);
}

TEST_F(FileApiTest, ModesTable) {
    Put(base_ / "ram" / "m", "x");
    // The table shows that the flags after the access letter may come in differing order. A mode
    // is refused without an access letter, with an unknown letter, or with a flag given twice, as
    // in "r+bb".
    struct Case {
        const char* mode;
        bool ok;
    } cases[] = {
        {"rb", true}, {"rb+", true}, {"r+b", true}, {"wt", true}, {"a+bU", true}, {"rU", true},
        {"MrbV", true}, {"x", false}, {"rq", false}, {"r+bb", false}, {"", false},
    };
    for (const Case& c : cases) {
        int32_t h = k7qFileOpen("m", c.mode);
        EXPECT_EQ(h != 0, c.ok) << c.mode;
        if (h) k7qFileClose(h);
        else EXPECT_EQ(k7qFileGetError(), K7Q_FILE_ERR_INVALID_MODE) << c.mode;
        // The file is put back after each case because "wt" empties it.
        Put(base_ / "ram" / "m", "x");
    }
    // A null mode is a parameter error, whereas the empty string in the table counts as an invalid
    // mode.
    EXPECT_EQ(k7qFileOpen("m", nullptr), 0);
    EXPECT_EQ(k7qFileGetError(), K7Q_ERR_PARAM);
}

TEST_F(FileApiTest, SharedReadersButNoWriterBesideThem) {
    Put(base_ / "ram" / "s", "x");
    int32_t a = k7qFileOpen("s", "rb");
    // Spelled in upper case on purpose: both names lead to the same file, and two readers may
    // share it.
    int32_t b = k7qFileOpen("S", "rb");
    EXPECT_NE(a, 0);
    EXPECT_NE(b, 0);
    EXPECT_EQ(k7qFileOpen("s", "r+b"), 0);
    EXPECT_EQ(k7qFileGetError(), K7Q_FILE_ERR_ACCESS);
    EXPECT_NE(ErrorText().find("file s is already open"), std::string::npos);
    k7qFileClose(a);
    k7qFileClose(b);
}

TEST_F(FileApiTest, HandleLimitAndBadHandles) {
    Put(base_ / "ram" / "h", "x");
    std::vector<int32_t> handles;
    // Takes every ordinary handle. They all read one file, so it is the number of handles that
    // runs out and not access to the file.
    for (int i = 0; i < K7Q_FILE_HANDLE_COUNT; ++i) {
        int32_t h = k7qFileOpen("h", "rb");
        ASSERT_NE(h, 0) << i;
        handles.push_back(h);
    }
    EXPECT_EQ(k7qFileOpen("h", "rb"), 0);
    EXPECT_EQ(k7qFileGetError(), K7Q_ERR_TOO_MANY);
    EXPECT_NE(ErrorText().find("Out of k7qFile handles"), std::string::npos);
    for (int32_t h : handles) EXPECT_EQ(k7qFileClose(h), 0);

    // The message below shows the first handle as 0x3e8, which is 1000; 999 further down is
    // therefore the number just before the valid range.
    int32_t closed = handles.front();
    EXPECT_EQ(k7qFileClose(closed), 1);
    EXPECT_EQ(k7qFileGetError(), K7Q_ERR_PARAM);
    EXPECT_NE(ErrorText().find("Invalid k7qFile descriptor 0x3e8"), std::string::npos);
    char b;
    EXPECT_EQ(k7qFileRead(&b, 1, 1, closed), 0u);
    EXPECT_EQ(k7qFileGetError(), K7Q_ERR_PARAM);
    // A bad handle reports end of file, so a loop that reads until the end stops instead of
    // running forever.
    EXPECT_EQ(k7qFileEOF(closed), 1);
    EXPECT_EQ(k7qFileEOF(999), 1);
    EXPECT_EQ(k7qFileTell(2000), -1);
    EXPECT_EQ(k7qFileSeek(-5, 0, 0), 1);
}

TEST_F(FileApiTest, InternalCallsUseTheSpareRecord) {
    Put(base_ / "ram" / "h", "x");
    // Between these two calls an open gets the spare record with its fixed handle, not one of the
    // ordinary ones.
    InternalCallBegin();
    int32_t h = k7qFileOpen("h", "rb");
    InternalCallEnd();
    EXPECT_EQ(h, kFileSpareHandle);
    char c = 0;
    // The handle goes on working after the internal section has ended; only the open has to happen
    // inside it.
    EXPECT_EQ(k7qFileRead(&c, 1, 1, h), 1u);
    EXPECT_EQ(c, 'x');
    EXPECT_EQ(k7qFileClose(h), 0);
    EXPECT_EQ(k7qFileClose(h), 1);
}

TEST_F(FileApiTest, SeekBeforeStartIsRefused) {
    Put(base_ / "ram" / "s", "abcdef");
    int32_t h = k7qFileOpen("s", "rb");
    ASSERT_EQ(k7qFileSeek(h, 2, 0), 0);
    EXPECT_EQ(k7qFileSeek(h, -1, 0), 1);
    EXPECT_EQ(k7qFileGetError(), K7Q_ERR_PARAM);
    EXPECT_NE(ErrorText().find("Attempt to seek before beginning of file (-1 0 0)"), std::string::npos);
    // The refused seek leaves the position at 2, where the earlier seek put it.
    EXPECT_EQ(k7qFileTell(h), 2);
    // The file has 6 bytes, so -7 from the end would be position -1 and is refused, while -6 is
    // exactly the start.
    EXPECT_EQ(k7qFileSeek(h, -7, 2), 1);
    EXPECT_EQ(k7qFileSeek(h, -6, 2), 0);
    EXPECT_EQ(k7qFileTell(h), 0);
    // The origins are 0, 1 and 2; another value is refused.
    EXPECT_EQ(k7qFileSeek(h, 0, 3), 1);
    k7qFileClose(h);
}

// Positions of regular files are kept by the launcher; far targets, the end and descriptors
// that are no regular file (a device) still ask the host, with the host's answers.
TEST_F(FileApiTest, SeeksLandWhereTheHostPutsThem) {
    Put(base_ / "ram" / "far", "abcdef");
    int32_t h = k7qFileOpen("far", "r+b");
    ASSERT_NE(h, 0);
    struct Step {
        int64_t offset;
        int32_t origin;
        int result;
        int64_t tell;
    };
    // This is 3221225472, more than a signed 32-bit number can hold, so an offset cut to 32 bits
    // would show up as a wrong position.
    constexpr int64_t kFar = int64_t{3} << 30;
    // In order the positions are 4, 1, kFar, 0, 4 (6 - 2), kFar + 6 and 2. The last step would add
    // INT64_MAX to 2 and overflow, so it is refused and the position stays at 2.
    const Step steps[] = {
        {4, K7Q_FILE_SEEK_SET, 0, 4}, {-3, K7Q_FILE_SEEK_CUR, 0, 1}, {kFar, K7Q_FILE_SEEK_SET, 0, kFar},
        {-kFar, K7Q_FILE_SEEK_CUR, 0, 0}, {-2, K7Q_FILE_SEEK_END, 0, 4}, {kFar, K7Q_FILE_SEEK_END, 0, kFar + 6},
        {2, K7Q_FILE_SEEK_SET, 0, 2}, {INT64_MAX, K7Q_FILE_SEEK_CUR, 1, 2},
    };
    for (const Step& s : steps) {
        EXPECT_EQ(k7qFileSeek(h, s.offset, s.origin), s.result) << s.offset << " " << s.origin;
        EXPECT_EQ(k7qFileTell(h), s.tell) << s.offset << " " << s.origin;
    }
    char got[4] = {};
    EXPECT_EQ(k7qFileRead(got, 1, 3, h), 3u);
    EXPECT_STREQ(got, "cde");
    // The read took bytes 2 to 4, so this write replaces 'f' at 5 and adds a byte at 6; the file
    // is 7 bytes long and the gap covers offsets 7 and 8.
    EXPECT_EQ(k7qFileWrite("XY", 1, 2, h), 2u);
    ASSERT_EQ(k7qFileSeek(h, 9, K7Q_FILE_SEEK_SET), 0);  // past the end: a gap of zeros
    EXPECT_EQ(k7qFileWrite("Z", 1, 1, h), 1u);
    EXPECT_EQ(k7qFileClose(h), 0);
    // The length is given because the text contains zero bytes, at which a plain string literal
    // would end.
    EXPECT_EQ(Get(base_ / "ram" / "far"), std::string("abcdeXY\0\0Z", 10));

    h = k7qFileOpen("raw:///dev/zero", "rb");
    ASSERT_NE(h, 0);
    char zeros[600];
    // Filled with ones first, so the zeros counted below must have come from the read.
    std::memset(zeros, 1, sizeof zeros);
    EXPECT_EQ(k7qFileRead(zeros, 1, sizeof zeros, h), sizeof zeros);
    EXPECT_EQ(std::count(zeros, zeros + sizeof zeros, 0), 600);
    EXPECT_EQ(k7qFileSeek(h, 0, K7Q_FILE_SEEK_SET), 0);
    EXPECT_EQ(k7qFileClose(h), 0);
}

TEST_F(FileApiTest, MemoryFileStaysInsideItsBuffer) {
    // Only seven of the eight bytes are handed over. The terminator lies outside the memory file,
    // so the string comparison after the write still works.
    char data[8] = "abcdefg";
    int32_t h = k7qFileOpenFromMemory(data, 7);
    ASSERT_NE(h, 0);
    // A seek past the end stops at the size, unlike on a host file, where it may go beyond.
    EXPECT_EQ(k7qFileSeek(h, 100, 0), 0);
    EXPECT_EQ(k7qFileTell(h), 7);
    EXPECT_EQ(k7qFileSeek(h, 5, 0), 0);
    // Position 5 plus 3 bytes is 8, one more than the size of 7. The write is refused whole
    // instead of being cut; 2 bytes end exactly at 7 and fit.
    EXPECT_EQ(k7qFileWrite("XYZ", 1, 3, h), 0u);  // would pass the end
    EXPECT_EQ(k7qFileWrite("XY", 1, 2, h), 2u);
    EXPECT_STREQ(data, "abcdeXY");
    EXPECT_EQ(k7qFileSeek(h, 1, 0), 0);
    char got[4] = {};
    EXPECT_EQ(k7qFileRead(got, 1, 3, h), 3u);
    EXPECT_STREQ(got, "bcd");
    EXPECT_EQ(k7qFileClose(h), 0);
    EXPECT_EQ(k7qFileOpenFromMemory(nullptr, 4), 0);
    EXPECT_EQ(k7qFileGetError(), K7Q_ERR_PARAM);
}

TEST_F(FileApiTest, FailedWriteBackIsReported) {
    // The device /dev/full can be opened, but each write to it fails for lack of space, so the
    // error appears only when the cache is written back.
    int32_t h = k7qFileOpen("raw:///dev/full", "wb");
    ASSERT_NE(h, 0);
    EXPECT_EQ(k7qFileWrite("data", 1, 4, h), 4u);  // held by the cache
    EXPECT_EQ(k7qFileFlush(h), 1);
    EXPECT_EQ(k7qFileGetError(), K7Q_FILE_ERR_DATA);
    // A failed flush doesn't spoil the handle: new data is taken into the cache again.
    EXPECT_EQ(k7qFileWrite("more", 1, 4, h), 4u);
    // The close has to write back first and reports that failure, yet it still releases the
    // handle.
    EXPECT_EQ(k7qFileClose(h), 1);
    EXPECT_EQ(k7qFileClose(h), 1);  // gone all the same
}

TEST_F(FileApiTest, ReadOnlyHandlesRefuseWrites) {
    Put(base_ / "rom" / "only.rom", "r");
    int32_t h = k7qFileOpen("rom://only.rom", "rb");
    ASSERT_NE(h, 0);
    EXPECT_EQ(k7qFileWrite("x", 1, 1, h), 0u);
    EXPECT_EQ(k7qFileGetError(), K7Q_ERR_UNSUPPORTED);
    EXPECT_EQ(k7qFilePutChar('x', h), -1);
    k7qFileClose(h);
    EXPECT_EQ(k7qFileOpen("rom://only.rom", "r+b"), 0);
    EXPECT_EQ(k7qFileGetError(), K7Q_FILE_ERR_ACCESS);
    EXPECT_EQ(Get(base_ / "rom" / "only.rom"), "r");

    // A read handle on a writable drive: the write fails now, not later at the flush.
    Put(base_ / "ram" / "r.dat", "r");
    h = k7qFileOpen("r.dat", "rb");
    EXPECT_EQ(k7qFileWrite("x", 1, 1, h), 0u);
    EXPECT_EQ(k7qFileGetError(), K7Q_ERR_UNSUPPORTED);
    EXPECT_EQ(k7qFileClose(h), 0);
    EXPECT_EQ(Get(base_ / "ram" / "r.dat"), "r");
}

TEST_F(FileApiTest, PathOperations) {
    EXPECT_EQ(k7qFileMakeDirectory("dir"), 0);
    EXPECT_TRUE(fs::is_directory(base_ / "ram" / "dir"));
    EXPECT_EQ(k7qFileMakeDirectory("dir"), 1);
    EXPECT_EQ(k7qFileGetError(), K7Q_FILE_ERR_EXISTS);
    Put(base_ / "ram" / "dir" / "a", "12345");
    EXPECT_EQ(k7qFileGetFileInt("dir/a", K7Q_FILE_PROP_SIZE), 5);
    EXPECT_EQ(k7qFileGetFileInt("dir/a", K7Q_FILE_PROP_IS_FILE), 1);
    EXPECT_EQ(k7qFileGetFileInt("dir", K7Q_FILE_PROP_IS_DIRECTORY), 1);
    EXPECT_EQ(k7qFileGetFileInt("dir/none", K7Q_FILE_PROP_SIZE), -1);
    EXPECT_EQ(k7qFileGetError(), K7Q_ERR_NOT_FOUND);
    EXPECT_EQ(k7qFileGetFileInt("dir/a", 7), -1);
    // The bound holds only for a time in milliseconds; a count of seconds would be a thousand
    // times smaller and fail.
    EXPECT_GT(k7qFileGetLastWriteTime("dir/a"), 1600000000000LL);
    EXPECT_EQ(k7qFileGetLastWriteTime("dir/none"), -1);
    char text[kHostPathSize];
    ASSERT_NE(k7qFileGetFileString("dir/a", K7Q_FILE_PROP_DRIVE_NAME, text, sizeof text), nullptr);
    EXPECT_STREQ(text, "ram://");
    ASSERT_NE(k7qFileGetFileString("dir/a", K7Q_FILE_PROP_HOST_PATH, text, sizeof text), nullptr);
    EXPECT_EQ(std::string(text), Ram() + "/dir/a");

    EXPECT_EQ(k7qFileTruncate("dir/a", 2), 0);
    EXPECT_EQ(Get(base_ / "ram" / "dir" / "a"), "12");
    EXPECT_EQ(k7qFileTruncate("dir/none", 2), 1);
    EXPECT_EQ(k7qFileRename("dir/a", "dir/b"), 0);
    EXPECT_EQ(k7qFileCheckExists("dir/b"), 1);
    // A folder doesn't count as existing here; only files do.
    EXPECT_EQ(k7qFileCheckExists("dir"), 0);
    Put(base_ / "ram" / "dir" / "c", "");
    // The target exists, if empty, and a rename never replaces it. The source stays as well, since
    // dir/b is deleted by name below.
    EXPECT_EQ(k7qFileRename("dir/b", "dir/c"), 1);
    EXPECT_EQ(k7qFileGetError(), K7Q_FILE_ERR_EXISTS);
    EXPECT_EQ(k7qFileDeleteDirectory("dir"), 1);
    EXPECT_EQ(k7qFileGetError(), K7Q_FILE_ERR_NOT_EMPTY);
    EXPECT_EQ(k7qFileDelete("dir/b"), 0);
    EXPECT_EQ(k7qFileDelete("dir/c"), 0);
    EXPECT_EQ(k7qFileDelete("dir/c"), 1);
    EXPECT_EQ(k7qFileGetError(), K7Q_ERR_NOT_FOUND);
    // Succeeds only now that both files in it are gone.
    EXPECT_EQ(k7qFileDeleteDirectory("dir"), 0);
    EXPECT_FALSE(fs::exists(base_ / "ram" / "dir"));

    // Host paths rename the same way: into a free name, never over a file (the game's saves
    // step aside and rename into the user folder's host path).
    Put(base_ / "raw_a", "1");
    Put(base_ / "raw_c", "");
    const std::string raw = "raw://" + base_.string();
    EXPECT_EQ(k7qFileRename((raw + "/raw_a").c_str(), (raw + "/raw_b").c_str()), 0);
    EXPECT_EQ(Get(base_ / "raw_b"), "1");
    EXPECT_FALSE(fs::exists(base_ / "raw_a"));
    EXPECT_EQ(k7qFileRename((raw + "/raw_b").c_str(), (raw + "/raw_c").c_str()), 1);
    EXPECT_EQ(k7qFileGetError(), K7Q_FILE_ERR_EXISTS);
}

TEST_F(FileApiTest, WrittenBytesAreVisibleToPropertyQueries) {
    int32_t h = k7qFileOpen("grow", "wb");
    ASSERT_EQ(k7qFileWrite("abc", 1, 3, h), 3u);
    // The handle is still open and the bytes may not have reached the host yet, so a query by path
    // has to take them into account.
    EXPECT_EQ(k7qFileGetFileInt("grow", K7Q_FILE_PROP_SIZE), 3);
    k7qFileClose(h);
}

TEST_F(FileApiTest, ListingsMergeRomAndRamInByteOrder) {
    Put(base_ / "rom" / "d" / "b", "");
    Put(base_ / "rom" / "d" / "a", "");
    Put(base_ / "ram" / "d" / "c", "");
    Put(base_ / "ram" / "d" / "a", "");
    K7qFileList* list = k7qFileListDirectory("d");
    ASSERT_NE(list, nullptr);
    std::vector<std::string> names;
    char name[128];
    while (k7qFileListNext(list, name, sizeof name) == 0) names.push_back(name);
    // The listing ends with an error code of its own, which tells a normal end from a failure, as
    // both make the loop stop.
    EXPECT_EQ(k7qFileGetError(), K7Q_FILE_ERR_NO_MORE);
    EXPECT_EQ(names, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(k7qFileListClose(list), 0);
    // A list that is already closed is recognized and refused rather than released twice.
    EXPECT_EQ(k7qFileListClose(list), 1);
    EXPECT_EQ(k7qFileGetError(), K7Q_ERR_PARAM);

    list = k7qFileListDirectory(nullptr);
    ASSERT_NE(list, nullptr);
    names.clear();
    while (k7qFileListNext(list, name, sizeof name) == 0) names.push_back(name);
    EXPECT_EQ(names, (std::vector<std::string>{"ram://", "rom://"}));
    k7qFileListClose(list);

    EXPECT_EQ(k7qFileListDirectory("missing"), nullptr);
    EXPECT_EQ(k7qFileGetError(), K7Q_ERR_NOT_FOUND);
}

TEST_F(FileApiTest, ListingLimitAndLargeFolders) {
    // Numbers from 1000 to 1299 all have four digits, so byte order is the same as numeric order.
    for (int i = 0; i < 300; ++i) Put(base_ / "ram" / "big" / ("name_" + std::to_string(1000 + i)), "");
    std::vector<K7qFileList*> lists;
    for (int i = 0; i < kFileListingCount; ++i) {
        lists.push_back(k7qFileListDirectory("big"));
        ASSERT_NE(lists.back(), nullptr);
    }
    EXPECT_EQ(k7qFileListDirectory("big"), nullptr);
    EXPECT_EQ(k7qFileGetError(), K7Q_ERR_TOO_MANY);
    EXPECT_NE(ErrorText().find("Too many open directory list handles"), std::string::npos);
    char name[128];
    int count = 0;
    std::string last;
    while (k7qFileListNext(lists[0], name, sizeof name) == 0) {
        // Strictly greater, so this rules out repeated names as well as wrong order. The first
        // comparison is with an empty string, which comes before any name.
        EXPECT_LT(last, name);
        last = name;
        ++count;
    }
    EXPECT_EQ(count, 300);
    for (K7qFileList* list : lists) k7qFileListClose(list);
}

TEST_F(FileApiTest, FileDeviceMustBeStarted) {
    SubsystemsStop(kSubsystemFile);
    // With the file subsystem stopped, an open fails with K7Q_ERR_UNAVAIL; it doesn't get as far
    // as reporting that the file is missing.
    EXPECT_EQ(k7qFileOpen("x", "rb"), 0);
    EXPECT_EQ(k7qFileGetError(), K7Q_ERR_UNAVAIL);
}

}  // namespace
