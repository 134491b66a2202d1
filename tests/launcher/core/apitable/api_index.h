// Shared by the system API tests: where a function stands in the generated list.
#pragma once

#include <cstdint>
#include <string_view>

#include "api/system_api.h"

namespace k7q::test {

// The function's index in the list, or -1 when the list does not have it.
inline int IndexOf(std::string_view name) {
    for (uint32_t i = 0; i < kSystemApiCount; ++i)
        if (name == kSystemApiNames[i]) return static_cast<int>(i);
    return -1;
}

}  // namespace k7q::test
