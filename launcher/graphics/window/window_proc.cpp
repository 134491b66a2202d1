// The main window procedure: the one entry of user input and of the private messages that
// the devices post to the main window. The surface and GL windows pass their input here.
#include <atomic>
#include <mutex>

#include "launcher/core/callbacks/callbacks.h"
#include "launcher/core/config/config.h"
#include "launcher/core/device/device_api.h"
#include "launcher/core/subsystems/subsystems.h"
#include "launcher/graphics/window/fullscreen.h"
#include "launcher/graphics/window/main_window.h"
#include "launcher/graphics/window/window_input.h"
#include "launcher/graphics/window/window_media.h"

namespace k7q {
namespace {

// The mask keeps bits 8 to 31, so higher bits of the extra info do not matter and the low byte is
// free to vary. 0xFF515780 passes both tests; 0xFF515700 has the signature but not the touch bit
// and counts as a real mouse.
constexpr uintptr_t kTouchSignatureMask = 0xFFFFFF00, kTouchSignature = 0xFF515700, kTouchBit = 0x80;
constexpr uint32_t kScanRightShift = 0x36;

// Held only while g_input is copied in or out. Callbacks run from the copy with the lock free, so
// one of them may itself call WindowInputSet.
std::mutex g_inputMutex;
WindowInput g_input{};
// Set once by the composition root before the window exists.
WindowMedia g_media{};

// A callback that was not set reads as pointer input switched off.
bool PointerEnabled() { return g_media.pointerEnabled && g_media.pointerEnabled(); }

bool TouchGenerated() {
    uintptr_t info = WindowMessageExtraInfo();
    return (info & kTouchSignatureMask) == kTouchSignature && (info & kTouchBit) != 0;
}

// The words come out unsigned, as sizes need them; PointX and PointY then read the same bits as
// signed. 0xFFFF is 65535 as a width and -1 as a position.
int32_t LowWord(intptr_t l) { return static_cast<int32_t>(static_cast<uintptr_t>(l) & 0xFFFF); }
int32_t HighWord(intptr_t l) { return static_cast<int32_t>((static_cast<uintptr_t>(l) >> 16) & 0xFFFF); }
// Mouse positions are signed: left of or above the window while a button holds the pointer.
int32_t PointX(intptr_t l) { return static_cast<int16_t>(LowWord(l)); }
int32_t PointY(intptr_t l) { return static_cast<int16_t>(HighWord(l)); }

void Button(WindowHandle window, int32_t button, bool pressed, intptr_t lParam) {
    WindowInput in = WindowInputGet();
    int32_t x = PointX(lParam), y = PointY(lParam);
    // Clicks made from touch are dropped here, yet MainWindowPointerMessage still answers 0 for
    // them, so they do not reach the default procedure either.
    if (TouchGenerated()) return;
    if (button == 0) {
        if (in.touchEvent) in.touchEvent(0, pressed, x, y, -1);
    } else if (in.buttonEvent) {
        in.buttonEvent(button, pressed, x, y);
    }
}

void CharacterInput(uintptr_t wParam, intptr_t lParam) {
    WindowInput in = WindowInputGet();
    // A held key may arrive as one message with a count: a count of 3 makes three calls, and 0
    // makes none.
    uint32_t repeat = static_cast<uint32_t>(lParam) & 0xFF;
    // The window system delivers characters as UTF-16 units already; no code page applies.
    for (uint32_t i = 0; i < repeat && in.charEvent; ++i) in.charEvent(static_cast<uint16_t>(wParam));
}

// Runs on gaining and on losing the focus alike. A key or button let go while another window has
// the focus sends no release here, so whatever was held is dropped both ways.
void FocusChange() {
    WindowInput in = WindowInputGet();
    if (in.keyboardReset) in.keyboardReset(true);
    if (in.releaseAll) in.releaseAll();
}

void SizeChange(WindowHandle window, uintptr_t kind) {
    // Other kinds, such as minimizing, leave the children's sizes alone.
    if (kind != kSizeRestored && kind != kSizeMaximized) return;
    if (MainWindowSizeSeen() && WindowFullscreenOnlyGet() && WindowFullscreenIsExclusive())
        WindowToggleFullscreen();
    MainWindowResizeChildren(window);
}

void DisplayChange(WindowHandle window, intptr_t lParam) {
    int32_t w = 0, h = 0;
    if (!WindowClientSize(window, &w, &h)) return;
    int32_t newW = LowWord(lParam), newH = HighWord(lParam);
    // Acts only when the new display size is the client size with its sides swapped, as after a
    // rotation: a 1080x1920 client and a 1920x1080 display give a 1920x1080 client. Other mode
    // changes leave the window as it is.
    if (h == newW && w == newH) WindowResizeClientOnOS(MainWindowHandle(), newW, newH);
}

}  // namespace

// Takes no lock, unlike WindowInputSet: it relies on being called before messages flow.
void WindowSetMedia(const WindowMedia& media) { g_media = media; }

void WindowInputSet(const WindowInput& input) {
    std::lock_guard lock(g_inputMutex);
    g_input = input;
}

// Answers a copy, so a handler works with one consistent set of callbacks even if another thread
// replaces them meanwhile.
WindowInput WindowInputGet() {
    std::lock_guard lock(g_inputMutex);
    return g_input;
}

// Key messages name Shift, Control and Alt without their side. Bit 24 of lParam, the extended
// flag, tells the right Control and Alt and the keypad Enter; Shift does not carry it, so its scan
// code in bits 16 to 23 decides. An lParam of 0x00360001 gives scan code 0x36, the right Shift.
uint32_t KeyVirtualCodeFix(uint32_t virtualKey, intptr_t lParam) {
    const bool extended = (static_cast<uintptr_t>(lParam) >> 24) & 1;
    switch (virtualKey) {
        case kVkReturn: return extended ? kVkPadEnter : kVkReturn;
        case kVkShift: return ((static_cast<uintptr_t>(lParam) >> 16) & 0xFF) == kScanRightShift ? kVkRShift : kVkLShift;
        case kVkControl: return extended ? kVkRControl : kVkLControl;
        case kVkMenu: return extended ? kVkRMenu : kVkLMenu;
        default: return virtualKey;
    }
}

// Answers 0 when the message is used up and 1 when MainWndProc should go on with it. With the
// pointer disabled, mouse moves, buttons and the wheel all take the second way.
int MainWindowPointerMessage(WindowHandle, WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    switch (message) {
        case kMsgMouseMove: {
            if (!PointerEnabled()) return 1;
            WindowInput in = WindowInputGet();
            int32_t x = PointX(lParam), y = PointY(lParam);
            if (in.motionEvent) {
                // Each move is reported with -1 first. While the left button is down it is
                // reported again with 0, the same first value that Button passes to touchEvent, so
                // a drag follows its press.
                in.motionEvent(x, y, -1, -1);
                if ((wParam & kMouseKeyLeft) && !TouchGenerated()) in.motionEvent(x, y, 0, -1);
            }
            return 0;
        }
        case kMsgLButtonDown: case kMsgLButtonUp:
        case kMsgRButtonDown: case kMsgRButtonUp:
        case kMsgMButtonDown: case kMsgMButtonUp: {
            if (!PointerEnabled()) return 1;
            // Depends on the numeric order of the message constants: the left pair lowest, then
            // the right pair, then the middle one.
            int32_t button = message <= kMsgLButtonUp ? 0 : message <= kMsgRButtonUp ? 1 : 2;
            bool pressed = message == kMsgLButtonDown || message == kMsgRButtonDown || message == kMsgMButtonDown;
            Button(window, button, pressed, lParam);
            return 0;
        }
        case kMsgMouseWheel: {
            if (!PointerEnabled()) return 1;
            // The high word is signed: 0x0078 is 120 and gives button 3, 0xFF88 is -120 and gives
            // button 4. The size of the step is not used; a message makes one press and one
            // release.
            int16_t delta = static_cast<int16_t>((wParam >> 16) & 0xFFFF);
            int32_t button = delta > 0 ? 3 : 4;
            WindowInput in = WindowInputGet();
            if (in.buttonEvent) {
                in.buttonEvent(button, true, -1, -1);
                in.buttonEvent(button, false, -1, -1);
            }
            return 0;
        }
        case kMsgMouseLeave: {
            WindowInput in = WindowInputGet();
            if (in.releaseAll) in.releaseAll();
            return 1;
        }
        default:
            return 1;  // touch input never arrives: no touch hardware reaches the window system
    }
}

intptr_t MainWndProc(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    // The order matters: the capture hook sees every message first, then the pointer code, and a 0
    // from either ends the handling. Below, cases that return 0 keep the message from the default
    // procedure, while those that break still pass it on.
    if (g_media.captureMessage && g_media.captureMessage(window, message, wParam, lParam) == 0) return 0;
    if (MainWindowPointerMessage(MainWindowHandle(), window, message, wParam, lParam) == 0) return 0;
    switch (message) {
        case kMsgCreate: case kMsgMove: case kMsgEraseBackground: case kMsgExitSizeMove:
            return 0;
        case kMsgSize:
            SizeChange(window, wParam);
            return 0;
        case kMsgSetFocus: case kMsgKillFocus:
            FocusChange();
            return 0;
        case kMsgPaint:
            return 0;
        case kMsgClose:
            // Closing only asks the device to quit; the default procedure does not see the
            // message.
            k7qDeviceRequestQuit();
            return 0;
        case kMsgActivateApp:
            WindowActivationChanged(wParam != 0);
            break;
        case kMsgDisplayChange:
            DisplayChange(window, lParam);
            return 0;
        case kMsgKeyDown: case kMsgSysKeyDown:
        case kMsgKeyUp: case kMsgSysKeyUp: {
            WindowInput in = WindowInputGet();
            bool down = message == kMsgKeyDown || message == kMsgSysKeyDown;
            if (in.keyEvent) in.keyEvent(KeyVirtualCodeFix(static_cast<uint32_t>(wParam), lParam), down);
            break;
        }
        case kMsgChar:
            CharacterInput(wParam, lParam);
            return 0;
        case kMsgSysCommand:
            // The system uses the low four bits of a system command itself, so they are masked off
            // before the comparison. Without the setting the toggle stays off.
            if ((wParam & 0xFFF0) == kSysCommandKeyMenu && lParam == kVkReturn &&
                ConfigGetK7qIntOr("WinAllowAltEnter", 0) != 0)
                WindowToggleFullscreen();
            break;
        case kMsgSuspendResume:
            PauseBegin(true);
            PauseEnd(true);
            break;
        case kMsgMinimize:
            WindowMinimizeOnOS(window);
            break;
        case kMsgSocketActivity:
            AppThreadWake(nullptr);
            break;
        case kMsgMediaGraph:
            if (g_media.mediaGraphEvent) g_media.mediaGraphEvent(wParam, static_cast<uintptr_t>(lParam));
            break;
        case kMsgMediaPlayer:
            if (g_media.mediaPlayerEvent) g_media.mediaPlayerEvent(wParam, static_cast<uintptr_t>(lParam));
            break;
        default:
            break;
    }
    return WindowDefaultProc(window, message, wParam, lParam);
}

}  // namespace k7q
