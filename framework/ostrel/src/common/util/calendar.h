// A point in time (milliseconds since 1970 UTC) and its calendar fields, broken down by the
// C library's UTC or local-time conversion.
#pragma once

#include <cstdint>

#include "framework/ostrel/src/common/lang/dstring.h"

namespace qmt::util {

class DDate final : public lang::DObject {
public:
    explicit DDate(int64_t time) : time_(time) {}
    QMT_CLASS_NAME(DDate)

    int64_t getTime() const { return time_; }
    // The fixed pattern, not a formatted date.
    lang::DStringPtr toString() const override;
    int32_t hashCode() const override { return static_cast<int32_t>(time_) ^ static_cast<int32_t>(time_ >> 32); }

private:
    int64_t time_;
};

using DDatePtr = lang::DPtr<DDate>;

class DCalendar final : public lang::DObject {
public:
    static constexpr int YEAR = 1, MONTH = 2, DAY_OF_MONTH = 5, DAY_OF_WEEK = 7, AM_PM = 9, HOUR = 10,
                         HOUR_OF_DAY = 11, MINUTE = 12, SECOND = 13, MILLISECOND = 14;
    static constexpr int kFieldCount = 15;

    QMT_CLASS_NAME(DCalendar)
    lang::DStringPtr toString() const override;

    // Copies the time; the fields are computed by computeFields.
    void setTime(const DDatePtr& date);
    void computeFields(bool utc);
    // DIllegalArgumentException for a field that is not set (or no field).
    int32_t get(int field) const;

private:
    int32_t fields_[kFieldCount] = {};
    bool isSet_[kFieldCount] = {};
    int64_t time_ = 0;
    bool utc_ = true;
};

using DCalendarPtr = lang::DPtr<DCalendar>;

}  // namespace qmt::util
