/*
 * Connects the game's social-network interface to the VKontakte back-end and carries out the
 * login. TYPE() describes the kind and creates the network, initPlatform gives it its back-end,
 * and each hook then starts one action that holds the network and reports to the observer it was
 * given. Back-end statuses pass through statusToResultState, and user tables through
 * Hashtable_2_User, for the login here as well as for the friend details. The back-end must exist
 * before an action runs, since the actions call it without a test; logout alone allows for its
 * absence.
 */
#include "sdk/quillcrest/networks/vkontakte/vkontakte.h"

#include "framework/ostrel/src/common/lang/exception.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/bklib.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/utils.h"
#include "sdk/quillcrest/networks/vkontakte/vkontakte_actions.h"
#include "sdk/socialnetwork/backends/backend_factories.h"

namespace com::brightkeel::sdk::socialnetwork {

using lang::DStringPtr;
using qmt::util::DHashtablePtr;

namespace {

ISubNetworkPtr newVKontakte() { return ISubNetworkPtr(new VKontakte()); }

// Each status has one row, so the order of the rows does not matter. Several statuses share
// kNotImplemented, so code that must tell them apart has to look at the raw status, as onLoggedIn
// does.
constexpr StatusCode kVKontakteStatusCodes[] = {
    {0, ResultState::kSuccess},        {1, ResultState::kMissingInput},   {2, ResultState::kNotImplemented},
    {4, ResultState::kNotImplemented}, {5, ResultState::kNotImplemented}, {6, ResultState::kNotImplemented},
    {3, ResultState::kUnreadableReply}, {7, ResultState::kNoReply},       {8, ResultState::kSessionExpired},
    {9, ResultState::kCancelled},
};

bool vkontakteHasText(const DStringPtr& s) { return s && s->length() > 0; }

// The first name, a blank and the last name, either alone, or null.
DStringPtr vkontakteName(const DStringPtr& first, const DStringPtr& last) {
    DStringPtr name = vkontakteHasText(first) ? first : DStringPtr();
    if (vkontakteHasText(last)) name = name ? name + u" " + last : last;
    return name;
}

// "d.m.y" as "y-m-d", "d.m" as "0000-m-d"; null for any other form.
DStringPtr vkontakteBirthday(const DStringPtr& text) {
    if (!vkontakteHasText(text)) return nullptr;
    const lang::DStringArrayPtr p = Utils::split(text, u'.');
    if (p->length() != 2 && p->length() != 3) return nullptr;
    // Parts are swapped as they stand, neither padded nor checked as numbers: "7.3.1990" gives
    // "1990-3-7" and "7.3" gives "0000-3-7".
    const DStringPtr year = p->length() == 3 ? DStringPtr(p->elementAt(2)) : DStringPtr(u"0000");
    return year + u"-" + DStringPtr(p->elementAt(1)) + u"-" + DStringPtr(p->elementAt(0));
}

}  // namespace

// The kind gets the same settings key that initPlatform reads, so createSubNetwork makes a network
// only while the id meant for the back-end is not empty.
ISubNetworkTypePtr VKontakte::TYPE() {
    static KindSlot kind;
    return kind.get([] {
        return new ExtensionNetworkKind(u"vk", u"VKontakte", &::socialnetworks::isVkontakteAvailable, kAppIdKey,
                                        &newVKontakte);
    });
}

VKontakte::VKontakte() : QuillcrestBasedSubNetwork(TYPE()) {}

VKontakte::~VKontakte() = default;

ResultStatePtr VKontakte::statusToResultState(int32_t status) { return stateForStatus(kVKontakteStatusCodes, status); }

IUserPtr VKontakte::Hashtable_2_User(const DHashtablePtr& table) {
    const IUserPtr user = userWithCommonFields(TYPE(), table);
    if (!user) return nullptr;
    user->setName(vkontakteName(tableText(table, u"first_name"), tableText(table, u"last_name")));
    const DStringPtr sex = tableText(table, u"sex");
    // The two codes swap: "2" is stored as 1 and "1" as 2. Any other text, or a value that is not
    // a text, leaves the gender untouched.
    if (sex && sex->equals(u"2")) user->setGender(1);
    if (sex && sex->equals(u"1")) user->setGender(2);
    if (const DStringPtr birthday = vkontakteBirthday(tableText(table, u"bdate"))) user->setBirthday(birthday);
    return user;
}

lang::DStringArrayPtr VKontakte::getFriendIds(const IUserPtr& user, FriendListFilter filter) {
    return friendIdsOf(user, filter);
}

bool VKontakte::isFeatureAvailable(int32_t feature) {
    // These three are the features whose hooks this class overrides; a feature added here needs
    // its own hook and action.
    if (feature == FEATURE_FRIENDS || feature == FEATURE_PUBLISH || feature == FEATURE_INVITE) return true;
    return QuillcrestBasedSubNetwork::isFeatureAvailable(feature);
}

::socialnetworks::SNVkontaktePtr VKontakte::makeBackend(const ::socialnetworks::SNPropertiesManagerPtr& properties,
                                                        const DStringPtr& appId) {
    return ::socialnetworks::createVkontakte(properties, appId);
}

void VKontakte::initPlatform() {
    // The token's key carries this network's prefix.
    const ::socialnetworks::SNPropertiesManagerPtr props(new SNPropertiesManagerAdapter(getProperties()));
    backend = makeBackend(props, BKLib::getProperty(DStringPtr(kAppIdKey)));
    // Stops the set-up here, so that no action later calls login, publish or invite on a null
    // back-end.
    if (!backend) lang::throwException(lang::DIllegalStateException);
}

void VKontakte::onLogin(const ObserverOf<IUserPtr>& done) {
    quillcrest::startUntagged(new Login_Action(done, quietParams(), nullptr, VKontaktePtr(this)));
}

void VKontakte::onLogout(const ObserverOf<void>& done) {
    // The back-end's session is ended first; the base class then receives the observer and
    // finishes the logout.
    if (backend) backend->logout();
    QuillcrestBasedSubNetwork::onLogout(done);
}

void VKontakte::onGetFriendList(FriendListFilter filter, const ObserverOf<IUserArrayPtr>& done) {
    quillcrest::startUntagged(new GetFriendList_Action(filter, done, quietParams(), nullptr, VKontaktePtr(this)));
}

void VKontakte::onPublish(const PostPtr& post, const ObserverOf<void>& done) {
    quillcrest::startUntagged(new Publish_Action(post, done, quietParams(), nullptr, VKontaktePtr(this)));
}

void VKontakte::onInvite(const DStringPtr& text, const IUserArrayPtr& users, const ObserverOf<IUserArrayPtr>& done) {
    quillcrest::startUntagged(new Invite_Action(text, users, done, quietParams(), nullptr, VKontaktePtr(this)));
}

// ---- login

VKontakte::Login_Action::Login_Action(const Observer& observer, const ActionParams& params, void* userData,
                                      const VKontaktePtr& network)
    : BaseAction(observer, params, userData, ISubNetworkPtr(network)), owner(network) {
    name = DStringPtr(u"VKontakte::Login_Action");
    // Tagged with its own name, not with kSyncTag: GetFriendList_Action starts a login while it is
    // itself running under kSyncTag.
    setSyncTag(name);
}

// Runs for the first attempt and again for every retry, so the choice between resuming and
// authorizing afresh is made anew each time.
void VKontakte::Login_Action::doExecute(const ISubNetworkPtr&, const Observer&) {
    // Without a stored last user the back-end authorizes afresh instead of resuming the token.
    const bool relogin = !owner->isLoggedIn();
    owner->getBackend()->login(::socialnetworks::ResultDelegate::bind<&Login_Action::onLoggedIn>(this), relogin);
}

void VKontakte::Login_Action::onLoggedIn(int32_t status, const lang::DObjectPtr& value) {
    const ResultStatePtr state = statusToResultState(status);
    if (state->isSuccess()) {
        const IUserPtr user = Hashtable_2_User(reportedTable(value));
        // A successful status with a table that yields no user is reported as kUnreadableReply and
        // ends the action; only failed statuses reach the retry below.
        state->set(user ? ResultState::kSuccess : ResultState::kUnreadableReply, nullptr);
        return completeWithValue(user, state, getUserData(), getSubNetwork());
    }
    // No token means the player refused; another login is running: neither is tried again.
    const bool retryable = status != ::socialnetworks::SNVkontakte_platform::kNoToken &&
                           status != ::socialnetworks::SNVkontakte_platform::kLoginBusy;
    // True means a timer now carries the action on, so nothing may be completed here. With
    // failures that may be retried, the fourth in a row ends the login with that last failure's
    // state, after three waits of 2.5 s.
    if (!retry.afterFailure<&Login_Action::onRetryTimer>(this, retryable))
        completeWithValue(nullptr, state, getUserData(), getSubNetwork());
}

void VKontakte::Login_Action::onRetryTimer(const lang::DObjectPtr&, int32_t) {
    // The fired timer must be dropped before the new attempt: afterFailure refuses a retry while
    // it still holds one, and the next failure would end the login early.
    retry.cancel();
    doExecute(getSubNetwork(), completionDelegate());
}

}  // namespace com::brightkeel::sdk::socialnetwork
