/*
 * Walks the player through a chain of GUI boxes and ends with a single result. doExecute picks the
 * first box; each show method opens one box, and the matching on method takes its answer and
 * either opens the next box or completes the action. formMode steers the chain: it starts as the
 * caller's value, and onChoice replaces it before showByMode reads it again. The ended flag is
 * shared by the endings, so the first one reports and later ones are ignored.
 */
#include "sdk/quillcrest/login_forms.h"

#include "sdk/core/bksdk/src/com/brightkeel/sdk/bklib.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/gui/text_input.h"
#include "sdk/screens/sdk_buttons.h"
#include "sdk/screens/text_validator.h"
#include "sdk/screens/widget_controller.h"
#include "sdk/quillcrest/quillcrest.h"

namespace com::brightkeel::sdk::quillcrest {

using lang::DStringPtr;
using sn::IUserPtr;
using sn::ResultState;
using sn::ResultStatePtr;

namespace {

// The boxes' code of a confirmed answer.
constexpr int32_t kFormConfirmed = 1;
// Upper limits handed to the text inputs. The 150 serves both the login field and the registration
// e-mail, so changing it moves both; the 24 applies to the registration name.
constexpr int32_t kLoginFieldLength = 150;
constexpr int32_t kPasswordLength = 50;
constexpr int32_t kNameLength = 24;

ResultStatePtr formState(int32_t code) { return ResultStatePtr(new ResultState(code, nullptr)); }

// Null and empty both count as not filled; a text of spaces counts as filled.
bool formFilled(const DStringPtr& text) { return text && text->length() > 0; }

// A field label from the settings (the key when they have none).
DStringPtr fieldLabel(const char16_t* key) {
    // The fallback is for a null result; a setting stored as empty text is used as it is. Labels
    // are read with getProperty, the flow's other texts with getTextProperty (see formText).
    const DStringPtr text = BKLib::getProperty(DStringPtr(key));
    return text ? text : DStringPtr(key);
}

lang::DPtr<gui::TextInput> formField(const DStringPtr& label, const DStringPtr& text, bool masked, int32_t kind,
                                     bool required, int32_t maxLength) {
    // A negative kind builds no validator, and required then has no effect. The registration name
    // uses this with -1.
    const lang::DObjectPtr validator =
        kind < 0 ? lang::DObjectPtr() : lang::DObjectPtr(gui::CommonTextValidator::create(kind, required));
    // A masked row shows the entry's length, never the entry.
    return lang::DPtr<gui::TextInput>(new gui::TextInput(label, FormAction::orEmpty(text), masked, masked, nullptr,
                                                         validator, maxLength));
}

// The form handlers read the answers by this order, first at index 0 and second at index 1, so
// swapping the arguments means changing the textAt calls too.
lang::DObjectPtr fieldArray(const lang::DPtr<gui::TextInput>& first, const lang::DPtr<gui::TextInput>& second) {
    lang::DArrayOfPtr<gui::TextInput> fields(new lang::DArrayOf<gui::TextInput>(2));
    fields->setElementAt(0, first.raw());
    fields->setElementAt(1, second.raw());
    return lang::DObjectPtr(fields);
}

// The result is never null: a missing array, one that is too short and a null element all read as
// empty text. With a single text, index 1 gives "". The index must not be negative.
DStringPtr textAt(const lang::DStringArrayPtr& texts, int index) {
    return texts && index < texts->length() ? FormAction::orEmpty(DStringPtr(texts->elementAt(index)))
                                            : DStringPtr(u"");
}

}  // namespace

FormAction::FormAction(const IUserPtr& user, int32_t mode, bool loggedIn, const Observer& observer,
                       const sn::ActionParams& params, const sn::ISubNetworkPtr& subNetwork)
    : BaseAction(observer, params, nullptr, subNetwork), formMode(mode), formUser(user), wasLoggedIn(loggedIn) {
    name = DStringPtr(u"Quillcrest::FormAction");
}

FormAction::~FormAction() = default;

DStringPtr FormAction::orEmpty(const DStringPtr& text) { return text ? text : DStringPtr(u""); }

DStringPtr FormAction::formText(const char16_t* key) {
    const DStringPtr text = BKLib::getTextProperty(DStringPtr(key));
    return text ? text : DStringPtr(key);
}

// The intro belongs to the choice mode; a caller that asks for a specific form goes straight to
// it. A network that is not an AbstractSubNetwork has no session properties to look in, so it
// skips the intro too.
void FormAction::doExecute(const sn::ISubNetworkPtr& subNetwork, const Observer&) {
    auto* network = dynamic_cast<sn::AbstractSubNetwork*>(subNetwork.raw());
    if (formMode != kChoice || !network) return showByMode();
    // What counts is that the key is present, not its value.
    if (!network->getSessionProperties()->getString(DStringPtr(Quillcrest::kIntroShownKey))) return showIntro();
    showByMode();
}

// cancel goes through finishWith, so this changes nothing if the flow has already ended by the
// time the show call returns.
void FormAction::opened(bool shown) {
    if (!shown) cancel();
}

void FormAction::showIntro() {
    // Marked before the box opens, so an intro that cannot be shown or is dismissed still counts
    // as shown for this session.
    if (auto* network = dynamic_cast<sn::AbstractSubNetwork*>(getSubNetwork().raw()))
        network->getSessionProperties()->setBool(DStringPtr(Quillcrest::kIntroShownKey), true);
    const gui::GUIPtr gui = BKLib::getGUI();
    // No GUI at all ends as kNotPermitted, which callers can tell apart from the kCancelled of a
    // box that did not open.
    if (!gui) return finishWith(formState(ResultState::kNotPermitted));
    opened(static_cast<bool>(gui->showMessage(formText(keyTitle), formText(keyIntro), true,
                                              gui::MessageBoxDelegate::bind<&FormAction::onIntroAnswer>(this), 0)));
}

void FormAction::onIntroAnswer(int32_t answer, int32_t) {
    // Declining the intro ends the whole flow, not just this box.
    if (answer == kFormConfirmed)
        showByMode();
    else
        cancel();
}

// The default branch takes kChoice and also any unknown mode, so an unexpected value leads to the
// choice box.
void FormAction::showByMode() {
    switch (formMode) {
        case kLoginForm: return showLoginForm();
        case kRegistrationForm: return showRegistrationForm();
        default: return showChoice();
    }
}

void FormAction::showChoice() {
    const gui::GUIPtr gui = BKLib::getGUI();
    if (!gui) return finishWith(formState(ResultState::kNotPermitted));
    lang::DArrayOfPtr<gui::Button> buttons(new lang::DArrayOf<gui::Button>(2));
    // The positions matter: onChoice reads index 0 as login and anything else as registration.
    buttons->setElementAt(0, new gui::Button(DStringPtr(u""), formText(keyChooseLogin), nullptr));
    buttons->setElementAt(1, new gui::Button(DStringPtr(u""), formText(keyChooseRegister), nullptr));
    opened(static_cast<bool>(gui->showSelectBox(formText(keyTitle), nullptr, lang::DObjectPtr(buttons), true, nullptr,
                                                formText(keyButton),
                                                gui::SelectBoxDelegate::bind<&FormAction::onChoice>(this), 0)));
}

void FormAction::onChoice(int32_t code, int32_t index, const lang::DbyteArrayPtr&, int32_t) {
    if (code != kFormConfirmed) return cancel();
    // Index 0 gives kLoginForm (1) and index 1 gives kRegistrationForm (2). The mode must change
    // before showByMode runs, or the choice box would open again.
    formMode = index != 0 ? kRegistrationForm : kLoginForm;
    showByMode();
}

void FormAction::showLoginForm() {
    const gui::GUIPtr gui = BKLib::getGUI();
    if (!gui) return finishWith(formState(ResultState::kNotPermitted));
    const DStringPtr email = formUser ? formUser->getEmail() : DStringPtr();
    const DStringPtr login = formUser ? formUser->getLogin() : DStringPtr();
    // The star marks a required field. With no settings the label reads "QC-T-6 (QC-T-4)*", since
    // each part falls back to its key.
    const DStringPtr loginLabel = fieldLabel(keyName) + u" (" + fieldLabel(keyEmail) + u")*";
    // One field takes either an e-mail or a login name, hence the ANY validator. The stored e-mail
    // wins; an empty one, not just a null one, gives way to the login name.
    const auto account = formField(loginLabel, formFilled(email) ? email : login, false,
                                   gui::CommonTextValidator::ANY, true, kLoginFieldLength);
    const auto password = formField(fieldLabel(keyPassword) + u"*", formUser ? formUser->getPassword() : nullptr,
                                    true, gui::CommonTextValidator::PASSWORD, true, kPasswordLength);
    opened(static_cast<bool>(gui->showInputBox(formText(keyTitle), nullptr, fieldArray(account, password),
                                               formText(keyChooseLogin), formText(keyButton),
                                               gui::InputBoxDelegate::bind<&FormAction::onLoginForm>(this), 0)));
}

void FormAction::onLoginForm(int32_t code, const lang::DStringArrayPtr& texts, int32_t) {
    if (code != kFormConfirmed) return cancel();
    const DStringPtr account = textAt(texts, 0);
    // An "@" anywhere makes the entry an e-mail, even at index 0: "a@b" fills the user's e-mail,
    // "ab" its login. Exactly one of the two is set on the user, the other stays null.
    const bool isEmail = account->indexOf(u'@') >= 0;
    const IUserPtr user(new sn::User(getSubNetwork()->getType(), nullptr, nullptr, isEmail ? account : DStringPtr(),
                                     isEmail ? DStringPtr() : account, textAt(texts, 1), nullptr, nullptr));
    if (ended) return;
    // Set before the result is reported, so an observer that calls back into this action cannot
    // complete it twice. finishWith has the same guard but reports no user, which is why the form
    // handlers carry their own.
    ended = true;
    completeWithValue(user, formState(ResultState::kSuccess), nullptr, nullptr);
}

// The e-mail is required and checked as one; the name is optional and unchecked, so its label has
// no star.
void FormAction::showRegistrationForm() {
    const gui::GUIPtr gui = BKLib::getGUI();
    if (!gui) return finishWith(formState(ResultState::kNotPermitted));
    const DStringPtr email = formUser ? formUser->getEmail() : DStringPtr();
    const auto address = formField(fieldLabel(keyEmail) + u"*", email, false, gui::CommonTextValidator::EMAIL, true,
                                   kLoginFieldLength);
    // The name starts as the e-mail, not as a stored name.
    const auto name = formField(fieldLabel(keyName), email, false, -1, false, kNameLength);
    opened(static_cast<bool>(gui->showInputBox(formText(keyTitle), nullptr, fieldArray(address, name),
                                               formText(keyChooseRegister), formText(keyButton),
                                               gui::InputBoxDelegate::bind<&FormAction::onRegistrationForm>(this),
                                               0)));
}

// The form lists the e-mail first (index 0) and the name second (index 1), while the User
// constructor takes the name before the e-mail, so the indexes run 1, 0 on purpose.
void FormAction::onRegistrationForm(int32_t code, const lang::DStringArrayPtr& texts, int32_t) {
    if (code != kFormConfirmed) return cancel();
    // No password: that is what tells the login to register.
    const IUserPtr user(new sn::User(getSubNetwork()->getType(), nullptr, textAt(texts, 1), textAt(texts, 0), nullptr,
                                     nullptr, nullptr, nullptr));
    if (ended) return;
    ended = true;
    completeWithValue(user, formState(ResultState::kSuccess), nullptr, nullptr);
}

// The ending for every outcome without a user; the state alone tells the caller why.
void FormAction::finishWith(const ResultStatePtr& state) {
    if (ended) return;
    ended = true;
    completeWithValue(nullptr, state, nullptr, nullptr);
}

void FormAction::cancel() { finishWith(formState(ResultState::kCancelled)); }

}  // namespace com::brightkeel::sdk::quillcrest
