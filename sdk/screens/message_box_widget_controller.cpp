/*
 * Builds the dialog's scrolling text and turns the three button callbacks into result codes.
 * show() lets the base class set the dialog up first, then swaps the message sizer for the
 * scroller panel and fills it through createTextContent(). A press reaches one of the bound
 * handlers, and all of them end in report(), which closes the dialog before it calls
 * resultDelegate.
 */
#include "sdk/screens/message_box_widget_controller.h"

#include "sdk/guilib/gui_grid_layout.h"
#include "sdk/screens/gui_controller.h"
#include "sdk/screens/sdk_layouts.h"

namespace com::brightkeel::sdk::gui {

using guilib::GUIStateFlags::GUI_STATE_VISIBLE;

MessageBoxWidgetController::~MessageBoxWidgetController() { textBox = nullptr; }

void MessageBoxWidgetController::show() {
    DialogWidgetController::show();
    // Rows count from 0, so this is the third row of the main grid; it takes up the spare height.
    lang::DPtr<guilib::GUIFlexGridLayout>(dynamic_cast<guilib::GUIFlexGridLayout*>(named(u"mainLayout").raw()))
        ->setGrowableRows(lang::DintArrayPtr(new lang::DintArray({2})));
    okDelegate = DialogDelegate::bind<&MessageBoxWidgetController::onOkResult>(this);
    cancelDelegate = DialogDelegate::bind<&MessageBoxWidgetController::onCancelResult>(this);
    additionalDelegate = DialogDelegate::bind<&MessageBoxWidgetController::onAdditionalResult>(this);
    named(u"scrollerPanel")->setState(GUI_STATE_VISIBLE, true);
    named(u"messageSizer")->setState(GUI_STATE_VISIBLE, false);
    createTextContent();
    // Comes last, so that the layout takes in the text item just added and the switched panels.
    layout();
}

void MessageBoxWidgetController::createTextContent() {
    const LoadedLayout item = loadSdkLayout(u"gui/textBoxItem.wxs", newHandlerTable(), *getGuiController());
    textBox = findWidget(item.root, item.variables, lang::DStringPtr(u"textBox"));
    textBox->setLabelTextId(getMessage());
    const lang::DPtr<guilib::GUIFlexGridLayout> content(
        dynamic_cast<guilib::GUIFlexGridLayout*>(named(u"contentContainer").raw()));
    content->setRows(1);
    content->setGrowableRows(lang::DintArrayPtr(new lang::DintArray({0})));
    content->add(item.root, guilib::GUISizerFlags::wxEXPAND | guilib::GUISizerFlags::wxALIGN_CENTER_HORIZONTAL |
                                guilib::GUISizerFlags::wxALIGN_CENTER_VERTICAL,
                 0, true);
}

void MessageBoxWidgetController::report(int32_t code) {
    // close() may release the last other reference to this controller; this one keeps
    // resultDelegate and userValue readable below.
    const lang::DPtr<MessageBoxWidgetController> self(this);
    close();
    if (resultDelegate.isSet()) resultDelegate.invoke(code, userValue);
}

void MessageBoxWidgetController::onOkResult(int32_t) { report(kOkResult); }
void MessageBoxWidgetController::onCancelResult(int32_t) { report(kCancelResult); }
void MessageBoxWidgetController::onAdditionalResult(int32_t) { report(kAdditionalResult); }

}  // namespace com::brightkeel::sdk::gui
