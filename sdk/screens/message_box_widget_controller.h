// MessageBoxWidgetController: a dialog whose message scrolls inside the content area (an item
// of "gui/textBoxItem.wxs") and which reports the pressed button once, after it closed:
// 1 OK, 0 Cancel, 2 the additional button, with the caller's value.
#pragma once

#include <cstdint>

#include "sdk/screens/dialog_widget_controller.h"

namespace com::brightkeel::sdk::gui {

class MessageBoxWidgetController final : public DialogWidgetController {
public:
    static constexpr int32_t kCancelResult = 0;
    static constexpr int32_t kOkResult = 1;
    static constexpr int32_t kAdditionalResult = 2;

    MessageBoxWidgetController(GUIController* gui, int32_t dialogId, const lang::DStringPtr& title,
                               const lang::DStringPtr& message, const lang::DStringPtr& okText,
                               const lang::DStringPtr& cancelText, const lang::DStringPtr& additionalText,
                               MessageBoxDelegate resultDelegate, int32_t userValue)
        : DialogWidgetController(gui, dialogId, title, message, okText, {}, cancelText, {}, additionalText, {}),
          resultDelegate(resultDelegate), userValue(userValue) {}
    ~MessageBoxWidgetController() override;

    void show() override;

    MessageBoxDelegate resultDelegate;
    int32_t userValue;
    guilib::GUIWidgetPtr textBox;

private:
    void createTextContent();
    void onOkResult(int32_t);
    void onCancelResult(int32_t);
    void onAdditionalResult(int32_t);
    void report(int32_t code);
};

}  // namespace com::brightkeel::sdk::gui
