// The Game Center network: login, achievements (flags and progress merged with Game Center's,
// one submission at a time), scores and score tables (the platform's screen, or read page by
// page) through its back-end; everything else is the player service's. The kind is supported
// only while the extension is present.
#pragma once

#include <cstdint>

#include "sdk/quillcrest/quillcrest_based_sub_network.h"
#include "sdk/socialnetwork/backends/gamecenter/sn_game_center.h"

namespace com::brightkeel::sdk::socialnetwork {

class GameCenter : public quillcrest::QuillcrestBasedSubNetwork {
public:
    // "gc", "GameCenter": its switches, then the extension. One object for the process.
    static ISubNetworkTypePtr TYPE();

    // DIllegalArgumentException while the kind is not supported.
    GameCenter();
    ~GameCenter() override;
    QMT_CLASS_NAME(GameCenter)

    // The setting "sn.gc.scores_embedded" (default true): the platform shows score tables.
    bool isScoresEmbedded() override { return scoresEmbedded; }
    bool isAchievementsEmbedded() override { return true; }

    // The back-end; DNullPointerException without one.
    ::socialnetworks::SNGameCenter& backEndRef();

    // The back-end's status as a result: 0 -> 0, 1 -> 1003, 2-4 and 6-8 -> 1, 5 -> -1,
    // 9 -> 15 (the session is asked again), 10 -> 1001, anything else -2.
    static ResultStatePtr toResultState(int32_t status);
    // The player's table as a user: trimmed "id", named by its alias or else its name; null
    // without a table or with a blank id.
    static IUserPtr hashtable_2_user(const qmt::util::DHashtablePtr& table);
    // A score row: position from "rank" (0 when missing), named by alias, name or id; own
    // when its id is the given one.
    static lang::DPtr<ScoreTableRecord> hashtable_2_scoreTableRecord(const qmt::util::DHashtablePtr& row,
                                                                     const lang::DStringPtr& ownId);
    // The interface's time scope as the back-end's: 0 -> 2, 1 -> 1, 2 -> 0, others 2.
    static int32_t backEndTimeScope(TimeScope scope);

    static constexpr const char16_t* kSyncTag = u"GameCenter_SYNC";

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
    // The back-end over the network's properties, the banner and the embedded-scores
    // settings. DIllegalStateException without the extension.
    void initPlatform() override;
    // The factory's back-end; null without the extension.
    virtual ::socialnetworks::SNGameCenterPtr createBackEnd(
        const com::brightkeel::sdk::socialnetworks::SNPropertiesManagerPtr& properties);

private:
    ::socialnetworks::SNGameCenterPtr backEnd;
    bool scoresEmbedded = true;
};
using GameCenterPtr = lang::DPtr<GameCenter>;

}  // namespace com::brightkeel::sdk::socialnetwork
