/*
 * Shows the message box and passes the pressed button to whoever asked. show builds the box and
 * keeps the asker in g_delegate; a click or the back key goes through queueDismiss to a deferred
 * dismiss, which closes the box and then calls AnswerDelegate. onDialogResult answers the same
 * delegate for a platform dialog. g_alert and g_delegate own nothing, and the destructors of the
 * objects they point to clear them.
 */
#include "game/shell/alert/message_view.h"

#include <cstring>

#include "engine/core/objects/managed.h"
#include "engine/ui/property/property_values.h"
#include "engine/ui/signal/signal.h"
#include "engine/ui/view/ui_view.h"
#include "engine/ui/widget/ui_label.h"
#include "game/shell/frame/deferred_calls.h"
#include "game/shell/root/root_controller.h"
#include "game/shell/ui_frame.h"

namespace wymr {

namespace {

constexpr char kAlertName[] = "CMessageView";
CMessageView* g_alert = nullptr;
CUIAlertViewDelegate* g_delegate = nullptr;

void PlaceAlertButton(zu::CZuUIElement* button, const char* caption, int32_t x) {
    if (!button) return;
    zu::CZuUILabel::SetCaption(button, caption);
    button->SetPos({x, 110}, true);
}

void AnswerDelegate(int buttonIndex) {
    CUIAlertViewDelegate* delegate = g_delegate;
    // Cleared before the call, because the answer may show a new alert that sets g_delegate again;
    // clearing it afterwards would lose that asker.
    g_delegate = nullptr;
    if (delegate) delegate->didDismissWithButtonIndex(nullptr, buttonIndex);
}

}  // namespace

CUIAlertViewDelegate::~CUIAlertViewDelegate() {
    if (g_delegate == this) g_delegate = nullptr;
}

CMessageView* CMessageView::current() { return g_alert; }

void CMessageView::show(const char* title, const char* text, CUIAlertViewDelegate* delegate,
                        const char* firstButtonText, const char* secondButtonText) {
    // Stored ahead of the check below, which is how an alert already showing passes to the newer
    // asker.
    g_delegate = delegate;
    if (g_alert || !rootController) return;
    {
        zu::CZuUIElementBucketScope bucket;
        g_alert = new CMessageView();
    }
    CMessageView* alert = g_alert;
    alert->SetName(kAlertName);
    zu::CZuUIElement* content = zu::ZuUICloneElementResource("AlertView", nullptr);
    if (content) alert->AddChild(content);
    zu::CZuUIElement* button1 = content ? content->FindChild("Button1", true) : nullptr;
    zu::CZuUIElement* button2 = content ? content->FindChild("Button2", true) : nullptr;
    if (firstButtonText) {
        // With two captions the first goes on Button2 at x 319 and answers 0, the second on
        // Button1 at x 10 and answers 1. A single caption goes on Button1 at 164, about midway,
        // and answers 1.
        if (secondButtonText) {
            PlaceAlertButton(button2, firstButtonText, 319);
            PlaceAlertButton(button1, secondButtonText, 10);
        } else {
            if (button2) button2->SetVisible(false);
            PlaceAlertButton(button1, firstButtonText, 164);
        }
    }
    if (zu::CZuUIElement* t = content && title ? content->FindChild("title", true) : nullptr)
        zu::CZuUILabel::SetCaption(t, title);
    if (zu::CZuUIElement* c = content && text ? content->FindChild("caption", true) : nullptr)
        zu::CZuUILabel::SetCaption(c, text);
    if (zu::CZuUIView* view = zu::CZuUIView::Get()) {
        view->RemoveDelegatesFor(alert);
        view->AddDelegate(kAlertName, kAlertName,
                          new zu::CZuUISlot1<CMessageView, zu::CZuUIElement*>(
                              alert, &CMessageView::didDismissWithButtonIndex, "didDismissWithButtonIndex"));
    }
    rootController->addSubview(alert);
}

void CMessageView::queueDismiss(int buttonIndex) {
    // Two clicks or back presses in one frame answer once.
    if (dismissQueued_) return;
    dismissQueued_ = true;
    // dismiss deletes this alert, so it must not run inside the click its own button is still
    // handling.
    CDeferredCalls::instance().add(new MethodPtrHolder1<CMessageView, void, int>(this, &CMessageView::dismiss, buttonIndex), 0);
}

void CMessageView::didDismissWithButtonIndex(zu::CZuUIElement* sender) {
    const zu::CZuUIElement* button1 = FindChild("Button1", true);
    // Any sender other than Button1, null included, answers 0.
    queueDismiss(sender && sender == button1 ? 1 : 0);
}

CMessageView::~CMessageView() {
    if (g_alert == this) g_alert = nullptr;
    // A queued dismissal holds a pointer to this alert and must not run after it is gone.
    CDeferredCalls::instance().cancelTarget(this);
}

void CMessageView::dismissByBack() {
    if (g_alert) g_alert->queueDismiss(0);
}

void CMessageView::dismiss(int buttonIndex) {
    if (this != g_alert) return;
    // Closed before the answer, so that an asker who raises a new alert in its answer sees it.
    if (zu::CZuUIView* view = zu::CZuUIView::Get()) view->RemoveDelegatesFor(this);
    g_alert = nullptr;
    // This object may be gone after the call, so the last step uses only the argument and the
    // file's globals.
    deleteScreen(parentController, this);
    AnswerDelegate(buttonIndex);
}

int CMessageView::onDialogResult(void* result, void*) {
    // Starts as zeros, so a null result answers 0. Otherwise eight bytes are read, and the record
    // must be at least that long.
    int32_t words[2] = {};
    if (result) std::memcpy(words, result, sizeof words);
    AnswerDelegate(words[1]);
    return 0;
}

}  // namespace wymr
