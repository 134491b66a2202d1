// Plain text on the X display's CLIPBOARD selection, through a connection and a hidden window
// of its own. Set keeps a copy and takes the selection; while it is ours, other clients' requests
// for TARGETS, UTF8_STRING, STRING and TEXT are answered from the copy (larger texts in pieces,
// the INCR protocol). Get reads the copy while the selection is ours, else asks the owner for
// UTF8_STRING, then STRING, following INCR transfers.
//
// One thread at a time (the launcher's UI thread). Requests that come while nobody calls are
// noticed by a watcher thread, which calls the wake function so that the caller's thread runs
// ClipboardServe(); without a wake function, or when it answers false, the watcher serves them
// itself. All state is behind one lock.
#pragma once

#include <string>

namespace k7q::host {

enum class ClipboardRead {
    kText,     // *text holds it (UTF-8, up to its first zero byte)
    kEmpty,    // no owner, or ours and emptied
    kNoText,   // the owner offers no text
    kFailed,   // no display, or the owner did not answer in time
};

// Empty text owns an empty clipboard. False without a display or when the selection cannot be
// taken.
bool ClipboardSetText(const std::string& text);
ClipboardRead ClipboardGetText(std::string* text, int timeoutMs);

void ClipboardSetWake(bool (*wake)(void* user), void* user);
void ClipboardServe();
// Drops the copy (the selection goes with the connection) and closes the connection.
void ClipboardClose();

}  // namespace k7q::host
