// The frame loop's side of the alert view: the back key on a shown alert, the "Really Quit?"
// question on the root screen, its answer, and the native dialog's result callback that main
// registers, over the game's one alert view.
#pragma once

#include "game/shell/frame/alert_view_delegate.h"

namespace wymr {

// "Yes" (index 1) ends the frame loop at the end of the frame; any other answer does nothing.
class QuitHandler final : public CUIAlertViewDelegate {
public:
    void didDismissWithButtonIndex(CMessageView* alertView, int32_t buttonIndex) override;
};
// Made on first use; releaseQuitHandler frees it at the end of the game (an alert still
// asking for it then answers nobody).
QuitHandler& TheQuitHandler();
QuitHandler* existingQuitHandler();
void releaseQuitHandler();

bool alertShowing();
// The back key answers a shown alert like its "Cancel".
void dismissAlertByBack();
// Asks "Really Quit?" with TheQuitHandler as the delegate.
void askReallyQuit();
// The native dialog's result (type 0 of the dialog extension).
int onAlertDialogResult(void* result, void*);

}  // namespace wymr
