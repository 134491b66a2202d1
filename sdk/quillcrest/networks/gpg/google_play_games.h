// The Google Play Games network: sign-in, achievements and scores on Google Play Games through
// its back-end, the platform's own achievement and score-table screens, and everything else
// (sessions, data slots, friends refused) from the player service. The kind is supported only
// while the extension is present.
#pragma once

#include <cstdint>

#include "sdk/quillcrest/quillcrest_based_sub_network.h"
#include "sdk/socialnetwork/backends/gpg/sn_google_play_games.h"

namespace com::brightkeel::sdk::socialnetwork {

class GooglePlayGames : public quillcrest::QuillcrestBasedSubNetwork {
public:
    // "gp", "GooglePlayGames": its switches, then the extension. One object for the process.
    static ISubNetworkTypePtr TYPE();

    // DIllegalArgumentException while the kind is not supported.
    GooglePlayGames();
    ~GooglePlayGames() override;
    QMT_CLASS_NAME(GooglePlayGames)

    bool isScoresEmbedded() override { return true; }
    bool isAchievementsEmbedded() override { return true; }
    // After the first Google Play Games call of the run, a player the back-end no longer has
    // signed in counts as logged out.
    bool isLoggedIn() override;

    // A stored login whose player signed out elsewhere is dropped.
    void syncSignInState();
    // The player service's own merge of unlocked achievements.
    void syncServiceAchievements(const lang::DboolArrayPtr& unlocked, const ObserverOf<lang::DboolArrayPtr>& done);

    // The back-end; DNullPointerException without one.
    ::socialnetworks::SNGooglePlayGames& backendRef();
    lang::DStringPtr getUpid() const { return upid; }
    bool isUpidChanged() const { return upidChanged; }

    // Sign-in 0 -> 0; 1 to 3 -> 1; anything else -2.
    static ResultStatePtr toResultState(int32_t status);
    // A user of this kind with the trimmed "id" (also the e-mail when it looks like one); null
    // without a table or with a blank id.
    static IUserPtr Hashtable_2_User(const qmt::util::DHashtablePtr& info);
    // Achievement id -> Achievement: an incremental one's percent, a standard one 0 or 100.
    static qmt::util::DHashtablePtr hashtable_2_achievements(const qmt::util::DHashtablePtr& table);

    static constexpr const char16_t* kSyncTag = u"GPG_SYNC";
    static constexpr const char16_t* kUpidKey = u"GPG_UPID";
    static constexpr const char16_t* kLastUpidKey = u"GPG_last_UPID";

protected:
    bool isFeatureAvailable(int32_t feature) override;
    lang::DStringPtr getAchievementMapKey() override;
    lang::DStringPtr getScoreTableMapKey() override;
    void onLogin(const ObserverOf<IUserPtr>& done) override;
    void onLogout(const ObserverOf<void>& done) override;
    void onSyncAchievements(const lang::DboolArrayPtr& unlocked, const ObserverOf<lang::DboolArrayPtr>& done) override;
    void onSyncAchievementsProgress(const AchievementArrayPtr& achievements,
                                    const ObserverOf<AchievementArrayPtr>& done) override;
    void onShowAchievements(const ObserverOf<void>& done) override;
    void onSubmitScores(int32_t table, const lang::DStringPtr& text, int32_t score,
                        const ObserverOf<RankBundlePtr>& done) override;
    void onGetScores(int32_t table, int32_t topFrom, int32_t topCount, int32_t before, int32_t after, TimeScope scope,
                     const ObserverOf<ScoreTableRecordArrayPtr>& done) override;
    using QuillcrestBasedSubNetwork::onGetScores;
    // The back-end, then this installation's id and whether it differs from the last one
    // that signed in. DIllegalStateException without the extension.
    void initPlatform() override;
    void releasePlatform() override;
    // The factory's back-end; null without the extension.
    virtual ::socialnetworks::SNGooglePlayGamesPtr createBackend();

private:
    ::socialnetworks::SNGooglePlayGamesPtr backend;
    lang::DStringPtr upid;
    bool upidChanged = false;
    bool signInUsed = false;
};
using GooglePlayGamesPtr = lang::DPtr<GooglePlayGames>;

}  // namespace com::brightkeel::sdk::socialnetwork
