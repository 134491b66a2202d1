/*
 * Builds a modal dialog from its layout, fits it to its content and reports the button that closed
 * it. loadDialogPanel binds the three button handlers and sets root and variables, which named
 * needs to find a widget; show then fills in the title and message. layout grows the frame in
 * steps, asking isContentOverflowing after each try, and turns on scrolling when the largest size
 * is still too small. A button tap arrives through handleAction and ends in closeAndReport.
 */
#include "sdk/screens/dialog_widget_controller.h"

#include <algorithm>

#include "sdk/guilib/gui_grid_layout.h"
#include "sdk/screens/gui_controller.h"
#include "sdk/screens/sdk_layouts.h"

namespace com::brightkeel::sdk::gui {

using guilib::GUIWidgetPtr;
using guilib::GUIStateFlags::GUI_STATE_USER1;
using guilib::GUIStateFlags::GUI_STATE_VISIBLE;

DialogWidgetController::DialogWidgetController(GUIController* gui, int32_t dialogId, const lang::DStringPtr& title,
                                               const lang::DStringPtr& message, const lang::DStringPtr& okText,
                                               DialogDelegate okDelegate, const lang::DStringPtr& cancelText,
                                               DialogDelegate cancelDelegate, const lang::DStringPtr& additionalText,
                                               DialogDelegate additionalDelegate)
    : GUILibWidgetController(gui),
      dialogId(dialogId),
      title(title),
      message(message),
      okText(okText),
      okDelegate(okDelegate),
      cancelText(cancelText),
      cancelDelegate(cancelDelegate),
      additionalText(additionalText),
      additionalDelegate(additionalDelegate) {}

DialogWidgetController::~DialogWidgetController() {
    titleLabel = nullptr;
    messageLabel = nullptr;
    variables = nullptr;
}

// Searches the tree that loadDialogPanel stored in root and variables, so both must be set first.
// It throws rather than return null, which lets the callers here use the result unchecked.
GUIWidgetPtr DialogWidgetController::named(const char16_t* name) {
    const GUIWidgetPtr widget = findWidget(root, variables, lang::DStringPtr(name));
    if (!widget) lang::throwNullPointerException("GUIWidget");
    return widget;
}

lang::DPtr<guilib::GUIFlexGridLayout> DialogWidgetController::namedGrid(const char16_t* name) {
    auto* grid = dynamic_cast<guilib::GUIFlexGridLayout*>(named(name).raw());
    if (!grid) lang::throwNullPointerException("GUIFlexGridLayout");
    return lang::DPtr<guilib::GUIFlexGridLayout>(grid);
}

GUIWidgetPtr DialogWidgetController::loadLayout() { return loadDialogPanel(); }

GUIWidgetPtr DialogWidgetController::loadDialogPanel() {
    const qmt::util::DHashtablePtr handlers = newHandlerTable();
    bindHandler(handlers, u"OnOkBtnClick", kOkAction);
    bindHandler(handlers, u"OnCancelBtnClick", kCancelAction);
    bindHandler(handlers, u"OnAdditionalBtnClick", kAdditionalAction);
    LoadedLayout layout = loadSdkLayout(u"gui/dialogPanel.wxs", handlers, *getGuiController());
    variables = layout.variables;
    root = layout.root;
    // Stays hidden until layout, which shows the scroller again before it measures the content.
    named(u"scrollerPanel")->setState(GUI_STATE_VISIBLE, false);
    setupButtons();
    return root;
}

// A null text hides its button, while an empty but non-null one leaves the button visible with a
// blank caption. The caption is written either way, so no text from the layout file remains.
void DialogWidgetController::setupButtons() {
    const struct {
        const char16_t* caption;
        const char16_t* button;
        const lang::DStringPtr& text;
    } buttons[] = {{u"okBtnText", u"okBtn", okText},
                   {u"cancelBtnTxt", u"cancelBtn", cancelText},
                   {u"additionalBtnTxt", u"additionalBtn", additionalText}};
    for (const auto& b : buttons) {
        named(b.caption)->setLabelTextId(b.text ? b.text : lang::DStringPtr(u""));
        named(b.button)->setState(GUI_STATE_VISIBLE, static_cast<bool>(b.text));
    }
    root->layoutTree(true, true);
}

void DialogWidgetController::show() {
    GUILibWidgetController::show();
    lang::DPtr<guilib::GUIFlexGridLayout>(dynamic_cast<guilib::GUIFlexGridLayout*>(named(u"mainLayout").raw()))
        ->setGrowableRows(lang::DintArrayPtr(new lang::DintArray({1})));
    titleLabel = named(u"titleLabel");
    messageLabel = named(u"messageLabel");
    titleLabel->setLabelTextId(title);
    messageLabel->setLabelTextId(message);
    if (!message || message->length() == 0) {
        for (const char16_t* name : {u"messageLabel", u"messageLeftBorderPanel", u"messageRightBorderPanel"})
            named(name)->setState(GUI_STATE_VISIBLE, false);
    }
}

void DialogWidgetController::close() {
    titleLabel = nullptr;
    messageLabel = nullptr;
    GUILibWidgetController::close();
}

void DialogWidgetController::layout() {
    // On an 800 by 480 screen m is 4, so the dialog may take up to 776 by 456. The first try is
    // 258 wide and the step is 129; if the tree keeps the widths it is given, the tries are 258,
    // 387, 516, 645, 774 and at last 776, capped from 903.
    const int32_t W = screenWidth, H = screenHeight;
    const int32_t m = std::min(W, H) / 100;
    const int32_t maxW = W - m - 20, maxH = H - m - 20;
    const int32_t step = maxW / 6;
    int32_t candidate = maxW / 3;
    guilib::GUIPoint previous;
    named(u"scrollerPanel")->setState(GUI_STATE_VISIBLE, true);
    root->layoutTree(true, true);
    bool overflow = false;
    for (;;) {
        const int32_t w = std::min(candidate, maxW);
        const int32_t h = std::min(goldenHeight(candidate), maxH);
        root->setMinSize(w, h);
        root->setSize(w, h);
        root->layoutTree(true, true);
        const GUIRect r = root->getRect();
        overflow = isContentOverflowing();
        if (!overflow) break;
        const guilib::GUIPoint size{r.width, r.height};
        // Growth ends once the candidate has passed maxW or a try came out the same size as the
        // one before. If there is height left, the dialog takes just what decoration and content
        // need, up to maxH, and the overflow is tested again, so scrolling remains for content
        // that maxH cannot hold.
        if (candidate > maxW || size == previous) {
            if (r.height < maxH) {
                const int32_t fitted = std::min(maxH, getDecorationHeight() + getContentHeight());
                root->setMinSize(r.width, fitted);
                root->setSize(r.width, fitted);
                overflow = isContentOverflowing();
            }
            break;
        }
        previous = size;
        candidate = r.width + step;
    }
    updateScroller(overflow);
    root->layoutTree(true, true);
    const GUIRect f = root->getRect();
    root->setPosition((W - f.width) >> 1, (H - f.height) >> 1);
    // Returned by isFullScreen: GUIController then lets no pointer event through to the windows
    // below this one.
    fillsScreen = f.width >= maxW && f.height >= maxH;
}

void DialogWidgetController::updateScroller(bool scrollable) {
    const qmt::gamelib::DImageManagerPtr anims = getGuiController()->getGuiAnims();
    if (!anims) return;
    const int32_t index = anims->getAnimationIndex(lang::DStringPtr(u"white_to_gray"));
    if (index < 0) return;
    // The strip's height pads the scroll range at indices 1 and 3, and falls back to zero when
    // nothing scrolls.
    const int32_t g = scrollable ? anims->getAnimation(index)->height : 0;
    const GUIWidgetPtr scroller = named(u"scrollerPanel");
    scroller->scrollPadding[0] = 0;
    scroller->scrollPadding[1] = g;
    scroller->scrollPadding[2] = 0;
    scroller->scrollPadding[3] = g;
    scroller->computeScrollBounds();
    scroller->setState(GUI_STATE_USER1, !scrollable);
    if (scrollable) scroller->scrollToTop();
    scroller->allowDrag = scrollable;
}

int32_t DialogWidgetController::getContentHeight() { return named(u"contentContainer")->getHeight(); }

int32_t DialogWidgetController::getDecorationHeight() {
    const GUIWidgetPtr messageSizer = named(u"messageSizer");
    return named(u"titlePlaceholder")->getHeight() +
           (messageSizer->isInState(GUI_STATE_VISIBLE) ? messageSizer->getHeight() : 0) +
           named(u"buttonPanel")->getHeight() + named(u"bottomBorderPanel")->getHeight();
}

// Equal heights count as fitting: with 120 of decoration and 180 of content, a root 300 high does
// not overflow and one 299 high does.
bool DialogWidgetController::isContentOverflowing() {
    return root->getHeight() < getDecorationHeight() + getContentHeight();
}

void DialogWidgetController::fitToMessage() {
    const int32_t W = screenWidth, H = screenHeight;
    const GUIWidgetPtr buttons = named(u"horizontalButtonsLayout");
    const GUIWidgetPtr label = named(u"messageLabel");
    int32_t w = std::max(std::min(std::max(W, H) / 2, W), buttons->getWidth());
    int32_t h = goldenHeight(w);
    root->setMinSize(w, h);
    root->layoutTree(true, true);
    const GUIRect r = root->getRect();
    const guilib::GUIPoint origin = root->localToScreen(guilib::GUIPoint{});
    const guilib::GUIPoint at = label->localToScreen(guilib::GUIPoint{});
    // The margins come from a trial layout: dx and dy are the label's offset in the dialog, below
    // is the distance from the top of the buttons to the bottom edge. They are taken as fixed
    // while the size grows.
    const int32_t dx = at.x - origin.x, dy = at.y - origin.y;
    const int32_t below = r.height - (buttons->localToScreen(guilib::GUIPoint{}).y - origin.y);
    label->setLabelTextId(message);
    const auto textHeight = [&label](int32_t width) { return label->label ? label->label->getHeight(width) : 0; };

    w = r.width;
    h = goldenHeight(r.width);
    int32_t textWidth = r.width - 2 * dx;
    int32_t available = 0;
    if (message && message->length() > 0) {
        available = h - dy - below;
        // Adds the shortfall to the height: with h 200, dy 120 and below 100 the room is -20, and
        // h becomes 220.
        if (available < 0) h -= available;
    }
    if (textHeight(textWidth) > available) {
        // Each round adds a 32nd of the screen width; the height follows goldenHeight until the
        // width is used up, then grows by a 32nd of the screen height. The text is measured at
        // seven eighths of its width, which leaves some slack. At full screen size the loop ends
        // whether the text fits or not.
        while (w < W || h < H) {
            w += W >> 5;
            h = w < W ? goldenHeight(w) : h + (H >> 5);
            w = std::min(w, W);
            h = std::min(h, H);
            available = h - dy - below;
            textWidth = w - 2 * dx;
            if (textHeight(textWidth - (textWidth >> 3)) <= available) break;
        }
    }
    root->setPosition((W - w) >> 1, (H - h) >> 1);
    root->setMinSize(w, h);
    root->setSize(w, h);
    label->setMinSize(textWidth, available);
    label->setSize(textWidth, available);
    label->setLabelTextId(message);
    root->layoutTree(true, true);
}

void DialogWidgetController::handleAction(const guilib::GUIActionPtr& action) {
    switch (action->type) {
        case kOkAction: onOkBtnClick(); break;
        case kAdditionalAction: onAdditionalBtnClick(); break;
        case kCancelAction: onCancelBtnClick(); break;
        default: break;
    }
}

void DialogWidgetController::closeAndReport(const DialogDelegate& delegate) {
    // close may drop the last other reference to this dialog, and dialogId is read after it, so
    // self keeps the object alive until the delegate returns.
    const lang::DPtr<DialogWidgetController> self(this);
    const DialogDelegate call = delegate;
    close();
    if (call.isSet()) call.invoke(dialogId);
}

void DialogWidgetController::onOkBtnClick() { closeAndReport(okDelegate); }
void DialogWidgetController::onCancelBtnClick() { closeAndReport(cancelDelegate); }
void DialogWidgetController::onAdditionalBtnClick() { closeAndReport(additionalDelegate); }

}  // namespace com::brightkeel::sdk::gui
