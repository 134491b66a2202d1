/*
 * Checks the conversions between numbers and text, mostly at the edges: the smallest and largest
 * values, radixes outside the usable range, malformed text and null strings. Accepted input is
 * compared by value, while rejected input must raise DNumberFormatException. The tests share no
 * state, and the table-driven ones that stream "&c - cases" print the index of the failing row.
 */
#include <cstdint>

#include "framework/ostrel/src/common/lang/number.h"
#include "tests/framework/framework_fixture.h"

namespace qmt::test {
namespace {

using namespace qmt::lang;

TEST(NumberTest, ParseInt) {
    struct Case {
        const char16_t* text;
        int radix;
        // Rows that must fail carry 0 here, which is never compared.
        int32_t value;  // when ok
        bool ok;
    } cases[] = {
        {u"-2147483648", 10, INT32_MIN, true}, {u"2147483647", 10, INT32_MAX, true},
        {u"2147483648", 10, 0, false},         {u"-2147483649", 10, 0, false},
        {u"+5", 10, 0, false},                 {u"-", 10, 0, false},
        {u"", 10, 0, false},                   {u"ff", 16, 255, true},
        {u"FF", 16, 255, true},                {u"g", 16, 0, false},
        {u"zz", 36, 1295, true},               {u"1", 37, 0, false},
        {u"1", 1, 0, false},                   {u"-101", 2, -5, true},
        {u"12a", 10, 0, false},                {u"99999999999", 10, 0, false},
    };
    // Worked rows: "zz" in radix 36 is 35 * 36 + 35 = 1295, and "-101" in radix 2 is -(4 + 1) =
    // -5. A leading plus is refused, as are radixes 1 and 37.
    for (const Case& c : cases) {
        if (c.ok) {
            EXPECT_EQ(DInteger::parseInt(DStringPtr(c.text), c.radix), c.value) << &c - cases;
        } else {
            EXPECT_EQ(raisedCode([&] { DInteger::parseInt(DStringPtr(c.text), c.radix); }), DNumberFormatException)
                << &c - cases;
        }
    }
    EXPECT_EQ(raisedCode([] { DInteger::parseInt(DStringPtr(), 10); }), DNumberFormatException);
}

TEST(NumberTest, Decode) {
    EXPECT_EQ(DInteger::decode(DStringPtr(u"0x1A")), 26);
    EXPECT_EQ(DInteger::decode(DStringPtr(u"-12")), -12);
    // The prefix must be a lower-case "0x", needs at least one digit after it and cannot follow a
    // minus sign.
    for (const char16_t* bad : {u"0X1A", u"0x", u"-0x1A"})
        EXPECT_EQ(raisedCode([&] { DInteger::decode(DStringPtr(bad)); }), DNumberFormatException);
    EXPECT_EQ(raisedCode([] { DInteger::decode(DStringPtr()); }), DNumberFormatException);
    // Ten hex digits make 40 bits, more than an int32_t could hold.
    EXPECT_EQ(DLong::decode(DStringPtr(u"0xffffffffff")), 0xFFFFFFFFFFll);
}

// Unlike parseInt, toString accepts radix 37 and falls back to decimal, so 255 gives "255".
// INT32_MIN in radix 2 is the longest text: a sign and 32 digits.
TEST(NumberTest, IntegerTexts) {
    struct Case {
        int32_t value;
        int radix;
        const char16_t* text;
    } cases[] = {
        {INT32_MIN, 2, u"-10000000000000000000000000000000"},
        {255, 16, u"ff"},
        {255, 37, u"255"},
        {-35, 36, u"-z"},
        {0, 8, u"0"},
        {INT32_MIN, 10, u"-2147483648"},
        {-3, 10, u"-3"},
        {1234567, 10, u"1234567"},
    };
    for (const Case& c : cases) EXPECT_TRUE(DInteger::toString(c.value, c.radix)->equals(c.text)) << &c - cases;
    // Hex text shows the two's complement bits without a sign, so -1 fills all 8 digits, or 16 for
    // a long.
    EXPECT_TRUE(DInteger::toHexString(-1)->equals(u"ffffffff"));
    EXPECT_TRUE(DInteger::toHexString(0)->equals(u"0"));
    EXPECT_TRUE(DLong::toHexString(-1)->equals(u"ffffffffffffffff"));
}

TEST(NumberTest, LongTextsAndLimits) {
    EXPECT_TRUE(DLong::toString(INT64_MIN)->equals(u"-9223372036854775808"));
    EXPECT_TRUE(DLong::toString(1000000007)->equals(u"1000000007"));
    EXPECT_EQ(DLong::parseLong(DStringPtr(u"9223372036854775807")), INT64_MAX);
    EXPECT_EQ(DLong::parseLong(DStringPtr(u"-9223372036854775808")), INT64_MIN);
    EXPECT_EQ(raisedCode([] { DLong::parseLong(DStringPtr(u"9223372036854775808")); }), DNumberFormatException);

    char16_t buffer[32];
    // Digits are written backwards from the end of the 32 units and the result is the index of the
    // first one: 65536 has five digits, so 32 - 5 = 27. For -5 the sign sits at 30, before the
    // digit at 31.
    EXPECT_EQ(DLong::getChars(0, buffer), 31);
    EXPECT_EQ(buffer[31], u'0');
    EXPECT_EQ(DLong::getChars(-5, buffer), 30);
    EXPECT_EQ(buffer[30], u'-');
    EXPECT_EQ(DLong::getChars(65536, buffer), 27);
}

// Letters count in either case, and -1 marks a unit that is no digit in that radix, the minus sign
// included.
TEST(NumberTest, Digits) {
    struct Case {
        char16_t unit;
        int radix, digit;
    } cases[] = {{u'f', 16, 15}, {u'g', 16, -1}, {u'Z', 36, 35}, {u'7', 8, 7}, {u'8', 8, -1}, {u'-', 10, -1}};
    for (const Case& c : cases) EXPECT_EQ(DCharacter::digit(c.unit, c.radix), c.digit);
}

TEST(NumberTest, BoxedValues) {
    DIntegerPtr five(new DInteger(5));
    EXPECT_EQ(five->hashCode(), 5);
    EXPECT_TRUE(five->toString()->equals(u"5"));
    EXPECT_TRUE(five->equals(DIntegerPtr(new DInteger(5)).raw()));
    // The same text in a different type is not equal to the boxed number.
    EXPECT_FALSE(five->equals(DStringPtr(u"5").raw()));
    EXPECT_STREQ(five->getClassName(), "DInteger");

    // Address 0x80000000 is 2^31, and its text is that of the same 32 bits read as a signed
    // integer. Equality goes by address, so a second box of the same pointer matches.
    DPointerPtr high(new DPointer(reinterpret_cast<void*>(uintptr_t{0x80000000})));
    EXPECT_TRUE(high->toString()->equals(u"-2147483648"));
    EXPECT_TRUE(high->equals(DPointerPtr(new DPointer(high->pointer())).raw()));
    EXPECT_FALSE(high->equals(five.raw()));
}

}  // namespace
}  // namespace qmt::test
