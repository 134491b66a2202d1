// SelectBoxWidgetController: a dialog whose content is a list of rows from
// "gui/selectBoxItem.wxs", one per button record, with separators between them. In single
// choice a tap chooses a row and closes; otherwise taps toggle marks and OK confirms. The
// result goes once, after the close, to one delegate: (code, chosen index, one byte per item,
// the caller's value).
#pragma once

#include <cstdint>

#include "framework/ostrel/src/common/util/vector.h"
#include "sdk/screens/dialog_widget_controller.h"

namespace com::brightkeel::sdk::gui {

class SelectBoxWidgetController final : public DialogWidgetController {
public:
    static constexpr int32_t kItemAction = GUIActionBase + 5;
    static constexpr int32_t kCancelResult = 0;
    static constexpr int32_t kOkResult = 1;
    // Rows sit this far apart in the list.
    static constexpr int32_t kRowGap = 3;

    // One row: its widget tree (for a separator the row that was built but not shown), held
    // weakly since the list owns it, and its mark.
    class SelectBoxItem final : public lang::DObject {
    public:
        SelectBoxItem(const guilib::GUIWidgetPtr& widget, bool isSeparator);
        QMT_CLASS_NAME(SelectBoxItem)

        // Null once the row died.
        guilib::GUIWidgetPtr getWidget() const;

        lang::DWeakPointer widget;
        bool selected = false;
        bool isSeparator;
    };

    // items: an array of Button records, whose flag makes a separator. The OK text is kept
    // only for several choices.
    SelectBoxWidgetController(GUIController* gui, int32_t dialogId, const lang::DStringPtr& title,
                              const lang::DStringPtr& message, const lang::DObjectPtr& items, bool singleChoice,
                              const lang::DStringPtr& okText, const lang::DStringPtr& cancelText,
                              SelectBoxDelegate resultDelegate, int32_t userValue);
    ~SelectBoxWidgetController() override;
    QMT_CLASS_NAME(SelectBoxWidgetController)

    // DIllegalStateException, before anything shows, for several choices without an OK text;
    // DNullPointerException for a null item list or a null item.
    void show() override;
    void handleAction(const guilib::GUIActionPtr& action) override;
    // Wide enough for the shorter screen side and tall enough for every row, within the screen.
    void fitToMessage() override;
    // The dialog's tree with the rows built and laid out.
    virtual guilib::GUIWidgetPtr loadLayoutWithItems();

    // A separator takes no tap.
    void onItemClick(int32_t index);
    void confirm();
    void cancel();

    lang::DObjectArrayPtr items;
    bool singleChoice;
    SelectBoxDelegate resultDelegate;
    int32_t userValue;
    qmt::util::DVectorPtr selectItems;

private:
    void createItems(const guilib::GUIWidgetPtr& under);
    SelectBoxItem& itemAt(int32_t index) const;
    void report(int32_t code, int32_t index, const lang::DbyteArrayPtr& selection);
};
using SelectBoxWidgetControllerPtr = lang::DPtr<SelectBoxWidgetController>;

}  // namespace com::brightkeel::sdk::gui
