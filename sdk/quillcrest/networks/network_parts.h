// What the networks over the social back-ends share: settings keys named after their kind,
// their kind's support test, the mapping of a back-end's statuses to result codes, the
// texts and tables of a back-end's report, the installation id that tells a changed player,
// the friend-id lists of a profile, the users made from a back-end's tables, starting one of
// their own actions and the end of a friend-list request.
#pragma once

#include <cstdint>

#include "framework/ostrel/src/common/util/hashtable.h"
#include "sdk/quillcrest/quillcrest_based_sub_network.h"
#include "sdk/socialnetwork/result_state.h"
#include "sdk/socialnetwork/user.h"

namespace com::brightkeel::sdk::socialnetwork {

// The prefix followed by the network's kind id ("V3_SN_ACH_MAP_" and "gp").
lang::DStringPtr kindSettingKey(const char16_t* prefix, ISubNetwork& network);
// A new state of the code with the code's own text.
ResultStatePtr codeState(int32_t code);
// The value as a table; null when it is none.
qmt::util::DHashtablePtr reportedTable(const lang::DObjectPtr& value);
// The text under the key; null when absent or not a text.
lang::DStringPtr tableText(const qmt::util::DHashtablePtr& table, const char16_t* key);
lang::DStringPtr tableText(const qmt::util::DHashtablePtr& table, const lang::DStringPtr& key);

// Starts a new action of the network; the action keeps its own sync tag.
template <class A, class... Args>
void startNetworkAction(Args&&... args) {
    quillcrest::startUntagged(new A(static_cast<Args&&>(args)...));
}

// A kind whose network drives a platform extension: supported when the kind's switch is
// on, the extension is present and the application id setting is not empty.
class ExtensionNetworkKind final : public SubNetworkType {
public:
    ExtensionNetworkKind(const char16_t* id, const char16_t* name, bool (*extensionPresent)(),
                         const char16_t* appIdKey, ISubNetworkPtr (*makeNetwork)())
        : id_(id), name_(name), extensionPresent_(extensionPresent), appIdKey_(appIdKey), makeNetwork_(makeNetwork) {}
    QMT_CLASS_NAME(ExtensionNetworkKind)
    lang::DStringPtr getId() const override { return lang::DStringPtr(id_); }
    lang::DStringPtr getName() const override { return lang::DStringPtr(name_); }
    bool isSupported() override;
    ISubNetworkPtr createSubNetwork() override { return isSupported() ? makeNetwork_() : nullptr; }

private:
    const char16_t* id_;
    const char16_t* name_;
    bool (*extensionPresent_)();
    const char16_t* appIdKey_;
    ISubNetworkPtr (*makeNetwork_)();
};

// What a network's hooks and actions give the actions they start: no progress icon and no
// error box of their own.
inline ActionParams quietParams() { return ActionParams(false, false); }

// One row of a network's status table.
struct StatusCode {
    int32_t status;
    int32_t code;
};
// A new state with the code of the status's row, -2 for a status without one.
template <size_t N>
ResultStatePtr stateForStatus(const StatusCode (&rows)[N], int32_t status) {
    int32_t code = ResultState::kFailed;
    for (const StatusCode& row : rows)
        if (row.status == status) code = row.code;
    return codeState(code);
}

// Split at ",", each part trimmed, empty parts dropped, in order; a null or empty text has none.
lang::DStringArrayPtr splitIdList(const lang::DStringPtr& text);
// 0: the user's "friends"; 1: its "appfriends"; 2: the friends not among the appfriends;
// any other filter, or a null user: none.
lang::DStringArrayPtr friendIdsOf(const IUserPtr& user, ISubNetwork::FriendListFilter filter);
// One user of the kind for each id, holding nothing but the id.
IUserArrayPtr idOnlyUsers(const ISubNetworkTypePtr& kind, const lang::DStringArrayPtr& ids);

// This installation's id for the network, kept under the key in the network's properties:
// the prefix, the UTC time's low 32 bits, "-" and a number from 1111 to 9999; made and
// saved on first use.
lang::DStringPtr installationId(AbstractSubNetwork& network, const char16_t* prefix, const char16_t* key);
// True unless the id is the one stored under the key by the last successful login.
bool differsFromLastLogin(const lang::DStringPtr& upid, const char16_t* lastKey);
// Stores the id as the last successful login's.
void rememberLastLogin(const lang::DStringPtr& upid, const char16_t* lastKey);

// A user of the kind from a back-end's user table with the fields every network copies:
// the trimmed "id", the kind's id, "email", "avatar", "friends" and "appfriends". Null for
// a null table or a blank id.
IUserPtr userWithCommonFields(const ISubNetworkTypePtr& kind, const qmt::util::DHashtablePtr& table);

// A friend list under the network's sync tag that ends when the filling of its friends reports.
class FriendListAction : public AuthorizedAction<IUserArrayPtr> {
public:
    FriendListAction(const char16_t* actionName, const char16_t* tag, ISubNetwork::FriendListFilter filter,
                     const Observer& observer, const ActionParams& params, void* userData,
                     const ISubNetworkPtr& network)
        : AuthorizedAction(observer, params, userData, network), filter(filter) {
        name = lang::DStringPtr(actionName);
        setSyncTag(lang::DStringPtr(tag));
    }
    // The profile becomes the network's current user; its friends of the filter, each known
    // by its id alone, go to the network's filling action.
    template <class Fill, class Network>
    void fillFriendsOf(const IUserPtr& profile, const lang::DPtr<Network>& network) {
        network->setCurrentUser(profile);
        const IUserArrayPtr friends = idOnlyUsers(network->getType(), friendIdsOf(profile, filter));
        quillcrest::startUntagged(new Fill(friends, ValueObserver<IUserArrayPtr>::bind<&FriendListAction::onUsersFilled>(this),
                                           quietParams(), nullptr, network));
    }
    // The friends when the filling succeeded, else null, with its state.
    void onUsersFilled(const IUserArrayPtr& users, const ResultStatePtr& state, void*, const ISubNetworkPtr&);
    void completeWithState(const ResultStatePtr& state) { completeWithValue(nullptr, state, nullptr, nullptr); }

protected:
    ISubNetwork::FriendListFilter filter;
};

}  // namespace com::brightkeel::sdk::socialnetwork
