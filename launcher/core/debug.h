// The debug device's output and error dialog.
#pragma once

namespace k7q {

// Writes a debug text (a line feed is added when missing, the text then cut to 511
// characters); nothing inside an internal call; null does nothing.
void DebugOutputWrite(const char* text);

// Shows an error text; returns the dialog's answer. Headless (no terminal), the dialog is
// answered at once so that nothing ever blocks.
int k7qDebugErrorShow(int type, const char* text);

}  // namespace k7q
