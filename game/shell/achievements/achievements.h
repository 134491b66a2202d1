// The game's 47 achievements sent to the player's network: each report becomes one progress
// request to the Google Play Games member of the current profile's network set. Nothing is
// kept here beyond whether that network was logged in after the last report.
#pragma once

#include <cstdint>

namespace wymr {

// The text keys, in index order; 0 and 46 name a people and a figure of the sample world.
extern const char* const kAchievementKeys[47];

namespace Achievements {

// The reporter of the rules' reports (ReportAchievement): one request per report, none for
// index 47 or above, an unsupported network kind or a missing profile, platform, set or
// member. While the network stays logged out only the first report after a login gets out.
void reportAchievement(int32_t index, int32_t percent);
// The last login state back to its start value, true.
void resetLoginState();

}  // namespace Achievements

// Installs Achievements::reportAchievement as the reporter of the rules' reports.
void installAchievements();
// Indices 0 to 46 in order, each with 100 (the developer scene picker).
void reportAllAchievements();

}  // namespace wymr
