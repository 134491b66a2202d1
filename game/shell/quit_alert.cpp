#include "game/shell/quit_alert.h"

#include "game/shell/ui_frame.h"

namespace wymr {

void QuitHandler::didDismissWithButtonIndex(CMessageView*, int32_t buttonIndex) {
    if (buttonIndex == 1) TheFrameLoop().quitRequested = true;
}

QuitHandler& TheQuitHandler() {
    static QuitHandler* handler = new QuitHandler();
    return *handler;
}

bool alertShowing() { return false; }

void dismissAlertByBack() {}

void askReallyQuit() {}

int onAlertDialogResult(void*, void*) { return 0; }

}  // namespace wymr
