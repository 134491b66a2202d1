// The only place that constructs social back-ends: each one drives an extension that may be
// missing on the device, so a create answers null when its presence test fails.
#pragma once

#include "sdk/socialnetwork/backends/facebook/sn_facebook.h"
#include "sdk/socialnetwork/backends/gamecenter/sn_game_center.h"
#include "sdk/socialnetwork/backends/gpg/sn_google_play_games.h"
#include "sdk/socialnetwork/backends/vkontakte/sn_vkontakte.h"

namespace socialnetworks {

// Presence tests load the extension silently: a missing one shows no message.
bool isGooglePlayGamesAvailable();
bool isFacebookAvailable();
bool isGameCenterAvailable();
bool isVkontakteAvailable();

SNGooglePlayGamesPtr createGooglePlayGames();
SNFacebookPtr createFacebook(const lang::DStringPtr& appId, const lang::DStringPtr& appKey);
SNGameCenterPtr createGameCenter(const SNPropertiesManagerPtr& properties);
SNVkontaktePtr createVkontakte(const SNPropertiesManagerPtr& properties, const lang::DStringPtr& appId);

}  // namespace socialnetworks
