/*
 * Runs a dialog that lists button records as rows and reports which were marked. createItems
 * builds the rows and fills selectItems in step with items, so one index means the same record in
 * both, in a tap's action value and in the selection bytes. Taps arrive through handleAction and
 * flip marks in onItemClick; confirm and cancel both end in report, which closes the dialog and
 * then calls the delegate. The rows must be built, by show or loadLayoutWithItems, before a tap or
 * fitToMessage can use them.
 */
#include "sdk/screens/select_box_widget_controller.h"

#include <algorithm>

#include "sdk/screens/gui_controller.h"
#include "sdk/screens/sdk_buttons.h"
#include "sdk/screens/sdk_layouts.h"

namespace com::brightkeel::sdk::gui {

using guilib::GUIWidgetPtr;
using guilib::GUIStateFlags::GUI_STATE_USER1;
using guilib::GUIStateFlags::GUI_STATE_VISIBLE;
namespace flags = guilib::GUISizerFlags;

SelectBoxWidgetController::SelectBoxItem::SelectBoxItem(const GUIWidgetPtr& widget, bool isSeparator)
    : widget(widget ? widget->weakPointer() : lang::DWeakPointer()), isSeparator(isSeparator) {}

GUIWidgetPtr SelectBoxWidgetController::SelectBoxItem::getWidget() const {
    const lang::DObjectPtr live = widget.get();
    // The unchecked cast relies on the constructor, which takes the weak pointer from a GUIWidget.
    return GUIWidgetPtr(static_cast<guilib::GUIWidget*>(live.raw()));
}

// A null item list is accepted here and refused only in show. selectItems stays null until
// createItems runs, which confirm and cancel allow for.
SelectBoxWidgetController::SelectBoxWidgetController(GUIController* gui, int32_t dialogId,
                                                     const lang::DStringPtr& title, const lang::DStringPtr& message,
                                                     const lang::DObjectPtr& items, bool singleChoice,
                                                     const lang::DStringPtr& okText,
                                                     const lang::DStringPtr& cancelText,
                                                     SelectBoxDelegate resultDelegate, int32_t userValue)
    : DialogWidgetController(gui, dialogId, title, message, singleChoice ? nullptr : okText, {}, cancelText, {},
                             nullptr, {}),
      items(recordArray(items)),
      singleChoice(singleChoice),
      resultDelegate(resultDelegate),
      userValue(userValue) {}

SelectBoxWidgetController::~SelectBoxWidgetController() {
    selectItems = nullptr;
    items = nullptr;
}

void SelectBoxWidgetController::show() {
    // The constructor drops the OK text in single choice, so it is demanded only for several
    // choices, where marks are confirmed through the OK action.
    if (!singleChoice && !okText) lang::throwException(lang::DIllegalStateException);
    if (!items) lang::throwNullPointerException("DObjectArray");
    DialogWidgetController::show();
    namedGrid(u"mainLayout")->setGrowableRows(lang::DintArrayPtr(new lang::DintArray({2})));
    named(u"scrollerPanel")->setState(GUI_STATE_VISIBLE, true);
    // The rows join a tree that is already loaded, so the whole tree has to be laid out again
    // afterwards.
    createItems(root);
    root->layoutTree(true, true);
    layout();
}

GUIWidgetPtr SelectBoxWidgetController::loadLayoutWithItems() {
    const GUIWidgetPtr tree = loadLayout();
    named(u"scrollerPanel")->setState(GUI_STATE_VISIBLE, true);
    // The tree is passed in because this method does not assign root itself.
    createItems(tree);
    tree->layoutTree(true, true);
    return tree;
}

void SelectBoxWidgetController::createItems(const GUIWidgetPtr& under) {
    // Starting from an empty vector keeps its positions equal to those in items.
    selectItems = new qmt::util::DVector();
    const GUIWidgetPtr container = findWidget(under, variables, lang::DStringPtr(u"contentContainer"));
    auto* content = dynamic_cast<guilib::GUIFlexGridLayout*>(container.raw());
    // A missing container and one of another class both end here, since the cast gives null for
    // either.
    if (!content) lang::throwNullPointerException("GUIFlexGridLayout");
    content->addSpacer(0, 0, 0, 0);
    const lang::DPtr<GUIController> gui = getGuiController();
    for (int32_t i = 0; i < items->length(); ++i) {
        const ButtonPtr button = recordAt<Button>(items, i);
        if (!button) lang::throwNullPointerException("Button");
        // Every row needs its own table: the handler name is the same for all, but the value bound
        // to it is the row's index.
        const qmt::util::DHashtablePtr handlers = newHandlerTable();
        bindHandler(handlers, u"OnSelectBoxItemClick", kItemAction, i);
        const LoadedLayout row = loadSdkLayout(u"gui/selectBoxItem.wxs", handlers, *gui);
        const bool separator = button->getFlag();
        if (separator) {
            const GUIWidgetPtr blank(new guilib::GUIWidget());
            // A separator is an empty widget half as high as a row's minimum, rounded down: 41
            // gives 20. The row is loaded even for a separator because its minimum size is needed
            // here.
            blank->setMinSize(row.root->minSize.x, row.root->minSize.y >> 1);
            content->add(blank, flags::wxEXPAND | flags::wxALIGN_CENTER_HORIZONTAL, 0, true);
        } else {
            const GUIWidgetPtr text = findWidget(row.root, row.variables, lang::DStringPtr(u"titleTextField"));
            if (!text) lang::throwNullPointerException("GUIWidget");
            text->setLabelTextId(button->caption);
            content->add(row.root, flags::wxEXPAND | flags::wxBOTTOM | flags::wxALIGN_CENTER_HORIZONTAL, kRowGap,
                         true);
        }
        // Separators get an entry too; skipping them would shift the index of each later row
        // against items.
        selectItems->addElement(lang::DObjectPtr(new SelectBoxItem(row.root, separator)));
    }
    // With three records the grid now holds five items, so rows 0 and 4 grow. Using an item index
    // as a row number depends on the grid having one column.
    content->addSpacer(0, 0, 0, 0);
    // The spacers take the spare height, so the rows sit in the middle of the viewport.
    content->setGrowableRows(lang::DintArrayPtr(new lang::DintArray({0, content->getItemCount() - 1})));
}

// Needs selectItems, so createItems must have run. The cast is unchecked because createItems
// stores nothing but SelectBoxItem objects.
SelectBoxWidgetController::SelectBoxItem& SelectBoxWidgetController::itemAt(int32_t index) const {
    if (index < 0 || index >= selectItems->size()) lang::throwException(lang::DIndexOutOfBoundsException);
    return *static_cast<SelectBoxItem*>(selectItems->elementAt(index));
}

void SelectBoxWidgetController::handleAction(const guilib::GUIActionPtr& action) {
    switch (action->type) {
        case kOkAction: confirm(); break;
        case kCancelAction: cancel(); break;
        case kItemAction: onItemClick(action->value); break;
        default: break;
    }
}

void SelectBoxWidgetController::onItemClick(int32_t index) {
    SelectBoxItem& item = itemAt(index);
    // A separator's row is not on screen: nothing to mark, nothing to choose.
    if (item.isSeparator) return;
    // A second tap clears the mark when several choices are allowed.
    item.selected = !item.selected;
    if (const GUIWidgetPtr widget = item.getWidget()) widget->setState(GUI_STATE_USER1, item.selected);
    // confirm reads the choice from the marks, so the mark has to be set before this call.
    if (singleChoice) confirm();
}

// Turns the marks into one byte per item. With the second of three items marked the bytes are 0,
// 1, 0; single choice reports index 1, several choices report -1. Separators stay 0 because
// onItemClick never marks them.
void SelectBoxWidgetController::confirm() {
    const int32_t n = selectItems ? selectItems->size() : 0;
    const lang::DbyteArrayPtr selection(new lang::DbyteArray(n));
    int32_t chosen = -1;
    for (int32_t i = 0; i < n; ++i) {
        const bool on = itemAt(i).selected;
        selection->data()[i] = on ? 1 : 0;
        if (on) chosen = i;
    }
    report(kOkResult, singleChoice ? chosen : -1, selection);
}

// The marks are not consulted; the array only has the same length as the one confirm sends.
void SelectBoxWidgetController::cancel() {
    report(kCancelResult, -1, lang::DbyteArrayPtr(new lang::DbyteArray(selectItems ? selectItems->size() : 0)));
}

void SelectBoxWidgetController::report(int32_t code, int32_t index, const lang::DbyteArrayPtr& selection) {
    // Closing can drop the last outside reference to this dialog, and the delegate and userValue
    // are still read after it.
    const lang::DPtr<SelectBoxWidgetController> self(this);
    close();
    if (resultDelegate.isSet()) resultDelegate.invoke(code, index, selection, userValue);
}

void SelectBoxWidgetController::fitToMessage() {
    layout();
    const int32_t W = screenWidth, H = screenHeight;
    const int32_t m = std::min(W, H);
    GUIRect r = root->getRect();
    // A narrow dialog is widened to the shorter screen side and made at least golden-ratio high:
    // on a 320 by 480 screen, 320 wide and 197 high. The layout runs again before the panel and
    // rows are measured below.
    if (r.width < m) {
        r.width = m;
        r.height = std::max(r.height, goldenHeight(m));
        root->setMinSize(r.width, r.height);
        root->setSize(r.width, r.height);
        root->layoutTree(true, true);
    }
    const int32_t f = named(u"scrollerPanel")->getHeight();
    // Sums the row heights plus a gap of 3 each, less 1. Four rows of 40 need 4 * 43 - 1 = 171; if
    // the panel shows 120, the dialog grows by 51, up to the screen height. An item whose widget
    // is gone adds only its gap.
    int32_t g = -1;
    for (int32_t i = 0; i < selectItems->size(); ++i) {
        const GUIWidgetPtr widget = itemAt(i).getWidget();
        g += (widget ? widget->getHeight() : 0) + kRowGap;
    }
    int32_t h = root->getHeight();
    if (f < g) h += g - f;
    h = std::min(h, H);
    root->setMinSize(r.width, h);
    root->setSize(r.width, h);
    root->setPosition((W - r.width) >> 1, (H - h) >> 1);
    root->layoutTree(true, true);
}

}  // namespace com::brightkeel::sdk::gui
