// DialogWidgetController: the common frame of the SDK's modal dialogs, from
// "gui/dialogPanel.wxs": a title row, a message row, a scrollable content area that the
// subclasses fill and up to three buttons (OK, Cancel, additional). It sizes itself to its
// content within the screen, centres itself, and after a button closed it calls that button's
// delegate with the dialog id, so that a delegate may open the next dialog at once.
#pragma once

#include <cstdint>

#include "sdk/guilib/gui_grid_layout.h"
#include "sdk/screens/widget_controller.h"

namespace com::brightkeel::sdk::gui {

// A dialog button: called with the dialog id.
using DialogDelegate = lang::WeakDelegateOf<void(int32_t)>;

class DialogWidgetController : public GUILibWidgetController {
public:
    static constexpr int32_t kOkAction = GUIActionBase + 1;
    static constexpr int32_t kAdditionalAction = GUIActionBase + 2;
    static constexpr int32_t kCancelAction = GUIActionBase + 3;

    DialogWidgetController(GUIController* gui, int32_t dialogId, const lang::DStringPtr& title,
                           const lang::DStringPtr& message, const lang::DStringPtr& okText, DialogDelegate okDelegate,
                           const lang::DStringPtr& cancelText, DialogDelegate cancelDelegate,
                           const lang::DStringPtr& additionalText, DialogDelegate additionalDelegate);
    ~DialogWidgetController() override;
    QMT_CLASS_NAME(DialogWidgetController)

    void close() override;
    void show() override;
    bool isFullScreen() override { return fillsScreen; }
    // The content fit: grows from a third of the usable width until the content fits or the
    // size stops growing, then centres the dialog.
    void layout() override;
    guilib::GUIWidgetPtr loadLayout() override;
    void handleAction(const guilib::GUIActionPtr& action) override;

    // Sizes the dialog around the message text alone.
    virtual void fitToMessage();
    virtual void onOkBtnClick();
    virtual void onCancelBtnClick();
    virtual void onAdditionalBtnClick();
    virtual int32_t getContentHeight();
    virtual int32_t getDecorationHeight();
    virtual bool isContentOverflowing();

    lang::DStringPtr getMessage() const { return message; }
    // Fade strips above and below a scrollable content, dragging only then.
    void updateScroller(bool scrollable);
    // The variable's widget; DNullPointerException when the layout lacks it.
    guilib::GUIWidgetPtr named(const char16_t* name);
    // The variable's flex grid; DNullPointerException when the layout lacks it or it is none.
    lang::DPtr<guilib::GUIFlexGridLayout> namedGrid(const char16_t* name);

    qmt::util::DHashtablePtr variables;
    int32_t dialogId;
    lang::DStringPtr title, message;
    lang::DStringPtr okText;
    DialogDelegate okDelegate;
    lang::DStringPtr cancelText;
    DialogDelegate cancelDelegate;
    lang::DStringPtr additionalText;
    DialogDelegate additionalDelegate;
    guilib::GUIWidgetPtr titleLabel, messageLabel;
    bool fillsScreen = false;

protected:
    // The frame's tree with the three handlers bound (the message box adds its content).
    guilib::GUIWidgetPtr loadDialogPanel();

private:
    void setupButtons();
    // Closes, then calls the delegate with the id when it is set.
    void closeAndReport(const DialogDelegate& delegate);
};

}  // namespace com::brightkeel::sdk::gui
