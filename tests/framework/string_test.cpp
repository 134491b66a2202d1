/*
 * Pins down the immutable UTF-16 string: hashing, buffer sizes, conversion to and from bytes,
 * searching, cutting, comparing, wildcard matching, URL encoding and joining. Most tests run a
 * table of inputs through one operation and compare units or bytes by length, since texts may
 * contain zeros. Error cases go through raisedCode, which answers the code of the exception
 * raised. Operations that change text answer a string and leave the original as it was, which
 * matters because several pointers can share one string.
 */
#include <string>
#include <vector>

#include "framework/ostrel/src/common/lang/dstring.h"
#include "framework/ostrel/src/common/lang/number.h"
#include "tests/framework/framework_fixture.h"

namespace qmt::test {
namespace {

using namespace qmt::lang;

// Copies by length and not up to a terminator, so zero units inside the text are kept.
std::u16string unitsOf(const DStringPtr& s) { return std::u16string(s->text(), s->length()); }

// Views the signed array as unsigned, so that a byte such as 0xC3 compares as 195 and not as -61.
std::vector<unsigned char> bytesOf(const DbyteArrayPtr& a) {
    auto* p = reinterpret_cast<const unsigned char*>(a->data());
    return std::vector<unsigned char>(p, p + a->length());
}

TEST(StringTest, HashOfTexts) {
    // The values follow hash = hash * 31 + unit, starting from 0: "ab" gives 97 * 31 + 98 = 3105.
    // Longer texts wrap around in 32 bits.
    struct Case {
        const char16_t* text;
        int32_t hash;
    } cases[] = {{u"", 0}, {u"a", 97}, {u"ab", 3105}, {u"hello world", 1794106052}};
    for (const Case& c : cases) {
        DStringPtr s(c.text);
        EXPECT_EQ(s->hashCode(), c.hash);
        EXPECT_EQ(s->hashCode(), c.hash);  // the cached value
    }
}

TEST(StringTest, TextBuffersComeFromTheSmallestClassThatHoldsTheTerminator) {
    struct Case {
        int length, units;  // 0 units: the heap
    } cases[] = {{0, 8}, {7, 8}, {8, 16}, {15, 16}, {16, 32}, {31, 32}, {63, 64}, {64, 128}, {127, 128}, {128, 0}};
    // The terminator needs a unit too, so a length equal to a class size moves up: 7 fits in 8
    // units, but 8 needs 9 and takes 16. Length 128 needs 129 units, more than the largest class
    // holds.
    for (const Case& c : cases) EXPECT_EQ(DString::textBufferUnits(c.length), c.units) << c.length;
}

TEST(StringTest, ModifiedUtf8Encoding) {
    // Two things differ from standard UTF-8. A zero unit becomes C0 80, so encoded text contains
    // no zero byte of its own. A character beyond U+FFFF is written as its two surrogates, three
    // bytes each: U+1F600 is D83D DE00, which gives ED A0 BD and ED B8 80.
    struct Case {
        std::u16string text;
        std::vector<unsigned char> bytes;
    } cases[] = {
        {std::u16string(1, u'\0'), {0xC0, 0x80}},
        {u"A", {0x41}},
        {u"\u00E9", {0xC3, 0xA9}},
        {u"\u20AC", {0xE2, 0x82, 0xAC}},
        {u"\U0001F600", {0xED, 0xA0, 0xBD, 0xED, 0xB8, 0x80}},
    };
    for (const Case& c : cases) {
        // The length is passed because the first row is a lone zero unit, which a terminated
        // constructor would read as empty.
        DStringPtr s(new DString(c.text.data(), static_cast<int>(c.text.size())));
        // The flag decides whether a zero byte is appended; when it is, the array's length
        // includes it.
        EXPECT_EQ(bytesOf(s->getBytesUTF8(false)), c.bytes);
        std::vector<unsigned char> terminated = c.bytes;
        terminated.push_back(0);
        EXPECT_EQ(bytesOf(s->getBytesUTF8(true)), terminated);
        // Decoding gives the units back.
        auto back = DString::fromUTF8(reinterpret_cast<const char*>(c.bytes.data()), static_cast<int>(c.bytes.size()));
        EXPECT_EQ(unitsOf(back), c.text);
    }
}

TEST(StringTest, Utf8Decoding) {
    // The decoder takes standard four-byte forms as well: F0 9F 98 80 is U+1F600 and becomes D83D
    // DE00. It refuses a continuation byte without a lead, a sequence cut off by the end, a wrong
    // byte where a continuation is due, and the lead F8.
    struct Case {
        std::vector<unsigned char> bytes;
        std::u16string text;  // empty with fails set: DUTFDataFormatException
        bool fails;
    } cases[] = {
        {{0xF0, 0x9F, 0x98, 0x80, 0x61}, u"\U0001F600a", false},  // four bytes: a surrogate pair
        {{0xC0, 0x80}, std::u16string(1, u'\0'), false},           // overlong zero accepted
        {{0x00, 0x62}, std::u16string(u"\0b", 2), false},
        {{0x80}, u"", true},
        {{0xC3}, u"", true},
        {{0xE2, 0x82}, u"", true},
        {{0xC3, 0x41}, u"", true},
        {{0xF0, 0x9F, 0x98}, u"", true},
        {{0xF0, 0x9F, 0x41, 0x80}, u"", true},
        {{0xF4, 0x90, 0x80, 0x80}, u"", true},  // beyond U+10FFFF
        {{0xF8, 0x80, 0x80, 0x80}, u"", true},
    };
    for (const Case& c : cases) {
        auto decode = [&] {
            return DString::fromUTF8(reinterpret_cast<const char*>(c.bytes.data()), static_cast<int>(c.bytes.size()));
        };
        if (c.fails) {
            EXPECT_EQ(raisedCode([&] { decode(); }), DUTFDataFormatException) << c.bytes.size();
        } else {
            EXPECT_EQ(unitsOf(decode()), c.text);
        }
    }
    // A null C string decodes to a null string, whereas a null byte array raises.
    EXPECT_TRUE(DString::fromUTF8(static_cast<const char*>(nullptr)).isNull());
    EXPECT_EQ(raisedCode([] { DString::fromUTF8(DbyteArrayPtr()); }), DNullPointerException);
    EXPECT_TRUE(DString::fromUTF8("caf\xC3\xA9")->equals(u"caf\u00E9"));
}

// Puts a two-byte character, and then a stray continuation byte, at every position of texts of 0
// to 24 bytes. A decoder that takes plain bytes several at a time could go wrong at just one
// alignment or near the end, and this sweep would show where.
TEST(StringTest, Utf8DecodingAtEveryOffsetOfALongText) {
    auto decode = [](const std::string& bytes) { return DString::fromUTF8(bytes.data(), static_cast<int>(bytes.size())); };
    for (int length = 0; length <= 24; ++length) {
        std::string ascii;
        std::u16string units;
        for (int i = 0; i < length; ++i) {
            // Every third byte is zero, so length 4 gives a, b, 0, d. A plain zero byte must
            // decode to a zero unit and not end the text.
            ascii += static_cast<char>(i % 3 == 2 ? 0 : 'a' + i);
            units += static_cast<char16_t>(ascii.back());
        }
        EXPECT_EQ(unitsOf(decode(ascii)), units) << length;
        for (int at = 0; at <= length; ++at) {
            std::string text = ascii;
            text.insert(static_cast<size_t>(at), "\xC3\xA9");
            std::u16string expected = units;
            // Two bytes went into the input, but they decode to one unit.
            expected.insert(static_cast<size_t>(at), 1, u'\u00E9');
            EXPECT_EQ(unitsOf(decode(text)), expected) << length << " " << at;
            std::string bad = ascii;
            bad.insert(static_cast<size_t>(at), "\x80");
            EXPECT_EQ(raisedCode([&] { decode(bad); }), DUTFDataFormatException) << length << " " << at;
        }
    }
}

TEST(StringTest, LatinOneBytesInAndOut) {
    // The char constructor reads one byte per unit as Latin-1, so E9 becomes U+00E9; it does not
    // decode UTF-8.
    DStringPtr s(new DString("\xE9t\xE9"));
    EXPECT_TRUE(s->equals(u"\u00E9t\u00E9"));
    DStringPtr wide(u"\u20ACA");
    // getBytes keeps the low byte of each unit: 20AC becomes AC, and the original character is
    // lost. The flag appends the zero.
    EXPECT_EQ(bytesOf(wide->getBytes(true)), (std::vector<unsigned char>{0xAC, 0x41, 0x00}));
    EXPECT_EQ(raisedCode([] { DString s(static_cast<const char*>(nullptr)); }), DNullPointerException);
}

TEST(StringTest, SearchesAndCuts) {
    DStringPtr s(u"abcabc");
    EXPECT_EQ(s->indexOf(u'c'), 2);
    EXPECT_EQ(s->indexOf(u'c', 3), 5);
    EXPECT_EQ(s->indexOf(u'a', 6), -1);
    // A negative start counts as 0, while a start at the length, as above, finds nothing.
    EXPECT_EQ(s->indexOf(u'a', -5), 0);
    EXPECT_EQ(s->lastIndexOf(u'a'), 3);
    // An empty text is found right at the start position.
    EXPECT_EQ(s->indexOf(u"", 3), 3);
    EXPECT_EQ(s->indexOf(u"bc", 2), 4);
    EXPECT_EQ(s->indexOf(u"bc", 7), -1);
    EXPECT_EQ(s->indexOf(static_cast<const char16_t*>(nullptr), 7), -1);  // the range test comes first
    // With the start in range, the null text is noticed and raises.
    EXPECT_EQ(raisedCode([&] { s->indexOf(DStringPtr(), 0); }), DNullPointerException);
    EXPECT_EQ(s->indexOf(DStringPtr(u"x")), -1);
    EXPECT_EQ(s->substring(2, 2)->length(), 0);
    EXPECT_TRUE(s->substring(4)->equals(u"bc"));
    // Begin after end, begin below 0, and end past the length of 6. Equal bounds are legal and
    // give an empty string.
    for (auto [begin, end] : {std::pair{3, 2}, {-1, 2}, {0, 7}})
        EXPECT_EQ(raisedCode([&] { s->substring(begin, end); }), DStringIndexOutOfBoundsException);
    EXPECT_EQ(raisedCode([&] { s->charAt(6); }), DStringIndexOutOfBoundsException);
    EXPECT_TRUE(s->startsWith(DStringPtr(u"abc")));
    EXPECT_FALSE(s->startsWith(DStringPtr(u"abcabca")));
    EXPECT_TRUE(s->endsWith(DStringPtr(u"cabc")));
    // The terminated-units forms answer as the string forms do.
    for (const char16_t* t : {u"", u"a", u"abc", u"abcabc", u"abcabca", u"cabc", u"bc", u"x"}) {
        EXPECT_EQ(s->startsWith(t), s->startsWith(DStringPtr(t))) << static_cast<int>(t[0]);
        EXPECT_EQ(s->endsWith(t), s->endsWith(DStringPtr(t))) << static_cast<int>(t[0]);
    }
    EXPECT_EQ(raisedCode([&] { s->startsWith(static_cast<const char16_t*>(nullptr)); }), DNullPointerException);
    EXPECT_EQ(raisedCode([&] { s->endsWith(static_cast<const char16_t*>(nullptr)); }), DNullPointerException);
}

TEST(StringTest, TrimAnswersTheSameStringWhenNothingIsDropped) {
    DStringPtr plain(u"a b");
    // Compared with the original pointer and not by equals, since trim has nothing to drop and
    // answers the string it was called on.
    EXPECT_EQ(plain->trim(), plain);
    DStringPtr empty(u"");
    EXPECT_EQ(empty->trim(), empty);
    EXPECT_EQ(DStringPtr(u"  ")->trim()->length(), 0);
    EXPECT_TRUE(DStringPtr(u"\t a \n")->trim()->equals(u"a"));
}

TEST(StringTest, ReplaceCaseAndCompare) {
    // Matches are taken from the left without overlap: the first two units become b and the last a
    // is left over.
    EXPECT_TRUE(DStringPtr(u"aaa")->replace(DStringPtr(u"aa"), DStringPtr(u"b"))->equals(u"ba"));
    // A null replacement is written as the text "null", while a null search text raises. An empty
    // search text changes nothing.
    EXPECT_TRUE(DStringPtr(u"a.b.c")->replace(DStringPtr(u"."), DStringPtr())->equals(u"anullbnullc"));
    DStringPtr same(u"abc");
    EXPECT_EQ(same->replace(DStringPtr(u"x"), DStringPtr(u"y")), same);
    EXPECT_EQ(same->replace(DStringPtr(u""), DStringPtr(u"y")), same);
    EXPECT_EQ(raisedCode([&] { same->replace(DStringPtr(), DStringPtr(u"y")); }), DNullPointerException);
    EXPECT_TRUE(same->replace(u'b', u'x')->equals(u"axc"));
    EXPECT_TRUE(DStringPtr(u"\u00C9cole ABC")->toLowerCase()->equals(u"\u00E9cole abc"));
    EXPECT_TRUE(DStringPtr(u"\u0436x")->toUpperCase()->equals(u"\u0416X"));
    EXPECT_TRUE(DStringPtr(u"ABC")->equalsIgnoreCase(DStringPtr(u"abc")));
    EXPECT_EQ(raisedCode([] { DStringPtr(u"a")->equalsIgnoreCase(DStringPtr()); }), DNullPointerException);
    EXPECT_EQ(DStringPtr(u"ab")->compareTo(u"abc"), -1);
    // Units compare as unsigned, so FF00 is above 0x61, and the answer is 1 rather than the
    // difference.
    EXPECT_EQ(DStringPtr(u"\uFF00")->compareTo(DStringPtr(u"a")), 1);
    EXPECT_EQ(DStringPtr(u"ab")->compareTo(u"ab"), 0);
}

TEST(StringTest, EqualsComparesWithTheOtherObjectsText) {
    DStringPtr five(u"5");
    DObjectPtr boxed(new DInteger(5));
    EXPECT_TRUE(five->equals(boxed.raw()));
    // Equality is one-sided: a string compares itself with the other object's text, but a DInteger
    // does not accept a string. Which side makes the call therefore matters.
    EXPECT_FALSE(boxed->equals(five.raw()));
    EXPECT_FALSE(five->equals(static_cast<const DObject*>(nullptr)));
    // The pointer's own equals copes with a null pointer on its side, where -> would raise.
    EXPECT_TRUE(DStringPtr().equals(nullptr));
    EXPECT_FALSE(DStringPtr().equals(u"x"));
    EXPECT_TRUE(five.equals(u"5"));
}

TEST(StringTest, Wildcards) {
    // The pattern must cover the whole text. A star takes a run of units, possibly empty, and a
    // question mark exactly one; a backslash stands for itself. For abcbd against a*b? the star
    // has to pass the first b and take "bc", so that "b?" can match "bd".
    struct Case {
        const char16_t *text, *pattern;
        bool matches;
    } cases[] = {
        {u"abcd", u"a*c?", true}, {u"abcd", u"a*", true},   {u"abcd", u"*d", true},
        {u"abcd", u"a?d", false}, {u"", u"*", true},        {u"a\\b", u"a\\b", true},
        {u"axb", u"a\\b", false}, {u"abcbd", u"a*b?", true}, {u"ab", u"ab?", false},
    };
    for (const Case& c : cases) EXPECT_EQ(DStringPtr(c.text)->matches(DStringPtr(c.pattern)), c.matches) << &c - cases;
}

TEST(StringTest, UrlEncoding) {
    // Mode 0 escapes the UTF-8 bytes, so U+00E9 becomes %C3%A9; mode 1 escapes the single Latin-1
    // byte, %E9. A space becomes %20, not a plus sign.
    EXPECT_TRUE(DString::urlEncode(DStringPtr(u"a /\u00E9"), 0)->equals(u"a%20%2F%C3%A9"));
    EXPECT_TRUE(DString::urlEncode(DStringPtr(u"\u00E9-_.!~*'()"), 1)->equals(u"%E9-_.!~*'()"));
    EXPECT_EQ(raisedCode([] { DString::urlEncode(DStringPtr(u"a"), 2); }), DNullPointerException);
}

TEST(StringTest, JoinsReadANullOperandAsNull) {
    DStringPtr none;
    EXPECT_TRUE((none + 5)->equals(u"null5"));
    EXPECT_TRUE((DStringPtr(u"") + static_cast<const char16_t*>(nullptr))->equals(u"null"));
    EXPECT_TRUE((u"x=" + DStringPtr(u"1"))->equals(u"x=1"));
    // The smallest int is written as a subtraction because 2147483648 alone does not fit an int.
    EXPECT_TRUE((DStringPtr(u"a") + DStringPtr(u"b") + (-2147483647 - 1))->equals(u"ab-2147483648"));
    DStringPtr text(u"a");
    DStringPtr alias = text;
    // The join makes a new string and points text at it. alias keeps the old one, which is now
    // down to a single holder.
    text += none;
    EXPECT_TRUE(text->equals(u"anull"));
    EXPECT_TRUE(alias->equals(u"a"));
    EXPECT_EQ(alias->referenceCount(), 1);
}

}  // namespace
}  // namespace qmt::test
