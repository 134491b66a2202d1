// The one door for achievement reports from the rules and the shell: each report is kept as
// progress in percent (100 achieved; a report never lowers what was reached) and handed on
// unchanged to the reporter the shell installs, which sends it to the player's network.
#pragma once

namespace wymr {

constexpr int kAchievements = 47;

// Receives every report as it was made.
using AchievementReporter = void (*)(int index, int percent);
void SetAchievementReporter(AchievementReporter reporter);

// Records the progress of achievement 0..46, hands the report on and gives back the percent.
int ReportAchievement(int index, int percent);
int AchievementProgress(int index);
void ClearAchievementProgress();

}  // namespace wymr
