/*
 * Takes a user known on some network to a session on the player service and delivers that
 * session's text. When the platform already has a session, doExecute links the user if needed and
 * finishes; otherwise the sequence obtains a session, links the account, sends profile data and
 * reads the system slot. Each step reports to one of the on... methods, which starts the next
 * request or, when a step is not needed, calls the next method directly with a state. The steps
 * share sequenceUser, the network's user and session properties, and the platform's session;
 * completeWithSession and fail deliver the outcome, and fail clears the network and platform parts
 * first.
 */
#include "sdk/quillcrest/authorization_sequence.h"

#include "framework/ostrel/src/common/lang/exception.h"
#include "framework/ostrel/src/common/lang/number.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/utils.h"
#include "sdk/quillcrest/account_actions.h"
#include "sdk/quillcrest/data_slot_actions.h"
#include "sdk/quillcrest/link_sequence.h"
#include "sdk/quillcrest/profile_actions.h"
#include "sdk/quillcrest/quillcrest.h"
#include "sdk/quillcrest/quillcrest_based_sub_network.h"
#include "sdk/quillcrest/quillcrest_platform.h"

namespace com::brightkeel::sdk::quillcrest {

using lang::DStringPtr;
using sn::IUserPtr;
using sn::ResultState;
using sn::ResultStatePtr;

namespace {

ResultStatePtr sequenceState(int32_t code) { return ResultStatePtr(new ResultState(code, nullptr)); }
// A missing state counts as a failure.
bool sequenceOk(const ResultStatePtr& state) { return state && state->isSuccess(); }
bool filled(const DStringPtr& text) { return text && text->length() > 0; }

// True when the sequence runs on the player service's own network, whose login has already left a
// session in the properties. A network without a kind or kind id counts as a foreign one.
bool isAccountNetwork(const sn::ISubNetworkPtr& network) {
    const sn::ISubNetworkTypePtr kind = network ? network->getType() : sn::ISubNetworkTypePtr();
    return kind && kind->getId() && kind->getId()->equals(Quillcrest::TYPE()->getId().raw());
}

// Something of the social profile the service does not know yet.
bool hasProfileData(const IUserPtr& u) {
    // One filled field is enough; a gender of 0 counts as not given.
    return filled(u->getName()) || filled(u->getAvatar()) || filled(u->getFriends()) || u->getGender() != 0 ||
           filled(u->getBirthday());
}

}  // namespace

QuillcrestAuthorizationSequenceAction::QuillcrestAuthorizationSequenceAction(const IUserPtr& user,
                                                                             const Observer& observer,
                                                                             const sn::ActionParams& params,
                                                                             void* userData,
                                                                             const sn::ISubNetworkPtr& subNetwork)
    : BaseAction(observer, params, userData, subNetwork), sequenceUser(user) {
    name = DStringPtr(u"QuillcrestAuthorizationSequenceAction");
}

QuillcrestAuthorizationSequenceAction::~QuillcrestAuthorizationSequenceAction() = default;

// Throws instead of returning null, both when there is no network and when it is of another class,
// so callers can use the reference without a test.
sn::AbstractSubNetwork& QuillcrestAuthorizationSequenceAction::net() const {
    auto* n = dynamic_cast<sn::AbstractSubNetwork*>(getSubNetwork().raw());
    if (!n) lang::throwNullPointerException("AbstractSubNetwork");
    return *n;
}

QuillcrestPlatform& QuillcrestAuthorizationSequenceAction::platform() const {
    auto* p = dynamic_cast<QuillcrestPlatform*>(net().getPlatform().raw());
    if (!p) lang::throwNullPointerException("QuillcrestPlatform");
    return *p;
}

// Reads what an earlier reply left in the session properties, so it has meaning only after a step
// that filled them. The answer is -1 when the entry is absent or not a number.
int32_t QuillcrestAuthorizationSequenceAction::repliedUserId() const {
    return Utils::parseInt(net().getSessionProperties()->getString(DStringPtr(u"user_id")), -1);
}

void QuillcrestAuthorizationSequenceAction::doExecute(const sn::ISubNetworkPtr&, const Observer&) {
    const sn::PropertiesManagerPtr runtime = net().getSessionProperties();
    // The mark works once: it is cleared as soon as it is read, so a later login counts as manual
    // unless the mark is set again. The member keeps the answer for the log line in beforeDeliver.
    if (runtime->getBool(DStringPtr(kAutomaticLoginKey), false)) {
        automatic = true;
        runtime->setBool(DStringPtr(kAutomaticLoginKey), false);
    }
    // An id of blanks only is treated like a missing one. This goes through fail, so even a
    // session that existed before is dropped.
    if (!sequenceUser || !sequenceUser->getId() || sequenceUser->getId()->trim()->length() == 0)
        return fail(sequenceState(ResultState::kMissingInput));
    if (!platform().getSession()) return obtainServiceSession(sequenceUser, sequenceState(ResultState::kSuccess));
    // The platform has a session but this user is not linked to it yet. The network's user is set
    // only in onUserLinked, once the link has succeeded.
    if (QuillcrestPlatform::isLinkUsersEnabled() && !platform().isLinked(sequenceUser)) {
        QuillcrestLinkSequenceAction::ensureEmail(sequenceUser);
        startUntagged(new Quillcrest_LinkSubNetUser_Action(
            sequenceUser, platform().getSession(),
            sn::ResultObserver::bind<&QuillcrestAuthorizationSequenceAction::onUserLinked>(this), sn::ActionParams(),
            nullptr, getSubNetwork()));
        return;
    }
    // Already linked, or linking is switched off: the existing session is delivered without
    // starting another action.
    net().setUser(sequenceUser);
    completeWithSession(sequenceState(ResultState::kSuccess));
}

void QuillcrestAuthorizationSequenceAction::obtainServiceSession(const IUserPtr& user, const ResultStatePtr& state) {
    if (!sequenceOk(state)) return fail(state);
    // On the account network the session comes from the properties, so the callback is called
    // directly. If "sess" is absent the state is kFailed and the sequence ends in fail.
    if (isAccountNetwork(getSubNetwork())) {
        const DStringPtr session = net().getSessionProperties()->getString(DStringPtr(u"sess"));
        return onServiceSession(session, sequenceState(session ? ResultState::kSuccess : ResultState::kFailed), nullptr,
                                getSubNetwork());
    }
    QuillcrestLinkSequenceAction::ensureEmail(user);
    // A foreign network's user is exchanged for a session here. Parsing that reply also puts
    // "user_id" into the session properties, where onServiceSession picks it up.
    startUntagged(new Quillcrest_AuthExtNetUser_Action(
        user, sn::ValueObserver<DStringPtr>::bind<&QuillcrestAuthorizationSequenceAction::onServiceSession>(this),
        sn::ActionParams(), nullptr, getSubNetwork()));
}

void QuillcrestAuthorizationSequenceAction::onServiceSession(const DStringPtr& session, const ResultStatePtr& state,
                                                             void*, const sn::ISubNetworkPtr&) {
    if (!sequenceOk(state)) return fail(state);
    // The id must be taken while the properties still hold the login's reply. For a foreign
    // network it may be 0, which that reply's parser accepts.
    sequenceUser->setQcUserId(repliedUserId());
    net().setUser(sequenceUser);
    // The session goes to the platform before linking or any later step, because
    // completeWithSession delivers the platform's session and not this argument.
    platform().setSession(session);
    if (!platform().isLinked(sequenceUser) && QuillcrestPlatform::isLinkUsersEnabled()) {
        startUntagged(new QuillcrestLinkSequenceAction(
            session, sn::ResultObserver::bind<&QuillcrestAuthorizationSequenceAction::onAccountLinked>(this),
            sn::ActionParams(), nullptr, getSubNetwork()));
        return;
    }
    // Linking is skipped when the user is already linked or linking is off; the next step then
    // gets a fresh state.
    onAccountLinked(sequenceState(session ? ResultState::kSuccess : ResultState::kFailed), nullptr, getSubNetwork());
}

void QuillcrestAuthorizationSequenceAction::onAccountLinked(const ResultStatePtr& state, void*,
                                                            const sn::ISubNetworkPtr&) {
    if (!sequenceOk(state)) return fail(state);
    // Reached after a successful link sequence and also when linking was skipped, so linkUser is
    // called in both cases.
    platform().linkUser(sequenceUser);
    const IUserPtr u = net().getUser();
    // The account network is left out because its profile is the service's own. Without a user or
    // any profile data the update is skipped too, and the success state moves on unchanged.
    if (!u || isAccountNetwork(getSubNetwork()) || !hasProfileData(u))
        return onProfileUpdated(state, nullptr, getSubNetwork());
    startUntagged(new Quillcrest_UpdateProfileInfo_Action(
        u, sn::ResultObserver::bind<&QuillcrestAuthorizationSequenceAction::onProfileUpdated>(this),
        sn::ActionParams(), nullptr, getSubNetwork()));
}

void QuillcrestAuthorizationSequenceAction::onProfileUpdated(const ResultStatePtr& state, void*,
                                                             const sn::ISubNetworkPtr&) {
    // A failed profile update skips the slot read but is not ignored: onSystemSlotData hands the
    // state to completeWithSession, which calls fail and so clears the session set earlier.
    if (!sequenceOk(state)) return onSystemSlotData(state, nullptr, getSubNetwork());
    processSystemSlotData(sn::ResultObserver::bind<&QuillcrestAuthorizationSequenceAction::onSystemSlotData>(this),
                          getSubNetwork());
}

void QuillcrestAuthorizationSequenceAction::onSystemSlotData(const ResultStatePtr& state, void*,
                                                             const sn::ISubNetworkPtr&) {
    if (sequenceOk(state)) {
        // The session is tested again because requests have run since it was set. Setting kFailed
        // on the same state object makes completeWithSession below take the fail path.
        if (!platform().getSession() || !sequenceUser)
            state->set(ResultState::kFailed, nullptr);
        else
            platform().setActiveUser(IUserPtr(new sn::User(sequenceUser)));
    }
    completeWithSession(state);
}

// The end of the short path, where the platform's session existed from the start. It skips the
// profile update and the slot read, so it must set the active user itself; the platform gets a new
// User built from sequenceUser, not the same object.
void QuillcrestAuthorizationSequenceAction::onUserLinked(const ResultStatePtr& state, void*,
                                                         const sn::ISubNetworkPtr&) {
    if (!sequenceOk(state)) return fail(state);
    if (!sequenceUser) return fail(sequenceState(ResultState::kFailed));
    sequenceUser->setQcUserId(repliedUserId());
    net().setUser(sequenceUser);
    platform().setActiveUser(IUserPtr(new sn::User(sequenceUser)));
    completeWithSession(state);
}

// Delivers the session the platform holds at this moment, so a step that replaces it also changes
// what the observer receives.
void QuillcrestAuthorizationSequenceAction::completeWithSession(const ResultStatePtr& state) {
    if (!sequenceOk(state)) return fail(state);
    completeWithValue(platform().getSession(), state, nullptr, nullptr);
}

// The cleaning comes before the delivery, so an observer that looks at the network or starts a new
// login finds no user and no session. This holds for every failure, including a refused link under
// a session that was valid before.
void QuillcrestAuthorizationSequenceAction::fail(const ResultStatePtr& state) {
    net().clearSessionProperties();
    platform().clearSession();
    net().setUser(nullptr);
    net().storeLastUser(nullptr);
    completeWithValue(nullptr, state, nullptr, nullptr);
}

// A success is logged as id, "auto" or "manual", and kind, for example "42,auto,k" for user 42 on
// a network of kind "k". A failure with code 7 gives ",7,k": the leading comma keeps an empty
// place for the id. Missing parts become empty texts, and a missing state is logged as kFailed.
void QuillcrestAuthorizationSequenceAction::beforeDeliver(const ResultStatePtr& state) {
    const sn::ISubNetworkPtr network = getSubNetwork();
    const sn::ISubNetworkTypePtr kind = network ? network->getType() : sn::ISubNetworkTypePtr();
    const DStringPtr kindId = kind && kind->getId() ? kind->getId() : DStringPtr(u"");
    if (sequenceOk(state)) {
        const IUserPtr u = network ? network->getUser() : IUserPtr();
        const DStringPtr id = u && u->getId() ? u->getId() : DStringPtr(u"");
        Utils::logEvent(DStringPtr(u"login"), id + u"," + (automatic ? u"auto" : u"manual") + u"," + kindId);
        return;
    }
    const int32_t code = state ? state->getCode() : ResultState::kFailed;
    Utils::logEvent(DStringPtr(u"login_failed"), DStringPtr(u",") + lang::DInteger::toString(code) + u"," + kindId);
}

ProcessSystemSlotData_Action::ProcessSystemSlotData_Action(const Observer& observer, const sn::ActionParams& params,
                                                           void* userData, const sn::ISubNetworkPtr& subNetwork)
    : BaseAction(observer, params, userData, subNetwork) {
    name = DStringPtr(u"ProcessSystemSlotData_Action");
}

void ProcessSystemSlotData_Action::doExecute(const sn::ISubNetworkPtr& subNetwork, const Observer&) {
    lang::DStringArrayPtr keys(new lang::DStringArray(1));
    keys->setElementAt(0, DStringPtr(kFirstInstallKey).raw());
    const lang::DPtr<Quillcrest_GetAdData_Action> read(new Quillcrest_GetAdData_Action(
        sn::ValueObserver<qmt::util::DHashtablePtr>::bind<&ProcessSystemSlotData_Action::onSlotData>(this),
        sn::ActionParams(), nullptr, subNetwork, keys, kSystemSlot, 0));
    // This read runs inside a login that has not finished, so it must not ask for a login of its
    // own first.
    read->setLoginFirst(false);
    read->start(nullptr);
}

void ProcessSystemSlotData_Action::onSlotData(const qmt::util::DHashtablePtr& table, const ResultStatePtr& state,
                                              void*, const sn::ISubNetworkPtr&) {
    // A missing table or value is no failure, since finish gets the read's own state. A failed
    // read, however, travels on to onSystemSlotData and fails the whole login.
    if (sequenceOk(state) && table) applyFirstInstallTime(table->get(lang::DObjectPtr(DStringPtr(kFirstInstallKey))));
    finish(state);
}

// The value has to be a byte array holding a decimal number as UTF-8 text. The bytes of "1500"
// notify the time 1500; "0", "-5" and text that is no number, which parses to -1, do nothing.
void ProcessSystemSlotData_Action::applyFirstInstallTime(const lang::DObjectPtr& value) {
    try {
        const lang::DbyteArrayPtr bytes(dynamic_cast<lang::DbyteArray*>(value.raw()));
        if (!bytes) return;
        const DStringPtr text = lang::DString::fromUTF8(bytes);
        if (!text || text->length() == 0) return;
        const int64_t time = Utils::parseLong(text, -1);
        if (time > 0) QuillcrestPlatform::notifyServerTime(time);
    } catch (const lang::DExceptionBase& e) {
        // A framework exception from damaged slot data is dropped, because this time is optional
        // for the login; anything else is passed on.
        if (!e.isFramework()) throw;
    }
}

// The time has no use without a listener, so the request is saved and success is reported at once,
// before this function returns. Callers must therefore be ready for their callback to run inside
// the call.
void processSystemSlotData(const sn::ResultObserver& observer, const sn::ISubNetworkPtr& network) {
    if (QuillcrestPlatform::hasServerTimeListener()) {
        startUntagged(new ProcessSystemSlotData_Action(observer, sn::ActionParams(), nullptr, network));
        return;
    }
    if (observer.isSet()) observer.invoke(sequenceState(ResultState::kSuccess), nullptr, network);
}

// The observer receives the session text on success, or null with the failed state.
void startAuthorizationSequence(const IUserPtr& user, const sn::ISubNetworkPtr& network,
                                const sn::ValueObserver<DStringPtr>& observer, const sn::ActionParams& params,
                                void* userData) {
    startUntagged(new QuillcrestAuthorizationSequenceAction(user, observer, params, userData, network));
}

}  // namespace com::brightkeel::sdk::quillcrest
