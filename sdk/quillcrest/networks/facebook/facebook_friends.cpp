// The Facebook friend list and the filling of Facebook users with their details.
#include "sdk/quillcrest/networks/facebook/facebook_actions.h"

namespace com::brightkeel::sdk::socialnetwork {

using lang::DStringPtr;

Facebook::GetFriendList_Action::GetFriendList_Action(FriendListFilter filter, const Observer& observer,
                                                     const ActionParams& params, void* userData,
                                                     const FacebookPtr& network)
    : FriendListAction(u"Facebook::GetFriendList_Action", kSyncTag, filter, observer, params, userData,
                       ISubNetworkPtr(network)),
      owner(network) {}

void Facebook::GetFriendList_Action::doExecute(const ISubNetworkPtr&, const Observer&) {
    // With the session open the back-end reads the profile again without a dialog.
    owner->getBackend()->login(::socialnetworks::ResultDelegate::bind<&GetFriendList_Action::onProfile>(this));
}

// Handles the profile that the login call returns. The user built from it is the one whose friends
// fillFriendsOf gathers, with FillUsersInfo_Action as the action that fills them.
void Facebook::GetFriendList_Action::onProfile(int32_t status, const lang::DObjectPtr& value) {
    const ResultStatePtr state = statusToResultState(status);
    if (!state->isSuccess()) return completeWithState(state);
    const IUserPtr user = Hashtable_2_User(reportedTable(value));
    // A success status does not prove that the reply held a profile. The same state object is
    // switched to kUnreadableReply, so the caller sees a failure rather than a success without a
    // value.
    if (!user) {
        state->set(ResultState::kUnreadableReply, nullptr);
        return completeWithState(state);
    }
    fillFriendsOf<FillUsersInfo_Action>(user, owner);
}

Facebook::FillUsersInfo_Action::FillUsersInfo_Action(const IUserArrayPtr& users, const Observer& observer,
                                                     const ActionParams& params, void* userData,
                                                     const FacebookPtr& network)
    : AuthorizedAction(observer, params, userData, ISubNetworkPtr(network)), users(users), owner(network) {
    name = DStringPtr(u"Facebook::FillUsersInfo_Action");
}

// Works in two stages: one lookup of the player-service ids for the whole array, then one back-end
// request per Facebook user, driven by fillNext and onUserInfo.
void Facebook::FillUsersInfo_Action::doExecute(const ISubNetworkPtr&, const Observer& completion) {
    if (!users || users->length() == 0) return completion.invoke(users, codeState(ResultState::kSuccess), nullptr, nullptr);
    const lang::DPtr<quillcrest::FillQuillcrestIDs_Action> ids(new quillcrest::FillQuillcrestIDs_Action(
        users, ValueObserver<IUserArrayPtr>::bind<&FillUsersInfo_Action::onIdsFilled>(this), quietParams(), nullptr,
        owner));
    ids->start(nullptr);
}

void Facebook::FillUsersInfo_Action::onIdsFilled(const IUserArrayPtr& array, const ResultStatePtr& state, void*,
                                                 const ISubNetworkPtr&) {
    // When the id lookup fails, the action ends with a null array, and no details are requested.
    if (!state || !state->isSuccess()) return completeWithValue(nullptr, state, nullptr, nullptr);
    // The array the lookup delivers takes the place of the one passed in, and `position` indexes
    // this one from here on.
    users = array;
    position = 0;
    fillNext();
}

// Sends one request and returns with `position` still on that user, which is how onUserInfo knows
// where the reply belongs. In an array of a foreign user, A and B, index 0 is skipped, A is asked
// at 1, and B at 2 after A's reply. Running off the end completes the action.
void Facebook::FillUsersInfo_Action::fillNext() {
    for (; users && position < users->length(); ++position) {
        const IUserPtr u(users->elementAt(position));
        // Users of other networks stay in the array as they are.
        if (!SubNetworkType::ownsUser(TYPE(), u)) continue;
        owner->getBackend()->getUserInfo(u->getId(),
                                         ::socialnetworks::ResultDelegate::bind<&FillUsersInfo_Action::onUserInfo>(this));
        return;
    }
    completeWithValue(users, codeState(ResultState::kSuccess), nullptr, nullptr);
}

void Facebook::FillUsersInfo_Action::onUserInfo(int32_t status, const lang::DObjectPtr& value) {
    const ResultStatePtr state = statusToResultState(status);
    // One failed request ends the whole action with a null value, though elements filled before it
    // stay replaced in the array.
    if (!state->isSuccess()) return completeWithValue(nullptr, state, nullptr, nullptr);
    // A successful reply that gives no user leaves the old element in place, and the walk goes on.
    if (const IUserPtr filled = Hashtable_2_User(reportedTable(value))) {
        // The reply knows nothing of the player service: the id the lookup just set stays.
        const IUserPtr old(users->elementAt(position));
        // Ids of zero or less count as unset. With 42 from the lookup and 0 in the reply, 42 is
        // carried over; a positive id in the reply wins.
        if (old && old->getQcUserId() > 0 && filled->getQcUserId() <= 0) filled->setQcUserId(old->getQcUserId());
        users->setElementAt(position, filled.raw());
        User::registerKnownUser(filled);
    }
    // Must move on before fillNext, or the same user would be requested again.
    ++position;
    fillNext();
}

}  // namespace com::brightkeel::sdk::socialnetwork
