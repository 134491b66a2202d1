// The base of every network served by the player service: each hook of AbstractSubNetwork
// starts a player-service action (or one of the nested actions below, which chain several),
// answers at once, or opens a web page. Concrete networks supply onLogin.
#pragma once

#include <cstdint>

#include "framework/ostrel/src/common/util/vector.h"
#include "sdk/socialnetwork/actions/action.h"
#include "sdk/socialnetwork/sub_network.h"

namespace com::brightkeel::sdk::quillcrest {

namespace lang = qmt::lang;
namespace sn = socialnetwork;
class QuillcrestPlatform;

// Starts an action without a sync tag; the queue holds it until it delivers.
template <class A>
void startUntagged(A* action) {
    const lang::DPtr<A> held(action);
    held->start(nullptr);
}

class QuillcrestBasedSubNetwork : public sn::AbstractSubNetwork {
public:
    static constexpr int32_t kMaxMappedAchievementId = 333;
    static constexpr const char16_t* kRecordIdPrefix = u"_9fRRt009_";

    // Reads the page templates ("BK-prf", "BK-d", "BK-url_scr"; blank is absent) and "BK-mode".
    explicit QuillcrestBasedSubNetwork(const sn::ISubNetworkTypePtr& kind);
    ~QuillcrestBasedSubNetwork() override;

    // True when "BK-mode" is not 1 and a score page is set: the page replaces table records.
    bool isScoresEmbedded() override;
    bool isAchievementsEmbedded() override { return false; }
    // The login action; it waits for a running login or logout of any network.
    void login(const sn::ObserverOf<sn::IUserPtr>& observer, const sn::ActionParams& params, void* userData) override;
    void obtainSession(const sn::ValueObserver<lang::DStringPtr>& observer, const sn::ActionParams& params,
                       void* userData) override;

    // Null: clears the session and the platform's active user when it is this network's user.
    virtual void setCurrentUser(const sn::IUserPtr& user);
    virtual void clearSession();
    // "[L]", "[P]", "[S]" replaced by the URL-encoded display name, password and session.
    virtual lang::DStringPtr fillPageTemplate(const lang::DStringPtr& pageTemplate);

    // The score id map's value for the table, else its decimal text.
    lang::DStringPtr getScoreTableKey(int32_t table);
    // Game achievement flags to the service's ids; mapped ids above 333 are dropped.
    lang::DboolArrayPtr toServiceAchievementIds(const lang::DboolArrayPtr& flags);
    // Mapped id of a game achievement, -1 without one.
    int32_t serviceAchievementId(int32_t gameId);
    lang::DStringPtr getProfilePageUrl() { return fillPageTemplate(profilePageTemplate); }
    lang::DStringPtr getDiscussionPageUrl() { return fillPageTemplate(discussionPageTemplate); }
    // The platform's active user's player id; -1 without one.
    int32_t getActivePlayerId();
    // The bound platform; DNullPointerException without one.
    QuillcrestPlatform& platformRef();
    // The concrete network's login, for the session action.
    void startLogin(const sn::ObserverOf<sn::IUserPtr>& done) { onLogin(done); }
    // Null, or a text blank after trimming, gives null.
    static lang::DStringPtr nonBlankOrNull(const lang::DStringPtr& text);

    // The score page's address for the table key, before it is opened.
    lang::DStringPtr scorePageUrl(const lang::DStringPtr& key, int32_t topOffset, int32_t topCount,
                                  int32_t aboveCount, int32_t belowCount);

protected:
    int32_t getProgressSlot() override;
    lang::DStringPtr getProgressKey() override;
    bool isFeatureAvailable(int32_t feature) override;
    lang::DStringPtr getAchievementMapKey() override { return lang::DStringPtr(u"V3_SN_ACH_MAP_qc"); }
    lang::DStringPtr getScoreTableMapKey() override { return lang::DStringPtr(u"V3_SN_SCR_MAP_qc"); }

    void onLogout(const sn::ObserverOf<void>& done) override;
    void onShowUserProfileInfo(const sn::ObserverOf<void>& done) override;
    void onShowDiscussion(const sn::ObserverOf<void>& done) override;
    void onGetFriendList(FriendListFilter filter, const sn::ObserverOf<sn::IUserArrayPtr>& done) override;
    void onSubmitData(const qmt::util::DHashtablePtr& data, int32_t slot, const sn::ObserverOf<void>& done) override;
    void onGetData(const lang::DStringArrayPtr& keys, int32_t slot, const sn::IUserPtr& user,
                   const sn::ObserverOf<qmt::util::DHashtablePtr>& done) override;
    void onSyncAchievements(const lang::DboolArrayPtr& unlocked,
                            const sn::ObserverOf<lang::DboolArrayPtr>& done) override;
    void onSyncAchievementsProgress(const sn::AchievementArrayPtr& achievements,
                                    const sn::ObserverOf<sn::AchievementArrayPtr>& done) override;
    void onShowAchievements(const sn::ObserverOf<void>& done) override;
    void onSubmitScores(int32_t table, const lang::DStringPtr& playerName, int32_t score,
                        const sn::ObserverOf<sn::RankBundlePtr>& done) override;
    void onGetScores(int32_t table, TimeScope scope, const sn::IUserArrayPtr& users, bool withMe,
                     const sn::ObserverOf<sn::IUserArrayPtr>& done) override;
    void onGetScores(int32_t table, int32_t topOffset, int32_t topCount, int32_t aboveCount, int32_t belowCount,
                     TimeScope scope, const sn::ObserverOf<sn::ScoreTableRecordArrayPtr>& done) override;
    void onDownloadContent(int32_t id, const sn::ObserverOf<lang::DbyteArrayPtr>& done) override;
    void onUploadContent(const lang::DStringPtr& a, const lang::DStringPtr& b, const lang::DbyteArrayPtr& data,
                         const sn::ObserverOf<void>& done) override;
    void onGetContentPrice(int32_t id, const sn::ObserverOf<int32_t>& done) override;
    void onRefresh(const sn::ObserverOf<void>& done) override;
    void onListContent(const lang::DStringPtr& a, const lang::DStringPtr& b, int32_t c, int32_t d,
                       const sn::ObserverOf<lang::DStringArrayPtr>& done) override;
    void onOpenContent(int32_t a, int32_t b, const sn::ObserverOf<void>& done) override;
    void onGetServerTime(const sn::ObserverOf<int64_t>& done) override;
    void onActivatePromocode(const lang::DStringPtr& code,
                             const sn::ObserverOf<qmt::util::DHashtablePtr>& done) override;
    void onCheckOwnPromocode(const lang::DStringPtr& code,
                             const sn::ObserverOf<qmt::util::DHashtablePtr>& done) override;
    void onGetOwnPromocode(const sn::ObserverOf<lang::DStringPtr>& done) override;
    void onGetBonuses(int32_t id, const sn::ObserverOf<sn::DHashtableArrayPtr>& done) override;
    void onSendSystemMessage(const sn::MessagePtr& message, const sn::ObserverOf<sn::IUserArrayPtr>& done) override;
    void onGetSystemMessages(const sn::ObserverOf<sn::MessageArrayPtr>& done) override;
    void onPublish(const sn::PostPtr& post, const sn::ObserverOf<void>& done) override;
    void onInvite(const lang::DStringPtr& text, const sn::IUserArrayPtr& users,
                  const sn::ObserverOf<sn::IUserArrayPtr>& done) override;
    void initPlatform() override {}
    void releasePlatform() override {}

    int32_t scoreMode = 1;
    lang::DStringPtr profilePageTemplate;
    lang::DStringPtr discussionPageTemplate;
    lang::DStringPtr scorePageTemplate;
    // Sent as "&system=" with the score page when set.
    lang::DStringPtr systemName;
};
using QuillcrestBasedSubNetworkPtr = lang::DPtr<QuillcrestBasedSubNetwork>;

// A session for the network's current user, logging it in through onLogin when it has none
// with an id. Its name is its sync tag: one runs at a time.
class GetGlobalSessionId_Action final : public sn::BaseAction<lang::DStringPtr> {
public:
    GetGlobalSessionId_Action(const Observer& observer, const sn::ActionParams& params, void* userData,
                              const QuillcrestBasedSubNetworkPtr& network);
    void doExecute(const sn::ISubNetworkPtr& subNetwork, const Observer& completion) override;
    void onLoginResult(const sn::IUserPtr& user, const sn::ResultStatePtr& state, void*, const sn::ISubNetworkPtr&);
    void onUser(const sn::IUserPtr& user, const sn::ResultStatePtr& state);

private:
    QuillcrestBasedSubNetworkPtr owner;
};

// What login runs: a session, then the network's current user. The last user is stored on
// success and cleared on failure.
class login_Action final : public sn::BaseAction<sn::IUserPtr> {
public:
    login_Action(const Observer& observer, const sn::ActionParams& params, void* userData,
                 const QuillcrestBasedSubNetworkPtr& network);
    void doExecute(const sn::ISubNetworkPtr& subNetwork, const Observer& completion) override;
    void onSessionResult(const lang::DStringPtr& session, const sn::ResultStatePtr& state, void*,
                         const sn::ISubNetworkPtr&);
    void beforeDeliver(const sn::ResultStatePtr& state) override;

private:
    QuillcrestBasedSubNetworkPtr owner;
};

// Fills in the player ids of users known only by their network's id, in place.
class FillQuillcrestIDs_Action final : public sn::BaseAction<sn::IUserArrayPtr> {
public:
    FillQuillcrestIDs_Action(const sn::IUserArrayPtr& users, const Observer& observer, const sn::ActionParams& params,
                             void* userData, const QuillcrestBasedSubNetworkPtr& network);
    ~FillQuillcrestIDs_Action() override;
    void doExecute(const sn::ISubNetworkPtr& subNetwork, const Observer& completion) override;
    void onIdsMapped(const qmt::util::DVectorPtr& infos, const sn::ResultStatePtr& state, void*,
                     const sn::ISubNetworkPtr&);
    // The first user with the info's id and kind id.
    sn::IUserPtr findUser(const lang::DObjectPtr& info);

private:
    sn::IUserArrayPtr users;
};

}  // namespace com::brightkeel::sdk::quillcrest
