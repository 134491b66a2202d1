#include "launcher/graphics/window/fullscreen.h"

namespace k7q {

void WindowFullscreenPrepare() {}
int WindowSetFullscreen(const DisplayModeRecord*, bool) { return 1; }
bool WindowIsFullscreen() { return false; }
bool WindowFullscreenIsExclusive() { return false; }
void WindowToggleFullscreen() {}
void WindowActivationChanged(bool) {}
bool WindowFullscreenSwitchPending() { return false; }
int WindowFullscreenComplete() { return 0; }
bool WindowReenterFlagTake() { return false; }
int WindowFullscreenOverrideSet(void*, int32_t) { return 0; }

}  // namespace k7q
