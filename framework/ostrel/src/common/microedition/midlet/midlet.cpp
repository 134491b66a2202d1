#include "framework/ostrel/src/common/microedition/midlet/midlet.h"

#include "framework/ostrel/src/common/microedition/lcdui/lasting.h"

namespace qmt::microedition::midlet {

namespace {
// Counted: the current MIDlet lives until it is replaced or released.
lcdui::Lasting<DMIDletPtr> g_currentHolder;
DMIDletPtr& g_current = *g_currentHolder;
}  // namespace

DMIDlet::DMIDlet() { g_current = this; }

DMIDlet::~DMIDlet() {
    // The destructor runs only when the last count went, so the slot no longer holds us.
    if (g_current.raw() == this) g_current.detach();
}

DMIDletPtr DMIDlet::getCurrent() { return g_current; }
void DMIDlet::releaseCurrent() { g_current = nullptr; }

}  // namespace qmt::microedition::midlet
