/*
 * Passes each progress report of the rules on to Google Play Games. installAchievements hands
 * reportAchievement to the rules as their reporter, and reportAllAchievements goes through the
 * rules' ReportAchievement as well. g_lastLoggedIn links the reports: each one is sent with the
 * login state the one before left behind.
 */
#include "game/shell/achievements/achievements.h"

#include "engine/core/crt/crt.h"
#include "game/clan/magic/achievement_progress.h"
#include "game/shell/sdk_calls.h"
#include "engine/core/util/trace.h"

namespace wymr {

// A key's place is its achievement index, so "Tutorial" is 18; inserting a key in the middle would
// shift all later ones.
const char* const kAchievementKeys[47] = {
    "ElfApocalypse", "VessikApocalypse", "BerserkerApocalypse", "DwarfApocalypse", "TrollApocalypse",
    "GrauvelApocalypse",  "AllMythwalks",     "SplitClan",           "FormedTribe",     "ReturnedFromLost",
    "Ysmerel",            "EasterEgg",        "Queen",               "TenYearQueen",    "King",
    "TenYearKing",        "VyMR",             "WyMR",                "Tutorial",        "ExploredEverything",
    "CattleRaids5",       "CattleRaids10",    "Raids5",              "Raids10",         "Victories5",
    "Victories10",        "PeaceClanVictory", "PlowTriceratops",     "WarTriceratops",  "Magic25",
    "PeaceMaker",         "TricksterChief",   "Collector",           "AllShrines",      "Learned",
    "FortBuilder",        "SharedFB",         "SharedTwitter",       "SharedMail",      "MailedSaga",
    "HardShortVictory",   "HardLongVictory",  "NewName",             "TribalWarrior",   "SkelwydPeace",
    "YsmerelGreaterDestiny", "StormFatherFriend",
};

namespace Achievements {

namespace {

// Whether the network was logged in after the previous report; true at start so that the
// first report always gets out.
bool g_lastLoggedIn = true;

}  // namespace

void resetLoginState() { g_lastLoggedIn = true; }

void reportAchievement(int32_t index, int32_t percent) {
    zu::trace("Achievements::reportAchievement - %d, %d\n", int(index), int(percent));
    if (!googlePlayGamesSupported() || index >= kAchievements) return;
    // The first trace is written for dropped reports too; this one shows that a report passed the
    // checks.
    zu::trace("<*> Try submit achievement index: %d percent: %d%%\n", int(index), int(percent));
    bool loggedIn = false;
    // The state changes only when the call succeeds. If a report succeeds and finds the network
    // logged out, the next one is sent with false; a failed call leaves the state as it was.
    if (syncGooglePlayGamesAchievement(index, percent, g_lastLoggedIn, &loggedIn)) g_lastLoggedIn = loggedIn;
}

}  // namespace Achievements

void installAchievements() { SetAchievementReporter(&Achievements::reportAchievement); }

void reportAllAchievements() {
    for (int index = 0; index < kAchievements; ++index) ReportAchievement(index, 100);
}

}  // namespace wymr
