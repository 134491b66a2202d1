// Event pairs for the analytics tests: rows of [name, value], null allowed anywhere.
#pragma once

#include <initializer_list>

#include "sdk/core/analytics/src/common/analytics/BKAnalytics/statistic_event.h"
#include "tests/framework/io/io_fixture.h"

namespace qmt::test {

// Null is stored as it is, so a row can lack its name, its value or both.
inline lang::DStringArrayPtr row(lang::DStringPtr name, lang::DStringPtr value) {
    lang::DStringArrayPtr r(new lang::DStringArray(2));
    r[0] = name;
    r[1] = value;
    return r;
}

// Chosen for literals and for a bare nullptr beside a literal; a null pointer stays null and does
// not become an empty string.
inline lang::DStringArrayPtr row(const char* name, const char* value) {
    return row(name ? str(name) : lang::DStringPtr(), value ? str(value) : lang::DStringPtr());
}

// An empty list gives an array of length zero, not null; a null entry stays a null row.
inline analytics::DStringArray2dPtr rows(std::initializer_list<lang::DStringArrayPtr> list) {
    analytics::DStringArray2dPtr out(new analytics::DStringArray2d(static_cast<int>(list.size())));
    int i = 0;
    for (const auto& r : list) out.get()->at(i++) = r;
    return out;
}

}  // namespace qmt::test
