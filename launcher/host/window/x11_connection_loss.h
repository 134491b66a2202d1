// What the launcher does when one of the process's X connections breaks (the server went
// away): it ends at once with status 1, from whichever thread noticed.
#pragma once

namespace k7q::host {

// Installs Xlib's process-wide handler for broken connections; only code that stays loaded
// for the life of the process may call it. False without an X library.
bool X11ConnectionLossHandlerInstall();

}  // namespace k7q::host
