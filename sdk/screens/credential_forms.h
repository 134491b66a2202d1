// The credential forms over a form record of the social networks: login and registration,
// password recovery and the logout confirmation. The forms talk to no server: they edit the
// record, check its fields with the validators it carries and hand it to the caller.
#pragma once

#include <cstdint>

#include "framework/ostrel/src/velkaro/nativeinput/read_string_dialog.h"
#include "framework/ostrel/src/common/util/hashtable.h"
#include "sdk/screens/widget_controller.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/gui/sn_gui_interface.h"

namespace com::brightkeel::sdk::gui {

namespace sn = socialnetworks;

class LoginWidgetController final : public GUILibWidgetController {
public:
    static constexpr int32_t kOkAction = GUIActionBase + 1;
    static constexpr int32_t kCancelAction = GUIActionBase + 2;
    static constexpr int32_t kLoginAction = GUIActionBase + 3;
    static constexpr int32_t kPasswordAction = GUIActionBase + 4;
    static constexpr int32_t kRegisterAction = GUIActionBase + 5;
    static constexpr int32_t kConfirmPasswordAction = GUIActionBase + 6;
    static constexpr int32_t kEmailAction = GUIActionBase + 7;
    static constexpr int32_t kSubscribeAction = GUIActionBase + 8;

    LoginWidgetController(GUIController* gui, const sn::SNLoginFormInfoPtr& form, sn::LoginSubmitDelegate onSubmit,
                          lang::WeakDelegate onCancel);
    QMT_CLASS_NAME(LoginWidgetController)

    void show() override;
    guilib::GUIWidgetPtr loadLayout() override;
    void handleAction(const guilib::GUIActionPtr& action) override;
    // Drops the name table and the cached widgets; the next show finds them again.
    void close() override;
    void cancel();
    // Checks every field; on success closes, shows the wait dialog, then calls onSubmit.
    void submit();
    void editLogin();
    void editPassword();
    void editConfirmPassword();
    void editEmail();
    void toggleRegisterMode();
    void toggleSubscribe();
    // Scrolls the viewport to the widget (or none) and decides whether it shows its indicator.
    void ensureVisible(const guilib::GUIWidgetPtr& widget);
    bool validateAll();

    // One "*" per unit; "" for null.
    static lang::DStringPtr mask(const lang::DStringPtr& text);

    sn::SNLoginFormInfoPtr form;
    sn::LoginSubmitDelegate onSubmit;
    lang::WeakDelegate onCancel;
    qmt::util::DHashtablePtr widgetNames;
    guilib::GUIWidgetPtr loginInputBoxText, passwordInputBoxText, registerCheckBox, confirmPasswordInputBoxText,
        emailInputBoxText, subscribeCheckBox;
    guilib::GUIWidgetPtr loginErrorLabel, passwordErrorLabel, confirmPasswordErrorLabel, emailErrorLabel,
        registerLayout;
    lang::DStringPtr login, password;
    bool registerMode = false;
    lang::DStringPtr confirmPassword, email;
    bool subscribe = true;

private:
    guilib::GUIWidgetPtr named(const char16_t* name);
    void populate();
    void setFieldError(guilib::GUIWidgetPtr& cache, const char16_t* name, const lang::DStringPtr& id);
    void setRegisterMode(bool on);
    // Shows the error (or clears it) and scrolls to onError, or to onOk when asked.
    bool reportCheck(const lang::DStringPtr& error, guilib::GUIWidgetPtr& errorLabel, const char16_t* name,
                     const guilib::GUIWidgetPtr& onError, const guilib::GUIWidgetPtr& onOk, bool scrollOnOk);
    bool validateLogin();
    bool validatePassword();
    bool validateConfirmPassword();
    bool validateEmail();
    void edit(const lang::DStringPtr& labelId, const lang::DStringPtr& text, int32_t kind,
              const qmt::microedition::lcdui::DReadStringDialog::Delegate& completion);
    void onLoginEntered(const lang::DStringPtr& text, const lang::DObjectPtr&);
    void onPasswordEntered(const lang::DStringPtr& text, const lang::DObjectPtr&);
    void onConfirmPasswordEntered(const lang::DStringPtr& text, const lang::DObjectPtr&);
    void onEmailEntered(const lang::DStringPtr& text, const lang::DObjectPtr&);
};
using LoginWidgetControllerPtr = lang::DPtr<LoginWidgetController>;

class PasswordRecoveryWidgetController final : public GUILibWidgetController {
public:
    static constexpr int32_t kOkAction = GUIActionBase + 1;
    static constexpr int32_t kCancelAction = GUIActionBase + 2;
    static constexpr int32_t kLoginAction = GUIActionBase + 3;

    PasswordRecoveryWidgetController(GUIController* gui, const sn::SNPasswordRecoveryInfoPtr& form,
                                     sn::PasswordRecoverySubmitDelegate onSubmit, lang::WeakDelegate onCancel)
        : GUILibWidgetController(gui), form(form), onSubmit(onSubmit), onCancel(onCancel), login(u"") {}
    QMT_CLASS_NAME(PasswordRecoveryWidgetController)

    void show() override;
    guilib::GUIWidgetPtr loadLayout() override;
    void handleAction(const guilib::GUIActionPtr& action) override;
    void close() override;
    void submit();
    // Starts from the record's login, not from the one typed since the form was shown.
    void editLogin();

    sn::SNPasswordRecoveryInfoPtr form;
    sn::PasswordRecoverySubmitDelegate onSubmit;
    lang::WeakDelegate onCancel;
    qmt::util::DHashtablePtr widgetNames;
    guilib::GUIWidgetPtr loginInputBoxText, loginErrorLabel;
    lang::DStringPtr login;

private:
    guilib::GUIWidgetPtr named(const char16_t* name);
    void setLoginError(const lang::DStringPtr& id);
    bool validateLogin();
    void onLoginEntered(const lang::DStringPtr& text, const lang::DObjectPtr&);
};
using PasswordRecoveryWidgetControllerPtr = lang::DPtr<PasswordRecoveryWidgetController>;

class LogoutWidgetController final : public GUILibWidgetController {
public:
    static constexpr int32_t kOkAction = GUIActionBase + 1;
    static constexpr int32_t kCancelAction = GUIActionBase + 2;

    // Both delegates are optional.
    LogoutWidgetController(GUIController* gui, const sn::SNLoginFormInfoPtr& form, lang::WeakDelegate onOk,
                           lang::WeakDelegate onCancel)
        : GUILibWidgetController(gui), form(form), onOk(onOk), onCancel(onCancel) {}
    QMT_CLASS_NAME(LogoutWidgetController)

    void show() override;
    guilib::GUIWidgetPtr loadLayout() override;
    void handleAction(const guilib::GUIActionPtr& action) override;
    void close() override;

    sn::SNLoginFormInfoPtr form;
    lang::WeakDelegate onOk, onCancel;
    qmt::util::DHashtablePtr widgetNames;
};
using LogoutWidgetControllerPtr = lang::DPtr<LogoutWidgetController>;

}  // namespace com::brightkeel::sdk::gui
