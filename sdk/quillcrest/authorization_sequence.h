// Turns a logged-in user of any network into a player-service session: the service login
// (the account network's own session, or "auth_sn" for the others), the account link, the
// profile push, the first-install time, the active user and the analytics event. Any failing
// step clears the network's login state so that the next request starts afresh.
#pragma once

#include "sdk/socialnetwork/actions/action.h"
#include "sdk/socialnetwork/user.h"

namespace com::brightkeel::sdk::quillcrest {

namespace lang = qmt::lang;
namespace sn = socialnetwork;
class QuillcrestPlatform;

class QuillcrestAuthorizationSequenceAction final : public sn::BaseAction<lang::DStringPtr> {
public:
    static constexpr const char16_t* kAutomaticLoginKey = u"__atlgn_prcssng__";

    QuillcrestAuthorizationSequenceAction(const sn::IUserPtr& user, const Observer& observer,
                                          const sn::ActionParams& params, void* userData,
                                          const sn::ISubNetworkPtr& subNetwork);
    ~QuillcrestAuthorizationSequenceAction() override;

    void doExecute(const sn::ISubNetworkPtr& subNetwork, const Observer& completion) override;
    // "login" or "login_failed".
    void beforeDeliver(const sn::ResultStatePtr& state) override;

    void obtainServiceSession(const sn::IUserPtr& user, const sn::ResultStatePtr& state);
    void onServiceSession(const lang::DStringPtr& session, const sn::ResultStatePtr& state, void*,
                          const sn::ISubNetworkPtr&);
    void onAccountLinked(const sn::ResultStatePtr& state, void*, const sn::ISubNetworkPtr&);
    void onProfileUpdated(const sn::ResultStatePtr& state, void*, const sn::ISubNetworkPtr&);
    void onSystemSlotData(const sn::ResultStatePtr& state, void*, const sn::ISubNetworkPtr&);
    void onUserLinked(const sn::ResultStatePtr& state, void*, const sn::ISubNetworkPtr&);
    void completeWithSession(const sn::ResultStatePtr& state);
    // Empties the session table, clears the platform's session and the current and last user.
    void fail(const sn::ResultStatePtr& state);

private:
    sn::AbstractSubNetwork& net() const;
    QuillcrestPlatform& platform() const;
    // The "user_id" the service's reply left in the session table, -1 without one.
    int32_t repliedUserId() const;

    sn::IUserPtr sequenceUser;
    bool automatic = false;
};

// Reads "__first_install_t" from the system slot without obtaining a session and hands a
// positive time to the platform's install-time hook.
class ProcessSystemSlotData_Action final : public sn::BaseAction<void> {
public:
    static constexpr int32_t kSystemSlot = -9999;
    static constexpr const char16_t* kFirstInstallKey = u"__first_install_t";

    ProcessSystemSlotData_Action(const Observer& observer, const sn::ActionParams& params, void* userData,
                                 const sn::ISubNetworkPtr& subNetwork);
    void doExecute(const sn::ISubNetworkPtr& subNetwork, const Observer& completion) override;
    void onSlotData(const qmt::util::DHashtablePtr& table, const sn::ResultStatePtr& state, void*,
                    const sn::ISubNetworkPtr&);
    static void applyFirstInstallTime(const lang::DObjectPtr& value);
};

// Starts the slot read when the platform has an install-time hook, else answers 0 at once.
void processSystemSlotData(const sn::ResultObserver& observer, const sn::ISubNetworkPtr& network);

// What QuillcrestPlatform::authorize runs when it holds no session for a linked user.
void startAuthorizationSequence(const sn::IUserPtr& user, const sn::ISubNetworkPtr& network,
                                const sn::ValueObserver<lang::DStringPtr>& observer, const sn::ActionParams& params,
                                void* userData);

}  // namespace com::brightkeel::sdk::quillcrest
