/*
 * Breaks a millisecond time down into calendar fields through the C library. setTime only stores
 * the time; computeFields fills the fields that get and toString read, so it has to run again
 * after each setTime.
 */
#include "framework/ostrel/src/common/util/calendar.h"

#include "engine/core/crt/crt.h"
#include "framework/ostrel/src/common/lang/exception.h"

namespace qmt::util {

lang::DStringPtr DDate::toString() const { return lang::DStringPtr(u"dow mon dd hh:mm:ss zzz yyyy"); }

void DCalendar::setTime(const DDatePtr& date) {
    if (!date) lang::throwNullPointerException("DCalendar");
    time_ = date->getTime();
}

void DCalendar::computeFields(bool utc) {
    utc_ = utc;
    // The conversion takes a 32-bit second count.
    const int64_t seconds = static_cast<int32_t>(time_ / 1000);
    const zu::BrokenDownTime* t = utc ? zu::gmtime(&seconds) : zu::localtime(&seconds);
    // A failed conversion leaves the fields as they were; on a new object they stay unset and get
    // throws.
    if (!t) return;
    // The 12-hour clock has no hour 0: hour 0 becomes 12 with AM_PM 0, and hour 13 becomes 1 with
    // AM_PM 1.
    const int hour12 = t->hour == 0 ? 12 : t->hour > 12 ? t->hour - 12 : t->hour;
    // The C library counts years from 1900 and weekdays from 0, so 124 is stored as 2024 and
    // Sunday as 1. The month stays zero-based.
    const struct {
        int field;
        int32_t value;
    } rows[] = {{SECOND, t->sec},      {MINUTE, t->min},          {HOUR_OF_DAY, t->hour},
                {AM_PM, t->hour >= 12}, {HOUR, hour12},            {YEAR, t->year + 1900},
                {MONTH, t->mon},        {DAY_OF_WEEK, t->wday + 1}, {DAY_OF_MONTH, t->mday}};
    for (const auto& row : rows) {
        fields_[row.field] = row.value;
        isSet_[row.field] = true;
    }
}

int32_t DCalendar::get(int field) const {
    if (field < 0 || field >= kFieldCount || !isSet_[field]) lang::throwException(lang::DIllegalArgumentException);
    return fields_[field];
}

lang::DStringPtr DCalendar::toString() const {
    auto part = [this](int field) -> lang::DStringPtr {
        return isSet_[field] ? lang::DStringPtr(u"") + fields_[field] : lang::DStringPtr(u"<null>");
    };
    // MONTH is stored from 0, so January (0) has to be printed as 1.
    auto month = [this]() -> lang::DStringPtr {
        return isSet_[MONTH] ? lang::DStringPtr(u"") + (fields_[MONTH] + 1) : lang::DStringPtr(u"<null>");
    };
    return lang::DStringPtr(u"DCalendar@") + hashCode() + u"{ " + part(YEAR) + u"-" + month() + u"-" +
           part(DAY_OF_MONTH) + u" " + part(HOUR_OF_DAY) + u":" + part(MINUTE) + u":" + part(SECOND) +
           (utc_ ? u" GMT" : u" (local)") + u" }";
}

}  // namespace qmt::util
