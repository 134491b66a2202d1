/*
 * Connects the Facebook back-end to the player-service network base. initPlatform creates the
 * back-end and the installation id and has to succeed before a login, as Login_Action uses the
 * back-end without a null check. The on methods mostly start one action each, handing it a counted
 * pointer to this network. A login report comes back as a status and a table, which
 * statusToResultState and Hashtable_2_User turn into a state and a user.
 */
#include "sdk/quillcrest/networks/facebook/facebook.h"

#include "framework/ostrel/src/common/lang/exception.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/bklib.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/utils.h"
#include "sdk/quillcrest/networks/facebook/facebook_actions.h"
#include "sdk/socialnetwork/backends/backend_factories.h"

namespace com::brightkeel::sdk::socialnetwork {

using lang::DStringPtr;
using qmt::util::DHashtablePtr;

namespace {

ISubNetworkPtr newFacebook() { return ISubNetworkPtr(new Facebook()); }

// Pairs of back-end status and SDK state. Several statuses share a state (2, 6 and 9 are all
// kNoReply, 4 and 5 both kNotImplemented), so the original status cannot be recovered from the
// state.
constexpr StatusCode kFacebookStatusCodes[] = {
    {0, ResultState::kSuccess},       {1, ResultState::kMissingInput}, {2, ResultState::kNoReply},
    {6, ResultState::kNoReply},       {9, ResultState::kNoReply},      {3, ResultState::kUnreadableReply},
    {4, ResultState::kNotImplemented}, {5, ResultState::kNotImplemented}, {7, ResultState::kSessionExpired},
    {8, ResultState::kCancelled},
};

// "mm/dd/yyyy" as "yyyy-mm-dd"; null for any other number of parts.
DStringPtr facebookBirthday(const DStringPtr& text) {
    if (!text || text->length() == 0) return nullptr;
    const lang::DStringArrayPtr p = Utils::split(text, u'/');
    if (p->length() != 3) return nullptr;
    // "03/09/1990" splits into 03, 09 and 1990 and becomes "1990-03-09". The parts are moved, not
    // checked or padded: "3/9/1990" gives "1990-3-9".
    return DStringPtr(p->elementAt(2)) + u"-" + DStringPtr(p->elementAt(0)) + u"-" + DStringPtr(p->elementAt(1));
}

}  // namespace

// The slot is a function static, so all callers share it; the lambda describes how to build the
// kind, including newFacebook as its factory.
ISubNetworkTypePtr Facebook::TYPE() {
    static KindSlot kind;
    return kind.get([] {
        return new ExtensionNetworkKind(u"fb", u"Facebook", &::socialnetworks::isFacebookAvailable, kAppIdKey, &newFacebook);
    });
}

Facebook::Facebook() : QuillcrestBasedSubNetwork(TYPE()) {}

Facebook::~Facebook() = default;

ResultStatePtr Facebook::statusToResultState(int32_t status) { return stateForStatus(kFacebookStatusCodes, status); }

IUserPtr Facebook::Hashtable_2_User(const DHashtablePtr& table) {
    Utils::logHashtable(table, DStringPtr(u"Facebook::Hashtable_2_User-userInfo"));
    // Yields null when the common fields give no user, and the login then counts as unreadable.
    const IUserPtr user = userWithCommonFields(TYPE(), table);
    if (!user) return nullptr;
    user->setName(tableText(table, u"name"));
    const DStringPtr gender = tableText(table, u"gender");
    // Male is 1 and female 2. Any other text, or none, leaves the gender as the new user had it.
    if (gender && gender->equals(u"male")) user->setGender(1);
    if (gender && gender->equals(u"female")) user->setGender(2);
    // A birthday that does not have three parts is left out rather than stored in its raw form.
    if (const DStringPtr birthday = facebookBirthday(tableText(table, u"birthday"))) user->setBirthday(birthday);
    return user;
}

lang::DStringArrayPtr Facebook::getFriendIds(const IUserPtr& user, FriendListFilter filter) {
    return friendIdsOf(user, filter);
}

// Users of other networks are skipped, so ids 12 and 34 with a foreign user between them give
// "12,34". A non-empty array without Facebook users gives an empty text, not null.
DStringPtr Facebook::facebookIdsOf(const IUserArrayPtr& users) {
    if (!users || users->length() == 0) return nullptr;
    DStringPtr ids(u"");
    for (int i = 0; i < users->length(); ++i) {
        const IUserPtr u(users->elementAt(i));
        if (!SubNetworkType::ownsUser(TYPE(), u)) continue;
        // Tests the text built so far and not the index, so a skipped first user leaves no leading
        // comma.
        if (ids->length() > 0) ids = ids + u",";
        ids = ids + u->getId();
    }
    return ids;
}

DStringPtr Facebook::applicationPageAddress() {
    const DStringPtr host = BKLib::getPropertyOr(DStringPtr(kPageHostKey), DStringPtr(kDefaultPageHost));
    const DStringPtr page = DStringPtr(u"https://") + host + u"/apps/application.php?id=[app_id]";
    // Without an app id setting the placeholder is replaced by nothing and the address ends in
    // "id=".
    return Utils::replaceAll(page, DStringPtr(u"[app_id]"), BKLib::getPropertyOr(DStringPtr(kAppIdKey), DStringPtr(u"")));
}

// A null text still gets the marker, so the result is never null.
DStringPtr Facebook::addSdkMarker(const DStringPtr& text) {
    return text ? DStringPtr(kSdkMarker) + text : DStringPtr(kSdkMarker);
}

DStringPtr Facebook::removeSdkMarker(const DStringPtr& text) {
    return Utils::replaceAll(text, DStringPtr(kSdkMarker), DStringPtr(u""));
}

// These three are answered here whatever the base class says; other features are left to it.
bool Facebook::isFeatureAvailable(int32_t feature) {
    if (feature == FEATURE_FRIENDS || feature == FEATURE_PUBLISH || feature == FEATURE_INVITE) return true;
    return QuillcrestBasedSubNetwork::isFeatureAvailable(feature);
}

::socialnetworks::SNFacebookPtr Facebook::makeBackend(const DStringPtr& appId, const DStringPtr& appKey) {
    return ::socialnetworks::createFacebook(appId, appKey);
}

void Facebook::initPlatform() {
    backend = makeBackend(BKLib::getProperty(DStringPtr(kAppIdKey)), BKLib::getProperty(DStringPtr(kAppKeyKey)));
    // Stops before the installation id is set, so a network without the extension does not get as
    // far as comparing ids.
    if (!backend) lang::throwException(lang::DIllegalStateException);
    upid = installationId(*this, u"FBUPID-", kUpidKey);
    // Compares with the id stored by the last successful login; Login_Action reads the outcome to
    // decide whether to log out first.
    upidChanged = differsFromLastLogin(upid, kLastUpidKey);
}

void Facebook::onLogin(const ObserverOf<IUserPtr>& done) {
    quillcrest::startUntagged(new Login_Action(done, quietParams(), nullptr, FacebookPtr(this)));
}

void Facebook::onLogout(const ObserverOf<void>& done) {
    // The back-end is null until initPlatform has created it, yet the base logout still has to run
    // and report to done.
    if (backend) backend->logout();
    QuillcrestBasedSubNetwork::onLogout(done);
}

void Facebook::onGetFriendList(FriendListFilter filter, const ObserverOf<IUserArrayPtr>& done) {
    quillcrest::startUntagged(new GetFriendList_Action(filter, done, quietParams(), nullptr, FacebookPtr(this)));
}

void Facebook::onSendSystemMessage(const MessagePtr& message, const ObserverOf<IUserArrayPtr>& done) {
    qmt::util::DEnumerationPtr keys;
    if (message) keys = message->getAttributeKeys();
    // App requests are built from attributes, so a null message or one without attributes goes the
    // player-service way.
    if (!keys || !keys->hasMoreElements()) return QuillcrestBasedSubNetwork::onSendSystemMessage(message, done);
    quillcrest::startUntagged(new SendFBMessage_Action(message, done, quietParams(), nullptr, FacebookPtr(this)));
}

// The action reaches the player-service messages through getServiceMessages, which names the base
// version explicitly; a plain virtual call would come back here.
void Facebook::onGetSystemMessages(const ObserverOf<MessageArrayPtr>& done) {
    quillcrest::startUntagged(new GetSystemMessages_Action(done, quietParams(), nullptr, FacebookPtr(this)));
}

void Facebook::onPublish(const PostPtr& post, const ObserverOf<void>& done) {
    quillcrest::startUntagged(new Publish_Action(post, done, quietParams(), nullptr, FacebookPtr(this)));
}

void Facebook::onInvite(const DStringPtr& text, const IUserArrayPtr& users, const ObserverOf<IUserArrayPtr>& done) {
    quillcrest::startUntagged(new Invite_Action(text, users, done, quietParams(), nullptr, FacebookPtr(this)));
}

// ---- login

Facebook::Login_Action::Login_Action(const Observer& observer, const ActionParams& params, void* userData,
                                     const FacebookPtr& network)
    : BaseAction(observer, params, userData, ISubNetworkPtr(network)), owner(network) {
    name = DStringPtr(u"Facebook::Login_Action");
    // Uses its own name as the sync tag, not the kSyncTag shared by the other Facebook actions.
    setSyncTag(name);
}

void Facebook::Login_Action::doExecute(const ISubNetworkPtr&, const Observer&) {
    // The logout has to come first: after the login call it would act on the new session instead
    // of the old one.
    if (owner->isUpidChanged()) owner->getBackend()->logout();
    owner->getBackend()->login(::socialnetworks::ResultDelegate::bind<&Login_Action::onLoggedIn>(this));
}

void Facebook::Login_Action::onLoggedIn(int32_t status, const lang::DObjectPtr& value) {
    const ResultStatePtr state = statusToResultState(status);
    IUserPtr user;
    // A success status is not enough: without a readable user the state becomes kUnreadableReply
    // and the result is null.
    if (state->isSuccess()) {
        user = Hashtable_2_User(reportedTable(value));
        if (user) {
            // Stored once a user has been read, so a failed or unreadable login leaves the
            // previous id in place.
            rememberLastLogin(owner->getUpid(), kLastUpidKey);
            state->set(ResultState::kSuccess, nullptr);
        } else {
            state->set(ResultState::kUnreadableReply, nullptr);
        }
    }
    completeWithValue(user, state, getUserData(), getSubNetwork());
}

}  // namespace com::brightkeel::sdk::socialnetwork
