// ProgressBarWidgetController: a dialog with a title, a message, a percentage text (from
// "gui/progressBarItem.wxs") and a Cancel button only when the caller allows cancelling. Its
// owner drives it through the ProgressableController interface; a cancel closes the dialog
// and reports (0, userValue) once.
#pragma once

#include <cstdint>

#include "sdk/screens/dialog_widget_controller.h"

namespace com::brightkeel::sdk::gui {

class ProgressableController : public lang::DInterface {
public:
    // In percent; values are shown as they are.
    virtual void setProgress(int32_t percent) = 0;
    // The implementing controller, so that the holder can close it.
    virtual WindowControllerPtr getController() = 0;

protected:
    using lang::DInterface::DInterface;
};

class ProgressBarWidgetController final : public DialogWidgetController, public ProgressableController {
public:
    ProgressBarWidgetController(GUIController* gui, int32_t dialogId, const lang::DStringPtr& title,
                                const lang::DStringPtr& message, int32_t progress, const lang::DStringPtr& cancelText,
                                MessageBoxDelegate resultDelegate, int32_t userValue);
    ~ProgressBarWidgetController() override;
    QMT_CLASS_NAME(ProgressBarWidgetController)

    void setProgress(int32_t percent) override;
    WindowControllerPtr getController() override { return WindowControllerPtr(this); }
    void close() override;
    // DNullPointerException when "progressText" or "contentContainer" is missing.
    void show() override;
    // Honoured only while the Cancel button is visible.
    void onCancelBtnClick() override;
    // Grows the dialog by the part of the item that the viewport cannot show.
    void fitToItem();

    int32_t progress;
    MessageBoxDelegate resultDelegate;
    int32_t userValue;
    guilib::GUIWidgetPtr progressText;
    guilib::GUIWidgetPtr progressItem;

private:
    void updateProgressText();
    void createProgressContent();
    void onCancelResult(int32_t dialogId);
};

}  // namespace com::brightkeel::sdk::gui
