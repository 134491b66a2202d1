#include "framework/ostrel/src/common/microedition/midlet/midlet.h"

#include "framework/ostrel/src/common/microedition/lcdui/lasting.h"
#include "framework/ostrel/src/common/microedition/midlet/platform_ops.h"

namespace qmt::microedition::midlet {

namespace {
// Counted: the current MIDlet lives until it is replaced or released.
lcdui::Lasting<DMIDletPtr> g_currentHolder;
DMIDletPtr& g_current = *g_currentHolder;
DPlatformOps g_platform{};
}  // namespace

void setPlatformOps(const DPlatformOps& ops) { g_platform = ops; }
const DPlatformOps& platformOps() { return g_platform; }

DMIDlet::DMIDlet() { g_current = this; }

DMIDlet::~DMIDlet() {
    // The destructor runs only when the last count went, so the slot no longer holds us.
    if (g_current.raw() == this) g_current.detach();
}

DMIDletPtr DMIDlet::getCurrent() { return g_current; }
void DMIDlet::releaseCurrent() { g_current = nullptr; }

bool DMIDlet::platformRequest(const lang::DStringPtr& url) {
    return g_platform.platformRequest && g_platform.platformRequest(url);
}
bool DMIDlet::isOpenableLink(const char* utf8) { return g_platform.isOpenableLink && g_platform.isOpenableLink(utf8); }
bool DMIDlet::openUrlWithPlatformUtils(const lang::DStringPtr& url) {
    return g_platform.openUrlWithPlatformUtils && g_platform.openUrlWithPlatformUtils(url);
}
lang::DStringPtr DMIDlet::requestText(const lang::DStringPtr& url) {
    return g_platform.requestText ? g_platform.requestText(url) : nullptr;
}

}  // namespace qmt::microedition::midlet
