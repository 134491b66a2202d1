// The messages of the launcher's window procedures. Their numbers follow the desktop
// platform's that the devices were written against, so that private messages posted by the
// devices (0x445 to 0x447, 0x8201, 0x8202) keep their values.
#pragma once

#include <cstdint>

#include "launcher/host/window/window_system.h"

namespace k7q {

using WindowHandle = host::WindowId;

enum WindowMessage : uint32_t {
    kMsgCreate = 0x0001,
    kMsgMove = 0x0003,
    kMsgSize = 0x0005,
    kMsgSetFocus = 0x0007,
    kMsgKillFocus = 0x0008,
    kMsgPaint = 0x000F,
    kMsgClose = 0x0010,
    kMsgEraseBackground = 0x0014,
    kMsgActivateApp = 0x001C,
    kMsgGetMinMaxInfo = 0x0024,
    kMsgDisplayChange = 0x007E,
    kMsgKeyDown = 0x0100,
    kMsgKeyUp = 0x0101,
    kMsgChar = 0x0102,
    kMsgSysKeyDown = 0x0104,
    kMsgSysKeyUp = 0x0105,
    kMsgCommand = 0x0111,
    kMsgSysCommand = 0x0112,
    kMsgTimer = 0x0113,
    kMsgMouseMove = 0x0200,
    kMsgLButtonDown = 0x0201,
    kMsgLButtonUp = 0x0202,
    kMsgRButtonDown = 0x0204,
    kMsgRButtonUp = 0x0205,
    kMsgMButtonDown = 0x0207,
    kMsgMButtonUp = 0x0208,
    kMsgMouseWheel = 0x020A,
    kMsgEnterMenuLoop = 0x0211,
    kMsgExitMenuLoop = 0x0212,
    kMsgExitSizeMove = 0x0232,
    kMsgTouch = 0x0240,
    kMsgMouseLeave = 0x02A3,
    kMsgSuspendResume = 0x0445,   // test extension: suspend, then resume the app
    kMsgMinimize = 0x0446,        // GL device leaving full screen in full-screen-only mode
    kMsgSocketActivity = 0x0447,  // wakes the app threads
    kMsgMediaGraph = 0x8201,
    kMsgMediaPlayer = 0x8202,
};

// WM_SIZE kinds, WM_SYSCOMMAND's key-menu command, mouse key-state bits.
constexpr uintptr_t kSizeRestored = 0, kSizeMinimized = 1, kSizeMaximized = 2;
constexpr uintptr_t kSysCommandKeyMenu = 0xF100;
constexpr uintptr_t kMouseKeyLeft = 0x1, kMouseKeyRight = 0x2, kMouseKeyMiddle = 0x10;

// Virtual keys that the window procedure treats apart.
enum VirtualKey : uint32_t {
    kVkReturn = 13,
    kVkShift = 16,
    kVkControl = 17,
    kVkMenu = 18,
    kVkLShift = 160,
    kVkRShift = 161,
    kVkLControl = 162,
    kVkRControl = 163,
    kVkLMenu = 164,
    kVkRMenu = 165,
    kVkPadEnter = 0xFFFF,
};

// lParam of a position: x in the low 16 bits, y in the high 16 bits.
constexpr intptr_t PackPoint(int32_t x, int32_t y) {
    return static_cast<intptr_t>((static_cast<uint32_t>(x) & 0xFFFF) | (static_cast<uint32_t>(y) & 0xFFFF) << 16);
}

using WindowProc = intptr_t (*)(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam);

}  // namespace k7q
