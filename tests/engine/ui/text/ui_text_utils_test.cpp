/*
 * Checks the UTF-8 helpers against fixed byte sequences, then the byte string class. The helper
 * tests need no fixture, as they work on plain pointers, while the string tests run on UITest,
 * which starts the UI library before each one. Those follow a string from its lone terminator
 * through appends and growth, out of its inline block to the heap, and back again.
 */
#include "engine/ui/text/ui_text_utils.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/engine/ui/ui_fixture.h"

namespace zu::test {
namespace {

struct Utf8Case {
    const char* name;
    std::string text;
    // A stray continuation byte makes the whole count 0, even though the first character can still
    // be read; a text cut mid-character counts the cut piece as one, so "a\xe2\x82" gives 2.
    int32_t count;
    int32_t firstLength;
};

TEST(UIUtf8, CountsAndReadsByTheFirstByte) {
    const Utf8Case cases[] = {
        {"ascii", "abc", 3, 1},
        {"empty", "", 0, 0},
        {"lone continuation byte second", "a\x80" "b", 0, 1},
        {"continuation byte first", "\x80", 0, 0},
        {"two-byte", "\xc3\xa9x", 2, 2},
        {"three-byte", "\xe2\x82\xac", 1, 3},
        {"four-byte", "\xf0\x9f\x98\x80!", 2, 4},
        {"cut mid-character", "a\xe2\x82", 2, 1},
        {"cut after lead byte", "\xf0", 1, 1},
    };
    for (const Utf8Case& c : cases) {
        EXPECT_EQ(ZuUIUtf8Count(c.text.c_str()), c.count) << c.name;
        ZuUIUtf8Char out;
        EXPECT_EQ(ZuUIUtf8Read(c.text.c_str(), out), c.firstLength) << c.name;
        // With a length of 0 this expects an empty string, so a read that finds nothing must still
        // leave out terminated.
        EXPECT_EQ(std::string(out), c.text.substr(0, size_t(c.firstLength))) << c.name;
    }
}

TEST(UIUtf8, NextStopsAtTheTerminatorOfACutCharacter) {
    // A buffer with bytes past the terminator that must never be read as the character's.
    const char buffer[] = {'\xe2', '\x82', 0, '\xac', 'z', 0};
    const char* p = buffer;
    ZuUIUtf8Char c;
    ASSERT_TRUE(ZuUIUtf8Next(&p, c));
    // The lead byte 0xe2 announces three bytes, but the zero at index 2 ends the character, so p
    // moves by 2 and stays on the terminator.
    EXPECT_EQ(p, buffer + 2);
    EXPECT_EQ(std::string(c), "\xe2\x82");
    EXPECT_FALSE(ZuUIUtf8Next(&p, c));
    EXPECT_EQ(p, buffer + 2) << "unchanged when nothing was read";
    const char* bad = "\xbf";
    EXPECT_FALSE(ZuUIUtf8Next(&bad, c));
}

TEST(UIUtf8, EncodesSixteenBitCharactersButNoLoneSurrogate) {
    const struct {
        uint16_t c;
        const char* utf8;
    } cases[] = {{'A', "A"}, {0xe9, "\xc3\xa9"}, {0x20ac, "\xe2\x82\xac"}, {0xd800, ""}, {0xdfff, ""}, {0xffff, "\xef\xbf\xbf"}};
    for (const auto& c : cases) {
        ZuUIUtf8Char out;
        // Both ends of the surrogate range, 0xd800 and 0xdfff, must give length 0 and an empty
        // string.
        EXPECT_EQ(ZuUIUtf8Encode(c.c, out), int32_t(std::strlen(c.utf8))) << c.c;
        EXPECT_STREQ(out, c.utf8) << c.c;
    }
}

class UIByteString : public UITest {};

TEST_F(UIByteString, StartsAsTheTerminatorAlone) {
    ZuUIByteString s;
    // Length counts the terminator, so an empty string has 1 and "abc" has 4.
    EXPECT_EQ(s.Length(), 1u);
    EXPECT_STREQ(s.Text(), "");
    s.Append("");
    EXPECT_EQ(s.Length(), 1u);
    s.Append("ab");
    s.Append("c");
    EXPECT_STREQ(s.Text(), "abc");
    EXPECT_EQ(s.Length(), 4u);
    EXPECT_TRUE(s.UsesInlineBlock());
    EXPECT_STREQ(s.ToString().Text(), "abc");
}

TEST_F(UIByteString, GrowsByTheRule) {
    ZuUIByteString s;  // capacity 0, then the terminator: needed 1 + 2
    EXPECT_EQ(s.Capacity(), 3u);
    s.PushByte('a');
    EXPECT_EQ(s.Capacity(), 3u);
    s.Init(16);
    // Init leaves not even a terminator counted, unlike a new string.
    EXPECT_EQ(s.Length(), 0u);
    s.Append("abc");
    EXPECT_EQ(s.Capacity(), 16u);
    // 17 / 8 is 2 in whole numbers, which makes 19.
    s.SetLength(17);  // above 15: plus an eighth
    EXPECT_EQ(s.Capacity(), 17u + 2u);
    EXPECT_STREQ(s.Text(), "abc");
    s.SetLength(3);
    EXPECT_EQ(s.Length(), 3u);
    EXPECT_STREQ(s.Text(), "ab") << "a cut keeps a terminator";
    EXPECT_EQ(s.Capacity(), 19u) << "truncating keeps the storage";
}

TEST_F(UIByteString, LeavesTheInlineBlockAt600BytesAndComesBack) {
    ZuUIByteString s;
    std::string big(600, 'x');
    s.Append(big.c_str());
    EXPECT_FALSE(s.UsesInlineBlock());
    EXPECT_EQ(s.InlineInUse(), 0u) << "the block is free again";
    EXPECT_EQ(std::string(s.Text()), big);
    EXPECT_EQ(s.Length(), 601u);

    ZuUIByteString t;
    t.Append(std::string(500, 'y').c_str());
    ASSERT_TRUE(t.UsesInlineBlock());
    EXPECT_GE(t.InlineInUse(), 501u);
    // 501 bytes with the terminator plus 100 makes 601, the same size that left the block above.
    t.Append(std::string(100, 'z').c_str());
    EXPECT_FALSE(t.UsesInlineBlock()) << "the contents move to the heap";
    EXPECT_EQ(t.InlineInUse(), 0u);
    EXPECT_EQ(std::string(t.Text()), std::string(500, 'y') + std::string(100, 'z'));
    // 40 is less than the 601 bytes held, so the text is cut and only its start is compared.
    t.SetCapacity(40);
    EXPECT_TRUE(t.UsesInlineBlock()) << "a small request takes the free block again";
    EXPECT_EQ(t.InlineInUse(), 40u);
    EXPECT_EQ(std::string(t.Text(), 10), std::string(10, 'y'));
    t.SetCapacity(0);
    EXPECT_EQ(t.InlineInUse(), 0u);
    EXPECT_STREQ(t.Text(), "");
}

}  // namespace
}  // namespace zu::test
