// The Game Center back-end: the local player's login, achievements, scores, score tables and the
// platform's own screens, over the k7qIOSGameCenter extension. Every operation reports once to its
// delegate: at once for a refusal, otherwise from the extension's callback. The login and the
// pending requests are shared by all back-ends of the process, so at most one request of each
// operation is outstanding.
#pragma once

#include <cstdint>

#include "sdk/socialnetwork/backends/backend_common.h"
#include "sdk/socialnetwork/properties_manager.h"

namespace socialnetworks {

using SNPropertiesManagerPtr = com::brightkeel::sdk::socialnetworks::SNPropertiesManagerPtr;
using StatusDelegate = lang::WeakDelegate1<int32_t>;

class SNGameCenter : public lang::DObject {
public:
    QMT_CLASS_NAME(SNGameCenter)
    virtual void login(const ResultDelegate& delegate) = 0;
    virtual void logout() = 0;
    virtual bool isLoggedIn() = 0;
    virtual int32_t setShowAchievementBanner(bool on) = 0;
    virtual void setAchievement(const lang::DStringPtr& id, uint8_t percent, const StatusDelegate& delegate) = 0;
    virtual void getAchievements(const ResultDelegate& delegate) = 0;
    virtual void getAchievementsInfo(const ResultDelegate& delegate) = 0;
    virtual void showPanel(const StatusDelegate& delegate) = 0;
    virtual void setScore(const lang::DStringPtr& tableId, int64_t score, const StatusDelegate& delegate) = 0;
    virtual void getLeaderboardInfo(const lang::DStringPtr& tableId, const ResultDelegate& delegate, int32_t timeScope,
                                    bool friendsOnly) = 0;
    virtual void loadScores(const lang::DStringPtr& tableId, int32_t first, int32_t count,
                            const ResultDelegate& delegate, int32_t timeScope, bool friendsOnly) = 0;
    virtual void showAchievements(const StatusDelegate& delegate) = 0;
    virtual void showLeaderboard(const lang::DStringPtr& tableId, int32_t timeScope,
                                 const StatusDelegate& delegate) = 0;
};
using SNGameCenterPtr = lang::DPtr<SNGameCenter>;

class SNGameCenter_platform final : public SNGameCenter {
public:
    enum Status : int32_t {
        kOk = 0,
        kFailed = 2,
        kLoginFailed = 4,
        kPending = 7,
        kNotLoggedIn = 9,
    };

    // The report delegates of one pending request: one of the two is set.
    class WDelegateHolder final : public lang::DObject {
    public:
        QMT_CLASS_NAME(WDelegateHolder)
        explicit WDelegateHolder(const StatusDelegate& status) : statusDelegate(status) {}
        explicit WDelegateHolder(const ResultDelegate& result) : resultDelegate(result) {}
        // A status delegate gets the status alone.
        void report(int32_t status, const lang::DObjectPtr& value) const;

        StatusDelegate statusDelegate;
        ResultDelegate resultDelegate;
    };

    // DIllegalArgumentException for a null properties manager.
    explicit SNGameCenter_platform(const SNPropertiesManagerPtr& properties);
    ~SNGameCenter_platform() override;
    QMT_CLASS_NAME(SNGameCenter_platform)

    // Success reports a table with "id", "name" and "alias"; an authenticated player whose id is
    // empty or whose texts cannot be read fails the login.
    void login(const ResultDelegate& delegate) override;
    void logout() override;
    bool isLoggedIn() override;
    int32_t setShowAchievementBanner(bool on) override;
    // Ids are passed as modified UTF-8: a null one raises DNullPointerException, leaving nothing
    // pending.
    void setAchievement(const lang::DStringPtr& id, uint8_t percent, const StatusDelegate& delegate) override;
    // Achievement id -> decimal percent.
    void getAchievements(const ResultDelegate& delegate) override;
    // Achievement id -> {"title", "uncomplete_descript", "complete_descript", "maxpoints"}.
    void getAchievementsInfo(const ResultDelegate& delegate) override;
    void showPanel(const StatusDelegate& delegate) override;
    void setScore(const lang::DStringPtr& tableId, int64_t score, const StatusDelegate& delegate) override;
    // {"title", "maxrange", "player_rank"}; a player without a row has rank "0".
    void getLeaderboardInfo(const lang::DStringPtr& tableId, const ResultDelegate& delegate, int32_t timeScope,
                            bool friendsOnly) override;
    // Decimal rank -> {"rank", "id", "name", "alias", "value", "date"}; a name or alias that
    // cannot be read is "Unknown".
    void loadScores(const lang::DStringPtr& tableId, int32_t first, int32_t count, const ResultDelegate& delegate,
                    int32_t timeScope, bool friendsOnly) override;
    void showAchievements(const StatusDelegate& delegate) override;
    void showLeaderboard(const lang::DStringPtr& tableId, int32_t timeScope, const StatusDelegate& delegate) override;

    // Process-wide state, for the tests.
    static int instanceCount();
    static bool isLoginPending();
    static lang::DStringPtr currentPlayerId();
    static int pendingRequestCount();

    // The extension's callbacks: (reply record, user data).
    static void onLoginResult(const void* reply, void* userData);
    static void _callback_SetAchievement(const void* reply, void* userData);
    static void _callback_SetScore(const void* reply, void* userData);
    static void _callback_GetAchievements(const void* reply, void* userData);
    static void _callback_GetAchievementsInfo(const void* reply, void* userData);
    static void _callback_GetLeaderboardInfo(const void* reply, void* userData);
    static void _callback_LoadScores(const void* reply, void* userData);

private:
    SNPropertiesManagerPtr properties;
};

}  // namespace socialnetworks
