// What the Magic builder shares with the Build dialog's builder.
#pragma once

#include "game/clan/record/clan.h"

namespace wymr {

namespace counsel {

// What all holy places cost each year, as the advisors reckon it.
struct Devotion {
    int16_t cows = 0, goods = 0;
};
Devotion YearlyDevotion(const CClan& c);

class Frame;
// An omen that one blessing answers, for the member of the slot: ask the deity for it when the
// blessing is known (also by up to two other slots, -1 none), learn it when mysteries magic is
// allotted, else the mysteries line. False when the blessing is already in force.
bool OmenBlessingLine(Frame& f, int slot, int situation, int deity, int position, int blessing, int alsoKnownBy = -1,
                      int alsoKnownBy2 = -1);
// The trade blessing of deity 9 that an omen of poor trading asks for: the first of positions
// and slots (4, 3), (1, 0), (2, 1) not in force; false when all are.
bool TradeBlessingToAsk(const CClan& c, int& position, int& slot);
const char* MysteriesLine();

}  // namespace counsel

}  // namespace wymr
