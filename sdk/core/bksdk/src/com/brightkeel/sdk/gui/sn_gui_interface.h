// What the social networks ask of the SDK GUI: the login, logout, dialog and password-recovery
// forms, with the form records that the networks fill and read back and the delegates through
// which the forms report. The networks' result state and network interface are the social
// network module's; here they only travel through the completion delegate.
#pragma once

#include <cstdint>

#include "framework/ostrel/src/common/lang/dstring.h"
#include "framework/ostrel/src/common/lang/object.h"

namespace com::brightkeel::sdk::socialnetwork {
class ResultState;
class ISubNetwork;
}  // namespace com::brightkeel::sdk::socialnetwork

namespace com::brightkeel::sdk::socialnetworks {

namespace lang = qmt::lang;

using ResultStatePtr = lang::DPtr<socialnetwork::ResultState>;
using ISubNetworkPtr = lang::DPtr<socialnetwork::ISubNetwork>;

// Checks a typed text (possibly null): null when acceptable, else the error text (usually a
// string-table id).
class SNTextValidator : public lang::DObject {
public:
    virtual lang::DStringPtr validate(const lang::DStringPtr& text) = 0;
};
using SNTextValidatorPtr = lang::DPtr<SNTextValidator>;

class SNLoginFormInfo final : public lang::DObject {
public:
    QMT_CLASS_NAME(SNLoginFormInfo)

    lang::DStringPtr titleId, okTextId, cancelTextId;
    lang::DStringPtr loginLabelId, login;
    SNTextValidatorPtr loginValidator;
    lang::DStringPtr passwordLabelId, password;
    SNTextValidatorPtr passwordValidator;
    lang::DStringPtr confirmPasswordLabelId, confirmPassword;
    SNTextValidatorPtr confirmPasswordValidator;
    lang::DStringPtr emailLabelId, email;
    SNTextValidatorPtr emailValidator;
    lang::DStringPtr registerLabelId;
    bool register_ = false;
    lang::DStringPtr subscribeLabelId;
    bool subscribe = false;
    // Shown when the confirmation differs from the password.
    lang::DStringPtr passwordMismatchId;
};
using SNLoginFormInfoPtr = lang::DPtr<SNLoginFormInfo>;

class SNPasswordRecoveryInfo final : public lang::DObject {
public:
    QMT_CLASS_NAME(SNPasswordRecoveryInfo)

    lang::DStringPtr titleId, okTextId, cancelTextId, loginLabelId;
    lang::DStringPtr login;
    SNTextValidatorPtr loginValidator;
};
using SNPasswordRecoveryInfoPtr = lang::DPtr<SNPasswordRecoveryInfo>;

// The completion of the networks' actions: (result state, user data, network).
using ActionDoneDelegate = lang::WeakDelegateOf<void(const ResultStatePtr&, void*, const ISubNetworkPtr&)>;
// The login form's submit: the caller runs the request and must invoke the done delegate.
using LoginSubmitDelegate = lang::WeakDelegateOf<void(const SNLoginFormInfoPtr&, ActionDoneDelegate)>;
using PasswordRecoverySubmitDelegate = lang::WeakDelegateOf<void(const SNPasswordRecoveryInfoPtr&)>;
// A dialog-form button: called with the dialog id.
using DialogFormDelegate = lang::WeakDelegateOf<void(int32_t)>;

class SNGuiInterface : public lang::DObject {
public:
    virtual void showLoginForm(const SNLoginFormInfoPtr& form, LoginSubmitDelegate onSubmit,
                               lang::WeakDelegate onCancel) = 0;
    virtual void showLogoutForm(const SNLoginFormInfoPtr& form, lang::WeakDelegate onOk,
                                lang::WeakDelegate onCancel) = 0;
    // Answers the dialog's id.
    virtual int32_t showDialogForm(const lang::DStringPtr& title, const lang::DStringPtr& message,
                                   const lang::DStringPtr& okText, DialogFormDelegate onOk,
                                   const lang::DStringPtr& cancelText, DialogFormDelegate onCancel) = 0;
    virtual void showPasswordRecoveryForm(const SNPasswordRecoveryInfoPtr& form,
                                          PasswordRecoverySubmitDelegate onSubmit, lang::WeakDelegate onCancel) = 0;
};

}  // namespace com::brightkeel::sdk::socialnetworks
