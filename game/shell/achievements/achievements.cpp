#include "game/shell/achievements/achievements.h"

#include "engine/core/crt/crt.h"
#include "game/clan/magic/achievement_progress.h"
#include "game/shell/sdk_calls.h"
#include "sdk/socialnetwork/sub_network.h"

namespace wymr {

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

namespace sn = bksdk::socialnetwork;

// Whether the network was logged in after the previous report; true at start so that the
// first report always gets out.
bool g_lastLoggedIn = true;

}  // namespace

void resetLoginState() { g_lastLoggedIn = true; }

void reportAchievement(int32_t index, int32_t percent) {
    zu::printf("Achievements::reportAchievement - %d, %d\n", int(index), int(percent));
    const sn::ISubNetworkTypePtr type(googlePlayGamesType());
    if (!type || !type->isSupported() || index >= kAchievements) return;
    zu::printf("<*> Try submit achievement index: %d percent: %d%%\n", int(index), int(percent));
    const sn::ISubNetworkPtr member = googlePlayGamesNetwork();
    if (!member || !member->isFeatureSupported(sn::ISubNetwork::FEATURE_ACHIEVEMENTS)) return;
    if (!member->isLoggedIn() && !g_lastLoggedIn) return;
    sn::AchievementArrayPtr progress(new qmt::lang::DArrayOf<sn::Achievement>(1));
    progress[0] = new sn::Achievement(index, percent);
    member->syncAchievementsProgress(progress, sn::ObserverOf<sn::AchievementArrayPtr>(),
                                     sn::ActionParams(false, false), nullptr);
    g_lastLoggedIn = member->isLoggedIn();
}

}  // namespace Achievements

void installAchievements() { SetAchievementReporter(&Achievements::reportAchievement); }

void reportAllAchievements() {
    for (int index = 0; index < kAchievements; ++index) ReportAchievement(index, 100);
}

}  // namespace wymr
