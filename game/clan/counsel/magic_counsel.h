// What the Magic builder shares with the Build dialog's builder.
#pragma once

#include "game/clan/record/clan.h"

namespace counsel {

// What all holy places cost each year, as the advisors reckon it.
struct Devotion {
    int16_t cows = 0, goods = 0;
};
Devotion YearlyDevotion(const CClan& c);

}  // namespace counsel
