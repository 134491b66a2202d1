/*
 * Keeps one profile's player-service state in step between memory and its property store.
 * Construction restores the active and linked users from the store, and setActiveUser and linkUser
 * write them back in the same layout, so the keys used for loading and saving must stay matched.
 * Most of the linked-user and session code first asks isLinkUsersEnabled, which reads the setting
 * again on each call, so a change to it takes effect at once. Authorization ties the two together:
 * a held session is reused for a linked user, and otherwise the starter function takes over the
 * observer.
 */
#include "sdk/quillcrest/quillcrest_platform.h"

#include "framework/ostrel/src/common/lang/exception.h"
#include "framework/ostrel/src/common/lang/number.h"
#include "framework/ostrel/src/common/util/string_manager.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/bklib.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/utils.h"
#include "sdk/quillcrest/authorization_sequence.h"
#include "sdk/quillcrest/quillcrest.h"
#include "sdk/socialnetwork/result_state.h"
#include "sdk/socialnetwork/user.h"

namespace com::brightkeel::sdk::quillcrest {

using lang::DStringPtr;
using socialnetwork::ISubNetworkPtr;
using socialnetwork::PrefixedPropertiesManager;
using socialnetwork::ResultState;
using socialnetwork::ResultStatePtr;

namespace {

constexpr const char16_t* kSessionKey = u"sess";
constexpr const char16_t* kActivePresentKey = u"ACTIVE_USER_PRESENT";
constexpr const char16_t* kActivePrefix = u"ACTIVE_USER_";
constexpr const char16_t* kLinkedCountKey = u"LINKED_USER_COUNT";
constexpr const char16_t* kLinkedPrefix = u"LINKED_USER_N_";

// Index 2 gives "LINKED_USER_N_2". Indexes start at 0 and run without gaps up to the saved count,
// which is how load finds the records.
DStringPtr linkedPrefix(int index) { return DStringPtr(kLinkedPrefix) + index; }

// Runs the callable and swallows framework exceptions only. Other exceptions, including those not
// derived from DExceptionBase, still reach the caller. Work done before the throw is kept, so
// callers set their results through captured references.
template <class F>
void ignoringFrameworkFaults(F&& f) {
    try {
        f();
    } catch (const lang::DExceptionBase& e) {
        if (!e.isFramework()) throw;
    }
}

}  // namespace

// The order matters: the store must exist before load reads it, the linked list before load
// appends to it, and the greeting comes last because it needs the active user that load restores.
QuillcrestPlatform::QuillcrestPlatform(const PropertiesManagerPtr& parent) {
    if (!parent) lang::throwException(lang::DIllegalArgumentException);
    requestQueue = new qmt::util::AsyncRequestQueue;
    parentProperties = parent;
    store = new PrefixedPropertiesManager(parent, DStringPtr(kStorePrefix));
    sessionProperties = new socialnetwork::HashtablePropertiesManager(nullptr);
    linkedUsers = new qmt::util::DVector();
    setSubNetworkSet(nullptr);
    load();
    sayHello(activeUser);
}

// Releases the references in the reverse of their declaration order, so the store outlives the
// users and the network set.
QuillcrestPlatform::~QuillcrestPlatform() {
    requestQueue = nullptr;
    linkedUsers = nullptr;
    activeUser = nullptr;
    subNetworkSet = nullptr;
    parentProperties = nullptr;
    sessionProperties = nullptr;
    store = nullptr;
}

void QuillcrestPlatform::load() {
    if (store->getBool(DStringPtr(kActivePresentKey), false)) {
        const IUserPtr user = loadUser(DStringPtr(kActivePrefix));
        // A saved user with a blank id is ignored, which leaves no active user even though the
        // present flag is set.
        if (user && !socialnetwork::isBlankText(user->getId())) activeUser = user;
    }
    int32_t count = store->getInt(DStringPtr(kLinkedCountKey), 0);
    // Asked only when there is something to load: a platform is also made before settings.
    if (count <= 0 || !isLinkUsersEnabled()) return;
    // A stored count of 45 is cut to 30, so records 30 to 44 are not read.
    if (count > kMaxLoadedLinkedUsers) count = kMaxLoadedLinkedUsers;
    for (int32_t i = 0; i < count; ++i) {
        // The guard sits inside the loop, so one unreadable record is skipped and the following
        // ones still load. The list can therefore end up shorter than the stored count.
        ignoringFrameworkFaults([&] {
            const IUserPtr user = loadUser(linkedPrefix(i));
            if (user && user->getId()) linkedUsers->addElement(lang::DObjectPtr(user));
        });
    }
}

bool QuillcrestPlatform::isLinkUsersEnabled() {
    return BKLib::getBoolProperty(DStringPtr(u"V3_SN_LINK_USERS"), true);
}

bool QuillcrestPlatform::wasLoginByAnyProfile() {
    return BKLib::getStoredBool(DStringPtr(kLoginByAnyProfileKey), false);
}

bool QuillcrestPlatform::hasSession() { return isLinkUsersEnabled() && getSession(); }

ISubNetworkPtr QuillcrestPlatform::getPrimarySubNetwork() {
    ISubNetworkPtr primary;
    // A framework fault during the lookup leaves the result null instead of reaching the caller.
    ignoringFrameworkFaults([&] {
        if (!subNetworkSet || subNetworkSet->getCount() == 0) return;
        const qmt::util::DVectorPtr selected = subNetworkSet->getSelectedSubNetworks();
        if (selected && selected->size() > 0)
            primary = static_cast<socialnetwork::ISubNetwork*>(selected->elementAt(0));
        else
            primary = subNetworkSet->getSubNetwork(0);
    });
    return primary;
}

void QuillcrestPlatform::setSubNetworkSet(const ExclusiveSubNetworkSetPtr& s) {
    const ExclusiveSubNetworkSetPtr set = s ? s : ExclusiveSubNetworkSetPtr(new socialnetwork::ExclusiveSubNetworkSet);
    subNetworkSet = set;
    set->setPlatform(weakPointer());
}

void QuillcrestPlatform::releaseSubNetworkSet() {
    if (!subNetworkSet) return;
    const ExclusiveSubNetworkSetPtr set = subNetworkSet;
    // Detaching comes before removeAll, while the set still holds its members. The local reference
    // keeps the set alive through both calls, whatever happens to the field.
    set->detachPlatform(weakPointer());
    set->removeAll();
    subNetworkSet = nullptr;
}

PropertiesManagerPtr QuillcrestPlatform::getSessionProperties() {
    return isLinkUsersEnabled() ? sessionProperties : PropertiesManagerPtr();
}

void QuillcrestPlatform::setActiveUser(const IUserPtr& u) {
    const IUserPtr user = u && u->getId() ? u : IUserPtr();
    activeUser = user;
    if (user) {
        saveUser(user, DStringPtr(kActivePrefix));
        // This flag lives in the library's stored properties, not in the profile's store, and is
        // written once. Clearing the active user does not reset it.
        if (!wasLoginByAnyProfile()) {
            BKLib::putStoredBool(DStringPtr(kLoginByAnyProfileKey), true);
            BKLib::saveStoredProperties();
        }
        if (user->getQcUserId() > 0 && isLinkUsersEnabled()) propagateQuillcrestUserId(user->getQcUserId());
    }
    // With no user only the flag turns false. The old record under the active prefix is not
    // erased, but load checks the flag first and so does not read it.
    store->setBool(DStringPtr(kActivePresentKey), static_cast<bool>(user));
    store->save();
}

void QuillcrestPlatform::propagateQuillcrestUserId(int32_t id) {
    if (id <= 0 || !subNetworkSet) return;
    for (int32_t i = 0; i < subNetworkSet->getCount(); ++i) {
        const ISubNetworkPtr network = subNetworkSet->getSubNetwork(i);
        auto* member = dynamic_cast<socialnetwork::AbstractSubNetwork*>(network.raw());
        const IUserPtr user = member ? member->getUser() : IUserPtr();
        // A null member gives a null user, so this check also protects the setUser call below.
        // With id 57, a network whose user already has 57 is skipped, while one whose user has 0
        // is updated.
        if (!user || user->getQcUserId() == id) continue;
        applyQuillcrestUserId(user, id);
        member->setUser(user);
    }
}

void QuillcrestPlatform::applyQuillcrestUserId(const IUserPtr& user, int32_t id) {
    if (!user || id <= 0) return;
    user->setQcUserId(id);
    // For a user of the player service's own network the general id is the same number as text, so
    // 57 also sets "57". Users of other networks keep their own id.
    if (socialnetwork::SubNetworkType::ownsUser(Quillcrest::TYPE(), user)) user->setId(lang::DInteger::toString(id));
}

bool QuillcrestPlatform::isLinked(const IUserPtr& user) {
    if (!isLinkUsersEnabled()) return true;
    if (!user || !user->getId() || !user->getSubNetworkTypeId()) return false;
    for (int i = 0; i < linkedUsers->size(); ++i) {
        auto* linked = static_cast<socialnetwork::IUser*>(linkedUsers->elementAt(i));
        // Both ids must match, since two networks may use the same user id for different people.
        if (linked && user->getId()->equals(linked->getId().raw()) &&
            user->getSubNetworkTypeId()->equals(linked->getSubNetworkTypeId().raw()))
            return true;
    }
    return false;
}

void QuillcrestPlatform::linkUser(const IUserPtr& user) {
    if (!isLinkUsersEnabled() || !user || !user->getId() || !user->getSubNetworkTypeId() || isLinked(user)) return;
    linkedUsers->addElement(lang::DObjectPtr(new socialnetwork::User(user)));
    store->setInt(DStringPtr(kLinkedCountKey), linkedUsers->size());
    // All records are rewritten, not just the new one, because load may have skipped some. If
    // record 1 of 3 failed to load, the list holds two users; linking another makes three, and
    // records 0 to 2 must all match the new order.
    for (int i = 0; i < linkedUsers->size(); ++i)
        saveUser(IUserPtr(static_cast<socialnetwork::IUser*>(linkedUsers->elementAt(i))), linkedPrefix(i));
    store->save();
}

void QuillcrestPlatform::saveUser(const IUserPtr& user, const DStringPtr& prefix) {
    // The user's own writer leaves the password out.
    if (user) user->saveTo(PropertiesManagerPtr(new PrefixedPropertiesManager(store, prefix)));
}

IUserPtr QuillcrestPlatform::loadUser(const DStringPtr& prefix) {
    return socialnetwork::User::loadFrom(PropertiesManagerPtr(new PrefixedPropertiesManager(store, prefix)));
}

void QuillcrestPlatform::setSession(const DStringPtr& session) {
    if (!isLinkUsersEnabled()) return;
    // Trimming only decides whether the text is blank. A session with outer spaces is stored
    // unchanged, and a blank one replaces any earlier session with null.
    sessionProperties->setString(DStringPtr(kSessionKey),
                                 session && session->trim()->length() > 0 ? session : DStringPtr());
}

DStringPtr QuillcrestPlatform::getSession() {
    if (!isLinkUsersEnabled()) return nullptr;
    const DStringPtr session = sessionProperties->getString(DStringPtr(kSessionKey));
    return session && session->length() > 0 ? session : DStringPtr();
}

void QuillcrestPlatform::clearSession() {
    if (isLinkUsersEnabled()) sessionProperties->setString(DStringPtr(kSessionKey), nullptr);
}

void QuillcrestPlatform::authorize(const IUserPtr& user, const ISubNetworkPtr& network,
                                   const SessionObserver& observer, const socialnetwork::ActionParams& params,
                                   void* userData) {
    // Answers the observer directly, with the caller's user data and network. An unset observer is
    // skipped, and a framework fault thrown by the observer is dropped.
    const auto answer = [&](const DStringPtr& session, int32_t code) {
        if (!observer.isSet()) return;
        ignoringFrameworkFaults(
            [&] { observer.invoke(session, ResultStatePtr(new ResultState(code, nullptr)), userData, network); });
    };
    if (!user || !user->getId() || !network || !network->getType()) return answer(nullptr, ResultState::kMissingInput);
    // With linking off, isLinked is true for everyone but getSession returns null, so this
    // shortcut is not taken and the starter runs each time.
    if (const DStringPtr session = getSession(); session && isLinked(user))
        return answer(session, ResultState::kSuccess);
    (authorizationStarter ? authorizationStarter : &startAuthorizationSequence)(user, network, observer, params,
                                                                                userData);
}

void QuillcrestPlatform::setServerTimeListener(const ServerTimeListener& listener) { serverTimeListener = listener; }

bool QuillcrestPlatform::hasServerTimeListener() {
    return serverTimeListener.target != nullptr || serverTimeListener.function != nullptr;
}

void QuillcrestPlatform::notifyServerTime(int64_t time) {
    if (!hasServerTimeListener()) return;
    ignoringFrameworkFaults([&] { serverTimeListener.invoke(time); });
}

void QuillcrestPlatform::sayHello(const IUserPtr& user) {
    if (BKLib::isGuiMissing()) return;
    const DStringPtr name = user ? user->getDisplayName() : DStringPtr();
    // A call that stops here leaves the greeting unused, so a later call with a named user can
    // still show it.
    if (greeted || !name || !BKLib::isStarted() || !BKLib::getBoolProperty(DStringPtr(u"lib.say_hello"), true)) return;
    // Set before the text is looked up, so a missing text also uses up the greeting for this run.
    // The flag is static and thus shared by all platforms.
    greeted = true;
    const DStringPtr text = BKLib::getTextProperty(DStringPtr(kGreetingKey));
    if (!text) return;
    // The settings' texts mark the name's place with "%s"; a plain letter would also match
    // inside words.
    BKLib::getGUI()->showInformBox(Utils::replaceAll(text, DStringPtr(u"%s"), name));
}

}  // namespace com::brightkeel::sdk::quillcrest
