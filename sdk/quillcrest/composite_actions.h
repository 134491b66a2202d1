// The operations of the player-service base network that take more than one request, or
// that first translate users between their network's ids and player ids.
#pragma once

#include <cstdint>

#include "framework/ostrel/src/common/util/vector.h"
#include "sdk/quillcrest/quillcrest_based_sub_network.h"
#include "sdk/socialnetwork/message.h"
#include "sdk/socialnetwork/score_values.h"

namespace com::brightkeel::sdk::quillcrest {

// The friends named by the profile's "friends" text, each as its full profile. One failing
// profile fails the list.
class GetFriendList_Action final : public sn::AuthorizedAction<sn::IUserArrayPtr> {
public:
    GetFriendList_Action(int32_t playerId, const Observer& observer, const sn::ActionParams& params, void* userData,
                         const QuillcrestBasedSubNetworkPtr& network);
    ~GetFriendList_Action() override;
    void doExecute(const sn::ISubNetworkPtr& subNetwork, const Observer& completion) override;
    void onProfile(const sn::IUserPtr& profile, const sn::ResultStatePtr& state, void*, const sn::ISubNetworkPtr&);
    void fetchNext();
    void onFriendProfile(const sn::IUserPtr& profile, const sn::ResultStatePtr& state, void*,
                         const sn::ISubNetworkPtr&);

private:
    int32_t playerId;
    sn::IUserArrayPtr friends;
    int32_t index = 0;
    QuillcrestBasedSubNetworkPtr owner;
};

// The users holding a score in the table, in the reply's order; `withMe` puts the current
// user first when missing and lets the action log in.
class GetUsersScores_Action final : public sn::AuthorizedAction<sn::IUserArrayPtr> {
public:
    GetUsersScores_Action(int32_t table, const sn::IUserArrayPtr& users, bool withMe, const Observer& observer,
                          const sn::ActionParams& params, void* userData, const QuillcrestBasedSubNetworkPtr& network);
    ~GetUsersScores_Action() override;
    bool canLogin() override { return withMe; }
    void doExecute(const sn::ISubNetworkPtr& subNetwork, const Observer& completion) override;
    void onIdsFilled(const sn::IUserArrayPtr& filled, const sn::ResultStatePtr& state, void*,
                     const sn::ISubNetworkPtr&);
    void onScores(const qmt::util::DVectorPtr& records, const sn::ResultStatePtr& state, void*,
                  const sn::ISubNetworkPtr&);
    sn::IUserPtr findByPlayerId(int32_t id);

private:
    int32_t table;
    sn::IUserArrayPtr users;
    bool withMe;
    QuillcrestBasedSubNetworkPtr owner;
};

// A data slot's entries, of the user once its player id is known.
class GetData_Action final : public sn::BaseAction<qmt::util::DHashtablePtr> {
public:
    GetData_Action(const lang::DStringArrayPtr& keys, int32_t slot, const sn::IUserPtr& user, const Observer& observer,
                   const sn::ActionParams& params, void* userData, const QuillcrestBasedSubNetworkPtr& network);
    ~GetData_Action() override;
    void doExecute(const sn::ISubNetworkPtr& subNetwork, const Observer& completion) override;
    void onIdsFilled(const sn::IUserArrayPtr& filled, const sn::ResultStatePtr& state, void*,
                     const sn::ISubNetworkPtr&);
    void requestData();

private:
    lang::DStringArrayPtr keys;
    int32_t slot;
    sn::IUserPtr user;
    QuillcrestBasedSubNetworkPtr owner;
};

// Sends to the recipients that have a player id and delivers them.
class SendSystemMessage_Action final : public sn::BaseAction<sn::IUserArrayPtr> {
public:
    SendSystemMessage_Action(const sn::MessagePtr& message, const Observer& observer, const sn::ActionParams& params,
                             void* userData, const QuillcrestBasedSubNetworkPtr& network);
    ~SendSystemMessage_Action() override;
    void doExecute(const sn::ISubNetworkPtr& subNetwork, const Observer& completion) override;
    void onIdsFilled(const sn::IUserArrayPtr& filled, const sn::ResultStatePtr& state, void*,
                     const sn::ISubNetworkPtr&);
    void onSent(const sn::ResultStatePtr& state, void*, const sn::ISubNetworkPtr&);

private:
    sn::MessagePtr message;
    sn::IUserArrayPtr recipients;
    QuillcrestBasedSubNetworkPtr owner;
};

// The waiting messages, each sender a known user or its fetched profile.
class GetSystemMessages_Action final : public sn::BaseAction<sn::MessageArrayPtr> {
public:
    GetSystemMessages_Action(const Observer& observer, const sn::ActionParams& params, void* userData,
                             const QuillcrestBasedSubNetworkPtr& network);
    ~GetSystemMessages_Action() override;
    void doExecute(const sn::ISubNetworkPtr& subNetwork, const Observer& completion) override;
    void onMessages(const sn::MessageArrayPtr& list, const sn::ResultStatePtr& state, void*,
                    const sn::ISubNetworkPtr&);
    void resolveNext();
    void onSenderProfile(const sn::IUserPtr& profile, const sn::ResultStatePtr& state, void*,
                         const sn::ISubNetworkPtr&);

private:
    sn::MessageArrayPtr messages;
    int32_t index = 0;
    QuillcrestBasedSubNetworkPtr owner;
};

// Completed achievements go up as flags at their mapped ids; those the service reports
// come back marked completed.
class SyncAchievementsProgress_Action final : public sn::AuthorizedAction<sn::AchievementArrayPtr> {
public:
    SyncAchievementsProgress_Action(const sn::AchievementArrayPtr& achievements, const Observer& observer,
                                    const sn::ActionParams& params, void* userData,
                                    const QuillcrestBasedSubNetworkPtr& network);
    ~SyncAchievementsProgress_Action() override;
    void doExecute(const sn::ISubNetworkPtr& subNetwork, const Observer& completion) override;
    void onSynced(const lang::DboolArrayPtr& flags, const sn::ResultStatePtr& state, void*,
                  const sn::ISubNetworkPtr&);

private:
    sn::AchievementArrayPtr achievements;
    QuillcrestBasedSubNetworkPtr owner;
};

}  // namespace com::brightkeel::sdk::quillcrest
