// The game's one modal message box: a title, a text and one or two buttons, cloned from the
// element template "AlertView" and put above the current screen. It answers its asker with the
// pressed button's index: "Button1" 1, "Button2" (and the back key) 0. One alert shows at a time.
#pragma once

#include <cstdint>

#include "game/shell/frame/alert_view_delegate.h"
#include "game/shell/frame/ui_controller.h"

namespace wymr {

class CMessageView : public CUIController {
public:
    // Any text may be null. With an alert showing, only the delegate changes: the shown
    // alert's answer goes to the newer asker.
    static void show(const char* title, const char* text, CUIAlertViewDelegate* delegate, const char* firstButtonText,
                     const char* secondButtonText);
    static CMessageView* current();
    // The frame loop's back key while an alert shows: the answer of "Button2".
    static void dismissByBack();
    // The platform dialog's result record (its second word is the button index), through the
    // dialog callback main registers.
    static int onDialogResult(void* result, void* userData);

    // An alert deleted with its parent screen is no longer the shown one, and its queued
    // dismissal goes with it.
    ~CMessageView() override;

    void didDismissWithButtonIndex(zu::CZuUIElement* sender);
    // Closes this alert, then tells the delegate; nothing when this alert is no longer shown.
    void dismiss(int buttonIndex);

private:
    CMessageView() = default;
    void queueDismiss(int buttonIndex);
    bool dismissQueued_ = false;
};

}  // namespace wymr
