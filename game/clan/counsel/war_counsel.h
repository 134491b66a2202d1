// What the War builder shares with the raid dialogs' builders.
#pragma once

#include <vector>

#include "game/clan/record/clan.h"

namespace wymr {

namespace counsel {

// Known nearby clans, active and not factions, in the relation map's order (feudsOnly: those
// in feud only).
std::vector<int16_t> NearClans(CPlayerClan& c, bool feudsOnly);
// The line a member would give on the fortifications, or null.
const char* FortificationLine(const CPlayerClan& c, const CPerson& p);

}  // namespace counsel

}  // namespace wymr
