/*
 * Covers the string, path and UTF conversion helpers, mostly at the edges: full buffers, missing
 * separators and malformed bytes. Tables pair each input with its expected result, and the failing
 * input is printed where one is streamed. Buffers are kept small or filled with a marker so that a
 * write too many, or a missing one, shows up.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "launcher/core/text/lib.h"

using namespace k7q;

TEST(LibText, BoundedCopiesAndAppends) {
    char b[8];
    // Returns the full source length, 10, although only 7 characters fit. A result not below the
    // buffer size tells the caller that text was cut.
    EXPECT_EQ(LibStrLCopy(b, "0123456789", sizeof(b)), 10u);
    EXPECT_STREQ(b, "0123456");
    std::strcpy(b, "ab");
    // Again the length it wanted: 2 already there plus 8 to append.
    EXPECT_EQ(LibStrLCat(b, "cdefghij", sizeof(b)), 10u);
    EXPECT_STREQ(b, "abcdefg");
    EXPECT_EQ(LibStrLCat(b, "x", sizeof(b)), 8u);  // already full: nothing appended
    EXPECT_STREQ(b, "abcdefg");
    char n[6];
    std::memset(n, 'q', sizeof(n));
    LibStrNCopy(n, "ab", sizeof(n));
    // The rest of the buffer is filled with zeros, not just terminated.
    EXPECT_EQ(std::memcmp(n, "ab\0\0\0\0", 6), 0);
    std::strcpy(b, "ab");
    // The 2 limits the characters taken from the source, not the buffer size; the terminator comes
    // on top.
    LibStrNCat(b, "cdef", 2);
    EXPECT_STREQ(b, "abcd");
}

TEST(LibText, SearchAndCompare) {
    EXPECT_EQ(LibStrStr("", "a"), nullptr);
    EXPECT_STREQ(LibStrStr("hello", "ll"), "llo");
    EXPECT_STREQ(LibStrRChr("a.b.c", '.'), ".c");
    EXPECT_EQ(LibStrICompare("K7Q", "k7q"), 0);
    EXPECT_LT(LibStrICompare("abc", "ABD"), 0);
    EXPECT_EQ(LibStrNICompare("SysStack", "sysstackSize", 8), 0);
    EXPECT_GT(LibStrCompare("b", "a"), 0);
    EXPECT_EQ(LibToUpper(0xe9), 0xe9);  // ASCII letters only
    // The compare runs past the embedded null and finds the difference in the third byte.
    EXPECT_EQ(LibMemCompare("a\0b", "a\0c", 3) < 0, true);
}

TEST(LibText, CheckedSetIgnoresWrappingRanges) {
    char b[4] = {1, 2, 3, 4};
    MemSetChecked(b, 9, 4);
    EXPECT_EQ(b[3], 9);
    // Nothing can be read back at this address; the test passes by not crashing.
    MemSetChecked(reinterpret_cast<void*>(UINTPTR_MAX - 1), 0, 16);  // would wrap: ignored
}

TEST(LibPath, Table) {
    char out[300];
    struct Case {
        const char* path;
        const char* extension;
        const char* name;
        const char* nameWithExt;
        const char* dir;
    } cases[] = {
        {"rom://x", "", "x", "x", "rom:"},
        {"a//b", "", "b", "b", "a"},
        {"rom://dir/file.tar.gz", "gz", "file.tar", "file.tar.gz", "rom://dir"},
        {"dir\\f.txt", "txt", "f", "f.txt", "dir"},
        {"name.", "", "name", "name.", "n"},
    };
    for (const auto& c : cases) {
        PathExtension(c.path, out, sizeof(out));
        EXPECT_STREQ(out, c.extension) << c.path;
        PathFileName(c.path, out, sizeof(out), false);
        EXPECT_STREQ(out, c.name) << c.path;
        PathFileName(c.path, out, sizeof(out), true);
        EXPECT_STREQ(out, c.nameWithExt) << c.path;
        PathDirName(c.path, out, sizeof(out));
        EXPECT_STREQ(out, c.dir) << c.path;
    }
    // The name is longer than the output, and the cut is expected exactly at the library's own
    // limit.
    std::string longName(400, 'n');
    PathFileName(longName.c_str(), out, sizeof(out), true);
    EXPECT_EQ(std::strlen(out), kPathFileNameMax);
}

TEST(LibPath, DrivesAndAppend) {
    EXPECT_TRUE(PathHasDrive("ram://a"));
    EXPECT_FALSE(PathHasDrive("ram:/a"));
    char p[32] = "rom://dir/x";
    PathStripDrive(p);
    EXPECT_STREQ(p, "dir/x");

    struct Case {
        const char* buffer;
        const char* part;
        const char* result;
    } cases[] = {{"a/", "/b", "a/b"}, {"a", "b", "a/b"}, {"a\\", "b", "a/b"}, {"", "b", "b"}};
    for (const auto& c : cases) {
        char b[16];
        std::strcpy(b, c.buffer);
        PathAppend(b, c.part, sizeof(b));
        EXPECT_STREQ(b, c.result) << c.buffer << " + " << c.part;
    }
    char full[6] = "abcde";
    // Five characters and the null already fill the buffer, so it stays as it was.
    PathAppend(full, "x", sizeof(full));
    EXPECT_STREQ(full, "abcde");
    char tight[6] = "abc";
    // Two characters are free: one goes to the separator and one to the first letter of the part.
    PathAppend(tight, "xyz", sizeof(tight));
    EXPECT_STREQ(tight, "abc/x");
}

TEST(LibUtf, Utf8ToUtf16Table) {
    struct Case {
        std::vector<unsigned char> bytes;
        std::vector<uint16_t> units;  // empty with fails = true: -1
        bool fails;
    } cases[] = {
        {{'a', 'b'}, {'a', 'b'}, false},
        {{0xC3, 0xA9}, {0xE9}, false},
        {{0xE2, 0x82, 0xAC}, {0x20AC}, false},
        {{0xE0, 0x80, 0x80}, {0xFFFD}, false},
        {{0x80, 'a'}, {0xFFFD, 'a'}, false},
        {{0xC0, 0x80}, {0xFFFD}, false},
        {{0xF0, 0x9F, 0x98, 0x80}, {0xFFFD}, false},
        {{0xFE, 0xFF}, {0xFFFD, 0xFFFD}, false},
        {{0xE2, 0x82}, {}, true},
        {{0xC3, 'A'}, {0xFFFD, 'A'}, false},
    };
    for (const auto& c : cases) {
        uint16_t out[8] = {};
        int n = Utf8ToUtf16(reinterpret_cast<const char*>(c.bytes.data()), static_cast<int>(c.bytes.size()), out, 8);
        if (c.fails) {
            EXPECT_EQ(n, -1);
            continue;
        }
        ASSERT_EQ(n, static_cast<int>(c.units.size()));
        for (int i = 0; i < n; ++i) EXPECT_EQ(out[i], c.units[i]);
    }
}

TEST(LibUtf, RoundTripMeasureAndFullOutput) {
    const uint16_t text[] = {'h', 0xE9, 0x20AC, 0xD83D, 0};
    // A null output only measures. Length -1 reads up to the null and counts it, and the unpaired
    // surrogate 0xD83D takes three bytes like any other unit of its size.
    EXPECT_EQ(Utf16ToUtf8(nullptr, text, -1, 0), 1 + 2 + 3 + 3 + 1);
    char utf8[16];
    ASSERT_EQ(Utf16ToUtf8(utf8, text, -1, sizeof(utf8)), 10);
    uint16_t back[8];
    ASSERT_EQ(Utf8ToUtf16(utf8, -1, back, 8), 5);
    // The unpaired surrogate survives both directions unchanged.
    EXPECT_EQ(std::memcmp(back, text, sizeof(text)), 0);
    EXPECT_EQ(Utf16ToUtf8(utf8, text, -1, 4), -1);
    EXPECT_EQ(Utf8ToUtf16(utf8, -1, back, 2), -1);
    EXPECT_EQ(Utf8ToUtf16("abc", -1, nullptr, 0), 4);
}

TEST(LibUtf, FullOutputKeepsOnlyWholeCharacters) {
    const uint16_t text[] = {'h', 0xE9, 0x20AC};  // 1, 2 and 3 bytes
    struct Case {
        size_t size;
        const char* kept;  // the bytes before the first that did not fit
    };
    // At size 2 the two-byte character has one byte left, and at size 5 the three-byte one has
    // two, so neither is started.
    for (const Case& c : {Case{0, ""}, Case{1, "h"}, Case{2, "h"}, Case{3, "h\xC3\xA9"}, Case{5, "h\xC3\xA9"}}) {
        char out[8];
        std::memset(out, 'x', sizeof(out));
        EXPECT_EQ(Utf16ToUtf8(out, text, 3, c.size), -1) << c.size;
        size_t kept = std::strlen(c.kept);
        EXPECT_EQ(std::memcmp(out, c.kept, kept), 0) << c.size;
        // The marker right after the kept text shows that no partial character and no terminator
        // was written.
        EXPECT_EQ(out[kept], 'x') << c.size;
    }
    char out[6];
    // 1+2+3 bytes fill the buffer exactly. The explicit length of 3 has no null in it, so none is
    // needed or counted.
    EXPECT_EQ(Utf16ToUtf8(out, text, 3, sizeof(out)), 6);
}
