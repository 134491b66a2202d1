// The account's credentials as the player types them: an intro box once a run, the choice
// between logging in and registering, then the login form or the registration form, through
// the SDK GUI's boxes. Nothing is sent: the result is a user holding what was typed (no user
// and 1001 when the player backs out).
#pragma once

#include <cstdint>

#include "sdk/socialnetwork/actions/action.h"
#include "sdk/socialnetwork/user.h"

namespace com::brightkeel::sdk::quillcrest {

namespace lang = qmt::lang;
namespace sn = socialnetwork;

class FormAction final : public sn::BaseAction<sn::IUserPtr> {
public:
    static constexpr int32_t kChoice = 0;
    static constexpr int32_t kLoginForm = 1;
    static constexpr int32_t kRegistrationForm = 2;

    // The SDK texts of the flow.
    static constexpr const char16_t* keyTitle = u"QC-T-8";
    static constexpr const char16_t* keyIntro = u"QC-T-9";
    static constexpr const char16_t* keyChooseLogin = u"QC-T-0";
    static constexpr const char16_t* keyChooseRegister = u"QC-T-1";
    static constexpr const char16_t* keyEmail = u"QC-T-4";
    static constexpr const char16_t* keyName = u"QC-T-6";
    static constexpr const char16_t* keyPassword = u"QC-T-7";
    static constexpr const char16_t* keyButton = u"QC-T-3";

    // formUser's values fill the fields; it may be null.
    FormAction(const sn::IUserPtr& formUser, int32_t formMode, bool wasLoggedIn, const Observer& observer,
               const sn::ActionParams& params, const sn::ISubNetworkPtr& subNetwork);
    ~FormAction() override;

    void doExecute(const sn::ISubNetworkPtr& subNetwork, const Observer& completion) override;
    void showIntro();
    void onIntroAnswer(int32_t answer, int32_t userValue);
    void showByMode();
    void showChoice();
    void onChoice(int32_t code, int32_t index, const lang::DbyteArrayPtr& marks, int32_t userValue);
    void showLoginForm();
    void onLoginForm(int32_t code, const lang::DStringArrayPtr& texts, int32_t userValue);
    void showRegistrationForm();
    void onRegistrationForm(int32_t code, const lang::DStringArrayPtr& texts, int32_t userValue);
    // Once: later calls (a box answering after the flow ended) do nothing.
    void finishWith(const sn::ResultStatePtr& state);
    void cancel();
    static lang::DStringPtr orEmpty(const lang::DStringPtr& text);
    // The setting's text, or the key itself when the settings have none.
    static lang::DStringPtr formText(const char16_t* key);

    int32_t formMode;
    sn::IUserPtr formUser;
    // Whether the account logged in before. The login field would be kept fixed then; the
    // SDK input box takes no such flag, so every field stays editable.
    bool wasLoggedIn;

private:
    // A box that did not open ends the flow as cancelled: it would never answer.
    void opened(bool shown);

    bool ended = false;
};

}  // namespace com::brightkeel::sdk::quillcrest
