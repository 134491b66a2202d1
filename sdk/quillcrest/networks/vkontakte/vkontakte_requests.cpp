// VKontakte friends with their details in batches, posts and invitations.
#include "sdk/quillcrest/networks/vkontakte/vkontakte_actions.h"

namespace com::brightkeel::sdk::socialnetwork {

using lang::DObjectPtr;
using lang::DStringPtr;

// ---- friends

VKontakte::GetFriendList_Action::GetFriendList_Action(FriendListFilter filter, const Observer& observer,
                                                      const ActionParams& params, void* userData,
                                                      const VKontaktePtr& network)
    : FriendListAction(u"VKontakte::GetFriendList_Action", kSyncTag, filter, observer, params, userData,
                       ISubNetworkPtr(network)),
      owner(network) {}

// The login does its own retries, so a failure that reaches onProfile is final and is passed on as
// it is.
void VKontakte::GetFriendList_Action::doExecute(const ISubNetworkPtr&, const Observer&) {
    // Logging in again reads the profile, friend lists included.
    const lang::DPtr<Login_Action> login(new Login_Action(
        ValueObserver<IUserPtr>::bind<&GetFriendList_Action::onProfile>(this), quietParams(), nullptr, owner));
    login->start(nullptr);
}

void VKontakte::GetFriendList_Action::onProfile(const IUserPtr& user, const ResultStatePtr& state, void*,
                                                const ISubNetworkPtr&) {
    if (!state || !state->isSuccess()) return completeWithState(state);
    if (!user) {
        state->set(ResultState::kUnreadableReply, nullptr);
        return completeWithState(state);
    }
    // From here the fill decides the outcome through onUsersFilled. A profile without matching
    // friends still succeeds, with an empty array.
    fillFriendsOf<FillUsersInfo_Action>(user, owner);
}

VKontakte::FillUsersInfo_Action::FillUsersInfo_Action(const IUserArrayPtr& users, const Observer& observer,
                                                      const ActionParams& params, void* userData,
                                                      const VKontaktePtr& network)
    : AuthorizedAction(observer, params, userData, ISubNetworkPtr(network)), users(users), owner(network) {
    // No sync tag is set here, unlike in the other actions of this file: the fill is started by
    // the friend-list action, which already runs under kSyncTag.
    name = DStringPtr(u"VKontakte::FillUsersInfo_Action");
}

void VKontakte::FillUsersInfo_Action::doExecute(const ISubNetworkPtr&, const Observer& completion) {
    // Nothing to ask for counts as success, and the observer gets back what was passed in, even
    // null.
    if (!users || users->length() == 0) return completion.invoke(users, codeState(ResultState::kSuccess), nullptr, nullptr);
    const int32_t n = users->length();
    // Rounded up: 1500 users give (1500 + 699) / 700 = 3 batches, for positions 0-699, 700-1399
    // and 1400-1499, while exactly 700 give one.
    batches = new lang::DStringArray((n + kBatchSize - 1) / kBatchSize);
    for (int32_t i = 0; i < n; ++i) {
        // The position picks the batch, not the number of ids collected, so skipped users make
        // their batch shorter and never shift later users into another one.
        const int32_t b = i / kBatchSize;
        DStringPtr batch(batches->elementAt(b));
        if (!batch) batch = DStringPtr(u"");
        const IUserPtr u(users->elementAt(i));
        // A user without an id leaves no trace in its batch.
        if (u && u->getId()) batch = (batch->length() > 0 ? batch + u"," : batch) + u->getId();
        batches->setElementAt(b, batch.raw());
    }
    batchIndex = 0;
    requestNextBatch();
}

// Sends the batch at batchIndex, which only a successful reply moves on, so calling this again
// after a failure repeats the same batch. Past the last batch it reports the array it was given,
// its entries replaced in place.
void VKontakte::FillUsersInfo_Action::requestNextBatch() {
    if (batchIndex >= batches->length())
        return completeWithValue(users, codeState(ResultState::kSuccess), nullptr, nullptr);
    owner->getBackend()->getUsersInfo(DStringPtr(batches->elementAt(batchIndex)),
                                      ::socialnetworks::ResultDelegate::bind<&FillUsersInfo_Action::onUsersInfo>(this));
}

void VKontakte::FillUsersInfo_Action::onUsersInfo(int32_t status, const DObjectPtr& value) {
    const ResultStatePtr state = statusToResultState(status);
    const qmt::util::DHashtablePtr replies = reportedTable(value);
    // A success without a table is turned into a failure, so that it goes through the same retries
    // instead of being taken for an empty reply.
    if (state->isSuccess() && !replies) state->set(ResultState::kFailed, nullptr);
    if (!state->isSuccess()) {
        // When the retries are spent the observer gets null, though entries filled by earlier
        // batches stay replaced in the array.
        if (!retry.afterFailure<&FillUsersInfo_Action::onRetryTimer>(this))
            completeWithValue(nullptr, state, nullptr, nullptr);
        return;
    }
    // Looks up every user by id, not just those of the current batch, so the reply's order does
    // not matter. A match puts a new user object in the slot; the old object is not changed.
    for (int32_t i = 0; i < users->length(); ++i) {
        const IUserPtr u(users->elementAt(i));
        if (!u || !u->getId()) continue;
        // Users missing from the reply keep what they hold.
        if (const IUserPtr filled = Hashtable_2_User(reportedTable(DObjectPtr(replies->get(DObjectPtr(u->getId()))))))
            users->setElementAt(i, filled.raw());
    }
    // The index must move before the next request, or the same batch would be asked for without
    // end. Clearing the failures gives the next batch its own four tries.
    ++batchIndex;
    retry.succeeded();
    requestNextBatch();
}

void VKontakte::FillUsersInfo_Action::onRetryTimer(const DObjectPtr&, int32_t) {
    retry.cancel();
    requestNextBatch();
}

// ---- posts

VKontakte::Publish_Action::Publish_Action(const PostPtr& post, const Observer& observer, const ActionParams& params,
                                          void* userData, const VKontaktePtr& network)
    : AuthorizedAction(observer, params, userData, ISubNetworkPtr(network)), post(post), owner(network) {
    name = DStringPtr(u"VKontakte::Publish_Action");
    setSyncTag(DStringPtr(kSyncTag));
}

void VKontakte::Publish_Action::doExecute(const ISubNetworkPtr&, const Observer&) {
    // The description is required and its absence ends the action without a request; the link is
    // handed on unchecked.
    if (!post || !post->description || post->description->length() == 0)
        return finish(codeState(ResultState::kMissingInput));
    owner->getBackend()->publish(post->description, post->link,
                                 lang::WeakDelegate1<int32_t>::bind<&Publish_Action::onPublished>(this));
}

void VKontakte::Publish_Action::onPublished(int32_t status) { finish(statusToResultState(status)); }

// ---- invitations

VKontakte::Invite_Action::Invite_Action(const DStringPtr& message, const IUserArrayPtr& users, const Observer& observer,
                                        const ActionParams& params, void* userData, const VKontaktePtr& network)
    : AuthorizedAction(observer, params, userData, ISubNetworkPtr(network)),
      message(message),
      users(users),
      invited(new qmt::util::DVector()),
      owner(network) {
    name = DStringPtr(u"VKontakte::Invite_Action");
    setSyncTag(DStringPtr(kSyncTag));
}

void VKontakte::Invite_Action::doExecute(const ISubNetworkPtr&, const Observer&) {
    if (!users || users->length() == 0)
        return completeWithValue(nullptr, codeState(ResultState::kMissingInput), nullptr, nullptr);
    index = 0;
    inviteNext();
}

void VKontakte::Invite_Action::inviteNext() {
    for (; index < users->length(); ++index) {
        const IUserPtr u(users->elementAt(index));
        // Users of another kind are passed over without a request, and so without counting as
        // failures.
        if (!SubNetworkType::ownsUser(TYPE(), u)) continue;
        owner->getBackend()->invite(u->getId(), message,
                                    lang::WeakDelegate1<int32_t>::bind<&Invite_Action::onInviteReply>(this));
        // One request at a time: index stays on this user until the reply, which is how
        // onInviteReply knows whom the status is about.
        return;
    }
    finishInvites();
}

// If the back-end refuses all of three users, the first is tried four times. The count then stands
// at 4, above the limit of 3, so the second and third are asked once each and skipped: six
// requests in all.
void VKontakte::Invite_Action::onInviteReply(int32_t status) {
    if (statusToResultState(status)->isSuccess()) {
        invited->addElement(DObjectPtr(users->elementAt(index)));
        retry.succeeded();
    } else if (retry.afterFailure<&Invite_Action::onRetryTimer>(this)) {
        return;
    }
    // Invited, or skipped: the failures in a row are counted on until the next success.
    ++index;
    inviteNext();
}

void VKontakte::Invite_Action::onRetryTimer(const DObjectPtr&, int32_t) {
    // Clears the fired timer so that another failure can set a new one; index has not moved, so
    // the same user is asked again.
    retry.cancel();
    inviteNext();
}

void VKontakte::Invite_Action::finishInvites() {
    // One accepted invitation is enough for success, and the observer gets only the users invited.
    // With none, also when no user was of this kind, it gets null and kNotImplemented.
    if (invited->size() == 0) return completeWithValue(nullptr, codeState(ResultState::kNotImplemented), nullptr, nullptr);
    completeWithValue(SubNetworkType::userVectorToArray(invited), codeState(ResultState::kSuccess), nullptr, nullptr);
}

}  // namespace com::brightkeel::sdk::socialnetwork
