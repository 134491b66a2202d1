// The Facebook network's own actions. Each holds its network; back-end reports and the
// observers one action gives another are bound weakly, so a report for an action that died
// reaches nothing. All but the login hold "Facebook_SYNC" or run inside an action that does.
#pragma once

#include <cstdint>

#include "framework/ostrel/src/common/util/vector.h"
#include "sdk/quillcrest/networks/facebook/facebook.h"
#include "sdk/quillcrest/networks/network_parts.h"
#include "sdk/socialnetwork/message.h"
#include "sdk/socialnetwork/post.h"

namespace com::brightkeel::sdk::socialnetwork {

// The back-end's login; the user it reports is the result. A success stores this
// network's installation id as the one that last logged in.
class Facebook::Login_Action final : public BaseAction<IUserPtr> {
public:
    Login_Action(const Observer& observer, const ActionParams& params, void* userData, const FacebookPtr& network);
    void doExecute(const ISubNetworkPtr& subNetwork, const Observer& completion) override;
    void onLoggedIn(int32_t status, const lang::DObjectPtr& value);

private:
    FacebookPtr owner;
};

// The friends of the profile that the back-end's login reports, filled with their details.
class Facebook::GetFriendList_Action final : public FriendListAction {
public:
    GetFriendList_Action(FriendListFilter filter, const Observer& observer, const ActionParams& params, void* userData,
                         const FacebookPtr& network);
    void doExecute(const ISubNetworkPtr& subNetwork, const Observer& completion) override;
    void onProfile(int32_t status, const lang::DObjectPtr& value);

private:
    FacebookPtr owner;
};

// Player-service ids first, then each Facebook user's details, one request at a time; users
// of other networks stay as they are. The first failing request fails the whole array.
class Facebook::FillUsersInfo_Action final : public AuthorizedAction<IUserArrayPtr> {
public:
    FillUsersInfo_Action(const IUserArrayPtr& users, const Observer& observer, const ActionParams& params,
                         void* userData, const FacebookPtr& network);
    void doExecute(const ISubNetworkPtr& subNetwork, const Observer& completion) override;
    void onIdsFilled(const IUserArrayPtr& array, const ResultStatePtr& state, void*, const ISubNetworkPtr&);
    void fillNext();
    void onUserInfo(int32_t status, const lang::DObjectPtr& value);

private:
    IUserArrayPtr users;
    int32_t position = 0;
    FacebookPtr owner;
};

class Facebook::Publish_Action final : public AuthorizedAction<void> {
public:
    Publish_Action(const PostPtr& post, const Observer& observer, const ActionParams& params, void* userData,
                   const FacebookPtr& network);
    void doExecute(const ISubNetworkPtr& subNetwork, const Observer& completion) override;
    void onPublished(int32_t status, const lang::DObjectPtr& value);

private:
    PostPtr post;
    FacebookPtr owner;
};

// A dialog whose result names its recipients: those the action was given are found among
// them, the others are made and filled.
class FacebookDialogAction : public AuthorizedAction<IUserArrayPtr> {
public:
    FacebookDialogAction(const Observer& observer, const ActionParams& params, void* userData,
                         const FacebookPtr& network);
    void onDialogResult(int32_t status, const lang::DObjectPtr& value);
    // The first Facebook user among the candidates with exactly that id; null for a blank id.
    static IUserPtr findAmong(const IUserArrayPtr& candidates, const lang::DStringPtr& id);

protected:
    virtual IUserPtr lookup(const lang::DStringPtr& id) = 0;
    FacebookPtr owner;
};

class Facebook::Invite_Action final : public FacebookDialogAction {
public:
    Invite_Action(const lang::DStringPtr& message, const IUserArrayPtr& users, const Observer& observer,
                  const ActionParams& params, void* userData, const FacebookPtr& network);
    void doExecute(const ISubNetworkPtr& subNetwork, const Observer& completion) override;
    IUserPtr findUser(const lang::DStringPtr& id) { return findAmong(users, id); }

protected:
    IUserPtr lookup(const lang::DStringPtr& id) override { return findUser(id); }

private:
    lang::DStringPtr message;
    IUserArrayPtr users;
};

// A message with attributes as an app request: the attributes are the request's
// parameters, the Facebook recipients its "to", the body its "data" behind the SDK marker.
class Facebook::SendFBMessage_Action final : public FacebookDialogAction {
public:
    SendFBMessage_Action(const MessagePtr& message, const Observer& observer, const ActionParams& params,
                         void* userData, const FacebookPtr& network);
    void doExecute(const ISubNetworkPtr& subNetwork, const Observer& completion) override;
    IUserPtr findRecipient(const lang::DStringPtr& id) { return findAmong(message ? message->to : nullptr, id); }

protected:
    IUserPtr lookup(const lang::DStringPtr& id) override { return findRecipient(id); }

private:
    MessagePtr message;
};

// The player-service messages, then the app requests this SDK sent, each delivered once its
// deletion on Facebook succeeded. Fails only when both sources fail.
class Facebook::GetSystemMessages_Action final : public AuthorizedAction<MessageArrayPtr> {
public:
    GetSystemMessages_Action(const Observer& observer, const ActionParams& params, void* userData,
                             const FacebookPtr& network);
    void doExecute(const ISubNetworkPtr& subNetwork, const Observer& completion) override;
    void requestMessages();
    void onServiceMessages(const MessageArrayPtr& messages, const ResultStatePtr& state, void*, const ISubNetworkPtr&);
    void requestAppRequests();
    void onAppRequests(int32_t status, const lang::DObjectPtr& value);
    void onSendersFilled(const IUserArrayPtr& users, const ResultStatePtr& state, void*, const ISubNetworkPtr&);
    void deleteNext();
    void onRequestDeleted(int32_t status);
    void deliverMessages();

private:
    qmt::util::DVectorPtr requestMessagesList;
    qmt::util::DVectorPtr resultMessages;
    int32_t position = 0;
    bool anySourceSucceeded = false;
    FacebookPtr owner;
};

}  // namespace com::brightkeel::sdk::socialnetwork
