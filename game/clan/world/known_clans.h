// Known clans that live between two places on the map: the corridor of zonesBetween, kept
// to owners other than the two ends, listed, and known to the player's clan.
#pragma once

#include "game/clan/record/short_list.h"

namespace wymr {

// Empty when a or b is 0.
CShortList knownClansBetween(int a, int b);
// Empty when no zone lies under the point.
CShortList knownClansToward(int clan, int x, int y);

}  // namespace wymr
