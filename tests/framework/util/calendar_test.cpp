/*
 * Checks how a calendar turns milliseconds since 1970 into UTC fields, and how calendars and dates
 * print, hash and compare. A calendar works in steps: setTime gives it a date, computeFields fills
 * the fields, and get or toString reads them. Before that its fields print as <null>.
 */
#include "framework/ostrel/src/common/util/calendar.h"
#include "tests/framework/framework_fixture.h"

namespace qmt::util {
namespace {

// Narrows each unit to a char, which is lossless for the ASCII texts compared here.
std::string textOf(const lang::DStringPtr& s) {
    std::string out;
    for (int i = 0; i < s->length(); ++i) out += static_cast<char>(s->charAt(i));
    return out;
}

TEST(CalendarTest, UtcFieldsTable) {
    // Months count from 0 and weekdays from Sunday = 1, so 1 January 1970, a Thursday, is month 0
    // and weekday 5. The 12-hour field shows 12 at midnight and at noon, with amPm telling them
    // apart. In the second row 13:05:09 gives hour 1, and the extra 999 ms do not round the second
    // up.
    struct Row {
        int64_t ms;
        int year, month, day, weekday, amPm, hour, hourOfDay, minute, second;
    } rows[] = {
        {0, 1970, 0, 1, 5, 0, 12, 0, 0, 0},
        {(13 * 3600 + 5 * 60 + 9) * 1000LL + 999, 1970, 0, 1, 5, 1, 1, 13, 5, 9},
        {951782400000LL + 12 * 3600000LL, 2000, 1, 29, 3, 1, 12, 12, 0, 0},  // a leap day, noon
    };
    for (const Row& r : rows) {
        lang::DPtr<DCalendar> c(new DCalendar());
        c->setTime(DDatePtr(new DDate(r.ms)));
        c->computeFields(true);
        const int got[] = {c->get(DCalendar::YEAR),        c->get(DCalendar::MONTH),  c->get(DCalendar::DAY_OF_MONTH),
                           c->get(DCalendar::DAY_OF_WEEK), c->get(DCalendar::AM_PM),  c->get(DCalendar::HOUR),
                           c->get(DCalendar::HOUR_OF_DAY), c->get(DCalendar::MINUTE), c->get(DCalendar::SECOND)};
        const int want[] = {r.year, r.month, r.day, r.weekday, r.amPm, r.hour, r.hourOfDay, r.minute, r.second};
        for (int i = 0; i < 9; ++i) EXPECT_EQ(got[i], want[i]) << r.ms << " field " << i;
        // MILLISECOND is refused even after the fields are computed.
        EXPECT_EQ(test::raisedCode([&] { c->get(DCalendar::MILLISECOND); }), lang::DIllegalArgumentException);
        EXPECT_EQ(test::raisedCode([&] { c->get(15); }), lang::DIllegalArgumentException);
    }
}

TEST(CalendarTest, TextsOfFreshAndComputedCalendars) {
    lang::DPtr<DCalendar> c(new DCalendar());
    const std::string prefix = "DCalendar@" + std::to_string(c->hashCode()) + "{ ";
    EXPECT_EQ(textOf(c->toString()), prefix + "<null>-<null>-<null> <null>:<null>:<null> GMT }");
    c->setTime(DDatePtr(new DDate((13 * 3600 + 5 * 60 + 9) * 1000LL)));
    c->computeFields(true);
    // The text shows the month from 1, unlike get, and pads no numbers.
    EXPECT_EQ(textOf(c->toString()), prefix + "1970-1-1 13:5:9 GMT }");
    EXPECT_EQ(test::raisedCode([&] { c->setTime(nullptr); }), lang::DNullPointerException);
}

TEST(CalendarTest, DatesHashByTimeButAreEqualOnlyToThemselves) {
    DDatePtr a(new DDate(0x123456789LL)), b(new DDate(0x123456789LL));
    // The high and low halves of the time are combined by XOR: 1 and 0x23456789 give 0x23456788.
    EXPECT_EQ(a->hashCode(), 0x23456789 ^ 0x1);
    EXPECT_EQ(a->hashCode(), b->hashCode());
    EXPECT_FALSE(a->equals(b.raw()));
    EXPECT_EQ(textOf(a->toString()), "dow mon dd hh:mm:ss zzz yyyy");
}

}  // namespace
}  // namespace qmt::util
