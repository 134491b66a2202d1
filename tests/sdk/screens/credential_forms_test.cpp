// The credential forms from the sample layouts, with the text entry answered by a scripted
// platform: masking, checks and write-back of the login form, register mode, the scroll
// viewport, the submit order with the wait dialog, the first-use message, password recovery
// and the logout confirmation.
#include <algorithm>
#include <string_view>
#include <vector>

#include "sdk/guilib/gui_layout.h"
#include "sdk/screens/credential_forms.h"
#include "sdk/screens/message_box_widget_controller.h"
#include "sdk/screens/overlay_controllers.h"
#include "sdk/screens/text_validator.h"
#include "tests/framework/util/fake_platform.h"
#include "tests/sdk/screens/screens_fixture.h"

namespace qmt::test {
namespace {

namespace sn = com::brightkeel::sdk::socialnetworks;
using sg::CommonTextValidator;
using sg::LoginWidgetController;
using sg::LoginWidgetControllerPtr;
// A general state bit whose meaning depends on the widget: on the check boxes it means checked, on
// the scroller panel that the content fits without scrolling.
constexpr int32_t kUser1 = guilib::GUIStateFlags::GUI_STATE_USER1;
constexpr int32_t kVisible = guilib::GUIStateFlags::GUI_STATE_VISIBLE;

// The caller's side: notes its calls, and what it saw then.
class FormCaller final : public lang::DObject {
public:
    // The dialog is noted before done is invoked, because finishing the request takes the dialog
    // down again. With finishAtOnce the answer comes while submit() is still running, the tightest
    // order a caller can produce.
    void submitted(const sn::SNLoginFormInfoPtr&, sn::ActionDoneDelegate done) {
        calls += "submit ";
        waitDialogAtSubmit = gui->waitDialog;
        if (finishAtOnce) done.invoke(nullptr, nullptr, nullptr);
    }
    // Each note ends with a space, so one string shows which calls came, how often and in what
    // order.
    void recovered(const sn::SNPasswordRecoveryInfoPtr& form) { calls += "recover " + Narrow(form->login) + " "; }
    void cancelled() { calls += "cancel "; }
    void ok() { calls += "ok "; }

    // A plain pointer, set in SetUp to the fixture's GUI. It does not keep the GUI alive.
    sg::GUIController* gui = nullptr;
    bool finishAtOnce = false;
    std::string calls;
    sg::WaitDialogControllerPtr waitDialogAtSubmit;
};

class CredentialFormsTest : public ScreensTest {
protected:
    void SetUp() override {
        ScreensTest::SetUp();
        // Texts for some of the ids used here. An id that has no text is shown as the id itself,
        // which some checks rely on.
        StartWithScriptedEntry(patch_, {{"loginId", "Your login"},
                                        {"passwordId", "Your password"},
                                        {"confirmId", "Again"},
                                        {"emailId", "Your e-mail"},
                                        {"QC-T-33", "At least [m]."},
                                        {"QC-T-34", "At most [m]."}});
        caller_ = new FormCaller;
        caller_->gui = gui_.raw();
        form_ = new sn::SNLoginFormInfo;
        form_->titleId = Str("QC-T-0");
        form_->okTextId = Str("QC-T-2");
        form_->cancelTextId = Str("QC-T-3");
        form_->loginLabelId = Str("loginId");
        form_->passwordLabelId = Str("passwordId");
        form_->confirmPasswordLabelId = Str("confirmId");
        form_->emailLabelId = Str("emailId");
        form_->registerLabelId = Str("QC-T-1");
        form_->subscribeLabelId = Str("subscribeId");
        // This id has no text in the table above, so the error label shows the word "mismatch"
        // itself and a test can compare with it.
        form_->passwordMismatchId = Str("mismatch");
        form_->loginValidator = CommonTextValidator::create(CommonTextValidator::LOGIN, true);
        form_->passwordValidator = CommonTextValidator::create(CommonTextValidator::PASSWORD, true);
        form_->confirmPasswordValidator = CommonTextValidator::create(CommonTextValidator::PASSWORD, true);
        form_->emailValidator = CommonTextValidator::create(CommonTextValidator::EMAIL, true);
    }
    void TearDown() override {
        // The controller was built with a plain pointer to the GUI, so it has to be released
        // before the base class takes the GUI down. The fake platform's state is static and is
        // reset last, or an open entry could reach the next test.
        login_ = nullptr;
        caller_ = nullptr;
        form_ = nullptr;
        ScreensTest::TearDown();
        FakePlatform::reset();
    }
    LoginWidgetControllerPtr MakeLogin() {
        // The controller works on the fixture's own form record, so a test can read from form_
        // what submit() wrote. The delegates are weak and do not keep the caller alive.
        return LoginWidgetControllerPtr(new LoginWidgetController(
            gui_.raw(), form_, sn::LoginSubmitDelegate::bind<&FormCaller::submitted>(caller_.raw()),
            lang::WeakDelegate::bind<&FormCaller::cancelled>(caller_.raw())));
    }
    // Builds a new controller for each call. To show the same one again, a test has to pass login_
    // to addController() itself.
    void ShowLogin() {
        login_ = MakeLogin();
        gui_->addController(login_);
    }
    // Works only while the form is shown, because closing it drops widgetNames.
    guilib::GUIWidgetPtr W(const char* name) const {
        return sg::GUILibWidgetController::findWidget(login_->root, login_->widgetNames, Str(name));
    }
    static std::string Text(const guilib::GUIWidgetPtr& w) {
        // A missing label and a label without text both give "", so an empty result does not prove
        // that the widget has a label.
        return w->label && w->label->getText() ? Narrow(w->label->getText()) : "";
    }
    // The platform answers the open entry on a later frame; null: no text.
    void Answer(const char* text) {
        gui_->update(16);
        // A failed ASSERT leaves only this helper, not the test that called it, so the checks
        // after it still run and may fail as well.
        ASSERT_TRUE(FakePlatform::entered) << "no entry open";
        const auto entered = FakePlatform::entered;
        // Cleared before the callback is called, so that an entry opened from inside the callback
        // stays registered.
        FakePlatform::entered = nullptr;
        entered(const_cast<char*>(text), FakePlatform::enteredUser);
    }
    // Opens the field's entry and answers it.
    void Enter(void (LoginWidgetController::*edit)(), const char* text) {
        (login_.raw()->*edit)();
        Answer(text);
    }
    bool ErrorShown(const char* name) const { return Has(W(name), kVisible); }
    // The requested state, committed on the next frame.
    static bool Has(const guilib::GUIWidgetPtr& w, int32_t bits) { return (w->pendingState & bits) == bits; }

    ApiPatch patch_;
    lang::DPtr<FormCaller> caller_;
    sn::SNLoginFormInfoPtr form_;
    LoginWidgetControllerPtr login_;
};

TEST_F(CredentialFormsTest, PasswordsShowMasked) {
    form_->password = Str("abcde");
    ShowLogin();
    // One star for each character, and this already holds for a password that came with the form,
    // before anything is typed.
    EXPECT_EQ(Text(W("passwordInputBoxText")), "*****");
    Enter(&LoginWidgetController::editPassword, "");
    EXPECT_EQ(Text(W("passwordInputBoxText")), "");
    EXPECT_EQ(FakePlatform::askedTitle, "Your password");
    EXPECT_EQ(FakePlatform::askedText, "abcde") << "the entry starts from the plain password";
    EXPECT_EQ(FakePlatform::askedFlags, 1u);
    EXPECT_TRUE(ErrorShown("passwordErrorLabel"));
    // Null gives an empty string, not null, so the result can be used as a label text straight
    // away.
    EXPECT_EQ(LoginWidgetController::mask(nullptr)->length(), 0);
}

TEST_F(CredentialFormsTest, EntriesUseTheirTitlesKindsAndChecks) {
    ShowLogin();
    // The rows build on each other, as they run on one form. "secret" is entered as the password
    // first; then "secreT" fails as its confirmation, because case counts, and "secret" passes.
    // Both look the same in the box, since the mask shows the length alone. The kinds are 0 for
    // the login, 1 for passwords and 2 for the e-mail.
    const struct {
        void (LoginWidgetController::*edit)();
        const char* title;
        uint32_t kind;
        const char* typed;
        const char* box;
        const char* shown;
        const char* errorLabel;
        bool error;
    } cases[] = {
        {&LoginWidgetController::editLogin, "Your login", 0, "ragnar", "loginInputBoxText", "ragnar", "loginErrorLabel", false},
        {&LoginWidgetController::editLogin, "Your login", 0, "r<b>", "loginInputBoxText", "r<b>", "loginErrorLabel", true},
        {&LoginWidgetController::editPassword, "Your password", 1, "secret", "passwordInputBoxText", "******", "passwordErrorLabel", false},
        {&LoginWidgetController::editConfirmPassword, "Again", 1, "secreT", "confirmPasswordInputBoxText", "******", "confirmPasswordErrorLabel", true},
        {&LoginWidgetController::editConfirmPassword, "Again", 1, "secret", "confirmPasswordInputBoxText", "******", "confirmPasswordErrorLabel", false},
        {&LoginWidgetController::editEmail, "Your e-mail", 2, "a@b.c", "emailInputBoxText", "a@b.c", "emailErrorLabel", false},
        {&LoginWidgetController::editEmail, "Your e-mail", 2, "ab", "emailInputBoxText", "ab", "emailErrorLabel", true},
    };
    for (const auto& c : cases) {
        Enter(c.edit, c.typed);
        EXPECT_EQ(FakePlatform::askedTitle, c.title);
        EXPECT_EQ(FakePlatform::askedFlags, c.kind) << c.title;
        EXPECT_EQ(Text(W(c.box)), c.shown) << c.typed;
        EXPECT_EQ(ErrorShown(c.errorLabel), c.error) << c.typed;
    }
    // The failed confirmation had put a message here; the matching entry after it must clear the
    // text as well as hide the label.
    EXPECT_EQ(Text(W("confirmPasswordErrorLabel")), "");
    // With markup on, typed text such as "r<b>" could be read as formatting instead of being
    // shown.
    EXPECT_FALSE(W("loginInputBoxText")->labelMarkup) << "typed text shows as typed";
}

TEST_F(CredentialFormsTest, AnEntryAnsweringNoneEmptiesTheFieldAndChecksIt) {
    form_->login = Str("ragnar");
    form_->password = Str("secret");
    ShowLogin();
    // A null answer is not a cancelled edit that keeps the old text: it replaces "ragnar" with
    // null and runs the same check as a typed value.
    Enter(&LoginWidgetController::editLogin, nullptr);
    EXPECT_FALSE(login_->login);
    EXPECT_EQ(Text(W("loginInputBoxText")), "");
    EXPECT_EQ(Text(W("loginErrorLabel")), "QC-T-29");
    EXPECT_TRUE(ErrorShown("loginErrorLabel"));
    Enter(&LoginWidgetController::editPassword, nullptr);
    EXPECT_EQ(Text(W("passwordInputBoxText")), "");
    EXPECT_TRUE(ErrorShown("passwordErrorLabel"));
}

TEST_F(CredentialFormsTest, AnAnswerAfterCancelOnlyKeepsTheValue) {
    ShowLogin();
    login_->editLogin();
    // The form closes while its entry is still open. The test holds the controller, so the late
    // answer finds it alive but without its widgets: the value is stored, and no label may be
    // touched.
    login_->cancel();
    Answer("ragnar");
    EXPECT_EQ(Narrow(login_->login), "ragnar");
    EXPECT_EQ(caller_->calls, "cancel ");
}

TEST_F(CredentialFormsTest, OkInLoginModeChecksTwoFieldsAndWritesAllSix) {
    // Both values would fail their checks. That the submit goes through shows that login mode does
    // not look at them.
    form_->confirmPassword = Str("bad");
    form_->email = Str("nomail");
    ShowLogin();
    Enter(&LoginWidgetController::editLogin, "ragnar");
    Enter(&LoginWidgetController::editPassword, "secret");
    // Subscribe starts switched on, so one toggle makes it false, and the value written to the
    // form can be told from the default.
    login_->toggleSubscribe();
    login_->submit();
    EXPECT_EQ(caller_->calls, "submit ");
    EXPECT_EQ(Narrow(form_->login), "ragnar");
    EXPECT_EQ(Narrow(form_->password), "secret");
    EXPECT_EQ(Narrow(form_->confirmPassword), "bad") << "written although not checked";
    EXPECT_EQ(Narrow(form_->email), "nomail");
    EXPECT_FALSE(form_->register_);
    EXPECT_FALSE(form_->subscribe);
    EXPECT_FALSE(login_->widgetNames) << "closed";
}

TEST_F(CredentialFormsTest, FailingChecksShowEveryErrorAndWriteNothing) {
    // In login mode the empty confirmation and e-mail raise no error. In register mode all four
    // fields are checked and failures are shown together: the last row reports the login and the
    // e-mail at once instead of stopping at the first.
    const struct {
        bool registerMode;
        const char *login, *password, *confirm, *email;
        std::vector<const char*> errors;
        const char* confirmError;
    } cases[] = {
        {false, "ab", "x y", "", "", {"loginErrorLabel", "passwordErrorLabel"}, ""},
        {true, "ragnar", "secret", "secreT", "a@b.c", {"confirmPasswordErrorLabel"}, "mismatch"},
        {true, "ab", "secret", "secret", "ab", {"loginErrorLabel", "emailErrorLabel"}, ""},
    };
    for (const auto& c : cases) {
        form_->login = Str(c.login);
        form_->password = Str(c.password);
        form_->confirmPassword = Str(c.confirm);
        form_->email = Str(c.email);
        // Set to the opposite of the mode that the form will be in, so that a submit which wrote
        // anything back would change it. The form does not start from this value; the toggle below
        // brings it into register mode.
        form_->register_ = !c.registerMode;
        ShowLogin();
        if (c.registerMode) login_->toggleRegisterMode();
        login_->submit();
        EXPECT_EQ(caller_->calls, "") << c.login;
        EXPECT_EQ(form_->register_, !c.registerMode) << "nothing written";
        // Goes through all four labels, so a label that shows without reason fails the test too.
        // The string_view makes the search compare the text, not the addresses of the literals.
        for (const char* label : {"loginErrorLabel", "passwordErrorLabel", "confirmPasswordErrorLabel", "emailErrorLabel"})
            EXPECT_EQ(ErrorShown(label), std::find(c.errors.begin(), c.errors.end(), std::string_view(label)) != c.errors.end())
                << c.login << " " << label;
        EXPECT_EQ(Text(W("confirmPasswordErrorLabel")), c.confirmError);
        // A refused submit leaves the form open, so each round has to close it, and the next frame
        // removes it before another one is shown.
        login_->close();
        gui_->update(16);
    }
}

TEST_F(CredentialFormsTest, RegisterModeTogglesAndASecondShowResetsIt) {
    form_->confirmPassword = Str("secret");
    form_->email = Str("a@b.c");
    ShowLogin();
    EXPECT_FALSE(Has(W("registerLayout"), kVisible));
    EXPECT_TRUE(Has(W("subscribeCheckBox"), kUser1));
    // Goes through the widget's event, to prove that the layout connects the check box to its
    // handler. The later toggles call the method directly and need no frame, because Has() reads
    // the requested state.
    W("registerCheckBox")->fireEvent(guilib::GUISpotEvent::GUI_SPOT_CLICK, false, nullptr);
    gui_->update(16);
    EXPECT_TRUE(login_->registerMode) << "the check box's handler";
    EXPECT_TRUE(Has(W("registerLayout"), kVisible));
    EXPECT_TRUE(Has(W("registerCheckBox"), kUser1));
    login_->toggleRegisterMode();
    EXPECT_FALSE(Has(W("registerLayout"), kVisible));
    EXPECT_FALSE(Has(W("registerCheckBox"), kUser1));
    // Leaving register mode hides the two extra fields but keeps their values, so switching back
    // loses nothing.
    EXPECT_EQ(Narrow(login_->confirmPassword), "secret");
    EXPECT_EQ(Narrow(login_->email), "a@b.c");

    login_->toggleRegisterMode();
    // Both switches now differ from their defaults, so the second show has something to reset.
    login_->toggleSubscribe();
    EXPECT_FALSE(Has(W("subscribeCheckBox"), kUser1));
    login_->close();
    gui_->update(16);
    EXPECT_FALSE(login_->registerLayout) << "cached widgets dropped";
    // The same controller object is shown again. Its mode and subscribe flag must go back to the
    // defaults, and the widgets must agree with them.
    gui_->addController(login_);
    EXPECT_FALSE(login_->registerMode);
    EXPECT_TRUE(login_->subscribe);
    EXPECT_FALSE(Has(W("registerLayout"), kVisible));
    EXPECT_TRUE(Has(W("subscribeCheckBox"), kUser1));
}

TEST_F(CredentialFormsTest, TheFormIsFittedAndBordered) {
    ShowLogin();
    const guilib::GUIWidgetPtr scroller = W("scrollerPanel");
    // A precondition for the next checks: with content that fits, the padding above and below is
    // zero and the scroller carries the state bit.
    ASSERT_LE(W("contentContainer")->getHeight(), scroller->getHeight()) << "login mode fits";
    EXPECT_EQ(scroller->scrollPadding[1], 0);
    EXPECT_EQ(scroller->scrollPadding[3], 0);
    EXPECT_TRUE(Has(scroller, kUser1));
    // The check box is made square with the height of its label, so it grows along when the
    // label's text takes two lines.
    const int32_t h = W("registerLabel")->minSize.y;
    EXPECT_GT(h, W("loginLabel")->minSize.y) << "two lines against one";
    EXPECT_EQ(W("registerCheckBox")->minSize.x, h);
    EXPECT_EQ(W("registerCheckBox")->minSize.y, h);
    // 480 >> 6, also inside nested sizers.
    const auto main = lang::DPtr<guilib::GUILayout>(dynamic_cast<guilib::GUILayout*>(W("mainLayout").raw()));
    // More than two items are needed so that the first and the last, both checked below, are
    // different ones.
    ASSERT_GT(main->getItemCount(), 2);
    // 480 / 64 is 7.5, and the shift drops the fraction, which leaves 7.
    EXPECT_EQ(main->getItem(0)->getBorder(), 7);
    const auto buttons = lang::DPtr<guilib::GUILayout>(
        dynamic_cast<guilib::GUILayout*>(main->getItemWidget(main->getItemCount() - 1).raw()));
    ASSERT_TRUE(buttons);
    EXPECT_EQ(buttons->getItem(0)->getBorder(), 7);
    EXPECT_EQ(Text(W("titleLabel")), "Sign in");
    EXPECT_EQ(Text(W("okBtnText")), "OK");
    EXPECT_EQ(Text(W("cancelBtnText")), "Cancel");
}

TEST_F(CredentialFormsTest, TheViewportScrollsToTheWidget) {
    ShowLogin();
    const guilib::GUIWidgetPtr scroller = W("scrollerPanel");
    // Content taller than the viewport.
    W("loginLabel")->setMinSize(W("loginLabel")->minSize.x, 600);
    // Without a target nothing has to be scrolled into view, but the call makes the form take the
    // new height into account, so the position read next is up to date.
    login_->ensureVisible(nullptr);
    // The viewport at screen y 100.
    const int32_t y = scroller->localToScreen(guilib::GUIPoint{}).y;
    // Moves the whole form by the difference: a viewport found at y 130 would be moved by 100 -
    // 130 = -30. The viewport's place inside the form does not change.
    login_->root->setPosition(login_->root->getRect().x, login_->root->getRect().y + 100 - y);
    login_->ensureVisible(nullptr);
    ASSERT_EQ(scroller->localToScreen(guilib::GUIPoint{}).y, 100);
    // From here on the viewport covers y 100 to 300. With the padding of 8 on each side, a widget
    // has to lie between 108 and 292.
    ASSERT_EQ(scroller->getHeight(), 200);
    EXPECT_EQ(scroller->scrollPadding[1], 8);
    EXPECT_FALSE(Has(scroller, kUser1));
    // The widget is 20 high. At 300 it ends at 320, which is 28 below 292. At 150 it lies inside
    // and nothing moves. At 90 it starts 18 above 108, so the view goes back by 18.
    const struct {
        int32_t y, down;
    } cases[] = {{300, 28}, {150, 0}, {90, -18}};
    for (const auto& c : cases) {
        scroller->scrollPos.y = scroller->scrollTarget.y = 40;  // room to move either way
        login_->ensureVisible(GuiTest::Make(900, 0, c.y, 10, 20));
        // Compares the target, not the current position: the target holds the requested scroll, so
        // no frames have to pass first.
        EXPECT_EQ(scroller->scrollTarget.y - 40, c.down) << c.y;
    }
}

TEST_F(CredentialFormsTest, SubmitShowsTheWaitDialogBeforeItCallsTheCaller) {
    // The first round leaves the request open, the second finishes it inside the caller's
    // delegate. If the dialog were shown only after the caller had been called, the second round
    // would leave a dialog that nobody closes.
    for (const bool atOnce : {false, true}) {
        caller_->finishAtOnce = atOnce;
        caller_->waitDialogAtSubmit = nullptr;
        form_->login = Str("ragnar");
        form_->password = Str("secret");
        ShowLogin();
        login_->submit();
        EXPECT_TRUE(caller_->waitDialogAtSubmit) << atOnce;
        EXPECT_EQ(!gui_->waitDialog, atOnce) << "a request that ends at once leaves no dialog";
        // In the open round the test ends the request in the caller's place, with the same three
        // null arguments that the caller passes to done.
        if (gui_->waitDialog) gui_->hideWaitDialog(nullptr, nullptr, nullptr);
        gui_->update(16);
    }
    EXPECT_EQ(Stack(), "");
}

TEST_F(CredentialFormsTest, TheFirstUseMessageLeadsToTheFormOrItsCancel) {
    com::brightkeel::sdk::BKLib::initConstants();  // the stored flags
    // A destructor does the release, so the stored constants are also freed if the test ends
    // early.
    struct Release {
        ~Release() { com::brightkeel::sdk::BKLib::releaseStatics(); }
    } release;
    const struct {
        int32_t answer;
        const char* stack;
        const char* calls;
    } cases[] = {{1, "FaderWidgetController,LoginWidgetController", ""}, {0, "", "cancel "}};
    for (const auto& c : cases) {
        // The flag is cleared in each round, since the round before has set it and the message
        // would not come a second time.
        com::brightkeel::sdk::BKLib::putStoredBool(Str("QC_INFO_SHOWED"), false);
        caller_->calls.clear();
        gui_->showLoginForm(form_, sn::LoginSubmitDelegate::bind<&FormCaller::submitted>(caller_.raw()),
                            lang::WeakDelegate::bind<&FormCaller::cancelled>(caller_.raw()));
        EXPECT_EQ(Stack(), "FaderWidgetController,DialogWidgetController") << "the message box";
        // The flag is already set while the message is still open, so a player who answers with
        // cancel has also seen it and is not shown it again.
        EXPECT_TRUE(com::brightkeel::sdk::BKLib::getStoredBool(Str("QC_INFO_SHOWED"), false));
        // The cast is not checked at run time; it rests on the stack compared above, where index 0
        // is the fader and index 1 the message box.
        const auto box = lang::DPtr<sg::MessageBoxWidgetController>(
            static_cast<sg::MessageBoxWidgetController*>(gui_->controllerStack->elementAt(1)));
        box->named(c.answer == 1 ? u"okBtn" : u"cancelBtn")->fireEvent(guilib::GUISpotEvent::GUI_SPOT_CLICK, false, nullptr);
        gui_->update(16);
        gui_->update(16);
        EXPECT_EQ(caller_->calls, c.calls) << c.answer;
        EXPECT_EQ(Stack(), c.stack) << c.answer;
        // Only the round answered with OK has opened a form that must be closed before the next
        // one.
        if (gui_->loginController) gui_->loginController->close();
        gui_->update(16);
    }
    // Shown once: the form comes directly.
    gui_->showLoginForm(form_, sn::LoginSubmitDelegate::bind<&FormCaller::submitted>(caller_.raw()),
                        lang::WeakDelegate::bind<&FormCaller::cancelled>(caller_.raw()));
    EXPECT_EQ(Stack(), "FaderWidgetController,LoginWidgetController");
    EXPECT_TRUE(gui_->loginController);
}

TEST_F(CredentialFormsTest, RecoveryStartsItsEntryFromTheRecordsLogin) {
    const sn::SNPasswordRecoveryInfoPtr info(new sn::SNPasswordRecoveryInfo);
    info->titleId = Str("QC-T-5");
    info->okTextId = Str("QC-T-2");
    info->cancelTextId = Str("QC-T-3");
    info->loginLabelId = Str("loginId");
    info->login = Str("ragnar");
    info->loginValidator = CommonTextValidator::create(CommonTextValidator::LOGIN, true);
    gui_->showPasswordRecoveryForm(info, sn::PasswordRecoverySubmitDelegate::bind<&FormCaller::recovered>(caller_.raw()),
                                   lang::WeakDelegate::bind<&FormCaller::cancelled>(caller_.raw()));
    const auto rec = lang::DPtr<sg::PasswordRecoveryWidgetController>(
        static_cast<sg::PasswordRecoveryWidgetController*>(gui_->controllerStack->elementAt(1)));
    // W() looks only at the login form, so this form needs its own lookup by name.
    const auto named = [&](const char* n) { return sg::GUILibWidgetController::findWidget(rec->root, rec->widgetNames, Str(n)); };
    EXPECT_EQ(Text(named("loginInputBoxText")), "ragnar");
    EXPECT_FALSE(Has(named("loginErrorLabel"), kVisible));
    rec->editLogin();
    Answer("ab");
    EXPECT_EQ(Text(named("loginInputBoxText")), "ab");
    EXPECT_TRUE(Has(named("loginErrorLabel"), kVisible));
    rec->editLogin();
    // The typed "ab" is shown in the box but has not been written to the record. Until a submit,
    // each new entry starts again from the record.
    EXPECT_EQ(FakePlatform::askedText, "ragnar") << "the record's login, not the typed one";
    EXPECT_EQ(FakePlatform::askedTitle, "Your login");
    Answer("bjorn");
    EXPECT_FALSE(Has(named("loginErrorLabel"), kVisible));
    rec->submit();
    EXPECT_EQ(caller_->calls, "recover bjorn ");
    // Recovery hands over the form and closes without a wait dialog, unlike the submit of the
    // login form.
    EXPECT_FALSE(gui_->waitDialog);
    gui_->update(16);
    EXPECT_EQ(Stack(), "");
}

TEST_F(CredentialFormsTest, LogoutWithoutDelegatesOnlyCloses) {
    for (const bool ok : {true, false}) {
        // With empty delegates both buttons must still close the form, without calling anything.
        gui_->showLogoutForm(form_, {}, {});
        const auto out = lang::DPtr<sg::LogoutWidgetController>(
            static_cast<sg::LogoutWidgetController*>(gui_->controllerStack->elementAt(1)));
        EXPECT_EQ(Text(sg::GUILibWidgetController::findWidget(out->root, out->widgetNames, Str("titleLabel"))), "Sign in");
        // The name belongs to the text on the button, so the click goes to its parent, the button
        // itself.
        sg::GUILibWidgetController::findWidget(out->root, out->widgetNames, Str(ok ? "okBtnText" : "cancelBtnText"))
            ->getParentWidget()
            ->fireEvent(guilib::GUISpotEvent::GUI_SPOT_CLICK, false, nullptr);
        gui_->update(16);
        EXPECT_EQ(Stack(), "") << ok;
    }
    for (const bool ok : {true, false}) {
        gui_->showLogoutForm(form_, lang::WeakDelegate::bind<&FormCaller::ok>(caller_.raw()),
                             lang::WeakDelegate::bind<&FormCaller::cancelled>(caller_.raw()));
        const auto out = lang::DPtr<sg::LogoutWidgetController>(
            static_cast<sg::LogoutWidgetController*>(gui_->controllerStack->elementAt(1)));
        EXPECT_TRUE(sg::GUILibWidgetController::findWidget(out->root, out->widgetNames, Str("titleLabel"))->labelMarkup)
            << "markup stays on";
        sg::GUILibWidgetController::findWidget(out->root, out->widgetNames, Str(ok ? "okBtnText" : "cancelBtnText"))
            ->getParentWidget()
            ->fireEvent(guilib::GUISpotEvent::GUI_SPOT_CLICK, false, nullptr);
        gui_->update(16);
    }
    // One call for each button in the order of the rounds, so neither button fires the other's
    // delegate or fires twice.
    EXPECT_EQ(caller_->calls, "ok cancel ");
    EXPECT_EQ(Stack(), "");
}

}  // namespace
}  // namespace qmt::test
