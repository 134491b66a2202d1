/*
 * Builds one row per text field inside the dialog's layout and moves text between the rows and the
 * caller's records. The row number links everything: fields, inputItems and the value bound to
 * each row's click action share the same index. A click leads through handleAction and editField
 * to the platform text entry, which later calls onTextEntered with the row object. Both confirm
 * and cancel end in report, which closes the dialog before calling the delegate, while a failed
 * check leaves it open. The show method has to run first, since it creates the rows the other
 * steps rely on.
 */
#include "sdk/screens/input_box_widget_controller.h"

#include "framework/ostrel/src/velkaro/nativeinput/read_string_dialog.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/bklib.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/strings.h"
#include "sdk/screens/gui_controller.h"
#include "sdk/screens/sdk_buttons.h"
#include "sdk/screens/sdk_layouts.h"

namespace com::brightkeel::sdk::gui {

using guilib::GUIWidgetPtr;
using guilib::GUIStateFlags::GUI_STATE_VISIBLE;
using qmt::microedition::lcdui::DReadStringDialog;
namespace flags = guilib::GUISizerFlags;

namespace {

constexpr int32_t kInputRowGap = 3;
constexpr float kInputLabelFit = 1.1f;

// Lets callers take the length or concatenate without a null test.
lang::DStringPtr inputOrEmpty(const lang::DStringPtr& text) { return text ? text : lang::DStringPtr(u""); }

// The setting under the text, or the text itself.
lang::DStringPtr inputSetting(const lang::DStringPtr& text) {
    // The text serves as both key and fallback, so a plain caption with no setting under it comes
    // back unchanged.
    const lang::DStringPtr key = inputOrEmpty(text);
    return BKLib::getPropertyOr(key, key);
}

}  // namespace

InputBoxWidgetController::InputBoxItem::~InputBoxItem() {
    field = nullptr;
    inputBoxError = nullptr;
    inputBoxText = nullptr;
    inputBox = nullptr;
}

// A null field list is not rejected here but in show.
InputBoxWidgetController::InputBoxWidgetController(GUIController* gui, int32_t dialogId, const lang::DStringPtr& title,
                                                   const lang::DStringPtr& message, const lang::DObjectPtr& fields,
                                                   const lang::DStringPtr& okText, const lang::DStringPtr& cancelText,
                                                   InputBoxDelegate resultDelegate, int32_t userValue)
    : DialogWidgetController(gui, dialogId, title, message, okText, {}, cancelText, {}, nullptr, {}),
      fields(recordArray(fields)),
      resultDelegate(resultDelegate),
      userValue(userValue) {}

InputBoxWidgetController::~InputBoxWidgetController() {
    inputItems = nullptr;
    itemVariables = nullptr;
    fields = nullptr;
}

// Returns a usable record or throws, so callers need no null test.
TextInputPtr InputBoxWidgetController::fieldAt(int32_t index) const {
    const TextInputPtr field = recordAt<TextInput>(fields, index);
    if (!field) lang::throwNullPointerException("TextInput");
    return field;
}

void InputBoxWidgetController::show() {
    if (!fields) lang::throwNullPointerException("DObjectArray");
    // Called for the exception alone: a bad record has to surface before the base class puts the
    // dialog up.
    for (int32_t i = 0; i < fields->length(); ++i) fieldAt(i);
    DialogWidgetController::show();
    namedGrid(u"mainLayout")->setGrowableRows(lang::DintArrayPtr(new lang::DintArray({2})));
    named(u"scrollerPanel")->setState(GUI_STATE_VISIBLE, true);
    createFields();
    // The rows were added after the base class had shown the dialog, so the tree has to be
    // measured again before it is placed.
    root->layoutTree(true, true);
    layout();
}

lang::DStringPtr InputBoxWidgetController::shownText(const TextInput& field) {
    if (!field.password) return inputOrEmpty(field.text);
    // The leading string object makes each + a concatenation; a bare number plus a literal would
    // be pointer arithmetic. A password of six characters shows as "6 CHARS", a null one as "0
    // CHARS".
    return lang::DStringPtr(u"") + (field.text ? field.text->length() : 0) + u" CHARS";
}

void InputBoxWidgetController::createFields() {
    // Starts a fresh list, filled in field order, so element i belongs to fields[i].
    inputItems = new qmt::util::DVector();
    const lang::DPtr<guilib::GUIFlexGridLayout> content = namedGrid(u"contentContainer");
    const lang::DPtr<GUIController> gui = getGuiController();
    for (int32_t i = 0; i < fields->length(); ++i) {
        const TextInputPtr field = fieldAt(i);
        // Each row needs its own table, because the same handler name is bound to a different row
        // number.
        const qmt::util::DHashtablePtr handlers = newHandlerTable();
        bindHandler(handlers, u"OnInputBoxItemClick", kFieldAction, i);
        const LoadedLayout row = loadSdkLayout(u"gui/inputBoxItem.wxs", handlers, *gui);
        // Typed text shows exactly as typed.
        row.root->setLabelMarkup(false, true);
        // All rows come from the same layout file, so the first row's name table serves for the
        // rest; the search itself starts at each row's own root.
        if (!itemVariables) itemVariables = row.variables;
        // Reads itemVariables, so it can be used only after the line above. A name missing from
        // the layout throws here instead of leaving a null widget in the row.
        const auto part = [&](const char16_t* name) {
            const GUIWidgetPtr widget = findWidget(row.root, itemVariables, lang::DStringPtr(name));
            if (!widget) lang::throwNullPointerException("GUIWidget");
            return widget;
        };
        const GUIWidgetPtr label = part(u"inputBoxLabel");
        label->setLabelTextId(field->label);
        fitLabelHeight(label, kInputLabelFit);
        const GUIWidgetPtr text = part(u"inputBoxText");
        // The user's value is set as literal text, while the label and error go in as text ids;
        // passing typed text as an id could have it taken for a key.
        text->setLabelText(shownText(*field));
        const GUIWidgetPtr error = part(u"inputBoxError");
        error->setLabelTextId(lang::DStringPtr(u""));
        error->setState(GUI_STATE_VISIBLE, false);
        fitLabelHeight(error, kInputLabelFit);
        content->add(row.root, flags::wxEXPAND | flags::wxBOTTOM | flags::wxALIGN_CENTER_HORIZONTAL, kInputRowGap,
                     true);
        inputItems->addElement(lang::DObjectPtr(new InputBoxItem(part(u"inputBox"), text, error, field)));
    }
}

void InputBoxWidgetController::handleAction(const guilib::GUIActionPtr& action) {
    // Other action types are ignored and not passed on to the base class.
    switch (action->type) {
        case kOkAction: confirm(); break;
        case kCancelAction: cancel(); break;
        case kFieldAction: editField(action); break;
        default: break;
    }
}

void InputBoxWidgetController::editField(const guilib::GUIActionPtr& action) {
    const int32_t i = action->value;
    // The index comes from the action, so it is checked before the row is fetched.
    if (i < 0 || i >= inputItems->size()) lang::throwException(lang::DIndexOutOfBoundsException);
    // Travels through the text entry as its context object, so the answer finds its row without an
    // index.
    const lang::DObjectPtr row(inputItems->elementAt(i));
    const TextInputPtr field = fieldAt(i);
    // The entry refuses null texts.
    DReadStringDialog::show(inputOrEmpty(field->label), inputOrEmpty(field->text), field->password ? 1 : 0,
                            DReadStringDialog::Delegate::bind<&InputBoxWidgetController::onTextEntered>(this), row);
}

void InputBoxWidgetController::onTextEntered(const lang::DStringPtr& text, const lang::DObjectPtr& row) {
    auto* item = dynamic_cast<InputBoxItem*>(row.raw());
    if (!item) lang::throwNullPointerException("InputBoxItem");
    // Writes into the caller's own record, so the change is there before OK is pressed. The row is
    // then redrawn through shownText, which keeps a password hidden here too.
    item->field->text = text;
    item->inputBoxText->setLabelText(shownText(*item->field));
    item->inputBoxError->setLabelTextId(lang::DStringPtr(u""));
    item->inputBoxError->setState(GUI_STATE_VISIBLE, false);
}

void InputBoxWidgetController::confirm() {
    const int32_t n = inputItems->size();
    // Filled during the checks but handed out only if all of them pass.
    const lang::DStringArrayPtr texts(new lang::DStringArray(n));
    for (int32_t i = 0; i < n; ++i) {
        // The cast relies on createFields, which puts nothing but InputBoxItem objects into this
        // list.
        const TextInput& field = *static_cast<InputBoxItem*>(inputItems->elementAt(i))->field;
        if (field.validator) {
            auto* validator = dynamic_cast<socialnetworks::SNTextValidator*>(field.validator.raw());
            if (!validator) lang::throwException(lang::DIllegalArgumentException);
            // A null answer means the text is accepted. The first error ends the check without
            // calling report, so the dialog stays open for a correction.
            if (const lang::DStringPtr error = validator->validate(field.text)) return reportError(field, error);
        }
        // A field left null stays null in the result.
        texts->setElementAt(i, field.text.raw());
    }
    report(kOkResult, texts);
}

void InputBoxWidgetController::reportError(const TextInput& field, const lang::DStringPtr& error) {
    lang::DStringPtr prefix = inputSetting(field.label);
    // A label that reads "Email" gives the prefix "Email: "; an empty one gives none, so the
    // message does not begin with a stray colon.
    if (prefix->length() > 0) prefix = prefix + u": ";
    lang::DStringPtr detail = inputSetting(error);
    // Covers an error whose setting exists but is empty; the default message takes its place.
    if (detail->length() == 0) detail = inputOrEmpty(BKLib::getProperty(Strings::defaultErrorKey()));
    // Without the caption's setting the button shows the caption's key: a box without a
    // button could not be closed.
    getGuiController()->showMessageBox(inputSetting(title), prefix + detail,
                                       inputSetting(Strings::affirmativeCaption()), nullptr, nullptr, {}, 0);
}

// Reports no texts, but does not undo what was already typed into the caller's fields.
void InputBoxWidgetController::cancel() { report(kCancelResult, nullptr); }

void InputBoxWidgetController::report(int32_t code, const lang::DStringArrayPtr& texts) {
    // Closing may release the last outside reference, and the delegate and userValue are read
    // after it.
    const lang::DPtr<InputBoxWidgetController> self(this);
    close();
    if (resultDelegate.isSet()) resultDelegate.invoke(code, texts, userValue);
}

void InputBoxWidgetController::fitToMessage() {
    root->setPosition(0, 0);
    // The minimum size is raised to the screen as well, so that the layout pass below does not
    // settle on the smaller size of the contents.
    root->setMinSize(screenWidth, screenHeight);
    root->setSize(screenWidth, screenHeight);
    root->layoutTree(true, true);
    fillsScreen = true;
}

}  // namespace com::brightkeel::sdk::gui
