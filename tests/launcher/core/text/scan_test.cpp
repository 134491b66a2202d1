/*
 * Checks the library's number parsers and its sscanf, including limits and stopping points that
 * differ from the C standard. The parser tables compare both the value and the unread rest of the
 * text, since callers continue from there. The scan tests compare the returned count as well as
 * the stored values.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

#include "launcher/core/memory/heap.h"
#include "launcher/core/text/lib.h"

using namespace k7q;

// The result is 32 bits wide and out-of-range text is still consumed to the end. 3000000000 is
// clamped to the maximum, while 0xFFFFFFFF fits in 32 bits and is taken as a bit pattern, giving
// -1; one hex digit more and it is clamped too. "zz" in base 36 is 35*36+35 = 1295.
TEST(LibStrToL, Table) {
    struct Case {
        const char* text;
        int base;
        int32_t value;
        const char* rest;
    } cases[] = {
        {"0x1A", 0, 26, ""},
        {"077", 0, 63, ""},
        {"  -12abc", 10, -12, "abc"},
        {"+5", 10, 5, ""},
        {"0x10", 16, 16, ""},
        {"zz", 36, 1295, ""},
        {"xyz", 10, 0, "xyz"},
        {"99999999999", 10, INT32_MAX, ""},
        {"-99999999999", 10, INT32_MIN, ""},
        {"-2147483648", 10, INT32_MIN, ""},
        {"3000000000", 10, INT32_MAX, ""},
        {"0xFFFFFFFF", 0, -1, ""},
        {"0x1FFFFFFFF", 0, INT32_MAX, ""},
        {"123456789012345678901234567890", 10, INT32_MAX, ""},
    };
    for (const auto& c : cases) {
        char* end = nullptr;
        EXPECT_EQ(LibStrToL(c.text, &end, c.base), c.value) << c.text;
        EXPECT_STREQ(end, c.rest) << c.text;
    }
}

TEST(LibStrToL, ScanFormNeedsAHexDigitAfterThePrefix) {
    char* end = nullptr;
    EXPECT_EQ(LibStrToLScan("0xg", &end, 0), 0);
    // Without a hex digit after it, the prefix is not a prefix: only the "0" is read and the rest
    // begins at the x.
    EXPECT_STREQ(end, "xg");
    EXPECT_EQ(LibStrToLScan("0x1f", &end, 0), 31);
    EXPECT_EQ(LibStrToLScan("zz", &end, 36), 0);  // digits stop at F
}

// An exponent needs digits, so "1e" reads as 1 and leaves the "e". "nan" is not a number here and
// nothing is consumed. 1e1000 is expected at the largest finite double and 1e-1000 at zero.
TEST(LibStrToD, Table) {
    struct Case {
        const char* text;
        double value;
        const char* rest;
    } cases[] = {
        {"3.25", 3.25, ""},   {" -1.5e2x", -150.0, "x"}, {"2e-3", 0.002, ""},
        {"1e", 1.0, "e"},     {".5", 0.5, ""},           {"nan", 0.0, "nan"},
        {"1e1000", 1.7976931348623157e308, ""},          {"1e-1000", 0.0, ""},
    };
    for (const auto& c : cases) {
        char* end = nullptr;
        EXPECT_DOUBLE_EQ(LibStrToD(c.text, &end), c.value) << c.text;
        EXPECT_STREQ(end, c.rest) << c.text;
    }
}

TEST(LibScan, IntegersAndCounts) {
    int a = 0, b = 0;
    unsigned u = 0;
    long long big = 0;
    short s = 0;
    EXPECT_EQ(LibSscanf("12 0x1f", "%d %i", &a, &b), 2);
    EXPECT_EQ(a, 12);
    EXPECT_EQ(b, 31);
    EXPECT_EQ(LibSscanf("4294967295", "%u", &u), 1);
    EXPECT_EQ(u, 4294967295u);
    EXPECT_EQ(LibSscanf("-9000000000", "%lld", &big), 1);
    EXPECT_EQ(big, -9000000000LL);
    EXPECT_EQ(LibSscanf("ff", "%hx", &s), 1);
    EXPECT_EQ(s, 255);
    // The width ends the first number after three digits, and the second conversion carries on at
    // the 4.
    EXPECT_EQ(LibSscanf("12345", "%3d%d", &a, &b), 2);
    EXPECT_EQ(a, 123);
    EXPECT_EQ(b, 45);
    // The text ends before the second conversion: the count so far.
    EXPECT_EQ(LibSscanf("7", "%d %d", &a, &b), 1);
    // Empty input returns 0, where standard sscanf would return EOF.
    EXPECT_EQ(LibSscanf("", "%d", &a), 0);
    EXPECT_EQ(LibSscanf("x", "%d", &a), 0);
    int n = -1;
    // One space in the format matches both spaces in the text, so the position is 4. %n stores it
    // without adding to the count.
    EXPECT_EQ(LibSscanf("ab  cd", "ab %n", &n), 0);
    EXPECT_EQ(n, 4);
    // The starred conversion reads the 5 but neither stores nor counts it.
    EXPECT_EQ(LibSscanf("5 6", "%*d %d", &a), 1);
    EXPECT_EQ(a, 6);
}

TEST(LibScan, FloatsTextAndSets) {
    float f = 0;
    double d = 0;
    EXPECT_EQ(LibSscanf("1.5 2.25", "%f %lf", &f, &d), 2);
    EXPECT_FLOAT_EQ(f, 1.5f);
    EXPECT_DOUBLE_EQ(d, 2.25);

    char word[16] = {}, set[16] = {}, rest[16] = {};
    EXPECT_EQ(LibSscanf("  hello world", "%s %s", word, rest), 2);
    EXPECT_STREQ(word, "hello");
    EXPECT_STREQ(rest, "world");
    // A ] directly after the ^ belongs to the set, so the set means anything but ]. The next ]
    // closes it and the third is matched as plain text. Width 15 leaves room for the null in 16
    // bytes.
    EXPECT_EQ(LibSscanf("[K7Q] key", "[%15[^]]] %15s", set, word), 2);
    EXPECT_STREQ(set, "K7Q");
    EXPECT_STREQ(word, "key");
    EXPECT_EQ(LibSscanf("abc123", "%15[a-c]%15[0-9]", set, rest), 2);
    EXPECT_STREQ(set, "abc");
    EXPECT_STREQ(rest, "123");
    EXPECT_EQ(LibSscanf("]x]", "%15[]x]", set), 1);
    EXPECT_STREQ(set, "]x]");
    // An empty set match fails the conversion.
    EXPECT_EQ(LibSscanf("]", "%15[^]]", set), 0);
}

TEST(LibScan, CharactersTakeWhatIsLeft) {
    char c[8];
    std::memset(c, 0, sizeof(c));
    EXPECT_EQ(LibSscanf(" ab", "%c", c), 1);
    EXPECT_EQ(c[0], ' ');
    // Clearing the buffer first means the string comparison does not depend on %7c writing a
    // terminator.
    std::memset(c, 0, sizeof(c));
    // Only three of the seven characters are there, and the conversion still counts.
    EXPECT_EQ(LibSscanf("xyz", "%7c", c), 1);
    EXPECT_STREQ(c, "xyz");
}

TEST(LibScan, WidthBoundsTheStore) {
    char small[4];
    std::memset(small, 'z', sizeof(small));
    // The width does not include the terminator, so 3 is the most a 4-byte buffer can take.
    EXPECT_EQ(LibSscanf("abcdefgh", "%3s", small), 1);
    EXPECT_STREQ(small, "abc");
}

TEST(LibScan, AllocatedTextComesFromTheLoaderHeap) {
    char* text = nullptr;
    // With the a flag the scan allocates the string and stores its address. The caller owns it and
    // must return it to the loader heap.
    EXPECT_EQ(LibSscanf("word rest", "%as", &text), 1);
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "word");
    LoaderHeapFree(text);
}
