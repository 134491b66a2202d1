/*
 * Asks the player before quitting and passes the answer on: askReallyQuit shows the question with
 * the shared handler, which sets quitRequested on the frame loop and ends nothing itself.
 */
#include "game/shell/quit_alert.h"

#include "game/shell/alert/message_view.h"
#include "game/shell/ui_frame.h"

namespace wymr {

void QuitHandler::didDismissWithButtonIndex(CMessageView*, int32_t buttonIndex) {
    // Index 1 is "Yes", the second label in askReallyQuit; any other index leaves the game
    // running.
    if (buttonIndex == 1) TheFrameLoop().quitRequested = true;
}

namespace {
QuitHandler* g_quitHandler = nullptr;
}  // namespace

QuitHandler& TheQuitHandler() {
    if (!g_quitHandler) g_quitHandler = new QuitHandler();
    return *g_quitHandler;
}

// Never makes a handler, unlike TheQuitHandler.
QuitHandler* existingQuitHandler() { return g_quitHandler; }

void releaseQuitHandler() {
    delete g_quitHandler;
    g_quitHandler = nullptr;
}

bool alertShowing() { return CMessageView::current() != nullptr; }

void dismissAlertByBack() { CMessageView::dismissByBack(); }

void askReallyQuit() {
    CMessageView::show("Really Quit?", "Are you really want to exit this game?", &TheQuitHandler(), "Cancel", "Yes");
}

int onAlertDialogResult(void* result, void* userData) { return CMessageView::onDialogResult(result, userData); }

}  // namespace wymr
