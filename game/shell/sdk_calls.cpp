/*
 * Carries the game's requests to the SDK: choosing a profile, Google Play Games login and
 * achievements, server articles and ads, the data pack, and the menu's service commands. Calls
 * that act on the games network get it from googlePlayGamesNetwork(), which depends on a current
 * profile, and do nothing when it is null. Failures are printed, and those at the start also shown
 * to the player.
 */
#include "game/shell/sdk_calls.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/core/api.h"
#include "engine/core/crt/crt.h"
#include "engine/core/ext_stubs.h"
#include "framework/ostrel/src/common/lang/dstring.h"
#include "game/shell/profile/profile.h"
#include "sdk/content/serverad/server_ad.h"
#include "sdk/content/serverarticles/server_articles.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/cache_manager.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/profile/profile_manager.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/socialnetwork/sub_network_type.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/strings.h"
#include "sdk/quillcrest/quillcrest_platform.h"
#include "sdk/socialnetwork/actions/action.h"
#include "sdk/socialnetwork/sub_network.h"
#include "engine/core/util/trace.h"

namespace wymr {

namespace {

using bksdk::ProfileManager;
using bksdk::QCProfilePtr;
using qmt::lang::DString;
using qmt::lang::DStringPtr;

// startServerArticles() enables this channel and command 6 shows it, so both must use the same
// value.
constexpr int32_t kNoChannel = 0;
constexpr int32_t kDefaultChannelSpec = -1;

DStringPtr profileText(const char* name) {
    DStringPtr text = DString::fromUTF8(name);
    // Throws here, so that callers never receive a null name.
    if (!text) qmt::lang::throwNullPointerException("DString");
    return text;
}

const bksdk::socialnetwork::ActionParams kQuiet(false, false);

// The SDK site's page of each of the commands 1..4.
constexpr int32_t kSitePages[] = {1, 2, 0, 5};

// A file of the data pack that every installed pack holds, and the pack's cache entry.
constexpr char kDataPackPicture[] = "WyMr/textures/Menu/MenuBackground.jpg";
// isReady() and request() must get the same version, or one entry would be fetched and another one
// waited for.
constexpr int32_t kDataPackVersion = 7;

}  // namespace

bksdk::socialnetwork::ISubNetworkType* googlePlayGamesType() {
    return bksdk::socialnetwork::SubNetworkType::findById(DStringPtr(u"gp"));
}

// Goes from the type through the profile, its platform and its set of networks; a null at any step
// makes the result null, so callers need one test.
bksdk::socialnetwork::ISubNetworkPtr googlePlayGamesNetwork() {
    bksdk::socialnetwork::ISubNetworkType* type = googlePlayGamesType();
    const ProfilePtr profile = type ? currentProfile() : nullptr;
    const bksdk::quillcrest::QuillcrestPlatformPtr platform = profile ? profile->getPlatform() : nullptr;
    const bksdk::socialnetwork::ExclusiveSubNetworkSetPtr set = platform ? platform->getSubNetworkSet() : nullptr;
    return set ? set->findSubNetwork(bksdk::socialnetwork::ISubNetworkTypePtr(type)) : nullptr;
}

// Asks the type alone, so it can answer before there is a profile, when googlePlayGamesNetwork()
// is still null.
bool googlePlayGamesSupported() {
    const bksdk::socialnetwork::ISubNetworkTypePtr type(googlePlayGamesType());
    return type && type->isSupported();
}

// Returns false, with loggedIn untouched, when there is no network, it has no achievements, or the
// player is logged out and evenLoggedOut is not set. True means that the sync was asked for, not
// that it succeeded: the observer passed is empty.
bool syncGooglePlayGamesAchievement(int32_t index, int32_t percent, bool evenLoggedOut, bool* loggedIn) {
    namespace sn = bksdk::socialnetwork;
    const sn::ISubNetworkPtr member = googlePlayGamesNetwork();
    if (!member || !member->isFeatureSupported(sn::ISubNetwork::FEATURE_ACHIEVEMENTS)) return false;
    if (!member->isLoggedIn() && !evenLoggedOut) return false;
    sn::AchievementArrayPtr progress(new qmt::lang::DArrayOf<sn::Achievement>(1));
    progress[0] = new sn::Achievement(index, percent);
    // Sends an array of one achievement; the login state is read afterwards, in case the call
    // changed it.
    member->syncAchievementsProgress(progress, sn::ObserverOf<sn::AchievementArrayPtr>(), kQuiet, nullptr);
    *loggedIn = member->isLoggedIn();
    return true;
}

void reportSdkFailure(const char* what, uint32_t code) {
    zu::printf("WyMR_PC: %s failed with framework exception 0x%08x\n", what, unsigned(code));
}

void reportSdkStartFailure(const char* what, uint32_t code) {
    reportSdkFailure(what, code);
    std::string text = std::string("The game cannot start: ") + what + " failed (framework exception ";
    // Holds "0x", eight digits and the final zero, 11 characters in all.
    char number[16];
    std::snprintf(number, sizeof(number), "0x%08x", unsigned(code));
    text += number;
    text += ").";
    // A settings file cut short leaves the SDK without what its start reads there.
    if (bksdk::Strings::settingsCutShort()) {
        const qmt::lang::DbyteArrayPtr name = bksdk::Strings::settingsResourceName()->getBytesUTF8(true);
        text += std::string(" The SDK's settings in ") + reinterpret_cast<const char*>(name->data()) +
                " end before their last record.";
    }
    zu::api::k7qDebugErrorShow(0, text.c_str());
}

void selectOrCreateProfile(const char* name) {
    // Without a profile factory no profile can be loaded or made, so the selection stays as it is.
    if (!ProfileManager::hasProfileFactory()) return;
    const DStringPtr text = profileText(name);
    if (const QCProfilePtr found = ProfileManager::loadProfileByName(text)) ProfileManager::setCurrentProfile(found);
    else ProfileManager::addPlayer(text);
}

void selectFirstProfile() { selectOrCreateProfile("0"); }

void startServerArticles() { bksdk::ServerArticles::enableChannel(kNoChannel, kDefaultChannelSpec, {}); }

void loginGooglePlayGames() {
    if (const bksdk::socialnetwork::ISubNetworkPtr network = googlePlayGamesNetwork())
        network->login(bksdk::socialnetwork::ObserverOf<bksdk::socialnetwork::IUserPtr>(), kQuiet, nullptr);
}

// Gives the name of the folder that holds the path's last part: "/data/user/files" is cut to
// "/data/user" and gives "user". A trailing slash counts as an empty last part, so
// "/data/user/files/" gives "files". Without any slash the whole text comes back.
std::string profileNameFromDataPath(std::string path) {
    std::replace(path.begin(), path.end(), '\\', '/');
    size_t cut = path.rfind('/');
    if (cut != std::string::npos) path.resize(cut);
    cut = path.rfind('/');
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

// Selects the profile named after the application data folder and returns the one that was current
// before, which may be null. Without a path the selection does not change.
QCProfilePtr selectSecondProfile() {
    QCProfilePtr held = ProfileManager::getCurrentProfile();
    // The first call, with no buffer, asks for the length; the second fills the buffer.
    const int32_t length = zu::k8qDeviceInfoGetAppDataPath(nullptr, 0);
    if (length <= 0) return held;
    // The extra byte stays zero, so the text ends even if all of length is filled.
    std::vector<char> path(size_t(length) + 1, '\0');
    zu::k8qDeviceInfoGetAppDataPath(path.data(), length);
    const std::string name = profileNameFromDataPath(path.data());
    zu::trace("========= prof: %s\n", name.c_str());
    selectOrCreateProfile(name.c_str());
    return held;
}

bool dataPackReady() {
    // Opening one picture that each installed pack holds is enough to show that the pack is there.
    if (zu::FILE* picture = zu::fopen(kDataPackPicture, "r")) {
        zu::fclose(picture);
        return true;
    }
    const DStringPtr set(u"all"), type(u"data");
    if (bksdk::CacheManager::isReady(kDataPackVersion, set, type)) {
        // Needed on this way only: the pack lies in the download cache, not where the picture was
        // just looked for.
        takeCacheDataRoot();
        return true;
    }
    zu::printf("WyMR_PC: the data pack is missing; the download cache fetches it\n");
    // Asked again on each call that finds no pack, and false tells the caller that the data cannot
    // be used yet.
    bksdk::CacheManager::request(kDataPackVersion, set, type, 0, 0, 0, 0);
    return false;
}

// Runs the commands 0 to 7 and ignores other numbers. 6 and 7 are handled before the profile test,
// as they do not use this profile pointer; the others do nothing without a profile.
void runSdkCommand(int32_t n) {
    if (n < 0 || n > 7) return;
    const QCProfilePtr profile = ProfileManager::getCurrentProfile();
    try {
        if (n == 6) {
            bksdk::ServerArticles::showArticles(kNoChannel);
        } else if (n == 7) {
            if (const bksdk::socialnetwork::ISubNetworkPtr network = googlePlayGamesNetwork())
                network->showAchievements(bksdk::socialnetwork::ResultObserver(), kQuiet, nullptr);
        } else if (!profile) {
            return;
        } else if (n == 0) {
            profile->openMoreGames();
        } else if (n == 5) {
            profile->showDiscussion();
        } else {
            // Here n is 1 to 4, so the index is 0 to 3: command 3 opens page 0 and command 4 page
            // 5.
            profile->openSocialLink(kSitePages[n - 1]);
        }
    } catch (const qmt::lang::DExceptionBase& e) {
        // A menu command that cannot be done leaves the game as it was.
        if (!e.isFramework()) throw;
        // A framework exception ends here with a printed line; any other has been thrown on to the
        // caller.
        reportSdkFailure("service command", e.code());
    }
}

void setServerAdsShown(int32_t kind) { bksdk::ServerAd::show(kind); }

// Takes down the kinds 0 and 1; they stay hidden until setServerAdsShown() is called for them.
void refreshServerAds() {
    bksdk::ServerAd::hide(0);
    bksdk::ServerAd::hide(1);
}

}  // namespace wymr
