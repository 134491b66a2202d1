// The Google Play Games back-end: sign-in, achievements, scores and the platform's own
// screens, over the k7qGooglePlayGames extension. Sign-in and achievement loading report
// once to a (status, value) delegate.
#pragma once

#include <cstdint>

#include "sdk/socialnetwork/backends/backend_common.h"

namespace socialnetworks {

class SNGooglePlayGames : public lang::DObject {
public:
    QMT_CLASS_NAME(SNGooglePlayGames)
    // Sign-in statuses: 0 signed in (value: a table with "id"), 1 to 3 not signed in; 3 also
    // while another sign-in runs.
    virtual bool signIn(const ResultDelegate& onResult) = 0;
    virtual bool signOut() = 0;
    virtual bool isSignedIn() = 0;
    virtual bool showAchievements() = 0;
    virtual bool showLeaderboards() = 0;
    // Ids are passed as modified UTF-8; a null id raises DNullPointerException.
    virtual void achievementCommandB(const lang::DStringPtr& id) = 0;
    virtual void achievementCommandA(const lang::DStringPtr& id) = 0;
    virtual void setAchievementPercent(const lang::DStringPtr& id, int32_t percent) = 0;
    virtual void achievementValueCommandA(const lang::DStringPtr& id, int32_t value) = 0;
    virtual void achievementValueCommandB(const lang::DStringPtr& id, int32_t value) = 0;
    // Statuses: 0 loaded (value: achievement id -> table of its other members), 4 no data.
    virtual bool loadAchievements(const ResultDelegate& onResult) = 0;
    virtual void submitScore(const lang::DStringPtr& tableId, int32_t score) = 0;
};
using SNGooglePlayGamesPtr = lang::DPtr<SNGooglePlayGames>;

class SNGooglePlayGames_platform final : public SNGooglePlayGames {
public:
    static constexpr int32_t kSignedIn = 0;
    static constexpr int32_t kNoData = 4;
    static constexpr int32_t kSignInBusy = 3;

    // Registers the sign-in event callback with the extension.
    SNGooglePlayGames_platform();
    ~SNGooglePlayGames_platform() override;
    QMT_CLASS_NAME(SNGooglePlayGames_platform)

    bool signIn(const ResultDelegate& onResult) override;
    bool signOut() override;
    bool isSignedIn() override;
    bool showAchievements() override;
    bool showLeaderboards() override;
    void achievementCommandB(const lang::DStringPtr& id) override;
    void achievementCommandA(const lang::DStringPtr& id) override;
    void setAchievementPercent(const lang::DStringPtr& id, int32_t percent) override;
    void achievementValueCommandA(const lang::DStringPtr& id, int32_t value) override;
    void achievementValueCommandB(const lang::DStringPtr& id, int32_t value) override;
    bool loadAchievements(const ResultDelegate& onResult) override;
    void submitScore(const lang::DStringPtr& tableId, int32_t score) override;

    // Process-wide: from a sign-in's start until its result event, shared by all back-ends.
    static bool isSignInBusy();

private:
    struct AchievementRequest;
    static int32_t onSignInEvent(const void* event, void* userData);
    static void onAchievements(const char* json, void* userData);

    ResultDelegate pendingSignIn;
    uintptr_t serial;
};

}  // namespace socialnetworks
