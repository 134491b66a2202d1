// The ring remarks of the Reorganize dialog: codes 0..194, -1 for none.
#pragma once

#include <cstdint>

namespace wymr {

constexpr int16_t kRingRemarkCount = 195;

// The remark's words from the counsel table; empty for a code outside the table.
const char* RingRemarkText(int16_t code);

}  // namespace wymr
