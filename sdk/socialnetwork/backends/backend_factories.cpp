/*
 * Ties the creation of each back-end to the presence test of its extension. A create function runs
 * the test first and constructs the platform class only when it succeeds, so callers must be ready
 * for null.
 */
#include "sdk/socialnetwork/backends/backend_factories.h"

#include "engine/core/ext_stubs.h"

namespace socialnetworks {

bool isGooglePlayGamesAvailable() { return zu::k7qGooglePlayGamesAvailable(); }
bool isFacebookAvailable() { return zu::k7qFacebookAvailable(); }
bool isGameCenterAvailable() { return zu::k7qIOSGameCenterAvailable(); }
bool isVkontakteAvailable() { return zu::k8qVkontakteAvailable(); }

SNGooglePlayGamesPtr createGooglePlayGames() {
    if (!isGooglePlayGamesAvailable()) return nullptr;
    return SNGooglePlayGamesPtr(new SNGooglePlayGames_platform);
}

SNFacebookPtr createFacebook(const lang::DStringPtr& appId, const lang::DStringPtr& appKey) {
    // The test has to come before the construction, because the constructor of SNFacebook_platform
    // already calls the extension to make a session.
    if (!isFacebookAvailable()) return nullptr;
    return SNFacebookPtr(new SNFacebook_platform(appId, appKey));
}

SNGameCenterPtr createGameCenter(const SNPropertiesManagerPtr& properties) {
    if (!isGameCenterAvailable()) return nullptr;
    return SNGameCenterPtr(new SNGameCenter_platform(properties));
}

SNVkontaktePtr createVkontakte(const SNPropertiesManagerPtr& properties, const lang::DStringPtr& appId) {
    if (!isVkontakteAvailable()) return nullptr;
    return SNVkontaktePtr(new SNVkontakte_platform(properties, appId));
}

}  // namespace socialnetworks
