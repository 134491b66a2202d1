/*
 * Answers requests that need several service calls by running smaller actions one after another. A
 * doExecute starts the first, and its observer method checks the state and then either starts the
 * next or ends the chain with completeWithValue. What must outlast a step, such as the list being
 * worked on and the position in it, is kept in fields of the action, so a chain has one request
 * open at a time. A failed step ends its chain and its state is passed on. Users are matched by
 * their player id, so where it may be lacking a lookup through FillQuillcrestIDs_Action comes
 * first.
 */
#include "sdk/quillcrest/composite_actions.h"

#include <algorithm>
#include <vector>

#include "framework/ostrel/src/common/lang/exception.h"
#include "framework/ostrel/src/common/lang/number.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/utils.h"
#include "sdk/quillcrest/data_slot_actions.h"
#include "sdk/quillcrest/message_actions.h"
#include "sdk/quillcrest/profile_actions.h"
#include "sdk/quillcrest/quillcrest.h"
#include "sdk/quillcrest/score_actions.h"

namespace com::brightkeel::sdk::quillcrest {

using lang::DStringPtr;
using sn::IUserArrayPtr;
using sn::IUserPtr;
using sn::ResultState;
using sn::ResultStatePtr;

namespace {

// For results that the last reply's state cannot express, such as a successful reply that brought
// no value.
ResultStatePtr chainState(int32_t code) { return ResultStatePtr(new ResultState(code, nullptr)); }
// A null state counts as a failure.
bool chainOk(const ResultStatePtr& state) { return state && state->isSuccess(); }
// The inner requests run with these parameters, not with the caller's, which stay with the outer
// action.
const sn::ActionParams kChainQuiet(false, false);

// An empty vector gives an array of length 0, not null, so an observer can tell "nobody found"
// from a failure.
IUserArrayPtr userArrayOf(const std::vector<IUserPtr>& users) {
    IUserArrayPtr out(new sn::IUserArray(static_cast<int>(users.size())));
    for (size_t i = 0; i < users.size(); ++i) out->setElementAt(static_cast<int>(i), users[i].raw());
    return out;
}

// The player-id lookup for the users, answering the caller's bound observer.
template <class Self, auto Callback>
void fillIds(Self* self, const IUserArrayPtr& users, const QuillcrestBasedSubNetworkPtr& owner) {
    // Callers have to name both template arguments, since Callback cannot be deduced from the
    // call. It must be a member of Self that takes the value, the state, the user data and the
    // network.
    startUntagged(new FillQuillcrestIDs_Action(users, sn::ValueObserver<IUserArrayPtr>::template bind<Callback>(self),
                                               kChainQuiet, self, owner));
}

}  // namespace

// ---- friends

GetFriendList_Action::GetFriendList_Action(int32_t playerId, const Observer& observer, const sn::ActionParams& params,
                                           void* userData, const QuillcrestBasedSubNetworkPtr& network)
    : AuthorizedAction(observer, params, userData, sn::ISubNetworkPtr(network)), playerId(playerId), owner(network) {
    name = DStringPtr(u"QuillcrestBasedSubNetwork::GetFriendList_Action");
}

GetFriendList_Action::~GetFriendList_Action() = default;

void GetFriendList_Action::doExecute(const sn::ISubNetworkPtr& subNetwork, const Observer&) {
    int32_t id = playerId;
    // An id below 1 stands for the network's current user: 0 becomes 42 when user 42 is logged in,
    // while 17 stays 17. Without a current user the id goes out as it was given.
    if (id < 1 && owner->getUser()) id = owner->getUser()->getQcUserId();
    startUntagged(new Quillcrest_GetProfileInfo_Action(
        id, sn::ValueObserver<IUserPtr>::bind<&GetFriendList_Action::onProfile>(this), kChainQuiet, this,
        subNetwork));
}

// The profile holds the friends as comma-separated ids. From "12,x,0,30" it keeps 12 and 30: "x"
// falls back to -1, and that and 0 are dropped by the check for positive ids.
void GetFriendList_Action::onProfile(const IUserPtr& profile, const ResultStatePtr& state, void*,
                                     const sn::ISubNetworkPtr&) {
    if (!chainOk(state)) return completeWithValue(nullptr, state, nullptr, nullptr);
    // Success without a profile is reported as an unreadable reply, so that the observer does not
    // take the null for a valid answer.
    if (!profile) return completeWithValue(nullptr, chainState(ResultState::kUnreadableReply), nullptr, nullptr);
    std::vector<IUserPtr> found;
    const DStringPtr text = profile->getFriends();
    if (text && text->length() > 0) {
        const lang::DStringArrayPtr parts = Utils::split(text, u',');
        for (int i = 0; i < parts->length(); ++i) {
            const int32_t id = Utils::parseInt(DStringPtr(parts->elementAt(i)), -1);
            if (id <= 0) continue;
            // A placeholder that carries only the id. It tells fetchNext whom to ask for and is
            // replaced by the full profile when that arrives.
            const IUserPtr u(new sn::User(Quillcrest::TYPE(), lang::DInteger::toString(id), nullptr, nullptr, nullptr,
                                          nullptr, nullptr, nullptr));
            u->setQcUserId(id);
            found.push_back(u);
        }
    }
    // Having no friends is a success with an empty array, and no further request is made.
    if (found.empty()) return completeWithValue(userArrayOf(found), state, nullptr, nullptr);
    // Both fields have to be set before fetchNext, which reads them at once.
    friends = userArrayOf(found);
    index = 0;
    fetchNext();
}

// Asks for the friend at index, or completes when all are done. The friends are fetched one by
// one, so a list of three costs four profile requests, counting the player's own.
void GetFriendList_Action::fetchNext() {
    if (index >= friends->length()) return completeWithValue(friends, chainState(ResultState::kSuccess), nullptr, nullptr);
    startUntagged(new Quillcrest_GetProfileInfo_Action(
        IUserPtr(friends->elementAt(index))->getQcUserId(),
        sn::ValueObserver<IUserPtr>::bind<&GetFriendList_Action::onFriendProfile>(this), kChainQuiet, this,
        getSubNetwork()));
}

void GetFriendList_Action::onFriendProfile(const IUserPtr& profile, const ResultStatePtr& state, void*,
                                           const sn::ISubNetworkPtr&) {
    // One friend that cannot be fetched gives up the whole list; the profiles read so far are not
    // delivered.
    if (!chainOk(state)) return completeWithValue(nullptr, state, nullptr, nullptr);
    if (!profile) return completeWithValue(nullptr, chainState(ResultState::kUnreadableReply), nullptr, nullptr);
    // index still points at the friend this reply belongs to, so the slot must be filled before
    // index moves on.
    friends->setElementAt(index, profile.raw());
    ++index;
    fetchNext();
}

// ---- users' scores

GetUsersScores_Action::GetUsersScores_Action(int32_t table, const IUserArrayPtr& users, bool withMe,
                                             const Observer& observer, const sn::ActionParams& params, void* userData,
                                             const QuillcrestBasedSubNetworkPtr& network)
    : AuthorizedAction(observer, params, userData, sn::ISubNetworkPtr(network)),
      table(table),
      users(users),
      withMe(withMe),
      owner(network) {
    name = DStringPtr(u"QuillcrestBasedSubNetwork::GetUsersScores_Action");
}

GetUsersScores_Action::~GetUsersScores_Action() = default;

void GetUsersScores_Action::doExecute(const sn::ISubNetworkPtr&, const Observer&) {
    // With neither a list nor the wish to include the current user there is nobody to ask about.
    if (!users && !withMe) return completeWithValue(nullptr, chainState(ResultState::kMissingInput), nullptr, nullptr);
    // The current user goes to the front unless the list already has the same player id, in which
    // case the order stays as given. For user 7, the list 3, 5 becomes 7, 3, 5. A new array is
    // built, so the caller's own does not grow.
    if (const IUserPtr me = withMe ? owner->getUser() : IUserPtr(); me && (!users || !findByPlayerId(me->getQcUserId()))) {
        std::vector<IUserPtr> list{me};
        for (int i = 0; users && i < users->length(); ++i) list.push_back(IUserPtr(users->elementAt(i)));
        users = userArrayOf(list);
    }
    // Reached with a null list when the current user was wanted but nobody is logged in; the chain
    // then goes on with an empty list.
    if (!users) users = userArrayOf({});
    fillIds<GetUsersScores_Action, &GetUsersScores_Action::onIdsFilled>(this, users, owner);
}

void GetUsersScores_Action::onIdsFilled(const IUserArrayPtr& filled, const ResultStatePtr& state, void*,
                                        const sn::ISubNetworkPtr& subNetwork) {
    if (!chainOk(state)) return completeWithValue(nullptr, state, nullptr, nullptr);
    // From here on the filled list counts, because onScores finds users by the player ids it
    // carries.
    users = filled;
    const int n = users ? users->length() : 0;
    lang::DintArrayPtr ids(new lang::DintArray(n));
    for (int i = 0; i < n; ++i) {
        const IUserPtr u(users->elementAt(i));
        // A null entry is sent as -1, which keeps ids as long as the user list.
        ids[i] = u ? u->getQcUserId() : -1;
    }
    // The request names the table by the service's key, whereas onScores stores the results under
    // the caller's table number.
    startUntagged(new Quillcrest_GetUserScores_Action(
        owner->getScoreTableKey(table), ids,
        sn::ValueObserver<qmt::util::DVectorPtr>::bind<&GetUsersScores_Action::onScores>(this), kChainQuiet,
        this, subNetwork));
}

void GetUsersScores_Action::onScores(const qmt::util::DVectorPtr& records, const ResultStatePtr& state, void*,
                                     const sn::ISubNetworkPtr&) {
    if (!chainOk(state)) return completeWithValue(nullptr, state, nullptr, nullptr);
    // Clears the old scores before any record is looked at, so a player the service returns no
    // record for does not keep a score from an earlier request.
    for (int i = 0; users && i < users->length(); ++i)
        if (const IUserPtr u(users->elementAt(i)); u) u->setScore(table, nullptr);
    if (!records) return completeWithValue(nullptr, state, nullptr, nullptr);
    std::vector<IUserPtr> found;
    for (int i = 0; i < records->size(); ++i) {
        // An entry of another type makes the cast null and is skipped.
        auto* record = dynamic_cast<Quillcrest_GetUserScores_Action::ScoreWithUserId*>(records->elementAt(i));
        if (!record) continue;
        // The result follows the order of the records and holds only players that have one. Asked
        // for 5, 6 and 7 with records for 7 and 5, it delivers 7, 5, and user 6 is left with the
        // score cleared.
        if (const IUserPtr u = findByPlayerId(record->userId)) {
            u->setScore(table, record->score);
            found.push_back(u);
        }
    }
    completeWithValue(userArrayOf(found), state, nullptr, nullptr);
}

// Returns the first user with the id, or null. It copes with a null list and null entries, as
// doExecute calls it on the caller's list before the ids are filled in.
IUserPtr GetUsersScores_Action::findByPlayerId(int32_t id) {
    for (int i = 0; users && i < users->length(); ++i)
        if (const IUserPtr u(users->elementAt(i)); u && u->getQcUserId() == id) return u;
    return nullptr;
}

// ---- data slot

GetData_Action::GetData_Action(const lang::DStringArrayPtr& keys, int32_t slot, const IUserPtr& user,
                               const Observer& observer, const sn::ActionParams& params, void* userData,
                               const QuillcrestBasedSubNetworkPtr& network)
    : BaseAction(observer, params, userData, sn::ISubNetworkPtr(network)),
      keys(keys),
      slot(slot),
      user(user),
      owner(network) {
    name = DStringPtr(u"QuillcrestBasedSubNetwork::GetData_Action");
}

GetData_Action::~GetData_Action() = default;

void GetData_Action::doExecute(const sn::ISubNetworkPtr&, const Observer&) {
    // Without a user the request goes out directly, and a user whose player id is already positive
    // needs no lookup.
    if (!user || user->getQcUserId() > 0) return requestData();
    fillIds<GetData_Action, &GetData_Action::onIdsFilled>(this, userArrayOf({user}), owner);
}

void GetData_Action::onIdsFilled(const IUserArrayPtr& filled, const ResultStatePtr& state, void*,
                                 const sn::ISubNetworkPtr&) {
    if (!chainOk(state)) return completeWithValue(nullptr, state, nullptr, nullptr);
    const IUserPtr first = filled && filled->length() > 0 ? IUserPtr(filled->elementAt(0)) : IUserPtr();
    // A lookup that succeeds but yields no positive id must not go further: requestData sends -1
    // when there is no user at all, so an unresolved user with that id would look the same to the
    // service.
    if (!first || first->getQcUserId() <= 0)
        return completeWithValue(nullptr, chainState(ResultState::kUnreadableReply), nullptr, nullptr);
    user = first;
    requestData();
}

void GetData_Action::requestData() {
    // The inner request answers this action's own completion delegate, so the data reaches the
    // observer without another step here. That is why no check of the reply follows.
    startUntagged(new Quillcrest_GetAdData_Action(completionDelegate(), kChainQuiet, this, getSubNetwork(), keys,
                                                  slot, user ? user->getQcUserId() : -1));
}

// ---- sending a message

SendSystemMessage_Action::SendSystemMessage_Action(const sn::MessagePtr& message, const Observer& observer,
                                                   const sn::ActionParams& params, void* userData,
                                                   const QuillcrestBasedSubNetworkPtr& network)
    : BaseAction(observer, params, userData, sn::ISubNetworkPtr(network)), message(message), owner(network) {
    name = DStringPtr(u"QuillcrestBasedSubNetwork::SendSystemMessage_Action");
}

SendSystemMessage_Action::~SendSystemMessage_Action() = default;

void SendSystemMessage_Action::doExecute(const sn::ISubNetworkPtr&, const Observer&) {
    // A message without recipients is refused before any request is made.
    if (!message || !message->to || message->to->length() == 0)
        return completeWithValue(nullptr, chainState(ResultState::kMissingInput), nullptr, nullptr);
    // The lookup gets an array of its own, so the caller's list of recipients is not the one
    // handed over. The user objects in it are the same ones.
    std::vector<IUserPtr> copy;
    for (int i = 0; i < message->to->length(); ++i) copy.push_back(IUserPtr(message->to->elementAt(i)));
    fillIds<SendSystemMessage_Action, &SendSystemMessage_Action::onIdsFilled>(this, userArrayOf(copy), owner);
}

void SendSystemMessage_Action::onIdsFilled(const IUserArrayPtr& filled, const ResultStatePtr& state, void*,
                                           const sn::ISubNetworkPtr& subNetwork) {
    if (!chainOk(state)) return completeWithValue(nullptr, state, nullptr, nullptr);
    std::vector<IUserPtr> mapped;
    // Recipients without a positive player id are dropped without an error: of the ids 5, -1 and
    // 9, only 5 and 9 get the message. The chain fails only when nobody is left.
    for (int i = 0; filled && i < filled->length(); ++i)
        if (const IUserPtr u(filled->elementAt(i)); u && u->getQcUserId() > 0) mapped.push_back(u);
    if (mapped.empty()) return completeWithValue(nullptr, chainState(ResultState::kNotImplemented), nullptr, nullptr);
    // Kept in a field because onSent receives a state but no list.
    recipients = userArrayOf(mapped);
    // A new message takes the body and the reduced list, which leaves the caller's message with
    // its full list.
    startUntagged(new Quillcrest_SendSystemMessage_Action(
        sn::MessagePtr(new sn::Message(recipients, message->body)),
        sn::ResultObserver::bind<&SendSystemMessage_Action::onSent>(this), kChainQuiet, this, subNetwork));
}

void SendSystemMessage_Action::onSent(const ResultStatePtr& state, void*, const sn::ISubNetworkPtr&) {
    // On success the observer gets the users the message was really addressed to, which can be
    // fewer than it asked for; on failure it gets null.
    completeWithValue(chainOk(state) ? recipients : IUserArrayPtr(), state, nullptr, nullptr);
}

// ---- reading messages

GetSystemMessages_Action::GetSystemMessages_Action(const Observer& observer, const sn::ActionParams& params,
                                                   void* userData, const QuillcrestBasedSubNetworkPtr& network)
    : BaseAction(observer, params, userData, sn::ISubNetworkPtr(network)), owner(network) {
    name = DStringPtr(u"QuillcrestBasedSubNetwork::GetSystemMessages_Action");
}

GetSystemMessages_Action::~GetSystemMessages_Action() = default;

void GetSystemMessages_Action::doExecute(const sn::ISubNetworkPtr& subNetwork, const Observer&) {
    startUntagged(new Quillcrest_GetSystemMessages_Action(
        sn::ValueObserver<sn::MessageArrayPtr>::bind<&GetSystemMessages_Action::onMessages>(this), kChainQuiet,
        this, subNetwork));
}

void GetSystemMessages_Action::onMessages(const sn::MessageArrayPtr& list, const ResultStatePtr& state, void*,
                                          const sn::ISubNetworkPtr&) {
    // A null list on success is passed on as it is, with the successful state; there are no
    // senders to resolve.
    if (!chainOk(state) || !list) return completeWithValue(list, state, nullptr, nullptr);
    messages = list;
    index = 0;
    resolveNext();
}

// Replaces the senders by known users as far as it can without a request. At the first unknown one
// it asks for the profile and returns, and onSenderProfile takes up the walk again. When the end
// is reached, the whole list is delivered.
void GetSystemMessages_Action::resolveNext() {
    const DStringPtr kind = Quillcrest::TYPE()->getId();
    for (; index < messages->length(); ++index) {
        sn::Message* msg = messages->elementAt(index);
        // Messages without a usable sender id stay in the list unchanged.
        if (!msg || !msg->from || msg->from->getQcUserId() <= 0) continue;
        const int32_t id = msg->from->getQcUserId();
        // Known users are looked up by network kind and decimal id, so a sender found here costs
        // no request.
        if (const IUserPtr known = sn::User::findKnownUser(kind, lang::DInteger::toString(id))) {
            msg->from = known;
            continue;
        }
        startUntagged(new Quillcrest_GetProfileInfo_Action(
            id, sn::ValueObserver<IUserPtr>::bind<&GetSystemMessages_Action::onSenderProfile>(this),
            kChainQuiet, this, getSubNetwork()));
        // index is left on this message, because onSenderProfile puts the profile into the message
        // at index.
        return;
    }
    completeWithValue(messages, chainState(ResultState::kSuccess), nullptr, nullptr);
}

void GetSystemMessages_Action::onSenderProfile(const IUserPtr& profile, const ResultStatePtr& state, void*,
                                               const sn::ISubNetworkPtr&) {
    // One sender that cannot be fetched gives up the whole list, including messages already
    // resolved.
    if (!chainOk(state)) return completeWithValue(nullptr, state, nullptr, nullptr);
    if (!profile) return completeWithValue(nullptr, chainState(ResultState::kUnreadableReply), nullptr, nullptr);
    sn::Message* msg = index < messages->length() ? messages->elementAt(index) : nullptr;
    if (!msg) return completeWithValue(nullptr, chainState(ResultState::kFailed), nullptr, nullptr);
    // Registered before the walk goes on, so that later messages from the same sender can be
    // resolved from the known users instead of by another request.
    sn::User::registerKnownUser(profile);
    msg->from = profile;
    ++index;
    resolveNext();
}

// ---- achievement progress

SyncAchievementsProgress_Action::SyncAchievementsProgress_Action(const sn::AchievementArrayPtr& achievements,
                                                                 const Observer& observer,
                                                                 const sn::ActionParams& params, void* userData,
                                                                 const QuillcrestBasedSubNetworkPtr& network)
    : AuthorizedAction(observer, params, userData, sn::ISubNetworkPtr(network)),
      achievements(achievements),
      owner(network) {
    name = DStringPtr(u"QuillcrestBasedSubNetwork::SyncAchievementsProgress_Action");
}

SyncAchievementsProgress_Action::~SyncAchievementsProgress_Action() = default;

// Works in two passes: the first finds the highest mapped id, which sets the length of the flag
// array, and the second sets the flags. The array is indexed by mapped id, not by position in the
// list.
void SyncAchievementsProgress_Action::doExecute(const sn::ISubNetworkPtr& subNetwork, const Observer&) {
    if (!achievements) return completeWithValue(nullptr, chainState(ResultState::kMissingInput), nullptr, nullptr);
    int32_t max = -1;
    for (int i = 0; i < achievements->length(); ++i)
        if (const sn::Achievement* a = achievements->elementAt(i)) max = std::max(max, owner->serviceAchievementId(a->id));
    // Mapped ids 2 and 5 give max 5 and six flags, 0 to 5. With nothing mapped max stays -1 and
    // the array is empty. The upper limit bounds the array however large a mapped id is.
    const int32_t n = std::min(max, QuillcrestBasedSubNetwork::kMaxMappedAchievementId) + 1;
    lang::DboolArrayPtr flags(new lang::DboolArray(n));
    for (int i = 0; i < achievements->length(); ++i) {
        const sn::Achievement* a = achievements->elementAt(i);
        if (!a) continue;
        const int32_t m = owner->serviceAchievementId(a->id);
        // Skips negative ids and those cut off by the limit. When several achievements share a
        // mapped id, one unlocked among them is enough to set the flag.
        if (m >= 0 && m < n && a->isUnlocked()) flags[m] = true;
    }
    startUntagged(new Quillcrest_SyncAchievements_Action(
        sn::ValueObserver<lang::DboolArrayPtr>::bind<&SyncAchievementsProgress_Action::onSynced>(this),
        kChainQuiet, this, subNetwork, flags));
}

void SyncAchievementsProgress_Action::onSynced(const lang::DboolArrayPtr& flags, const ResultStatePtr& state, void*,
                                               const sn::ISubNetworkPtr&) {
    if (chainOk(state) && flags) {
        // The service's flags are indexed by mapped ids, so an achievement is marked by its own.
        for (int i = 0; i < achievements->length(); ++i) {
            sn::Achievement* a = achievements->elementAt(i);
            if (!a) continue;
            const int32_t m = owner->serviceAchievementId(a->id);
            // The reply's array may be shorter than the one sent, hence the check against its own
            // length. A false flag changes nothing: the merge only unlocks and never locks again.
            if (m >= 0 && m < flags->length() && flags[m]) a->unlock();
        }
    } else if (chainOk(state)) {
        // Success without flags is changed into a failure in the state itself, so the observer
        // does not take the progress as synchronised.
        state->set(ResultState::kUnreadableReply, nullptr);
    }
    // The caller's array is delivered on failure too, so only the state tells whether the
    // service's flags were merged in.
    completeWithValue(achievements, state, nullptr, nullptr);
}

}  // namespace com::brightkeel::sdk::quillcrest
