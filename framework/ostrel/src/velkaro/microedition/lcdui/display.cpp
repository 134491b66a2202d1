/*
 * Keeps an uncounted global pointer to the latest display made and switches its current
 * displayable, notifying the old one and then the new one.
 */
#include "framework/ostrel/src/velkaro/microedition/lcdui/display.h"

#include "framework/ostrel/src/common/microedition/midlet/midlet.h"
#include "framework/ostrel/src/common/microedition/lcdui/lasting.h"

namespace qmt::microedition::lcdui {

namespace {
// Not counted: the bridge holds the display; its destructor clears this.
Lasting<DDisplay*> g_displayHolder;
DDisplay*& g_display = *g_displayHolder;
}  // namespace

DDisplayable::~DDisplayable() { reference_ = nullptr; }

DDisplay::DDisplay(int32_t w, int32_t h) : width(w), height(h) { g_display = this; }

DDisplay::~DDisplay() {
    // A newer display may have taken over the global, and its pointer must survive.
    if (g_display == this) g_display = nullptr;
    current = nullptr;
}

DDisplayPtr DDisplay::getDisplay(const lang::DPtr<midlet::DMIDlet>&) { return DDisplayPtr(g_display); }

void DDisplay::setCurrent(const DDisplayablePtr& d) {
    if (current) {
        // Held by a local handle, so the old displayable outlives its own hideNotify even if that
        // call changes current.
        const DDisplayablePtr old = current;
        old->hideNotify();
        old->shown = false;
    }
    current = d;
    if (d) {
        d->showNotify();
        d->shown = true;
    }
}

}  // namespace qmt::microedition::lcdui
