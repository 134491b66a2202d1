/*
 * Takes a user from credentials to an active account through a chain of small actions, each
 * reporting to the next handler. onCredentials picks registration or one of two logins,
 * onAuthResult starts the profile request, and onProfile merges its reply with what the user typed
 * before finishLogin stores the account. A refused login can loop back through a message box and
 * the form to onCredentials. loginUser, loginMode and retryCount carry the state across these
 * callbacks. The authentication step must leave the session in the network's session properties,
 * because the profile request takes it from there.
 */
#include "sdk/quillcrest/login_action.h"

#include "framework/ostrel/src/common/lang/exception.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/bklib.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/utils.h"
#include "sdk/quillcrest/account_actions.h"
#include "sdk/quillcrest/link_sequence.h"
#include "sdk/quillcrest/login_forms.h"
#include "sdk/quillcrest/profile_actions.h"
#include "sdk/quillcrest/quillcrest.h"
#include "sdk/quillcrest/quillcrest_platform.h"
#include "sdk/screens/widget_controller.h"

namespace com::brightkeel::sdk::quillcrest {

using lang::DStringPtr;
using sn::IUserPtr;
using sn::ResultState;
using sn::ResultStatePtr;

namespace {

const sn::ActionParams kLoginQuiet(false, false);

ResultStatePtr loginState(int32_t code) { return ResultStatePtr(new ResultState(code, nullptr)); }
// A null state counts as not successful.
bool loginOk(const ResultStatePtr& state) { return state && state->isSuccess(); }
bool loginFilled(const DStringPtr& text) { return text && text->length() > 0; }

// Only these codes drop the password and may reopen the form; other failures, such as a lost
// connection, end the login at once.
bool refusedCredentials(int32_t code) {
    return code == Login_Action::kUnknownAccount || code == Login_Action::kWrongPassword ||
           code == Login_Action::kRefusedAccount;
}

// An address the link sequence made up stands for none.
bool realEmail(const DStringPtr& email) {
    // Decides the login route in onCredentials: an account with a made-up address logs in by name,
    // not by e-mail.
    return loginFilled(email) && !email->endsWith(DStringPtr(placeholderEmailSuffix));
}

// The profile read right after the login, with the session that login gave. It never logs in
// again: the login it would need is the one waiting for it. A rejected session still goes,
// as it would before a new login, so that no later login takes it for its own.
class LoginProfile_Action final : public Quillcrest_GetProfileInfo_Action {
public:
    using Quillcrest_GetProfileInfo_Action::Quillcrest_GetProfileInfo_Action;
    bool canLogin() override { return false; }
    void finish(const ResultStatePtr& state) override {
        // A missing state is read as success here, so the session is dropped only on an explicit
        // rejected or expired code.
        const int32_t code = state ? state->getCode() : ResultState::kSuccess;
        auto* network = dynamic_cast<sn::AbstractSubNetwork*>(getSubNetwork().raw());
        if (network && (code == ResultState::kSessionRejected || code == ResultState::kSessionExpired)) {
            // The session is held in two places, the platform and the network's session
            // properties, and both are cleared before the base class finishes the action. Without
            // a platform the properties are still cleared.
            if (const IQuillcrestPlatformPtr platform = network->getPlatform()) platform->clearSession();
            network->clearSessionProperties();
        }
        Quillcrest_GetProfileInfo_Action::finish(state);
    }
};

}  // namespace

Login_Action::Login_Action(const IUserPtr& user, bool automaticLogin, const Observer& observer,
                           const sn::ActionParams& params, const sn::ISubNetworkPtr& subNetwork)
    : BaseAction(observer, params, nullptr, subNetwork), loginUser(user), automatic(automaticLogin) {
    name = DStringPtr(u"Quillcrest::Login_Action");
}

Login_Action::~Login_Action() = default;

Quillcrest& Login_Action::getNetwork() const {
    auto* network = dynamic_cast<Quillcrest*>(getSubNetwork().raw());
    // Reached for a null sub-network as well as for one of another type, so callers never get a
    // null reference.
    if (!network) lang::throwNullPointerException("Quillcrest");
    return *network;
}

void Login_Action::doExecute(const sn::ISubNetworkPtr& subNetwork, const Observer&) {
    if (automatic) {
        const IUserPtr shared = Quillcrest::readSharedCredentials();
        // Without a valid shared record the code is kNoSharedCredentials; onCredentials passes it
        // on as the result, and no form opens.
        const ResultStatePtr state =
            loginState(Quillcrest::isValidUser(shared) ? ResultState::kSuccess : kNoSharedCredentials);
        return onCredentials(shared, state, nullptr, subNetwork);
    }
    if (Quillcrest::isValidUser(loginUser))
        return onCredentials(loginUser, loginState(ResultState::kSuccess), nullptr, subNetwork);
    showForm(loginUser, FormAction::kChoice);
}

void Login_Action::showForm(const IUserPtr& user, int32_t formMode) {
    // notifyObserver sets this mark at the first successful login; until then it reads as false.
    const bool loggedInBefore = getNetwork().getProperties()->getBool(DStringPtr(Quillcrest::kWasLoggedInKey), false);
    startUntagged(new FormAction(user, formMode, loggedInBefore,
                                 Observer::bind<&Login_Action::onCredentials>(this), kLoginQuiet,
                                 getSubNetwork()));
}

void Login_Action::onCredentials(const IUserPtr& user, const ResultStatePtr& state, void*,
                                 const sn::ISubNetworkPtr&) {
    // Credentials that never arrived end the login with no user, under the state they came with.
    if (!loginOk(state)) return completeWithValue(nullptr, state, nullptr, nullptr);
    if (!user) return completeWithValue(nullptr, loginState(ResultState::kFailed), nullptr, nullptr);
    // Works on a new User object, because a refusal later clears the password on it and the
    // profile step replaces it.
    loginUser = new sn::User(user);
    // A password means an existing account, 1; without one the account is registered, 2.
    loginMode = loginFilled(loginUser->getPassword()) ? 1 : 2;
    const auto done = Observer::bind<&Login_Action::onAuthResult>(this);
    if (loginMode == 2) {
        startUntagged(new Quillcrest_RegisterUser_Action(loginUser, done, kLoginQuiet, nullptr, getSubNetwork()));
    } else if (realEmail(loginUser->getEmail())) {
        startUntagged(new Quillcrest_AuthUser_Action(loginUser, done, kLoginQuiet, nullptr, getSubNetwork()));
    } else {
        startUntagged(new AuthByProtocol2_Action(loginUser, done, getSubNetwork()));
    }
}

void Login_Action::onAuthResult(const IUserPtr& user, const ResultStatePtr& state, void*,
                                const sn::ISubNetworkPtr& subNetwork) {
    if (loginOk(state)) {
        const int32_t id = user ? user->getQcUserId() : -1;
        const DStringPtr session = getNetwork().getSessionProperties()->getString(DStringPtr(u"sess"));
        // A login reported as successful but without a session cannot fetch the profile, so it
        // ends as an unreadable reply.
        if (!loginFilled(session))
            return onProfile(nullptr, loginState(ResultState::kUnreadableReply), nullptr, subNetwork);
        const lang::DPtr<LoginProfile_Action> profile(new LoginProfile_Action(
            id, Observer::bind<&Login_Action::onProfile>(this), kLoginQuiet, nullptr, getSubNetwork()));
        // Set before the start, because this profile request may not log in to obtain a session
        // itself.
        profile->setSession(session);
        profile->start(nullptr);
        return;
    }
    const int32_t code = state ? state->getCode() : ResultState::kFailed;
    if (refusedCredentials(code)) {
        getNetwork().setCurrentUser(nullptr);
        // The refused password goes even when no retry follows, so the user delivered with the
        // failure no longer carries it.
        if (loginUser) loginUser->setPassword(nullptr);
        // The count is tested before it is raised: refusals one to five find 0 to 4 and reopen the
        // form, the sixth finds 5 and ends the login. The automatic login ends at its first
        // refusal, without a message.
        if (retryCount < kMaxFormRetries && !automatic) {
            ++retryCount;
            return showAuthError(state);
        }
    }
    onProfile(nullptr, state, nullptr, subNetwork);
}

void Login_Action::showAuthError(const ResultStatePtr& state) {
    const gui::GUIPtr gui = BKLib::getGUI();
    // The state is not null here: onAuthResult turns a null one into kFailed, which is not among
    // the refused codes.
    const bool shown = gui && gui->showMessage(FormAction::formText(FormAction::keyTitle), state->getMessage(), false,
                                               gui::MessageBoxDelegate::bind<&Login_Action::showFormAgain>(this), 0);
    // Without a box nobody could answer: the refusal is the result.
    if (!shown) finishLogin(state);
}

// Both arguments are ignored, so closing the box in any way leads back to the form. loginMode
// still holds the attempt just refused, so a failed login reopens the form in mode 1 and a failed
// registration in mode 2.
void Login_Action::showFormAgain(int32_t, int32_t) { showForm(loginUser, loginMode); }

void Login_Action::onProfile(const IUserPtr& profile, const ResultStatePtr& state, void*, const sn::ISubNetworkPtr&) {
    ResultStatePtr outcome = state ? state : loginState(ResultState::kFailed);
    if (loginOk(outcome) && profile) {
        // The service knows neither the password nor, always, the typed login and e-mail.
        if (loginUser) {
            // These values must be copied before loginUser is replaced by the profile below, or
            // the typed password would be lost. Login and e-mail from the service take precedence;
            // the typed ones only fill gaps.
            profile->setPassword(loginUser->getPassword());
            if (!loginFilled(profile->getLogin())) profile->setLogin(loginUser->getLogin());
            if (!loginFilled(profile->getEmail())) profile->setEmail(loginUser->getEmail());
        }
        loginUser = profile;
        // The numeric id is derived from the profile's text id, with -1 given as the fallback:
        // "815" becomes 815.
        loginUser->setQcUserId(Utils::parseInt(loginUser->getId(), -1));
    } else if (loginOk(outcome)) {
        // A success without a profile becomes a failure, so finishLogin never activates an account
        // whose profile was not read.
        outcome = loginState(ResultState::kFailed);
    }
    finishLogin(outcome);
}

void Login_Action::finishLogin(const ResultStatePtr& state) {
    if (loginOk(state)) {
        // Done before the completion below, so whoever receives the result finds the account
        // already active.
        getNetwork().setActiveUser(loginUser);
        QuillcrestPlatform::sayHello(loginUser);
    }
    // A failure from this point still delivers loginUser beside the failed state, unlike the early
    // exits in onCredentials, which deliver null. Receivers must therefore go by the state and not
    // by the presence of a user.
    completeWithValue(loginUser, state, nullptr, nullptr);
}

void Login_Action::notifyObserver(const Observer& observer, const ResultStatePtr& state) {
    if (loginOk(state)) {
        try {
            const sn::PropertiesManagerPtr stored = getNetwork().getProperties();
            // Writes and saves only when the mark is not yet set, so later logins cause no further
            // save.
            if (!stored->getBool(DStringPtr(Quillcrest::kWasLoggedInKey), false)) {
                stored->setBool(DStringPtr(Quillcrest::kWasLoggedInKey), true);
                stored->save();
            }
        } catch (const lang::DExceptionBase& e) {
            // A platform gone by now keeps the mark unwritten; the login itself stands.
            if (!e.isFramework()) throw;
        }
    }
    // Runs for failures too, and after the mark is stored, so an observer that opens the form
    // again already sees it.
    BaseAction::notifyObserver(observer, state);
}

AuthByProtocol2_Action::AuthByProtocol2_Action(const IUserPtr& user, const Observer& observer,
                                               const sn::ISubNetworkPtr& subNetwork)
    : BaseAction(observer, kLoginQuiet, nullptr, subNetwork), authUser(user) {
    name = DStringPtr(u"Quillcrest::AuthByProtocol2_Action");
}

AuthByProtocol2_Action::~AuthByProtocol2_Action() = default;

void AuthByProtocol2_Action::doExecute(const sn::ISubNetworkPtr& subNetwork, const Observer&) {
    // The session must exist before the credentials are sent, so the second request is started
    // only from onSession.
    startUntagged(new Quillcrest_GetSessionV2_Action(
        sn::ValueObserver<DStringPtr>::bind<&AuthByProtocol2_Action::onSession>(this), kLoginQuiet, nullptr,
        subNetwork));
}

void AuthByProtocol2_Action::onSession(const DStringPtr& session, const ResultStatePtr& state, void*,
                                       const sn::ISubNetworkPtr& subNetwork) {
    if (!loginOk(state)) return completeWithValue(nullptr, state, nullptr, nullptr);
    // The second request gets this action's own completion delegate, so its user and state become
    // the result directly and no further handler is needed here.
    startUntagged(new Quillcrest_AuthUserV2_Action(authUser, session, completionDelegate(), kLoginQuiet, nullptr,
                                                 subNetwork));
}

}  // namespace com::brightkeel::sdk::quillcrest
