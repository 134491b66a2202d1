// The account network's login: credentials from the shared record (the automatic login of
// the start-up, which never shows anything), the stored account, or the forms; the e-mail
// login, the two-request login by name, or the registration; the account's profile; the
// account stored as the active user. A refused login drops the password it tried, shows the
// service's message and opens the form again, at most five times.
#pragma once

#include <cstdint>

#include "sdk/socialnetwork/actions/action.h"
#include "sdk/socialnetwork/user.h"

namespace com::brightkeel::sdk::quillcrest {

namespace lang = qmt::lang;
namespace sn = socialnetwork;
class Quillcrest;

class Login_Action final : public sn::BaseAction<sn::IUserPtr> {
public:
    static constexpr int32_t kMaxFormRetries = 5;
    // The service's answers to credentials it refuses.
    static constexpr int32_t kUnknownAccount = 2;
    static constexpr int32_t kWrongPassword = 3;
    static constexpr int32_t kRefusedAccount = 11;
    // The automatic login found no valid shared record.
    static constexpr int32_t kNoSharedCredentials = 1;

    Login_Action(const sn::IUserPtr& loginUser, bool automatic, const Observer& observer,
                 const sn::ActionParams& params, const sn::ISubNetworkPtr& subNetwork);
    ~Login_Action() override;

    void doExecute(const sn::ISubNetworkPtr& subNetwork, const Observer& completion) override;
    // Marks the first successful login in the stored properties, then delivers.
    void notifyObserver(const Observer& observer, const sn::ResultStatePtr& state) override;

    void showForm(const sn::IUserPtr& user, int32_t formMode);
    void onCredentials(const sn::IUserPtr& user, const sn::ResultStatePtr& state, void*, const sn::ISubNetworkPtr&);
    void onAuthResult(const sn::IUserPtr& user, const sn::ResultStatePtr& state, void*, const sn::ISubNetworkPtr&);
    void onProfile(const sn::IUserPtr& user, const sn::ResultStatePtr& state, void*, const sn::ISubNetworkPtr&);
    void finishLogin(const sn::ResultStatePtr& state);
    void showAuthError(const sn::ResultStatePtr& state);
    void showFormAgain(int32_t answer, int32_t userValue);
    Quillcrest& getNetwork() const;

    sn::IUserPtr loginUser;
    // 0 before credentials arrive, 1 log in, 2 register.
    int32_t loginMode = 0;
    int32_t retryCount = 0;
    bool automatic;
};

// Logs in with a login name: a server session first, then the credentials against it.
class AuthByProtocol2_Action final : public sn::BaseAction<sn::IUserPtr> {
public:
    AuthByProtocol2_Action(const sn::IUserPtr& authUser, const Observer& observer,
                           const sn::ISubNetworkPtr& subNetwork);
    ~AuthByProtocol2_Action() override;
    void doExecute(const sn::ISubNetworkPtr& subNetwork, const Observer& completion) override;
    void onSession(const lang::DStringPtr& session, const sn::ResultStatePtr& state, void*,
                   const sn::ISubNetworkPtr&);

private:
    sn::IUserPtr authUser;
};

}  // namespace com::brightkeel::sdk::quillcrest
