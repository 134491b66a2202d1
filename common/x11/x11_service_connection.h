// A connection of one of our services (clipboard, dialogs) to the X display named
// by DISPLAY. Protocol errors on such a connection (a peer's window gone before we answer it,
// a focus asked for too early) are ignored; errors on every other connection keep going to
// the handler that was there before.
#pragma once

#include "common/x11/x11_library.h"

namespace k7q::host {

struct X11ServiceConnection {
    const X11Library* x = nullptr;
    Display* display = nullptr;
};

// False without a display or an X library.
bool X11ServiceOpen(X11ServiceConnection* connection);
void X11ServiceClose(X11ServiceConnection* connection);

}  // namespace k7q::host
