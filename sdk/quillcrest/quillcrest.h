// The player service's own network: the player's account on the service (an e-mail or a login
// name, a password and the player id the service gives). It keeps the account the player last
// logged in with (the active user) so that later runs log in without asking, migrates the
// account an earlier SDK kept under the legacy keys, and shares the credentials with the
// porter's other applications through the platform's shared properties.
//
// The password is kept only sealed (PasswordVault): the saved record never holds it, and
// neither does the shared record. Records that earlier versions wrote with a plain password
// are still read.
#pragma once

#include "sdk/quillcrest/quillcrest_based_sub_network.h"
#include "sdk/socialnetwork/sub_network_type.h"

namespace com::brightkeel::sdk::quillcrest {

class Quillcrest : public QuillcrestBasedSubNetwork {
public:
    // Stored properties.
    static constexpr const char16_t* kActiveUserPresentKey = u"QCSN_ACTIVE_USER_PRESENT";
    static constexpr const char16_t* kSealedPasswordKey = u"QCSN_ACTIVE_USER_SEALED";
    static constexpr const char16_t* kWasLoggedInKey = u"QCSN_was_logged_in";
    // Runtime properties.
    static constexpr const char16_t* kIntroShownKey = u"QCSN_intro_shown";
    // The platform's parent properties: login, password and decimal player id.
    static constexpr const char16_t* kLegacyLoginKey = u"_PP1_L";
    static constexpr const char16_t* kLegacyPasswordKey = u"_PP1_P";
    static constexpr const char16_t* kLegacyUserIdKey = u"_PP1_userid";

    // "qc", "Quillcrest": supported with an SDK GUI and its switch; it makes a Quillcrest while
    // supported. One object a run.
    static sn::ISubNetworkTypePtr TYPE();

    Quillcrest();
    ~Quillcrest() override;
    QMT_CLASS_NAME(Quillcrest)

    // The next onLogin runs as the automatic login of the start-up: no form, no box.
    void autoLogin(const sn::ObserverOf<sn::IUserPtr>& observer, const sn::ActionParams& params, void* userData);
    // Stores the account (null: only marks that none is stored).
    virtual void setActiveUser(const sn::IUserPtr& user);
    sn::IUserPtr getActiveUser() const { return activeUser; }

    // A player id of at least 1, a password of at least 4 units and a login or an e-mail.
    static bool isValidUser(const sn::IUserPtr& user);
    // The account under the legacy keys when it is valid, else null.
    static sn::IUserPtr loadLegacyUser(const sn::PropertiesManagerPtr& parent);
    // The shared record's account when it is valid, else null.
    static sn::IUserPtr readSharedCredentials();
    // Login and e-mail; the password is not shared in the clear, so it is written empty.
    static void writeSharedCredentials(const sn::IUserPtr& user);

protected:
    // At once with the active user while a session is held; else the login action.
    void onLogin(const sn::ObserverOf<sn::IUserPtr>& done) override;
    // Loads the saved account, or migrates the legacy one once.
    void initPlatform() override;

private:
    // The record, and the password sealed beside it (removed when it cannot be sealed).
    void saveAccountRecord(const sn::PropertiesManagerPtr& stored, const sn::IUserPtr& user);
    sn::IUserPtr loadAccountRecord(const sn::PropertiesManagerPtr& stored);

    sn::IUserPtr activeUser;
    bool autoLoginPending = false;
};
using QuillcrestPtr = lang::DPtr<Quillcrest>;

}  // namespace com::brightkeel::sdk::quillcrest
