/*
 * Keeps the highest percent reported for each achievement in one table shared by the whole
 * program.
 */
#include "game/clan/magic/achievement_progress.h"

namespace wymr {

namespace {
int g_progress[kAchievements] = {};
AchievementReporter g_reporter = nullptr;
}  // namespace

void SetAchievementReporter(AchievementReporter reporter) { g_reporter = reporter; }

int ReportAchievement(int index, int percent) {
    if (index >= 0 && index < kAchievements && percent > g_progress[index]) g_progress[index] = percent;
    // Lower reports and indexes outside the table are not stored, but they still reach the
    // reporter.
    if (g_reporter) g_reporter(index, percent);
    return percent;
}

int AchievementProgress(int index) { return index >= 0 && index < kAchievements ? g_progress[index] : 0; }

void ClearAchievementProgress() {
    for (int& p : g_progress) p = 0;
}

}  // namespace wymr
