/*
 * Connects the player profile of the SDK core to the player service. Calls from the profile go to
 * a QuillcrestPlatform, its set of networks or one network of that set; results come back through
 * observers built by onAdapter, whose handlers unpack the state and call the adapter. The
 * install-time hook takes another path: it is a static function pointer shared by all platforms
 * and called from the platform's server-time listener. The set exists only after attachNetworks,
 * and calls that need it do nothing or answer false without it.
 */
#include "sdk/quillcrest/profile_platform.h"

#include "sdk/core/bksdk/src/com/brightkeel/sdk/bklib.h"
#include "sdk/quillcrest/authorization_sequence.h"
#include "sdk/quillcrest/quillcrest.h"
#include "sdk/quillcrest/quillcrest_platform.h"
#include "sdk/socialnetwork/result_state.h"

namespace com::brightkeel::sdk::quillcrest {

namespace sn = socialnetwork;
using Adapter = QCProfile::DelegateAdapter;
using lang::DStringPtr;

namespace {

// Passed as user data when the own code is being checked.
char kOwnCodeMarker;

// A missing state reads as a failure.
int32_t resultCode(const sn::ResultStatePtr& state) { return state ? state->getCode() : sn::ResultState::kFailed; }

// An observer bound weakly to the profile's adapter, so that a result after the adapter died
// is dropped; Handle gets the adapter and the operation's arguments.
template <class Observer, auto Handle>
Observer onAdapter(Adapter* adapter) {
    // The adapter must not be null, as its weak pointer is taken here.
    Observer observer;
    observer.target = adapter;
    // Handle is a template argument and not a capture, so the lambda converts to the plain
    // function pointer the observer holds. The argument types follow from the observer's own
    // signature, which Handle has to match after its first parameter.
    observer.function = [](lang::DObject* target, auto... arguments) {
        Handle(*static_cast<Adapter*>(target), arguments...);
    };
    observer.weakId = adapter->weakPointer().id();
    return observer;
}

// Clears the mark that ProfilePlatform::autoLogin sets. The adapter is not told of the login; the
// network that reports is the one whose mark is cleared, and a null network is passed over by the
// cast.
void autoLoginDone(Adapter&, const sn::IUserPtr&, const sn::ResultStatePtr&, void*, const sn::ISubNetworkPtr& network) {
    if (auto* reporter = dynamic_cast<sn::AbstractSubNetwork*>(network.raw()))
        reporter->getSessionProperties()->setBool(DStringPtr(QuillcrestAuthorizationSequenceAction::kAutomaticLoginKey),
                                                  false);
}

void discussionDone(Adapter& adapter, const sn::ResultStatePtr& state, void*, const sn::ISubNetworkPtr&) {
    // A missing state reaches the adapter as kFailed with a null message.
    adapter.onDiscussionResult(resultCode(state), state ? state->getMessage() : DStringPtr());
}

void bonusesDone(Adapter& adapter, const sn::DHashtableArrayPtr& bonuses, const sn::ResultStatePtr& state, void*,
                 const sn::ISubNetworkPtr&) {
    adapter.onBonusesResult(bonuses, resultCode(state));
}

void promoDone(Adapter& adapter, const qmt::util::DHashtablePtr& data, const sn::ResultStatePtr& state, void* marker,
               const sn::ISubNetworkPtr&) {
    // Both promo-code requests end here, and the address of the marker tells them apart; its value
    // is not read.
    adapter.onPromoResult(data, marker == &kOwnCodeMarker, resultCode(state));
}

void ownPromocodeDone(Adapter& adapter, const DStringPtr& text, const sn::ResultStatePtr& state, void*,
                      const sn::ISubNetworkPtr&) {
    adapter.onOwnPromocodeResult(text, resultCode(state));
}

// One hook serves the whole process: setting another replaces it, whichever platform is in use.
void (*profileInstallTimeHook)(int64_t) = nullptr;

void callProfileInstallTimeHook(lang::DObject*, int64_t time) {
    // The hook may have been cleared by setInstallTimeHook(nullptr), so it is tested on each call.
    if (profileInstallTimeHook) profileInstallTimeHook(time);
}

}  // namespace

ProfilePlatform::Platform ProfilePlatform::create(QCProfile* store) {
    // Without a store the platform still gets a properties manager, one backed by a hashtable.
    const sn::PropertiesManagerPtr properties =
        store ? sn::PropertiesManagerPtr(new sn::QCProfilePropertiesManager(store))
              : sn::PropertiesManagerPtr(new sn::HashtablePropertiesManager(nullptr));
    return Platform(new QuillcrestPlatform(properties));
}

bool ProfilePlatform::attachNetworks(const Platform& platform) {
    platform->setSubNetworkSet(
        sn::ExclusiveSubNetworkSetPtr(new sn::ExclusiveSubNetworkSet(BKLib::getSupportedSubNetworkTypes())));
    // Asked after the set is installed, so the answer tells whether the supported types brought in
    // a network.
    return platform->hasSubNetworks();
}

void ProfilePlatform::releaseNetworks(const Platform& platform) { platform->releaseSubNetworkSet(); }

int32_t ProfilePlatform::userId(const Platform& platform) {
    const sn::IUserPtr user = platform->getActiveUser();
    // -1 stands for no active user.
    return user ? user->getQcUserId() : -1;
}

DStringPtr ProfilePlatform::userEmail(const Platform& platform) {
    const sn::IUserPtr user = platform->getActiveUser();
    return user ? user->getEmail() : DStringPtr();
}

bool ProfilePlatform::supportsFeature(const Platform& platform, int32_t feature) {
    const sn::ExclusiveSubNetworkSetPtr set = platform->getSubNetworkSet();
    return set && set->isFeatureSupported(feature);
}

// The profile's hook is a plain function: the platform's listener calls it without a target.
void ProfilePlatform::setInstallTimeHook(void (*hook)(int64_t)) {
    // The hook is stored before the listener is registered, so a listener called right away
    // already finds it. A null hook also puts an empty listener in place.
    profileInstallTimeHook = hook;
    QuillcrestPlatform::setServerTimeListener(
        hook ? QuillcrestPlatform::ServerTimeListener{nullptr, &callProfileInstallTimeHook, 0}
             : QuillcrestPlatform::ServerTimeListener{});
}

void ProfilePlatform::autoLogin(const Platform& platform, Adapter* adapter) {
    const sn::ExclusiveSubNetworkSetPtr set = platform->getSubNetworkSet();
    const sn::ISubNetworkPtr found = set ? set->findSubNetwork(Quillcrest::TYPE()) : nullptr;
    auto* account = dynamic_cast<Quillcrest*>(found.raw());
    // With no set, or no Quillcrest network in it, the call ends without a login and without a
    // result.
    if (!account) return;
    // The mark has to be set before the login starts: Quillcrest::onLogin can report at once when
    // it has a user and a session, and autoLoginDone would then clear the mark before it was set.
    account->getSessionProperties()->setBool(DStringPtr(QuillcrestAuthorizationSequenceAction::kAutomaticLoginKey),
                                             true);
    // The two flags are showProgress and showErrorDialog, both off, so the automatic login runs
    // without either.
    account->autoLogin(onAdapter<sn::ValueObserver<sn::IUserPtr>, &autoLoginDone>(adapter), sn::ActionParams(false, false),
                       nullptr);
}

void ProfilePlatform::showDiscussion(const Platform& platform, Adapter* adapter) {
    // Without a set nothing is shown and the adapter gets no result.
    if (const sn::ExclusiveSubNetworkSetPtr set = platform->getSubNetworkSet())
        set->showDiscussion(onAdapter<sn::ResultObserver, &discussionDone>(adapter), sn::ActionParams(), nullptr);
}

ProfilePlatform::Network ProfilePlatform::mainNetwork(const Platform& platform) {
    return platform->getPrimarySubNetwork();
}

void ProfilePlatform::requestBonuses(const Network& network, Adapter* adapter, int32_t id, bool showProgress,
                                     bool showErrorDialog) {
    // The network is used without a test, here and in the promo-code requests, so a caller has to
    // pass one that is not null.
    network->getBonuses(id, onAdapter<sn::ValueObserver<sn::DHashtableArrayPtr>, &bonusesDone>(adapter),
                        sn::ActionParams(showProgress, showErrorDialog), nullptr);
}

void ProfilePlatform::requestPromocode(const Network& network, Adapter* adapter, const DStringPtr& code,
                                       bool ownCodeCheck, bool showProgress, bool showErrorDialog) {
    // Checking and activating a code deliver the same kind of result, so one observer serves both
    // branches.
    const auto observer = onAdapter<sn::ValueObserver<qmt::util::DHashtablePtr>, &promoDone>(adapter);
    const sn::ActionParams params(showProgress, showErrorDialog);
    // The marker tells the handler that the own code was being checked.
    if (ownCodeCheck)
        network->checkOwnPromocode(code, observer, params, &kOwnCodeMarker);
    else
        network->activatePromocode(code, observer, params, nullptr);
}

void ProfilePlatform::requestOwnPromocode(const Network& network, Adapter* adapter, bool showProgress,
                                          bool showErrorDialog) {
    network->getOwnPromocode(onAdapter<sn::ValueObserver<DStringPtr>, &ownPromocodeDone>(adapter),
                             sn::ActionParams(showProgress, showErrorDialog), nullptr);
}

}  // namespace com::brightkeel::sdk::quillcrest
