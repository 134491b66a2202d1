// InputBoxWidgetController: a full-screen dialog with one row of "gui/inputBoxItem.wxs" per
// text field (label, current value, error line). A tap on a row opens the platform text
// entry, whose answer goes straight into the caller's field; OK checks the fields in order
// and stops at the first error with a message box; the result goes once, after the close:
// (1, the texts, value) or (0, null, value). Passwords never show: their rows show the length.
#pragma once

#include <cstdint>

#include "framework/ostrel/src/common/util/hashtable.h"
#include "framework/ostrel/src/common/util/vector.h"
#include "sdk/core/bksdk/src/com/brightkeel/sdk/gui/text_input.h"
#include "sdk/screens/dialog_widget_controller.h"

namespace com::brightkeel::sdk::gui {

class InputBoxWidgetController final : public DialogWidgetController {
public:
    static constexpr int32_t kFieldAction = GUIActionBase + 5;
    static constexpr int32_t kCancelResult = 0;
    static constexpr int32_t kOkResult = 1;

    // One row's widgets and its field.
    class InputBoxItem final : public lang::DObject {
    public:
        InputBoxItem(const guilib::GUIWidgetPtr& inputBox, const guilib::GUIWidgetPtr& inputBoxText,
                     const guilib::GUIWidgetPtr& inputBoxError, const TextInputPtr& field)
            : inputBox(inputBox), inputBoxText(inputBoxText), inputBoxError(inputBoxError), field(field) {}
        ~InputBoxItem() override;
        QMT_CLASS_NAME(InputBoxItem)

        guilib::GUIWidgetPtr inputBox, inputBoxText, inputBoxError;
        TextInputPtr field;
    };
    using InputBoxItemPtr = lang::DPtr<InputBoxItem>;

    // fields: an array of TextInput records, edited in place.
    InputBoxWidgetController(GUIController* gui, int32_t dialogId, const lang::DStringPtr& title,
                             const lang::DStringPtr& message, const lang::DObjectPtr& fields,
                             const lang::DStringPtr& okText, const lang::DStringPtr& cancelText,
                             InputBoxDelegate resultDelegate, int32_t userValue);
    ~InputBoxWidgetController() override;
    QMT_CLASS_NAME(InputBoxWidgetController)

    // DNullPointerException, before anything shows, for a null field list or field.
    void show() override;
    void handleAction(const guilib::GUIActionPtr& action) override;
    // The whole screen.
    void fitToMessage() override;

    // Opens the text entry for the row of the action's value.
    void editField(const guilib::GUIActionPtr& action);
    // The entry's completion: the text goes into the row's field and onto the row.
    void onTextEntered(const lang::DStringPtr& text, const lang::DObjectPtr& row);
    void confirm();
    void cancel();

    // What a row shows of its field's text: the text, or for a password its length and
    // " CHARS".
    static lang::DStringPtr shownText(const TextInput& field);

    lang::DObjectArrayPtr fields;
    qmt::util::DHashtablePtr itemVariables;
    InputBoxDelegate resultDelegate;
    int32_t userValue;
    qmt::util::DVectorPtr inputItems;

private:
    void createFields();
    TextInputPtr fieldAt(int32_t index) const;
    // The message box of a field's check: title, "label: " and the error's text.
    void reportError(const TextInput& field, const lang::DStringPtr& error);
    void report(int32_t code, const lang::DStringArrayPtr& texts);
};
using InputBoxWidgetControllerPtr = lang::DPtr<InputBoxWidgetController>;

}  // namespace com::brightkeel::sdk::gui
