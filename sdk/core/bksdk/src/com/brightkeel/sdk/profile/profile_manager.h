// The local players (rows of id text and name, at most 20, names unique, ids not reused)
// and the one current profile. The list lives in one record: count, rows as masked
// strings, current index.
#pragma once

#include "sdk/core/bksdk/src/com/brightkeel/sdk/profile/qc_profile.h"

namespace com::brightkeel::sdk {

class ProfileManager {
public:
    static constexpr int32_t kMaxPlayers = 20;
    // The game's profile class; the game module installs its factory at load.
    using Factory = QCProfilePtr (*)();
    static void setProfileFactory(Factory f) { factory = f; }
    static bool hasProfileFactory() { return factory != nullptr; }

    static int32_t getPlayerCount();
    static lang::DStringPtr getPlayerName(int32_t index);
    static QCProfilePtr getCurrentProfile() { return currentProfile; }
    static int32_t getCurrentPlayerIndex();
    static int32_t indexOf(const lang::DStringPtr& text, bool byId);
    static bool containsName(const lang::DStringPtr& name);
    static int32_t nextPlayerId();
    static QCProfilePtr createProfile();
    static QCProfilePtr loadProfile(int32_t index);
    static QCProfilePtr loadProfileById(int32_t id);
    static QCProfilePtr loadProfileByName(const lang::DStringPtr& name);
    static bool setCurrentProfile(const QCProfilePtr& profile);
    static int32_t addPlayer(const lang::DStringPtr& name);
    static bool selectPlayer(int32_t index);
    static void savePlayerList();
    static int32_t loadPlayerList();
    static void init();
    static void shutdown();
    // Once-per-process flags back to their state at load.
    static void resetOnceFlags() { promoChecked = bonusesQueried = false; }

private:
    static lang::DStringArrayPtr row(int32_t index);

    static QCProfilePtr currentProfile;
    static qmt::util::DVectorPtr players;
    static bool promoChecked;
    static bool bonusesQueried;
    static Factory factory;
};

}  // namespace com::brightkeel::sdk
