/*
 * Runs three forms over loaded layouts: login with optional registration, password recovery and
 * logout. In the first two, show() copies values from the form object into the controller,
 * platform text entries change those copies, and submit() writes them back once the checks pass,
 * so a cancelled form keeps its old values. An entry's completion stores the text, shows it and
 * checks that field alone. The callback for the outcome runs after the form has closed.
 */
#include "sdk/screens/credential_forms.h"

#include <initializer_list>
#include <string>

#include "sdk/core/bksdk/src/com/brightkeel/sdk/bklib.h"
#include "sdk/guilib/gui_layout.h"
#include "sdk/screens/gui_controller.h"
#include "sdk/screens/sdk_layouts.h"

namespace com::brightkeel::sdk::gui {

namespace {

using guilib::GUIWidgetPtr;
using qmt::microedition::lcdui::DReadStringDialog;
// One state bit with two uses: on a check box it means ticked, on the scroller that the content
// fits without scrolling.
constexpr int32_t kCredentialUser1 = guilib::GUIStateFlags::GUI_STATE_USER1;
constexpr int32_t kCredentialVisible = guilib::GUIStateFlags::GUI_STATE_VISIBLE;

// The platform entry refuses null texts, so a missing title or text goes as "".
lang::DStringPtr credentialOrEmpty(const lang::DStringPtr& text) { return text ? text : lang::DStringPtr(u""); }

// The setting named by a label id, the entry's title.
lang::DStringPtr credentialTitle(const lang::DStringPtr& labelId) {
    return credentialOrEmpty(labelId ? BKLib::getProperty(labelId) : nullptr);
}

void credentialBorders(const GUIWidgetPtr& mainLayout, int32_t screenWidth) {
    const lang::DPtr<guilib::GUILayout> layout(dynamic_cast<guilib::GUILayout*>(mainLayout.raw()));
    // The border is a sixty-fourth of the screen's width: 960 gives 15, and a width below 64 gives
    // 0.
    GUILibWidgetController::setItemBorders(layout, screenWidth >> 6);
}

bool credentialEmpty(const lang::DStringPtr& id) { return !id || id->length() == 0; }

// The handlers get the action types from GUIActionBase + 1 in their order; markup off lets
// typed text containing "<" show as typed.
LoadedLayout credentialLayout(const char16_t* file, std::initializer_list<const char16_t*> handlerNames,
                              GUIController& gui, bool markup) {
    const qmt::util::DHashtablePtr handlers = newHandlerTable();
    int32_t type = GUIActionBase;
    // The order of a caller's list decides which action type each handler sends, so reordering it
    // would send clicks to the wrong case of handleAction().
    for (const char16_t* name : handlerNames) bindHandler(handlers, name, ++type);
    LoadedLayout layout = loadSdkLayout(file, handlers, gui);
    if (!markup) layout.root->setLabelMarkup(false, true);
    return layout;
}

}  // namespace

// ---- login and registration ----

LoginWidgetController::LoginWidgetController(GUIController* gui, const sn::SNLoginFormInfoPtr& form,
                                             sn::LoginSubmitDelegate onSubmit, lang::WeakDelegate onCancel)
    : GUILibWidgetController(gui), form(form), onSubmit(onSubmit), onCancel(onCancel), login(u""), password(u""),
      confirmPassword(u""), email(u"") {}

GUIWidgetPtr LoginWidgetController::named(const char16_t* name) {
    // Adds no check of its own, and the callers use the result at once, so the layout has to
    // contain every name asked for.
    return findWidget(root, widgetNames, lang::DStringPtr(name));
}

lang::DStringPtr LoginWidgetController::mask(const lang::DStringPtr& text) {
    if (!text || text->length() == 0) return lang::DStringPtr(u"");
    // One star for each UTF-16 unit, so four units show as "****" and the length of the entry
    // stays visible.
    const std::u16string stars(static_cast<size_t>(text->length()), u'*');
    return lang::DString::fromUnits(stars.data(), text->length());
}

// Starts over from the form each time: registration is off and the subscription ticked, whatever
// the form's own flags say. populate() needs the widgets, so it follows the base call.
void LoginWidgetController::show() {
    login = form->login;
    password = form->password;
    confirmPassword = form->confirmPassword;
    email = form->email;
    registerMode = false;
    subscribe = true;
    GUILibWidgetController::show();
    populate();
}

GUIWidgetPtr LoginWidgetController::loadLayout() {
    LoadedLayout layout = credentialLayout(u"gui/loginPanel.wxs",
                                           {u"OnOkBtnClick", u"OnCancelBtnClick", u"OnLoginInputBoxClick",
                                            u"OnPasswordInputBoxClick", u"OnRegisterCheckBoxClick",
                                            u"OnConfirmPasswordInputBoxClick", u"OnEmailInputBoxClick",
                                            u"OnSubscribeCheckBoxClick"},
                                           *getGuiController(), false);
    widgetNames = layout.variables;
    return layout.root;
}

// Fills the registration fields too, although they start hidden, so toggling the mode later just
// has to change visibility and lay the tree out again.
void LoginWidgetController::populate() {
    credentialBorders(named(u"mainLayout"), screenWidth);
    const auto caption = [this](const char16_t* name, const lang::DStringPtr& id, float factor) {
        const GUIWidgetPtr label = named(name);
        label->setLabelTextId(id);
        fitLabelHeight(label, factor);
        return label;
    };
    caption(u"titleLabel", form->titleId, 1.0f);
    caption(u"loginLabel", form->loginLabelId, 1.0f);
    loginInputBoxText = named(u"loginInputBoxText");
    loginInputBoxText->setLabelText(login);
    // An empty error looks the label up, keeps it and hides it until a check fails.
    setFieldError(loginErrorLabel, u"loginErrorLabel", lang::DStringPtr(u""));
    caption(u"passwordLabel", form->passwordLabelId, 1.0f);
    passwordInputBoxText = named(u"passwordInputBoxText");
    passwordInputBoxText->setLabelText(mask(password));
    setFieldError(passwordErrorLabel, u"passwordErrorLabel", lang::DStringPtr(u""));
    const GUIWidgetPtr registerLabel = caption(u"registerLabel", form->registerLabelId, 2.0f);
    registerCheckBox = named(u"registerCheckBox");
    // Uses the caption's minimum height for both sides, so a height of 40 gives a box of 40 by 40;
    // the caption therefore has to be set up first.
    registerCheckBox->setMinSize(registerLabel->minSize.y, registerLabel->minSize.y);
    setRegisterMode(false);
    caption(u"confirmPasswordLabel", form->confirmPasswordLabelId, 1.0f);
    confirmPasswordInputBoxText = named(u"confirmPasswordInputBoxText");
    confirmPasswordInputBoxText->setLabelText(mask(confirmPassword));
    setFieldError(confirmPasswordErrorLabel, u"confirmPasswordErrorLabel", lang::DStringPtr(u""));
    caption(u"emailLabel", form->emailLabelId, 1.0f);
    emailInputBoxText = named(u"emailInputBoxText");
    emailInputBoxText->setLabelText(email);
    setFieldError(emailErrorLabel, u"emailErrorLabel", lang::DStringPtr(u""));
    const GUIWidgetPtr subscribeLabel = caption(u"subscribeLabel", form->subscribeLabelId, 2.0f);
    subscribeCheckBox = named(u"subscribeCheckBox");
    subscribeCheckBox->setMinSize(subscribeLabel->minSize.y, subscribeLabel->minSize.y);
    subscribeCheckBox->setState(kCredentialUser1, subscribe);
    named(u"okBtnText")->setLabelTextId(form->okTextId);
    named(u"cancelBtnText")->setLabelTextId(form->cancelTextId);
    ensureVisible(nullptr);
}

// Fills the caller's cached pointer at first use. An empty id hides the label. A label without a
// height is fitted to its text, while one that already has a height keeps it.
void LoginWidgetController::setFieldError(GUIWidgetPtr& cache, const char16_t* name, const lang::DStringPtr& id) {
    if (!cache) cache = named(name);
    cache->setLabelTextId(id);
    cache->setState(kCredentialVisible, !credentialEmpty(id));
    if (cache->getHeight() == 0) fitLabelHeight(cache, 1.0f);
}

void LoginWidgetController::ensureVisible(const GUIWidgetPtr& widget) {
    // Comes first because the heights and positions compared below have to be those of the current
    // texts and visibility.
    root->layoutTree(true, true);
    const qmt::gamelib::DImageManagerPtr anims = getGuiController()->getGuiAnims();
    // Without the image set or its "white_to_gray" picture the tree is still laid out, but the
    // scroller keeps its settings and nothing is scrolled to.
    if (!anims) return;
    const int32_t index = anims->getAnimationIndex(lang::DStringPtr(u"white_to_gray"));
    if (index < 0) return;
    const GUIWidgetPtr scroller = named(u"scrollerPanel");
    const bool needsScroll = named(u"contentContainer")->getHeight() > scroller->getHeight();
    const int32_t inset = needsScroll ? anims->getAnimation(index)->height : 0;
    scroller->scrollPadding[0] = 0;
    scroller->scrollPadding[1] = inset;
    scroller->scrollPadding[2] = 0;
    scroller->scrollPadding[3] = inset;
    scroller->computeScrollBounds();
    scroller->setState(kCredentialUser1, !needsScroll);
    if (!needsScroll || !widget) return;
    const guilib::GUIRect view =
        scroller->localToScreen(guilib::GUIRect{0, 0, scroller->getWidth(), scroller->getHeight()});
    const guilib::GUIRect at = widget->localToScreen(guilib::GUIRect{0, 0, widget->getWidth(), widget->getHeight()});
    // The inset is taken off at both ends. A scroller at y 100, 300 high, with an inset of 20
    // leaves 120 to 380: a widget at 370 that is 40 high ends at 410 and scrolls down by 30, one
    // at 90 scrolls up by 30. A widget starting above the view is lined up by its top, whatever
    // its height.
    const int32_t viewTop = view.y + inset, viewHeight = view.height - 2 * inset;
    if (at.y < viewTop)
        scroller->scrollUp(viewTop - at.y);
    else if (at.y + at.height > viewTop + viewHeight)
        scroller->scrollDown(at.y + at.height - (viewTop + viewHeight));
}

// Changes the visible part alone; the registerMode flag and the check box are the caller's to keep
// in step.
void LoginWidgetController::setRegisterMode(bool on) {
    if (!registerLayout) registerLayout = named(u"registerLayout");
    registerLayout->setState(kCredentialVisible, on);
    ensureVisible(named(u"loginLabel"));
}

void LoginWidgetController::handleAction(const guilib::GUIActionPtr& action) {
    switch (action->type) {
        case kOkAction: submit(); break;
        case kCancelAction: cancel(); break;
        case kLoginAction: editLogin(); break;
        case kPasswordAction: editPassword(); break;
        case kRegisterAction: toggleRegisterMode(); break;
        case kConfirmPasswordAction: editConfirmPassword(); break;
        case kEmailAction: editEmail(); break;
        case kSubscribeAction: toggleSubscribe(); break;
        default: break;
    }
}

// A null widgetNames also marks the form as closed for the entry completions, which then touch no
// widget. The cached widgets have to go as well: setFieldError() and setRegisterMode() look a
// widget up just when their pointer is null, so after another show() they would go on using those
// of the old tree.
void LoginWidgetController::close() {
    widgetNames = nullptr;
    loginInputBoxText = passwordInputBoxText = registerCheckBox = nullptr;
    confirmPasswordInputBoxText = emailInputBoxText = subscribeCheckBox = nullptr;
    loginErrorLabel = passwordErrorLabel = confirmPasswordErrorLabel = emailErrorLabel = registerLayout = nullptr;
    GUILibWidgetController::close();
}

void LoginWidgetController::cancel() {
    close();
    onCancel.invoke();
}

// The error label is cached before the scroll, so onError may name it.
bool LoginWidgetController::reportCheck(const lang::DStringPtr& error, GUIWidgetPtr& errorLabel, const char16_t* name,
                                        const GUIWidgetPtr& onError, const GUIWidgetPtr& onOk, bool scrollOnOk) {
    // A null error means the value passed, and the empty text then hides the label. With
    // scrollOnOk off, a pass leaves layout and scrolling alone; with it on and a null onOk, the
    // tree is laid out but nothing is scrolled to.
    setFieldError(errorLabel, name, error ? error : lang::DStringPtr(u""));
    if (error)
        ensureVisible(onError);
    else if (scrollOnOk)
        ensureVisible(onOk);
    return !error;
}

bool LoginWidgetController::validateLogin() {
    return reportCheck(form->loginValidator->validate(login), loginErrorLabel, u"loginErrorLabel", loginInputBoxText,
                       nullptr, false);
}

bool LoginWidgetController::validatePassword() {
    return reportCheck(form->passwordValidator->validate(password), passwordErrorLabel, u"passwordErrorLabel",
                       passwordErrorLabel, passwordInputBoxText, true);
}

bool LoginWidgetController::validateConfirmPassword() {
    lang::DStringPtr error = form->confirmPasswordValidator->validate(confirmPassword);
    // Compared just after the validator passes, so the validator's own message comes first. Null
    // counts as empty on both sides: a null confirmation matches an empty password.
    if (!error && !credentialOrEmpty(confirmPassword)->equals(credentialOrEmpty(password)))
        error = credentialOrEmpty(form->passwordMismatchId);
    return reportCheck(error, confirmPasswordErrorLabel, u"confirmPasswordErrorLabel", confirmPasswordErrorLabel,
                       nullptr, true);
}

bool LoginWidgetController::validateEmail() {
    return reportCheck(form->emailValidator->validate(email), emailErrorLabel, u"emailErrorLabel", emailErrorLabel,
                       emailInputBoxText, true);
}

// Each check stands to the left of &&, so it runs even after an earlier failure and every wrong
// field gets its message. The confirmation and the email count in register mode alone.
bool LoginWidgetController::validateAll() {
    bool ok = validateLogin();
    ok = validatePassword() && ok;
    if (registerMode) {
        ok = validateConfirmPassword() && ok;
        ok = validateEmail() && ok;
    }
    if (!ok) return false;
    // The form changes here and not before, when all the checks have passed. Outside register mode
    // confirmPassword and email go along unchecked, and register_ records which mode it was.
    form->login = login;
    form->password = password;
    form->register_ = registerMode;
    form->confirmPassword = confirmPassword;
    form->email = email;
    form->subscribe = subscribe;
    return true;
}

void LoginWidgetController::submit() {
    if (!validateAll()) return;
    // Held across close(), because the wait dialog and the completion below still need the GUI
    // controller.
    const lang::DPtr<GUIController> gui = getGuiController();
    close();
    // The wait dialog comes first, so that a request that ends at once closes it.
    gui->showWaitDialog(lang::DStringPtr(u"QC-T-47"), lang::DStringPtr(u"QC-T-2"));
    // The receiver gets hideWaitDialog() as its completion, so taking the dialog down is left to
    // whoever handles the form.
    onSubmit.invoke(form, sn::ActionDoneDelegate::bind<&GUIController::hideWaitDialog>(gui.raw()));
}

// Gives nothing back itself: the text arrives through completion, which may run after the form has
// closed. The callers pass kind 0 for the login, 1 for both password fields and 2 for the email.
void LoginWidgetController::edit(const lang::DStringPtr& labelId, const lang::DStringPtr& text, int32_t kind,
                                 const DReadStringDialog::Delegate& completion) {
    DReadStringDialog::show(credentialTitle(labelId), credentialOrEmpty(text), kind, completion, nullptr);
}

void LoginWidgetController::editLogin() {
    edit(form->loginLabelId, login, 0, DReadStringDialog::Delegate::bind<&LoginWidgetController::onLoginEntered>(this));
}
void LoginWidgetController::editPassword() {
    // The dialog starts from the password itself; the stars exist in the box's label alone.
    edit(form->passwordLabelId, password, 1,
         DReadStringDialog::Delegate::bind<&LoginWidgetController::onPasswordEntered>(this));
}
void LoginWidgetController::editConfirmPassword() {
    edit(form->confirmPasswordLabelId, confirmPassword, 1,
         DReadStringDialog::Delegate::bind<&LoginWidgetController::onConfirmPasswordEntered>(this));
}
void LoginWidgetController::editEmail() {
    edit(form->emailLabelId, email, 2, DReadStringDialog::Delegate::bind<&LoginWidgetController::onEmailEntered>(this));
}

// A completion after the form closed finds no widgets: it keeps the value only.
void LoginWidgetController::onLoginEntered(const lang::DStringPtr& text, const lang::DObjectPtr&) {
    // Stored as it comes, null included. The label gets an empty text for null, but the validator
    // is handed the null, so it has to cope with one.
    login = text;
    if (!widgetNames) return;
    loginInputBoxText->setLabelText(text ? text : lang::DStringPtr(u""));
    validateLogin();
}
void LoginWidgetController::onPasswordEntered(const lang::DStringPtr& text, const lang::DObjectPtr&) {
    password = text;
    if (!widgetNames) return;
    passwordInputBoxText->setLabelText(mask(text));
    // Checks the password alone. A confirmation that no longer matches is found at its own next
    // entry or at submit.
    validatePassword();
}
void LoginWidgetController::onConfirmPasswordEntered(const lang::DStringPtr& text, const lang::DObjectPtr&) {
    confirmPassword = text;
    if (!widgetNames) return;
    confirmPasswordInputBoxText->setLabelText(mask(text));
    validateConfirmPassword();
}
void LoginWidgetController::onEmailEntered(const lang::DStringPtr& text, const lang::DObjectPtr&) {
    email = text;
    if (!widgetNames) return;
    emailInputBoxText->setLabelText(text ? text : lang::DStringPtr(u""));
    validateEmail();
}

// The flag changes first, and the box and the fields follow it. Switching off keeps the texts
// already typed, so they are back when the mode is switched on again, but validateAll() skips them
// meanwhile.
void LoginWidgetController::toggleRegisterMode() {
    registerMode = !registerMode;
    registerCheckBox->setState(kCredentialUser1, registerMode);
    setRegisterMode(registerMode);
    root->layoutTree(true, true);
}

void LoginWidgetController::toggleSubscribe() {
    subscribe = !subscribe;
    subscribeCheckBox->setState(kCredentialUser1, subscribe);
}

// ---- password recovery ----

GUIWidgetPtr PasswordRecoveryWidgetController::named(const char16_t* name) {
    return findWidget(root, widgetNames, lang::DStringPtr(name));
}

// Follows the login form's order with one field and no scroller, so a plain layoutTree() after the
// last text takes the place of ensureVisible().
void PasswordRecoveryWidgetController::show() {
    login = form->login;
    GUILibWidgetController::show();
    credentialBorders(named(u"mainLayout"), screenWidth);
    const GUIWidgetPtr title = named(u"titleLabel");
    title->setLabelTextId(form->titleId);
    fitLabelHeight(title, 1.5f);
    const GUIWidgetPtr loginLabel = named(u"loginLabel");
    loginLabel->setLabelTextId(form->loginLabelId);
    fitLabelHeight(loginLabel, 1.5f);
    loginInputBoxText = named(u"loginInputBoxText");
    loginInputBoxText->setLabelText(login);
    setLoginError(lang::DStringPtr(u""));
    named(u"okBtnText")->setLabelTextId(form->okTextId);
    named(u"cancelBtnText")->setLabelTextId(form->cancelTextId);
    root->layoutTree(true, true);
}

GUIWidgetPtr PasswordRecoveryWidgetController::loadLayout() {
    LoadedLayout layout = credentialLayout(u"gui/passwordRecoveryPanel.wxs",
                                           {u"OnOkBtnClick", u"OnCancelBtnClick", u"OnLoginInputBoxClick"},
                                           *getGuiController(), false);
    widgetNames = layout.variables;
    return layout.root;
}

void PasswordRecoveryWidgetController::handleAction(const guilib::GUIActionPtr& action) {
    switch (action->type) {
        case kOkAction: submit(); break;
        case kCancelAction:
            close();
            onCancel.invoke();
            break;
        case kLoginAction: editLogin(); break;
        default: break;
    }
}

void PasswordRecoveryWidgetController::close() {
    // Tells a late onLoginEntered() to keep the text and leave the widgets alone.
    widgetNames = nullptr;
    loginInputBoxText = loginErrorLabel = nullptr;
    GUILibWidgetController::close();
}

void PasswordRecoveryWidgetController::setLoginError(const lang::DStringPtr& id) {
    if (!loginErrorLabel) loginErrorLabel = named(u"loginErrorLabel");
    loginErrorLabel->setLabelTextId(id);
    loginErrorLabel->setState(kCredentialVisible, !credentialEmpty(id));
    if (loginErrorLabel->getHeight() == 0) fitLabelHeight(loginErrorLabel, 1.5f);
}

bool PasswordRecoveryWidgetController::validateLogin() {
    const lang::DStringPtr error = form->loginValidator->validate(login);
    setLoginError(error ? error : lang::DStringPtr(u""));
    // Null decides, not the text: an empty message from the validator would still fail the check,
    // with its label hidden.
    return !error;
}

void PasswordRecoveryWidgetController::submit() {
    if (!validateLogin()) return;
    form->login = login;
    close();
    // Unlike the login form, this one puts up no wait dialog and hands over no completion.
    onSubmit.invoke(form);
}

void PasswordRecoveryWidgetController::editLogin() {
    DReadStringDialog::show(credentialTitle(form->loginLabelId), credentialOrEmpty(form->login), 0,
                            DReadStringDialog::Delegate::bind<&PasswordRecoveryWidgetController::onLoginEntered>(this),
                            nullptr);
}

void PasswordRecoveryWidgetController::onLoginEntered(const lang::DStringPtr& text, const lang::DObjectPtr&) {
    login = text;
    if (!widgetNames) return;
    loginInputBoxText->setLabelText(text ? text : lang::DStringPtr(u""));
    validateLogin();
}

// ---- logout ----

void LogoutWidgetController::show() {
    GUILibWidgetController::show();
    credentialBorders(findWidget(root, widgetNames, lang::DStringPtr(u"mainLayout")), screenWidth);
    findWidget(root, widgetNames, lang::DStringPtr(u"titleLabel"))->setLabelTextId(form->titleId);
    findWidget(root, widgetNames, lang::DStringPtr(u"okBtnText"))->setLabelTextId(form->okTextId);
    findWidget(root, widgetNames, lang::DStringPtr(u"cancelBtnText"))->setLabelTextId(form->cancelTextId);
}

GUIWidgetPtr LogoutWidgetController::loadLayout() {
    // Markup stays on, as this form shows label texts and nothing typed by the user.
    LoadedLayout layout =
        credentialLayout(u"gui/logoutPanel.wxs", {u"OnOkBtnClick", u"OnCancelBtnClick"}, *getGuiController(), true);
    widgetNames = layout.variables;
    return layout.root;
}

void LogoutWidgetController::handleAction(const guilib::GUIActionPtr& action) {
    // Other actions leave the form open; either button closes it before its callback runs.
    if (action->type != kOkAction && action->type != kCancelAction) return;
    close();
    const lang::WeakDelegate& then = action->type == kOkAction ? onOk : onCancel;
    // Both callbacks are optional: one with neither target nor function is skipped.
    if (then.target || then.function) then.invoke();
}

void LogoutWidgetController::close() {
    widgetNames = nullptr;
    GUILibWidgetController::close();
}

}  // namespace com::brightkeel::sdk::gui
