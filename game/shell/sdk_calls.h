// What the game's main and its menu ask of the SDK: the two profile rounds of the start, the
// news channel, the Google Play Games login, and the service commands of the main menu.
// Network kinds, adverts and news that this build does not carry answer as missing.
#pragma once

#include <cstdint>
#include <string>

#include "framework/ostrel/src/common/lang/exception.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/profile/qc_profile.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/socialnetwork/sub_network_type.h"

namespace wymr {

namespace bksdk = com::brightkeel::sdk;

// Selects the local profile of that name, or creates it. Until the game's profile class is
// installed with the profile manager there is nothing to make a profile of, and it does nothing.
void selectOrCreateProfile(const char* name);

// The first round: the profile named "0".
void selectFirstProfile();
// The news channel with its defaults.
void startServerArticles();
// Starts the Google Play Games login when that network kind is supported here.
void loginGooglePlayGames();
// The second round: the profile named after the folder that holds the application-data
// folder. Answers the current profile as it was before, which main keeps until it ends.
bksdk::QCProfilePtr selectSecondProfile();

// The name the second round uses for an application-data path: "\" read as "/", the last
// element dropped, and the last element of the rest ("C:\Users\ann\AppData\Roaming" gives
// "AppData"). A path without "/" stands for itself.
std::string profileNameFromDataPath(std::string path);

// The Google Play Games kind when it is supported here (its switches and its extension), else
// null.
bksdk::socialnetwork::ISubNetworkType* googlePlayGamesType();
// The Google Play Games network of the game's current profile's set; null while the kind is
// not supported or the set holds none.
bksdk::socialnetwork::ISubNetworkPtr googlePlayGamesNetwork();
// Whether the Google Play Games kind is known and supported here.
bool googlePlayGamesSupported();
// One achievement's progress to googlePlayGamesNetwork() when it has the achievements feature
// and is logged in or `evenLoggedOut`. False when nothing was sent; else true, and *loggedIn
// is the network's login state after the request.
bool syncGooglePlayGamesAchievement(int32_t index, int32_t percent, bool evenLoggedOut, bool* loggedIn);

void reportSdkFailure(const char* what, uint32_t code);
// The same for a step of the start, which then ends: told in the error dialog too, with the
// SDK's settings file when it was cut short.
void reportSdkStartFailure(const char* what, uint32_t code);

// Runs one SDK step of the start. A framework exception ends the step: it is reported and
// the answer is false; the game then ends instead of running on half started.
template <typename Step>
bool runSdkStartStep(const char* what, Step&& step) {
    try {
        step();
        return true;
    } catch (const qmt::lang::DExceptionBase& e) {
        if (!e.isFramework()) throw;
        reportSdkStartFailure(what, e.code());
        return false;
    }
}

// The data pack of the start: true when the game's own files hold it (its menu picture opens)
// or the download cache has it, whose folder then becomes the data root. Otherwise the cache
// starts fetching it and the answer is false: the root waits for the download.
bool dataPackReady();

// The main menu's service commands 0..7 (others do nothing): the more-games page, four web
// pages of the SDK's site, the discussion, the news and the Google Play Games achievements.
void runSdkCommand(int32_t n);
// Shows server advert 1, or 0.
void setServerAdsShown(int32_t kind);
// Hides server advert 0, then 1.
void refreshServerAds();

}  // namespace wymr
