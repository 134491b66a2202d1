/*
 * Checks the number helpers on their edge cases: DMath at the ends of the integer ranges, DRect
 * intersection, and the parsing of floats and booleans from 16-bit text. Most cases sit in tables
 * of input and expected result, and failures are compared by the code of the raised exception.
 */
#include <cmath>
#include <cstdint>

#include "framework/ostrel/src/common/lang/math.h"
#include "framework/ostrel/src/common/lang/number.h"
#include "framework/ostrel/src/common/microedition/lcdui/rect.h"
#include "tests/framework/framework_fixture.h"

namespace qmt::lang {
namespace {

using microedition::lcdui::DRect;

TEST(MathTest, AbsMaxMinAndAngles) {
    // The positive counterpart, 2147483648, does not fit in 32 bits, so the smallest value comes
    // back unchanged.
    EXPECT_EQ(DMath::abs(INT32_MIN), INT32_MIN);
    EXPECT_EQ(DMath::abs(INT64_MIN), INT64_MIN);
    EXPECT_EQ(DMath::abs(-5), 5);
    EXPECT_EQ(DMath::abs(int64_t{-5}), 5);
    EXPECT_EQ(DMath::max(3, -4), 3);
    EXPECT_EQ(DMath::min(int64_t{3}, int64_t{-4}), -4);
    // Would give a wrong result if the arguments were narrowed to 32 bits, where 2^40 becomes 0.
    EXPECT_EQ(DMath::max(int64_t{1} << 40, int64_t{1}), int64_t{1} << 40);
    EXPECT_FLOAT_EQ(DMath::toRadians(180.0f), 3.1415927f);
    EXPECT_FLOAT_EQ(DMath::sin(DMath::toRadians(90.0f)), 1.0f);
    // A float cannot hold half of pi exactly, so the cosine ends near 4e-8 instead of 0 and needs
    // a tolerance.
    EXPECT_NEAR(DMath::cos(DMath::toRadians(90.0f)), 0.0f, 1e-7f);
}

TEST(RectTest, IntersectionTable) {
    struct Row {
        DRect a, b, expected;
    } rows[] = {
        {{0, 0, 10, 10}, {5, 5, 10, 10}, {5, 5, 5, 5}},
        {{0, 0, 10, 10}, {2, 3, 4, 5}, {2, 3, 4, 5}},   // the inner one, both ways
        {{2, 3, 4, 5}, {0, 0, 10, 10}, {2, 3, 4, 5}},
        {{0, 0, 10, 10}, {20, 0, 5, 5}, {20, 0, 0, 0}},  // empty, but moved to the other's edge
        {{0, 0, 10, 10}, {10, 0, 10, 10}, {10, 0, 0, 0}},  // touching only
        {{0, 0, 10, 0}, {0, 0, 10, 10}, {0, 0, 0, 0}},   // no height empties the width
        {{INT32_MAX - 5, 0, 10, 10}, {0, 0, 10, 10}, {INT32_MAX - 5, 0, 0, 0}},  // wrapping edges
    };
    // The corner is the larger x and y even when nothing overlaps. For x 0 to 10 against 20 to 25
    // the width is 10 - 20, below zero, and then width and height both become 0.
    for (const Row& r : rows) {
        DRect got = r.a.intersection(r.b);
        EXPECT_EQ(got, r.expected) << r.a.x << "," << r.a.y << " with " << r.b.x << "," << r.b.y;
    }
}

TEST(FloatParseTest, AcceptedAndRejectedTexts) {
    struct Row {
        const char16_t* text;
        float value;
    } accepted[] = {
        {u"3.25", 3.25f}, {u"+3.25", 3.25f}, {u"1e3", 1000.0f}, {u"1E+3", 1000.0f}, {u"25e-1", 2.5f},
        {u" 7", 7.0f},    {u".", 0.0f},      {u"-", 0.0f},      {u".e5", 0.0f},     {u"1e+", 1.0f},
        {u"\u0133.5", 3.5f},  // read by the low byte: 0x33 is "3"
        {u"1e99", HUGE_VALF},
    };
    for (const Row& r : accepted) EXPECT_EQ(DFloat::parseFloat(DStringPtr(r.text)), r.value);
    // -0 equals 0 in a comparison, so the sign bit is checked instead.
    EXPECT_TRUE(std::signbit(DFloat::parseFloat(DStringPtr(u"-0"))));
    // A leading space is accepted but a trailing one is not. The last text has the low byte 0 and
    // so reads as empty.
    for (const char16_t* bad : {u"7 ", u"1e", u"1ex", u"", u"abc", u"1.5f", u"\u0100"})
        EXPECT_EQ(test::raisedCode([&] { DFloat::parseFloat(DStringPtr(bad)); }), DNumberFormatException);
    EXPECT_EQ(test::raisedCode([] { DFloat::parseFloat(nullptr); }), DNullPointerException);
    const char16_t cut[] = {u'1', u'\u0200', u'2', 0};  // the low byte 0 ends the text
    EXPECT_EQ(DFloat::parseFloat(DStringPtr(cut)), 1.0f);
}

TEST(BooleanParseTest, TrueFalseInAnyCase) {
    EXPECT_TRUE(DBoolean::parseBoolean(DStringPtr(u"TRUE")));
    EXPECT_FALSE(DBoolean::parseBoolean(DStringPtr(u"False")));
    for (const char16_t* bad : {u"yes", u"1", u"", u" true"})
        EXPECT_EQ(test::raisedCode([&] { DBoolean::parseBoolean(DStringPtr(bad)); }), DIllegalArgumentException);
    // Null raises another code than a wrong text does.
    EXPECT_EQ(test::raisedCode([] { DBoolean::parseBoolean(nullptr); }), DNumberFormatException);
}

}  // namespace
}  // namespace qmt::lang
