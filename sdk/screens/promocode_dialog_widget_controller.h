// PromocodeDialogWidgetController: a dialog of its own layout, "gui/promocodePanel.wxs", that
// shows a promo code with its description and the copy, share, OK and Cancel buttons, each
// only when the caller gave its record. It does none of the buttons' work: every press goes
// to the caller's delegate with the pressed record while the dialog stays open; only Cancel
// closes it, and then the delegate hears null.
#pragma once

#include <cstdint>

#include "sdk/screens/dialog_widget_controller.h"
#include "sdk/screens/sdk_buttons.h"

namespace com::brightkeel::sdk::gui {

class PromocodeDialogWidgetController final : public DialogWidgetController {
public:
    static constexpr int32_t kCopyAction = GUIActionBase + 1;
    static constexpr int32_t kEmailAction = GUIActionBase + 2;
    static constexpr int32_t kTwitterAction = GUIActionBase + 3;
    static constexpr int32_t kVkontakteAction = GUIActionBase + 4;
    static constexpr int32_t kFacebookAction = GUIActionBase + 5;
    static constexpr int32_t kPromoOkAction = GUIActionBase + 6;
    static constexpr int32_t kPromoCancelAction = GUIActionBase + 7;
    // The id texts of the share buttons.
    static constexpr int32_t kVkontakteId = 0;
    static constexpr int32_t kFacebookId = 1;
    static constexpr int32_t kTwitterId = 2;

    // shareButtons: an array of Button records, placed by their id texts; any record and the
    // delegate may be missing.
    PromocodeDialogWidgetController(GUIController* gui, int32_t dialogId, const lang::DStringPtr& title,
                                    const lang::DStringPtr& description, const lang::DStringPtr& code,
                                    const ButtonPtr& copyButton, const ButtonPtr& okButton,
                                    const ButtonPtr& cancelButton, const ButtonPtr& emailButton,
                                    const lang::DObjectPtr& shareButtons, ObjectDelegate resultDelegate);
    ~PromocodeDialogWidgetController() override;
    QMT_CLASS_NAME(PromocodeDialogWidgetController)

    void show() override;
    guilib::GUIWidgetPtr loadLayout() override;
    void handleAction(const guilib::GUIActionPtr& action) override;
    // Shows each part whose record is given, with its text.
    virtual void setupContent(const guilib::GUIWidgetPtr& under);

    lang::DStringPtr description, code;
    ButtonPtr copyButton, okButton, cancelButton, emailButton;
    ButtonPtr twitterButton, vkontakteButton, facebookButton;
    ObjectDelegate resultDelegate;

private:
    void placeShareButtons(const lang::DObjectPtr& shareButtons);
};
using PromocodeDialogWidgetControllerPtr = lang::DPtr<PromocodeDialogWidgetController>;

}  // namespace com::brightkeel::sdk::gui
