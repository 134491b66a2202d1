/*
 * Shows a percentage in a dialog and reports a cancel to the caller. show() adds the progress item
 * to the base dialog, then enlarges the window if the item does not fit its viewport.
 * setProgress() may come at any time, because progress keeps the number while progressText tells
 * whether there is a label to write to: createProgressContent() sets it and close() clears it.
 */
#include "sdk/screens/progress_bar_widget_controller.h"

#include <algorithm>
#include <string>

#include "framework/ostrel/src/common/lang/exception.h"
#include "sdk/guilib/gui_grid_layout.h"
#include "sdk/screens/gui_controller.h"
#include "sdk/screens/sdk_layouts.h"

namespace com::brightkeel::sdk::gui {

using guilib::GUIStateFlags::GUI_STATE_VISIBLE;

// The two null texts stand in the places of the OK and the additional button, which leaves Cancel
// as the one button with a text.
ProgressBarWidgetController::ProgressBarWidgetController(GUIController* gui, int32_t dialogId,
                                                         const lang::DStringPtr& title,
                                                         const lang::DStringPtr& message, int32_t progress,
                                                         const lang::DStringPtr& cancelText,
                                                         MessageBoxDelegate resultDelegate, int32_t userValue)
    : DialogWidgetController(gui, dialogId, title, message, nullptr, {}, cancelText, {}, nullptr, {}),
      ProgressableController(this),
      progress(progress),
      resultDelegate(resultDelegate),
      userValue(userValue) {}

ProgressBarWidgetController::~ProgressBarWidgetController() {
    progressItem = nullptr;
    progressText = nullptr;
}

void ProgressBarWidgetController::setProgress(int32_t percent) {
    progress = percent;
    updateProgressText();
}

void ProgressBarWidgetController::updateProgressText() {
    if (!progressText) return;
    // Nothing shows the text again: a negative value hides it for good.
    if (progress < 0) return progressText->setState(GUI_STATE_VISIBLE, false);
    progressText->setLabelText(lang::DString::fromUTF8((std::to_string(progress) + "%").c_str()));
}

void ProgressBarWidgetController::show() {
    DialogWidgetController::show();
    cancelDelegate = DialogDelegate::bind<&ProgressBarWidgetController::onCancelResult>(this);
    named(u"scrollerPanel")->setState(GUI_STATE_VISIBLE, true);
    lang::DPtr<guilib::GUIFlexGridLayout>(dynamic_cast<guilib::GUIFlexGridLayout*>(named(u"mainLayout").raw()))
        ->setGrowableRows(lang::DintArrayPtr(new lang::DintArray({2})));
    createProgressContent();
    // The order matters from here on: this layout gives the heights that fitToItem() compares, and
    // the scroller is updated only once the window has its final size.
    root->layoutTree(true, true);
    fitToItem();
    updateScroller(false);
    updateProgressText();
}

void ProgressBarWidgetController::createProgressContent() {
    const LoadedLayout item = loadSdkLayout(u"gui/progressBarItem.wxs", newHandlerTable(), *getGuiController());
    // Kept for fitToItem(), which reads its height after the layout.
    progressItem = item.root;
    progressText = findWidget(item.root, item.variables, lang::DStringPtr(u"progressText"));
    // Tested here because updateProgressText() returns silently without a label, so a layout that
    // lacks it would go unnoticed.
    if (!progressText) lang::throwNullPointerException("GUIWidget");
    // Done before show() lays out the tree, so that the layout already sees the text, or the
    // hidden state for a negative value.
    updateProgressText();
    const lang::DPtr<guilib::GUILayout> content(dynamic_cast<guilib::GUILayout*>(named(u"contentContainer").raw()));
    content->add(item.root,
                 guilib::GUISizerFlags::wxEXPAND | guilib::GUISizerFlags::wxBOTTOM |
                     guilib::GUISizerFlags::wxALIGN_CENTER_VERTICAL | guilib::GUISizerFlags::wxALIGN_CENTER_HORIZONTAL,
                 3, true);
}

void ProgressBarWidgetController::fitToItem() {
    const int32_t W = screenWidth, H = screenHeight;
    const int32_t a = named(u"scrollerPanel")->getHeight();
    int32_t c = progressItem->getHeight();
    // An item that fits leaves the size and position from the base class untouched.
    if (a >= c) return;
    // Adds the missing height to the whole window: an item of 160 in a viewport of 100 turns a
    // root of 400 into 460. The width then follows from this height, and each is cut to the screen
    // on its own, so the ratio may be lost on small screens.
    c += root->getHeight() - a;
    int32_t w = static_cast<int32_t>(c * kGoldenRatio);
    w = std::min(w, W);
    c = std::min(c, H);
    root->setMinSize(w, c);
    root->setSize(w, c);
    root->setPosition((W - w) >> 1, (H - c) >> 1);
    // The children still have the sizes for the old window, so the tree is laid out again.
    root->layoutTree(true, true);
}

void ProgressBarWidgetController::onCancelBtnClick() {
    try {
        const guilib::GUIWidgetPtr cancel = findWidget(root, variables, lang::DStringPtr(u"cancelBtn"));
        // A missing or hidden button makes the press do nothing.
        if (cancel && cancel->isInState(GUI_STATE_VISIBLE)) DialogWidgetController::onCancelBtnClick();
    } catch (const lang::DExceptionBase& e) {
        // Framework exceptions from the lookup or the base handler end the press quietly; others
        // go on to the caller.
        if (!e.isFramework()) throw;
    }
}

void ProgressBarWidgetController::onCancelResult(int32_t) {
    // Keeps the controller alive past close(), as the delegate and userValue are read afterwards.
    const lang::DPtr<ProgressBarWidgetController> self(this);
    close();
    if (resultDelegate.isSet()) resultDelegate.invoke(0, userValue);
}

void ProgressBarWidgetController::close() {
    // Cleared first, so that a setProgress() arriving after the close only stores its number.
    progressText = nullptr;
    DialogWidgetController::close();
}

}  // namespace com::brightkeel::sdk::gui
