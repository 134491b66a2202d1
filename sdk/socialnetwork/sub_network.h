// A network as every caller sees it: ISubNetwork, the interface every network and network set
// answers, and AbstractSubNetwork, the base of the single networks. Asynchronous operations
// end with (observer, params, user data) and return nothing; observers are weak delegates
// called with (state, user data, network), or the value first.
#pragma once

#include <cstdint>
#include <type_traits>

#include "framework/ostrel/src/common/io/streams.h"
#include "framework/ostrel/src/common/util/hashtable.h"
#include "sdk/socialnetwork/i_quillcrest_platform.h"
#include "sdk/socialnetwork/network_statics.h"
#include "sdk/socialnetwork/properties_manager.h"
#include "sdk/socialnetwork/score_values.h"
#include "sdk/socialnetwork/sub_network_type.h"
#include "sdk/socialnetwork/user.h"

namespace com::brightkeel::sdk::socialnetwork {

class ResultState;
using ResultStatePtr = lang::DPtr<ResultState>;

// The values that operations deliver beside users and the score records.
class Message;
class Post;
using MessagePtr = lang::DPtr<Message>;
using PostPtr = lang::DPtr<Post>;
using MessageArrayPtr = lang::DArrayOfPtr<Message>;
using AchievementArrayPtr = lang::DArrayOfPtr<Achievement>;
using RankBundlePtr = lang::DPtr<RankBundle>;
using ScoreTableRecordArrayPtr = lang::DArrayOfPtr<ScoreTableRecord>;
using DHashtableArrayPtr = lang::DArrayOfPtr<qmt::util::DHashtable>;

// How an observer receives a value: numbers by value, objects by counted reference.
template <class T>
using ObserverArg = std::conditional_t<std::is_arithmetic_v<T>, T, const T&>;
// Operations without a value: (state, user data, network).
using ResultObserver = lang::WeakDelegateOf<void(const ResultStatePtr&, void*, const ISubNetworkPtr&)>;
// Operations with a value: (value, state, user data, network).
template <class T>
using ValueObserver = lang::WeakDelegateOf<void(ObserverArg<T>, const ResultStatePtr&, void*, const ISubNetworkPtr&)>;
template <class T>
struct ObserverFor {
    using type = ValueObserver<T>;
};
template <>
struct ObserverFor<void> {
    using type = ResultObserver;
};
template <class T>
using ObserverOf = typename ObserverFor<T>::type;

class ISubNetwork : public lang::DObject {
public:
    // Passed through to the network unchanged.
    enum class TimeScope : int32_t {};
    enum class FriendListFilter : int32_t {};

    static constexpr int32_t FEATURE_NONE = 0;
    static constexpr int32_t FEATURE_EMBEDDED_PROFILE_INFO = 1;
    static constexpr int32_t FEATURE_EMBEDDED_DISCUSSION = 2;
    static constexpr int32_t FEATURE_FRIENDS = 3;
    static constexpr int32_t FEATURE_STORE_DATA = 4;
    static constexpr int32_t FEATURE_STORE_PROGRESS = 5;
    static constexpr int32_t FEATURE_ACHIEVEMENTS = 6;
    static constexpr int32_t FEATURE_SCORES = 7;
    static constexpr int32_t FEATURE_SERVER_CONTENT = 8;
    static constexpr int32_t FEATURE_PROMOCODES = 9;
    static constexpr int32_t FEATURE_OWN_PROMOCODES = 10;
    static constexpr int32_t FEATURE_BONUSES = 11;
    static constexpr int32_t FEATURE_SYSTEM_MESSAGES = 12;
    static constexpr int32_t FEATURE_PUBLISH = 13;
    static constexpr int32_t FEATURE_INVITE = 14;

    QMT_CLASS_NAME(ISubNetwork)
    virtual bool isFeatureSupported(int32_t feature) = 0;
    virtual ISubNetworkTypePtr getType() = 0;
    virtual IUserPtr getUser() = 0;
    virtual bool isScoresEmbedded() = 0;
    virtual bool isAchievementsEmbedded() = 0;
    virtual bool isLoggedIn() = 0;

#define K7Q_SN_TAIL(T) const ObserverOf<T>&observer, const ActionParams &params, void *userData
#define K7Q_SN_OPERATION(T, name, ...) virtual void name(__VA_ARGS__ __VA_OPT__(, ) K7Q_SN_TAIL(T)) = 0;
#include "sdk/socialnetwork/sub_network_operations.def"
#undef K7Q_SN_OPERATION
#undef K7Q_SN_TAIL
};

template <int Mode, class T, int32_t Feature, auto Hook, class... A>
class OperationAction;
class GetProgressAction;

// What every single network shares: its kind, the current and the stored last user, its
// persisted settings under "_SN_" + kind id + "_" in the platform's store, the in-memory
// session table, the game's achievement and score-table keys mapped to the network's ids,
// the feature switches, the bound platform and one wrapper per operation that turns the call
// into an action running the network's hook.
class AbstractSubNetwork : public ISubNetwork {
public:
    // DIllegalArgumentException for a null or unsupported kind.
    explicit AbstractSubNetwork(const ISubNetworkTypePtr& kind);
    ~AbstractSubNetwork() override;

    // 0: always; 1..14: the switch (default on), 6 and 7 also a non-empty id map; then, and
    // for any other id, the network's own answer.
    bool isFeatureSupported(int32_t feature) override;
    ISubNetworkTypePtr getType() override { return type; }
    IUserPtr getUser() override { return user; }
    // A last user is stored: it survives a restart.
    bool isLoggedIn() override;

#define K7Q_SN_TAIL(T) const ObserverOf<T>&observer, const ActionParams &params, void *userData
#define K7Q_SN_OPERATION(T, name, ...) void name(__VA_ARGS__ __VA_OPT__(, ) K7Q_SN_TAIL(T)) override;
#include "sdk/socialnetwork/sub_network_operations.def"
#undef K7Q_SN_OPERATION

    // Once only (DIllegalStateException the second time, even after detachPlatform);
    // DIllegalArgumentException for an empty reference. Reads the id maps, then initPlatform.
    virtual void attachPlatform(const lang::DWeakPointer& platform);
    // Drops the back-end; the platform stays bound.
    virtual void detachPlatform(const lang::DWeakPointer& platform);
    // Null once the bound platform died; DIllegalStateException while none is bound.
    virtual quillcrest::IQuillcrestPlatformPtr getPlatform();
    // A blank id counts as no user; a user is also stored as the last user.
    virtual void setUser(const IUserPtr& user);
    // A new manager over the platform's store each call.
    virtual PropertiesManagerPtr getProperties();
    virtual PropertiesManagerPtr getSessionProperties() { return sessionProperties; }
    virtual void clearSessionProperties();
    // Reads one UTF text of "key:value" entries separated by ";" into the session table and
    // closes the stream; a missing or unreadable text stores nothing.
    virtual int32_t readSessionProperties(const lang::DPtr<qmt::io::DDataInputStream>& in);
    // The session's player-service id, when it differs, onto the current user.
    virtual void syncUserQcId();
    // Null only clears the flag; the user's text stays.
    virtual void storeLastUser(const IUserPtr& user);
    // storeLastUser for a login or logout being delivered. When the platform, and its store
    // with it, went while the answer was on its way, a successful state becomes a failure
    // instead of throwing at the deliverer; false then.
    bool storeDeliveredUser(const IUserPtr& user, const ResultStatePtr& state);
    virtual IUserPtr loadLastUser();
    virtual lang::DStringPtr getAchievementId(const lang::DStringPtr& key);
    virtual lang::DStringPtr getScoreTableId(const lang::DStringPtr& key);
    // The platform's session while the networks share one ("V3_SN_LINK_USERS"), else "sess".
    virtual lang::DStringPtr getStoredSession();
    // Starts getting a player-service session for an authorized action.
    virtual void obtainSession(const ValueObserver<lang::DStringPtr>& observer, const ActionParams& params,
                               void* userData) = 0;

    // Positions of a ","-separated list as "0", "1", ...; empty parts are skipped but keep
    // their position. With pairs, "key=value" parts map key to value.
    static qmt::util::DHashtablePtr parseIdMap(const qmt::util::DHashtablePtr& map, const lang::DStringPtr& text,
                                               bool pairs);

    static constexpr const char16_t* kLoginSyncTag = u"AbstractSubNetwork_LOGIN_ACTION_SYNC";

protected:
    template <int Mode, class T, int32_t Feature, auto Hook, class... A>
    friend class OperationAction;
    friend class GetProgressAction;

    virtual int32_t getProgressSlot() = 0;
    // Null: the network keeps no progress.
    virtual lang::DStringPtr getProgressKey() = 0;
    virtual bool isFeatureAvailable(int32_t feature) = 0;
    virtual lang::DStringPtr getAchievementMapKey() = 0;
    virtual lang::DStringPtr getScoreTableMapKey() = 0;

    // The operations' hooks: the operation's own arguments, then the completion to call once.
    virtual void onLogin(const ObserverOf<IUserPtr>& done) = 0;
    virtual void onLogout(const ObserverOf<void>& done) = 0;
    virtual void onShowUserProfileInfo(const ObserverOf<void>& done) = 0;
    virtual void onShowDiscussion(const ObserverOf<void>& done) = 0;
    virtual void onGetFriendList(FriendListFilter filter, const ObserverOf<IUserArrayPtr>& done) = 0;
    virtual void onSubmitData(const qmt::util::DHashtablePtr& data, int32_t slot, const ObserverOf<void>& done) = 0;
    virtual void onGetData(const lang::DStringArrayPtr& keys, int32_t slot, const IUserPtr& user,
                           const ObserverOf<qmt::util::DHashtablePtr>& done) = 0;
    virtual void onSyncAchievements(const lang::DboolArrayPtr& unlocked,
                                    const ObserverOf<lang::DboolArrayPtr>& done) = 0;
    virtual void onSyncAchievementsProgress(const AchievementArrayPtr& achievements,
                                            const ObserverOf<AchievementArrayPtr>& done) = 0;
    virtual void onShowAchievements(const ObserverOf<void>& done) = 0;
    virtual void onSubmitScores(int32_t table, const lang::DStringPtr& text, int32_t score,
                                const ObserverOf<RankBundlePtr>& done) = 0;
    virtual void onGetScores(int32_t table, TimeScope scope, const IUserArrayPtr& users, bool flag,
                             const ObserverOf<IUserArrayPtr>& done) = 0;
    virtual void onGetScores(int32_t table, int32_t topFrom, int32_t topCount, int32_t before, int32_t after,
                             TimeScope scope, const ObserverOf<ScoreTableRecordArrayPtr>& done) = 0;
    virtual void onDownloadContent(int32_t id, const ObserverOf<lang::DbyteArrayPtr>& done) = 0;
    virtual void onUploadContent(const lang::DStringPtr& a, const lang::DStringPtr& b,
                                 const lang::DbyteArrayPtr& data, const ObserverOf<void>& done) = 0;
    virtual void onGetContentPrice(int32_t id, const ObserverOf<int32_t>& done) = 0;
    virtual void onRefresh(const ObserverOf<void>& done) = 0;
    virtual void onListContent(const lang::DStringPtr& a, const lang::DStringPtr& b, int32_t c, int32_t d,
                               const ObserverOf<lang::DStringArrayPtr>& done) = 0;
    virtual void onOpenContent(int32_t a, int32_t b, const ObserverOf<void>& done) = 0;
    virtual void onGetServerTime(const ObserverOf<int64_t>& done) = 0;
    virtual void onActivatePromocode(const lang::DStringPtr& code, const ObserverOf<qmt::util::DHashtablePtr>& done) = 0;
    virtual void onCheckOwnPromocode(const lang::DStringPtr& code, const ObserverOf<qmt::util::DHashtablePtr>& done) = 0;
    virtual void onGetOwnPromocode(const ObserverOf<lang::DStringPtr>& done) = 0;
    virtual void onGetBonuses(int32_t id, const ObserverOf<DHashtableArrayPtr>& done) = 0;
    virtual void onSendSystemMessage(const MessagePtr& message, const ObserverOf<IUserArrayPtr>& done) = 0;
    virtual void onGetSystemMessages(const ObserverOf<MessageArrayPtr>& done) = 0;
    virtual void onPublish(const PostPtr& post, const ObserverOf<void>& done) = 0;
    virtual void onInvite(const lang::DStringPtr& text, const IUserArrayPtr& users,
                          const ObserverOf<IUserArrayPtr>& done) = 0;
#undef K7Q_SN_TAIL

    // Makes the back-end once the platform is bound; drops it.
    virtual void initPlatform() = 0;
    virtual void releasePlatform() = 0;

private:
    ISubNetworkTypePtr type;
    PropertiesManagerPtr sessionProperties;
    qmt::util::DHashtablePtr sessionTable;
    IUserPtr user;
    lang::DWeakPointer platform;
    qmt::util::DHashtablePtr achievementIds;
    qmt::util::DHashtablePtr scoreTableIds;
};
using AbstractSubNetworkPtr = lang::DPtr<AbstractSubNetwork>;

}  // namespace com::brightkeel::sdk::socialnetwork
