// The game achievements' progress in percent (100 achieved) as the rules report it; the
// shell's online layer reads it from here. A report never lowers what was reached.
#pragma once

namespace wymr {

constexpr int kAchievements = 47;

// Records the progress of achievement 0..46 and gives back the percent reported.
int ReportAchievement(int index, int percent);
int AchievementProgress(int index);
void ClearAchievementProgress();

}  // namespace wymr
