#include "launcher/media/input/input_window.h"

#include "launcher/graphics/window/window_input.h"
#include "launcher/media/input/keyboard.h"
#include "launcher/media/input/pointer.h"

namespace k7q {
namespace {

void KeyEntry(uint32_t virtualKey, bool down) { KeyboardVirtualKeyEvent(virtualKey, down); }

}  // namespace

// Both devices start and stop on the loader's thread, one after the other, so the read and
// the write of the entry table never interleave.
void KeyboardWindowInputInstall(bool installed) {
    WindowInput in = WindowInputGet();
    in.keyEvent = installed ? KeyEntry : nullptr;
    in.charEvent = installed ? KeyboardCharEvent : nullptr;
    in.keyboardReset = installed ? KeyboardResetState : nullptr;
    WindowInputSet(in);
}

void PointerWindowInputInstall(bool installed) {
    WindowInput in = WindowInputGet();
    in.motionEvent = installed ? PointerMotionEvent : nullptr;
    in.touchEvent = installed ? PointerTouchEvent : nullptr;
    in.buttonEvent = installed ? PointerButtonEvent : nullptr;
    in.releaseAll = installed ? PointerReleaseAll : nullptr;
    WindowInputSet(in);
}

}  // namespace k7q
